#include "net/ZDoubleConnectionAcceptor.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "core/testsupport/ManualClock.h"
#include "net/ZMessageString.h"
#include "net/ZNetObject.h"
#include "sim/DoubleConnectionConnector.h"
#include "sim/internal/WireFrame.h"

namespace {

using namespace std::chrono_literals;
using Connector = vornsim::DoubleConnectionConnector;
using SteadyClock = std::chrono::steady_clock;
constexpr uint32_t kReopenMs = DoubleConnectionAcceptorOptions::kReopenIntervalMs;
constexpr uint32_t kNegotiationMs = DoubleConnectionAcceptorOptions::kNegotiationTimeoutMs;
constexpr auto kDeadline = 2s;

// The owner: admits or refuses, and keeps what it was handed.
class TestAcceptor : public ZDoubleConnectionAcceptor {
public:
    // The clock outlives the acceptor.
    TestAcceptor(uint16_t controlPort, uint16_t dataPort, ManualClock& clock, const std::string& bindAddress = {})
        : ZDoubleConnectionAcceptor(DoubleConnectionAcceptorOptions{.controlPort = controlPort,
                                                                    .dataPort = dataPort,
                                                                    .bindAddress = bindAddress},
                                    clock.Clock())
    {
    }

    bool admit = true;
    bool take = true;
    std::function<void()> duringCheck;
    std::string seenProtocol;
    std::string seenPeer;
    std::string transferredClient;
    int transfers = 0;
    std::unique_ptr<ZNetObject> control;
    std::unique_ptr<ZNetObject> data;

protected:
    int CheckAcceptable(uint32_t protocolNumber, const std::string& protocolText, const std::string& clientText,
                             std::string& replyText) override
    {
        seenProtocol = std::to_string(protocolNumber) + " " + protocolText + " " + clientText;
        seenPeer = GetControlPeerAddress();
        replyText = admit ? "welcome" : "go away";
        if (duringCheck) duringCheck();
        if (admit) return 0;
        GetThreadErrorHandler()->SetRootError(93303, "refused");
        return 93303;
    }

    int TransferDoubleConnection(const std::string& clientText, std::unique_ptr<ZNetObject>& controlConnection,
                                      std::unique_ptr<ZNetObject>& dataConnection) override
    {
        transferredClient = clientText;
        ++transfers;
        if (!take) return 1;
        control = std::move(controlConnection);
        data = std::move(dataConnection);
        return 0;
    }
};

class AcceptorTest : public testing::Test {
protected:
    AcceptorTest()
        : controlReservation(Connector::ReservePort(controlPort)),
          dataReservation(Connector::ReservePort(dataPort)),
          acceptor(controlPort, dataPort, clock),
          client(controlPort, dataPort)
    {
    }

    void Listen()
    {
        ASSERT_EQ(acceptor.Start(), 0u);
        clock.Advance(std::chrono::milliseconds(kReopenMs + 1));
        ASSERT_EQ(acceptor.Go(), 0u);
        ASSERT_EQ(acceptor.GetState(), ZDoubleConnectionAcceptor::LISTENINGPRIMARY);
    }

    Connector::Pump Pump()
    {
        return [this] { lastResult = acceptor.Go(); };
    }

    // Goes until the acceptor reaches the state or the deadline passes.
    bool GoUntil(ZDoubleConnectionAcceptor::State state)
    {
        const auto end = SteadyClock::now() + kDeadline;
        while (SteadyClock::now() < end) {
            lastResult = acceptor.Go();
            if (acceptor.GetState() == state) return true;
        }
        return false;
    }

    // Goes until the owner has been handed the pair or the deadline passes.
    bool GoUntilHandedOver()
    {
        const int before = acceptor.transfers;
        const auto end = SteadyClock::now() + kDeadline;
        while (acceptor.transfers == before && SteadyClock::now() < end) lastResult = acceptor.Go();
        return acceptor.transfers != before;
    }

    std::optional<Connector::Accept> SendManifestAndReadAccept()
    {
        if (!client.ConnectControl()) return std::nullopt;
        if (!client.SendOnControl(Connector::ManifestFrame(7, "VTP", "<ClientIdentity/>", 2, 0))) return std::nullopt;
        return client.ReadAccept(Pump(), kDeadline);
    }

