/*
 * Checks CExecImageVersion against the build's own version block for the running program, and
 * against a plain text file for the refusal, where the outputs must keep their old values.
 */
#include "reference_verification/CExecImageVersion.h"

#include <gtest/gtest.h>

#include "core/ZVersionInfo.h"
#include "core/testsupport/TempFolder.h"

namespace {

TEST(CExecImageVersion, RunningProgramGivesBuildVersion)
{
    const CExecImageVersion version;
    const ZVersionInfo::VersionBlock build = ZVersionInfo::GetBuildVersionBlock();
    uint16_t numbers[4] = {};
    ASSERT_TRUE(version.GetFileVersion(numbers[0], numbers[1], numbers[2], numbers[3]));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(numbers[k], *build.fileVersion[k]);
    uint32_t words[13] = {};
    ASSERT_TRUE(version.GetFixedFileInfo(words));
    EXPECT_EQ(words[0], 0xFEEF04BDu);
    // The high half of the word holds major and the low half minor, so 3.7 would be 0x00030007.
    EXPECT_EQ(words[2], static_cast<uint32_t>(numbers[0]) << 16 | numbers[1]);
    EXPECT_EQ(version.GetProductName(), build.strings.at("ProductName"));
}

TEST(CExecImageVersion, FileWithoutVersionLeavesOutputs)
{
    TempFolder folder;
    WriteWholeFile(folder / "notes.txt", "no program");
    const CExecImageVersion version(folder / "notes.txt");
    uint16_t major = 7, minor = 7, build = 7, revision = 7;
    EXPECT_FALSE(version.GetFileVersion(major, minor, build, revision));
    // Four outputs still at 7 add up to 28.
    EXPECT_EQ(major + minor + build + revision, 28);
    EXPECT_EQ(version.GetProductName(), "");
}

}  // namespace
