// The remote-control client against the program's own acceptor and messages:
// the client builds and reads every byte itself, so a layout fault of the
// program's message classes shows here even where their own tests agree
// with them.

#include "sim/RemoteControlClient.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/ZValue.h"
#include "command/remote/RemoteRegistration.h"
#include "command/remote/VornTCPConnectionServer.h"
#include "command/remote/VornTCPServerAcceptor.h"
#include "command/remote/ZMessageVornClient2VornServer.h"
#include "command/remote/ZMessageVornServer2VornClient.h"
#include "core/Status.h"
#include "core/UniqueFd.h"
#include "core/ZErrorReport.h"
#include "core/testsupport/ManualClock.h"
#include "net/ZNetObject.h"
#include "sim/DoubleConnectionConnector.h"

namespace {

using vornsim::RemoteControlClient;
using vornsim::RemoteFrame;

// A program's remote-control side in miniature: the acceptor admits with a
// set status, and one client's requests are read and answered by the
// program's message classes on every pass.
class LoopbackRemoteServer : public RemoteClientGate, public VornTCPConnectionServer {
public:
    // The acceptor runs on the manual clock, so the reopen interval never passes by itself. The
    // constructor therefore moves the clock one millisecond beyond it between Start and the first
    // Go.
    LoopbackRemoteServer(uint16_t commandPort, uint16_t dataPort)
    {
        RegisterRemoteLibrary();
        RemoteAcceptorOptions options;
        options.connection.controlPort = commandPort;
        options.connection.dataPort = dataPort;
        m_acceptor = std::make_unique<VornTCPServerAcceptor>(*this, options, m_clock.Clock());
        EXPECT_EQ(m_acceptor->Start(), 0);
        m_clock.Advance(std::chrono::milliseconds(DoubleConnectionAcceptorOptions::kReopenIntervalMs + 1));
        EXPECT_EQ(m_acceptor->Go(), 0);
    }

    // One pass: the handshake's next step, then every whole request waiting.
    void Pass()
    {
        // A failing acceptor step is dropped on purpose: the pass still goes on to the requests of
        // a client admitted earlier.
        BestEffort(m_acceptor->Go());
        // m_command is null until AddClient has run, so early passes only drive the handshake.
        // Receive has three outcomes here: non-zero is recorded and ends the pass, zero without a
        // message means nothing whole is waiting, and zero with a message is dispatched before the
        // loop looks again. The closed state is tested on every turn because handling a request
        // may have changed it.
        while (m_command && !m_command->IsClosed()) {
            std::unique_ptr<ZMessage> message;
            const int received = m_command->Receive(message);
            if (received != 0) {
                receiveErrors.push_back(received);
                // A failed Receive can still hand out a message, and that request gets its answer
                // here without reaching a handler. SettingsStatingAHugeLengthAreRefused depends on
                // this path.
                if (message) BestEffort(AnswerUndecodedRequest(*message, this));
                return;
            }
            if (!message) return;
            // The class has two bases; the cast names the one whose handlers the message is to
            // call.
            BestEffort(message->ReactToEvent(static_cast<VornTCPConnectionServer*>(this)));
        }
    }

    // AddClient stores the data connection last, so once this is true the command connection has
    // been handed over as well.
    bool HasClient() const { return m_data != nullptr; }

    // The callback holds this object's address and must not outlive it. The class starts no thread
    // of its own: the server advances only when a test calls Pass or a waiting client call runs
    // this callback.
    RemoteControlClient::Pump Pump()
    {
        return [this] { Pass(); };
    }

    // The arguments are ignored and the status field decides. It stays ACCEPTED throughout these
    // tests, so the refusal of protocol "1.0" in HandshakeReadsTheStatus does not come from this
    // answer.
    int CheckAcceptable(const std::string&, const ClientIdentity&, const std::string&) override { return status; }
    int AddClient(const ClientIdentity&, const std::string&, std::unique_ptr<ZNetObject> command,
                  std::unique_ptr<ZNetObject> data) override
    {
        // Ownership of both connections moves here. A second client would replace the first pair
        // and so destroy it.
        m_command = std::move(command);
        m_data = std::move(data);
        return 0;
    }

