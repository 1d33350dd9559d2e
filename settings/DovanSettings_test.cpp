// The reference-verification settings file: its layout, the units and
// formats of its texts, the numbered lists and how they end, and the text
// splitting of the position lists.

#include "settings/DovanSettings.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/ZArchiveXML.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/TempFolder.h"
#include "settings/testsupport/SettingsDocuments.h"

namespace {

using settings_test::Plain;
using settings_test::Replaced;

// The settings' keys at the top level of a document, as their users store them.
std::string WriteTop(DovanSettings& settings, int* status = nullptr)
{
    // The document is built in memory through SetContents and GetContents, without Open or Close.
    // The false stands for writing here, as it does in Open(false); ReadTop passes true for
    // reading.
    ZArchiveXML archive("");
    EXPECT_EQ(archive.SetContents("", false), 0);
    const int result = settings.WriteObject(archive);
    // Only a caller that passes a status learns whether the write succeeded; for the others a
    // failed write shows up merely as a different text.
    if (status != nullptr) *status = result;
    return Plain(archive.GetContents());
}

// Hands back the read's own result without checking it, so that tests can also expect a failure.
// The settings are read into as they stand: what the caller's object already holds in its lists
// stays in front of the new entries.
int ReadTop(const std::string& document, DovanSettings& settings)
{
    ZArchiveXML archive("");
    EXPECT_EQ(archive.SetContents(document, true), 0);
    return settings.ReadObject(archive);
}

// The part of the document before the procedure's settings.
std::string Head(const std::string& document)
{
    // Both marks belong to the expected layout. Without the first, substr would throw, because the
    // start lies past the end; without the second, the count becomes larger than the text and the
    // result runs to the document's end.
    const size_t begin = document.find("<NominalLength>");
    return document.substr(begin, document.find("<OxdSettings ") - begin);
}

// The common sample, with values away from the defaults. It has to agree with kThreePositionsHead
// value by value, so a change here needs the same change there.
DovanSettings ThreePositions()
{
    DovanSettings settings;
    settings.m_nominalLength = 1200.5;
    settings.m_createLogFile = true;
    settings.m_cameraOrientation = 2;
    // The blank after "Z;" is deliberate: the constructor's splitting drops it, and the list is
    // stored as "Z;D1;D2". The empty verification text gives an empty list, stored as an empty
    // element.
    settings.m_compensations.emplace_back("Comp", "Z; D1;D2", "", "1,2,3");
    settings.m_positions.emplace_back("A1", Vector(0.0, 0.0, 1.0, 1.0), 2500.0, 4500.0, 0.2);
    // 2540 mm is 2.54 m, which the file's single decimal turns into 2.5. This is the one bound of
    // the sample that does not come back as it was set.
    settings.m_positions.emplace_back("B2", Vector(0.5, -0.5, 0.0, 0.0), 2540.0, 3000.0, 0.1);
    settings.m_positions.emplace_back("C3", Vector(1.0, 0.0, 0.0, 0.0), 1000.0, 2000.0, 0.05);
    return settings;
}

// The exact text expected from ThreePositions, with elements in the order they are written and
// list numbers starting at 1. The angles are the sample's radians in degrees with 15 significant
// digits: 0.2 * 180 / pi gives 11.4591559026165.
const char* const kThreePositionsHead =
    "<NominalLength>1200.5</NominalLength>\n"
    "<CreateLogFile>true</CreateLogFile>\n"
    "<CameraOrientation>2</CameraOrientation>\n"
    "<Tolerances type=\"DovanZoneTolerances\" classID=\"910\">\n"
    "<zone1>90.0+10.0</zone1>\n"
    "<zone2>90.0+25.0</zone2>\n"
    "<zone3>190.0+25.0</zone3>\n"
    "</Tolerances>\n"
    "<Compensation1 type=\"DovanCompensation\" classID=\"911\">\n"
    "<Name>Comp</Name>\n"
    "<Positions>Z;D1;D2</Positions>\n"
    "<VerificationPositions/>\n"
    "<Parameters>1,2,3</Parameters>\n"
    "</Compensation1>\n"
    "<Position1 type=\"DovanPositionID\" classID=\"912\">\n"
    "<ID>A1</ID>\n"
    "<Vector>[0; 0; 1; 1]</Vector>\n"
    "<Range_m>2.5;4.5</Range_m>\n"
    "<Tolerance>11.4591559026165</Tolerance>\n"
    "</Position1>\n"
    "<Position2 type=\"DovanPositionID\" classID=\"912\">\n"
    "<ID>B2</ID>\n"
    "<Vector>[0.5; -0.5; 0; 0]</Vector>\n"
    "<Range_m>2.5;3.0</Range_m>\n"
    "<Tolerance>5.72957795130823</Tolerance>\n"
    "</Position2>\n"
    "<Position3 type=\"DovanPositionID\" classID=\"912\">\n"
    "<ID>C3</ID>\n"
    "<Vector>[1; 0; 0; 0]</Vector>\n"
    "<Range_m>1.0;2.0</Range_m>\n"
    "<Tolerance>2.86478897565412</Tolerance>\n"
    "</Position3>\n";

// Goes through a real file: write, compare the text, read into a fresh object, then write that
// object over the same file and expect the same text again.
TEST(DovanSettings, FileRoundTrip)
{
    TempFolder folder;
    const std::string path = folder / "Dovan_settings.xml";
    DovanSettings source = ThreePositions();
    {
        ZArchiveXML archive(path);
        ASSERT_EQ(archive.Open(false), 0);
        ASSERT_EQ(source.WriteObject(archive), 0);
        // Close has to come before the file is looked at, and its result is checked like the
        // write's, since storing the document can fail on its own.
        ASSERT_EQ(archive.Close(), 0);
    }
    const std::string stored = ReadWholeFile(path);
    EXPECT_EQ(Head(Plain(stored)), kThreePositionsHead);
    EXPECT_NE(stored.find("<OxdSettings type=\"Oxd_Settings\" classID=\"851\">"), std::string::npos);

    DovanSettings read;
    {
        ZArchiveXML archive(path);
        ASSERT_EQ(archive.Open(true), 0);
        ASSERT_EQ(read.ReadObject(archive), 0);
    }
    EXPECT_EQ(read.m_nominalLength, 1200.5);
    EXPECT_TRUE(read.m_createLogFile);
    ASSERT_EQ(read.m_compensations.size(), 1u);
    EXPECT_EQ(read.m_compensations[0].m_positions, (std::vector<std::string>{"Z", "D1", "D2"}));
    EXPECT_TRUE(read.m_compensations[0].m_verificationPositions.empty());
    ASSERT_EQ(read.m_positions.size(), 3u);
    const double expectedLow[] = {2500.0, 2500.0, 1000.0};   // 2540 mm is kept to 0.1 m
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.m_positions[i].m_id, source.m_positions[i].m_id);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(read.m_positions[i].m_vector[c], source.m_positions[i].m_vector[c]);
        EXPECT_EQ(read.m_positions[i].m_rangeLow, expectedLow[i]);
        // The angle passes through degrees with 15 digits and back, so its last bits may differ.
        // The directions and bounds of the sample come back exactly and are compared for equality.
        EXPECT_NEAR(read.m_positions[i].m_tolerance, source.m_positions[i].m_tolerance, 1e-13);
    }
    EXPECT_EQ(read.m_positions[0].m_rangeHigh, 4500.0);

    // Stored again over the same file, nothing changes.
    {
        ZArchiveXML archive(path);
        ASSERT_EQ(archive.Open(false), 0);
        ASSERT_EQ(read.WriteObject(archive), 0);
        ASSERT_EQ(archive.Close(), 0);
    }
    // Compares the whole file, including the procedure's settings that Head cuts away. The rounded
    // bound does no harm here: it was read as 2500 mm and is written as 2.5 once more.
    EXPECT_EQ(ReadWholeFile(path), stored);
}

