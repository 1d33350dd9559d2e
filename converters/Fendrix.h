#pragma once
// Fendrix: turns dynamic-reference files of the oldest kind, which hold
// nothing but the reference's marker points as one matrix text, into current
// dynamic-reference files (see app_data/CDynRefConfiguration.h), one output file
// per input file under the same name.
//
//   Fendrix <old file or folder of *.dat files> [output folder] [-R]
//
// The output folder defaults to the program's dynamic-reference folder; -R
// (or -r) marks the written references read-only. An output that would
// replace its input is refused before anything is written. A file whose
// points cannot be taken is reported and left out; the others are still
// converted, and the exit code then says that not all were.

#include <string>
#include <vector>

class ConverterConsole;
class VectorArray;

// Reads the points of an old file: a matrix text of 4 rows (one point per
// column), or of 4 columns and at least 5 rows (one point per row); every
// fourth coordinate exactly 1 or 0. 0, or CONVERTER_OPEN_INPUT above the file
// handler's error, or CONVERTER_INPUT_REFUSED; points then unchanged.
[[nodiscard]] int ReadOldDynRefPoints(const std::string& path, VectorArray& points);

// Writes a dynamic-reference file holding the points as the first reference
// (marker 1 on), its marker count and, from three points on, its initial
// points; the second and third references stay off. 0 or
// CONVERTER_WRITE_OUTPUT above the archive's error; the file at path stays as
// it was then.
[[nodiscard]] int WriteConvertedDynRefFile(const std::string& path, const VectorArray& points, bool readOnly);

// Runs the converter on the arguments after the program name; converted
// files go to defaultOutputFolder unless the command line names another.
// The exit code: 0 when every file was converted (also for none) or for
// --help, 1 otherwise. Every problem is printed and recorded in the calling
// thread's error tree.
[[nodiscard]] int RunFendrix(const std::vector<std::string>& arguments, ConverterConsole& console,
                             const std::string& defaultOutputFolder);
