/*
 * Pins down the start-up helpers through their public functions. The command line and the window
 * placement run as tables of cases, one gtest instance per row, while the settings and toolbar
 * tests work on real files in a TempFolder of their own. The settings tests read the file's text
 * back as well as the struct, because loading also writes.
 */
#include "probe_calibration/OstrelStartup.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testsupport/TempFolder.h"
#include "platform/KeyStore.h"

namespace {

// The last three fields are compared only when ok is true. Rows that expect a refusal carry
// fillers there, such as tip 0, which say nothing about what the parser leaves in options.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> arguments;
    bool ok;
    std::string probePath;
    int tipNumber;
    bool help;
};
class OstrelCommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(OstrelCommandLineTest, TakesWholeArguments)
{
    const CommandLineCase& c = GetParam();
    OstrelCommandLine options;
    std::string why;
    // Streaming why shows the parser's reason when a line that should pass is refused.
    ASSERT_EQ(ParseOstrelCommandLine(c.arguments, options, why), c.ok) << why;
    if (!c.ok) {
        EXPECT_FALSE(why.empty());
        return;
    }
    EXPECT_EQ(options.probePath, c.probePath);
    EXPECT_EQ(options.tipNumber, c.tipNumber);
    EXPECT_EQ(options.help, c.help);
}

