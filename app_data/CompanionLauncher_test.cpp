// Starting a companion program: the argument text split as older command
// lines were, no shell in between, and a failure that says why.

#include "app_data/CompanionLauncher.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/testsupport/TempFolder.h"

namespace {

TEST(CompanionLauncher, SplitsTheArgumentTextAsACommandLine)
{
    const struct {
        const char* text;
        std::vector<std::string> arguments;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"3 /data/4711.probe", {"3", "/data/4711.probe"}},
        {"  3\t\tx  ", {"3", "x"}},
        {"\"/data/my probe.probe\" 3", {"/data/my probe.probe", "3"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\" x", {"", "x"}},
        {"x; rm -rf /", {"x;", "rm", "-rf", "/"}},   // only words: nothing runs them
        {"\"unclosed quote", {"unclosed quote"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitArgumentText(c.text), c.arguments) << c.text;
}

TEST(CompanionLauncher, AQuotedArgumentIsSplitBackWhole)
{
    for (const std::string argument : {"/data/4711.probe", "/data/my probes/4711.probe", "tab\there", ""}) {
        EXPECT_EQ(SplitArgumentText(" -i " + QuoteArgument(argument) + " -t 3"),
                  (std::vector<std::string>{"-i", argument, "-t", "3"}))
            << argument;
    }
}

TEST(CompanionLauncher, StartsTheProgramWithItsArgumentsAndNoShell)
{
    TempFolder folder;
    const std::string source = folder.Path() + "/with blank.txt";
    std::ofstream(source) << "probe";
    // A shell would expand this; started directly, it is a plain file name.
    const std::string target = folder.Path() + "/copy $(echo x);`true`";
    std::string why;
    CompanionProcesses companions;
    ASSERT_EQ(companions.Launch("/bin/cp", "\"" + source + "\" \"" + target + "\"", why), 0) << why;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(target) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(std::filesystem::exists(target));
}

TEST(CompanionLauncher, AWindowsProgramNameFindsTheProgramWithoutItsEnding)
{
    TempFolder folder;
    const std::string dir = folder.Path();
    std::ofstream(dir + "/Kept.exe") << "x";
    const struct {
        std::string stored;
        std::string expected;
    } cases[] = {
        {dir + "/Ostrel.exe", dir + "/Ostrel"},   // the name without it, whether or not that exists
        {dir + "/Kept.exe", dir + "/Kept.exe"},   // a file of that name is taken as it is
        {dir + "/Dovan", dir + "/Dovan"},
        {dir + "/Dovan.EXE", dir + "/Dovan.EXE"},
        {".exe", ".exe"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CompanionProgramPath(c.stored), c.expected) << c.stored;
}

TEST(CompanionLauncher, AProgramThatIsNotThereSaysWhy)
{
    TempFolder folder;
    std::string why;
    CompanionProcesses companions;
    EXPECT_NE(companions.Launch(folder.Path() + "/no-such-program", "1 2", why), 0);
    EXPECT_FALSE(why.empty());
    EXPECT_NE(companions.Launch("", "", why), 0);
}

}  // namespace
