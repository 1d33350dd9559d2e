/*
 * Runs a real acceptor against a loopback client and checks the reply the client reads and what
 * the gate is handed. Each test sets up the fake gate, starts an acceptor on the fixture's
 * reserved ports and runs one handshake, during which the client's pump callback calls the
 * acceptor's Go(). The protocol version and the allow list are settled before the gate is asked;
 * the gate's status then decides the rest. A manual clock replaces waiting for the reopen
 * interval, while real time only bounds the wait for the connection pair.
 */
#include "command/remote/VornTCPServerAcceptor.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/UniqueFd.h"
#include "core/testsupport/ManualClock.h"
#include "net/ZNetObject.h"
#include "sim/DoubleConnectionConnector.h"

namespace {

using Connector = vornsim::DoubleConnectionConnector;
using SteadyClock = std::chrono::steady_clock;
constexpr auto kDeadline = std::chrono::seconds(2);

// These values must stay in step with the identity built in Reply(), since the tests compare whole
// reply texts.
const std::string kIdentity =
    "<ClientIdentity><InstanceIdentifier>7</InstanceIdentifier><ApplicationCode>12</ApplicationCode>"
    "<ApplicationVersion>4.1</ApplicationVersion><ApplicationDisplayName>Inspector</ApplicationDisplayName>"
    "<VornTCPProtocolVersion>2.0</VornTCPProtocolVersion></ClientIdentity>";

// The server's part: answers with a set status and keeps what it is handed.
class FakeGate : public RemoteClientGate {
public:
    int CheckAcceptable(const std::string& protocolText, const ClientIdentity& identity,
                        const std::string& peerAddress) override
    {
        asked.push_back(protocolText + " " + std::to_string(identity.instanceIdentifier) + " " + peerAddress);
        return status;
    }
    int AddClient(const ClientIdentity& identity, const std::string& peerAddress, std::unique_ptr<ZNetObject> command,
                  std::unique_ptr<ZNetObject> data) override
    {
        added = identity;
        addedPeer = peerAddress;
        commandConnection = std::move(command);
        dataConnection = std::move(data);
        return 0;
    }

    int status = ACCEPTED;
    std::vector<std::string> asked;
    ClientIdentity added;
    std::string addedPeer;
    std::unique_ptr<ZNetObject> commandConnection;
    std::unique_ptr<ZNetObject> dataConnection;
};

class RemoteAcceptorTest : public testing::Test {
protected:
    // Members are initialised in declaration order, so the ports must stay declared above the
    // reservations: otherwise their "= 0" would run after ReservePort() and wipe the reserved
    // numbers.
    RemoteAcceptorTest()
        : controlReservation(Connector::ReservePort(controlPort)), dataReservation(Connector::ReservePort(dataPort))
    {
    }

    // An acceptor on the reserved ports, listening.
    std::unique_ptr<VornTCPServerAcceptor> Listening(std::vector<std::string> allowed = {})
    {
        RemoteAcceptorOptions options;
        options.connection.controlPort = controlPort;
        options.connection.dataPort = dataPort;
        // An empty list admits the loopback peer, as the tests that pass none rely on.
        options.allowedClients = std::move(allowed);
        auto acceptor = std::make_unique<VornTCPServerAcceptor>(gate, options, clock.Clock());
        EXPECT_EQ(acceptor->Start(), 0);
        // One millisecond past the reopen interval, so that the next Go() opens the listener; the
        // manual clock does not move by itself.
        clock.Advance(std::chrono::milliseconds(DoubleConnectionAcceptorOptions::kReopenIntervalMs + 1));
        EXPECT_EQ(acceptor->Go(), 0);
        EXPECT_EQ(acceptor->GetState(), ZDoubleConnectionAcceptor::LISTENINGPRIMARY);
        return acceptor;
    }

    // Client and acceptor share this thread, so the acceptor moves on only when Go() is called
    // here or from the client's callback.
    std::optional<Connector::Accept> Handshake(VornTCPServerAcceptor& acceptor, const std::string& version)
    {
        Connector client(controlPort, dataPort);
        // Only the version argument varies; the identity keeps stating 2.0, so a refusal comes
        // from the protocol text alone.
        auto accept = client.Handshake(0, version, kIdentity, [&acceptor] { static_cast<void>(acceptor.Go()); });
        // An admitted client's pair reaches the gate within a few passes.
        const auto end = SteadyClock::now() + kDeadline;
        // A refused client skips the loop, as no pair will come; an admitted one waits at most two
        // real seconds, and the caller's check for a data connection reports a timeout.
        while (accept && accept->errorText.empty() && !gate.dataConnection && SteadyClock::now() < end) {
            static_cast<void>(acceptor.Go());
        }
        return accept;
    }

