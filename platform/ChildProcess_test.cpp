#include "platform/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/testsupport/TempFolder.h"

namespace {

constexpr uint32_t kGenerousMs = 60000;  // only a broken child ever waits this long

// Waits (kGenerousMs at most) until the condition holds.
template <class Condition>
bool ChildEventually(Condition condition)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The state letter of the process ('R', 'S', 'T' stopped, 'Z' a zombie);
// 0 when there is none.
char ChildState(int pid)
{
    const std::string stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t end = stat.rfind(')');
    return end == std::string::npos || end + 2 >= stat.size() ? 0 : stat[end + 2];
}

// The process is gone: it ended and was reaped, not left as a zombie.
bool ChildReaped(int pid)
{
    return !std::filesystem::exists("/proc/" + std::to_string(pid));
}

TEST(ChildProcess, PassesEveryArgumentAsItIsWithoutAShell)
{
    TempFolder folder;
    ChildProcess child;
    const std::vector<std::string> arguments = {"a b", "$(touch x)", ";rm -rf y", "'q'", ""};
    ASSERT_EQ(child.Start(VORN_ARGV_ECHO, arguments, folder.Path()), 0);
    ASSERT_TRUE(child.WaitForEnd(kGenerousMs));
    EXPECT_FALSE(child.IsRunning());
    EXPECT_EQ(ReadWholeFile(folder / "argv.txt"), "a b\n$(touch x)\n;rm -rf y\n'q'\n\nclosed\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "x"));
    ASSERT_TRUE(WIFEXITED(child.GetExitStatus()));
    EXPECT_EQ(WEXITSTATUS(child.GetExitStatus()), 3);
}

TEST(ChildProcess, KeepsTheCallersDescriptorsToItself)
{
    TempFolder folder;
    const int inheritable = ::open(folder.Path().c_str(), O_RDONLY);  // no close-on-exec
    ASSERT_GE(inheritable, 0);
    ASSERT_EQ(::setenv("VORN_ECHO_FD", std::to_string(inheritable).c_str(), 1), 0);
    ChildProcess child;
    ASSERT_EQ(child.Start(VORN_ARGV_ECHO, {}, folder.Path()), 0);
    ASSERT_TRUE(child.WaitForEnd(kGenerousMs));
    ::unsetenv("VORN_ECHO_FD");
    ::close(inheritable);
    EXPECT_EQ(ReadWholeFile(folder / "argv.txt"), "closed\n");
}

TEST(ChildProcess, TerminatesAChildThatWaits)
{
    ChildProcess child;
    ASSERT_EQ(child.Start(VORN_ARGV_ECHO, {"--wait"}), 0);
    EXPECT_TRUE(child.IsRunning());
    EXPECT_FALSE(child.WaitForEnd(0));
    child.Terminate();
    EXPECT_FALSE(child.HasProcess());
    EXPECT_FALSE(child.IsRunning());
    EXPECT_TRUE(child.WaitForEnd(0));
}

// Nobody asks after the child: it is reaped all the same as it ends, and
// its status is kept for whoever asks later.
TEST(ChildProcess, ReapsAChildAsSoonAsItEnds)
{
    TempFolder folder;
    ChildProcess child;
    ASSERT_EQ(child.Start(VORN_ARGV_ECHO, {"x"}, folder.Path()), 0);
    const int pid = child.GetProcessId();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(ChildEventually([&] { return ChildReaped(pid); }));
    EXPECT_FALSE(child.IsRunning());
    ASSERT_TRUE(WIFEXITED(child.GetExitStatus()));
    EXPECT_EQ(WEXITSTATUS(child.GetExitStatus()), 3);
}

// A child let go while it runs is reaped when it ends, after its object went.
TEST(ChildProcess, ReapsAChildLetGoWhenItEnds)
{
    TempFolder folder;
    int pid = 0;
    {
        ChildProcess child;
        ASSERT_EQ(child.Start(VORN_ARGV_ECHO, {"--until-term", folder.Path()}), 0);
        pid = child.GetProcessId();
        ASSERT_TRUE(ChildEventually([&] { return std::filesystem::exists(folder / "ready.txt"); }));
    }
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_TRUE(ChildEventually([&] { return ChildReaped(pid); }));
}

// Asked to end, a child that handles SIGTERM ends in order; one that was
// stopped takes it when it runs again.
TEST(ChildProcess, AskingToEndLetsTheChildEndInOrder)
{
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "running");
        TempFolder folder;
        ChildProcess child;
        ASSERT_EQ(child.Start(VORN_ARGV_ECHO, {"--until-term", folder.Path()}), 0);
        ASSERT_TRUE(ChildEventually([&] { return std::filesystem::exists(folder / "ready.txt"); }));
        if (stopped) {
            ASSERT_EQ(::kill(child.GetProcessId(), SIGSTOP), 0);
            ASSERT_TRUE(ChildEventually([&] { return ChildState(child.GetProcessId()) == 'T'; }));
        }
        child.AskToEnd();
        if (stopped) {
            ASSERT_EQ(::kill(child.GetProcessId(), SIGCONT), 0);
        }
        ASSERT_TRUE(child.WaitForEnd(kGenerousMs));
        EXPECT_EQ(ReadWholeFile(folder / "term.txt"), "asked to end\n");
        ASSERT_TRUE(WIFEXITED(child.GetExitStatus()));
        EXPECT_EQ(WEXITSTATUS(child.GetExitStatus()), 0);
        child.AskToEnd();   // ended: nothing
    }
}

// A terminal's Ctrl-C reaches the starter's whole process group: it never
// ends the child, which then ends when it is asked to, in order.
TEST(ChildProcess, AnInterruptNeverEndsTheChild)
{
    TempFolder folder;
    ChildProcess child;
    ASSERT_EQ(child.Start(VORN_ARGV_ECHO, {"--until-term", folder.Path()}), 0);
    ASSERT_TRUE(ChildEventually([&] { return std::filesystem::exists(folder / "ready.txt"); }));
    ASSERT_EQ(::kill(child.GetProcessId(), SIGINT), 0);
    child.AskToEnd();
    ASSERT_TRUE(child.WaitForEnd(kGenerousMs));
    EXPECT_EQ(ReadWholeFile(folder / "term.txt"), "asked to end\n");
    ASSERT_TRUE(WIFEXITED(child.GetExitStatus())) << "ended by signal " << WTERMSIG(child.GetExitStatus());
    EXPECT_EQ(WEXITSTATUS(child.GetExitStatus()), 0);
}

struct RefusedCase {
    const char* name;
    std::string program;
    std::vector<std::string> arguments;
    std::string folder;
    int error;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class ChildProcessRefusalTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(ChildProcessRefusalTest, StartsNothing)
{
    TempFolder folder;
    ChildProcess child;
    const std::string program = GetParam().program == "<missing>" ? folder / "none" : GetParam().program;
    EXPECT_EQ(child.Start(program, GetParam().arguments, GetParam().folder), GetParam().error);
    EXPECT_FALSE(child.HasProcess());
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ChildProcessRefusalTest,
    testing::Values(RefusedCase{"EmptyProgram", "", {}, "", EINVAL},
                    RefusedCase{"MissingProgram", "<missing>", {}, "", ENOENT},
                    RefusedCase{"ZeroByteInProgram", std::string("/bin\0x", 6), {}, "", EINVAL},
                    RefusedCase{"ZeroByteInArgument", VORN_ARGV_ECHO, {std::string("a\0b", 3)}, "", EINVAL},
                    RefusedCase{"ZeroByteInFolder", VORN_ARGV_ECHO, {}, std::string("/\0x", 3), EINVAL}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
