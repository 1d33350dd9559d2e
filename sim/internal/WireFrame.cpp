/*
 * Turns frames into bytes and back, low byte first whatever the machine's own order. Decoding
 * checks lengths before it touches the bytes, and PayloadReader then walks a payload field by
 * field.
 */
#include "sim/internal/WireFrame.h"

namespace vornsim {

void AppendU16(std::string& out, uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void AppendU32(std::string& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void AppendText(std::string& out, const std::string& text)
{
    AppendU16(out, static_cast<uint16_t>(text.size()));
    out += text;
}

std::string EncodeFrame(const WireFrame& frame)
{
    std::string out;
    // The length counts the header too: a payload of 4 bytes gives 0C 00.
    AppendU16(out, static_cast<uint16_t>(8 + frame.payload.size()));
    AppendU16(out, frame.classId);
    AppendU16(out, frame.sequenceNumber);
    AppendU16(out, frame.referenceNumber);
    out += frame.payload;
    return out;
}

namespace {
// The caller must have checked that offset + 1 is within the bytes. The casts keep bytes above 7F
// from turning negative.
uint16_t U16At(const std::string& bytes, size_t offset)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) |
                                 (static_cast<uint8_t>(bytes[offset + 1]) << 8));
}
}  // namespace

std::optional<WireFrame> DecodeFrame(const std::string& bytes, size_t* frameLength)
{
    if (bytes.size() < 8) return std::nullopt;
    const uint16_t total = U16At(bytes, 0);
    // Bytes after the frame are allowed; frameLength tells the caller where the next one starts.
    if (total < 8 || total > bytes.size()) return std::nullopt;
    WireFrame frame;
    frame.classId = U16At(bytes, 2);
    frame.sequenceNumber = U16At(bytes, 4);
    frame.referenceNumber = U16At(bytes, 6);
    frame.payload = bytes.substr(8, total - 8u);
    if (frameLength != nullptr) *frameLength = total;
    return frame;
}

bool PayloadReader::ReadU16(uint16_t& value)
{
    // The offset never passes the size, so the subtraction cannot wrap around.
    if (m_bytes.size() - m_offset < 2) return false;
    value = U16At(m_bytes, m_offset);
    m_offset += 2;
    return true;
}

bool PayloadReader::ReadU32(uint32_t& value)
{
    uint16_t low = 0;
    uint16_t high = 0;
    // Checked for all four bytes first, so a failed read moves nothing and both halves below
    // succeed.
    if (m_bytes.size() - m_offset < 4) return false;
    ReadU16(low);
    ReadU16(high);
    value = static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16);
    return true;
}

bool PayloadReader::ReadText(std::string& text)
{
    uint16_t count = 0;
    if (!ReadU16(count)) return false;
    if (m_bytes.size() - m_offset < count) return false;
    text = m_bytes.substr(m_offset, count);
    m_offset += count;
    return true;
}

}  // namespace vornsim
