/*
 * Converts between messages, raw bytes and readable hex for wire-format tests. The Append
 * functions build expected bytes by shifting, low byte first, without using the writer under test.
 */
#include "link/testsupport/WireBytes.h"

#include <cstring>

#include <gtest/gtest.h>

#include "core/testsupport/HexText.h"
#include "net/WireCursor.h"

namespace linktest {

std::string Hex(const std::string& text)
{
    return testsupport::BytesFromHex(text);
}

std::string ToHex(const std::string& bytes)
{
    static const char* kDigits = "0123456789abcdef";
    std::string text;
    // The unsigned type keeps bytes from 0x80 up from giving a negative index. Bytes 0F A0 become
    // "0f a0".
    for (unsigned char c : bytes) {
        if (!text.empty()) text += ' ';
        text += kDigits[c >> 4];
        text += kDigits[c & 15];
    }
    return text;
}

std::string EncodePayload(ZMessage& message)
{
    std::string bytes(message.GetEncodedSize(), '\0');
    WireWriter writer(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    // Together these checks hold GetEncodedSize and Encode to the same length: neither too little
    // room nor bytes left over.
    EXPECT_EQ(message.Encode(writer), 0);
    EXPECT_FALSE(writer.Overrun());
    EXPECT_EQ(writer.Remaining(), 0u);
    return bytes;
}

// Expects nothing itself, so tests can also feed it truncated payloads and judge the outcome.
DecodeResult DecodePayload(ZMessage& message, const std::string& payload)
{
    WireReader reader(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
    DecodeResult result;
    result.status = message.Decode(reader);
    result.overrun = reader.Overrun();
    result.consumed = reader.Consumed();
    return result;
}

void AppendU16(std::string& out, uint16_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void AppendU32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void AppendF64(std::string& out, double value)
{
    uint64_t bits = 0;
    // Copies the bit pattern unchanged; 1.0 becomes six zero bytes, then F0 3F.
    std::memcpy(&bits, &value, 8);
    for (int i = 0; i < 8; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

void AppendText(std::string& out, const std::string& text)
{
    AppendU16(out, static_cast<uint16_t>(text.size()));
    out += text;
}

}  // namespace linktest
