#pragma once
// The member list of the indirected trigger and the indirected input device:
// the name of the file that holds the real object, in parentheses.

#include <iosfwd>
#include <string>

// "(", the file name between double quotes, ")" and a line end.
void WriteIndirection(std::ostream& stream, const std::string& fileName);
// Reads that form; the name read (at most maxLength characters) replaces
// fileName. False when the stream failed on the way.
bool ReadIndirection(std::istream& stream, std::string& fileName, int maxLength);