    ManualClock clock;
    uint16_t controlPort = 0;
    uint16_t dataPort = 0;
    UniqueFd controlReservation;  // keep both ports ours for the whole test
    UniqueFd dataReservation;
    TestAcceptor acceptor;
    Connector client;
    int lastResult = 0;
};

TEST_F(AcceptorTest, PairsAControlAndADataConnection)
{
    Listen();
    const auto accept = client.Handshake(7, "VTP", "<ClientIdentity/>", Pump());
    ASSERT_TRUE(accept.has_value());
    EXPECT_EQ(accept->errorText, "");
    EXPECT_EQ(accept->replyText, "welcome");
    EXPECT_EQ(accept->referenceNumber, 0);
    EXPECT_NE(accept->token, 0);
    EXPECT_EQ(acceptor.seenProtocol, "7 VTP <ClientIdentity/>");
    EXPECT_EQ(acceptor.seenPeer, "127.0.0.1");

    const auto end = SteadyClock::now() + kDeadline;
    while (!acceptor.data && SteadyClock::now() < end) EXPECT_EQ(acceptor.Go(), 0u);
    ASSERT_NE(acceptor.data, nullptr);
    EXPECT_EQ(acceptor.transferredClient, "<ClientIdentity/>");
    EXPECT_EQ(acceptor.GetState(), ZDoubleConnectionAcceptor::LISTENINGPRIMARY);

    // The pair carries messages: the owner answers on the data connection.
    ZMessageString hello("hello", 0);
    ASSERT_EQ(acceptor.data->Send(hello), 0u);
}

TEST_F(AcceptorTest, PairTheOwnerDoesNotTakeIsClosed)
{
    Listen();
    acceptor.take = false;
    ASSERT_TRUE(client.Handshake(7, "VTP", "<ClientIdentity/>", Pump()).has_value());
    EXPECT_TRUE(client.WaitControlClosed(Pump(), kDeadline));
    EXPECT_TRUE(client.WaitDataClosed(nullptr, kDeadline));
    EXPECT_EQ(acceptor.transferredClient, "<ClientIdentity/>");
    EXPECT_EQ(acceptor.GetState(), ZDoubleConnectionAcceptor::LISTENINGPRIMARY);
}

TEST_F(AcceptorTest, RefusedClientGetsTheErrorTreeAndIsClosed)
{
    Listen();
    acceptor.admit = false;
    const auto accept = SendManifestAndReadAccept();
    ASSERT_TRUE(accept.has_value());
    EXPECT_EQ(accept->errorText, "93303\xA7" "refused");
    EXPECT_EQ(accept->replyText, "go away");
    EXPECT_TRUE(client.WaitControlClosed(Pump(), kDeadline));
    EXPECT_EQ(acceptor.GetState(), ZDoubleConnectionAcceptor::LISTENINGPRIMARY);
}

TEST_F(AcceptorTest, SilentClientIsDroppedAfterTheNegotiationTime)
{
    Listen();
    ASSERT_TRUE(client.ConnectControl());
    ASSERT_TRUE(GoUntil(ZDoubleConnectionAcceptor::NEGOTIATINGPRIMARY));
    EXPECT_EQ(acceptor.Go(), 0u);
    EXPECT_EQ(acceptor.GetState(), ZDoubleConnectionAcceptor::NEGOTIATINGPRIMARY);
    clock.Advance(std::chrono::milliseconds(kNegotiationMs + 1));
    EXPECT_EQ(acceptor.Go(), 0u);
    EXPECT_EQ(acceptor.GetState(), ZDoubleConnectionAcceptor::LISTENINGPRIMARY);
    EXPECT_TRUE(client.WaitControlClosed(nullptr, kDeadline));
}

// A silent first connection does not hold a real client back for the whole
// negotiation time. The clock stands still here, so that time never runs out.
TEST_F(AcceptorTest, SilentConnectionDoesNotHoldARealClientBack)
{
    Listen();
    Connector silent(controlPort, dataPort);
    ASSERT_TRUE(silent.ConnectControl());
    ASSERT_TRUE(GoUntil(ZDoubleConnectionAcceptor::NEGOTIATINGPRIMARY));

    const auto accept = client.Handshake(7, "VTP", "<ClientIdentity/>", Pump());
    ASSERT_TRUE(accept.has_value());
    EXPECT_EQ(accept->errorText, "");
    const auto end = SteadyClock::now() + kDeadline;
    while (!acceptor.data && SteadyClock::now() < end) static_cast<void>(acceptor.Go());
    ASSERT_NE(acceptor.data, nullptr);
    EXPECT_EQ(acceptor.transferredClient, "<ClientIdentity/>");
}

TEST_F(AcceptorTest, SetAsideConnectionIsServedWhenItsManifestComes)
{
    Listen();
    acceptor.admit = false;
    Connector first(controlPort, dataPort);
    ASSERT_TRUE(first.ConnectControl());
    ASSERT_TRUE(GoUntil(ZDoubleConnectionAcceptor::NEGOTIATINGPRIMARY));
    Connector second(controlPort, dataPort);
    ASSERT_TRUE(second.ConnectControl());
    // The second speaks first: the first is set aside for it.
    ASSERT_TRUE(second.SendOnControl(Connector::ManifestFrame(7, "VTP", "<Second/>", 2, 0)));
    ASSERT_TRUE(second.ReadAccept(Pump(), kDeadline).has_value());
    EXPECT_EQ(acceptor.seenProtocol, "7 VTP <Second/>");

    // The first is taken up again when its manifest comes.
    ASSERT_TRUE(first.SendOnControl(Connector::ManifestFrame(7, "VTP", "<First/>", 2, 0)));
    ASSERT_TRUE(first.ReadAccept(Pump(), kDeadline).has_value());
    EXPECT_EQ(acceptor.seenProtocol, "7 VTP <First/>");
    EXPECT_TRUE(first.WaitControlClosed(Pump(), kDeadline));
    EXPECT_TRUE(second.WaitControlClosed(Pump(), kDeadline));

    // A silent one set aside for a speaking one goes when its own
    // negotiation time has passed.
    Connector silent(controlPort, dataPort);
    ASSERT_TRUE(silent.ConnectControl());
    ASSERT_TRUE(GoUntil(ZDoubleConnectionAcceptor::NEGOTIATINGPRIMARY));
    Connector speaking(controlPort, dataPort);
    ASSERT_TRUE(speaking.ConnectControl());
    ASSERT_TRUE(speaking.SendOnControl(Connector::ManifestFrame(7, "VTP", "<Speaking/>", 2, 0)));
    ASSERT_TRUE(speaking.ReadAccept(Pump(), kDeadline).has_value());
    clock.Advance(std::chrono::milliseconds(kNegotiationMs + 1));
    EXPECT_TRUE(silent.WaitControlClosed(Pump(), kDeadline));
}

// No control connection is dropped without a word, and the listen queue
// (backlog 5) is drained faster than one per handshake, so a burst of clients
// does not overflow it. Here one client is connected already, so every
// newcomer is refused, each with its answer.
TEST_F(AcceptorTest, BurstOfClientsIsAnsweredOneAfterTheOther)
{
    Listen();
    acceptor.admit = false;
    constexpr size_t kClients = 50;
    constexpr size_t kPerStep = 5;   // connections arriving between two steps: the backlog
    std::vector<std::unique_ptr<Connector>> clients;
    std::vector<int> connectedAt;
    std::vector<bool> spoke;
    // Each sends its manifest 0 to 50 ms after its connect, in a mixed order.
    const auto manifestDelay = [](size_t i) { return static_cast<int>((i * 37) % 51); };
    for (int ms = 0; ms < 120; ++ms) {
        for (size_t k = 0; k < kPerStep && clients.size() < kClients; ++k) {
            clients.push_back(std::make_unique<Connector>(controlPort, dataPort));
            ASSERT_TRUE(clients.back()->ConnectControlAtOnce()) << "client " << clients.size() - 1;
            connectedAt.push_back(ms);
            spoke.push_back(false);
        }
        for (size_t i = 0; i < clients.size(); ++i) {
            if (spoke[i] || ms < connectedAt[i] + manifestDelay(i)) continue;
            ASSERT_TRUE(clients[i]->SendOnControl(Connector::ManifestFrame(7, "VTP", "<ClientIdentity/>", 2, 0)));
            spoke[i] = true;
        }
        lastResult = acceptor.Go();
        clock.Advance(1ms);
    }
    ASSERT_EQ(std::count(spoke.begin(), spoke.end(), true), static_cast<long>(kClients));

    // Time goes on while the answers are read: one that came later than its
    // negotiation time would find its connection closed instead.
    const Connector::Pump pumpAndTick = [this] {
        lastResult = acceptor.Go();
        clock.Advance(1ms);
    };
    for (size_t i = 0; i < kClients; ++i) {
        SCOPED_TRACE(i);
        const auto accept = clients[i]->ReadAccept(pumpAndTick, kDeadline);
        ASSERT_TRUE(accept.has_value());
        EXPECT_EQ(accept->errorText, "93303\xA7" "refused");
    }
}

// Data connections are taken also while no client negotiates, and each goes
// when its own negotiation time has passed: silent ones do not fill the data
// port's listen queue and keep the clients' data connections out.
TEST_F(AcceptorTest, SilentDataConnectionsDoNotKeepClientsOut)
{
    Listen();
    std::vector<std::unique_ptr<Connector>> silent;
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        silent.push_back(std::make_unique<Connector>(controlPort, dataPort));
        ASSERT_TRUE(silent.back()->ConnectDataAtOnce());
        EXPECT_EQ(acceptor.Go(), 0);
        clock.Advance(200ms);
    }
    EXPECT_TRUE(silent.front()->WaitDataClosed(Pump(), kDeadline));
    clock.Advance(std::chrono::milliseconds(kNegotiationMs + 1));
    for (const auto& one : silent) EXPECT_TRUE(one->WaitDataClosed(Pump(), kDeadline));

