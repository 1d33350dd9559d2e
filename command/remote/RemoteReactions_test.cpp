// What the program does with each client request, and how its own messages
// find their connection.

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command/remote/ZMessageVornClient2VornServer.h"
#include "command/remote/ZMessageVornServer2VornClient.h"
#include "command/remote/testsupport/MemoryConnection.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/HexText.h"
#include "core/testsupport/ThreadErrors.h"

namespace {

using remotetest::FakeConnectionServer;
using testsupport::BytesFromHex;

// One client request and its expected effect. The parameterised tests feed the same frame to a
// working handler, a failing handler and a connection that cannot send.
struct RequestCase {
    const char* name;
    std::string requestHex;   // sequence number 3
    std::string call;         // what the server's handler was asked
    int replyCode;            // the code when the reply cannot be sent
};

// GoogleTest finds this overload through the namespace of RequestCase, so it must stay beside the
// type; without it a failure message would show raw bytes instead of the case name.
void PrintTo(const RequestCase& test, std::ostream* out)
{
    *out << test.name;
}

// Holds the requests that are answered with a plain acknowledgement. getSettings, disconnect and
// the client's acknowledgement react differently and have tests of their own below.
std::vector<RequestCase> RequestCases()
{
    return {
        {"QueueStart", "0A 00 1C 06 03 00 00 00 07 00", "start 7", 156402},
        {"QueueTrigger", "0A 00 1D 06 03 00 00 00 08 00", "trigger 8", 156502},
        {"QueueStop", "0A 00 1E 06 03 00 00 00 09 00", "stop 9", 156602},
        {"QueueResume", "0A 00 1F 06 03 00 00 00 0A 00", "resume 10", 156702},
        {"SetSettings",
         "1E 00 21 06 03 00 00 00 00 00 12 00 03 00 00 00 78 01 01 03 00 FC FF 61 62 63 02 4D 01 27",
         "settings abc", 156902},
        {"Subscribe", "0E 00 22 06 03 00 00 00 01 00 00 00 00 00", "subscribe 1 0", 157002},
    };
}

// Takes the message the way the program does, through the command connection. The check is EXPECT
// because ASSERT cannot be used in a function that returns a value, so after a failed receive the
// result may be null.
std::unique_ptr<ZMessage> Received(FakeConnectionServer& server, const std::string& hex)
{
    server.command->Feed(BytesFromHex(hex));
    std::unique_ptr<ZMessage> message;
    EXPECT_EQ(server.command->Receive(message), 0) << ErrorCodeList();
    return message;
}

// GoogleTest builds a new fixture for each test and parameter, so recorded calls, sent bytes and a
// broken connection do not carry over.
class RemoteRequest : public testing::TestWithParam<RequestCase> {
protected:
    FakeConnectionServer server;
};

TEST_P(RemoteRequest, HandledRequestIsAcknowledged)
{
    const auto request = Received(server, GetParam().requestHex);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->ReactToEvent(&server), 0);
    // Comparing the whole list also catches a handler that is called twice or a second handler
    // that is called as well.
    EXPECT_EQ(server.calls, std::vector<std::string>{GetParam().call});
    // acknowledgement, reference 3 (the request's sequence number).
    EXPECT_EQ(server.command->TakeSent(), BytesFromHex("08 00 07 06 02 00 03 00"));
}

// A handler failure still gives a reaction result of 0, because telling the client about it counts
// as handling the request.
TEST_P(RemoteRequest, FailedRequestIsAnsweredWithTheErrorTree)
{
    const auto request = Received(server, GetParam().requestHex);
    ASSERT_NE(request, nullptr);
    server.handlerResult = 153514;
    EXPECT_EQ(request->ReactToEvent(&server), 0);
    // The hex escape ends at the V, which is not a hex digit; a text starting with A to F would be
    // swallowed into it.
    const std::string tree = "153514\xA7VornTCPConnectionServer::OnStartMessage(): Error \n \t (VORNTCPCONNECTIONSERVER_ONSTARTMESSAGE)";
    std::string expected = BytesFromHex("00 00 08 06 02 00 03 00");
    // The total is 8 header bytes, 2 bytes of text length and the text: here 10 + 100 = 110. Only
    // the low byte is filled in, so this works for a tree of up to 245 bytes.
    expected[0] = static_cast<char>(10 + tree.size());
    expected += static_cast<char>(tree.size());
    expected += '\0';
    expected += tree;
    EXPECT_EQ(server.command->TakeSent(), expected);
    // The tree stays for the caller.
    EXPECT_EQ(RootCode(), 153514);
}

