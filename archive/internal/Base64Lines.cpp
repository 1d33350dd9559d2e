/*
 * Encodes in one pass, three bytes to four characters, counting the line's length so that line
 * ends fall between groups.
 */
#include "archive/internal/Base64Lines.h"

#include <cstdint>

namespace archive_internal {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kCharactersPerLine = 64;
constexpr char kLineEnd[] = "\r\n";
}  // namespace

std::string EncodeBase64Lines(std::string_view bytes)
{
    const size_t groups = (bytes.size() + 2) / 3;
    std::string text;
    // Reserves for the leading line end, the groups and their line ends: 49 bytes make 17 groups,
    // so 2 + 68 + 4 = 74.
    text.reserve(2 + groups * 4 + (groups * 4 / kCharactersPerLine + 1) * 2);
    text += kLineEnd;
    // Without the step through unsigned char, a byte such as 0xFF could sign-extend over its
    // neighbours in the group.
    const auto byteAt = [&bytes](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])); };

    size_t i = 0;
    size_t lineLength = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t group = byteAt(i) << 16 | byteAt(i + 1) << 8 | byteAt(i + 2);
        text += kAlphabet[group >> 18];
        text += kAlphabet[group >> 12 & 0x3F];
        text += kAlphabet[group >> 6 & 0x3F];
        text += kAlphabet[group & 0x3F];
        lineLength += 4;
        // 64 is a multiple of 4, so the length meets it exactly.
        if (lineLength == kCharactersPerLine) {
            text += kLineEnd;
            lineLength = 0;
        }
    }
    // The padded last group ends its line whatever the line's length.
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        const uint32_t group = byteAt(i) << 16 | (rest == 2 ? byteAt(i + 1) << 8 : 0);
        text += kAlphabet[group >> 18];
        text += kAlphabet[group >> 12 & 0x3F];
        // One byte left gives two characters and "==", two bytes give three and "=".
        text += rest == 2 ? kAlphabet[group >> 6 & 0x3F] : '=';
        text += '=';
        text += kLineEnd;
    }
    return text;
}

}  // namespace archive_internal
