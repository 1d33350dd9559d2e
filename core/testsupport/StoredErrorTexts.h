#pragma once
// Reading the testdata/ErrorTexts.txt files in which each library keeps its
// error texts as stored versions registered them: one code a line, its text
// quoted with "\n" and "\t" for line feed and tab.

#include <string>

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

}  // namespace testsupport
