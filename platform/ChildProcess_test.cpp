#include "platform/ChildProcess.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/testsupport/TempFolder.h"

namespace {

constexpr uint32_t kGenerousMs = 60000;  // only a broken child ever waits this long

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
