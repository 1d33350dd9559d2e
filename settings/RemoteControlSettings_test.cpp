/*
 * Runs the remote-control settings through real XML archives: values written to one archive are
 * read back from a second one filled with its text, and a third archive without keys shows what a
 * failed read leaves behind.
 */
#include "settings/RemoteControlSettings.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/ZArchiveXML.h"

namespace {

TEST(RemoteControlSettings, KeysSurviveTheArchiveAndMissingOnesKeepTheDefaults)
{
    // Every field is set to something other than its default, so a key that is lost on the way
    // shows as a default in the object read back.
    RemoteControlSettings written;
    written.listenAddress = "192.168.1.20";
    written.allowedClients = "192.168.1.30, 192.168.1.31";
    written.commandPort = 6000;
    written.dataPort = 6001;
    written.configurationPort = 6002;
    written.allowRouteRequests = true;
    ZArchiveXML archive("", 0, false, "");
    ASSERT_EQ(archive.SetContents("<ZArchiveXML version=\"2.0\"/>", false), 0);
    ASSERT_EQ(written.Write(archive), 0);

    ZArchiveXML copy("", 0, false, "");
    ASSERT_EQ(copy.SetContents(archive.GetContents(), true), 0);
    RemoteControlSettings read;
    ASSERT_EQ(read.Read(copy), 0);
    EXPECT_EQ(read.listenAddress, "192.168.1.20");
    EXPECT_EQ(read.AllowedClientList(), (std::vector<std::string>{"192.168.1.30", "192.168.1.31"}));
    EXPECT_EQ(read.commandPort, 6000u);
    EXPECT_EQ(read.dataPort, 6001u);
    EXPECT_EQ(read.configurationPort, 6002u);
    EXPECT_TRUE(read.allowRouteRequests);

    ZArchiveXML empty("", 0, false, "");
    ASSERT_EQ(empty.SetContents("<ZArchiveXML version=\"2.0\"/>", true), 0);
    RemoteControlSettings defaults;
    // A non-zero result only says that some key failed; the object stays usable with its defaults,
    // as the checks below require.
    EXPECT_NE(defaults.Read(empty), 0);
    EXPECT_EQ(defaults.listenAddress, "");
    EXPECT_TRUE(defaults.AllowedClientList().empty());
    EXPECT_EQ(defaults.commandPort, 50040u);
    EXPECT_EQ(defaults.dataPort, 50041u);
    EXPECT_EQ(defaults.configurationPort, 10006u);
    EXPECT_FALSE(defaults.allowRouteRequests);
}

}  // namespace
