#include "link/ZPyloConnectionClient.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/ManualClock.h"
#include "link/ZMessagePyloClient2PyloServer.h"
#include "link/ZMessagePyloServer2PyloClient.h"
#include "link/testsupport/FakePyloService.h"
#include "link/testsupport/RecordingOwner.h"
#include "link/testsupport/SimulatedService.h"
#include "link/testsupport/WireBytes.h"
#include "net/ZNetObject.h"
#include "net/testsupport/LoopbackSocket.h"

namespace {

using linktest::FakePyloService;
using linktest::Hex;
using linktest::ToHex;
using namespace std::chrono_literals;

constexpr const char* kAnyLocal = "127.0.0.1";
using linktest::kHostMask;
using linktest::kNoNetwork;

// Lets the client handle events until the condition holds or a generous
// deadline has passed.
bool PumpUntil(ZPyloConnectionClient& client, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + linktest::kGenerousDeadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        BestEffort(client.HandleEvents());
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Passes until one gives a result other than 0, which it keeps. Only these
// passes run: a pass of PumpUntil's own would take the result and drop it.
bool PassUntilResult(ZPyloConnectionClient& client, int& result)
{
    const auto deadline = std::chrono::steady_clock::now() + linktest::kGenerousDeadline;
    while ((result = client.HandleEvents()) == 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

struct ConnectedClient : testing::Test {
    void SetUp() override
    {
        ASSERT_EQ(client->ConnectToServer(kAnyLocal, kHostMask, &found, kNoNetwork, kHostMask), 0)
            << GetThreadErrorHandler()->GetErrorCodeList();
        ASSERT_TRUE(service.WaitForReceived(1424));
    }

    static ZPyloConnectionClient::Options ShortReplies(ZPyloConnectionClient::Options options)
    {
        options.replyTimeoutMs = 300;
        return options;
    }

    FakePyloService service;
    linktest::RecordingOwner owner;
    std::unique_ptr<ZPyloConnectionClient> client =
        std::make_unique<ZPyloConnectionClient>(&owner, ShortReplies(service.ClientOptions()));
    std::string found;
};

TEST_F(ConnectedClient, FindsTheServiceAndHandsItItsDescription)
{
    EXPECT_EQ(found, "127.0.0.1");
    EXPECT_EQ(client->GetState(), ZPyloConnectionClient::CONNECTED);
    EXPECT_NE(client->GetCommandConnection(), nullptr);
    EXPECT_NE(client->GetDataConnection(), nullptr);
    // Handshake version 2, protocol version 2, revision "3.1", the description, an empty text.
    const std::string manifest = service.LastPayload(1422);
    EXPECT_EQ(ToHex(manifest.substr(0, 13)), "02 00 00 00 02 00 00 00 03 00 33 2e 31");
    EXPECT_NE(manifest.find("<ApplicationIdentifier>2600</ApplicationIdentifier>"), std::string::npos);
    EXPECT_NE(manifest.find("<ClientVersion>3.1.3</ClientVersion>"), std::string::npos);
    EXPECT_EQ(ToHex(manifest.substr(manifest.size() - 2)), "00 00");
}

TEST_F(ConnectedClient, RequestsReturnOnceAcknowledgedAndResultsFollow)
{
    ASSERT_EQ(client->SubscribeToNotifications(1, 0), 0);
    EXPECT_EQ(ToHex(service.LastPayload(1383)), "00 00 01 00 00 00");
    ASSERT_EQ(client->QueueInputActionArm(7, 3), 0);
    EXPECT_EQ(ToHex(service.LastPayload(1392)), "03 00 07 00");
    ASSERT_EQ(client->QueueGlobalActionInitialise("<Initialisation/>", 4), 0);
    ASSERT_TRUE(PumpUntil(*client, [&] { return owner.results.size() == 2 && !owner.states.empty(); }));
    EXPECT_EQ(owner.states, std::vector<uint16_t>{2});
    EXPECT_EQ(client->GetPyloState(), 2);
    EXPECT_EQ(owner.results[0].requestId, 3);
    EXPECT_EQ(owner.results[0].code, 0);
    EXPECT_EQ(owner.results[1].requestId, 4);
    EXPECT_EQ(owner.results[1].document, "<Result/>");
}

// A set-up that grows past one frame of the command connection (image
// mode's LEDs each add to it) is refused before anything is sent, with the
// two sizes in words: before, the send's own error ("The encoded message
// exceeds the send buffer size") told the user nothing. The sizes come from
// the message's own encoding, which the send checks too.
TEST_F(ConnectedClient, ASetUpLargerThanOneFrameIsRefusedWithBothSizes)
{
    // Text that does not compress, so that its frame grows with its length;
    // the longest prefix that still fits one frame, and one character more.
    const uint32_t limit = service.ClientOptions().connector.primaryBufferSize;
    const auto frameOf = [](const std::string& text) {
        return ZMessagePyloClient2PyloServer_queueGlobalActionInitialise(5, text).GetEncodedSize() +
               uint64_t{ZNetObject::kHeaderSize};
    };
    std::string noise;
    uint32_t seed = 12345;
    while (noise.size() < 2 * size_t{limit}) {
        seed = seed * 1103515245u + 12345u;
        noise += static_cast<char>('!' + (seed >> 16) % 90);
    }
    ASSERT_GT(frameOf(noise), limit);
    size_t fits = 0;
    size_t refused = noise.size();
    while (refused - fits > 1) {
        const size_t middle = fits + (refused - fits) / 2;
        (frameOf(noise.substr(0, middle)) <= limit ? fits : refused) = middle;
    }
    const std::string largest = noise.substr(0, fits);
    const std::string setup = noise.substr(0, refused);

    EXPECT_EQ(client->QueueGlobalActionInitialise(setup, 5),
              ZPYLOCONNECTIONCLIENT_QUEUEGLOBALACTIONINITIALISE_SETUPTOOLARGE);
    const ZErrorHandler& errors = *GetThreadErrorHandler();
    EXPECT_EQ(errors.GetErrorCodeList(), "134427");
    EXPECT_NE(errors.GetRootErrorText().find("$setupBytes=\"" + std::to_string(frameOf(setup)) + "\""),
              std::string::npos)
        << errors.GetRootErrorText();
    EXPECT_NE(errors.GetRootErrorText().find("$limitBytes=\"" + std::to_string(limit) + "\""), std::string::npos);
    EXPECT_EQ(client->GetState(), ZPyloConnectionClient::CONNECTED);

    ASSERT_EQ(client->QueueGlobalActionInitialise(largest, 6), 0) << GetThreadErrorHandler()->GetErrorCodeList();
    ASSERT_TRUE(service.WaitForReceived(1388));
    const std::vector<uint16_t> received = service.Received();
    EXPECT_EQ(std::count(received.begin(), received.end(), uint16_t{1388}), 1) << "the larger set-up was never sent";
}

TEST_F(ConnectedClient, ARequestWithoutAcknowledgmentTimesOutAndALateOneIsNotTakenForTheNext)
{
    FakePyloService::Script silent;
    silent.acknowledge = false;
    silent.answerRequests = false;
    service.SetScript(silent);
    EXPECT_EQ(client->QueueGlobalActionResume(1), 134415);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "17003:134415");
    EXPECT_EQ(client->GetState(), ZPyloConnectionClient::CONNECTED);

    // The acknowledgment of the first request comes late, just before the
    // second request, which the service does not acknowledge either.
    service.SendOnCommand(1365, service.LastSequence(1389), "");
    EXPECT_EQ(client->QueueGlobalActionResume(2), 134415);

    service.SetScript(FakePyloService::Script());
    EXPECT_EQ(client->QueueGlobalActionResume(3), 0);
}

TEST_F(ConnectedClient, AWaitForTrafficOnClosedTransportsReturnsForThePassThatFindsThem)
{
    // Transports that closed before a pass noticed leave nothing to poll; the
    // wait must hand back to that pass, not report that nothing can arrive
    // (its caller would then sleep out its whole wait).
    for (ZNetObject* connection : {client->GetCommandConnection(), client->GetDataConnection()}) {
        dynamic_cast<ZNetObjectEthernet&>(*connection).Close();
    }
    EXPECT_TRUE(client->WaitForTraffic(60000));
    EXPECT_EQ(client->HandleEvents(), ZPYLOCONNECTIONCLIENT_HANDLEEVENTS);
    EXPECT_EQ(client->GetState(), ZPyloConnectionClient::IDLE);
    EXPECT_FALSE(client->WaitForTraffic(60000));   // nothing left to wait on
}

TEST_F(ConnectedClient, VerifyConnectionThatTimesOutFallsBackToIdle)
{
    EXPECT_EQ(client->VerifyConnection(), 0);
    FakePyloService::Script silent;
    silent.acknowledge = false;
    service.SetScript(silent);
    EXPECT_EQ(client->VerifyConnection(), 134406);
    EXPECT_EQ(client->GetState(), ZPyloConnectionClient::IDLE);
    EXPECT_EQ(client->GetPyloState(), 6);
    EXPECT_EQ(client->GetCommandConnection(), nullptr);
}

TEST_F(ConnectedClient, ALostConnectionIsFoundByTheNextPass)
{
    service.DropConnections();
    int result = 0;
    ASSERT_TRUE(PassUntilResult(*client, result));
    EXPECT_EQ(result, 134401);
    EXPECT_EQ(client->GetState(), ZPyloConnectionClient::IDLE);
    EXPECT_EQ(client->GetDataConnection(), nullptr);
    EXPECT_EQ(client->GetPyloState(), 6);
}

// Writing to a connection whose peer is gone gives an error, never SIGPIPE
// (which would end this test binary).
TEST_F(ConnectedClient, SendingToAVanishedServiceFailsQuietly)
{
    service.DropConnections();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    int result = 0;
    while (result == 0 && std::chrono::steady_clock::now() < deadline) result = client->DumpCoreLogs("after the end");
    EXPECT_EQ(result, 134421);
}

TEST_F(ConnectedClient, TheServicesDisconnectEndsTheConnection)
{
    service.SendOnCommand(1364, 0, "");
    ASSERT_TRUE(PumpUntil(*client, [&] { return client->GetState() == ZPyloConnectionClient::IDLE; }));
    EXPECT_EQ(client->GetCommandConnection(), nullptr);
}

// A cycle of one scalar value on the data connection.
void SendCycle(FakePyloService& service, double value)
{
    std::string payload;
    linktest::AppendU16(payload, 7);
    linktest::AppendU32(payload, 0);
    linktest::AppendU16(payload, 1);   // one sample
    linktest::AppendU16(payload, 1);   // of one value
    linktest::AppendU16(payload, 1);   // payload only
    payload += '\x01';
    linktest::AppendF64(payload, value);
    service.SendOnData(1373, 0, payload);
}

// A press of the probe's buttons: a feedback text on channel 2 of the command connection.
void SendPress(FakePyloService& service, const std::string& text)
{
    std::string payload;
    linktest::AppendU16(payload, 7);
    linktest::AppendU32(payload, 2);
    linktest::AppendText(payload, text);
    service.SendOnCommand(1374, 0, payload);
}

// A cycle, then a press; returns once both can be read.
void SendCycleThenPress(FakePyloService& service, ZPyloConnectionClient& client, double value, const std::string& text)
{
    SendCycle(service, value);
    SendPress(service, text);
    ASSERT_TRUE(client.GetCommandConnection()->WaitReadable(5000));
    ASSERT_TRUE(client.GetDataConnection()->WaitReadable(5000));
}

TEST_F(ConnectedClient, DeliversQueuedCyclesInArrivalOrder)
{
    for (uint16_t i = 0; i < 3; ++i) SendCycle(service, i);
    ASSERT_TRUE(PumpUntil(*client, [&] { return owner.cycles.size() == 3; }));
    EXPECT_EQ(owner.cycles, (std::vector<std::vector<double>>{{0.0}, {1.0}, {2.0}}));
}

// The service sends a cycle, then a press, then a state change; a request
// sent after them is acknowledged after them: the press comes in while the
// request waits, the cycle waits on the data connection. The press acts
// after the cycle, in the next pass; the state change acts at once, as the
// request's wait goes.
TEST_F(ConnectedClient, APressThatCameWhileARequestWaitedActsAfterTheCyclesSentBeforeIt)
{
    SendCycle(service, 1.0);
    SendPress(service, "11");
    service.SendOnCommand(1371, 0, std::string("\x02\x00", 2));   // Ready
    ASSERT_TRUE(client->GetCommandConnection()->WaitReadable(5000));
    ASSERT_TRUE(client->GetDataConnection()->WaitReadable(5000));
    ASSERT_EQ(client->QueueGlobalActionResume(1), 0) << GetThreadErrorHandler()->GetErrorCodeList();
    EXPECT_TRUE(owner.arrivals.empty());
    EXPECT_EQ(owner.states, std::vector<uint16_t>{2});
    EXPECT_EQ(client->HandleEvents(), 0) << GetThreadErrorHandler()->GetErrorCodeList();
    EXPECT_EQ(owner.arrivals, (std::vector<std::string>{"cycle 1", "feedback 11"}));
}

// Waits until what has come on the connection has passed the place.
bool ArrivedPast(ZNetObject& connection, uint64_t place)
{
    for (int tries = 0; tries < 5000 && connection.GetArrivedPlace() <= place; ++tries) {
        static_cast<void>(connection.WaitReadable(1));
    }
    return connection.GetArrivedPlace() > place;
}

// The client's thread waits on something else (a companion's
// acknowledgement) and only notes what comes, as such a wait does: the
// service sends two cycles, a press, then two more cycles. The passes
// take the press after the two cycles that came before it and before the
// two that came after it, though all four wait on the data connection
// when the first begins.
TEST_F(ConnectedClient, APressThatCameDuringAnotherWaitActsBetweenTheCyclesAroundIt)
{
    ZNetObject& data = *client->GetDataConnection();
    ZNetObject& command = *client->GetCommandConnection();
    const auto sendCycle = [&](double value) {
        const uint64_t before = data.GetArrivedPlace();
        SendCycle(service, value);
        ASSERT_TRUE(ArrivedPast(data, before));
        client->NoteArrivals();
    };
    sendCycle(1.0);
    sendCycle(2.0);
    const uint64_t before = command.GetArrivedPlace();
    SendPress(service, "11");
    ASSERT_TRUE(ArrivedPast(command, before));
    client->NoteArrivals();
    sendCycle(3.0);
    sendCycle(4.0);
    EXPECT_TRUE(owner.arrivals.empty());
    ASSERT_TRUE(PumpUntil(*client, [&] { return owner.arrivals.size() == 5; }));
    EXPECT_EQ(owner.arrivals,
              (std::vector<std::string>{"cycle 1", "cycle 2", "feedback 11", "cycle 3", "cycle 4"}));
}

// The reaction to a press takes long (a companion that does not answer):
// meanwhile the service sends a cycle, then the next press. The next press
// acts after that cycle.
TEST_F(ConnectedClient, APressAfterASlowReactionActsAfterTheCyclesThatCameMeanwhile)
{
    owner.onFeedback = [&] {
        if (owner.feedback.size() != 1) return;
        SendCycleThenPress(service, *client, 2.0, "1");
    };
    SendPress(service, "11");
    ASSERT_TRUE(PumpUntil(*client, [&] { return owner.arrivals.size() == 3; }));
    EXPECT_EQ(owner.arrivals, (std::vector<std::string>{"feedback 11", "cycle 2", "feedback 1"}));
}

// The reaction to a press sends a request; while it waits, the service
// sends a cycle, then the next press, which is held. The held press acts
// in the same pass, after that cycle.
TEST_F(ConnectedClient, APressHeldWhileAReactionsRequestWaitedActsAfterTheCyclesSentBeforeIt)
{
    owner.onFeedback = [&] {
        if (owner.feedback.size() != 1) return;
        SendCycleThenPress(service, *client, 3.0, "1");
        ASSERT_EQ(client->QueueGlobalActionResume(1), 0) << GetThreadErrorHandler()->GetErrorCodeList();
        EXPECT_EQ(owner.arrivals.size(), 1u);
    };
    SendPress(service, "11");
    ASSERT_TRUE(client->GetCommandConnection()->WaitReadable(5000));
    EXPECT_EQ(client->HandleEvents(), 0) << GetThreadErrorHandler()->GetErrorCodeList();
    EXPECT_EQ(owner.arrivals, (std::vector<std::string>{"feedback 11", "cycle 3", "feedback 1"}));
}

// A press held while a request waited is all there is to take in: a wait
// for traffic returns at once rather than sleep until the service sends
// again (the bound is ten minutes; a wait that lasts half of it slept).
TEST_F(ConnectedClient, APressHeldWhileARequestWaitedEndsTheNextWaitForTraffic)
{
    FakePyloService::Script acknowledgeOnly;
    acknowledgeOnly.answerRequests = false;
    service.SetScript(acknowledgeOnly);
    SendPress(service, "11");
    ASSERT_TRUE(client->GetCommandConnection()->WaitReadable(5000));
    ASSERT_EQ(client->QueueGlobalActionResume(1), 0) << GetThreadErrorHandler()->GetErrorCodeList();
    ASSERT_TRUE(owner.arrivals.empty());
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(client->WaitForTraffic(600000));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 300s);
    EXPECT_EQ(client->HandleEvents(), 0) << GetThreadErrorHandler()->GetErrorCodeList();
    EXPECT_EQ(owner.arrivals, std::vector<std::string>{"feedback 11"});
}

TEST_F(ConnectedClient, RefusesACycleWithAnUnknownValueTypeAndGoesOn)
{
    const auto cycle = [](uint8_t secondType) {
        std::string payload;
        linktest::AppendU16(payload, 7);
        linktest::AppendU32(payload, 0);
        linktest::AppendU16(payload, 1);   // one sample
        linktest::AppendU16(payload, 2);   // of two values
        linktest::AppendU16(payload, 1);   // payload only
        payload += '\x01';
        linktest::AppendF64(payload, 5.0);
        payload += static_cast<char>(secondType);
        linktest::AppendF64(payload, 6.0);
        return payload;
    };
    service.SendOnData(1373, 0, cycle(7));
    int result = 0;
    ASSERT_TRUE(PassUntilResult(*client, result));
    EXPECT_EQ(result, 134401);
    EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(137304)) << GetThreadErrorHandler()->GetErrorCodeList();
    EXPECT_TRUE(owner.cycles.empty());
    EXPECT_EQ(client->GetState(), ZPyloConnectionClient::CONNECTED);

    service.SendOnData(1373, 0, cycle(1));
    ASSERT_TRUE(PumpUntil(*client, [&] { return owner.cycles.size() == 1; }));
    EXPECT_EQ(owner.cycles[0], (std::vector<double>{5.0, 6.0}));
}

TEST_F(ConnectedClient, ConnectingAgainIsRefusedAndChangesNothing)
{
    EXPECT_EQ(client->ConnectToServer(kAnyLocal, kHostMask, nullptr, kNoNetwork, kHostMask), 134405);
    EXPECT_EQ(client->GetState(), ZPyloConnectionClient::CONNECTED);
}

TEST_F(ConnectedClient, LeavingForConnectingClosesBothConnections)
{
    EXPECT_EQ(client->ChangeState(ZPyloConnectionClient::CONNECTING), 0);
    EXPECT_EQ(client->GetCommandConnection(), nullptr);
    EXPECT_EQ(client->GetDataConnection(), nullptr);
    EXPECT_EQ(client->QueueInputActionArm(7, 1), 134422);   // nothing is sent while Connecting
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "134422");
}

