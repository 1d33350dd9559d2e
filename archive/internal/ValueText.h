#pragma once
// Number text of the settings archive, the same in every locale: the printf layouts that
// stored files use ("%d", "%.15g", ...) and the C library's lenient reading (leading blanks,
// an optional sign, as many digits as there are; no number reads as 0).

#include <cstdint>
#include <string>
#include <string_view>

namespace archive_internal {

// The leading decimal integer, saturated at int64_t's limits as strtoll does; every 32-bit
// value, signed or unsigned, comes back in its low bits. `found` tells whether a digit was read.
int64_t ParseLeadingInteger(std::string_view text, bool* found = nullptr);
// The leading decimal floating number ("1e-005" as older files write it, "1e-05" as glibc
// does); 0 when there is none. Beyond double's range, as strtod reads it (infinity, or a
// denormal or 0), except that texts up to DBL_MAX written with 15 or 16 digits read as DBL_MAX.
double ParseLeadingFloating(std::string_view text, bool* found = nullptr);
// True for a text that begins with "t" or "T" or reads as the integer 1.
bool ParseBool(std::string_view text);

// A number's text in a buffer of its own, for writers that only copy it on.
struct NumberText {
    char buffer[64];
    size_t size = 0;
    std::string_view View() const { return {buffer, size}; }
};
NumberText SignedText(int64_t value);
NumberText UnsignedText(uint64_t value);
// printf's "%.<precision>g"; empty for a precision above 50, whose text may not fit.
NumberText GeneralText(double value, int precision);

std::string FormatSigned(int64_t value);
std::string FormatUnsigned(uint64_t value);
// printf's "%.<precision>g".
std::string FormatGeneral(double value, int precision);

}  // namespace archive_internal
