#include "core/ZVersionInfo.h"

#include <gtest/gtest.h>

namespace {

ZVersionInfo::VersionBlock Block(uint16_t major, uint16_t minor, uint16_t build, uint16_t revision,
                                 const std::string& special)
{
    ZVersionInfo::VersionBlock block;
    block.fileVersion[0] = major;
    block.fileVersion[1] = minor;
    block.fileVersion[2] = build;
    block.fileVersion[3] = revision;
    if (!special.empty()) block.strings["SpecialBuild"] = special;
    return block;
}

}  // namespace

TEST(ZVersionInfo, FormatsShortAndFullVersions)
{
    struct Case {
        const char* name;
        ZVersionInfo::VersionBlock block;
        std::string shortText;
        std::string fullText;
    };
    const Case cases[] = {
        {"Release", Block(3, 1, 0, 27, ""), "3.1", "3.1.0.27"},
        {"SpecialBuild", Block(3, 1, 0, 27, "beta 2"), "3.1 beta 2", "3.1.0.27 beta 2"},
        {"ZeroMinor", Block(2, 0, 0, 0, ""), "2.0", "2.0.0.0"},
        {"NoNumbers", ZVersionInfo::VersionBlock{}, "unknown", "unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZVersionInfo version("Vorn", c.block);
        EXPECT_EQ(version.GetShortVersionString(), c.shortText);
        EXPECT_EQ(version.GetFullVersionString(), c.fullText);
    }
}

TEST(ZVersionInfo, ProgramsOfThisBuildHaveItsVersion)
{
    const ZVersionInfo running;
    const ZVersionInfo::VersionBlock build = ZVersionInfo::GetBuildVersionBlock();
    uint16_t numbers[4] = {9, 9, 9, 9};
    ASSERT_TRUE(running.GetFileVersion(numbers[0], numbers[1], numbers[2], numbers[3]));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(numbers[i], *build.fileVersion[i]);
    EXPECT_EQ(running.GetProductName(), build.strings.at("ProductName"));
    EXPECT_FALSE(running.GetProductName().empty());
    EXPECT_EQ(running.GetComments(), "");
}

TEST(ZVersionInfo, OtherFilesHaveNoVersion)
{
    for (const char* name : {"/bin/sh", "no_such_program", ""}) {
        SCOPED_TRACE(name);
        const ZVersionInfo other(name);
        uint16_t numbers[4] = {9, 9, 9, 9};
        EXPECT_FALSE(other.GetFileVersion(numbers[0], numbers[1], numbers[2], numbers[3]));
        EXPECT_EQ(numbers[0] + numbers[1] + numbers[2] + numbers[3], 0);
        EXPECT_EQ(other.GetProductName(), "");
        EXPECT_EQ(other.GetShortVersionString(), "unknown");
    }
}
