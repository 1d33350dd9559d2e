#pragma once
// The camera's numbers as the host reads and writes them: a few numbers
// separated by single blanks, each with exactly three decimals ("1.500 0.000
// -0.250"), and read back the way older hosts wrote them (blanks between,
// anything after the last number ignored). Locale-free.
//
//   std::string text;
//   if (!FormatCameraNumbers(std::array{x * 0.001, y * 0.001, z * 0.001}, text)) return false;
//   double xyz[3];
//   if (!ParseCameraNumbers(text, xyz)) return false;
//
// Pure functions; any thread.

#include <span>
#include <string>

// Longest text of one number; a number that needs more (beyond about 1e27,
// or not finite) is refused rather than cut.
inline constexpr size_t kMaxCameraNumberChars = 32;

// True with the numbers written; false, with text unchanged, when one does
// not fit or is not finite.
[[nodiscard]] bool FormatCameraNumbers(std::span<const double> numbers, std::string& text);
// True when the text yields all numbers.size() numbers; numbers are written
// only then.
[[nodiscard]] bool ParseCameraNumbers(const std::string& text, std::span<double> numbers);
