#pragma once

// Numbers written as text for files, wire texts and fields, whatever their
// size: a value read from a file or typed by a user may be as large as a
// double gets, and "%.3f" of 1e300 is 305 characters. A fixed buffer either
// cuts such a text short or, with an unchecked conversion, writes past its
// end; these grow to the text.
//
//   out += FixedText(point.x, 6);                     // "%.6f", any locale
//   out += PrintfText("%f, %f\n", a, b);              // the whole line
//
// Pure functions: any thread may call them.

#include <cstdarg>
#include <string>

// "%.<decimals>f" in the C locale, whatever the process locale; every digit
// of the integer part, however many. A negative decimals counts as 0.
std::string FixedText(double value, int decimals);
// The same text appended to out; an ordinary number is formatted on the stack.
void AppendFixedText(std::string& out, double value, int decimals);

// The whole text printf writes for layout; empty when the layout itself is
// refused by the C library.
std::string PrintfText(const char* layout, ...) __attribute__((format(printf, 1, 2)));
// The same for a list of arguments its caller took; arguments is used up.
std::string PrintfTextList(const char* layout, va_list arguments) __attribute__((format(printf, 1, 0)));