    ZNetObject* GetCommandConnection() override { return m_command.get(); }
    ZNetObject* GetDataConnection() override { return m_data.get(); }
    int OnDisconnectMessage() override { return Record("disconnect"); }
    int OnStartMessage(uint16_t number) override { return Record("start " + std::to_string(number)); }
    int OnTriggerMessage(uint16_t number) override { return Record("trigger " + std::to_string(number)); }
    int OnStopMessage(uint16_t number) override { return Record("stop " + std::to_string(number)); }
    int OnResumeMessage(uint16_t number) override { return Record("resume " + std::to_string(number)); }
    int OnGetSettingsMessage(std::string& text) override
    {
        text = settings;
        return Record("get settings");
    }
    int OnSetSettingsMessage(const std::string& text) override
    {
        settings = text;
        // Only the length is recorded, so "<S/>" shows up in calls as "settings 4"; the text
        // itself is kept in settings.
        return Record("settings " + std::to_string(text.size()));
    }
    int OnSubscribeToOutputChannelGroupMessage(uint32_t group, uint16_t mask) override
    {
        return Record("subscribe " + std::to_string(group) + " " + std::to_string(mask));
    }

    int status = ACCEPTED;
    // Zero lets every handler succeed; any other value is turned into an error by Record.
    int handlerResult = 0;
    std::string settings = "<ZArchiveXML version=\"2.0\"/>";
    std::vector<std::string> calls;
    std::vector<int> receiveErrors;

private:
    // The call is noted before the result is chosen, so a request made to fail still appears in
    // calls.
    int Record(const std::string& call)
    {
        calls.push_back(call);
        return handlerResult == 0 ? 0 : SetRootErrorFromMap(handlerResult);
    }

    // Declared before the acceptor, which was given this clock: members are destroyed in reverse
    // order, so the clock outlives its user.
    ManualClock m_clock;
    std::unique_ptr<VornTCPServerAcceptor> m_acceptor;
    std::unique_ptr<ZNetObject> m_command;
    std::unique_ptr<ZNetObject> m_data;
};

class RemoteClientTest : public testing::Test {
protected:
    // Members are initialized in the order of their declaration: the ports start at 0, the
    // reservations are made with them, and only then do the server and the client read them.
    // Moving either above the reservations would give it port 0.
    RemoteClientTest()
        : commandReservation(vornsim::DoubleConnectionConnector::ReservePort(commandPort)),
          dataReservation(vornsim::DoubleConnectionConnector::ReservePort(dataPort)),
          server(commandPort, dataPort),
          client(commandPort, dataPort)
    {
    }

    // The assertions leave only this helper, not the test that calls it.
    void Admit()
    {
        const auto admission = client.Connect(RemoteControlClient::Identity(7, 12, "Inspector"), "2.0", server.Pump());
        ASSERT_TRUE(admission.has_value());
        ASSERT_EQ(admission->status, ACCEPTED);
        // The client can have its ACCEPTED status before the server holds the data connection, so
        // passes continue until AddClient has run or the real-time deadline is reached.
        const auto end = std::chrono::steady_clock::now() + RemoteControlClient::kDefaultDeadline;
        while (!server.HasClient() && std::chrono::steady_clock::now() < end) server.Pass();
        ASSERT_TRUE(server.HasClient());
    }

    uint16_t commandPort = 0;
    uint16_t dataPort = 0;
    UniqueFd commandReservation;
    UniqueFd dataReservation;
    LoopbackRemoteServer server;
    RemoteControlClient client;
};

TEST_F(RemoteClientTest, HandshakeReadsTheStatus)
{
    const auto refused = client.Connect(RemoteControlClient::Identity(7, 12, "Old"), "1.0", server.Pump());
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->status, UNSUPPORTEDPROTOCOL);
    // Seven characters are six digits of the code and the 0xA7 separator.
    EXPECT_EQ(refused->errorText.substr(0, 7), "153900\xA7");
    // The refused command connection has to be gone before the same client object connects again.
    EXPECT_TRUE(client.WaitCommandClosed(server.Pump()));

