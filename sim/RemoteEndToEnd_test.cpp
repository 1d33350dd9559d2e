// A measurement driven from end to end: the test client on loopback, the
// program's remote-control server as the command processor's default
// source, the real worker, and the simulated controller service. The client
// selects the camera and the probe through setSettings, starts, and reads
// every cycle in order.

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <map>
#include <mutex>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command/CommandRegistration.h"
#include "command/VornCommandProcessor.h"
#include "command/remote/RemoteRegistration.h"
#include "command/remote/VornTCPServer.h"
#include "command/remote/testsupport/LoopbackServerOptions.h"
#include "core/Status.h"
#include "core/UniqueFd.h"
#include "core/testsupport/ManualClock.h"
#include "core/testsupport/TempFolder.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZUnifiedProbeModel.h"
#include "settings/ZUnifiedProbeModelArchive.h"
#include "sim/ClientOptions.h"
#include "sim/ControllerService.h"
#include "sim/DoubleConnectionConnector.h"
#include "sim/RemoteControlClient.h"
#include "worker/SetupXmlRequest.h"
#include "worker/VornWorker.h"
#include "worker/VornWorkerState.h"
#include "worker/testsupport/MeasurementScenario.h"
#include "worker/testsupport/WorkerSurroundings.h"

namespace {

using vornsim::RemoteControlClient;
using vornsim::RemoteFrame;

// Runs the whole chain in one process. The worker and the command processor get their turns on the
// test's thread through Pump, while the service reports each cycle through a callback that takes a
// lock. SetUp builds from the far end inwards: service, measurement files, processor with the
// remote server, then the worker that connects to the service.
class RemoteEndToEndTest : public testing::Test, public WorkerSurroundings {
protected:
    void SetUp() override
    {
        RegisterCommandLibrary();
        RegisterRemoteLibrary();
        vornsim::ControllerServiceScenario scenario;
        std::string error;
        ASSERT_TRUE(vornsim::ControllerServiceScenario::Parse(measurement_test::kScenarioText, scenario, error)) << error;
        vornsim::ControllerServiceSettings serviceSettings = vornsim::LoopbackServiceSettings();
        // The callback uses the mutex and the list through this object. Both are declared before
        // the service, so they are still alive while the service is being destroyed.
        serviceSettings.onCycleSent = [this](uint64_t cycle) {
            std::lock_guard lock(sentMutex);
            // Narrowed to the type of the time stamps in the client's cycles, so that the two can
            // be compared directly.
            sentCycles.push_back(static_cast<int32_t>(cycle));
        };
        service = std::make_unique<vornsim::ControllerService>(scenario, serviceSettings);
        ASSERT_TRUE(service->Start(error)) << error;

        // Has to come before the processor and the worker are built, since both receive
        // appSettings.
        measurement_test::WriteMeasurementFiles(folder.Path(), appSettings);

        commandReservation = vornsim::DoubleConnectionConnector::ReservePort(commandPort);
        dataReservation = vornsim::DoubleConnectionConnector::ReservePort(dataPort);
        const RemoteServerOptions options =
            remotetest::LoopbackServerOptions(commandPort, dataPort, serverClock.Clock());
        VornSettingsOperations operations;
        operations.create = [] { return std::make_shared<VornSettings>(); };
        operations.copy = [](VornSettings& to, const VornSettings& from) { to.Copy(from); };
        // The remote server is passed as the default source and the list of further sources is
        // empty, so commands can come only from the client.
        processor = std::make_unique<VornCommandProcessor>(std::make_unique<VornTCPServer>(options),
                                                           std::vector<std::unique_ptr<VornCommandSource>>{},
                                                           boundary, &appSettings, operations);
        // The server's clock stands still unless moved. This one step puts it beyond the
        // acceptor's reopen interval before the first pump.
        serverClock.Advance(std::chrono::milliseconds(DoubleConnectionAcceptorOptions::kReopenIntervalMs + 1));

        VornWorker::Options workerOptions;
        // The connection options are derived from the service, so the service must exist by now.
        workerOptions.link.connection.client = vornsim::ClientOptionsFor(*service);
        workerOptions.link.clock = workerClock.Clock();
        workerOptions.link.programFolder = folder.Path();
        workerOptions.diagnosticsFolder = folder.Path();
        worker = std::make_unique<VornWorker>(2600, "Vorn", "1.0.0.0", &boundary, &threadBoundary, appSettings,
                                              workerOptions);
    }

    // The processor goes before the worker, and the probe frames are cleared once both are gone.
    // That call is static and reaches state outside this fixture, which could otherwise carry over
    // into the next test. It also runs after a failed SetUp, when either pointer may still be
    // null; reset accepts that.
    void TearDown() override
    {
        processor.reset();
        worker.reset();
        VornThreadInterface::ClearProbeFrames();
    }

