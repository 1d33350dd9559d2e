#pragma once
// Reading the testdata/ErrorTexts.txt files in which each library keeps its
// error texts as stored versions registered them: one code a line, its text
// quoted with "\n" and "\t" for line feed and tab.

#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/ZErrorMap.h"
#include "core/testsupport/TempFolder.h"

namespace testsupport {

// The text with "\n" and "\t" turned back into a line feed and a tab.
inline std::string UnescapeStoredText(const std::string& quoted)
{
    std::string text;
    for (size_t i = 0; i < quoted.size(); ++i) {
        if (quoted[i] == '\\' && i + 1 < quoted.size() && (quoted[i + 1] == 'n' || quoted[i + 1] == 't')) {
            text += quoted[i + 1] == 'n' ? '\n' : '\t';
            ++i;
        } else {
            text += quoted[i];
        }
    }
    return text;
}

// Expects every line "code<TAB>root|cascade<TAB>text" of the file to be
// registered with that text and root flag; returns the number of lines. A
// flag of "-" (a code whose kind its documentation leaves open, as for codes
// that are registered and never raised) checks the text only.
inline int ExpectStoredTextsAndRootFlags(const std::string& path)
{
    ZErrorMap& map = ZErrorMap::GetInstance();
    std::set<int> roots;
    for (int code = map.GetFirstRootEntry(); code != ROOTERROR_MAX_REACHED; code = map.GetNextRootEntry()) {
        roots.insert(code);
    }
    std::istringstream lines(ReadWholeFile(path));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        const size_t first = line.find('\t');
        const size_t second = line.find('\t', first + 1);
        EXPECT_NE(second, std::string::npos) << line;
        if (second == std::string::npos) continue;
        const int code = std::stoi(line.substr(0, first));
        SCOPED_TRACE(code);
        EXPECT_EQ(map.GetErrorText(code), UnescapeStoredText(line.substr(second + 1)));
        const std::string flag = line.substr(first + 1, second - first - 1);
        if (flag != "-") {
            EXPECT_EQ(roots.count(code) == 1, flag == "root");
        }
        ++count;
    }
    return count;
}

}  // namespace testsupport
