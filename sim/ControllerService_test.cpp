#include "sim/ControllerService.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "archive/ZValue.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/HeapInUse.h"
#include "core/testsupport/TempFolder.h"
#include "link/LinkRegistration.h"
#include "link/PyloConnectionOwner.h"
#include "link/ZCoreEvent.h"
#include "link/ZMessagePyloClient2PyloServer.h"
#include "link/ZMessagePyloServer2PyloClient.h"
#include "link/ZPyloClientInfo.h"
#include "link/ZPyloConfigMessages.h"
#include "link/ZPyloConnectionClient.h"
#include "net/ZDoubleConnectionMessages.h"
#include "net/ZNetObjectEthernetTCP.h"
#include "net/ZNetObjectEthernetUDP.h"
#include "net/testsupport/LoopbackSocket.h"
#include "sim/ClientOptions.h"
#include "sim/ControllerServiceMessages.h"
#include "sim/ControllerServiceSetup.h"
#include "sim/DoubleConnectionConnector.h"

namespace {

using namespace std::chrono_literals;
using vornsim::ControllerService;
using vornsim::ControllerServiceFault;
using vornsim::ControllerServiceFaultStep;
using vornsim::SetupWithPoints;

const bool kRegistered = (RegisterLinkLibrary(), true);
constexpr auto kDeadline = 10s;  // generous: only a broken service waits this long
// The client's ends of the connections: as the link's, connected within a second.
const TcpConnectionOptions kClientOptions{.minimumLatency = true, .connectSeconds = 1, .connectMicroseconds = 0,
                                          .receiveTimeoutMs = 1000};

// A circle of four cycles a turn, so that the poses are easy to work out by hand:
// (100, 0, 1500), (0, 100, 1500), (-100, 0, 1500), (0, -100, 1500).
const char kScenario[] =
    "controller C1 127.0.0.1\n"
    "camera 101 name Left geometry 1.5 0.25\n"
    "camera 102 name Right\n"
    "probe 4711 Aerotip 3 2 0 1 127.0.0.1\n"
    "marker 10 0 0\n"
    "marker 0 10 0 status 1\n"
    "cycle-period-us 2000\n"
    "pose circle 0 0 1500 radius 100 cycles 4\n"
    "feedback 2 0 Button1Pressed\n";

vornsim::ControllerServiceScenario Scenario()
{
    vornsim::ControllerServiceScenario scenario;
    std::string error;
    EXPECT_TRUE(vornsim::ControllerServiceScenario::Parse(kScenario, scenario, error)) << error;
    return scenario;
}

// A client of the service made of the link's messages over net's framed
// connections, with the handshake done by hand: each test sees every message
// the service sends, in the order it sends it on each connection.
class LinkClient {
public:
    bool Connect(const ControllerService& service)
    {
        m_command = Open(service.GetCommandPort());
        if (!m_command) return false;
        ZMessageConnector2Acceptor_manifest manifest(2, 2, "3.1", "<ZArchiveXML/>");
        if (m_command->Send(manifest) != 0) return false;
        std::unique_ptr<ZMessage> accept = NextOn(*m_command);
        auto* answer = dynamic_cast<ZMessageAcceptor2Connector_accept*>(accept.get());
        if (!answer || !answer->GetErrorText().empty()) return false;
        m_token = answer->GetToken();
        m_data = Open(service.GetDataPort());
        if (!m_data) return false;
        ZMessageConnector2Acceptor_token token(m_token);
        return m_data->Send(token) == 0;
    }

    uint16_t Token() const { return m_token; }

    // Reads the data connection until stop is set or the connection fails,
    // counting the cycles; for a thread of its own.
    void DrainData(const std::atomic<bool>& stop, std::atomic<size_t>& cycles)
    {
        while (!stop) {
            std::unique_ptr<ZMessage> message;
            if (m_data->Receive(message) != 0) return;
            if (!message) {
                m_data->WaitReadable(100);
            } else if (message->GetClassID() == 1373) {
                ++cycles;
            }
        }
    }

    // Sends a request; its sequence number.
    uint16_t Send(ZMessage& request)
    {
        EXPECT_EQ(m_command->Send(request), 0);
        return request.GetSequenceNumber();
    }

    // The next message on the command connection; null when none comes or the
    // connection fails (the code is kept).
    std::unique_ptr<ZMessage> Next() { return NextOn(*m_command); }
    std::unique_ptr<ZMessage> NextData() { return NextOn(*m_data); }
    int LastResult() const { return m_lastResult; }

    // Skips messages until one of the class comes; null when none does.
    template <class Message>
    std::unique_ptr<Message> Expect(bool onData = false)
    {
        for (;;) {
            std::unique_ptr<ZMessage> message = onData ? NextData() : Next();
            if (!message) return nullptr;
            if (auto* wanted = dynamic_cast<Message*>(message.get())) {
                message.release();
                return std::unique_ptr<Message>(wanted);
            }
        }
    }

    // The classes of the command connection's messages up to and including
    // the first of the given class.
    std::vector<int> ClassesUntil(int classId)
    {
        std::vector<int> classes;
        while (std::unique_ptr<ZMessage> message = Next()) {
            classes.push_back(message->GetClassID());
            if (message->GetClassID() == classId) break;
        }
        return classes;
    }

private:
    static std::unique_ptr<ZNetObjectEthernetTCP> Open(uint16_t port)
    {
        auto connection = std::make_unique<ZNetObjectEthernetTCP>("127.0.0.1", port, kClientOptions);
        return connection->IsValid() ? std::move(connection) : nullptr;
    }

    std::unique_ptr<ZMessage> NextOn(ZNetObjectEthernetTCP& connection)
    {
        const auto until = std::chrono::steady_clock::now() + kDeadline;
        while (std::chrono::steady_clock::now() < until) {
            std::unique_ptr<ZMessage> message;
            m_lastResult = connection.Receive(message);
            if (m_lastResult != 0) return nullptr;
            if (message) return message;
            connection.WaitReadable(100);
        }
        return nullptr;
    }

    std::unique_ptr<ZNetObjectEthernetTCP> m_command;
    std::unique_ptr<ZNetObjectEthernetTCP> m_data;
    uint16_t m_token = 0;
    int m_lastResult = 0;
};

class ControllerServiceTest : public testing::Test {
protected:
    // cyclesPerMeasurement: the service's, 0 for a stream without end.
    explicit ControllerServiceTest(vornsim::ControllerServiceScenario scenario = Scenario(),
                                   uint64_t cyclesPerMeasurement = 0)
        : m_service(std::move(scenario), CountingSettings(cyclesPerMeasurement))
    {
    }

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_service.Start(error)) << error;
        ASSERT_TRUE(m_client.Connect(m_service));
        ASSERT_TRUE(m_service.WaitForClients(1, kDeadline));
    }

    // Sends the request and checks that its acknowledgement comes next.
    void Request(ZMessage& request)
    {
        const uint16_t sequence = m_client.Send(request);
        std::unique_ptr<ZMessage> ack = m_client.Next();
        ASSERT_TRUE(ack);
        ASSERT_EQ(ack->GetClassID(), 1365) << "after request " << request.GetClassID();
        EXPECT_EQ(ack->GetReferenceNumber(), sequence);
    }

    void ExpectState(uint16_t state)
    {
        auto change = m_client.Expect<ZMessagePyloServer2PyloClient_stateChange>();
        ASSERT_TRUE(change);
        EXPECT_EQ(change->GetState(), state);
    }

    // Subscribes, initialises with the test set-up and takes the granted handle.
    uint16_t Initialise(const std::string& setup = ReadWholeFile(VORN_TESTDATA_DIR "/controller-service-setup.xml"))
    {
        ZMessagePyloClient2PyloServer_subscribeToNotifications subscribe(1, 0);
        Request(subscribe);
        ExpectState(0);
        ZMessagePyloClient2PyloServer_queueGlobalActionInitialise initialise(2, setup);
        Request(initialise);
        ExpectState(1);
        ExpectState(2);
        auto grant = m_client.Expect<ZMessagePyloServer2PyloClient_grantMeasurementHandle>();
        EXPECT_TRUE(grant);
        auto result = m_client.Expect<ZMessagePyloServer2PyloClient_resultStringSuccess>();
        EXPECT_TRUE(result && result->GetRequestId() == 2);
        return grant ? grant->GetMeasurementHandle() : 0;
    }

    // Subscribes to the output channel groups and to feedback channel 0,
    // then arms (request 3).
    void SubscribeAndArm(uint16_t handle, std::initializer_list<uint32_t> groups)
    {
        for (const uint32_t group : groups) {
            ZMessagePyloClient2PyloServer_subscribeToOutputChannelGroup subscribe(handle, group, 1);
            Request(subscribe);
            ExpectState(2);  // the current state follows every subscription
        }
        ZMessagePyloClient2PyloServer_subscribeToFeedbackChannel button(handle, 0, true);
        Request(button);
        ExpectState(2);
        Arm(handle);
    }

    // Arms the run of the handle (request 3).
    void Arm(uint16_t handle)
    {
        ZMessagePyloClient2PyloServer_queueInputActionArm arm(handle, 3);
        Request(arm);
        ExpectState(3);
        EXPECT_EQ(m_client.Expect<ZMessagePyloServer2PyloClient_resultSuccess>()->GetRequestId(), 3);
    }

    // Starts the armed run of the handle (its result still to come).
    void Start(uint16_t handle, uint16_t requestId)
    {
        ZMessagePyloClient2PyloServer_queueInputActionStart start(handle, requestId);
        Request(start);
        ExpectState(4);
    }

    // Stops the measuring run of the handle (request 5) and takes its answer:
    // every cycle of the measurement has gone out before it.
    void Stop(uint16_t handle)
    {
        ZMessagePyloClient2PyloServer_queueInputActionStop stop(handle, 5);
        Request(stop);
        ExpectState(3);
        EXPECT_EQ(m_client.Expect<ZMessagePyloServer2PyloClient_resultSuccess>()->GetRequestId(), 5);
    }

    // Arms (request 3) and starts (request 4) the run of the handle.
    void ArmAndStart(uint16_t handle)
    {
        Arm(handle);
        Start(handle, 4);
        EXPECT_EQ(m_client.Expect<ZMessagePyloServer2PyloClient_resultSuccess>()->GetRequestId(), 4);
    }

    // Ends the run of the handle with a disable or kill request (its id
    // requestId): the handle's revoke, Idle, then the request's result.
    void EndRun(ZMessage& request, uint16_t handle, uint16_t requestId)
    {
        Request(request);
        auto revoke = m_client.Expect<ZMessagePyloServer2PyloClient_revokeMeasurementHandle>();
        ASSERT_TRUE(revoke);
        EXPECT_EQ(revoke->GetMeasurementHandle(), handle);
        ExpectState(0);
        auto result = m_client.Expect<ZMessagePyloServer2PyloClient_resultSuccess>();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->GetRequestId(), requestId);
    }

    // The next cycle on the data connection, with its first value as a pose:
    // frame is null when no cycle comes or its first value is no pose.
    struct PoseCycle {
        std::unique_ptr<ZMessagePyloServer2PyloClient_cycle> message;
        ZValue6D* frame = nullptr;
    };
    PoseCycle NextPose()
    {
        PoseCycle pose{m_client.Expect<ZMessagePyloServer2PyloClient_cycle>(true)};
        if (pose.message && !pose.message->GetTable().samples.empty() &&
            !pose.message->GetTable().samples[0].empty()) {
            pose.frame = dynamic_cast<ZValue6D*>(pose.message->GetTable().samples[0][0].get());
        }
        return pose;
    }

    // Ten requests answered, then a text scripted on feedback channel 0
    // received: the service has been round its loop many times meanwhile.
    void PingThenExpectText(const std::string& text)
    {
        for (int ping = 0; ping < 10; ++ping) {
            ZMessagePyloClient2PyloServer_ping request;
            Request(request);
        }
        ControllerServiceFaultStep step;
        step.fault = ControllerServiceFault::FeedbackMessage;
        step.feedbackText = text;
        m_service.Script(step);
        auto feedback = m_client.Expect<ZMessagePyloServer2PyloClient_feedbackMessage>();
        ASSERT_TRUE(feedback);
        EXPECT_EQ(feedback->GetText(), text);
    }

    // The service's settings, counting the cycles it sent.
    vornsim::ControllerServiceSettings CountingSettings(uint64_t cyclesPerMeasurement)
    {
        vornsim::ControllerServiceSettings settings = vornsim::LoopbackServiceSettings();
        settings.cyclesPerMeasurement = cyclesPerMeasurement;
        settings.onCycleSent = [this](uint64_t) { ++m_cyclesSent; };
        settings.onCycleSending = [this](uint64_t cycle, uint64_t) { m_cycleSending = static_cast<int64_t>(cycle); };
        return settings;
    }

    std::atomic<size_t> m_cyclesSent{0};
    std::atomic<int64_t> m_cycleSending{-1};  // the number of the last cycle that began to go out
    ControllerService m_service;
    LinkClient m_client;
};