// A user's decimal comma must not reach the file nor break its reading.
TEST(DovanSettings, TextsIgnoreTheLocale)
{
    // Copied into a string at once, because the text that setlocale points to may be overwritten
    // by the next call.
    const std::string oldLocale = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale changes nothing, so the skip has nothing to restore. Testing here first
    // also matters for the next line, where std::locale would throw for a name the system lacks.
    if (std::setlocale(LC_ALL, "de_DE.utf8") == nullptr) GTEST_SKIP() << "no decimal-comma locale installed";
    const std::locale oldGlobal = std::locale::global(std::locale("de_DE.utf8"));
    DovanSettings source = ThreePositions();
    const std::string document = WriteTop(source);
    DovanSettings read;
    const int status = ReadTop(document, read);
    // Both locales are put back before the first assertion: an ASSERT that fails leaves the
    // function, and later tests would then run with the decimal comma. The C locale comes last
    // because setting the global C++ locale can change it too.
    std::locale::global(oldGlobal);
    std::setlocale(LC_ALL, oldLocale.c_str());

    EXPECT_EQ(Head(document), kThreePositionsHead);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(read.m_positions.size(), 3u);
    EXPECT_EQ(read.m_positions[1].m_vector[0], 0.5);
    EXPECT_EQ(read.m_positions[1].m_rangeHigh, 3000.0);
    EXPECT_EQ(read.m_tolerances.m_zone3, (std::array<float, 2>{190.0f, 25.0f}));
}

