// The compressed-text codec: a stated plain length, then a zlib stream.
//
// Checks: an accepted input states its output's length and is a complete
// zlib stream that inflates (checked with zlib directly) to exactly that
// output; what is accepted encodes and decodes back to itself.

#include <cstddef>
#include <cstdint>
#include <string>

#include <zlib.h>

#include "fuzz/FuzzSupport.h"
#include "net/ZCodec.h"

namespace {

// zlib's own reading of the stream, at most `limit` bytes: the bytes, and
// whether the stream ended where it should.
bool InflateWhole(const std::string& stream, size_t limit, std::string& plain)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    plain.assign(limit + 1, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = reinterpret_cast<Bytef*>(plain.data());
    z.avail_out = static_cast<uInt>(plain.size());
    const int result = inflate(&z, Z_FINISH);
    plain.resize(plain.size() - z.avail_out);
    inflateEnd(&z);
    return result == Z_STREAM_END;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RegisterLibraries();
    static const bool limited = (ZCodecZLib::SetMaxDecodedLength(1u << 20), true);
    (void)limited;
    const std::string input(reinterpret_cast<const char*>(data), size);
    ZCodecZLib codec(-1);
    std::string plain;
    if (codec.Decode(plain, input) != 0) return 0;

    FUZZ_CHECK(input.size() >= 4);
    const uint32_t stated = static_cast<uint32_t>(data[0] | data[1] << 8 | data[2] << 16) |
                            static_cast<uint32_t>(data[3]) << 24;
    // The stated length is the room offered, as the controller's codec
    // reads it: a stream may yield less, never more.
    FUZZ_CHECK(plain.size() <= stated);
    std::string inflated;
    FUZZ_CHECK(InflateWhole(input.substr(4), plain.size(), inflated));
    FUZZ_CHECK(inflated == plain);

    std::string packed;
    FUZZ_CHECK(codec.Encode(packed, plain) == 0);
    std::string again;
    FUZZ_CHECK(codec.Decode(again, packed) == 0);
    FUZZ_CHECK(again == plain);
    return 0;
}
