/*
 * Searches the document as plain text without parsing XML, so the results depend on the exact
 * spelling with which elements and ids are written.
 */
#include "setup_builder/testsupport/DocumentText.h"

#include "core/testsupport/TempFolder.h"

std::string ReadTestData(const std::string& name)
{
    return ReadWholeFile(std::string(VORN_TESTDATA_DIR) + "/" + name);
}

size_t CountOf(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    // Resuming after the whole piece keeps matches apart: "aa" counts twice in "aaaa", not three
    // times. The piece must not be empty, or the search would not advance.
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++count;
    return count;
}

std::vector<std::string> IdsAfter(const std::string& document, const std::string& opening)
{
    std::vector<std::string> ids;
    for (size_t at = document.find(opening); at != std::string::npos; at = document.find(opening, at + 1)) {
        const size_t begin = at + opening.size();
        ids.push_back(document.substr(begin, document.find('"', begin) - begin));
    }
    return ids;
}

std::vector<std::string> DebugOutputIds(const std::string& document)
{
    std::vector<std::string> ids;
    const std::string suffix = " Debug Output\"";
    for (size_t at = document.find(suffix); at != std::string::npos; at = document.find(suffix, at + 1)) {
        // Searches backwards from the suffix to the nearest id attribute; the 4 skips its name,
        // equals sign and quote. An id "A1 Debug Output" gives A1.
        const size_t begin = document.rfind("id=\"", at) + 4;
        ids.push_back(document.substr(begin, at - begin));
    }
    return ids;
}