// The two numbers scan one after the other, and each keeps its default from the point where
// scanning stops. In "100++-30" the 100 and the plus match, but "+-30" has two signs, so the
// result is 100 and 25. In "+-100+30" the first number already fails, so the 30 is never reached
// and both defaults stay.
TEST(DovanSettings, ZoneTextsScanConstantPlusPartPerMetre)
{
    // As scanf's "%f+%f" reads them: one optional sign a number; a value
    // that does not scan keeps its default (90.0+25.0).
    const struct {
        const char* text;
        std::array<float, 2> zone;
    } cases[] = {
        {"100+30", {100.0f, 30.0f}},
        {"100+-30", {100.0f, -30.0f}},
        {"100++-30", {100.0f, 25.0f}},
        {"+-100+30", {90.0f, 25.0f}},
        {"--100+30", {90.0f, 25.0f}},
    };
    DovanSettings source;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string document = Replaced(WriteTop(source), "<zone2>90.0+25.0</zone2>",
                                              std::string("<zone2>") + c.text + "</zone2>");
        DovanSettings settings;
        ASSERT_EQ(ReadTop(document, settings), 0);
        EXPECT_EQ(settings.m_tolerances.m_zone2, c.zone);
    }
    // The other direction: both parts are written with one decimal, also when they are whole
    // numbers.
    DovanSettings settings;
    settings.m_tolerances.m_zone2 = {100.0f, 30.0f};
    EXPECT_NE(WriteTop(settings).find("<zone2>100.0+30.0</zone2>"), std::string::npos);
}

TEST(DovanSettings, OnlyNominalLengthFailsAndKeepsTheDefaults)
{
    DovanSettings settings;
    EXPECT_EQ(ReadTop("<ZArchiveXML version=\"2.0\">\n<NominalLength>900</NominalLength>\n</ZArchiveXML>\n", settings),
              DOVANSETTINGS_READOBJECT);
    // The first missing key stands below the read's error, not the probe behind a list.
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "1113:91300");
    // The value was taken although the read failed, because a missing key does not stop the others
    // from being attempted.
    EXPECT_EQ(settings.m_nominalLength, 900.0);
    DovanSettings defaults;
    // With the one value that was read set back, the two documents must match in full, which shows
    // that the missing keys left every written value at its default.
    settings.m_nominalLength = defaults.m_nominalLength;
    EXPECT_EQ(WriteTop(settings), WriteTop(defaults));
}

// Renames the element of one list entry, so that its number is missing.
std::string Renumbered(std::string document, const std::string& from, const std::string& to)
{
    // The blank after the name ties the match to the complete opening tag, whose attributes
    // follow: "<Compensation3 " does not match an element named Compensation30.
    document = Replaced(document, "<" + from + " ", "<" + to + " ");
    return Replaced(document, "</" + from + ">", "</" + to + ">");
}

// The document then holds the numbers 1, 2, 9 and 4. Reading counts up and stops at the missing 3,
// so C4 is not reached although its element is still there.
TEST(DovanSettings, AMissingNumberEndsTheListQuietly)
{
    DovanSettings source;
    for (const char* name : {"C1", "C2", "C3", "C4"}) source.m_compensations.emplace_back(name, "A", "B", "");
    const std::string document = Renumbered(WriteTop(source), "Compensation3", "Compensation9");
    DovanSettings settings;
    ASSERT_EQ(ReadTop(document, settings), 0);
    ASSERT_EQ(settings.m_compensations.size(), 2u);
    EXPECT_EQ(settings.m_compensations[1].m_name, "C2");
}