// The test scenario with more lines.
vornsim::ControllerServiceScenario ScenarioWith(const std::string& lines)
{
    vornsim::ControllerServiceScenario scenario;
    std::string error;
    EXPECT_TRUE(vornsim::ControllerServiceScenario::Parse(std::string(kScenario) + lines, scenario, error)) << error;
    return scenario;
}

// The test set-up whose engine routes output channel nr of the link's device
// from the source named.
std::string SetupWithOutputChannel(const std::string& nr, const std::string& id, const std::string& source)
{
    std::string setup = ReadWholeFile(VORN_TESTDATA_DIR "/controller-service-setup.xml");
    const std::string engine = "<OutputChannelGroup/>";
    setup.replace(setup.find(engine), engine.size(),
                  "<OutputChannelGroup><Label>Out</Label><OutputChannel device=\"Pylo output driver\" nr=\"" + nr +
                      "\" id=\"" + id + "\"><Source ref=\"" + source + "\"/></OutputChannel></OutputChannelGroup>");
    return setup;
}

// The scenario with two LEDs fixed in the world on the LED inputs.
vornsim::ControllerServiceScenario ScenarioWithFixedLeds()
{
    return ScenarioWith("led 300 0 1500\nled -300 0 1500\n");
}

class ControllerServiceFixedLedTest : public ControllerServiceTest {
protected:
    ControllerServiceFixedLedTest() : ControllerServiceTest(ScenarioWithFixedLeds()) {}
};

// An LED of image mode (or of a dynamic reference) stands where it is while
// the probe turns: the set-up names its output's source after the image
// mode's LED, and the scenario's fixed LEDs fill those channels in turn.
TEST_F(ControllerServiceFixedLedTest, SendsTheImageModesLedsWhereTheyStand)
{
    const uint16_t handle =
        Initialise(SetupWithOutputChannel("2", "Image Mode Led 1 Output", "Send Image Mode Led 1 Out"));
    ASSERT_NE(handle, 0);
    ZMessagePyloClient2PyloServer_subscribeToOutputChannelGroup points(handle, 1, 1);
    Request(points);
    ExpectState(2);
    ArmAndStart(handle);

    const double poses[4][2] = {{100, 0}, {0, 100}, {-100, 0}, {0, -100}};
    for (int cycle = 0; cycle < 4; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        auto cycleMessage = m_client.Expect<ZMessagePyloServer2PyloClient_cycle>(true);
        ASSERT_TRUE(cycleMessage);
        const auto& values = cycleMessage->GetTable().samples.at(0);
        ASSERT_EQ(values.size(), 4u);
        auto* marker = dynamic_cast<ZValue3D*>(values[0].get());
        auto* led = dynamic_cast<ZValue3D*>(values[1].get());
        ASSERT_TRUE(marker && led);
        // The probe's first marker turns with the probe; the image LED stays.
        EXPECT_NEAR(marker->GetValue()[0], poses[cycle][0] * 1.1, 1e-9);
        EXPECT_NEAR(marker->GetValue()[1], poses[cycle][1] * 1.1, 1e-9);
        EXPECT_NEAR(led->GetValue()[0], 300, 1e-9);
        EXPECT_NEAR(led->GetValue()[1], 0, 1e-9);
        EXPECT_NEAR(led->GetValue()[2], 1500, 1e-9);
        EXPECT_EQ(led->GetStatus(), 0);
        EXPECT_EQ(led->GetTimestamp(), cycle);
    }
}

// The scenario with the automatic reference bar: two LEDs 400 mm apart,
// resting two cycles at each of three stops, the second turned about y, the
// third out of the cameras' sight.
vornsim::ControllerServiceScenario ScenarioWithBar()
{
    return ScenarioWith(
        "bar-led -200 0 0\n"
        "bar-led 200 0 0 status 3\n"
        "bar-stops cycles 2\n"
        "bar-stop 0 0 2000\n"
        "bar-stop 10 20 3000 turn y 90\n"
        "bar-stop -10 0 2500 hidden\n");
}

class ControllerServiceBarTest : public ControllerServiceTest {
protected:
    ControllerServiceBarTest() : ControllerServiceTest(ScenarioWithBar()) {}
};

// What the calibration with the reference bar subscribes: the bar's LEDs as
// each of the two cameras sees them (-1), the cameras' status blocks (-3)
// and the bar's pose (the output group whose source is the bar's tracking).
// Each cycle the LEDs come before the pose, with the same time stamp, and
// the bar rests at its stops in turn while the probe goes on turning; where
// the cameras do not see it, its LEDs and pose carry the status of a point
// not seen.
TEST_F(ControllerServiceBarTest, SendsTheBarsLedsBeforeItsPoseAndEachCamerasStatus)
{
    const uint16_t handle = Initialise(SetupWithOutputChannel("0", "Ezq 4712 Tracking Output", "Ezq 4712 Track Position"));
    ASSERT_NE(handle, 0);
    for (const uint32_t group : {static_cast<uint32_t>(-3), 0u, static_cast<uint32_t>(-1)}) {
        ZMessagePyloClient2PyloServer_subscribeToOutputChannelGroup subscribe(handle, group, 1);
        Request(subscribe);
        ExpectState(2);
    }
    ArmAndStart(handle);

    struct Rest {
        double x, y, z;
        double axis[3];   // the bar's axis in the world
        bool hidden;
    };
    const Rest rests[3] = {{0, 0, 2000, {1, 0, 0}, false}, {10, 20, 3000, {0, 0, -1}, false},
                           {-10, 0, 2500, {1, 0, 0}, true}};
    for (int cycle = 0; cycle < 6; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        const Rest& rest = rests[cycle / 2];
        auto leds = m_client.Expect<ZMessagePyloServer2PyloClient_cycle>(true);
        auto status = m_client.Expect<ZMessagePyloServer2PyloClient_cycle>(true);
        auto pose = m_client.Expect<ZMessagePyloServer2PyloClient_cycle>(true);
        ASSERT_TRUE(leds && status && pose);
        EXPECT_EQ(leds->GetOutputChannelGroup(), static_cast<uint32_t>(-1));
        EXPECT_EQ(status->GetOutputChannelGroup(), static_cast<uint32_t>(-3));
        EXPECT_EQ(pose->GetOutputChannelGroup(), 0u);

        const auto& points = leds->GetTable().samples.at(0);
        ASSERT_EQ(points.size(), 12u);   // six a camera, the bar's two LEDs in turn
        for (size_t i = 0; i < points.size(); ++i) {
            auto* led = dynamic_cast<ZValue3D*>(points[i].get());
            ASSERT_TRUE(led);
            const double along = (i % 6) % 2 == 0 ? -200.0 : 200.0;
            EXPECT_NEAR(led->GetValue()[0], rest.x + along * rest.axis[0], 1e-9) << i;
            EXPECT_NEAR(led->GetValue()[1], rest.y + along * rest.axis[1], 1e-9) << i;
            EXPECT_NEAR(led->GetValue()[2], rest.z + along * rest.axis[2], 1e-9) << i;
            EXPECT_EQ(led->GetStatus(), rest.hidden ? 255 : (i % 6) % 2 == 0 ? 0 : 3) << i;
            EXPECT_EQ(led->GetTimestamp(), cycle) << i;
        }

        const auto& values = status->GetTable().samples.at(0);
        ASSERT_EQ(values.size(), 16u);   // eight a camera, its temperatures last
        for (size_t i = 0; i < values.size(); ++i) {
            auto* value = dynamic_cast<ZValue1D*>(values[i].get());
            ASSERT_TRUE(value);
            const double expected[8] = {0, 0, 0, 0, 0, 24.0, 24.5, 25.0};
            EXPECT_EQ(value->GetScalar(), expected[i % 8]) << i;
        }

        const auto& frames = pose->GetTable().samples.at(0);
        ASSERT_EQ(frames.size(), 1u);
        auto* frame = dynamic_cast<ZValue6D*>(frames[0].get());
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->GetTimestamp(), cycle);
        EXPECT_EQ(frame->GetStatus(), rest.hidden ? 255 : 0);
        EXPECT_NEAR(frame->GetValue()(0, 3), rest.x, 1e-9);
        EXPECT_NEAR(frame->GetValue()(1, 3), rest.y, 1e-9);
        EXPECT_NEAR(frame->GetValue()(2, 3), rest.z, 1e-9);
        for (int row = 0; row < 3; ++row) EXPECT_NEAR(frame->GetValue()(row, 0), rest.axis[row], 1e-9) << row;
    }
}

