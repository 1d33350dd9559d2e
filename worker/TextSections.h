#pragma once
// The sectioned text of a walk-around reference file: a line holding "[NAME]"
// opens a section, and the matrix text form that follows it belongs to it.
// Text outside the headers and matrices is skipped.
//
//   std::istringstream text(bytes);
//   VectorArray position;
//   if (ReadTextSectionMatrix(text, "POSITION1", position) && !text.fail()) use(position);
//
// Lines of any length are read whole. Plain functions; any thread.

#include <istream>
#include <string>

class VectorArray;

// Reads lines up to and including the header of the section: a line with a
// "[" and, after it, a "]"; the name is the text between the first "[" and the
// last "]", compared without regard to case and without trimming blanks. True
// when found (the stream then stands at the next line); false at the end of
// the stream.
bool FindTextSection(std::istream& stream, const std::string& name);

// FindTextSection, then the matrix after the header into array. True when the
// header was found, also when the matrix could not be read: the stream's fail
// state tells that.
bool ReadTextSectionMatrix(std::istream& stream, const std::string& name, VectorArray& array);
