// The payload blocks of the companion channel as the other program leaves
// them in shared memory: LED positions for Ostrel, reference-bar samples for
// Dovan. Input: one byte whose low bit picks the reader (0 Ostrel, 1 Dovan),
// then the block (cut to the block's size, zeros after the input).
//
// Checks: a block that is read is written again to the same bytes (but for
// the group flag, which is read as a whole number); the points are those the
// block holds.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "fuzz/FuzzSupport.h"
#include "platform/NamedEvent.h"
#include "platform/SharedMemory.h"
#include "reference/ReferenceRegistration.h"
#include "reference/ZOstrelCommunication.h"

namespace {

// Each link's own shared objects, named after this process.
std::string BaseName(const char* kind)
{
    return "VornFuzz" + std::to_string(::getpid()) + kind;
}

template <class Link>
class Exposed : public Link {
public:
    explicit Exposed(const char* kind) : Link(BaseName(kind))
    {
        if (!this->Open(true, false)) std::abort();
        // libFuzzer ends the process without running destructors: the names
        // go at once, the mapping and the handles stay this process's own.
        SharedMemory::Remove(UserScopedName(BaseName(kind) + "SharedMem"));
        NamedEvent::Remove(UserScopedName(BaseName(kind) + "WakeCompanion"));
        NamedEvent::Remove(UserScopedName(BaseName(kind) + "WakeVorn"));
    }
    using Link::Block;
    using Link::ReadPayload;
    using Link::WritePayload;
};

double DoubleAt(const unsigned char* at)
{
    double value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <class Link>
void Check(Exposed<Link>& link, const uint8_t* data, size_t size, size_t headerBytes)
{
    unsigned char* block = link.Block();
    const size_t count = std::min(size, ZSharedMemoryCommunication::kBlockSize);
    std::memset(block, 0, ZSharedMemoryCommunication::kBlockSize);
    std::memcpy(block, data, count);
    if (link.ReadPayload() != 0) return;

    const VectorArray& points = link.GetPoints();
    const size_t used = headerBytes + 24 * static_cast<size_t>(points.GetCount());
    FUZZ_CHECK(points.GetCount() >= 1 && used <= ZSharedMemoryCommunication::kBlockSize);
    for (int i = 0; i < points.GetCount(); ++i)
        for (int k = 0; k < 3; ++k)
            FUZZ_CHECK(fuzzsupport::SameDouble(points(k, i), DoubleAt(block + headerBytes + 24 * i + 8 * k)));

    const std::string read(reinterpret_cast<const char*>(block), used);
    std::memset(block, 0, ZSharedMemoryCommunication::kBlockSize);
    FUZZ_CHECK(link.WritePayload() == 0);
    std::string written(reinterpret_cast<const char*>(block), used);
    if constexpr (std::is_same_v<Link, ZOstrelCommunication>) {
        FUZZ_CHECK(DoubleAt(block + 16) == static_cast<double>(link.GetGroupFlag()));
        FUZZ_CHECK(std::trunc(DoubleAt(reinterpret_cast<const unsigned char*>(read.data()) + 16)) ==
                   link.GetGroupFlag());
        written.replace(16, 8, read, 16, 8);
    }
    FUZZ_CHECK(written == read);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RegisterLibraries();
    RegisterReferenceLibrary();
    static Exposed<ZOstrelCommunication> ostrel("o_");
    static Exposed<DovanCommunication> dovan("d_");
    if (size < 1) return 0;
    if ((data[0] & 1) == 0)
        Check(ostrel, data + 1, size - 1, 24);
    else
        Check(dovan, data + 1, size - 1, 64);
    return 0;
}
