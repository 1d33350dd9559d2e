#include "archive/internal/Base64Lines.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using archive_internal::EncodeBase64Lines;

TEST(Base64Lines, EncodesThePublishedVectors)
{
    // RFC 4648, section 10, each behind the leading line end.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", "\r\n"},
        {"f", "\r\nZg==\r\n"},
        {"fo", "\r\nZm8=\r\n"},
        {"foo", "\r\nZm9v"},
        {"foob", "\r\nZm9vYg==\r\n"},
        {"fooba", "\r\nZm9vYmE=\r\n"},
        {"foobar", "\r\nZm9vYmFy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(EncodeBase64Lines(c.in), c.out);
    }
}

TEST(Base64Lines, BreaksLinesAfterSixtyFourCharacters)
{
    const std::string a64(64, 'A');
    const struct {
        const char* name;
        std::string in, out;
    } cases[] = {
        // 36 bytes (a one-slot ring): 48 characters, no padding, no line end after them.
        {"ShortLineWithoutPadding", std::string(36, '\0'), "\r\n" + std::string(48, 'A')},
        {"FullLine", std::string(48, '\0'), "\r\n" + a64 + "\r\n"},
        {"SecondLineStarted", std::string(72, '\0'), "\r\n" + a64 + "\r\n" + std::string(32, 'A')},
        // The padded group completes the first line: one line end, not two.
        {"PaddingEndsFullLine", std::string(47, '\0'), "\r\n" + std::string(63, 'A') + "=\r\n"},
        {"PaddingOnNewLine", std::string(49, '\0'), "\r\n" + a64 + "\r\nAA==\r\n"},
        // The counter frequency of 10^9 ticks per second, 8 bytes little-endian.
        {"EightBytes", std::string("\x00\xCA\x9A\x3B\x00\x00\x00\x00", 8), "\r\nAMqaOwAAAAA=\r\n"},
        {"HighBytes", "\xFF\xFE\xFD", "\r\n//79"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EncodeBase64Lines(c.in), c.out);
    }
}

}  // namespace
