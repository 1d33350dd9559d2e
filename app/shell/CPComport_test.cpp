/*
 * Checks the configuration page's port mapping and the script and translation file functions, with
 * real files in a temporary folder. Settings are put in and the page's fields compared; scripts
 * are written, read and stored again to see what happens to line ends and to failures.
 */
#include "app/shell/CPComport.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/AppShellRegistration.h"
#include "core/testsupport/TempFolder.h"
#include "core/testsupport/ThreadErrors.h"

namespace {

TEST(CPComport, ConnectionPortShowsInTheFieldOfItsConnection)
{
    struct Case {
        int32_t type;
        int32_t port;
        int connection, comPort, dataPort;
    };
    // Type 1 with port 9 shows that the fields are filled by range, not by connection: serial is
    // chosen, yet 9 lands in the data field and the COM port falls back to 2. Type 2 counts as
    // TCP, and 65536 is one past the highest data port.
    const Case cases[] = {
        {0, 50000, 1, 2, 50000}, {1, 3, 0, 3, 1024}, {1, 8, 0, 8, 1024},
        {1, 9, 0, 2, 9},         {2, 0, 1, 2, 1024}, {0, 65536, 1, 2, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.port));
        VornSettings settings;
        settings.GetScript()->SetConnectionType(c.type);
        settings.GetScript()->SetConnectionPort(c.port);
        const CPComport page(settings);
        EXPECT_EQ(page.m_connection, c.connection);
        EXPECT_EQ(page.m_comPort, c.comPort);
        EXPECT_EQ(page.m_dataPort, c.dataPort);
    }
}

TEST(CPComport, ScriptSavedUnchangedEndsWithoutLineEnd)
{
    TempFolder folder;
    const std::string path = folder / "Echo.script";
    // The last line end is lost on reading, so storing the unchanged text makes the file shorter.
    WriteWholeFile(path, "initialize\r\nend\r\ntrigger\r\n");
    std::string text;
    ASSERT_TRUE(ReadScriptText(path, text));
    EXPECT_EQ(text, "initialize\nend\ntrigger");
    ASSERT_EQ(WriteScriptText(path, text), 0);
    EXPECT_EQ(ReadWholeFile(path), "initialize\nend\ntrigger");
    ASSERT_EQ(WriteScriptText(path, "a\r\nb"), 0);
    EXPECT_EQ(ReadWholeFile(path), "a\nb");
}

// An edited script that cannot be stored is reported: the user must not
// believe the protocol will run it.
TEST(CPComport, ScriptThatCannotBeWrittenIsReported)
{
    RegisterAppShellLibrary();
    TempFolder folder;
    const std::string kept = folder / "kept";
    ASSERT_TRUE(std::filesystem::create_directory(kept));
    // Three ways to fail: the parent folder does not exist, the target is a directory, and the
    // name holds a zero byte. The zero is appended as a char, because within a literal it would
    // end the string.
    const std::string paths[] = {folder / "missing/Echo.script", kept, std::string(folder / "a") + '\0' + "b"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(WriteScriptText(path, "trigger\nend"), CPCOMPORT_SCRIPT_NOT_WRITTEN);
        EXPECT_EQ(ErrorCodeSequence().back(), CPCOMPORT_SCRIPT_NOT_WRITTEN);
    }
    // The failed write must not have replaced the directory by a file.
    EXPECT_TRUE(std::filesystem::is_directory(kept));
    std::string text = "before";
    // A failed read leaves the caller's text as it was.
    EXPECT_FALSE(ReadScriptText(folder / "none.script", text));
    EXPECT_EQ(text, "before");
}

TEST(CPComport, ListsTheTranslationsBesideTheProgram)
{
    TempFolder folder;
    // Two names qualify. The others lack a language, belong to another program or have the wrong
    // extension.
    for (const char* name : {"Vorn Francais.qm", "Vorn Deutsch.qm", "Vorn.qm", "Ostrel Dansk.qm", "Vorn Italiano.dll"}) {
        WriteWholeFile(folder / name, "x");
    }
    const std::vector<std::string> languages = ListProgramLanguages(folder.Path(), "Vorn");
    EXPECT_EQ(languages, (std::vector<std::string>{"Deutsch", "Francais"}));
    // Index 1 although that file was created first, because the list is sorted; the case of the
    // letters does not matter.
    EXPECT_EQ(FindProgramLanguage(languages, "francais"), 1);
    EXPECT_EQ(FindProgramLanguage(languages, "English"), -1);
    EXPECT_TRUE(ListProgramLanguages(folder / "none", "Vorn").empty());
}

}  // namespace