// The first entry that does not read ends its list, whatever the reason, and
// the read as a whole still succeeds: a broken Position2 leaves Position1.
TEST(DovanSettings, AnEntryThatFailsToReadEndsItsList)
{
    // With the added entry the document holds two compensations and three positions, the counts
    // from which each case loses what stands at or behind its broken entry.
    DovanSettings source = ThreePositions();
    source.m_compensations.emplace_back("Second", "A", "B", "");
    const std::string written = WriteTop(source);
    struct Case {
        const char* name;
        std::string document;
        size_t compensations;
        size_t positions;
    };
    // Every case damages a second entry, so one entry of that list remains while the other list is
    // read in full: the lists end independently of each other.
    const std::vector<Case> cases = {
        {"RangeWithOneNumber", Replaced(written, "<Range_m>2.5;3.0</Range_m>", "<Range_m>2.5</Range_m>"), 2, 1},
        {"CompensationWithoutName", Replaced(written, "<Name>Second</Name>\n", ""), 1, 3},
        {"PositionOfAnotherClass",
         Replaced(written, "<Position2 type=\"DovanPositionID\" classID=\"912\"",
                  "<Position2 type=\"DovanCompensation\" classID=\"911\""),
         2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DovanSettings settings;
        EXPECT_EQ(ReadTop(c.document, settings), 0);
        EXPECT_EQ(settings.m_compensations.size(), c.compensations);
        EXPECT_EQ(settings.m_positions.size(), c.positions);
        EXPECT_EQ(settings.GetOxdSettings().GetCenterToleranceZ(), source.GetOxdSettings().GetCenterToleranceZ());
    }
}

// A range as far out as a double reaches is written with every digit, as the
// C library's "%.1f" writes it, and reads back as the same value.
TEST(DovanSettings, AHugeRangeIsWrittenWhole)
{
    DovanSettings source = ThreePositions();
    const std::string document =
        Replaced(WriteTop(source), "<Range_m>2.5;4.5</Range_m>", "<Range_m>1e300;2</Range_m>");
    DovanSettings settings;
    ASSERT_EQ(ReadTop(document, settings), 0);
    ASSERT_EQ(settings.m_positions.size(), 3u);
    const double low = settings.m_positions[0].m_rangeLow * 0.001;
    // Large enough for the longest text: 1e300 has 301 digits before the point, and with ".0", the
    // tags and ";2.0" that makes 326 characters.
    char expected[400];
    ASSERT_LT(std::snprintf(expected, sizeof expected, "<Range_m>%.1f;2.0</Range_m>", low), 400);

    int status = -1;
    const std::string written = WriteTop(settings, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(written.find(expected), std::string::npos);
    DovanSettings again;
    ASSERT_EQ(ReadTop(written, again), 0);
    ASSERT_EQ(again.m_positions.size(), 3u);
    EXPECT_EQ(again.m_positions[0].m_rangeLow, settings.m_positions[0].m_rangeLow);
}

// One compensation and three positions read twice give two and six. A caller that wants to load
// the file anew needs a fresh object; the lists inside the embedded Oxd_Settings behave
// differently, as its read clears them first.
TEST(DovanSettings, ReadingTwiceAppendsTheListsAgain)
{
    DovanSettings source = ThreePositions();
    const std::string document = WriteTop(source);
    DovanSettings settings;
    ASSERT_EQ(ReadTop(document, settings), 0);
    ASSERT_EQ(ReadTop(document, settings), 0);
    EXPECT_EQ(settings.m_compensations.size(), 2u);
    EXPECT_EQ(settings.m_positions.size(), 6u);
}

TEST(DovanSettings, CarriesTheProcedureSettings)
{
    DovanSettings source;
    source.GetOxdSettings().SetCenterToleranceZ(123.5);
    DovanSettings settings;
    ASSERT_EQ(ReadTop(WriteTop(source), settings), 0);
    EXPECT_EQ(settings.GetOxdSettings().GetCenterToleranceZ(), 123.5);
}

// Only the blank is removed, so the tab inside "A\tB" stays. With the blank itself as delimiter
// nothing is removed beforehand, and the empty piece between the two blanks of "A  B" is dropped
// like any other.
TEST(SplitText, KeepsNonEmptyPiecesWithoutBlanks)
{
    struct Case {
        std::string text;
        char delimiter;
        std::vector<std::string> pieces;
    };
    const std::vector<Case> cases = {
        {"A1; B2", ';', {"A1", "B2"}},
        {"Z; D1;D2", ';', {"Z", "D1", "D2"}},
        {"", ';', {}},
        {";A;;B;", ';', {"A", "B"}},
        {"A\tB;C", ';', {"A\tB", "C"}},
        {"A  B", ' ', {"A", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The old entry must be gone afterwards, also for the empty text, which yields no pieces.
        std::vector<std::string> list = {"old"};
        SplitText(c.text, list, c.delimiter);
        EXPECT_EQ(list, c.pieces);
    }
}

}  // namespace
