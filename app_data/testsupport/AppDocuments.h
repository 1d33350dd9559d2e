#pragma once
// In-memory XML archive documents for the application data tests.

#include <string>

class ZAnyObject;

namespace app_test {

// The document after the object wrote itself into the root of an empty
// archive, carriage returns removed; status receives the write result.
std::string WriteRoot(ZAnyObject& object, int* status = nullptr);
// Reads the object from the root of the document (line ends "\n" or "\r\n").
[[nodiscard]] int ReadRoot(const std::string& document, ZAnyObject& object);
// The document without the line "<name>...</name>".
std::string WithoutLine(const std::string& document, const std::string& name);
// The folder the running test binary sits in, without the final "/", cut
// by hand rather than by the path resolver under test.
std::string ProgramFolder();
// The folder above it.
std::string ParentFolder();

}  // namespace app_test