    const auto accept = client.Handshake(7, "VTP", "<ClientIdentity/>", Pump());
    ASSERT_TRUE(accept.has_value());
    EXPECT_EQ(accept->errorText, "");
    const auto end = SteadyClock::now() + kDeadline;
    while (!acceptor.data && SteadyClock::now() < end) static_cast<void>(acceptor.Go());
    EXPECT_NE(acceptor.data, nullptr);
}

TEST_F(AcceptorTest, TokenFirstViolatesTheMetaprotocol)
{
    Listen();
    ASSERT_TRUE(client.ConnectControl());
    ASSERT_TRUE(client.SendOnControl(Connector::TokenFrame(1, 2)));
    EXPECT_TRUE(GoUntil(ZDoubleConnectionAcceptor::NEGOTIATINGPRIMARY));
    EXPECT_TRUE(client.WaitControlClosed(Pump(), kDeadline));
    EXPECT_EQ(lastResult, 142001u);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "142001");
    EXPECT_EQ(acceptor.GetState(), ZDoubleConnectionAcceptor::LISTENINGPRIMARY);
}

TEST_F(AcceptorTest, WrongTokenCostsOnlyTheDataConnection)
{
    Listen();
    const auto accept = SendManifestAndReadAccept();
    ASSERT_TRUE(accept.has_value());
    ASSERT_TRUE(client.ConnectData());
    ASSERT_TRUE(client.SendOnData(Connector::TokenFrame(static_cast<uint16_t>(accept->token + 1), 2)));
    EXPECT_TRUE(client.WaitDataClosed(Pump(), kDeadline));
    EXPECT_EQ(acceptor.GetState(), ZDoubleConnectionAcceptor::LISTENINGSECONDARY);
    EXPECT_EQ(acceptor.data, nullptr);

    ASSERT_TRUE(client.ConnectData());
    ASSERT_TRUE(client.SendOnData(Connector::TokenFrame(accept->token, 2)));
    const auto end = SteadyClock::now() + kDeadline;
    while (!acceptor.data && SteadyClock::now() < end) static_cast<void>(acceptor.Go());
    EXPECT_NE(acceptor.data, nullptr);
}

