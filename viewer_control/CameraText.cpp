#include "viewer_control/CameraText.h"

#include <charconv>
#include <cmath>
#include <vector>

bool FormatCameraNumbers(std::span<const double> numbers, std::string& text)
{
    std::string out;
    out.reserve(numbers.size() * 8);
    for (const double number : numbers) {
        if (!std::isfinite(number)) return false;
        char buffer[kMaxCameraNumberChars];
        const std::to_chars_result r =
            std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, 3);
        if (r.ec != std::errc()) return false;
        if (!out.empty()) out += ' ';
        out.append(buffer, r.ptr);
    }
    text = std::move(out);
    return true;
}

bool ParseCameraNumbers(const std::string& text, std::span<double> numbers)
{
    std::vector<double> read;
    read.reserve(numbers.size());
    const char* p = text.data();
    const char* const end = p + text.size();
    while (read.size() < numbers.size()) {
        // Blanks before a number, and a plus sign, as the C scanner takes them.
        while (p != end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')) ++p;
        if (p != end && *p == '+') ++p;
        double value = 0.0;
        const std::from_chars_result r = std::from_chars(p, end, value);
        if (r.ec != std::errc() || r.ptr == p) return false;
        read.push_back(value);
        p = r.ptr;
    }
    for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = read[i];
    return true;
}
