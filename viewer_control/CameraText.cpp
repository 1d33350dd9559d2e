/*
 * Writes camera numbers as fixed three-decimal text and reads such text back, building each result
 * aside and handing it over only once every number has succeeded.
 */
#include "viewer_control/CameraText.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

#include "core/LeadingNumber.h"

bool FormatCameraNumbers(std::span<const double> numbers, std::string& text)
{
    std::string out;
    out.reserve(numbers.size() * 8);
    for (const double number : numbers) {
        if (!std::isfinite(number)) return false;
        char buffer[kMaxCameraNumberChars];
        // 1e27 takes 28 digits, a point and 3 decimals, exactly 32 characters, so 1e28 fails here.
        // No terminator is written, hence the append up to r.ptr.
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
    std::string_view rest = text;
    while (read.size() < numbers.size()) {
        // Blanks before a number and one sign, as the C scanner takes them.
        double value = 0.0;
        // Counts the blanks skipped too, so the next pass starts right behind this number.
        const size_t taken = ReadLeadingNumber(rest, value);
        if (taken == 0) return false;
        read.push_back(value);
        rest.remove_prefix(taken);
    }
    for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = read[i];
    return true;
}
