/*
 * Compares both About lines with literal texts for a plain release, a special build and a block
 * without version data.
 */
#include "app/shell/AboutTexts.h"

#include <gtest/gtest.h>

#include "core/ZVersionInfo.h"

namespace {

TEST(AboutTexts, ShowsNameVersionAndBuild)
{
    struct Case {
        const char* name;
        ZVersionInfo::VersionBlock block;
        const char* nameLine;
        const char* buildLine;
    };
    ZVersionInfo::VersionBlock release;
    release.fileVersion[0] = 3;
    release.fileVersion[1] = 2;
    release.fileVersion[2] = 0;
    release.fileVersion[3] = 17;
    release.strings["ProductName"] = std::string("P");
    // Copied once the release block is filled, so the two cases differ only in the build number
    // and the special build.
    ZVersionInfo::VersionBlock beta = release;
    // 65535 is the largest value a uint16_t holds, so it must pass through the formatter's numbers
    // unchanged.
    beta.fileVersion[2] = 65535;
    beta.strings["SpecialBuild"] = std::string("beta 2");
    const Case cases[] = {
        {"Release", release, "P v3.2 ", "Build n\xB0 : 3.2.0.17"},
        {"SpecialBuild", beta, "P v3.2 beta 2", "Build n\xB0 : 3.2.65535.17"},
        {"NoVersion", {}, " v0.0 ", "Build n\xB0 : 0.0.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZVersionInfo version("Vorn", c.block);
        EXPECT_EQ(FormatAboutNameLine(version), c.nameLine);
        EXPECT_EQ(FormatAboutBuildLine(version), c.buildLine);
    }
}

}  // namespace
