#pragma once
// Bytes written as hexadecimal pairs in tests ("10 00 4C"): blanks and line
// breaks between the pairs are ignored. Golden frames and payloads of every
// library's tests are spelled this way.

#include <string>

namespace testsupport {

// The bytes of the pairs; a single digit left over at the end is dropped.
inline std::string BytesFromHex(const std::string& text)
{
    std::string bytes;
    std::string digits;
    for (char c : text) {
        if (c == ' ' || c == '\n') continue;
        digits += c;
        if (digits.size() == 2) {
            bytes += static_cast<char>(std::stoul(digits, nullptr, 16));
            digits.clear();
        }
    }
    return bytes;
}

}  // namespace testsupport