// Without a bar the service has no LEDs per camera to send.
TEST_F(ControllerServiceTest, SendsNoLedsPerCameraWithoutABar)
{
    const uint16_t handle = Initialise(ReadWholeFile(VORN_TESTDATA_DIR "/controller-service-setup.xml"));
    ASSERT_NE(handle, 0);
    for (const uint32_t group : {static_cast<uint32_t>(-1), 0u}) {
        ZMessagePyloClient2PyloServer_subscribeToOutputChannelGroup subscribe(handle, group, 1);
        Request(subscribe);
        ExpectState(2);
    }
    ArmAndStart(handle);
    for (int cycle = 0; cycle < 3; ++cycle) {
        auto pose = m_client.Expect<ZMessagePyloServer2PyloClient_cycle>(true);
        ASSERT_TRUE(pose);
        EXPECT_EQ(pose->GetOutputChannelGroup(), 0u);
    }
}

// 2000 points of 33 bytes each: the group's cycle is longer than a frame's
// 16-bit length counts. The service sends no cycle of it and ends the
// subscriber's session when the first one is due.
TEST_F(ControllerServiceTest, EndsASessionWhoseGroupsCycleMakesNoFrame)
{
    const uint16_t handle = Initialise(SetupWithPoints(2000));
    ASSERT_NE(handle, 0);
    SubscribeAndArm(handle, {0});
    ZMessagePyloClient2PyloServer_queueInputActionStart start(handle, 4);
    m_client.Send(start);
    EXPECT_TRUE(m_service.WaitForNoClients(kDeadline));
    EXPECT_FALSE(m_client.Expect<ZMessagePyloServer2PyloClient_cycle>(true));
}

TEST_F(ControllerServiceTest, RunsAMeasurementFromSetUpToDisconnect)
{
    ZMessagePyloClient2PyloServer_queueGlobalActionDescribe describe(1);
    Request(describe);
    auto description = m_client.Expect<ZMessagePyloServer2PyloClient_resultStringSuccess>();
    ASSERT_TRUE(description);
    EXPECT_EQ(description->GetRequestId(), 1);
    EXPECT_EQ(description->GetDocument(), Scenario().DescribeHardware());

    const uint16_t handle = Initialise();
    ASSERT_NE(handle, 0);
    SubscribeAndArm(handle, {0, 1});
    Start(handle, 4);
    EXPECT_EQ(m_client.Expect<ZMessagePyloServer2PyloClient_resultSuccess>()->GetRequestId(), 4);

    // Group 0 holds one 6D channel: the pose. Group 1 holds two 3D channels
    // (the markers), a time and a 1D channel (the cycle number).
    const double poses[4][2] = {{100, 0}, {0, 100}, {-100, 0}, {0, -100}};
    for (int cycle = 0; cycle < 6; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        auto pose = m_client.Expect<ZMessagePyloServer2PyloClient_cycle>(true);
        ASSERT_TRUE(pose);
        EXPECT_EQ(pose->GetMeasurementHandle(), handle);
        ASSERT_EQ(pose->GetOutputChannelGroup(), 0);
        ASSERT_EQ(pose->GetTable().samples.size(), 1u);
        ASSERT_EQ(pose->GetTable().samples[0].size(), 1u);
        auto* frame = dynamic_cast<ZValue6D*>(pose->GetTable().samples[0][0].get());
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->GetTimestamp(), cycle);
        EXPECT_NEAR(frame->GetValue()(0, 3), poses[cycle % 4][0], 1e-9);
        EXPECT_NEAR(frame->GetValue()(1, 3), poses[cycle % 4][1], 1e-9);
        EXPECT_NEAR(frame->GetValue()(2, 3), 1500, 1e-9);
        // The probe turns with the circle: its x axis points along the radius.
        EXPECT_NEAR(frame->GetValue()(0, 0), poses[cycle % 4][0] / 100, 1e-9);

        auto points = m_client.Expect<ZMessagePyloServer2PyloClient_cycle>(true);
        ASSERT_TRUE(points);
        ASSERT_EQ(points->GetOutputChannelGroup(), 1u);
        const auto& values = points->GetTable().samples.at(0);
        ASSERT_EQ(values.size(), 4u);
        auto* led0 = dynamic_cast<ZValue3D*>(values[0].get());
        auto* led1 = dynamic_cast<ZValue3D*>(values[1].get());
        ASSERT_TRUE(led0 && led1);
        // Marker (10, 0, 0) lies 10 mm further out on the radius; marker 1 is hidden.
        EXPECT_NEAR(led0->GetValue()[0], poses[cycle % 4][0] * 1.1, 1e-9);
        EXPECT_NEAR(led0->GetValue()[1], poses[cycle % 4][1] * 1.1, 1e-9);
        EXPECT_EQ(led0->GetStatus(), 0);
        EXPECT_EQ(led1->GetStatus(), 1);
        auto* time = dynamic_cast<ZValueTime*>(values[2].get());
        ASSERT_TRUE(time);
        EXPECT_EQ(time->GetValue(), cycle * 2000);
        auto* counter = dynamic_cast<ZValue1D*>(values[3].get());
        ASSERT_TRUE(counter);
        EXPECT_EQ(counter->GetScalar(), cycle);
    }
    auto feedback = m_client.Expect<ZMessagePyloServer2PyloClient_feedbackMessage>();
    ASSERT_TRUE(feedback);
    EXPECT_EQ(feedback->GetText(), "Button1Pressed");
    EXPECT_EQ(feedback->GetFeedbackChannel(), 0);

    Stop(handle);
    ZMessagePyloClient2PyloServer_queueInputActionDisarm disarm(handle, 6);
    Request(disarm);
    ExpectState(2);
    EXPECT_EQ(m_client.Expect<ZMessagePyloServer2PyloClient_resultSuccess>()->GetRequestId(), 6);
    ZMessagePyloClient2PyloServer_queueGlobalActionDisable disable(7);
    EndRun(disable, handle, 7);

    ZMessagePyloClient2PyloServer_disconnect bye;
    m_client.Send(bye);
    EXPECT_TRUE(m_service.WaitForNoClients(kDeadline));
    EXPECT_EQ(m_service.GetState(), 0);
}

// A client that sets its measurement up again (stops and starts it, as a
// rebuilt measurement does) meets a controller whose poses follow time: the
// cycles go on where the scenario's clock has taken them, never back to one
// already sent, and each pose is the one of its cycle. A feedback text is
// due at its cycle of each measurement.
TEST_F(ControllerServiceTest, AMeasurementStartedAgainGoesOnAtTheScenariosClock)
{
    const uint16_t handle = Initialise();
    ASSERT_NE(handle, 0);
    SubscribeAndArm(handle, {0});

    std::vector<int32_t> cycles;
    const auto readCycles = [&](size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const PoseCycle pose = NextPose();
            ZValue6D* const frame = pose.frame;
            ASSERT_TRUE(frame);
            cycles.push_back(frame->GetTimestamp());
            const vornsim::ControllerServicePose expected = Scenario().PoseAt(static_cast<uint64_t>(cycles.back()));
            EXPECT_NEAR(frame->GetValue()(0, 3), expected.x, 1e-9) << "cycle " << cycles.back();
            EXPECT_NEAR(frame->GetValue()(1, 3), expected.y, 1e-9) << "cycle " << cycles.back();
        }
    };
    for (const uint16_t request : {uint16_t{4}, uint16_t{6}}) {
        SCOPED_TRACE("start " + std::to_string(request));
        Start(handle, request);
        auto feedback = m_client.Expect<ZMessagePyloServer2PyloClient_feedbackMessage>();
        ASSERT_TRUE(feedback);
        EXPECT_EQ(feedback->GetText(), "Button1Pressed");
        if (request == 6) break;
        Stop(handle);
        ASSERT_NO_FATAL_FAILURE(readCycles(m_cyclesSent));
    }
    ASSERT_NO_FATAL_FAILURE(readCycles(3));   // of the second measurement
    for (size_t i = 1; i < cycles.size(); ++i) EXPECT_GT(cycles[i], cycles[i - 1]) << testing::PrintToString(cycles);
}

// The probe rests two cycles on a bar end in sight and two out of sight:
// the pose and both markers of a hidden cycle carry the status of a point
// not seen, whatever a marker's own; in sight, the pose is seen and each
// marker keeps its own status (marker 1's is 1).
class ControllerServiceHiddenStopTest : public ControllerServiceTest {
protected:
    ControllerServiceHiddenStopTest()
        : ControllerServiceTest(ScenarioWith("pose stops cycles 2\nstop 0 0 1500\nstop 100 0 1500 hidden\n"))
    {
    }
};

TEST_F(ControllerServiceHiddenStopTest, SendsTheProbeOfAHiddenStopAsNotSeen)
{
    const uint16_t handle = Initialise();
    ASSERT_NE(handle, 0);
    SubscribeAndArm(handle, {0, 1});
    Start(handle, 4);

    for (int cycle = 0; cycle < 6; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        const bool hidden = cycle % 4 >= 2;
        const PoseCycle pose = NextPose();
        auto points = m_client.Expect<ZMessagePyloServer2PyloClient_cycle>(true);
        ZValue6D* const frame = pose.frame;
        ASSERT_TRUE(frame && points);
        EXPECT_EQ(frame->GetTimestamp(), cycle);
        EXPECT_NEAR(frame->GetValue()(0, 3), hidden ? 100 : 0, 1e-9);
        EXPECT_EQ(frame->GetStatus(), hidden ? 255 : 0);
        const auto& values = points->GetTable().samples.at(0);
        ASSERT_EQ(values.size(), 4u);
        auto* led0 = dynamic_cast<ZValue3D*>(values[0].get());
        auto* led1 = dynamic_cast<ZValue3D*>(values[1].get());
        ASSERT_TRUE(led0 && led1);
        EXPECT_NEAR(led0->GetValue()[0], hidden ? 110 : 10, 1e-9);
        EXPECT_EQ(led0->GetStatus(), hidden ? 255 : 0);
        EXPECT_EQ(led1->GetStatus(), hidden ? 255 : 1);
    }
}

// An operator who holds the probe on a bar end for the first two cycles of
// each measurement, then carries it away out of sight for a very long time.
// With restart the second measurement begins on the bar end again; without,
// the probe is where the scenario's clock has taken it: out of sight, since
// the first measurement ran past its first two cycles. Either way the time
// stamps go on rising.
class ControllerServiceRestartTest : public ControllerServiceTest, public testing::WithParamInterface<bool> {
protected:
    ControllerServiceRestartTest()
        : ControllerServiceTest(ScenarioWith(std::string("pose stops cycles 2") + (GetParam() ? " restart" : "") +
                                             "\nstop 0 0 1500\nstop 100 0 1500 cycles 4000000000 hidden\n"))
    {
    }
};

