#pragma once
// Payload bytes for the wire tests of the camera-system settings: hand-written
// hexadecimal in, encoded bytes out.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testsupport/HexText.h"
#include "net/WireCursor.h"

namespace settings_test {

// "10 00 4C" -> {0x10, 0x00, 0x4C}; blanks and line breaks are ignored.
inline std::vector<uint8_t> Hex(const std::string& text)
{
    const std::string bytes = testsupport::BytesFromHex(text);
    size_t digits = 0;
    for (char c : text) digits += c != ' ' && c != '\n';
    EXPECT_EQ(digits, 2 * bytes.size()) << text;   // no digit left over
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The payload an object encodes into a buffer of exactly its encoded size.
template <class T>
std::vector<uint8_t> Encoded(T& object)
{
    std::vector<uint8_t> bytes(object.GetEncodedSize());
    WireWriter writer(bytes.data(), bytes.size());
    EXPECT_EQ(static_cast<long long>(object.Encode(writer)), 0LL);
    EXPECT_FALSE(writer.Overrun());
    EXPECT_EQ(writer.Written(), bytes.size());
    return bytes;
}

}  // namespace settings_test
