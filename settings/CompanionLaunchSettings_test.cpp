#include "settings/CompanionLaunchSettings.h"

#include <string>

#include <gtest/gtest.h>

#include "archive/ZArchiveXML.h"

namespace {

TEST(CompanionLaunchSettings, TheLimitSurvivesTheArchive)
{
    CompanionLaunchSettings written;
    written.launchLimitMs = 120000;
    ZArchiveXML archive("", 0, false, "");
    ASSERT_EQ(archive.SetContents("<ZArchiveXML version=\"2.0\"/>", false), 0);
    ASSERT_EQ(written.Write(archive), 0);
    const std::string text = archive.GetContents();
    EXPECT_NE(text.find("<CompanionLaunchLimit_ms>120000</CompanionLaunchLimit_ms>"), std::string::npos) << text;

    ZArchiveXML copy("", 0, false, "");
    ASSERT_EQ(copy.SetContents(text, true), 0);
    CompanionLaunchSettings read;
    ASSERT_EQ(read.Read(copy), 0);
    EXPECT_EQ(read.launchLimitMs, 120000u);
}

// A file without the key, or with a limit no companion could meet or one
// that would hold a calibration for hours, keeps the ten seconds.
TEST(CompanionLaunchSettings, AMissingOrUnreasonableLimitKeepsTheDefault)
{
    struct Case {
        const char* name;
        std::string stored;   // the key's element, or nothing
        uint32_t expected;
    };
    const Case cases[] = {
        {"None", "", 10000},
        {"Zero", "<CompanionLaunchLimit_ms>0</CompanionLaunchLimit_ms>", 10000},
        {"BelowASecond", "<CompanionLaunchLimit_ms>999</CompanionLaunchLimit_ms>", 10000},
        {"ASecond", "<CompanionLaunchLimit_ms>1000</CompanionLaunchLimit_ms>", 1000},
        {"TenMinutes", "<CompanionLaunchLimit_ms>600000</CompanionLaunchLimit_ms>", 600000},
        {"Longer", "<CompanionLaunchLimit_ms>600001</CompanionLaunchLimit_ms>", 10000},
        {"NoNumber", "<CompanionLaunchLimit_ms>soon</CompanionLaunchLimit_ms>", 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZArchiveXML archive("", 0, false, "");
        ASSERT_EQ(archive.SetContents("<ZArchiveXML version=\"2.0\">\r\n" + c.stored + "</ZArchiveXML>\r\n", true), 0);
        CompanionLaunchSettings read;
        static_cast<void>(read.Read(archive));   // a missing or unreadable key says so
        EXPECT_EQ(read.launchLimitMs, c.expected);
    }
}

}  // namespace