TEST_P(ControllerServiceRestartTest, BeginsEachMeasurementAtTheFirstStopOnlyWhenAsked)
{
    const bool restart = GetParam();
    const uint16_t handle = Initialise();
    ASSERT_NE(handle, 0);
    SubscribeAndArm(handle, {0});

    // Cycles u of the period (4000000002) below 2 are on the bar end.
    const auto onTheBarEnd = [](uint64_t u) { return u % 4000000002ull < 2; };
    std::vector<int32_t> stamps;
    std::vector<double> xs;
    const auto readCycles = [&](size_t count, bool secondMeasurement) {
        for (size_t i = 0; i < count; ++i) {
            const PoseCycle pose = NextPose();
            ZValue6D* const frame = pose.frame;
            ASSERT_TRUE(frame);
            stamps.push_back(frame->GetTimestamp());
            xs.push_back(frame->GetValue()(0, 3));
            // The first measurement starts the clock: its cycles count from 0 as it does.
            const uint64_t pathCycle =
                restart || !secondMeasurement ? i : static_cast<uint64_t>(frame->GetTimestamp());
            const bool seen = onTheBarEnd(pathCycle);
            EXPECT_NEAR(frame->GetValue()(0, 3), seen ? 0 : 100, 1e-9) << "cycle " << i << " stamp " << stamps.back();
            EXPECT_EQ(frame->GetStatus(), seen ? 0 : 255) << "cycle " << i << " stamp " << stamps.back();
        }
    };
    Start(handle, 4);
    // The feedback text due at cycle 2: the first measurement has left the bar end.
    ASSERT_TRUE(m_client.Expect<ZMessagePyloServer2PyloClient_feedbackMessage>());
    Stop(handle);
    const size_t firstCycles = m_cyclesSent;
    ASSERT_GE(firstCycles, 3u);
    ASSERT_NO_FATAL_FAILURE(readCycles(firstCycles, false));

    Start(handle, 6);
    ASSERT_NO_FATAL_FAILURE(readCycles(3, true));
    // The second measurement's first cycle: on the bar end only with restart.
    EXPECT_NEAR(xs[firstCycles], restart ? 0 : 100, 1e-9);
    for (size_t i = 1; i < stamps.size(); ++i) EXPECT_GT(stamps[i], stamps[i - 1]) << testing::PrintToString(stamps);
}

INSTANTIATE_TEST_SUITE_P(Stops, ControllerServiceRestartTest, testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Restart" : "FollowTime"); });

TEST_F(ControllerServiceTest, RefusesRequestsOutOfOrderWithAnErrorTree)
{
    ZMessagePyloClient2PyloServer_queueInputActionArm early(1, 1);
    Request(early);
    auto refused = m_client.Expect<ZMessagePyloServer2PyloClient_resultFailure>();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->GetRequestId(), 1);
    EXPECT_EQ(refused->GetErrorTree().substr(0, 7), "990004\xA7");

    const uint16_t handle = Initialise();
    ZMessagePyloClient2PyloServer_queueGlobalActionInitialise again(3, ReadWholeFile(VORN_TESTDATA_DIR "/controller-service-setup.xml"));
    Request(again);
    auto twice = m_client.Expect<ZMessagePyloServer2PyloClient_resultStringFailure>();
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->GetErrorTree().substr(0, 7), "990002\xA7");
    ZMessagePyloClient2PyloServer_queueInputActionStart start(handle, 4);  // not armed yet
    Request(start);
    auto notArmed = m_client.Expect<ZMessagePyloServer2PyloClient_resultFailure>();
    ASSERT_TRUE(notArmed);
    EXPECT_EQ(notArmed->GetRequestId(), 4);
    EXPECT_EQ(m_service.GetState(), 2);
}

TEST_F(ControllerServiceTest, GrantsTheRunToAJoiningClientBeforeItsAcknowledgement)
{
    const uint16_t handle = Initialise();
    LinkClient second;
    ASSERT_TRUE(second.Connect(m_service));
    ZMessagePyloClient2PyloServer_joinMeasurementRun join(9);
    const uint16_t sequence = second.Send(join);
    auto grant = second.Next();
    ASSERT_TRUE(grant);
    ASSERT_EQ(grant->GetClassID(), 1375);
    EXPECT_EQ(static_cast<ZMessagePyloServer2PyloClient_grantMeasurementHandle&>(*grant).GetMeasurementHandle(),
              handle);
    auto ack = second.Next();
    ASSERT_TRUE(ack && ack->GetClassID() == 1365);
    EXPECT_EQ(ack->GetReferenceNumber(), sequence);
    auto run = second.Expect<ZMessagePyloServer2PyloClient_resultStringSuccess>();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->GetRequestId(), 9);
    EXPECT_EQ(run->GetDocument(), ReadWholeFile(VORN_TESTDATA_DIR "/controller-service-setup.xml"));

    // Both clients hear of the state the other one causes.
    ZMessagePyloClient2PyloServer_subscribeToNotifications subscribe(1, 0);
    second.Send(subscribe);
    ZMessagePyloClient2PyloServer_queueInputActionArm arm(handle, 10);
    Request(arm);
    ExpectState(3);
    auto heard = second.Expect<ZMessagePyloServer2PyloClient_stateChange>();
    ASSERT_TRUE(heard);
    heard = heard->GetState() == 2 ? second.Expect<ZMessagePyloServer2PyloClient_stateChange>() : std::move(heard);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->GetState(), 3);
}

// A probe plugged in: a client subscribed to notifications hears the probe
// feedback driver's new configuration, and every description names the
// probe from then on.
TEST_F(ControllerServiceTest, TellsOfAProbePluggedInAndDescribesIt)
{
    const std::string configuration =
        "<Probe><Identity>4712</Identity><Class>Aerotip</Class><Tip>3</Tip><NumberOfMarkers>9</NumberOfMarkers>"
        "<MarkerOffset>0</MarkerOffset><PortNumber>1</PortNumber><IpAddress>10.0.1.1</IpAddress></Probe>";
    ZMessagePyloClient2PyloServer_subscribeToNotifications subscribe(1, 0);
    Request(subscribe);
    ExpectState(0);
    vornsim::ControllerServiceProbe probe;
    probe.identity = "4712";
    probe.probeClass = "Aerotip";
    probe.tip = 3;
    probe.numberOfMarkers = 9;
    probe.portNumber = 1;
    probe.ipAddress = "10.0.1.1";
    m_service.ConnectProbes({probe});
    auto event = m_client.Expect<ZMessagePyloServer2PyloClient_eventNotification>();
    ASSERT_TRUE(event);
    auto* change = dynamic_cast<ZCoreDeviceHardwareConfigurationChangeEvent*>(event->GetEvent());
    ASSERT_TRUE(change);
    EXPECT_EQ(change->GetDeviceName(), "Probe feedback driver");
    EXPECT_EQ(change->GetConfiguration(), configuration);

    ZMessagePyloClient2PyloServer_queueGlobalActionDescribe describe(2);
    Request(describe);
    auto description = m_client.Expect<ZMessagePyloServer2PyloClient_resultStringSuccess>();
    ASSERT_TRUE(description);
    const std::string feedback = "<Feedback><FeedbackDevice><Identity>Probe feedback driver</Identity><Configuration>" +
                                 configuration + "</Configuration></FeedbackDevice></Feedback>";
    const std::string& document = description->GetDocument();
    ASSERT_GE(document.size(), feedback.size());
    EXPECT_EQ(document.substr(document.size() - feedback.size()), feedback);
}

TEST_F(ControllerServiceTest, KeepsTheOrderOfAnswersWhenOneIsLate)
{
    m_service.Script({ControllerServiceFault::LateAnswer, vornsim::kQueueGlobalActionDescribe, 200ms});
    ZMessagePyloClient2PyloServer_queueGlobalActionDescribe first(1);
    Request(first);
    ZMessagePyloClient2PyloServer_queueGlobalActionDescribe second(2);
    Request(second);  // its acknowledgement is not held back
    auto answer1 = m_client.Expect<ZMessagePyloServer2PyloClient_resultStringSuccess>();
    auto answer2 = m_client.Expect<ZMessagePyloServer2PyloClient_resultStringSuccess>();
    ASSERT_TRUE(answer1 && answer2);
    EXPECT_EQ(answer1->GetRequestId(), 1);
    EXPECT_EQ(answer2->GetRequestId(), 2);
}

// Each fault as the client sees it on its command connection after a ping:
// the classes of the messages up to the ping's acknowledgement (1365), or the
// connection's end.
struct FaultCase {
    const char* name;
    ControllerServiceFaultStep step;
    std::vector<int> classes;  // command connection, up to and including the acknowledgement
    int endResult;        // the receive result after them; 0 when the connection goes on
};

class ControllerServiceFaultTest : public ControllerServiceTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(ControllerServiceFaultTest, IsSeenByTheClient)
{
    const FaultCase& c = GetParam();
    ControllerServiceFaultStep step = c.step;
    m_service.Script(step);
    ZMessagePyloClient2PyloServer_queueGlobalActionResume resume(5);
    const uint16_t sequence = m_client.Send(resume);
    ASSERT_TRUE(m_service.WaitForRequest(vornsim::kQueueGlobalActionResume, 1, kDeadline));

    std::vector<int> classes;
    std::vector<std::unique_ptr<ZMessage>> messages;
    while (classes.size() < c.classes.size()) {
        std::unique_ptr<ZMessage> message = m_client.Next();
        if (!message) break;
        classes.push_back(message->GetClassID());
        messages.push_back(std::move(message));
    }
    EXPECT_EQ(classes, c.classes);
    for (const auto& message : messages) {
        if (message->GetClassID() == 1365) {
            EXPECT_EQ(message->GetReferenceNumber(), sequence);
        }
        if (auto* error = dynamic_cast<ZMessagePyloServer2PyloClient_error*>(message.get())) {
            EXPECT_EQ(error->GetValue(), step.errorTree);
        }
        if (auto* failure = dynamic_cast<ZMessagePyloServer2PyloClient_resultFailure*>(message.get())) {
            EXPECT_EQ(failure->GetRequestId(), 5);
            EXPECT_EQ(failure->GetErrorTree(), step.errorTree);
        }
        if (auto* event = dynamic_cast<ZMessagePyloServer2PyloClient_eventNotification*>(message.get())) {
            auto* alarm = dynamic_cast<ZCoreDeviceHardwareAlarmEvent*>(event->GetEvent());
            ASSERT_TRUE(alarm);
            EXPECT_EQ(alarm->GetErrorCode(), 130805u);
            EXPECT_EQ(alarm->GetDeviceName(), "Probe feedback driver");
            EXPECT_EQ(alarm->GetStringParameter("BrokenLeds"), "3");
        }
    }
    if (c.endResult != 0) {
        EXPECT_FALSE(m_client.Next());
        EXPECT_EQ(m_client.LastResult(), c.endResult);
        EXPECT_TRUE(m_service.WaitForNoClients(kDeadline));
    } else {
        // The connection goes on: a ping is still acknowledged.
        ZMessagePyloClient2PyloServer_ping ping;
        const uint16_t pingSequence = m_client.Send(ping);
        auto ack = m_client.Expect<ZMessagePyloServer2PyloClient_acknowledgment>();
        ASSERT_TRUE(ack);
        EXPECT_EQ(ack->GetReferenceNumber(), pingSequence);
    }
}

