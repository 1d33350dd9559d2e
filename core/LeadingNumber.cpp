#include "core/LeadingNumber.h"

#include <charconv>
#include <limits>
#include <string>
#include <system_error>

#include <locale.h>
#include <stdlib.h>

namespace {

bool IsNumberBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Blanks and at most one sign; returns where the digits start, or npos when
// a second sign follows the first (no number, as the C library reads it).
size_t SkipBlanksAndSign(std::string_view text, bool& negative)
{
    size_t i = 0;
    while (i < text.size() && IsNumberBlank(text[i])) ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) return std::string_view::npos;
    return i;
}

// strtod (strtof) in the C locale of the text std::from_chars matched but
// could not hold: infinity for a large magnitude, the nearest denormal or 0
// for a small one.
locale_t CNumericLocale()
{
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    return cLocale;
}
double OutOfRangeMagnitude(std::string_view matched, double)
{
    return strtod_l(std::string(matched).c_str(), nullptr, CNumericLocale());
}
float OutOfRangeMagnitude(std::string_view matched, float)
{
    return strtof_l(std::string(matched).c_str(), nullptr, CNumericLocale());
}

// The leading number read straight into its own type, so that it is rounded
// once, as strtod and strtof round: a float text between FLT_MAX and FLT_MAX
// plus half a unit in the last place is FLT_MAX, not infinity.
template <class Floating>
size_t ReadLeadingFloating(std::string_view text, Floating& value, bool* outOfRange)
{
    bool negative = false;
    const size_t start = SkipBlanksAndSign(text, negative);
    if (start == std::string_view::npos) return 0;
    const char* first = text.data() + start;
    Floating magnitude = 0;
    const auto [stop, error] =
        std::from_chars(first, text.data() + text.size(), magnitude, std::chars_format::general);
    const bool beyond = error == std::errc::result_out_of_range;
    if (error != std::errc() && !beyond) return 0;
    // from_chars leaves its value alone when the number lies beyond the type's range.
    if (beyond) magnitude = OutOfRangeMagnitude(std::string_view(first, static_cast<size_t>(stop - first)), magnitude);
    if (outOfRange != nullptr) *outOfRange = beyond;
    value = negative ? -magnitude : magnitude;
    return static_cast<size_t>(stop - text.data());
}

}  // namespace

size_t ReadLeadingNumber(std::string_view text, double& value, bool* outOfRange)
{
    return ReadLeadingFloating(text, value, outOfRange);
}

size_t ReadLeadingNumber(std::string_view text, float& value, bool* outOfRange)
{
    return ReadLeadingFloating(text, value, outOfRange);
}

size_t ReadLeadingNumber(std::string_view text, int64_t& value)
{
    bool negative = false;
    size_t i = SkipBlanksAndSign(text, negative);
    if (i == std::string_view::npos) return 0;
    const size_t firstDigit = i;
    // The magnitude stops at 2^63, where both limits are reached.
    constexpr uint64_t kCap = uint64_t{1} << 63;
    uint64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        magnitude = magnitude > (kCap - digit) / 10 ? kCap : magnitude * 10 + digit;
    }
    if (i == firstDigit) return 0;
    if (negative) {
        value = magnitude == kCap ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
    } else {
        value = magnitude >= kCap ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(magnitude);
    }
    return i;
}

size_t ReadLeadingNumber(std::string_view text, int64_t low, int64_t high, int32_t& value)
{
    int64_t read = 0;
    const size_t taken = ReadLeadingNumber(text, read);
    if (taken == 0 || read < low || read > high || read < std::numeric_limits<int32_t>::min() ||
        read > std::numeric_limits<int32_t>::max()) {
        return 0;
    }
    value = static_cast<int32_t>(read);
    return taken;
}

namespace {

template <class Number>
bool ReadWholeNumberAs(std::string_view text, Number& value)
{
    Number read{};
    const size_t taken = ReadLeadingNumber(text, read);
    if (taken == 0 || taken != text.size()) return false;
    value = read;
    return true;
}

}  // namespace

bool ReadWholeNumber(std::string_view text, double& value) { return ReadWholeNumberAs(text, value); }

bool ReadWholeNumber(std::string_view text, int64_t& value) { return ReadWholeNumberAs(text, value); }
