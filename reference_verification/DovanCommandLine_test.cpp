/*
 * Tests the command line parser with a table of argument lists, and the path resolution with
 * single examples. A row gives the arguments, whether they are accepted and the options expected;
 * for a refused row only the reason and the untouched options are checked, so its other fields do
 * not matter.
 */
#include "reference_verification/DovanCommandLine.h"

#include <gtest/gtest.h>

namespace {

struct CommandLineCase {
    const char* name;
    std::vector<std::string> arguments;
    bool ok;
    int serial;
    std::string settingsPath;
    std::string tpcPath;
    bool help;
};

class DovanCommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(DovanCommandLineTest, TakesWholeArguments)
{
    const CommandLineCase& c = GetParam();
    DovanCommandLine options;
    // No accepted serial is negative, so -7 tells the two outcomes apart: it must survive a
    // refusal, and a success without -c must replace it with 0.
    options.cameraSerial = -7;
    std::string why;
    ASSERT_EQ(ParseDovanCommandLine(c.arguments, options, why), c.ok) << why;
    if (!c.ok) {
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(options.cameraSerial, -7);   // untouched
        return;
    }
    EXPECT_EQ(options.cameraSerial, c.serial);
    EXPECT_EQ(options.settingsPath, c.settingsPath);
    EXPECT_EQ(options.tpcPath, c.tpcPath);
    EXPECT_EQ(options.help, c.help);
}

// "-ifoo.xml" is refused because options are compared as whole arguments. "Z3Q-12a" fails on the
// letter after the last dash, while the dashes in the paths are left alone.
INSTANTIATE_TEST_SUITE_P(
    Lines, DovanCommandLineTest,
    testing::Values(
        CommandLineCase{"AsVornStartsIt", {"-tpc", "/cal/101_left.tpc", "-c", "101"}, true, 101, "", "/cal/101_left.tpc",
                        false},
        CommandLineCase{"CameraName", {"-c", "Z3Q-1234", "-i", "a.xml"}, true, 1234, "a.xml", "", false},
        // A dash or a blank inside a path belongs to the path.
        CommandLineCase{"DashesAndBlanksInPaths", {"-i", "/my-settings/Dovan x.xml", "-tpc", "/cal/Z3Q-7_l.tpc"}, true,
                        0, "/my-settings/Dovan x.xml", "/cal/Z3Q-7_l.tpc", false},
        CommandLineCase{"Nothing", {}, true, 0, "", "", false},
        CommandLineCase{"Help", {"--help"}, true, 0, "", "", true},
        CommandLineCase{"OptionInsideArgumentIsNoOption", {"-ifoo.xml"}, false, 0, "", "", false},
        CommandLineCase{"MissingValue", {"-c"}, false, 0, "", "", false},
        CommandLineCase{"SerialNoNumber", {"-c", "Z3Q-12a"}, false, 0, "", "", false},
        CommandLineCase{"Unknown", {"-x"}, false, 0, "", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers a climb out of the folder, backslashes, a bare name, names that merely begin with dots,
// an absolute path and an empty one. ".dovan.xml" and "..settings.xml" must stay in the folder,
// not be read as "." or "..".
TEST(ResolveProgramPath, RelativePathsLieInProgramFolder)
{
    EXPECT_EQ(ResolveProgramPath("../settings/Dovan_settings.xml", "/opt/vorn/bin"), "/opt/vorn/settings/Dovan_settings.xml");
    EXPECT_EQ(ResolveProgramPath("..\\data\\x.xml", "/opt/vorn/bin"), "/opt/vorn/data/x.xml");
    EXPECT_EQ(ResolveProgramPath("a.xml", "/opt/vorn/bin"), "/opt/vorn/bin/a.xml");
    EXPECT_EQ(ResolveProgramPath(".dovan.xml", "/opt/vorn/bin"), "/opt/vorn/bin/.dovan.xml");
    EXPECT_EQ(ResolveProgramPath("..settings.xml", "/opt/vorn/bin"), "/opt/vorn/bin/..settings.xml");
    EXPECT_EQ(ResolveProgramPath("/cal/1.tpc", "/opt/vorn/bin"), "/cal/1.tpc");
    EXPECT_EQ(ResolveProgramPath("", "/opt/vorn/bin"), "");
}

}  // namespace
