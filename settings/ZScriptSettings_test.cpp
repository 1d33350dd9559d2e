/*
 * Checks the script settings through whole documents: a helper writes a client's settings to text,
 * the tests alter that text, and an object reads it back. The cases cover the port a server gives
 * up, files that lack the server keys, and the device path derived from the port number.
 */
#include "settings/ZScriptSettings.h"

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "settings/testsupport/SettingsDocuments.h"

namespace {

using settings_test::Read;
using settings_test::Without;
using settings_test::Write;

std::string ClientDocument(bool server, int quenloPort)
{
    ZScriptSettings settings;
    settings.SetConnectionType(0);
    settings.SetCmmIsServer(false);
    settings.SetQuenloCmdPort(quenloPort);
    std::string document = Write(settings, "Script");
    // Writing a server would already store -1, so a document with a server and port 7000 can only
    // be had by editing the text. The 18 characters replaced are exactly "<CmmIsServer>false".
    if (server) document.replace(document.find("<CmmIsServer>false"), 18, "<CmmIsServer>true");
    return document;
}

TEST(ZScriptSettings, AServerHasNoQuenloPort)
{
    ZScriptSettings settings;
    ASSERT_EQ(Read(ClientDocument(true, 7000), "Script", settings), 0);
    EXPECT_EQ(settings.GetQuenloCmdPort(), -1);

    ASSERT_EQ(Read(ClientDocument(false, 7000), "Script", settings), 0);
    EXPECT_EQ(settings.GetQuenloCmdPort(), 7000);

    settings.SetCmmIsServer(true);
    settings.SetQuenloCmdPort(7000);   // stored as given until read or written
    EXPECT_EQ(settings.GetQuenloCmdPort(), 7000);
    EXPECT_NE(Write(settings, "Script").find("<QuenloCmdPort>-1</QuenloCmdPort>"), std::string::npos);
    EXPECT_EQ(settings.GetQuenloCmdPort(), -1);
}

TEST(ZScriptSettings, OlderFilesWithoutServerKeysKeepTheMembers)
{
    std::string document = ClientDocument(false, 7000);
    for (const char* key : {"CmmIsServer", "QuenloCmdPort", "CmmIsServer_AL", "QuenloCmdPort_AL"}) {
        document = Without(document, key);
    }
    // The missing keys leave CmmIsServer true, so the 5000 set beforehand still becomes -1 after
    // reading. ConnectionType changes from its default 1 to the stored 0, which shows that the
    // document was read.
    ZScriptSettings server;   // CmmIsServer true by default
    server.SetQuenloCmdPort(5000);
    EXPECT_EQ(Read(document, "Script", server), 0);
    EXPECT_EQ(server.GetQuenloCmdPort(), -1);
    EXPECT_EQ(server.GetConnectionType(), 0);
}

TEST(ZScriptSettings, SerialPortNamesADevice)
{
    ZScriptSettings settings;
    EXPECT_EQ(settings.GetSerialDevicePath(), "/dev/ttyS1");   // "COM2"
    settings.SetConnectionPort(1);
    EXPECT_EQ(settings.GetSerialDevicePath(), "/dev/ttyS0");
    settings.SetSerialDevicePath("/dev/ttyUSB0");
    // The path is outside the key table, so this fails if copying covers the table alone.
    ZScriptSettings copy(settings);
    EXPECT_EQ(copy.GetSerialDevicePath(), "/dev/ttyUSB0");
    EXPECT_EQ(Write(settings, "Script").find("ttyUSB0"), std::string::npos);   // not part of the stored layout
}

}  // namespace