// Every data connection's token is read, not the oldest one's alone: one
// that never speaks does not keep the client's own token unread. The clock
// stands still here, so the negotiation time never runs out.
TEST_F(AcceptorTest, DataConnectionsThatAreNotTheClientsDoNotHoldItBack)
{
    Listen();
    const auto accept = SendManifestAndReadAccept();
    ASSERT_TRUE(accept.has_value());
    struct Stranger {
        const char* name;
        std::string bytes;   // what it sends after connecting
    };
    const Stranger strangers[] = {
        {"Silent", ""},
        {"HalfAToken", Connector::TokenFrame(accept->token, 2).substr(0, 5)},
        {"NotAToken", Connector::ManifestFrame(7, "VTP", "<Other/>", 2, 0)},
        {"WrongToken", Connector::TokenFrame(static_cast<uint16_t>(accept->token + 1), 2)},
        {"AlsoSilent", ""},
    };
    std::vector<std::unique_ptr<Connector>> connected;
    for (const Stranger& stranger : strangers) {
        SCOPED_TRACE(stranger.name);
        connected.push_back(std::make_unique<Connector>(controlPort, dataPort));
        ASSERT_TRUE(connected.back()->ConnectData());
        if (!stranger.bytes.empty()) {
            ASSERT_TRUE(connected.back()->SendOnData(stranger.bytes));
        }
    }
    ASSERT_TRUE(client.ConnectData());
    ASSERT_TRUE(client.SendOnData(Connector::TokenFrame(accept->token, 2)));

    const auto end = SteadyClock::now() + kDeadline;
    while (!acceptor.data && SteadyClock::now() < end) static_cast<void>(acceptor.Go());
    ASSERT_NE(acceptor.data, nullptr);
    EXPECT_EQ(acceptor.transferredClient, "<ClientIdentity/>");
    EXPECT_EQ(acceptor.GetState(), ZDoubleConnectionAcceptor::LISTENINGPRIMARY);
    // The strangers still waiting go when their own time has passed.
    clock.Advance(std::chrono::milliseconds(kNegotiationMs + 1));
    for (size_t i = 0; i < connected.size(); ++i) {
        SCOPED_TRACE(strangers[i].name);
        EXPECT_TRUE(connected[i]->WaitDataClosed(Pump(), kDeadline));
    }

    Connector next(controlPort, dataPort);
    EXPECT_TRUE(next.Handshake(7, "VTP", "<Next/>", Pump()).has_value());
}