    const auto admitted = client.Connect(RemoteControlClient::Identity(7, 12, "New"), "2.0", server.Pump());
    ASSERT_TRUE(admitted.has_value());
    EXPECT_EQ(admitted->status, ACCEPTED);
    EXPECT_EQ(admitted->errorText, "");
    EXPECT_NE(admitted->replyText.find("<ApplicationDisplayName>New</ApplicationDisplayName>"), std::string::npos);
}

TEST_F(RemoteClientTest, EveryRequestIsAcknowledged)
{
    Admit();
    // A braced list is evaluated from left to right, so the requests go out in the order written.
    // None of these calls is given the pump, so all six are sent before the server runs, and each
    // reply must then be found by its sequence number.
    const std::vector<std::pair<uint16_t, std::string>> requests = {
        {client.SendSubscribe(1, 13), "subscribe 1 13"}, {client.SendQueueStart(5), "start 5"},
        {client.SendQueueTrigger(6), "trigger 6"},       {client.SendQueueStop(7), "stop 7"},
        {client.SendQueueResume(8), "resume 8"},         {client.SendSetSettings("<S/>"), "settings 4"},
    };
    for (const auto& [sequence, call] : requests) {
        SCOPED_TRACE(call);
        const auto reply = client.WaitForReply(sequence, server.Pump());
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->classId, RemoteControlClient::kServerAcknowledgement);
        EXPECT_EQ(reply->payload, "");
    }
    std::vector<std::string> expected;
    for (const auto& request : requests) expected.push_back(request.second);
    EXPECT_EQ(server.calls, expected);
    EXPECT_EQ(server.settings, "<S/>");
}

TEST_F(RemoteClientTest, SettingsComeBackInflated)
{
    Admit();
    const auto reply = client.WaitForReply(client.SendGetSettings(), server.Pump());
    ASSERT_TRUE(reply.has_value());
    ASSERT_EQ(reply->classId, RemoteControlClient::kSendSettings);
    EXPECT_EQ(RemoteControlClient::U16Of(*reply), 0);
    // An optional is compared with a string, so settings that could not be read fail the check
    // too.
    EXPECT_EQ(RemoteControlClient::SettingsTextOf(*reply), server.settings);
}

TEST_F(RemoteClientTest, FailedRequestIsAnsweredWithTheError)
{
    Admit();
    server.handlerResult = 153514;
    const auto reply = client.WaitForReply(client.SendQueueStart(5), server.Pump());
    ASSERT_TRUE(reply.has_value());
    ASSERT_EQ(reply->classId, RemoteControlClient::kError);
    // A hex escape takes in every hex digit that follows it. It ends after A7 here because V is
    // not one; a text starting with a digit or a letter from A to F would need a split literal.
    EXPECT_EQ(RemoteControlClient::TextOf(*reply), "153514\xA7VornTCPConnectionServer::OnStartMessage(): Error \n \t (VORNTCPCONNECTIONSERVER_ONSTARTMESSAGE)");
}

TEST_F(RemoteClientTest, AFailedResultCarriesItsTextAfterTheRequestNumber)
{
    Admit();
    ZMessageVornServer2VornClient_resultFailure failure(5, "153514\xA7Start failed.", 0);
    // The server sends this without being asked, so the test takes the next command frame instead
    // of waiting for a reply to a sequence number. The request number 5 travels in the payload.
    ASSERT_EQ(failure.GenerateEvent(static_cast<VornTCPConnectionServer*>(&server)), 0);
    const auto reply = client.ReadCommand(server.Pump());
    ASSERT_TRUE(reply.has_value());
    ASSERT_EQ(reply->classId, RemoteControlClient::kResultFailure);
    EXPECT_EQ(RemoteControlClient::U16Of(*reply), 5);
    EXPECT_EQ(RemoteControlClient::FailureTextOf(*reply), "153514\xA7Start failed.");
}

