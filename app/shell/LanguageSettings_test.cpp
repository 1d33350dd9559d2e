/*
 * Checks the language file in both directions against a golden file in the test data. Writing must
 * reproduce the golden bytes, and reading is run over a table of file contents, most of which must
 * end in the fallback. A last test makes sure that a damaged file survives a failed write. Each
 * test works in its own temporary folder.
 */
#include "app/shell/LanguageSettings.h"

#include <string>

#include <gtest/gtest.h>

#include "app/shell/AppShellRegistration.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/TempFolder.h"

namespace {

const std::string kGolden = std::string(VORN_TESTDATA_DIR) + "/language.xml";

TEST(LanguageSettings, WritesTheLanguageFile)
{
    RegisterAppShellLibrary();
    TempFolder folder;
    LanguageSettings language;
    language.SetLanguage("german");
    ASSERT_TRUE(language.WriteToFile(folder / "language.xml"));
    EXPECT_EQ(ReadWholeFile(folder / "language.xml"), ReadWholeFile(kGolden));
}

struct ReadCase {
    const char* name;
    std::string file;  // empty: no file
    std::string language;
};

// GoogleTest finds this by argument lookup and shows the case name for a failing parameter.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class LanguageReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(LanguageReadTest, TakesTheFilesLanguageOrFallsBackToEnglish)
{
    RegisterAppShellLibrary();
    TempFolder folder;
    if (!GetParam().file.empty()) WriteWholeFile(folder / "language.xml", GetParam().file);
    LanguageSettings language;
    // A value that no case expects, so a read that leaves the language untouched fails in every
    // case.
    language.SetLanguage("french");  // a read starts from english
    language.ReadFromFile(folder / "language.xml");
    EXPECT_EQ(language.GetLanguage(), GetParam().language);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LanguageReadTest,
    testing::Values(ReadCase{"Golden", ReadWholeFile(kGolden), "german"},
                    ReadCase{"Missing", "", "english"},
                    ReadCase{"NotXml", "german", "english"},
                    ReadCase{"NoLanguage", "<ZArchiveXML version=\"2.0\">\r\n</ZArchiveXML>\r\n", "english"},
                    ReadCase{"PathAsLanguage",
                             "<ZArchiveXML version=\"2.0\">\r\n<Language>../../tmp/x</Language>\r\n</ZArchiveXML>\r\n",
                             "english"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LanguageSettings, KeepsTheFileItCouldNotRead)
{
    RegisterAppShellLibrary();
    TempFolder folder;
    // Cut off inside a tag: the write has to parse the existing content first, and must fail
    // without replacing it.
    WriteWholeFile(folder / "language.xml", "<ZArchiveXML version=\"2.0\">\r\n<Lang");
    LanguageSettings language;
    EXPECT_FALSE(language.WriteToFile(folder / "language.xml"));
    EXPECT_EQ(ReadWholeFile(folder / "language.xml"), "<ZArchiveXML version=\"2.0\">\r\n<Lang");
}

}  // namespace