    static std::string Reply(int status)
    {
        return WriteClientIdentityReply(ClientIdentity{7, 12, "4.1", "Inspector", "2.0"}, status);
    }

    ManualClock clock;
    uint16_t controlPort = 0;
    uint16_t dataPort = 0;
    UniqueFd controlReservation;   // keep both ports ours for the whole test
    UniqueFd dataReservation;
    FakeGate gate;
};

TEST_F(RemoteAcceptorTest, AdmitsProtocolTwoPointZero)
{
    for (const char* version : {"2.0", "2", "02.00", "2.0.7"}) {
        SCOPED_TRACE(version);
        // Assigning in place drops the previous round's records and connections; that round's
        // acceptor, which was given this same gate object, is already destroyed.
        gate = FakeGate();
        const auto acceptor = Listening();
        const auto accept = Handshake(*acceptor, version);
        ASSERT_TRUE(accept.has_value());
        EXPECT_EQ(accept->errorText, "");
        EXPECT_EQ(accept->replyText, Reply(ACCEPTED));
        EXPECT_EQ(gate.asked, std::vector<std::string>{std::string(version) + " 7 127.0.0.1"});
        ASSERT_NE(gate.dataConnection, nullptr);
        EXPECT_EQ(gate.added.applicationDisplayName, "Inspector");
        EXPECT_EQ(gate.addedPeer, "127.0.0.1");
    }
}

TEST_F(RemoteAcceptorTest, RefusesOtherProtocolsWithStatusThree)
{
    for (const char* version : {"2.1", "1.0", ""}) {
        SCOPED_TRACE(version);
        gate = FakeGate();
        const auto acceptor = Listening();
        const auto accept = Handshake(*acceptor, version);
        ASSERT_TRUE(accept.has_value());
        // Seven characters are the six digits and the one-byte separator.
        EXPECT_EQ(accept->errorText.substr(0, 7), "153900\xA7");
        EXPECT_EQ(accept->replyText, Reply(UNSUPPORTEDPROTOCOL));
        EXPECT_TRUE(gate.asked.empty());
        EXPECT_EQ(gate.dataConnection, nullptr);
    }
}

// A client refused as ALREADYCONNECTED sees its own identity, never that of
// the client connected.
TEST_F(RemoteAcceptorTest, RefusedClientSeesOnlyItsOwnIdentity)
{
    // The refusal now comes from the gate, so the reply must carry the gate's status with the
    // client's own identity.
    gate.status = ALREADYCONNECTED;
    const auto acceptor = Listening();
    const auto accept = Handshake(*acceptor, "2.0");
    ASSERT_TRUE(accept.has_value());
    EXPECT_EQ(accept->errorText,
              "153900\xA7VornTCPServerAcceptor::CheckAcceptable() Error  \n\t TCP Server did not accept new "
              "connection. (VORNTCPSERVERACCEPTOR_CHECKACCEPTABLE)");
    EXPECT_EQ(accept->replyText, Reply(ALREADYCONNECTED));
}

TEST_F(RemoteAcceptorTest, AllowListKeepsOtherAddressesOut)
{
    struct Case {
        std::vector<std::string> allowed;
        int status;
    };
    // The gate would accept both cases, so OTHER can only come from the acceptor's list, and the
    // gate is then not asked.
    for (const Case& test : {Case{{"127.0.0.1"}, ACCEPTED}, Case{{"10.1.2.3"}, OTHER}}) {
        SCOPED_TRACE(test.allowed.front());
        gate = FakeGate();
        const auto acceptor = Listening(test.allowed);
        const auto accept = Handshake(*acceptor, "2.0");
        ASSERT_TRUE(accept.has_value());
        EXPECT_EQ(accept->replyText, Reply(test.status));
        EXPECT_EQ(gate.asked.size(), test.status == ACCEPTED ? 1u : 0u);
    }
}

}  // namespace