ControllerServiceFaultStep Step(ControllerServiceFault fault, uint16_t onRequest = vornsim::kQueueGlobalActionResume)
{
    ControllerServiceFaultStep step;
    step.fault = fault;
    step.onRequest = onRequest;
    return step;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ControllerServiceFaultTest,
    testing::Values(FaultCase{"None", Step(ControllerServiceFault::FailAnswer, vornsim::kQueueGlobalActionKill), {1365, 1367}, 0},
                    FaultCase{"WithheldAcknowledgement", Step(ControllerServiceFault::WithholdAcknowledgement),
                              {1367}, 0},
                    FaultCase{"EarlyAnswer", Step(ControllerServiceFault::EarlyAnswer), {1367, 1365}, 0},
                    FaultCase{"LateAnswer", Step(ControllerServiceFault::LateAnswer), {1365, 1367}, 0},
                    FaultCase{"FailedAnswer", Step(ControllerServiceFault::FailAnswer), {1365, 1368}, 0},
                    FaultCase{"ErrorMessage", Step(ControllerServiceFault::ErrorMessage), {1366, 1365, 1367}, 0},
                    FaultCase{"DisconnectMessage", Step(ControllerServiceFault::DisconnectMessage),
                              {1364, 1365, 1367}, 0},
                    FaultCase{"HardwareAlarm", Step(ControllerServiceFault::HardwareAlarm), {1372, 1365, 1367}, 0},
                    FaultCase{"DroppedConnection", Step(ControllerServiceFault::DropConnection), {},
                              ZNETOBJECTETHERNET_NOTHING_RECEIVED}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST_F(ControllerServiceTest, SendsAMalformedFrameThatTheClientSkips)
{
    m_service.Script(Step(ControllerServiceFault::MalformedFrame, 0));
    std::unique_ptr<ZMessage> nothing = m_client.Next();
    EXPECT_FALSE(nothing);
    EXPECT_EQ(m_client.LastResult(), ZNETOBJECTETHERNET_ERROR_BADLY_ENCODED_OBJECT);
    ZMessagePyloClient2PyloServer_ping ping;
    Request(ping);
}

// A probe's button pressed when the test says: the text goes to the client
// subscribed to its channel, and nothing for a channel it did not subscribe.
TEST_F(ControllerServiceTest, SendsAScriptedFeedbackTextToItsSubscribers)
{
    const uint16_t handle = Initialise();
    ASSERT_NE(handle, 0);
    SubscribeAndArm(handle, {});   // feedback channel 0 only
    for (const uint32_t channel : {2u, 0u}) {
        ControllerServiceFaultStep press = Step(ControllerServiceFault::FeedbackMessage, 0);
        press.feedbackChannel = channel;
        press.feedbackText = "3 on " + std::to_string(channel);
        m_service.Script(press);
    }
    auto feedback = m_client.Expect<ZMessagePyloServer2PyloClient_feedbackMessage>();
    ASSERT_TRUE(feedback);
    EXPECT_EQ(feedback->GetFeedbackChannel(), 0u);
    EXPECT_EQ(feedback->GetText(), "3 on 0");
}

// The operator holds the controller a while: no cycle goes out from the
// first one held, while requests are answered and scripted texts go; once
// released, the cycles go on with that very cycle.
TEST_F(ControllerServiceTest, HeldCyclesWaitWhileRequestsAndTextsGo)
{
    const uint16_t handle = Initialise();
    ASSERT_NE(handle, 0);
    SubscribeAndArm(handle, {0});
    Start(handle, 4);
    EXPECT_EQ(m_client.Expect<ZMessagePyloServer2PyloClient_resultSuccess>()->GetRequestId(), 4);
    auto scenarioText = m_client.Expect<ZMessagePyloServer2PyloClient_feedbackMessage>();   // at cycle 2
    ASSERT_TRUE(scenarioText);
    EXPECT_EQ(scenarioText->GetText(), "Button1Pressed");

    uint64_t firstHeld = 0;
    ASSERT_TRUE(m_service.HoldCycles(firstHeld, kDeadline));
    EXPECT_GE(firstHeld, 3u);
    EXPECT_EQ(m_cycleSending, static_cast<int64_t>(firstHeld) - 1);
    ASSERT_NO_FATAL_FAILURE(PingThenExpectText("while held"));
    EXPECT_EQ(m_cycleSending, static_cast<int64_t>(firstHeld) - 1);

    m_service.ReleaseCycles();
    // The cycles sent before the hold, then the first one held.
    for (;;) {
        const PoseCycle pose = NextPose();
        ASSERT_TRUE(pose.frame);
        const int32_t stamp = pose.frame->GetTimestamp();
        if (stamp < static_cast<int32_t>(firstHeld)) continue;
        EXPECT_EQ(stamp, static_cast<int32_t>(firstHeld));
        break;
    }
}

class ControllerServiceBoundedTest : public ControllerServiceTest {
protected:
    ControllerServiceBoundedTest() : ControllerServiceTest(Scenario(), 3) {}
};

// A measurement of a bounded stream sends its cycles and then none, while
// requests are answered and texts go; the next measurement sends its own.
TEST_F(ControllerServiceBoundedTest, AMeasurementSendsItsCyclesThenNone)
{
    const uint16_t handle = Initialise();
    ASSERT_NE(handle, 0);
    SubscribeAndArm(handle, {0});
    for (const uint16_t request : {uint16_t{4}, uint16_t{6}}) {
        SCOPED_TRACE("start " + std::to_string(request));
        const size_t before = m_cyclesSent;
        Start(handle, request);
        EXPECT_EQ(m_client.Expect<ZMessagePyloServer2PyloClient_resultSuccess>()->GetRequestId(), request);
        auto scenarioText = m_client.Expect<ZMessagePyloServer2PyloClient_feedbackMessage>();   // at cycle 2
        ASSERT_TRUE(scenarioText);
        ASSERT_NO_FATAL_FAILURE(PingThenExpectText("after the cycles"));
        EXPECT_EQ(m_cyclesSent, before + 3);
        for (int cycle = 0; cycle < 3; ++cycle) ASSERT_TRUE(NextPose().frame);
        if (request == 4) Stop(handle);
    }
}

// The test set-up whose group 0 (the pose) only a trigger's evaluation feeds,
// as the camera jump's probe frame is; group 1 is sent every cycle.
std::string SetupWithTrigger()
{
    std::string setup = SetupWithOutputChannel("0", "Aerotip Trigger Output", "Send Trigger");
    setup.insert(setup.find("<OutputChannelGroup>"),
                 "<EvaluationGroup id=\"Send Group\"><Evaluation id=\"Send Trigger\"><Function>Copy6D</Function>"
                 "</Evaluation></EvaluationGroup>");
    return setup;
}

struct TriggerCase {
    const char* name;
    const char* scenarioLines;  // added to the test scenario
    const char* scriptedText;   // scripted on the probe button's channel 2; empty: none
    bool beforeTheStart;        // scripted while Armed rather than while measuring
    bool textSeen;              // the client, subscribed to channel 2, receives a text
    bool sampled;               // the trigger's group sends one cycle
};

class ControllerServiceTriggerTest : public ControllerServiceTest, public testing::WithParamInterface<TriggerCase> {
protected:
    ControllerServiceTriggerTest() : ControllerServiceTest(ScenarioWith(GetParam().scenarioLines))
    {
        // Runs on the service's thread, as the hook that sets m_cycleSending
        // does, once the text is out.
        m_service.SetLog([this](const std::string& line) {
            if (line.find("_feedbackMessage (") == std::string::npos) return;
            {
                std::lock_guard lock(m_textMutex);
                m_cycleBeforeText = m_cycleSending;
                ++m_textsSent;
            }
            m_textSent.notify_all();
        });
    }

    // The last cycle that began to go out before the text, once the service
    // has sent it (the client may read a text before the service logs it).
    int64_t CycleBeforeText()
    {
        std::unique_lock lock(m_textMutex);
        EXPECT_TRUE(m_textSent.wait_for(lock, kDeadline, [this] { return m_textsSent > 0; }));
        return m_cycleBeforeText;
    }

    void Press(const char* text)
    {
        ControllerServiceFaultStep press = Step(ControllerServiceFault::FeedbackMessage, 0);
        press.feedbackChannel = 2;
        press.feedbackText = text;
        m_service.Script(press);
    }

    std::mutex m_textMutex;
    std::condition_variable m_textSent;
    int64_t m_cycleBeforeText = -1;
    size_t m_textsSent = 0;
};

// A press of the probe's button (a release that Vorn takes as a press) fires
// the trigger: with the next cycle after the text, the group that only the
// trigger feeds sends one cycle, in group order, with that cycle's pose and
// time stamp. Other button codes, texts on other channels, no press at all
// and a press before the measurement sample nothing.
TEST_P(ControllerServiceTriggerTest, SamplesTheTriggersGroupOnceAfterAPress)
{
    const TriggerCase& c = GetParam();
    const uint16_t handle = Initialise(SetupWithTrigger());
    ASSERT_NE(handle, 0);
    for (const uint32_t group : {0u, 1u}) {
        ZMessagePyloClient2PyloServer_subscribeToOutputChannelGroup subscribe(handle, group, 1);
        Request(subscribe);
        ExpectState(2);
    }
    ZMessagePyloClient2PyloServer_subscribeToFeedbackChannel button(handle, 2, true);
    Request(button);
    ExpectState(2);
    Arm(handle);
    if (c.beforeTheStart) {
        Press(c.scriptedText);
        auto feedback = m_client.Expect<ZMessagePyloServer2PyloClient_feedbackMessage>();
        ASSERT_TRUE(feedback);
    }
    Start(handle, 4);
    EXPECT_EQ(m_client.Expect<ZMessagePyloServer2PyloClient_resultSuccess>()->GetRequestId(), 4);

    // (group, time stamp) of every cycle in the order they come.
    std::vector<std::pair<uint32_t, int32_t>> cycles;
    std::vector<std::unique_ptr<ZMessagePyloServer2PyloClient_cycle>> sampled;
    const auto readUntil = [&](int32_t stamp) {
        for (;;) {
            auto cycle = m_client.Expect<ZMessagePyloServer2PyloClient_cycle>(true);
            ASSERT_TRUE(cycle);
            ASSERT_EQ(cycle->GetTable().samples.size(), 1u);
            ASSERT_FALSE(cycle->GetTable().samples[0].empty());
            const int32_t at = cycle->GetTable().samples[0][0]->GetTimestamp();
            cycles.emplace_back(cycle->GetOutputChannelGroup(), at);
            if (cycle->GetOutputChannelGroup() == 0) {
                sampled.push_back(std::move(cycle));
            } else if (at >= stamp) {
                return;
            }
        }
    };
    ASSERT_NO_FATAL_FAILURE(readUntil(1));
    if (!c.beforeTheStart && *c.scriptedText != '\0') Press(c.scriptedText);
    int32_t lastStamp = 8;
    if (c.textSeen && !c.beforeTheStart) {
        auto feedback = m_client.Expect<ZMessagePyloServer2PyloClient_feedbackMessage>();
        ASSERT_TRUE(feedback);
        EXPECT_EQ(feedback->GetFeedbackChannel(), 2u);
        lastStamp = static_cast<int32_t>(CycleBeforeText()) + 3;
    }
    ASSERT_NO_FATAL_FAILURE(readUntil(lastStamp));

    if (!c.sampled) {
        EXPECT_TRUE(sampled.empty()) << testing::PrintToString(cycles);
        return;
    }
    ASSERT_EQ(sampled.size(), 1u) << testing::PrintToString(cycles);
    const int32_t stamp = static_cast<int32_t>(CycleBeforeText()) + 1;
    const auto at = std::find(cycles.begin(), cycles.end(), std::make_pair(0u, stamp));
    ASSERT_NE(at, cycles.end()) << "the first cycle after the text: " << stamp << testing::PrintToString(cycles);
    ASSERT_NE(std::next(at), cycles.end());
    EXPECT_EQ(*std::next(at), std::make_pair(1u, stamp)) << "in group order within its cycle";
    auto* frame = dynamic_cast<ZValue6D*>(sampled[0]->GetTable().samples[0][0].get());
    ASSERT_TRUE(frame);
    EXPECT_EQ(sampled[0]->GetMeasurementHandle(), handle);
    EXPECT_EQ(frame->GetStatus(), 0);
    const vornsim::ControllerServicePose expected = Scenario().PoseAt(static_cast<uint64_t>(stamp));
    EXPECT_NEAR(frame->GetValue()(0, 3), expected.x, 1e-9);
    EXPECT_NEAR(frame->GetValue()(1, 3), expected.y, 1e-9);
    EXPECT_NEAR(frame->GetValue()(2, 3), expected.z, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, ControllerServiceTriggerTest,
    testing::Values(TriggerCase{"ScriptedConfirmingPress", "", "3", false, true, true},
                    TriggerCase{"ScenarioShortReleaseOfButton1", "feedback 3 2 5\n", "", false, true, true},
                    TriggerCase{"LongReleaseOfButton1", "", "7", false, true, false},
                    TriggerCase{"NoPress", "", "", false, false, false},
                    TriggerCase{"PressOnAnotherChannel", "feedback 3 0 3\n", "", false, false, false},
                    TriggerCase{"PressBeforeTheStart", "", "3", true, true, false}),
    [](const testing::TestParamInfo<TriggerCase>& info) { return std::string(info.param.name); });

// A frame of any class id with the payload given byte by byte: what the
// link's own classes would never write.
class RawFrame : public ZMessage {
public:
    RawFrame(short classId, std::string payload) : m_classId(classId), m_payload(std::move(payload)) {}
    short GetClassID() const override { return m_classId; }
    uint32_t GetEncodedSize() const override { return static_cast<uint32_t>(m_payload.size()); }
    int Encode(WireWriter& cursor) override
    {
        for (const char byte : m_payload) cursor.PutU8(static_cast<uint8_t>(byte));
        return 0;
    }

private:
    short m_classId;
    std::string m_payload;
};

// A frame the service cannot read is skipped and the session goes on: the
// ping behind it is acknowledged on the same connection.
TEST_F(ControllerServiceTest, SkipsAFrameItCannotReadAndKeepsTheSession)
{
    struct Case {
        const char* name;
        short classId;
        std::string payload;
    };
    const Case cases[] = {
        {"UnknownClass", 14999, "ab"},
        // Initialise, request id 9, a block that states 100 bytes and holds no zlib stream.
        {"SetUpThatDoesNotInflate", 1388, std::string("\x09\x00\x06\x00\x64\x00\x00\x00xy", 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawFrame frame(c.classId, c.payload);
        m_client.Send(frame);
        ZMessagePyloClient2PyloServer_ping ping;
        Request(ping);
    }
}

TEST_F(ControllerServiceTest, InflictsUnboundFaultsOnEveryClientAtOnce)
{
    LinkClient second;
    ASSERT_TRUE(second.Connect(m_service));
    ASSERT_TRUE(m_service.WaitForClients(2, kDeadline));
    EXPECT_NE(second.Token(), m_client.Token());
    m_service.Script(Step(ControllerServiceFault::ErrorMessage, 0));
    EXPECT_TRUE(m_client.Expect<ZMessagePyloServer2PyloClient_error>());
    EXPECT_TRUE(second.Expect<ZMessagePyloServer2PyloClient_error>());
    m_service.Script(Step(ControllerServiceFault::DropConnection, 0));
    EXPECT_TRUE(m_service.WaitForNoClients(kDeadline));
}

// A subscriber that never reads its data connection fills it. Once it has
// had no room for a cycle for longer than the send time-out, on the service's
// clock that the test moves, it is dropped and the cycles go on for the reader.
TEST(ControllerServiceSlowReader, IsDroppedAfterTheSendTimeoutAndTheCyclesGoOn)
{
    vornsim::ControllerServiceScenario scenario = Scenario();
    scenario.cyclePeriodUs = 0;   // back to back: the silent client fills at once
    vornsim::ControllerServiceSettings settings = vornsim::LoopbackServiceSettings();
    // A send buffer the system does not grow: the silent client's connection
    // is full after a few hundred cycles, not after megabytes.
    settings.dataSendBufferBytes = 16384;
    auto elapsedMs = std::make_shared<std::atomic<int64_t>>(0);
    // The service reads this clock once at each look at its subscribers'
    // room, on its own thread, one look after the other.
    auto looks = std::make_shared<std::atomic<int64_t>>(0);
    settings.clock.now = [elapsedMs, looks] {
        looks->fetch_add(1);
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(elapsedMs->load()));
    };
    ControllerService service(scenario, settings);
    std::string error;
    ASSERT_TRUE(service.Start(error)) << error;
    LinkClient reader;   // client 1
    LinkClient silent;   // client 2
    ASSERT_TRUE(reader.Connect(service));
    ASSERT_TRUE(service.WaitForClients(1, kDeadline));
    ASSERT_TRUE(silent.Connect(service));
    ASSERT_TRUE(service.WaitForClients(2, kDeadline));

    ZMessagePyloClient2PyloServer_queueGlobalActionInitialise initialise(2, ReadWholeFile(VORN_TESTDATA_DIR "/controller-service-setup.xml"));
    reader.Send(initialise);
    auto grant = reader.Expect<ZMessagePyloServer2PyloClient_grantMeasurementHandle>();
    ASSERT_TRUE(grant);
    const uint16_t handle = grant->GetMeasurementHandle();
    ASSERT_TRUE(reader.Expect<ZMessagePyloServer2PyloClient_resultStringSuccess>());
    for (LinkClient* client : {&reader, &silent}) {
        ZMessagePyloClient2PyloServer_subscribeToOutputChannelGroup group0(handle, 0, 1);
        client->Send(group0);
        ASSERT_TRUE(client->Expect<ZMessagePyloServer2PyloClient_acknowledgment>());
    }
    std::atomic<bool> stop{false};
    std::atomic<size_t> cycles{0};
    std::thread drain([&] { reader.DrainData(stop, cycles); });
    ZMessagePyloClient2PyloServer_queueInputActionArm arm(handle, 3);
    reader.Send(arm);
    EXPECT_TRUE(reader.Expect<ZMessagePyloServer2PyloClient_resultSuccess>());
    ZMessagePyloClient2PyloServer_queueInputActionStart start(handle, 4);
    reader.Send(start);
    EXPECT_TRUE(reader.Expect<ZMessagePyloServer2PyloClient_resultSuccess>());

    // The reader keeps its connection empty; the silent client's stays full,
    // and while it does no cycle goes out to anybody.
    EXPECT_TRUE(service.WaitForReadersWithoutRoom({2}, kDeadline));
    // The clock passes the send time-out in steps: the system may still make
    // a little room on the full connection, and the cycle that then goes out
    // starts the client's time without room anew. That cycle reaches the
    // reader too, whose thread a loaded machine may hold back for a while.
    // So a step is at most the send time-out, and it waits for a look that
    // began after the step before and saw the reader with room: the reader's
    // time without room never spans two steps, the silent client's does.
    const auto stepAfterALookWithRoom = [&] {
        const int64_t before = looks->load();
        const auto until = std::chrono::steady_clock::now() + kDeadline;
        while (looks->load() < before + 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        if (service.WaitForReadersWithoutRoom({2}, 100ms)) elapsedMs->fetch_add(settings.sendTimeout.count());
    };
    bool dropped = false;
    const auto dropDeadline = std::chrono::steady_clock::now() + kDeadline;
    while (!dropped && std::chrono::steady_clock::now() < dropDeadline) {
        stepAfterALookWithRoom();
        dropped = service.WaitForConnectedClients(1, 100ms);
    }
    EXPECT_TRUE(dropped);
    const size_t atDrop = cycles;
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    while (cycles < atDrop + 100 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    EXPECT_GE(cycles, atDrop + 100);
    stop = true;
    drain.join();
}

TEST(ControllerServiceHandshake, DropsAClientWithAWrongTokenAndServesTheNext)
{
    ControllerService service(Scenario(), vornsim::LoopbackServiceSettings());
    std::string error;
    ASSERT_TRUE(service.Start(error)) << error;
    auto command = std::make_unique<ZNetObjectEthernetTCP>("127.0.0.1", service.GetCommandPort(), kClientOptions);
    ZMessageConnector2Acceptor_manifest manifest(2, 2, "3.1", "");
    ASSERT_EQ(command->Send(manifest), 0);
    auto data = std::make_unique<ZNetObjectEthernetTCP>("127.0.0.1", service.GetDataPort(), kClientOptions);
    ZMessageConnector2Acceptor_token wrong(0);  // tokens are never 0
    ASSERT_EQ(data->Send(wrong), 0);
    // A silent client in the middle of its handshake holds nobody back.
    LinkClient client;
    ASSERT_TRUE(client.Connect(service));
    ASSERT_TRUE(service.WaitForClients(1, kDeadline));
    EXPECT_NE(client.Token(), 0);
}

TEST(ControllerServiceHandshake, DropsAClientThatDoesNotFinishItsHandshake)
{
    vornsim::ControllerServiceSettings settings = vornsim::LoopbackServiceSettings();
    settings.handshakeTimeout = 100ms;
    ControllerService service(Scenario(), settings);
    std::string error;
    ASSERT_TRUE(service.Start(error)) << error;
    const std::string manifest = vornsim::DoubleConnectionConnector::ManifestFrame(2, "3.1", "", 1, 0);
    for (const size_t sent : {size_t{0}, size_t{3}, manifest.size() - 1}) {
        SCOPED_TRACE("bytes of the manifest sent: " + std::to_string(sent));
        const int fd = loopback::ConnectLoopback(service.GetCommandPort());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::send(fd, manifest.data(), sent, MSG_NOSIGNAL), static_cast<ssize_t>(sent));
        pollfd p{fd, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 10000), 1);
        char byte = 0;
        EXPECT_LE(::recv(fd, &byte, 1, 0), 0);  // closed by the service
        ::close(fd);
    }
}

struct DiscoveryCase {
    const char* name;
    int version;
    std::string reply;
};

class ControllerServiceDiscovery : public testing::TestWithParam<DiscoveryCase> {};

TEST_P(ControllerServiceDiscovery, AnswersAnEchoRequestWithItsSequenceNumber)
{
    vornsim::ControllerServiceSettings settings = vornsim::LoopbackServiceSettings();
    settings.echoReplyVersion = GetParam().version;
    settings.advertisedAddress = "10.1.2.3";
    std::vector<std::string> log;
    std::mutex logMutex;
    ControllerService service(Scenario(), settings);
    service.SetLog([&](const std::string& line) {
        std::lock_guard lock(logMutex);
        log.push_back(line);
    });
    std::string error;
    ASSERT_TRUE(service.Start(error)) << error;

    ZNetObjectEthernetUDP scan(256, 256, "127.0.0.1", service.GetDiscoveryPort(), 0, true, false, 0, 0);
    ASSERT_TRUE(scan.IsValid());
    ZMessageRemote2PyloConfig_echoRequest request;
    ASSERT_EQ(scan.Send(request), 0);
    std::unique_ptr<ZMessage> reply;
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    while (!reply && std::chrono::steady_clock::now() < until) {
        if (scan.Receive(reply) != 0) reply.reset();
        if (!reply) scan.WaitReadable(100);
    }
    auto* echo = dynamic_cast<ZMessagePyloConfig2Remote_echoReply*>(reply.get());
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->GetReferenceNumber(), request.GetSequenceNumber());
    EXPECT_EQ(echo->GetValue(), GetParam().reply);

    ZMessageRemote2PyloConfig_echoRoute route("<Route/>", echo->GetReferenceNumber());
    ASSERT_EQ(scan.Send(route), 0);
    ZMessagePyloClient2PyloServer_ping ping;  // a frame the discovery port has no use for
    ASSERT_EQ(scan.Send(ping), 0);
    // The service is still there for the next scan.
    ZMessageRemote2PyloConfig_echoRequest again;
    ASSERT_EQ(scan.Send(again), 0);
    reply.reset();
    while (!reply && std::chrono::steady_clock::now() < until) {
        if (scan.Receive(reply) != 0) reply.reset();
        if (!reply) scan.WaitReadable(100);
    }
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->GetReferenceNumber(), again.GetSequenceNumber());
    service.Stop();
    EXPECT_NE(std::find(log.begin(), log.end(), "discovery: route from 127.0.0.1: <Route/>"), log.end());
}

INSTANTIATE_TEST_SUITE_P(
    Versions, ControllerServiceDiscovery,
    testing::Values(DiscoveryCase{"Version1", 1, ""},
                    DiscoveryCase{"Version2", 2,
                                  "<Reply><Version>2</Version><IpAddressRemote>10.1.2.3</IpAddressRemote></Reply>"}),
    [](const testing::TestParamInfo<DiscoveryCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The program's side of the link as it really is: the connection client finds
// the service by discovery, runs the handshake and sends its requests.
class Owner : public PyloConnectionOwner {
public:
    const ZPyloClientInfo& GetClientInfo() const override { return m_info; }
    int OnCoreStateChange(uint16_t state) override
    {
        states.push_back(state);
        return 0;
    }
    int OnEventNotification(ZCoreEvent& event) override
    {
        events.push_back(event.GetClassID());
        return 0;
    }
    int OnResult(uint16_t requestId, int resultCode) override
    {
        results.push_back({requestId, resultCode});
        return 0;
    }
    int OnResultDocument(uint16_t requestId, int resultCode, const std::string& document) override
    {
        results.push_back({requestId, resultCode});
        documents.push_back(document);
        return 0;
    }
    int OnCycle(uint16_t, uint32_t group, std::span<const std::unique_ptr<ZValue>> values) override
    {
        if (group == 0 && values.size() == 1) {
            if (auto* pose = dynamic_cast<const ZValue6D*>(values[0].get())) {
                origins.push_back({pose->GetValue()(0, 3), pose->GetValue()(1, 3)});
            }
        }
        return 0;
    }
    int OnFeedbackMessage(uint16_t, uint32_t, const std::string& text) override
    {
        feedback.push_back(text);
        return 0;
    }
    int OnGrantMeasurementHandle(uint16_t handle) override
    {
        granted.push_back(handle);
        return 0;
    }
    int OnRevokeMeasurementHandle(uint16_t handle) override
    {
        revoked.push_back(handle);
        return 0;
    }

    std::vector<uint16_t> states;
    std::vector<int> events;
    std::vector<std::pair<uint16_t, int>> results;
    std::vector<std::string> documents;
    std::vector<std::pair<double, double>> origins;
    std::vector<std::string> feedback;
    std::vector<uint16_t> granted;
    std::vector<uint16_t> revoked;

private:
    ZPyloClientInfo m_info{2600, "Vorn", "3.1.0", 0, "3.1.3", ""};
};

class ControllerServiceLinkClient : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_service.Start(error)) << error;
        ZPyloConnectionClient::Options options = vornsim::ClientOptionsFor(m_service);
        // The faults' answers are awaited briefly; the connection itself, as
        // every wait that only guards against a hang, long enough that a
        // loaded machine never runs it out.
        options.replyTimeoutMs = 300;
        options.connectTimeoutMs = 60000;
        m_client = std::make_unique<ZPyloConnectionClient>(&m_owner, options);
        std::string found;
        ASSERT_EQ(m_client->ConnectToServer("127.0.0.1", "255.255.255.255", &found, "0.0.0.0", "255.255.255.255"), 0)
            << GetThreadErrorHandler()->GetErrorCodeList();
        EXPECT_EQ(found, "127.0.0.1");
    }

    // Lets the client take in what the service sends until the condition holds.
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto until = std::chrono::steady_clock::now() + kDeadline;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            static_cast<void>(m_client->HandleEvents());
            if (m_client->GetDataConnection() && !done()) {
                static_cast<ZNetObjectEthernetTCP*>(m_client->GetCommandConnection())->WaitReadable(1);
            }
        }
        return true;
    }

    ControllerService m_service{Scenario(), vornsim::LoopbackServiceSettings()};
    Owner m_owner;
    std::unique_ptr<ZPyloConnectionClient> m_client;
};

