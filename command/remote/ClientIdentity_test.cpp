/*
 * Checks the identity functions against tables of literal inputs and expected results. Describe
 * turns an identity into one line of text, so that a parse is compared as a whole under both sets
 * of defaults. Further tests compare the reply byte for byte and parse it back, and try protocol
 * texts and pairs of clients on both sides of each rule.
 */
#include "command/remote/ClientIdentity.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Empty fields stay visible as adjacent bars: the hand-over defaults read 0|0||| and the admission
// defaults 0|0|0.0|unknown|0.0.
std::string Describe(const ClientIdentity& identity)
{
    return std::to_string(identity.instanceIdentifier) + "|" + std::to_string(identity.applicationCode) + "|" +
           identity.applicationVersion + "|" + identity.applicationDisplayName + "|" + identity.protocolVersion;
}

// The two expectations differ just where the text lacks an element or cannot be used, since the
// defaults show through there.
struct ParseCase {
    const char* name;
    std::string text;
    std::string admission;   // as the admission check reads it
    std::string handOver;    // as the hand-over reads it
};

TEST(ClientIdentity, ReadsTheDocumentAsClientsSendIt)
{
    const std::vector<ParseCase> cases = {
        {"Whole",
         "<ClientIdentity><InstanceIdentifier>7</InstanceIdentifier><ApplicationCode>-12</ApplicationCode>"
         "<ApplicationVersion>4.1</ApplicationVersion><ApplicationDisplayName>Inspector</ApplicationDisplayName>"
         "<VornTCPProtocolVersion>2.0</VornTCPProtocolVersion></ClientIdentity>",
         "7|-12|4.1|Inspector|2.0", "7|-12|4.1|Inspector|2.0"},
        {"Empty", "", "0|0|0.0|unknown|0.0", "0|0|||"},
        {"NoXml", "ClientIdentity", "0|0|0.0|unknown|0.0", "0|0|||"},
        {"OtherRoot", "<Identity><ApplicationCode>3</ApplicationCode></Identity>", "0|0|0.0|unknown|0.0", "0|0|||"},
        {"NumbersAsAtoi",
         "<ClientIdentity><InstanceIdentifier> 42abc</InstanceIdentifier><ApplicationCode>x</ApplicationCode>"
         "</ClientIdentity>",
         "42|0|0.0|unknown|0.0", "42|0|||"},
        {"NumberBeyond32Bits", "<ClientIdentity><InstanceIdentifier>99999999999</InstanceIdentifier></ClientIdentity>",
         "2147483647|0|0.0|unknown|0.0", "2147483647|0|||"},
        // Each child is looked for after the one before: the code, sent
        // first, is passed over while looking for the identifier.
        {"OutOfOrder",
         "<ClientIdentity><ApplicationCode>5</ApplicationCode><InstanceIdentifier>9</InstanceIdentifier>"
         "<ApplicationDisplayName>D</ApplicationDisplayName></ClientIdentity>",
         "9|0|0.0|D|0.0", "9|0||D|"},
        {"BytesOfTheCodePage", "<ClientIdentity><ApplicationDisplayName>M\xFC" "ller</ApplicationDisplayName></ClientIdentity>",
         "0|0|0.0|M\xFC" "ller|0.0", "0|0||M\xFC" "ller|"},
    };
    // Each text is parsed twice, once per set of defaults; the trace names the case when either
    // comparison fails.
    for (const ParseCase& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(Describe(ParseClientIdentity(test.text, IdentityDefaults::kAdmission)), test.admission);
        EXPECT_EQ(Describe(ParseClientIdentity(test.text, IdentityDefaults::kHandOver)), test.handOver);
    }
}

TEST(ClientIdentity, WritesTheReplyWithItsStatus)
{
    // The display name holds all three characters that the writer escapes.
    const ClientIdentity identity{7, 12, "4.1", "A&B <x>", "2.0"};
    EXPECT_EQ(WriteClientIdentityReply(identity, 3),
              "<ClientIdentity>\r\n"
              "<InstanceIdentifier>7</InstanceIdentifier>\r\n"
              "<ApplicationCode>12</ApplicationCode>\r\n"
              "<ApplicationVersion>4.1</ApplicationVersion>\r\n"
              "<ApplicationDisplayName>A&amp;B &lt;x&gt;</ApplicationDisplayName>\r\n"
              "<VornTCPProtocolVersion>2.0</VornTCPProtocolVersion>\r\n"
              "<Status>3</Status>\r\n"
              "</ClientIdentity>\r\n");
    // The reply is itself a readable identity document: Status is not among the five names the
    // parser looks for, and the escaped display name comes back in plain form.
    EXPECT_EQ(Describe(ParseClientIdentity(WriteClientIdentityReply(identity, 0), IdentityDefaults::kHandOver)),
              "7|12|4.1|A&B <x>|2.0");
}

TEST(ClientIdentity, AdmitsProtocolTwoPointZeroOnly)
{
    // Each part is read from its front: in "2.0.7" the minor text is "0.7" and reads as 0. A
    // leading blank or one sign is accepted.
    for (const char* admitted : {"2.0", "2", "02.00", "2.0.7", " 2.0", "+2.0"}) {
        EXPECT_TRUE(IsSupportedProtocolVersion(admitted)) << admitted;
    }
    // A part without a number reads as 0, so ".0", "two" and the empty text fail on major 0; a
    // second sign leaves no number either.
    for (const char* refused : {"2.1", "1.0", "", "3.0", "1.9", ".0", "two", "+-2.0", "--2.0"}) {
        EXPECT_FALSE(IsSupportedProtocolVersion(refused)) << refused;
    }
}

TEST(ClientIdentity, OnlyTheSamePeerMayReplaceTheConnectedClient)
{
    const ClientIdentity connected{7, 12, "1", "A", "2.0"};
    struct Case {
        ClientIdentity candidate;
        const char* connectedPeer;
        const char* candidatePeer;
        bool replaces;
    };
    // The first row changes version and display name as well, which must not matter; the next
    // three each change one thing that must match.
    const Case cases[] = {
        {{7, 12, "2", "B", "2.0"}, "10.0.0.5", "10.0.0.5", true},
        {{7, 12, "1", "A", "2.0"}, "10.0.0.5", "10.0.0.6", false},   // a replayed identity
        {{7, 13, "1", "A", "2.0"}, "10.0.0.5", "10.0.0.5", false},
        {{8, 12, "1", "A", "2.0"}, "10.0.0.5", "10.0.0.5", false},
        {{7, 12, "1", "A", "2.0"}, "", "", false},                   // address unknown
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.connectedPeer) + " " + test.candidatePeer);
        EXPECT_EQ(MayReplaceConnectedClient(connected, test.connectedPeer, test.candidate, test.candidatePeer),
                  test.replaces);
    }
}

}  // namespace