    // One pass of both threads' loops, on this thread.
    RemoteControlClient::Pump Pump()
    {
        return [this] {
            BestEffort(worker->Go());   // its failures reach the client as errors
            processor->Go();
        };
    }

    // The command frames up to the one of the class whose request number is
    // given; nothing when it does not come.
    std::optional<RemoteFrame> ReadResult(RemoteControlClient& client, uint16_t requestNumber)
    {
        // Command frames that do not match are thrown away, including results for other request
        // numbers, so results must be read in the order they are expected. The 20 seconds apply to
        // each read, not to the whole search.
        for (;;) {
            const auto frame = client.ReadCommand(Pump(), std::chrono::seconds(20));
            if (!frame) return std::nullopt;
            if ((frame->classId == RemoteControlClient::kResultSuccess ||
                 frame->classId == RemoteControlClient::kResultFailure) &&
                RemoteControlClient::U16Of(*frame) == requestNumber) {
                return frame;
            }
        }
    }

    // The cycles the controller sent, in order (their values' time stamps).
    std::vector<int32_t> SentCycles()
    {
        // Returns a copy made under the lock, so a test can walk through it while the service goes
        // on adding cycles.
        std::lock_guard lock(sentMutex);
        return sentCycles;
    }

    // Reaches IDLE, admits the client, selects the camera and the probe,
    // subscribes to the groups and starts (a fatal failure when a step fails).
    void AdmitSubscribeAndStart(RemoteControlClient& client, std::initializer_list<uint32_t> groups);

