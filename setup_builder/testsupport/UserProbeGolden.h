#pragma once
// Golden set-up documents of the user probe, reference bar and 3D pieces:
// the files in testdata/ read whole, byte for byte.

#include <fstream>
#include <iterator>
#include <string>

namespace userprobe_test {

// The golden file's bytes, or an empty text when it cannot be read.
inline std::string ReadGolden(const std::string& name)
{
    std::ifstream file(std::string(VORN_TESTDATA_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The number of times `piece` occurs in `text`.
inline size_t CountOf(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++count;
    return count;
}

}  // namespace userprobe_test
