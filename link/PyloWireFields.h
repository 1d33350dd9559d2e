#pragma once
// The structured fields of the Pylo messages, each with the three functions
// through which a message's field list (net/WireFields.h) sizes, writes and
// reads it:
//
//   PyloCompressedText  a text that travels as a compressed block: u16 byte
//                       count, then a u32 plain length and the zlib stream;
//   PyloCycleTable      the samples of a cycle: u16 sample count N, u16 value
//                       count M, u16 field mask, then N x M encoded values;
//   PyloEventMember     a controller event: u16 class id, then its payload.
//
// A field that cannot be read or made keeps the code of the failure in its
// status (recorded in the calling thread's error tree); the message that holds
// it returns that code from Decode or Encode, so that the connection refuses
// the frame or the send. A count that runs past the frame marks the cursor
// instead (the connection then refuses the frame with 2107); no count is
// trusted before it has been checked against the bytes left.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/WireCursor.h"

class ZCoreEvent;
class ZValue;

struct PyloCompressedText {
    std::string text;    // the plain text
    std::string block;   // u32 plain length, then the zlib stream
    int status = 0;      // 0, or the codec's code when the block could not be made or read

    // Makes the block from the text at the best compression; 0 or the codec's
    // code (block then empty).
    [[nodiscard]] int Compress(const std::string& plain);
    // The same without keeping a copy of the text (text stays as it was), for
    // a long text that only goes out: the sender has it already.
    [[nodiscard]] int CompressBlock(const std::string& plain);
};
uint32_t WireSize(const PyloCompressedText& field);
void WirePut(WireWriter& cursor, const PyloCompressedText& field);
// Reads the block and inflates it; the stated length is capped by the codec's
// setting and is the most the stream may yield (it may yield less). On failure
// text is empty and holds no storage.
void WireGet(WireReader& cursor, PyloCompressedText& field);

struct PyloCycleTable {
    using Sample = std::vector<std::unique_ptr<ZValue>>;

    PyloCycleTable();
    ~PyloCycleTable();
    PyloCycleTable(PyloCycleTable&&) noexcept;
    PyloCycleTable& operator=(PyloCycleTable&&) noexcept;

    uint16_t sampleCount = 0;   // N, as sent or received
    uint16_t valueCount = 0;    // M
    uint16_t fieldMask = 0;     // ValueFieldMask: 1 payload, 4 status, 8 time stamp
    // N rows of M values once decoded; a row that has been delivered is
    // empty, and the table holds no rows before decoding.
    std::vector<Sample> samples;
    int status = 0;             // 0, or the code of a value that could not be read

    // Rows and values of cycles already delivered, which the next decoding
    // fills again instead of allocating (a connection decodes cycle after
    // cycle into one message): the rows, and the values by their type (1 to
    // 5), at most kMaxSpareValues of each.
    static constexpr size_t kMaxSpareValues = 1024;
    std::vector<Sample> spareRows;
    std::array<Sample, 6> spareValues;
    // Moves the rows' values and the emptied rows among the spares (as many
    // as are kept); samples is then empty.
    void KeepForReuse();
};
// 6 bytes and every value held, each sized by its own type.
uint32_t WireSize(const PyloCycleTable& field);
// Writes N, M and the mask as held, then every value of every row.
void WirePut(WireWriter& cursor, const PyloCycleTable& field);
// Refuses a table whose N x M values cannot fit in the bytes left before it
// allocates anything, and a value whose type byte names no value type.
void WireGet(WireReader& cursor, PyloCycleTable& field);

struct PyloEventMember {
    PyloEventMember();
    ~PyloEventMember();
    PyloEventMember(PyloEventMember&&) noexcept;
    PyloEventMember& operator=(PyloEventMember&&) noexcept;

    std::unique_ptr<ZCoreEvent> event;   // absent until set or decoded
    int status = 0;
};
// 2 bytes and the event's payload.
uint32_t WireSize(const PyloEventMember& field);
// The event's class id and payload; 0 and nothing else without an event.
void WirePut(WireWriter& cursor, const PyloEventMember& field);
// A class id that is not a kind of ZCoreEvent (1146): 137202; one whose
// object cannot be made: 137203.
void WireGet(WireReader& cursor, PyloEventMember& field);
