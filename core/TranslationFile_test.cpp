/*
 * Checks the search for one language and the listing of all of them against small files in a
 * temporary folder. Each set of names mixes matches with near misses, so that every part of the
 * name is put to the test.
 */
#include "core/TranslationFile.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testsupport/TempFolder.h"

namespace {

TEST(TranslationFile, TakesOnlyAFileOfTheProgramAndLanguageFoundBesideIt)
{
    TempFolder folder;
    // Each name that must not be found for "Vorn" is wrong in one part: the ending or the program.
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

TEST(TranslationFile, ListsTheLanguagesOfTheProgramsFilesOnly)
{
    TempFolder folder;
    // The last two lack a language and the space before it.
    for (const char* name : {"Ostrel German.qm", "Ostrel french.qm", "Ostrel Italian.txt", "Dovan Dutch.qm",
                             "Ostrel .qm", "Ostrelspanish.qm"})
        std::ofstream(folder / name) << "x";
    // The case of the file names is kept, and the sort goes by bytes, so "German" comes before
    // "french".
    EXPECT_EQ(ListTranslationLanguages(folder.Path(), "Ostrel"), (std::vector<std::string>{"German", "french"}));
    EXPECT_EQ(ListTranslationLanguages(folder.Path(), "Vorn"), std::vector<std::string>{});
    EXPECT_EQ(ListTranslationLanguages(folder / "missing", "Ostrel"), std::vector<std::string>{});
}

}  // namespace
