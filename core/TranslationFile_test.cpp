#include "core/TranslationFile.h"

#include <fstream>

#include <gtest/gtest.h>

#include "core/testsupport/TempFolder.h"

namespace {

TEST(TranslationFile, TakesOnlyAFileOfTheProgramAndLanguageFoundBesideIt)
{
    TempFolder folder;
    for (const char* name : {"Vorn German.qm", "Vorn French.txt", "Dovan Italian.qm"}) std::ofstream(folder / name) << "x";
    EXPECT_EQ(FindTranslationFile(folder.Path(), "Vorn", "german"), folder / "Vorn German.qm");
    EXPECT_EQ(FindTranslationFile(folder.Path(), "Vorn", "French"), "");
    EXPECT_EQ(FindTranslationFile(folder.Path(), "Vorn", "Italian"), "");
    EXPECT_EQ(FindTranslationFile(folder.Path(), "Dovan", "ITALIAN"), folder / "Dovan Italian.qm");
    // A language that is a path finds nothing outside the folder.
    EXPECT_EQ(FindTranslationFile(folder.Path(), "Vorn", "../Vorn German"), "");
    EXPECT_EQ(FindTranslationFile(folder.Path(), "Vorn", ""), "");
    EXPECT_EQ(FindTranslationFile(folder / "missing", "Vorn", "German"), "");
}

}  // namespace