TEST_F(ConnectedClient, DisconnectSendsItsMessageAndFallsBackToIdle)
{
    EXPECT_EQ(client->DisconnectFromServer(), 0);
    EXPECT_EQ(client->GetState(), ZPyloConnectionClient::IDLE);
    EXPECT_TRUE(service.WaitForReceived(1381));
    EXPECT_EQ(client->DisconnectFromServer(), 0);   // Idle: nothing to do
}

TEST_F(ConnectedClient, ADisconnectTakenInANestedPassEndsTheConnectionAfterTheOutermost)
{
    std::vector<int> statesSeenInside;
    owner.onStateChange = [&] {
        BestEffort(client->HandleEvents());   // takes in the disconnect that follows the state change
        statesSeenInside.push_back(client->GetState());
    };
    std::string ready;
    linktest::AppendU16(ready, 2);
    service.SendOnCommand(1371, 0, ready);
    service.SendOnCommand(1364, 0, "");
    ASSERT_TRUE(PumpUntil(*client, [&] { return client->GetState() == ZPyloConnectionClient::IDLE; }));
    ASSERT_FALSE(statesSeenInside.empty());
    for (int state : statesSeenInside) EXPECT_EQ(state, ZPyloConnectionClient::CONNECTED);
}

TEST(ZPyloConnectionClient, AFailedDiscoveryStepLeavesTheClientConnecting)
{
    ManualClock clock;
    linktest::RecordingOwner owner;
    ZPyloConnectionClient::Options options;
    options.connector.scanAddress = "not an address";
    options.connector.replyGroup.clear();
    options.connector.routerHelperEnabled = false;
    options.connector.clock = clock.Clock();
    ZPyloConnectionClient client(&owner, options);
    ASSERT_EQ(client.ChangeState(ZPyloConnectionClient::CONNECTING), 0);
    for (int pass = 0; pass < 4; ++pass) {
        clock.Advance(4s);
        EXPECT_EQ(client.HandleEvents(), 0);
        EXPECT_EQ(client.GetState(), ZPyloConnectionClient::CONNECTING);
    }
    EXPECT_TRUE(GetThreadErrorHandler()->ContainsModule(1421)) << GetThreadErrorHandler()->GetErrorCodeList();
}

