/*
 * Starts real threads and programs and compares the ids and exit codes that come back, so it needs
 * a system that has /bin/echo, /bin/true and /bin/false.
 */
#include "core/ZProcess.h"

#include <string>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

TEST(ZProcess, ThreadIdsAreTheKernelsAndDifferPerThread)
{
    EXPECT_EQ(GetKernelThreadId(), static_cast<uint32_t>(getpid())) << "the main thread's id is the process id";
    uint32_t other = 0;
    std::thread([&other] { other = GetKernelThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, GetKernelThreadId());
}

// A successful call replaces the running process, so it is made in the child that EXPECT_EXIT
// forks; exit code 99 would mean that the call came back.
TEST(ZProcess, ExecuteCommandLineRunsTheProgramWithBlankSeparatedArguments)
{
    // echo writes its arguments joined by one blank; the child's stdout goes to
    // stderr, where the check looks.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            ExecuteCommandLine("  /bin/echo  -a -b\t-c");
            _exit(99);
        },
        testing::ExitedWithCode(0), "^-a -b -c\n$");
}

TEST(ZProcess, ExecuteCommandLineReturnsWhenNothingCanStart)
{
    EXPECT_EQ(ExecuteCommandLine("/nonexistent/program -a"), -1);
    // Blanks alone give no token, so there is no program to start.
    EXPECT_EQ(ExecuteCommandLine("   "), -1);
    EXPECT_EQ(ExecuteCommandLine("echo"), -1) << "the program is a path, not searched for";
}

TEST(ZProcess, SpawnProgramWaitsForTheExitCode)
{
    EXPECT_EQ(SpawnProgram("/bin/true", "true", kSpawnWait), 0);
    EXPECT_EQ(SpawnProgram("/bin/false", "false", kSpawnWait), 1);
    EXPECT_EQ(SpawnProgram("/nonexistent/program", "program", kSpawnWait), -1);
    // 3 is neither of the two spawn modes, so the call fails before anything is started.
    EXPECT_EQ(SpawnProgram("/bin/true", "true", 3), -1);
    EXPECT_GT(SpawnProgram("/bin/true", "true", kSpawnNoWait), 0);
}

}  // namespace
