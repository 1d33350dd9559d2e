// Starting a companion program: the argument text split as older command
// lines were, no shell in between, and a failure that says why; ending the
// one that missed its launch, and all of them at the program's end.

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

constexpr auto kCompanionGenerous = std::chrono::seconds(60);   // only a broken child waits this long

bool CompanionFileAppears(const std::filesystem::path& path)
{
    const auto until = std::chrono::steady_clock::now() + kCompanionGenerous;
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Waits until exactly that many companions run (the others ended).
bool CompanionsLeftRunning(CompanionProcesses& companions, size_t count)
{
    const auto until = std::chrono::steady_clock::now() + kCompanionGenerous;
    while (companions.RunningNames().size() != count) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A companion that notes SIGTERM in its own folder, launched and ready.
void LaunchTermNoting(CompanionProcesses& companions, const std::filesystem::path& folder)
{
    std::string why;
    ASSERT_EQ(companions.Launch(VORN_ARGV_ECHO, "--until-term " + QuoteArgument(folder.string()), why), 0) << why;
    ASSERT_TRUE(CompanionFileAppears(folder / "ready.txt"));
}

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

// The calibration of the latest launch gave up on its companion: that one
// is told to end, never an earlier one of the same program (which may be
// asking its user whether to keep its calibration), and nothing when the
// latest launch failed or started another program.
TEST(CompanionLauncher, OnlyTheLatestLaunchIsToldItMissedIt)
{
    TempFolder folder;
    const std::filesystem::path earlier = folder / "earlier";
    const std::filesystem::path latest = folder / "latest";
    std::filesystem::create_directories(earlier);
    std::filesystem::create_directories(latest);
    CompanionProcesses companions;
    ASSERT_NO_FATAL_FAILURE(LaunchTermNoting(companions, earlier));
    ASSERT_NO_FATAL_FAILURE(LaunchTermNoting(companions, latest));
    companions.EndLatestLaunch(folder.Path() + "/Dovan");   // another program
    companions.EndLatestLaunch(VORN_ARGV_ECHO);
    EXPECT_TRUE(CompanionFileAppears(latest / "term.txt"));
    EXPECT_TRUE(CompanionsLeftRunning(companions, 1));
    EXPECT_FALSE(companions.WaitForAll(0));
    EXPECT_FALSE(std::filesystem::exists(earlier / "term.txt"));

    std::string why;
    EXPECT_NE(companions.Launch(folder.Path() + "/no-such-program", "", why), 0);
    companions.EndLatestLaunch(folder.Path() + "/no-such-program");
    companions.EndLatestLaunch(VORN_ARGV_ECHO);
    EXPECT_EQ(companions.RunningNames(), std::vector<std::string>{"platform_argv_echo"});
    EXPECT_FALSE(std::filesystem::exists(earlier / "term.txt"));
    companions.EndAll(60000);
}

// At the program's end a companion is asked to end (SIGTERM) before it is
// killed: one that handles it ends in order, one deaf to it is killed when
// the grace is over; none is left running.
TEST(CompanionLauncher, EndingAllAsksBeforeItKills)
{
    struct Case {
        const char* name;
        const char* mode;
        uint32_t graceMs;
        bool asked;   // the companion noted SIGTERM
    };
    const Case cases[] = {
        {"HandlesTermination", "--until-term", 60000, true},
        {"DeafToTermination", "--ignore-term", 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        CompanionProcesses companions;
        std::string why;
        ASSERT_EQ(companions.Launch(VORN_ARGV_ECHO, std::string(c.mode) + " " + QuoteArgument(folder.Path()), why), 0);
        ASSERT_TRUE(CompanionFileAppears(folder / "ready.txt"));
        EXPECT_FALSE(companions.WaitForAll(0));
        companions.EndAll(c.graceMs);
        EXPECT_TRUE(companions.WaitForAll(0));
        EXPECT_TRUE(companions.RunningNames().empty());
        EXPECT_EQ(std::filesystem::exists(folder / "term.txt"), c.asked);
    }
}

// Before a launch the companions still running end, as at the program's
// end, and are named so that the user can be told; one that ended on its
// own, also while it was waited for, or none at all, is nothing to tell.
TEST(CompanionLauncher, EndingTheRunningOnesNamesThem)
{
    struct Case {
        const char* name;
        bool launched;
        bool endsFirst;    // it ended on its own before
        bool endsSoon;     // it ends on its own while it is waited for
        std::vector<std::string> named;
    };
    const Case cases[] = {
        {"NoneLaunched", false, false, false, {}},
        {"EndedOnItsOwn", true, true, false, {}},
        {"EndsWhileWaitedFor", true, false, true, {}},
        {"StillRunning", true, false, false, {"platform_argv_echo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        CompanionProcesses companions;
        std::string why;
        if (c.endsFirst) {
            ASSERT_EQ(companions.Launch("/bin/true", "", why), 0) << why;
            ASSERT_TRUE(CompanionsLeftRunning(companions, 0));
        } else if (c.endsSoon) {
            ASSERT_EQ(companions.Launch("/bin/sleep", "0.2", why), 0) << why;
        } else if (c.launched) {
            ASSERT_NO_FATAL_FAILURE(LaunchTermNoting(companions, folder.Path()));
        }
        // One deaf to everything but SIGTERM never ends within the first
        // limit, whatever the pace; the sleeper always does within it.
        EXPECT_EQ(companions.EndRunning(c.endsSoon ? 60000 : 100, 60000), c.named);
        EXPECT_TRUE(companions.RunningNames().empty());
        EXPECT_EQ(std::filesystem::exists(folder / "term.txt"), !c.named.empty());
        companions.EndAll(60000);   // none outlives the test, whatever its outcome
    }
}

}  // namespace