TEST(ZPyloConnectionClient, GivesUpWhenNoServiceAnswers)
{
    ManualClock clock;
    linktest::RecordingOwner owner;
    const int silent = loopback::BindLoopback(SOCK_DGRAM, 0);   // takes echo requests, never answers
    FakePyloService unused;                                        // only for its option layout
    ZPyloConnectionClient::Options options = unused.ClientOptions();
    options.connector.scanPort = loopback::BoundPort(silent);
    options.connector.clock = clock.Clock();
    options.connectStepMs = 100;
    ZPyloConnectionClient client(&owner, options);
    EXPECT_EQ(client.ConnectToServer(kAnyLocal, kHostMask, nullptr, kNoNetwork, kHostMask), 134426);
    EXPECT_EQ(client.GetState(), ZPyloConnectionClient::IDLE);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "134426");
    ::close(silent);
}

TEST(ZPyloConnectionClient, IgnoresAServiceInTheExcludedNetwork)
{
    FakePyloService service;
    linktest::RecordingOwner owner;
    ZPyloConnectionClient::Options options = service.ClientOptions();
    options.connectTimeoutMs = 800;
    ZPyloConnectionClient client(&owner, options);
    EXPECT_EQ(client.ConnectToServer(kAnyLocal, kHostMask, nullptr, "127.0.0.0", "255.0.0.0"), 134426);
    EXPECT_TRUE(service.WaitForReceived(1360));   // it was asked, and answered
    for (uint16_t id : service.Received()) EXPECT_NE(id, 1422);   // but never connected to
}