// A data connection that comes before its client has read the accept is kept,
// and the token the client sends on it later is read.
TEST_F(AcceptorTest, DataConnectionOpenedBeforeTheAcceptIsPaired)
{
    Listen();
    ASSERT_TRUE(client.ConnectControl());
    ASSERT_TRUE(client.ConnectData());
    EXPECT_EQ(acceptor.Go(), 0);   // both leave their listen queues before the manifest
    ASSERT_TRUE(client.SendOnControl(Connector::ManifestFrame(7, "VTP", "<Early/>", 2, 0)));
    const auto accept = client.ReadAccept(Pump(), kDeadline);
    ASSERT_TRUE(accept.has_value());
    EXPECT_EQ(accept->errorText, "");
    ASSERT_TRUE(client.SendOnData(Connector::TokenFrame(accept->token, 2)));
    ASSERT_TRUE(GoUntilHandedOver());
    EXPECT_EQ(acceptor.transferredClient, "<Early/>");
    EXPECT_NE(acceptor.data, nullptr);
}

// A waiting client's negotiation time starts with its turn, not when it
// leaves the listen queue: behind a client that was admitted and never opened
// its data connection, the clients that came meanwhile get their whole time.
TEST_F(AcceptorTest, ClientsBehindAStalledOneGetTheirWholeTurn)
{
    Listen();
    ASSERT_TRUE(SendManifestAndReadAccept().has_value());   // admitted; its data connection never comes
    ASSERT_EQ(acceptor.GetState(), ZDoubleConnectionAcceptor::LISTENINGSECONDARY);

    constexpr size_t kWaiting = 5;
    std::vector<std::unique_ptr<Connector>> waiting;
    std::vector<std::string> names;
    for (size_t i = 0; i < kWaiting; ++i) {
        names.push_back("<Client" + std::to_string(i) + "/>");
        waiting.push_back(std::make_unique<Connector>(controlPort, dataPort));
        ASSERT_TRUE(waiting.back()->ConnectControl());
        ASSERT_TRUE(waiting.back()->SendOnControl(Connector::ManifestFrame(7, "VTP", names.back(), 2, 0)));
        EXPECT_EQ(acceptor.Go(), 0);   // takes it from the listen queue
        clock.Advance(1ms);
    }
    // The stalled client's time runs out while the others wait.
    clock.Advance(std::chrono::milliseconds(kNegotiationMs));
    EXPECT_TRUE(client.WaitControlClosed(Pump(), kDeadline));

    // One turn after the other, in the order the acceptor takes them up; in
    // each nearly the whole negotiation time passes before the token.
    std::vector<std::string> handedOver;
    std::vector<bool> done(kWaiting, false);
    const auto end = SteadyClock::now() + kDeadline * kWaiting;
    while (handedOver.size() < kWaiting && SteadyClock::now() < end) {
        for (size_t i = 0; i < kWaiting; ++i) {
            if (done[i]) continue;
            const auto accept = waiting[i]->ReadAccept(Pump(), 5ms);
            if (!accept) continue;
            SCOPED_TRACE(names[i]);
            done[i] = true;
            EXPECT_EQ(accept->errorText, "");
            clock.Advance(std::chrono::milliseconds(kNegotiationMs - 1));
            ASSERT_TRUE(waiting[i]->ConnectData());
            ASSERT_TRUE(waiting[i]->SendOnData(Connector::TokenFrame(accept->token, 2)));
            ASSERT_TRUE(GoUntilHandedOver());
            handedOver.push_back(acceptor.transferredClient);
            EXPECT_EQ(handedOver.back(), names[i]);
        }
    }
    std::sort(handedOver.begin(), handedOver.end());
    EXPECT_EQ(handedOver, names);
}