    std::mutex sentMutex;
    std::vector<int32_t> sentCycles;
    TempFolder folder;
    // Nothing in these tests moves the worker's clock; the deadlines of the tests run on real
    // time.
    ManualClock workerClock;
    ManualClock serverClock;
    std::unique_ptr<vornsim::ControllerService> service;
    uint16_t commandPort = 0;
    uint16_t dataPort = 0;
    UniqueFd commandReservation;
    UniqueFd dataReservation;
    std::unique_ptr<VornCommandProcessor> processor;
    std::unique_ptr<VornWorker> worker;
};

void RemoteEndToEndTest::AdmitSubscribeAndStart(RemoteControlClient& client, std::initializer_list<uint32_t> groups)
{
    // The worker reaches IDLE only by being pumped. Pump()() makes the callback and runs it once,
    // and the deadline keeps a worker that is stuck from hanging the test.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (worker->GetCurrentState() != kWorkerStateIdle && std::chrono::steady_clock::now() < end) Pump()();
    ASSERT_EQ(worker->GetCurrentState(), uint32_t{kWorkerStateIdle});

    const auto admission = client.Connect(RemoteControlClient::Identity(7, 12, "Inspector"), "2.0", Pump());
    ASSERT_TRUE(admission.has_value());
    ASSERT_EQ(admission->status, ACCEPTED);

    // The camera and the probe's model, as a client selects them.
    const auto current = client.WaitForReply(client.SendGetSettings(), Pump());
    ASSERT_TRUE(current.has_value());
    ASSERT_EQ(current->classId, RemoteControlClient::kSendSettings);
    VornSettings settings;
    ASSERT_EQ(ReadSettingsText(RemoteControlClient::SettingsTextOf(*current).value_or(""), settings), 0);
    measurement_test::SelectCameraAndProbe(settings);
    std::string text;
    ASSERT_EQ(WriteSettingsText(settings, text), 0);
    const auto taken = client.WaitForReply(client.SendSetSettings(text), Pump());
    ASSERT_TRUE(taken.has_value());
    ASSERT_EQ(taken->classId, RemoteControlClient::kServerAcknowledgement) << RemoteControlClient::TextOf(*taken).value_or("");

    // Each subscription is confirmed before the start, so no group is still pending when the
    // measurement begins.
    for (uint32_t group : groups) {
        const auto subscribed = client.WaitForReply(client.SendSubscribe(group, 1), Pump());
        ASSERT_TRUE(subscribed.has_value());
        ASSERT_EQ(subscribed->classId, RemoteControlClient::kServerAcknowledgement);
    }

    // A start is answered twice. The acknowledgement matches the frame's sequence number; the
    // result follows as a frame of its own and is recognised by the request number in its payload,
    // the 5 chosen here.
    const auto acknowledged = client.WaitForReply(client.SendQueueStart(5), Pump());
    ASSERT_TRUE(acknowledged.has_value());
    ASSERT_EQ(acknowledged->classId, RemoteControlClient::kServerAcknowledgement);
    const auto started = ReadResult(client, 5);
    ASSERT_TRUE(started.has_value());
    ASSERT_EQ(started->classId, RemoteControlClient::kResultSuccess) << RemoteControlClient::FailureTextOf(*started).value_or("");
}

TEST_F(RemoteEndToEndTest, ClientStartsAMeasurementAndReadsEveryCycleInOrder)
{
    RemoteControlClient client(commandPort, dataPort);
    AdmitSubscribeAndStart(client, {0u, 2u});
    // A failed assertion in the helper returns only from the helper, so the test has to stop
    // itself.
    if (HasFatalFailure()) return;

    // Kept for each group, since the frames of the two groups arrive mixed and only the order
    // within a group is checked.
    std::map<uint32_t, int32_t> lastTimestamp;
    for (int received = 0; received < 30; ++received) {
        const auto frame = client.ReadData(Pump(), std::chrono::seconds(20));
        ASSERT_TRUE(frame.has_value()) << "cycle " << received;
        ASSERT_EQ(frame->classId, RemoteControlClient::kCycle);
        const auto cycle = RemoteControlClient::CycleOf(*frame);
        ASSERT_TRUE(cycle.has_value());
        ASSERT_TRUE(cycle->group == 0 || cycle->group == 2) << cycle->group;
        EXPECT_EQ(cycle->fieldMask, VornTCPConnectionServer::kCycleFieldMask);
        for (const auto& value : cycle->values) {
            const auto last = lastTimestamp.find(cycle->group);
            if (last != lastTimestamp.end()) {
                // Equal stamps are allowed because the comparison runs over values, not frames:
                // two values of one cycle may both carry 7, while a 6 after a 7 fails.
                EXPECT_GE(value.timestamp, last->second);
            }
            lastTimestamp[cycle->group] = value.timestamp;
        }
    }
    // Frames without values would pass the loop with nothing compared; this rules that out.
    EXPECT_FALSE(lastTimestamp.empty());

    const auto stopAcknowledged = client.WaitForReply(client.SendQueueStop(6), Pump());
    ASSERT_TRUE(stopAcknowledged.has_value());
    // Only the command connection is read here, so cycles still waiting on the data connection do
    // not get in the way.
    const auto stopped = ReadResult(client, 6);
    ASSERT_TRUE(stopped.has_value());
    EXPECT_EQ(stopped->classId, RemoteControlClient::kResultSuccess);
}

// The controller sends a cycle; the client reads the cycle's pose once in
// each group it subscribed to that carries poses (0: the trigger and scan
// points, 2: the probe's frames), never twice, and none is lost between the
// first and the last it read.
TEST_F(RemoteEndToEndTest, EachCycleOfTheControllerReachesTheClientOnce)
{
    RemoteControlClient client(commandPort, dataPort);
    // Group 1 is subscribed as well so that the last check can show that it delivers nothing.
    AdmitSubscribeAndStart(client, {0u, 1u, 2u});
    if (HasFatalFailure()) return;
    std::map<uint32_t, std::vector<int32_t>> received;
    // The 120 frames are counted over all groups together, and a frame without values counts too.
    // Hence the separate minimum for each group below.
    for (int frames = 0; frames < 120; ++frames) {
        const auto frame = client.ReadData(Pump(), std::chrono::seconds(20));
        ASSERT_TRUE(frame.has_value()) << "frame " << frames;
        const auto cycle = RemoteControlClient::CycleOf(*frame);
        ASSERT_TRUE(cycle.has_value());
        for (const auto& value : cycle->values) received[cycle->group].push_back(value.timestamp);
    }
    const std::vector<int32_t> sent = SentCycles();
    const std::set<int32_t> sentSet(sent.begin(), sent.end());
    // A set drops duplicates, so equal sizes prove that each number was sent once. Without that,
    // the count further down would say nothing about lost cycles.
    ASSERT_EQ(sentSet.size(), sent.size()) << "the controller sent a cycle number twice";
    for (const uint32_t group : {0u, 2u}) {
        SCOPED_TRACE(testing::Message() << "group " << group);
        const std::vector<int32_t>& stamps = received[group];
        // Also guarantees that front and back below have an element to refer to.
        ASSERT_GE(stamps.size(), 10u);
        for (size_t i = 1; i < stamps.size(); ++i) {
            // A step of exactly one excludes both faults: after 41, another 41 is a repeat and 43
            // is a gap.
            ASSERT_EQ(stamps[i], stamps[i - 1] + 1) << "after the cycle " << stamps[i - 1];
        }
        // As many cycles out at the client as the controller sent between them.
        const auto inRange = std::count_if(sent.begin(), sent.end(), [&](int32_t cycle) {
            return cycle >= stamps.front() && cycle <= stamps.back();
        });
        // The service may have sent cycles before the first one read and after the last, so only
        // those between count. With stamps 12 to 40, 29 sent cycles must lie in that range.
        EXPECT_EQ(static_cast<size_t>(inRange), stamps.size());
    }
    EXPECT_TRUE(received[1].empty());   // no image-mode LEDs were selected: no points
}

}  // namespace
