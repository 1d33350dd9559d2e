#include "reference_verification/DovanSettingsFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testsupport/TempFolder.h"
#include "settings/DovanSettings.h"

namespace {

// The positions' ranges as the file holds them, in order.
std::vector<std::string> Ranges(const std::string& path)
{
    const std::string text = ReadWholeFile(path);
    std::vector<std::string> ranges;
    for (size_t begin = text.find("<Range_m>"); begin != std::string::npos; begin = text.find("<Range_m>", begin + 1)) {
        const size_t end = text.find("</Range_m>", begin);
        if (end == std::string::npos) break;
        ranges.push_back(text.substr(begin + 9, end - begin - 9));
    }
    return ranges;
}

// The metres in the file's own format, "%.1f", every digit of the value.
std::string InFileFormat(double metres)
{
    char text[400];
    const auto [end, failed] = std::to_chars(text, text + sizeof text, metres, std::chars_format::fixed, 1);
    EXPECT_EQ(failed, std::errc());
    return std::string(text, end);
}

TEST(DovanSettingsFile, MissingFileIsCreatedWithDefaultLists)
{
    TempFolder folder;
    const std::string path = folder / "Dovan_settings.xml";
    DovanSettings settings;
    ASSERT_TRUE(LoadDovanSettings(path, settings));
    DovanSettings reread;
    ASSERT_TRUE(LoadDovanSettings(path, reread));
    ASSERT_EQ(reread.m_compensations.size(), 2u);
    EXPECT_EQ(reread.m_compensations[0].m_name, "Z-compensation");
    EXPECT_EQ(reread.m_compensations[0].m_verificationPositions, std::vector<std::string>{"D1"});
    EXPECT_EQ(reread.m_compensations[1].m_positions,
              (std::vector<std::string>{"Z", "D1", "D2", "D3", "D4", "Y", "X"}));
    EXPECT_EQ(reread.m_compensations[1].m_parameters, "1,2,3,5,9");
    std::vector<std::string> names;
    for (const DovanPositionID& position : reread.m_positions) names.push_back(position.m_id);
    EXPECT_EQ(names, (std::vector<std::string>{"Z", "Y", "X", "D1", "D2", "D3", "D4"}));
    EXPECT_NEAR(reread.m_positions[3].m_tolerance, 0.3490658503988659, 1e-9);
    EXPECT_EQ(reread.m_positions[3].m_vector[0], -0.5);
    EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
}

TEST(DovanSettingsFile, UnreadableEntryKeepsTheFileAsBackup)
{
    TempFolder folder;
    const std::string path = folder / "Dovan_settings.xml";
    const std::string damaged = "<ZArchiveXML version=\"2.0\">\r\n<NominalLength>1400</NominalLength>\r\n"
                                "<Compensation1>typed by hand</Compensation1>\r\n</ZArchiveXML>\r\n";
    WriteWholeFile(path, damaged);
    DovanSettings settings;
    ASSERT_TRUE(LoadDovanSettings(path, settings));
    EXPECT_EQ(settings.m_nominalLength, 1400.0);
    EXPECT_EQ(ReadWholeFile(path + ".bak"), damaged);
    EXPECT_NE(ReadWholeFile(path), damaged);
}

TEST(DovanSettingsFile, FileThatIsNoDocumentStaysUntouched)
{
    TempFolder folder;
    const std::string path = folder / "Dovan_settings.xml";
    WriteWholeFile(path, "<ZArchiveXML version=\"2.0\"><unclosed>");
    DovanSettings settings;
    EXPECT_FALSE(LoadDovanSettings(path, settings));
    EXPECT_EQ(ReadWholeFile(path), "<ZArchiveXML version=\"2.0\"><unclosed>");
}

// A range read and saved unchanged stays as the file had it, save after
// save as the program loads and stores its settings, at every magnitude a
// double reaches: millimetres times 0.001 is not always the metres read
// (1e304 m would come back as 1.0000000000000001e304 m, and so on).
TEST(DovanSettingsFile, RangeReadAndSavedStaysAsTheFileHadIt)
{
    struct RangeCase { std::string name; std::string range; };
    std::vector<RangeCase> cases = {
        {"Default", "2.0;5.0"},
        {"Tenths", "2.3;4.7"},
        {"Petametres", "1000000000000000.0;1000000000000001.0"},
        {"HalvesAtTwoToThe51", "2251799813685248.5;2251799813685249.5"},
        {"TwoToThe60And61", "1152921504606846976.0;2305843009213693952.0"},
        {"TenToThe22", "10000000000000000000000.0;20000000000000000000000.0"},
        {"Negative", "-4503599627370496.0;-0.5"},
    };
    // Each decade from 10^15 up to the largest a double holds, with a leading
    // digit that changes from decade to decade.
    for (int exponent = 15; exponent <= 307; ++exponent) {
        const std::string digits = std::to_string(1 + exponent % 9) + "e" + std::to_string(exponent);
        const double low = std::strtod(digits.c_str(), nullptr);
        const double high = std::strtod(("9.87654321e" + std::to_string(exponent)).c_str(), nullptr);
        cases.push_back({digits, InFileFormat(low) + ";" + InFileFormat(high)});
    }
    TempFolder folder;
    const std::string path = folder / "Dovan_settings.xml";
    DovanSettings defaults;
    ASSERT_TRUE(LoadDovanSettings(path, defaults));   // made with the default lists
    const std::string made = ReadWholeFile(path);
    const std::string defaultRange = "<Range_m>2.0;5.0</Range_m>";
    // Each file carries as many cases as it has positions.
    const size_t positions = defaults.m_positions.size();
    for (size_t first = 0; first < cases.size(); first += positions) {
        std::string file = made;
        std::vector<std::string> expected;
        std::string names;
        size_t at = 0;
        for (size_t i = first; i < first + positions; ++i) {
            const RangeCase& c = cases[std::min(i, cases.size() - 1)];
            const std::string range = "<Range_m>" + c.range + "</Range_m>";
            at = file.find(defaultRange, at);
            file.replace(at, defaultRange.size(), range);
            at += range.size();
            expected.push_back(c.range);
            names += c.name + " ";
        }
        SCOPED_TRACE(names);
        WriteWholeFile(path, file);
        for (int save = 1; save <= 3; ++save) {
            DovanSettings settings;
            ASSERT_TRUE(LoadDovanSettings(path, settings));
            ASSERT_TRUE(SaveDovanSettings(path, settings));
            ASSERT_EQ(Ranges(path), expected) << "save " << save;
        }
    }
    // A bound changed after the read is written from its millimetres.
    DovanSettings changed;
    ASSERT_TRUE(LoadDovanSettings(path, changed));
    changed.m_positions[1].m_rangeLow = 2500.0;
    ASSERT_TRUE(SaveDovanSettings(path, changed));
    EXPECT_EQ(Ranges(path)[1].substr(0, 4), "2.5;");
}

// A range typed in another form is written in the file's format at the
// first save, and from then on stays.
TEST(DovanSettingsFile, RangeInAnotherFormStaysOnceSaved)
{
    TempFolder folder;
    const std::string path = folder / "Dovan_settings.xml";
    DovanSettings defaults;
    ASSERT_TRUE(LoadDovanSettings(path, defaults));
    std::string file = ReadWholeFile(path);
    const std::string defaultRange = "<Range_m>2.0;5.0</Range_m>";
    file.replace(file.find(defaultRange), defaultRange.size(), "<Range_m>1e304;2</Range_m>");
    WriteWholeFile(path, file);
    const std::string expected = InFileFormat(std::strtod("1e304", nullptr)) + ";2.0";
    for (int save = 1; save <= 5; ++save) {
        DovanSettings settings;
        ASSERT_TRUE(LoadDovanSettings(path, settings));
        ASSERT_TRUE(SaveDovanSettings(path, settings));
        ASSERT_EQ(Ranges(path).front(), expected) << "save " << save;
    }
}

}  // namespace