// Rows without -t expect 12, the default in OstrelCommandLine. 3x is refused although it starts
// with a digit, since the whole argument has to be the number. The lambda turns name into part of
// the test's name, so names must be unique and free of blanks and dashes.
INSTANTIATE_TEST_SUITE_P(
    Lines, OstrelCommandLineTest,
    testing::Values(
        CommandLineCase{"FileAndTip", {"-i", "C:\\data\\0042.probe", "-t", "3"}, true, "C:\\data\\0042.probe", 3, false},
        CommandLineCase{"NoTip", {"-i", "/data/0042.probe"}, true, "/data/0042.probe", 12, false},
        // "-t" and ".probe" inside a path belong to the path.
        CommandLineCase{"DashesAndBlanksInPath", {"-i", "/data/my-tips -t 5/0042.probe", "-t", "4"}, true,
                        "/data/my-tips -t 5/0042.probe", 4, false},
        CommandLineCase{"PathWithoutProbeExtension", {"-i", "/data/0042.xml"}, true, "/data/0042.xml", 12, false},
        CommandLineCase{"Nothing", {}, true, "", 12, false},
        CommandLineCase{"Help", {"--help"}, true, "", 12, true},
        CommandLineCase{"TipNoNumber", {"-t", "3x"}, false, "", 0, false},
        CommandLineCase{"OptionWithoutValue", {"-i"}, false, "", 0, false},
        CommandLineCase{"UnknownOption", {"-x"}, false, "", 0, false},
        CommandLineCase{"GluedOption", {"-t3"}, false, "", 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OstrelSettingsFile, NewFileGetsEveryKeyAtItsDefault)
{
    TempFolder folder;
    const std::string path = folder / "Ostrel_settings.xml";
    OstrelSettings settings;
    ASSERT_EQ(LoadOstrelSettings(path, settings), 0);
    const std::string text = ReadWholeFile(path);
    // The closing < ends the match right after the value, so 0.05 cannot match 0.051. It also
    // fixes the number format: 55.0 has to appear as 55.
    for (const char* key : {"<LED_Criteria_Std>0.05<", "<LED_Criteria_FrontAngle>55<", "<LED_Criteria_SideAngle>75<",
                            "<LED_Criteria_ShowNumbers>1<", "<WindowPosition_Top>0<", "<WindowPosition_Left>0<"}) {
        SCOPED_TRACE(key);
        EXPECT_NE(text.find(key), std::string::npos);
    }
}

TEST(OstrelSettingsFile, KeepsKeysThereAndAddsMissingOnes)
{
    TempFolder folder;
    const std::string path = folder / "Ostrel_settings.xml";
    OstrelSettings saved;
    saved.ledCriteriaSideAngle = 60.5;
    saved.windowLeft = 120;
    ASSERT_EQ(SaveOstrelSettings(path, saved), 0);
    std::string text = ReadWholeFile(path);
    const size_t std = text.find("<LED_Criteria_Std>");
    // erase takes a start and a length. The closing tag is 19 characters long, so its position
    // plus 19, less the start, covers the whole element and leaves a well-formed file that is one
    // key short.
    text.erase(std, text.find("</LED_Criteria_Std>") + 19 - std);   // a key of an older version missing
    WriteWholeFile(path, text);

    OstrelSettings settings;
    // Differs from the struct's default of 0.05, so the checks can tell the caller's value from a
    // fresh default.
    settings.ledCriteriaStd = 0.07;   // what the caller holds for a missing key
    ASSERT_EQ(LoadOstrelSettings(path, settings), 0);
    EXPECT_EQ(settings.ledCriteriaSideAngle, 60.5);
    EXPECT_EQ(settings.windowLeft, 120);
    EXPECT_EQ(settings.ledCriteriaStd, 0.07);
    EXPECT_NE(ReadWholeFile(path).find("<LED_Criteria_Std>0.07<"), std::string::npos);
}

TEST(OstrelSettingsFile, DamagedFileIsReportedAndKept)
{
    TempFolder folder;
    const std::string path = folder / "Ostrel_settings.xml";
    // Both elements are still open where the text ends, so it is not well-formed XML.
    WriteWholeFile(path, "<ZArchiveXML><LED_Criteria_Std>0.1");
    OstrelSettings settings;
    settings.windowTop = 33;
    EXPECT_NE(LoadOstrelSettings(path, settings), 0);
    EXPECT_EQ(settings.windowTop, 33);
    // Saving keeps whatever else the file holds, so it has to refuse a file it cannot read instead
    // of replacing it.
    EXPECT_NE(SaveOstrelSettings(path, settings), 0);
    EXPECT_EQ(ReadWholeFile(path), "<ZArchiveXML><LED_Criteria_Std>0.1");
}

struct PlacementCase {
    const char* name;
    int savedLeft, savedTop;
    int left, top;
};
class PlaceWindowTest : public testing::TestWithParam<PlacementCase> {};

// A 400 x 300 window on a 1920 x 1040 work area: centred at (760, 370).
TEST_P(PlaceWindowTest, UsesSavedPlaceOnlyInsideWorkArea)
{
    const PlacementCase& c = GetParam();
    // No case expects a negative place, so an output that PlaceWindow left unset would show.
    int left = -1, top = -1;
    PlaceWindow(c.savedLeft, c.savedTop, 400, 300, ScreenRect{0, 0, 1920, 1040}, left, top);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(top, c.top);
}

// The centre is (1920 - 400) / 2 = 760 and (1040 - 300) / 2 = 370. Touching an edge already counts
// as outside: 1520 + 400 is exactly 1920 and is centred, as is a top of 0. The saved 0, 0 of a new
// settings file is centred by the same rule.
INSTANTIATE_TEST_SUITE_P(Places, PlaceWindowTest,
                         testing::Values(PlacementCase{"Defaults", 0, 0, 760, 370},
                                         PlacementCase{"Inside", 100, 50, 100, 50},
                                         PlacementCase{"RightEdgeBeyond", 1600, 50, 760, 370},
                                         PlacementCase{"RightEdgeExactlyOn", 1520, 50, 760, 370},
                                         PlacementCase{"BottomBeyond", 100, 800, 760, 370},
                                         PlacementCase{"OnTopEdge", 100, 0, 760, 370}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OstrelToolbar, DefaultLayoutIsWrittenOnceAsSixWords)
{
    // The length must be given, because the constructor would otherwise stop at the first zero
    // byte. Six words of four bytes make 24.
    const std::string expected("\x2B\x04\x00\x00\x28\x04\x00\x00\x2A\x04\x00\x00"
                               "\x33\x04\x00\x00\x2E\x04\x00\x00\x22\x80\x00\x00",
                               24);
    EXPECT_EQ(DefaultToolbarLayout(), expected);
    TempFolder folder;
    KeyStore store(folder / "keys.xml");
    ASSERT_EQ(EnsureToolbarLayout(store), 0);
    KeyStore::Value value;
    ASSERT_EQ(store.GetValue(kOstrelKey, kToolbarValue, value), 0);
    EXPECT_EQ(value.type, "binary");
    EXPECT_EQ(value.data, expected);
    // Not a layout of six words, yet it must survive: the second call may not replace a value that
    // is already stored, and still returns 0.
    ASSERT_EQ(store.SetValue(kOstrelKey, kToolbarValue, {"binary", "user's"}), 0);
    ASSERT_EQ(EnsureToolbarLayout(store), 0);
    ASSERT_EQ(store.GetValue(kOstrelKey, kToolbarValue, value), 0);
    EXPECT_EQ(value.data, "user's");
}

}  // namespace