TEST_F(AcceptorTest, TokenAfterTheNegotiationTimeIsTooLate)
{
    Listen();
    const auto accept = SendManifestAndReadAccept();
    ASSERT_TRUE(accept.has_value());
    clock.Advance(std::chrono::milliseconds(kNegotiationMs + 1));
    ASSERT_TRUE(client.ConnectData());
    ASSERT_TRUE(client.SendOnData(Connector::TokenFrame(accept->token, 2)));
    EXPECT_TRUE(client.WaitControlClosed(Pump(), kDeadline));
    EXPECT_EQ(acceptor.GetState(), ZDoubleConnectionAcceptor::LISTENINGPRIMARY);
    EXPECT_EQ(acceptor.data, nullptr);
}

TEST_F(AcceptorTest, ClientClosingMidFrameLeavesTheListenerUp)
{
    Listen();
    ASSERT_TRUE(client.ConnectControl());
    const std::string manifest = Connector::ManifestFrame(7, "VTP", "<ClientIdentity/>", 2, 0);
    ASSERT_TRUE(client.SendOnControl(manifest.substr(0, 5)));
    ASSERT_TRUE(GoUntil(ZDoubleConnectionAcceptor::NEGOTIATINGPRIMARY));
    client.CloseControl();
    EXPECT_TRUE(GoUntil(ZDoubleConnectionAcceptor::LISTENINGPRIMARY));
    EXPECT_EQ(lastResult, 142000u);

    // Still listening: the next client is served at once.
    Connector next(controlPort, dataPort);
    EXPECT_TRUE(next.Handshake(7, "VTP", "<ClientIdentity/>", Pump()).has_value());
}

// A client that vanishes before its accept goes out leaves both ports
// listening.
TEST_F(AcceptorTest, ClientVanishingBeforeItsAcceptLeavesTheListenerUp)
{
    Listen();
    acceptor.duringCheck = [this] { client.AbortControl(); };
    ASSERT_TRUE(client.ConnectControl());
    ASSERT_TRUE(client.SendOnControl(Connector::ManifestFrame(7, "VTP", "<ClientIdentity/>", 2, 0)));
    ASSERT_TRUE(GoUntil(ZDoubleConnectionAcceptor::NEGOTIATINGPRIMARY));
    EXPECT_TRUE(GoUntil(ZDoubleConnectionAcceptor::LISTENINGPRIMARY));
    EXPECT_EQ(lastResult, 142000u);

    acceptor.duringCheck = nullptr;
    Connector next(controlPort, dataPort);
    EXPECT_TRUE(next.Handshake(7, "VTP", "<ClientIdentity/>", Pump()).has_value());
}

