/*
 * Runs ControllerLinkSettings against XML archives held in memory. The first test writes changed
 * values, looks for two of them in the text, reads that text into a second object, and then reads
 * a bare root element. The second test builds its texts by hand to cover the router helper's keys
 * alone.
 */
#include "settings/ControllerLinkSettings.h"

#include <gtest/gtest.h>

#include "archive/ZArchiveXML.h"

namespace {

TEST(ControllerLinkSettings, KeysSurviveTheArchiveAndMissingOnesKeepTheDefaults)
{
    // Each value set here differs from its default, so a Read that did nothing would show below.
    ControllerLinkSettings written;
    written.scanAddress = "127.0.0.1";
    written.scanPort = 7002;
    // An empty group is a value of its own and has to come back empty, not as the default group.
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
    // A result of 0 means all eight keys were found, the router helper's included, though their
    // values are not compared here.
    ASSERT_EQ(read.Read(copy), 0);
    EXPECT_EQ(read.scanAddress, "127.0.0.1");
    EXPECT_EQ(read.scanPort, 7002u);
    EXPECT_EQ(read.replyGroup, "");
    EXPECT_EQ(read.commandPort, 7020u);
    EXPECT_EQ(read.dataPort, 7021u);

    ZArchiveXML empty("", 0, false, "");
    ASSERT_EQ(empty.SetContents("<ZArchiveXML version=\"2.0\"/>", true), 0);
    ControllerLinkSettings defaults;
    // The read reports the missing keys, yet the object stays usable with its defaults.
    EXPECT_NE(defaults.Read(empty), 0);
    EXPECT_EQ(defaults.scanAddress, "225.0.0.39");
    EXPECT_EQ(defaults.scanPort, 10002u);
    EXPECT_EQ(defaults.replyGroup, "225.0.0.40");
    EXPECT_EQ(defaults.commandPort, 50020u);
    EXPECT_EQ(defaults.dataPort, 50021u);
}

// The router helper's keys: a settings file can switch the helper off or
// point elsewhere; one that holds none keeps the defaults.
TEST(ControllerLinkSettings, RouterHelperKeysSwitchOrMoveTheHelper)
{
    struct Case {
        const char* name;
        bool write;   // whether the file holds the keys
        bool enabled;
        const char* address;
        uint16_t port;
    };
    // The last three columns are both what goes into the file and what is expected back; for
    // NoneStored they repeat the struct's defaults.
    const Case cases[] = {
        {"NoneStored", false, true, "127.0.0.1", 22022},
        {"SwitchedOff", true, false, "127.0.0.1", 22022},
        {"ElsewhereAndOn", true, true, "127.0.0.2", 23000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "<ZArchiveXML version=\"2.0\">\r\n";
        if (c.write) {
            text += std::string("<RouterHelperEnabled>") + (c.enabled ? "1" : "0") + "</RouterHelperEnabled>\r\n" +
                    "<RouterHelperAddress>" + c.address + "</RouterHelperAddress>\r\n" +
                    "<RouterHelperPort>" + std::to_string(c.port) + "</RouterHelperPort>\r\n";
        }
        text += "</ZArchiveXML>\r\n";
        ZArchiveXML archive("", 0, false, "");
        ASSERT_EQ(archive.SetContents(text, true), 0);
        ControllerLinkSettings read;
        static_cast<void>(read.Read(archive));   // the other keys are missing here
        EXPECT_EQ(read.routerHelperEnabled, c.enabled);
        EXPECT_EQ(read.routerHelperAddress, c.address);
        EXPECT_EQ(read.routerHelperPort, c.port);
    }
}

}  // namespace
