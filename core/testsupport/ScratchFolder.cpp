/*
 * Turns a folder's entries into one string that a test can compare whole.
 */
#include "core/testsupport/ScratchFolder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

std::string ScratchFolder::ListNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Path())) {
        names.push_back(entry.path().filename().string());
    }
    // The iterator's order is unspecified; sorted, files b and a give "a;b", and an empty folder
    // gives "".
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ";") + name;
    return joined;
}
