/*
 * Checks table parsing and lookup, the refusal of unsuitable table files, and the paths that
 * ComponentLibrary turns down. Real files, folders and a FIFO in a temporary folder provoke the
 * errors.
 */
#include "platform/ComponentTable.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "core/testsupport/TempFolder.h"

namespace {

TEST(ComponentTable, FindsLibrariesByIdentifierInAnyCase)
{
    ComponentTable table;
    // The text mixes an indented line with a tab and a CRLF ending, a repeated identifier in lower
    // case, and a last line without a newline whose path holds a space.
    ASSERT_EQ(table.Parse("# class identifier   library\n"
                          "\n"
                          "  {BB854A60-F6CC-4A34-A4F7-A23E1213AF37}\tlibScenova.so  \r\n"
                          "{bb854a60-f6cc-4a34-a4f7-a23e1213af37} second.so\n"
                          "{01920ED7-5050-4A7E-A72D-4BD51F8002D4} /opt/page lib.so"),
              0);
    // The last two rows find nothing: one identifier lacks its closing brace, and a comment line
    // never becomes an entry.
    struct { const char* id; const char* library; } cases[] = {
        {"{BB854A60-F6CC-4A34-A4F7-A23E1213AF37}", "libScenova.so"},
        {"{bb854a60-F6CC-4a34-A4F7-a23e1213af37}", "libScenova.so"},
        {"{01920ED7-5050-4A7E-A72D-4BD51F8002D4}", "/opt/page lib.so"},
        {"{BB854A60-F6CC-4A34-A4F7-A23E1213AF3}", ""},
        {"#", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(table.Find(c.id), c.library);
    }
}

TEST(ComponentTable, KeepsItsEntriesWhenATableIsRefused)
{
    TempFolder folder;
    ASSERT_EQ(::mkdir((folder / "dir").c_str(), 0700), 0);
    // Nothing opens this FIFO for writing, so a blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    // One byte over the cap. The content is a single comment line that Parse would accept, so
    // EFBIG can only come from the size check.
    WriteWholeFile(folder / "large", std::string(ComponentTable::kMaxTableBytes + 1, '#'));
    WriteWholeFile(folder / "nolibrary", "{A} a.so\n{B}\n");
    ComponentTable table;
    ASSERT_EQ(table.Parse("{A} a.so"), 0);
    struct { const char* label; std::string path; int result; } cases[] = {
        {"Missing", folder / "missing", ENOENT},
        {"Directory", folder / "dir", EISDIR},
        {"Fifo", folder / "fifo", EINVAL},
        {"TooLarge", folder / "large", EFBIG},
        {"LineWithoutLibrary", folder / "nolibrary", EINVAL},
        {"ZeroByte", std::string(folder / "nolibrary") + std::string(1, '\0') + "x", EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(table.Load(c.path), c.result);
        EXPECT_EQ(table.Find("{A}"), "a.so");
    }
}

TEST(ComponentLibrary, OpensOnlyAbsolutePathsOfLibraries)
{
    TempFolder folder;
    // This file exists and its path is absolute, so Open's own checks pass and ENOENT stands for
    // dlopen's refusal.
    WriteWholeFile(folder / "fake.so", "not a library");
    struct { const char* label; std::string path; int result; } cases[] = {
        {"Relative", "libScenova.so", EINVAL},
        {"Empty", "", EINVAL},
        {"NoLibrary", folder / "fake.so", ENOENT},
        {"Missing", folder / "missing.so", ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ComponentLibrary library;
        EXPECT_EQ(library.Open(c.path), c.result);
        EXPECT_FALSE(library.IsOpen());
        EXPECT_EQ(library.Symbol("CreateScenovaControl"), nullptr);
    }
}

}  // namespace