TEST(ZPyloConnectionClient, ARefusingServiceIsNotConnected)
{
    FakePyloService::Script refusing;
    refusing.refusal = "5\xA7" "too many clients";
    FakePyloService service(refusing);
    linktest::RecordingOwner owner;
    ZPyloConnectionClient::Options options = service.ClientOptions();
    options.connectTimeoutMs = 800;
    ZPyloConnectionClient client(&owner, options);
    EXPECT_EQ(client.ConnectToServer(kAnyLocal, kHostMask, nullptr, kNoNetwork, kHostMask), 134426);
    EXPECT_TRUE(service.WaitForReceived(1422));
    for (uint16_t id : service.Received()) EXPECT_NE(id, 1424);
    EXPECT_EQ(client.GetState(), ZPyloConnectionClient::IDLE);
}

TEST(ZPyloConnectionClient, AClosingHandlerLeavesTheRequestItInterruptsItsObjects)
{
    // A state change waits ahead of the acknowledgement of a request, and its
    // handler closes the connections while the request still waits in the
    // command connection's message handler. The handler outlives the wait,
    // which still reads its reply list.
    using Close = std::function<void(ZPyloConnectionClient&, FakePyloService&)>;
    const std::pair<const char*, Close> cases[] = {
        {"Disconnect", [](ZPyloConnectionClient& client, FakePyloService&) {
             EXPECT_EQ(client.DisconnectFromServer(), 0);
         }},
        {"NestedPassFindsTheConnectionLost", [](ZPyloConnectionClient& client, FakePyloService& service) {
             service.DropConnections();
             ASSERT_TRUE(client.GetDataConnection()->WaitReadable(5000));
             EXPECT_EQ(client.HandleEvents(), ZPYLOCONNECTIONCLIENT_HANDLEEVENTS);
         }},
    };
    for (const auto& [name, close] : cases) {
        SCOPED_TRACE(name);
        FakePyloService service;
        linktest::RecordingOwner owner;
        ZPyloConnectionClient client(&owner, service.ClientOptions());
        ASSERT_EQ(client.ConnectToServer(kAnyLocal, kHostMask, nullptr, kNoNetwork, kHostMask), 0)
            << GetThreadErrorHandler()->GetErrorCodeList();
        ASSERT_TRUE(service.WaitForReceived(1424));
        FakePyloService::Script silent;   // the wait ends only through the close
        silent.acknowledge = false;
        service.SetScript(silent);
        owner.onStateChange = [&, close = close] { close(client, service); };
        service.SendOnCommand(1371, 0, std::string("\x02\x00", 2));   // Ready
        ASSERT_TRUE(client.GetCommandConnection()->WaitReadable(5000));
        EXPECT_EQ(client.QueueGlobalActionResume(1), ZPYLOCONNECTIONCLIENT_QUEUEACTION);
        EXPECT_EQ(owner.states, std::vector<uint16_t>{2});
        EXPECT_EQ(client.GetState(), ZPyloConnectionClient::IDLE);
        EXPECT_EQ(client.GetCommandConnection(), nullptr);
    }
}

TEST(ZPyloConnectionClient, IdleCannotJumpToConnected)
{
    linktest::RecordingOwner owner;
    ZPyloConnectionClient client(&owner, 0);
    EXPECT_EQ(client.ChangeState(ZPyloConnectionClient::CONNECTED), 134400);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "134500:134400");
    EXPECT_EQ(client.GetState(), ZPyloConnectionClient::IDLE);
    EXPECT_EQ(client.VerifyConnection(), 134407);
    EXPECT_EQ(client.DisconnectFromServer(), 0);
    EXPECT_EQ(client.DumpCoreLogs("now"), 134421);   // no connection to send it on
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "140201:134421");
}

}  // namespace