TEST_F(RemoteClientTest, RequestSentInPiecesIsAnswered)
{
    Admit();
    // The frame is built by hand, so its sequence number is drawn first and kept for matching the
    // reply.
    const uint16_t sequence = client.NextSequenceNumber();
    ASSERT_TRUE(client.SendInPieces(
        RemoteControlClient::Frame(RemoteControlClient::kQueueStart, sequence, 0, RemoteControlClient::U16(9)), 1,
        server.Pump()));
    const auto reply = client.WaitForReply(sequence, server.Pump());
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->classId, RemoteControlClient::kServerAcknowledgement);
    EXPECT_EQ(server.calls.back(), "start 9");
}

TEST_F(RemoteClientTest, CyclesArriveOnTheDataConnection)
{
    Admit();
    ZValueTime time;
    time.SetValue(5);
    time.SetStatus(1);
    time.SetTimestamp(2);
    ZValue3D point;
    // The fourth component is 2, so the point is sent as 2/2, 4/2, 6/2.
    point.SetValue(Vector(2, 4, 6, 2));
    point.SetStatus(0);
    point.SetTimestamp(3);
    ZMessageVornServer2VornClient_cycle cycle(2, 13, {&time, &point}, 0);
    ASSERT_EQ(cycle.GenerateEvent(static_cast<VornTCPConnectionServer*>(&server)), 0);

    const auto frame = client.ReadData(server.Pump());
    ASSERT_TRUE(frame.has_value());
    ASSERT_EQ(frame->classId, RemoteControlClient::kCycle);
    const auto read = RemoteControlClient::CycleOf(*frame);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->group, 2u);
    EXPECT_EQ(read->fieldMask, 13);
    ASSERT_EQ(read->values.size(), 2u);
    EXPECT_EQ(read->values[0].type, 4);
    // The length is given because a string made from the bare literal would end at the first zero
    // byte. The value 5 is eight bytes, lowest first; the point below is three doubles, 24 bytes.
    EXPECT_EQ(read->values[0].payload, std::string("\x05\0\0\0\0\0\0\0", 8));
    EXPECT_EQ(read->values[0].status, 1);
    EXPECT_EQ(read->values[0].timestamp, 2);
    EXPECT_EQ(read->values[1].type, 2);
    // 1, 2, 3: the point divided by its w.
    EXPECT_EQ(read->values[1].payload, std::string("\0\0\0\0\0\0\xF0\x3F\0\0\0\0\0\0\0\x40\0\0\0\0\0\0\x08\x40", 24));
    EXPECT_EQ(read->values[1].timestamp, 3);
}

TEST_F(RemoteClientTest, SettingsStatingAHugeLengthAreRefused)
{
    Admit();
    const auto reply = client.WaitForReply(client.SendSettingsStatingHugeLength(), server.Pump());
    ASSERT_TRUE(reply.has_value());
    ASSERT_EQ(reply->classId, RemoteControlClient::kError);
    EXPECT_EQ(RemoteControlClient::TextOf(*reply)->substr(0, 7), "156904\xA7");
    // The request was refused before any handler saw it.
    EXPECT_EQ(server.calls, std::vector<std::string>{});
    // The connection stays: the next request is served.
    const auto next = client.WaitForReply(client.SendQueueStop(1), server.Pump());
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->classId, RemoteControlClient::kServerAcknowledgement);
}

TEST_F(RemoteClientTest, FrameLongerThanTheConnectionTakesClosesIt)
{
    Admit();
    // A header stating 65535 bytes; the command connection takes 40000.
    ASSERT_TRUE(client.SendRawCommand(std::string("\xFF\xFF\x1C\x06\x05\x00\x00\x00", 8)));
    EXPECT_TRUE(client.WaitCommandClosed(server.Pump()));
    // Exactly one error is expected: once the connection is closed, Pass no longer calls Receive,
    // so later passes add nothing.
    EXPECT_EQ(server.receiveErrors, std::vector<int>{2107});
}

}  // namespace
