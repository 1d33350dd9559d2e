/*
 * Checks ParseVornCommandLine on argument lists without the program's name, so the first entry is
 * already an argument of the user. Two tests walk tables of cases: one compares the option and
 * connection fields, the other the lines kept for arguments that are not taken. The last test
 * covers the help switches and the host's length limit. Each call returns a fresh record, so no
 * case depends on another.
 */
#include "app/shell/VornAppCommandLine.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One row of input and the fields expected from it. Rows are filled by position, so swapped
// neighbours of the same type, such as the two ports, would still compile.
struct CommandLineCase {
    const char* name;
    std::vector<std::string> arguments;
    bool splash;
    bool remoteControl;
    bool exportErrorTexts;
    std::string settingsFile;
    bool settingsFileRefused;
    std::string language;
    int mode;
    std::string host;
    int port;
    int quenloPort;
};

TEST(VornAppCommandLine, ReadsOptionsAndConnectionArguments)
{
    // One character over kMaxHostLength (250), the shortest host that is refused.
    const std::string longHost(251, 'h');
    // A refused "-i" swallows a following settings.txt, so the mode stays 1, while a following
    // -nosplash starts with a dash and is still read as an option. A lone 4000 is first stored as
    // the host; as fewer than three fields were read, arguments[0] is then read as a number and
    // gives port 4000 on 127.0.0.1. Behind -nosplash that second reading finds no number, so 4000
    // stays the host and the port stays -1.
    const CommandLineCase cases[] = {
        {"empty", {}, true, false, false, "", false, "", 1, "127.0.0.1", -1, -1},
        {"no splash", {"-nosplash"}, false, false, false, "", false, "", 1, "127.0.0.1", -1, -1},
        {"remote control", {"-CTRL=tcpserver"}, true, true, false, "", false, "", 1, "127.0.0.1", -1, -1},
        {"export clears the splash", {"-d"}, false, false, true, "", false, "", 1, "127.0.0.1", -1, -1},
        {"settings file", {"-i", "/data/my settings.xml"}, true, false, false, "/data/my settings.xml", false, "", 1,
         "127.0.0.1", -1, -1},
        {"settings file without .xml", {"-i", "/data/settings.txt"}, true, false, false, "", true, "", 1, "127.0.0.1",
         -1, -1},
        {"-i at the end", {"-i"}, true, false, false, "", true, "", 1, "127.0.0.1", -1, -1},
        {"-i before an option", {"-i", "-nosplash"}, false, false, false, "", true, "", 1, "127.0.0.1", -1, -1},
        {"language then option", {"-LANG=German", "-nosplash"}, false, false, false, "", false, "German", 1,
         "127.0.0.1", -1, -1},
        {"-d inside a path is no option", {"-i", "/opt/x-d/s.xml"}, true, false, false, "/opt/x-d/s.xml", false, "", 1,
         "127.0.0.1", -1, -1},
        {"three connection arguments", {"127.0.0.1", "4000", "4001"}, true, false, false, "", false, "", 2,
         "127.0.0.1", 4000, 4001},
        {"host name and ports", {"host7", "4000", "4001"}, true, false, false, "", false, "", 2, "host7", 4000, 4001},
        {"single port", {"4000"}, true, false, false, "", false, "", 2, "127.0.0.1", 4000, -1},
        {"single port behind an option", {"-nosplash", "4000"}, false, false, false, "", false, "", 2, "4000", -1, -1},
        {"host and one port", {"host7", "4000"}, true, false, false, "", false, "", 2, "host7", 4000, -1},
        {"host too long", {longHost, "1", "2"}, true, false, false, "", false, "", 2, "127.0.0.1", -1, -1},
        {"port with two signs", {"host7", "+-4000"}, true, false, false, "", false, "", 2, "host7", -1, -1},
        {"second port with two signs", {"host7", "4000", "--4001"}, true, false, false, "", false, "", 2, "host7",
         4000, -1},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        const VornCommandLine line = ParseVornCommandLine(c.arguments);
        EXPECT_EQ(line.splash, c.splash);
        EXPECT_EQ(line.remoteControl, c.remoteControl);
        EXPECT_EQ(line.exportErrorTexts, c.exportErrorTexts);
        EXPECT_EQ(line.settingsFile, c.settingsFile);
        EXPECT_EQ(line.settingsFileRefused, c.settingsFileRefused);
        EXPECT_EQ(line.language, c.language);
        EXPECT_EQ(line.connection.mode, c.mode);
        EXPECT_EQ(line.connection.host, c.host);
        EXPECT_EQ(line.connection.port, c.port);
        EXPECT_EQ(line.connection.quenloCommandPort, c.quenloPort);
        // No row passes a help switch, so the flag must keep its default.
        EXPECT_FALSE(line.help);
    }
}

TEST(VornAppCommandLine, SaysWhichArgumentsItIgnores)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> ignored;
        int mode;
        int port;
    };
    // A port out of range drops the connection arguments before any of them is stored: in the row
    // with host7 the port stays -1 although 4000 is valid. The 20-digit number there overflows
    // long long, and that counts as out of range just as 99999999 does.
    const Case cases[] = {
        {"known options only", {"4000", "-nosplash", "-CTRL=tcpserver"}, {}, 2, 4000},
        {"unknown long option", {"--bogus"}, {"Vorn: unknown option \"--bogus\" ignored"}, 1, -1},
        {"unknown value of a known option", {"-CTRL=foo", "-nosplash"},
         {"Vorn: unknown option \"-CTRL=foo\" ignored"}, 1, -1},
        {"port beyond 65535", {"99999999"},
         {"Vorn: port \"99999999\" out of range (0 to 65535): the connection arguments are ignored"}, 1, -1},
        {"port beyond any integer", {"host7", "4000", "99999999999999999999"},
         {"Vorn: port \"99999999999999999999\" out of range (0 to 65535): the connection arguments are ignored"}, 1,
         -1},
        {"highest port", {"65535"}, {}, 2, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VornCommandLine line = ParseVornCommandLine(c.arguments);
        EXPECT_EQ(line.ignored, c.ignored);
        EXPECT_EQ(line.connection.mode, c.mode);
        EXPECT_EQ(line.connection.port, c.port);
    }
    // The option is compared as a whole, so the "-CTRL=" prefix alone must not switch remote
    // control on.
    EXPECT_FALSE(ParseVornCommandLine({"-CTRL=foo"}).remoteControl);
}

TEST(VornAppCommandLine, HelpAndRefusedHost)
{
    EXPECT_TRUE(ParseVornCommandLine({"--help"}).help);
    EXPECT_TRUE(ParseVornCommandLine({"-nosplash", "-h"}).help);
    // 251 characters are refused and 250 are taken: the limit itself is still allowed.
    EXPECT_TRUE(ParseVornCommandLine({std::string(251, 'h'), "1", "2"}).hostRefused);
    EXPECT_FALSE(ParseVornCommandLine({std::string(250, 'h'), "1", "2"}).hostRefused);
}

}  // namespace
