/*
 * Carries objects to and from XML text in memory and finds the folders around the test binary.
 * WriteRoot and ReadRoot each make an archive of their own, so nothing passes between calls but
 * the text itself, which WithoutLine can edit before it is read back.
 */
#include "app_data/testsupport/AppDocuments.h"

#include <climits>
#include <unistd.h>

#include <gtest/gtest.h>

#include "archive/ZArchiveXML.h"

namespace app_test {

std::string WriteRoot(ZAnyObject& object, int* status)
{
    ZArchiveXML archive("");
    EXPECT_EQ(archive.SetContents("", false), 0);
    const int result = object.WriteObject(archive);
    if (status != nullptr) *status = result;
    std::string plain;
    for (char c : archive.GetContents()) {
        if (c != '\r') plain += c;
    }
    return plain;
}

int ReadRoot(const std::string& document, ZAnyObject& object)
{
    ZArchiveXML archive("");
    EXPECT_EQ(archive.SetContents(document, true), 0);
    return object.ReadObject(archive);
}

std::string WithoutLine(const std::string& document, const std::string& name)
{
    const size_t begin = document.find("<" + name + ">");
    EXPECT_NE(begin, std::string::npos) << name;
    if (begin == std::string::npos) return document;
    const size_t end = document.find('\n', begin);
    return document.substr(0, begin) + document.substr(end + 1);
}

std::string ProgramFolder()
{
    char buffer[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink adds no terminator, so the path takes its length from the return value; a failed
    // call (-1) gives an empty path and so an empty folder.
    const std::string path(buffer, length > 0 ? size_t(length) : 0);
    return path.substr(0, path.rfind('/'));
}

std::string ParentFolder()
{
    const std::string folder = ProgramFolder();
    return folder.substr(0, folder.rfind('/'));
}

}  // namespace app_test
