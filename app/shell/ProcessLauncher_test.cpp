/*
 * Starts real child processes to check argument splitting, termination and the report of a failed
 * start. The first two tests use a helper program that writes its arguments to argv.txt or, with
 * --wait, stays alive until it is killed.
 */
#include "app/shell/ProcessLauncher.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/shell/AppShellRegistration.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/TempFolder.h"

namespace {

constexpr uint32_t kGenerousMs = 60000;  // only a broken child ever waits this long

TEST(ProcessLauncher, StartsTheProgramWithItsArgumentTextSplitAndNoShell)
{
    TempFolder folder;
    ChildProcess process;
    // The quotes keep the blank in one argument; a shell would instead have run the touch command
    // and created the file x.
    ASSERT_TRUE(LaunchProcess(VORN_ARGV_ECHO, "3 \"probe 7.probe\" $(touch x);rm", 1, &process,
                              folder.Path().c_str()));
    ASSERT_TRUE(WaitForProcessEnd(&process, kGenerousMs));
    EXPECT_FALSE(IsProcessRunning(&process));
    EXPECT_EQ(ReadWholeFile(folder / "argv.txt"), "3\nprobe 7.probe\n$(touch\nx);rm\nclosed\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "x"));
}

TEST(ProcessLauncher, TerminatesARunningProgram)
{
    ChildProcess process;
    ASSERT_TRUE(LaunchProcess(VORN_ARGV_ECHO, "--wait", 1, &process, nullptr));
    EXPECT_TRUE(IsProcessRunning(&process));
    // A timeout of 0 only asks for the state, so the running child gives false at once.
    EXPECT_FALSE(WaitForProcessEnd(&process, 0));
    TerminateLaunchedProcess(&process);
    EXPECT_FALSE(IsProcessRunning(&process));
}

TEST(ProcessLauncher, AProgramThatIsNotThereIsReported)
{
    RegisterAppShellLibrary();
    TempFolder folder;
    ChildProcess process;
    // The new temporary folder holds no such file, so the start itself must fail.
    EXPECT_FALSE(LaunchProcess((folder / "Ostrel").c_str(), nullptr, 1, &process, nullptr));
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), LAUNCHPROCESS_START_FAILED);
    EXPECT_FALSE(IsProcessRunning(&process));
}

}  // namespace
