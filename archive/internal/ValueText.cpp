#include "archive/internal/ValueText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include <locale.h>
#include <stdlib.h>

#include "core/LeadingNumber.h"

namespace archive_internal {

namespace {

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Skips white space and one sign; returns whether the sign was a minus.
bool SkipBlanksAndSign(std::string_view& text)
{
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    text.remove_prefix(i);
    return negative;
}

// The largest text that "%.15g" (or "%.16g") makes of a finite double: DBL_MAX rounded up.
constexpr long double kLargestWrittenDouble = 1.79769313486232e308L;

// A number beyond double's range, given as the text from_chars matched. Above it, strtod in
// the C locale: infinity for a large one, the nearest denormal or 0 for a small one. Our own
// writers round values near DBL_MAX up past it ("1.79769313486232e+308"), so texts up to that
// one read as DBL_MAX, so that a stored DBL_MAX comes back as DBL_MAX and not as infinity.
double OutOfRangeFloating(std::string_view matched)
{
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    const std::string text(matched);
    const long double wide = strtold_l(text.c_str(), nullptr, cLocale);
    if (wide > kLargestWrittenDouble) return std::numeric_limits<double>::infinity();
    if (wide >= std::numeric_limits<double>::max()) return std::numeric_limits<double>::max();
    return strtod_l(text.c_str(), nullptr, cLocale);
}

}  // namespace

int64_t ParseLeadingInteger(std::string_view text, bool* found)
{
    // The usual stored value: a few digits alone, which cannot overflow.
    if (!text.empty() && text.size() <= 18) {
        int64_t digits = 0;
        size_t i = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) digits = digits * 10 + (text[i] - '0');
        if (i == text.size()) {
            if (found != nullptr) *found = true;
            return digits;
        }
    }
    int64_t value = 0;
    const size_t taken = ReadLeadingNumber(text, value);
    if (found != nullptr) *found = taken > 0;
    return taken > 0 ? value : 0;
}

double ParseLeadingFloating(std::string_view text, bool* found)
{
    // The usual stored value starts with its first digit (no blank, no sign) and lies in range:
    // from_chars alone reads it as the general reader below would.
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
        double plain = 0;
        if (std::from_chars(text.data(), text.data() + text.size(), plain, std::chars_format::general).ec ==
            std::errc()) {
            if (found != nullptr) *found = true;
            return plain;
        }
    }
    double value = 0;
    bool outOfRange = false;
    const size_t taken = ReadLeadingNumber(text, value, &outOfRange);
    if (found != nullptr) *found = taken > 0;
    if (taken == 0) return 0;
    if (outOfRange) {
        // Blanks and the one sign the reader took stand before the digits.
        std::string_view digits = text.substr(0, taken);
        SkipBlanksAndSign(digits);
        const double magnitude = OutOfRangeFloating(digits);
        value = std::signbit(value) ? -magnitude : magnitude;
    }
    return value;
}

bool ParseBool(std::string_view text)
{
    if (!text.empty() && (text[0] == 't' || text[0] == 'T')) return true;
    return ParseLeadingInteger(text) == 1;
}

NumberText SignedText(int64_t value)
{
    NumberText text;
    const auto result = std::to_chars(text.buffer, text.buffer + sizeof text.buffer, value);
    text.size = result.ec == std::errc() ? size_t(result.ptr - text.buffer) : 0;
    return text;
}

NumberText UnsignedText(uint64_t value)
{
    NumberText text;
    const auto result = std::to_chars(text.buffer, text.buffer + sizeof text.buffer, value);
    text.size = result.ec == std::errc() ? size_t(result.ptr - text.buffer) : 0;
    return text;
}

NumberText GeneralText(double value, int precision)
{
    NumberText text;
    const auto result = std::to_chars(text.buffer, text.buffer + sizeof text.buffer, value,
                                      std::chars_format::general, precision);
    text.size = result.ec == std::errc() ? size_t(result.ptr - text.buffer) : 0;
    return text;
}

std::string FormatSigned(int64_t value) { return std::string(SignedText(value).View()); }

std::string FormatUnsigned(uint64_t value) { return std::string(UnsignedText(value).View()); }

std::string FormatGeneral(double value, int precision) { return std::string(GeneralText(value, precision).View()); }

}  // namespace archive_internal