// The service's thread stops right after it has sent the accept (as a busy
// machine stops it) until the handshake's time limit has passed; the client
// meanwhile sends its token in time and takes itself for connected. The
// token that came in time pairs the client when the service goes on.
TEST(ControllerServiceHandshake, ServesAClientWhoseTokenCameInTimeThoughTheServiceLooksLate)
{
    // The service's log hook reads these until the service has stopped.
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<std::chrono::steady_clock::time_point> stoppedAt;
    bool goOn = false;
    vornsim::ControllerServiceSettings settings = vornsim::LoopbackServiceSettings();
    settings.handshakeTimeout = 100ms;
    ControllerService service(Scenario(), settings);
    service.SetLog([&](const std::string& line) {
        if (line.find("handshake: accepted") == std::string::npos) return;
        std::unique_lock lock(mutex);
        if (stoppedAt) return;
        stoppedAt = std::chrono::steady_clock::now();
        changed.notify_all();
        changed.wait(lock, [&] { return goOn; });
    });
    std::string error;
    ASSERT_TRUE(service.Start(error)) << error;
    const auto release = [&] {
        std::lock_guard lock(mutex);
        goOn = true;
        changed.notify_all();
    };
    struct ReleaseOnExit {
        std::function<void()> release;
        ~ReleaseOnExit() { release(); }
    } releaseOnExit{release};

    Owner owner;
    ZPyloConnectionClient client(&owner, vornsim::ClientOptionsFor(service));
    ASSERT_EQ(client.ConnectToServer("127.0.0.1", "255.255.255.255", nullptr, "0.0.0.0", "255.255.255.255"), 0)
        << GetThreadErrorHandler()->GetErrorCodeList();
    std::chrono::steady_clock::time_point limitPassed;
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kDeadline, [&] { return stoppedAt.has_value(); }));
        // The handshake's time began before the accept was sent.
        limitPassed = *stoppedAt + settings.handshakeTimeout + 1ms;
    }
    // What the test must see before it lets the service go on is the time
    // limit passed; no check depends on how long beyond it.
    while (std::chrono::steady_clock::now() < limitPassed) std::this_thread::sleep_until(limitPassed);
    release();

    EXPECT_EQ(client.QueueGlobalActionDescribe(1), 0) << GetThreadErrorHandler()->GetErrorCodeList();
    EXPECT_TRUE(service.WaitForClients(1, kDeadline));
}

