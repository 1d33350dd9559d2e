#pragma once
// Reading testdata/ChannelGroups.hex: the channel groups typed by hand that the
// host's encoder must write and the viewer's decoder must read. Header-only and
// standard library only, so that the tests of either side can include it.
//
//   std::map<std::string, std::string> groups = testsupport::ReadGoldenChannelGroups(path);
//   EXPECT_EQ(groups.at("PoseStdId7Mask5").size(), 114u);

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace testsupport {

// The groups of the file by name; an unreadable file gives none.
inline std::map<std::string, std::string> ReadGoldenChannelGroups(const std::string& path)
{
    std::map<std::string, std::string> groups;
    std::ifstream file(path);
    std::string line;
    std::string* current = nullptr;
    while (std::getline(file, line)) {
        line = line.substr(0, line.find('#'));
        if (line.rfind("= ", 0) == 0) {
            current = &groups[line.substr(2)];
            continue;
        }
        if (current == nullptr) continue;
        std::istringstream pairs(line);
        std::string pair;
        while (pairs >> pair) *current += static_cast<char>(std::stoul(pair, nullptr, 16));
    }
    return groups;
}

}  // namespace testsupport
