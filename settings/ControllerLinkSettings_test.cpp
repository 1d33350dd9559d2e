#include "settings/ControllerLinkSettings.h"

#include <gtest/gtest.h>

#include "archive/ZArchiveXML.h"

namespace {

TEST(ControllerLinkSettings, KeysSurviveTheArchiveAndMissingOnesKeepTheDefaults)
{
    ControllerLinkSettings written;
    written.scanAddress = "127.0.0.1";
    written.scanPort = 7002;
    written.replyGroup = "";
    written.commandPort = 7020;
    written.dataPort = 7021;
    ZArchiveXML archive("", 0, false, "");
    ASSERT_EQ(archive.SetContents("<ZArchiveXML version=\"2.0\"/>", false), 0);
    ASSERT_EQ(written.Write(archive), 0);
    const std::string text = archive.GetContents();
    EXPECT_NE(text.find("<ControllerScanAddress>127.0.0.1</ControllerScanAddress>"), std::string::npos) << text;
    EXPECT_NE(text.find("<ControllerScanPort>7002</ControllerScanPort>"), std::string::npos) << text;

    ZArchiveXML copy("", 0, false, "");
    ASSERT_EQ(copy.SetContents(text, true), 0);
    ControllerLinkSettings read;
    ASSERT_EQ(read.Read(copy), 0);
    EXPECT_EQ(read.scanAddress, "127.0.0.1");
    EXPECT_EQ(read.scanPort, 7002u);
    EXPECT_EQ(read.replyGroup, "");
    EXPECT_EQ(read.commandPort, 7020u);
    EXPECT_EQ(read.dataPort, 7021u);

    ZArchiveXML empty("", 0, false, "");
    ASSERT_EQ(empty.SetContents("<ZArchiveXML version=\"2.0\"/>", true), 0);
    ControllerLinkSettings defaults;
    EXPECT_NE(defaults.Read(empty), 0);
    EXPECT_EQ(defaults.scanAddress, "225.0.0.39");
    EXPECT_EQ(defaults.scanPort, 10002u);
    EXPECT_EQ(defaults.replyGroup, "225.0.0.40");
    EXPECT_EQ(defaults.commandPort, 50020u);
    EXPECT_EQ(defaults.dataPort, 50021u);
}

}  // namespace
