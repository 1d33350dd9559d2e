/*
 * Turns settings objects into XML text and back through a ZArchiveXML, and edits that text for
 * tests that need an altered document. Write produces the text, Without and Replaced change it,
 * Read feeds it to an object, and Plain and Body trim it for comparison. A failed expectation is
 * recorded but does not stop the helper.
 */
#include "settings/testsupport/SettingsDocuments.h"

#include <gtest/gtest.h>

#include "archive/ZArchiveXML.h"

namespace settings_test {

std::string Write(ZAnyObject& object, const std::string& key, int* status)
{
    ZArchiveXML archive("");
    EXPECT_EQ(archive.SetContents("", false), 0);
    const int result = archive.WriteObject(key, object);
    if (status != nullptr) *status = result;
    return archive.GetContents();
}

int Read(const std::string& document, const std::string& key, ZAnyObject& object)
{
    ZArchiveXML archive("");
    EXPECT_EQ(archive.SetContents(document, true), 0);
    return archive.ReadObject(key, object);
}

std::string Without(const std::string& document, const std::string& name)
{
    // The closing bracket keeps a search for Window from matching WindowSize. The cut runs from
    // the tag through the next newline, so indentation before the tag stays in the text.
    size_t begin = document.find("<" + name + ">");
    if (begin == std::string::npos) begin = document.find("<" + name + "/>");
    EXPECT_NE(begin, std::string::npos) << name;
    if (begin == std::string::npos) return document;
    const size_t end = document.find('\n', begin);
    return document.substr(0, begin) + document.substr(end + 1);
}

std::string Plain(const std::string& text)
{
    std::string plain;
    for (char c : text) {
        if (c != '\r') plain += c;
    }
    return plain;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string Body(const std::string& document, const std::string& key)
{
    std::string plain;
    for (char c : document) {
        if (c != '\r') plain += c;
    }
    const size_t open = plain.find("<" + key + " ");
    // With open at npos this search gives npos too and the sum wraps to 0; the check below returns
    // before begin is used.
    const size_t begin = plain.find('\n', open) + 1;
    const size_t end = plain.find("</" + key + ">");
    if (open == std::string::npos || end == std::string::npos) return {};
    return plain.substr(begin, end - begin);
}

}  // namespace settings_test
