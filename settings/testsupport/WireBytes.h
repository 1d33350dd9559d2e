#pragma once
// Payload bytes for the wire tests of the camera-system settings: hand-written
// hexadecimal in, encoded bytes out.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/WireCursor.h"

namespace settings_test {

// "10 00 4C" -> {0x10, 0x00, 0x4C}; blanks and line breaks are ignored.
inline std::vector<uint8_t> Hex(const std::string& text)
{
    std::vector<uint8_t> bytes;
    std::string digits;
    for (char c : text) {
        if (c == ' ' || c == '\n') continue;
        digits += c;
        if (digits.size() == 2) {
            bytes.push_back(static_cast<uint8_t>(std::stoul(digits, nullptr, 16)));
            digits.clear();
        }
    }
    EXPECT_TRUE(digits.empty()) << text;
    return bytes;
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
