#pragma once
// printf-style formatting of script values with layouts that a script wrote,
// always in the C locale (a decimal point whatever the user's locale), and
// the check that makes such a layout safe to hand to the C library.

#include <string>

namespace script_format {

// What a layout's conversions must take.
enum class LayoutKind { kDouble, kText, kInteger };

// True when the layout holds exactly `conversions` conversions, each with a
// letter of the kind (doubles: f F e E g G a A, also after 'l'; text: s;
// integers: d i o u x X c), digits-only widths and precisions below 2000,
// and neither %n nor '*' nor '$'. "%%" is plain text.
bool CheckLayout(const std::string& layout, LayoutKind kind, int conversions);

// The layout filled in; cut at maxChars.
std::string FormatDoubles(const std::string& layout, double x, double y, double z, size_t maxChars);
std::string FormatDouble(const std::string& layout, double value, size_t maxChars);
std::string FormatText(const std::string& layout, const std::string& text, size_t maxChars);
std::string FormatInteger(const std::string& layout, int value, size_t maxChars);

// The number at the start of the text as the C library reads it in the C
// locale ("5.-3" gives 5); 0 when none is there.
double ParseNumber(const std::string& text);

}  // namespace script_format
