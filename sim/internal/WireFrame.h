#pragma once
// Frames of the message connections, built and read byte by byte so that the
// simulated peers do not share a line of code with the classes they test:
// four little-endian u16 (total length, class id, sequence, reference), then
// the payload.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vornsim {

struct WireFrame {
    uint16_t classId = 0;
    uint16_t sequenceNumber = 0;
    uint16_t referenceNumber = 0;
    std::string payload;
};

// The frame's bytes: header with total length 8 + payload size, then payload.
std::string EncodeFrame(const WireFrame& frame);

// Reads one whole frame from the start of the bytes; nothing when fewer bytes
// than the header or its length field say are there, or the length is below 8.
std::optional<WireFrame> DecodeFrame(const std::string& bytes, size_t* frameLength = nullptr);

void AppendU16(std::string& out, uint16_t value);
void AppendU32(std::string& out, uint32_t value);
// u16 byte count, then the bytes.
void AppendText(std::string& out, const std::string& text);

// Bounded reader over a payload; every read fails once past the end.
class PayloadReader {
public:
    explicit PayloadReader(const std::string& bytes) : m_bytes(bytes) {}
    bool ReadU16(uint16_t& value);
    bool ReadU32(uint32_t& value);
    bool ReadText(std::string& text);
    bool AtEnd() const { return m_offset == m_bytes.size(); }

private:
    const std::string& m_bytes;
    size_t m_offset = 0;
};

}  // namespace vornsim