TEST_F(ControllerServiceLinkClient, MeasuresThroughTheConnectionClient)
{
    ASSERT_EQ(m_client->SubscribeToNotifications(1, 0), 0);
    ASSERT_EQ(m_client->QueueGlobalActionDescribe(1), 0);
    ASSERT_EQ(m_client->QueueGlobalActionInitialise(ReadWholeFile(VORN_TESTDATA_DIR "/controller-service-setup.xml"), 2), 0);
    ASSERT_TRUE(PumpUntil([&] { return m_owner.results.size() == 2 && !m_owner.granted.empty(); }));
    EXPECT_EQ(m_owner.results[0], std::make_pair(uint16_t{1}, 0));
    EXPECT_EQ(m_owner.documents[0], Scenario().DescribeHardware());
    EXPECT_EQ(m_owner.results[1], std::make_pair(uint16_t{2}, 0));
    EXPECT_EQ(m_client->GetPyloState(), 2);
    const uint16_t handle = m_owner.granted[0];

    ASSERT_EQ(m_client->SubscribeToOutputChannelGroup(handle, 0), 0);
    ASSERT_EQ(m_client->QueueInputActionArm(handle, 3), 0);
    ASSERT_EQ(m_client->QueueInputActionStart(handle, 4), 0);
    ASSERT_TRUE(PumpUntil([&] { return m_owner.origins.size() >= 5; }));
    EXPECT_EQ(m_client->GetPyloState(), 4);
    const std::vector<std::pair<double, double>> path = {{100, 0}, {0, 100}, {-100, 0}, {0, -100}, {100, 0}};
    for (size_t i = 0; i < path.size(); ++i) {
        EXPECT_NEAR(m_owner.origins[i].first, path[i].first, 1e-9) << "cycle " << i;
        EXPECT_NEAR(m_owner.origins[i].second, path[i].second, 1e-9) << "cycle " << i;
    }

    ASSERT_EQ(m_client->QueueInputActionStop(handle, 5), 0);
    ASSERT_EQ(m_client->QueueInputActionDisarm(handle, 6), 0);
    ASSERT_EQ(m_client->QueueGlobalActionDisable(7), 0);
    ASSERT_TRUE(PumpUntil([&] { return !m_owner.revoked.empty() && m_client->GetPyloState() == 0; }));
    EXPECT_EQ(m_owner.revoked[0], handle);
    // The second 2 is the current state that follows the channel group subscription.
    EXPECT_EQ(m_owner.states, (std::vector<uint16_t>{0, 1, 2, 2, 3, 4, 3, 2, 0}));

    ASSERT_EQ(m_client->DisconnectFromServer(), 0);
    EXPECT_TRUE(m_service.WaitForNoClients(kDeadline));
}

