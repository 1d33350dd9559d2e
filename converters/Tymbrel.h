#pragma once
// Tymbrel: brings a settings file of an older version into the current
// settings-file form. The old file is read into a settings tree that starts
// from every default (keys the old file lacks keep theirs), the scanner-probe
// block is put back to its defaults (its values changed meaning since), and
// the tree is written as a new settings file.
//
//   Tymbrel <old settings file> <new settings file>
//
// The output must be named: the live settings file is never replaced
// unasked. An output that is the input is refused; the new file is stored
// through a temporary file, so a failure leaves any file at the output path
// as it was.

#include <string>
#include <vector>

class ConverterConsole;

// Runs the converter on the arguments after the program name. The exit code:
// 0 after a conversion or for --help, 1 for the usage text and every error
// (each printed, and recorded in the calling thread's error tree).
[[nodiscard]] int RunTymbrel(const std::vector<std::string>& arguments, ConverterConsole& console);
