#pragma once
// Golden set-up documents of the user probe, reference bar and 3D pieces:
// the files in testdata/ read whole, byte for byte.

#include <fstream>
#include <iterator>
#include <string>

#include "setup_builder/testsupport/DocumentText.h"

namespace userprobe_test {

// The golden file's bytes, or an empty text when it cannot be read.
inline std::string ReadGolden(const std::string& name)
{
    std::ifstream file(std::string(VORN_TESTDATA_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}


}  // namespace userprobe_test
