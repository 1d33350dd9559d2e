#pragma once
// The 6D probe library's file routines: whole text files read under the
// loaders' rules (regular files only, size cap), stores through a temporary
// file renamed over the old one, existence tests and the search path, each
// with its established console reports (on the report stream of
// LibraryMessages.h) when the level asks for them. Results are the library's:
// 1 success, 0 failure; a failure is also raised in the thread's error tree.
//
//   std::string text;
//   if (!OpenForReading(name, text, 1)) return 0;     // "Error Opening <name>" reported
//
// Paths may use "\" or "/"; the routines join with "/". Relative names are
// taken against the process's working directory, which nothing here changes.

#include <iosfwd>
#include <string>

class AtomicFileWriter;

// Reads the whole file into text (regular files up to the loaders' size cap).
// 0 on failure, with "Error Opening <name>" reported for a level of 1 or more;
// text is untouched then.
[[nodiscard]] int OpenForReading(const std::string& name, std::string& text, int level);
// Starts storing name through writer. With askOverwrite set and the file
// present, asks "Overwrite <name>" (caption "File I/O"); no gives 0 and leaves
// the file alone. Failures report like OpenForReading.
[[nodiscard]] int OpenForWriting(const std::string& name, AtomicFileWriter& writer, int askOverwrite, int level);
// Ends a store: the bytes go to the temporary file, which replaces name only
// when all of them were written. 0 (old file intact) otherwise.
[[nodiscard]] int CloseFile(const std::string& name, AtomicFileWriter& writer, const std::string& bytes, int level);
// Reports where a read of name's text stopped, for a level of 1 or more: at
// the end of the text "Unexpected end of file in <name>", else the line and
// column with the line's text and a caret under the column. The stream is left
// failed; the result is 0 when the stream was not good, else 1.
[[nodiscard]] int CloseFile(const std::string& name, const std::string& text, std::istream& stream, int level);

// 1 when name is a regular file that opens for reading; 0 otherwise (for an
// empty name without a report), with "<name> does not exist" reported for a
// level of 1 or more.
[[nodiscard]] int FileExists(const std::string& name, int level);
// Looks name up: as given when it names a folder and exists, else in each
// folder of the ";"-separated search path in turn (an entry ending in "."
// loses the dot, any other gets a separator). On success name becomes the
// path found and the result is 1.
[[nodiscard]] int FindInSearchPath(std::string& name, const std::string& searchPath, int level);
// 1 when the name has a drive or a folder part longer than one character that
// starts with neither "." nor a letter.
int HasExplicitLocation(const std::string& name);
// Splits path into drive, folder, name and extension, replaces each part for
// which a non-null text is given and joins them again with "/".
std::string MakePath(const std::string& path, const char* drive, const char* directory, const char* fileName,
                     const char* extension);
// "\" turned into "/".
std::string WithForwardSlashes(const std::string& path);
