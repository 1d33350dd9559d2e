/*
 * Checks how leading dot parts, separators and the base folder combine into a path. Most checks
 * are rows of one table that pass an explicit base, so they do not depend on where the test
 * program lies; the last test leaves the base out and compares with the running program's own
 * folder.
 */
#include "app/shell/ResolveRelativePath.h"

#include <filesystem>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

struct PathCase {
    const char* name;
    std::string path;
    std::string base;
    std::string resolved;
};

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class ResolveRelativePathTest : public testing::TestWithParam<PathCase> {};

TEST_P(ResolveRelativePathTest, ResolvesAgainstTheFolder)
{
    EXPECT_EQ(ResolveRelativePath(GetParam().path, GetParam().base), GetParam().resolved);
}

// Each leading parent part shortens the base by one name: two of them take /P/Bin to /P and then
// to the root, which gives /a. A base of just Bin has nothing left after one step, so the result
// is the relative path a.
INSTANTIATE_TEST_SUITE_P(
    Paths, ResolveRelativePathTest,
    testing::Values(PathCase{"ParentThenChild", "../settings/x.xml", "/P/Bin", "/P/settings/x.xml"},
                    PathCase{"CurrentFolder", "./desktopSize.dat", "/P/Bin", "/P/Bin/desktopSize.dat"},
                    PathCase{"TwoParentsBackslashes", "..\\..\\a", "/P/Bin", "/a"},
                    PathCase{"CurrentThenParent", ".\\..\\data\\b", "/P/Bin", "/P/data/b"},
                    PathCase{"PlainRelative", "data/x", "/P/Bin", "data/x"},
                    PathCase{"PlainRelativeBackslash", "data\\x", "/P/Bin", "data/x"},
                    PathCase{"Absolute", "/etc/vorn/x", "/P/Bin", "/etc/vorn/x"},
                    PathCase{"Empty", "", "/P/Bin", ""},
                    PathCase{"EmptyWithoutBase", "", "", ""},
                    PathCase{"DotsBeforeALetterAreAName", "..x", "/P/Bin", "..x"},
                    PathCase{"DotNameAfterParentLiesInTheParent", "../..data/x", "/P/Bin", "/P/..data/x"},
                    PathCase{"DotNameAfterCurrentLiesInTheFolder", "./..x", "/P/Bin", "/P/Bin/..x"},
                    PathCase{"ParentAlone", "..", "/P/Bin", "/P/"},
                    PathCase{"ParentOfABaseWithoutSeparator", "..\\a", "Bin", "a"},
                    PathCase{"BaseWithTrailingSeparator", "./x", "/P/Bin/", "/P/Bin/x"},
                    PathCase{"BackslashBase", "../x", "\\P\\Bin", "/P/x"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResolveRelativePath, UsesTheProgramsFolderWithoutABase)
{
    // The link names the test program itself, so the expected values hold wherever the build puts
    // it.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(ResolveRelativePath("./x.dat"), (program.parent_path() / "x.dat").string());
    EXPECT_EQ(ResolveRelativePath("../settings/x.xml"),
              (program.parent_path().parent_path() / "settings" / "x.xml").string());
}

}  // namespace
