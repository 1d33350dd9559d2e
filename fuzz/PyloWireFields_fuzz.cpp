// The two structured fields of the controller link that carry the most
// outside data: the cycle table of measured values (cycle message) and the
// compressed result document (result string messages). Input: one byte whose
// low bit picks the field (0 cycle table, 1 compressed text), then the bytes
// of the field as they stand in the message.
//
// Checks, for a field read whole without a failure:
// - cycle table: N rows of M values; its size is what it read; written again
//   and read back it writes the same bytes (a NaN may come back as another
//   NaN, so the first writing is not compared with the input);
// - compressed text: written again it gives the input's bytes; the text
//   compressed anew reads back to the same text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "link/LinkRegistration.h"
#include "link/PyloWireFields.h"
#include "net/WireCursor.h"
#include "net/ZCodec.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reads the field from exactly the bytes; true when it took them all.
template <class Field>
bool ReadWhole(const Bytes& bytes, Field& field)
{
    WireReader reader(bytes.data(), bytes.size());
    WireGet(reader, field);
    return !reader.Overrun() && reader.Remaining() == 0 && field.status == 0;
}

template <class Field>
Bytes Written(const Field& field)
{
    Bytes bytes(WireSize(field));
    WireWriter writer(bytes.data(), bytes.size());
    WirePut(writer, field);
    FUZZ_CHECK(!writer.Overrun() && writer.Remaining() == 0);
    return bytes;
}

void CheckCycleTable(const Bytes& bytes)
{
    PyloCycleTable table;
    if (!ReadWhole(bytes, table)) return;
    FUZZ_CHECK(table.samples.size() == table.sampleCount);
    for (const PyloCycleTable::Sample& sample : table.samples) {
        FUZZ_CHECK(sample.size() == table.valueCount);
        for (const auto& value : sample) FUZZ_CHECK(value != nullptr);
    }
    FUZZ_CHECK(WireSize(table) == bytes.size());
    const Bytes once = Written(table);
    PyloCycleTable again;
    FUZZ_CHECK(ReadWhole(once, again));
    FUZZ_CHECK(again.sampleCount == table.sampleCount && again.valueCount == table.valueCount &&
               again.fieldMask == table.fieldMask);
    FUZZ_CHECK(Written(again) == once);
}

void CheckCompressedText(const Bytes& bytes)
{
    PyloCompressedText document;
    if (!ReadWhole(bytes, document)) return;
    FUZZ_CHECK(Written(document) == bytes);
    PyloCompressedText remade;
    FUZZ_CHECK(remade.Compress(document.text) == 0);
    if (remade.block.size() > 65535) return;   // a stream zlib packs worse than the peer did
    PyloCompressedText reread;
    FUZZ_CHECK(ReadWhole(Written(remade), reread));
    FUZZ_CHECK(reread.text == document.text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RegisterLibraries();
    RegisterLinkLibrary();
    // A document that inflates beyond a megabyte only costs the run its speed.
    static const bool limited = (ZCodecZLib::SetMaxDecodedLength(1u << 20), true);
    (void)limited;
    if (size < 1) return 0;
    const Bytes field(data + 1, data + size);
    if ((data[0] & 1) == 0)
        CheckCycleTable(field);
    else
        CheckCompressedText(field);
    return 0;
}