struct LinkFaultCase {
    const char* name;
    ControllerServiceFault fault;
    int result;              // of the request the fault meets
    std::string errorCodes;  // the calling thread's error tree afterwards, deepest first
    int stateAfterEvents;    // the client's connection state after it handled what followed
};

class ControllerServiceLinkFault : public ControllerServiceLinkClient,
                                   public testing::WithParamInterface<LinkFaultCase> {};

TEST_P(ControllerServiceLinkFault, IsSeenAsTheLinkSays)
{
    const LinkFaultCase& c = GetParam();
    ControllerServiceFaultStep step;
    step.fault = c.fault;
    step.onRequest = vornsim::kQueueGlobalActionResume;
    step.delay = 50ms;
    m_service.Script(step);
    GetThreadErrorHandler()->SetRootError(0, "");
    EXPECT_EQ(m_client->QueueGlobalActionResume(9), c.result);
    if (c.result != 0) {
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), c.errorCodes);
    }
    if (c.stateAfterEvents == ZPyloConnectionClient::CONNECTED) {
        ASSERT_TRUE(PumpUntil([&] { return !m_owner.results.empty(); }));
        EXPECT_EQ(m_owner.results.back().first, 9);
    } else {
        ASSERT_TRUE(PumpUntil([&] { return m_client->GetState() != ZPyloConnectionClient::CONNECTED; }));
    }
    EXPECT_EQ(m_client->GetState(), c.stateAfterEvents);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ControllerServiceLinkFault,
    testing::Values(
        LinkFaultCase{"WithheldAcknowledgement", ControllerServiceFault::WithholdAcknowledgement, 134415,
                      "17003:134415", ZPyloConnectionClient::CONNECTED},
        LinkFaultCase{"LateAnswer", ControllerServiceFault::LateAnswer, 0, "", ZPyloConnectionClient::CONNECTED},
        LinkFaultCase{"EarlyAnswer", ControllerServiceFault::EarlyAnswer, 0, "", ZPyloConnectionClient::CONNECTED},
        LinkFaultCase{"ErrorMessage", ControllerServiceFault::ErrorMessage, 134415, "990001:136602:134411:17001:134415",
                      ZPyloConnectionClient::CONNECTED},
        LinkFaultCase{"DisconnectMessage", ControllerServiceFault::DisconnectMessage, 0, "",
                      ZPyloConnectionClient::IDLE},
        LinkFaultCase{"DroppedConnection", ControllerServiceFault::DropConnection, 134415, "2111:17001:134415",
                      ZPyloConnectionClient::IDLE}),
    [](const testing::TestParamInfo<LinkFaultCase>& info) { return std::string(info.param.name); });

// A client that stays connected over many runs, subscribing to the groups of
// each new handle, leaves nothing behind when the runs end: the revoked
// handle's subscriptions go with it. Each run here subscribes to many groups
// and ends by a kill; the heap may grow by the requests the service records
// (a few bytes each), far less than a kept subscription takes.
TEST_F(ControllerServiceTest, ForgetsTheSubscriptionsOfARevokedHandle)
{
    constexpr int kRuns = 40;
    constexpr uint32_t kGroupsPerRun = 50;
    constexpr size_t kAllowedBytesPerSubscription = 24;   // a kept one takes 40 or more
    const auto run = [this] {
        const uint16_t handle = Initialise();
        ASSERT_NE(handle, 0);
        for (uint32_t group = 0; group < kGroupsPerRun; ++group) {
            ZMessagePyloClient2PyloServer_subscribeToOutputChannelGroup subscribe(handle, group, 1);
            Request(subscribe);
            ExpectState(2);
        }
        ZMessagePyloClient2PyloServer_subscribeToFeedbackChannel button(handle, 0, true);
        Request(button);
        ExpectState(2);
        ZMessagePyloClient2PyloServer_queueGlobalActionKill kill(9);
        EndRun(kill, handle, 9);
    };
    run();   // the first run's one-off allocations are not counted
    const size_t before = HeapInUse();
    for (int i = 0; i < kRuns && !HasFatalFailure(); ++i) run();
    const size_t after = HeapInUse();
    const size_t subscriptions = kRuns * (kGroupsPerRun + 1);
    EXPECT_LT(after > before ? after - before : 0, subscriptions * kAllowedBytesPerSubscription)
        << "grew from " << before << " to " << after << " bytes";
}

// A subscription is for the run of the current handle only. One under a
// revoked handle, or under the handle that the next run will be granted, is
// refused with the bad-handle error tree (it carries no request id, so the
// answer is an error message), and the next run serves the client only what
// it subscribed to in that run. Ending a subscription holds nothing and is
// accepted under any handle.
TEST_F(ControllerServiceTest, RefusesSubscriptionsUnderAHandleThatIsNotTheCurrentOne)
{
    const std::string badHandle = "990004\xA7Simulated controller: the measurement handle is not the current one.";
    const uint16_t first = Initialise();
    ASSERT_NE(first, 0);
    ZMessagePyloClient2PyloServer_queueGlobalActionKill kill(9);
    EndRun(kill, first, 9);
    ASSERT_FALSE(HasFatalFailure());

    // The service grants handles in turn: the next run's follows the first.
    const uint16_t next = static_cast<uint16_t>(first + 1);
    for (const uint16_t handle : {first, next}) {
        SCOPED_TRACE("handle " + std::to_string(handle));
        ZMessagePyloClient2PyloServer_subscribeToOutputChannelGroup group(handle, 1, 1);
        ZMessagePyloClient2PyloServer_subscribeToFeedbackChannel button(handle, 1, true);
        for (ZMessage* subscribe : std::initializer_list<ZMessage*>{&group, &button}) {
            Request(*subscribe);
            std::unique_ptr<ZMessage> answer = m_client.Next();
            ASSERT_TRUE(answer);
            const auto* error = dynamic_cast<ZMessagePyloServer2PyloClient_error*>(answer.get());
            EXPECT_TRUE(error != nullptr) << "class " << answer->GetClassID();
            if (error != nullptr) {
                EXPECT_EQ(error->GetValue(), badHandle);
            }
        }
    }
    ZMessagePyloClient2PyloServer_subscribeToOutputChannelGroup unsubscribe(first, 1, 0);
    Request(unsubscribe);
    ExpectState(0);   // the current state follows an accepted subscription request

    const uint16_t second = Initialise();
    ASSERT_EQ(second, next);
    SubscribeAndArm(second, {0});
    Start(second, 4);
    EXPECT_EQ(m_client.Expect<ZMessagePyloServer2PyloClient_resultSuccess>()->GetRequestId(), 4);
    // Group 1 (a channel group of its own, updated every cycle) was asked for
    // under the refused subscriptions only.
    for (int cycle = 0; cycle < 6; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        auto sent = m_client.Expect<ZMessagePyloServer2PyloClient_cycle>(true);
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->GetMeasurementHandle(), second);
        EXPECT_EQ(sent->GetOutputChannelGroup(), 0u);
    }
}

// A service that runs for hours keeps the newest requests only, and still
// counts every one it received.
TEST(ControllerServiceRequestLog, KeepsTheNewestRequestsAndCountsThemAll)
{
    vornsim::ControllerServiceSettings settings = vornsim::LoopbackServiceSettings();
    settings.requestsKept = 2;
    ControllerService service(Scenario(), settings);
    std::string error;
    ASSERT_TRUE(service.Start(error)) << error;
    LinkClient client;
    ASSERT_TRUE(client.Connect(service));
    std::vector<uint16_t> sent;
    for (int i = 0; i < 5; ++i) {
        ZMessagePyloClient2PyloServer_subscribeToNotifications subscribe(1, 0);
        sent.push_back(client.Send(subscribe));
        ASSERT_TRUE(client.Next());   // its acknowledgement
    }
    EXPECT_TRUE(service.WaitForRequest(vornsim::kSubscribeToNotifications, 5, kDeadline));
    EXPECT_TRUE(service.WaitForRequest(vornsim::kQueueGlobalActionResume, 0, kDeadline));   // none is none
    const std::vector<vornsim::ControllerServiceRequest> kept = service.GetRequests();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].sequenceNumber, sent[3]);
    EXPECT_EQ(kept[1].sequenceNumber, sent[4]);
}

}  // namespace