// Here the handler succeeds and the acknowledgement fails, so the request's own code ends up on
// top of the acknowledgement's 154300.
TEST_P(RemoteRequest, UnsentReplyFailsTheReaction)
{
    const auto request = Received(server, GetParam().requestHex);
    ASSERT_NE(request, nullptr);
    server.command->BreakSends();
    EXPECT_EQ(request->ReactToEvent(&server), GetParam().replyCode);
    EXPECT_EQ(ErrorCodeSequence().back(), GetParam().replyCode);
    EXPECT_EQ(ErrorCodeSequence()[ErrorCodeSequence().size() - 2], 154300);
}

INSTANTIATE_TEST_SUITE_P(EveryAnsweredRequest, RemoteRequest, testing::ValuesIn(RequestCases()),
                         [](const testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

TEST(RemoteReactions, GetSettingsIsAnsweredWithTheSettings)
{
    FakeConnectionServer server;
    server.settingsToGive = "<ZArchiveXML version=\"2.0\"/>";
    const auto request = Received(server, "0A 00 20 06 03 00 00 00 05 00");
    EXPECT_EQ(request->ReactToEvent(&server), 0);

    // Read back by a second connection: sendSettings, reference 3, value 0.
    remotetest::MemoryConnection client;
    client.Feed(server.command->TakeSent());
    std::unique_ptr<ZMessage> reply;
    ASSERT_EQ(client.Receive(reply), 0) << ErrorCodeList();
    ASSERT_EQ(reply->GetClassID(), 1552);
    EXPECT_EQ(reply->GetReferenceNumber(), 3);
    // The cast is unchecked and relies on the class number asserted above.
    const auto& settings = static_cast<ZMessageVornServer2VornClient_sendSettings&>(*reply);
    EXPECT_EQ(settings.GetValue(), 0);
    EXPECT_EQ(settings.GetSettingsText(), server.settingsToGive);
}

TEST(RemoteReactions, AcknowledgementAndDisconnectAreNotAnswered)
{
    FakeConnectionServer server;
    const auto acknowledgement = Received(server, "08 00 1B 06 03 00 05 00");
    EXPECT_EQ(acknowledgement->ReactToEvent(&server), 0);
    const auto disconnect = Received(server, "08 00 1A 06 03 00 00 00");
    EXPECT_EQ(disconnect->ReactToEvent(&server), 0);
    EXPECT_EQ(server.calls, std::vector<std::string>{"disconnect"});
    EXPECT_EQ(server.command->TakeSent(), "");

    // The same message reacts a second time. Unlike a queue request, a failed disconnect returns
    // its error to the caller, with 156202 added above the handler's code.
    server.handlerResult = 153511;
    EXPECT_EQ(disconnect->ReactToEvent(&server), 156202);
    EXPECT_EQ(ErrorCodeSequence(), (std::vector<int>{153511, 156202}));
}

// The message is made by a function because test parameters are copied and a unique_ptr cannot be;
// it also gives each test a fresh message.
struct SendCase {
    const char* name;
    std::function<std::unique_ptr<ZMessage>()> build;
    bool onData;
    // Usually sendCode + 1, but not by rule: the button event uses 155302, and
    // HardwareConfigChanged returns 155400 for both failures.
    int noConnectionCode;
    int sendCode;
};

void PrintTo(const SendCase& test, std::ostream* out)
{
    *out << test.name;
}

std::vector<SendCase> SendCases()
{
    using Ptr = std::unique_ptr<ZMessage>;
    return {
        {"Disconnect", [] { return Ptr(new ZMessageVornServer2VornClient_disconnect()); }, false, 154201, 154200},
        {"Acknowledgement", [] { return Ptr(new ZMessageVornServer2VornClient_acknowledgement(3)); }, false, 154301,
         154300},
        {"Error", [] { return Ptr(new ZMessageVornServer2VornClient_error("e", 3)); }, false, 154401, 154400},
        {"ResultSuccess", [] { return Ptr(new ZMessageVornServer2VornClient_resultSuccess(1, 0)); }, false, 154501,
         154500},
        {"ResultFailure", [] { return Ptr(new ZMessageVornServer2VornClient_resultFailure(1, "f", 0)); }, false,
         154601, 154600},
        {"Cycle", [] { return Ptr(new ZMessageVornServer2VornClient_cycle(0, 13, {}, 0)); }, true, 154901, 154900},
        {"StateChange", [] { return Ptr(new ZMessageVornServer2VornClient_stateChange(1, 0)); }, false, 155001, 155000},
        {"SpontaneousError", [] { return Ptr(new ZMessageVornServer2VornClient_spontaneousError("e", 0)); }, false,
         155101, 155100},
        {"SendSettings", [] { return Ptr(new ZMessageVornServer2VornClient_sendSettings("s", 0)); }, false, 155201,
         155200},
        {"ButtonEvent", [] { return Ptr(new ZMessageVornServer2VornClient_buttonEvent(1, 0)); }, true, 155302, 155300},
        {"HardwareConfigChanged", [] { return Ptr(new ZMessageVornServer2VornClient_HardwareConfigChanged("h", 0)); },
         false, 155400, 155400},
    };
}

class RemoteSend : public testing::TestWithParam<SendCase> {};

// The two checks together require bytes on the expected connection and none on the other.
TEST_P(RemoteSend, GoesOnItsConnectionOnly)
{
    FakeConnectionServer server;
    const auto message = GetParam().build();
    ASSERT_EQ(message->GenerateEvent(&server), 0) << ErrorCodeList();
    EXPECT_EQ(server.data->TakeSent().empty(), !GetParam().onData);
    EXPECT_EQ(server.command->TakeSent().empty(), GetParam().onData);
}

TEST_P(RemoteSend, WithoutItsConnectionSendsNothing)
{
    FakeConnectionServer server;
    // These must be references, so that the reset below empties the server's own pointer.
    auto& used = GetParam().onData ? server.data : server.command;
    auto& other = GetParam().onData ? server.command : server.data;
    used.reset();
    const auto message = GetParam().build();
    EXPECT_EQ(message->GenerateEvent(&server), GetParam().noConnectionCode);
    // Exactly one code is expected: the missing connection is noticed before any send that could
    // add an error beneath it.
    EXPECT_EQ(ErrorCodeSequence(), std::vector<int>{GetParam().noConnectionCode});
    EXPECT_EQ(other->TakeSent(), "");
}

// The connection exists but cannot send, so the message must report its send code, not the one for
// a missing connection.
TEST_P(RemoteSend, FailedSendIsReportedAboveTheConnection)
{
    FakeConnectionServer server;
    (GetParam().onData ? server.data : server.command)->BreakSends();
    const auto message = GetParam().build();
    EXPECT_EQ(message->GenerateEvent(&server), GetParam().sendCode);
    EXPECT_EQ(ErrorCodeSequence().back(), GetParam().sendCode);
}

INSTANTIATE_TEST_SUITE_P(EveryServerMessage, RemoteSend, testing::ValuesIn(SendCases()),
                         [](const testing::TestParamInfo<SendCase>& info) { return std::string(info.param.name); });

// The size error 2102 is raised first and the message's 155100 is added after it; no partial frame
// may go out.
TEST(RemoteReactions, FrameTooBigForTheCommandConnectionIsNotSent)
{
    FakeConnectionServer server;
    ZMessageVornServer2VornClient_spontaneousError message(std::string(40000, 'x'), 0);
    EXPECT_EQ(message.GenerateEvent(&server), 155100);
    EXPECT_EQ(ErrorCodeSequence().front(), 2102);
    EXPECT_EQ(server.command->TakeSent(), "");
}

}  // namespace
