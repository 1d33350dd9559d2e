#pragma once

// The one reader of number text for files, wire texts, set-up documents and
// typed fields: the C library's rules (strtod, strtoll) in the C locale,
// whatever the process locale.
//
//   double scale = 0.0;
//   if (ReadLeadingNumber(attribute, scale) == 0) return RefuseRoute();
//
// A number is white space, at most one sign, then the digits. "--1", "+-1",
// "-+1" and "++1" hold no number, as the C library reads them; a reader that
// strips a sign itself and then hands the rest to std::from_chars (which
// takes a minus of its own) would read them as 1 or -1. Hexadecimal text
// ("0x10") reads its leading "0", as std::from_chars does.
// Pure functions: any thread may call them.

#include <cstddef>
#include <cstdint>
#include <string_view>

// The leading floating number: blanks, at most one sign, then decimal digits
// with an optional point and exponent ("1e-005" as older files write it, and
// "1e-05"), or "inf", "infinity", "nan". Returns how many characters it took;
// 0 when no number starts the text, and value stays untouched. Beyond
// double's range it reads as strtod does (infinity, the nearest denormal or
// 0) and *outOfRange (when given) tells so.
[[nodiscard]] size_t ReadLeadingNumber(std::string_view text, double& value, bool* outOfRange = nullptr);

// The same for a float field, as strtof reads it: beyond float's range
// (infinity, or 0 for a magnitude too small) *outOfRange tells so.
[[nodiscard]] size_t ReadLeadingNumber(std::string_view text, float& value, bool* outOfRange = nullptr);

// The leading integer: blanks, at most one sign, decimal digits. A magnitude
// beyond int64_t saturates at its limit, as strtoll does. Returns how many
// characters it took; 0 when no digit follows, value untouched.
[[nodiscard]] size_t ReadLeadingNumber(std::string_view text, int64_t& value);

// The leading integer, refused (0, value untouched) when it lies outside
// [low, high]: for fields of a fixed width.
[[nodiscard]] size_t ReadLeadingNumber(std::string_view text, int64_t low, int64_t high, int32_t& value);

// The whole text is one number (blanks before it allowed, nothing after it):
// true with value set, otherwise false with value untouched.
[[nodiscard]] bool ReadWholeNumber(std::string_view text, double& value);
[[nodiscard]] bool ReadWholeNumber(std::string_view text, int64_t& value);