TEST_F(AcceptorTest, OpensThePortsOnlyAfterTheReopenInterval)
{
    ASSERT_EQ(acceptor.Start(), 0u);
    EXPECT_EQ(acceptor.Start(), 0u);
    clock.Advance(std::chrono::milliseconds(kReopenMs));
    EXPECT_EQ(acceptor.Go(), 0u);
    EXPECT_EQ(acceptor.GetState(), ZDoubleConnectionAcceptor::OPENING);
    EXPECT_FALSE(client.ConnectControl());
    clock.Advance(1ms);
    EXPECT_EQ(acceptor.Go(), 0u);
    EXPECT_TRUE(client.ConnectControl());
}

TEST_F(AcceptorTest, BusyDataPortKeepsTryingOncePerInterval)
{
    // Something else listens on the data port.
    uint16_t otherPort = 0;
    const UniqueFd otherReservation = Connector::ReservePort(otherPort);
    TestAcceptor other(dataPort, otherPort, clock);
    ASSERT_EQ(other.Start(), 0u);
    clock.Advance(std::chrono::milliseconds(kReopenMs + 1));
    ASSERT_EQ(other.Go(), 0u);

    ASSERT_EQ(acceptor.Start(), 0u);
    ASSERT_EQ(acceptor.Go(), 0u);
    EXPECT_EQ(acceptor.GetState(), ZDoubleConnectionAcceptor::OPENING);
    clock.Advance(std::chrono::milliseconds(kReopenMs + 1));
    EXPECT_EQ(acceptor.Go(), 142002u);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "4018:4204:142006:142002");
    EXPECT_EQ(acceptor.GetState(), ZDoubleConnectionAcceptor::OPENING);
    EXPECT_EQ(acceptor.Go(), 0u);
    EXPECT_FALSE(client.ConnectControl());  // the control port was closed again
}

TEST_F(AcceptorTest, ListensOnTheBindAddressOnly)
{
    struct BindCase {
        const char* address;
        bool opens;
        const char* errors;
    };
    for (const BindCase& bind : {BindCase{"127.0.0.1", true, ""}, BindCase{"127.0.0.2", false, ""},
                                 BindCase{"localhost", false, "4004:4204:142005:142002"}}) {
        SCOPED_TRACE(bind.address);
        TestAcceptor bound(controlPort, dataPort, clock, bind.address);
        ASSERT_EQ(bound.Start(), 0u);
        clock.Advance(std::chrono::milliseconds(kReopenMs + 1));
        const int result = bound.Go();
        if (std::string(bind.errors).empty()) {
            EXPECT_EQ(result, 0);
        } else {
            EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), bind.errors);
        }
        // A client of 127.0.0.1 reaches only an acceptor bound there or everywhere.
        Connector local(controlPort, dataPort);
        EXPECT_EQ(local.ConnectControl(), bind.opens);
    }
}

TEST_F(AcceptorTest, StopDropsEverythingHeld)
{
    Listen();
    const auto accept = SendManifestAndReadAccept();
    ASSERT_TRUE(accept.has_value());
    ASSERT_TRUE(client.ConnectData());
    ASSERT_TRUE(GoUntil(ZDoubleConnectionAcceptor::NEGOTIATINGSECONDARY));
    acceptor.Stop();
    EXPECT_EQ(acceptor.GetState(), ZDoubleConnectionAcceptor::IDLE);
    EXPECT_TRUE(client.WaitControlClosed(nullptr, kDeadline));
    EXPECT_TRUE(client.WaitDataClosed(nullptr, kDeadline));
    Connector late(controlPort, dataPort);
    EXPECT_FALSE(late.ConnectControl());
}

}  // namespace
