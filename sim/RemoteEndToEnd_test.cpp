// A measurement driven from end to end: the test client on loopback, the
// program's remote-control server as the command processor's default
// source, the real worker, and the simulated controller service. The client
// selects the camera and the probe through setSettings, starts, and reads
// every cycle in order.

#include <chrono>
#include <map>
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

class RemoteEndToEndTest : public testing::Test, public WorkerSurroundings {
protected:
    void SetUp() override
    {
        RegisterCommandLibrary();
        RegisterRemoteLibrary();
        vornsim::ControllerServiceScenario scenario;
        std::string error;
        ASSERT_TRUE(vornsim::ControllerServiceScenario::Parse(measurement_test::kScenarioText, scenario, error)) << error;
        service = std::make_unique<vornsim::ControllerService>(scenario, vornsim::LoopbackServiceSettings());
        ASSERT_TRUE(service->Start(error)) << error;

        measurement_test::WriteMeasurementFiles(folder.Path(), appSettings);

        commandReservation = vornsim::DoubleConnectionConnector::ReservePort(commandPort);
        dataReservation = vornsim::DoubleConnectionConnector::ReservePort(dataPort);
        const RemoteServerOptions options =
            remotetest::LoopbackServerOptions(commandPort, dataPort, serverClock.Clock());
        VornSettingsOperations operations;
        operations.create = [] { return std::make_shared<VornSettings>(); };
        operations.copy = [](VornSettings& to, const VornSettings& from) { to.Copy(from); };
        processor = std::make_unique<VornCommandProcessor>(std::make_unique<VornTCPServer>(options),
                                                           std::vector<std::unique_ptr<VornCommandSource>>{},
                                                           boundary, &appSettings, operations);
        serverClock.Advance(std::chrono::milliseconds(DoubleConnectionAcceptorOptions::kReopenIntervalMs + 1));

        VornWorker::Options workerOptions;
        workerOptions.link.connection.client = vornsim::ClientOptionsFor(*service);
        workerOptions.link.clock = workerClock.Clock();
        workerOptions.link.programFolder = folder.Path();
        workerOptions.diagnosticsFolder = folder.Path();
        worker = std::make_unique<VornWorker>(2600, "Vorn", "1.0.0.0", &boundary, &threadBoundary, appSettings,
                                              workerOptions);
    }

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

    TempFolder folder;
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

TEST_F(RemoteEndToEndTest, ClientStartsAMeasurementAndReadsEveryCycleInOrder)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (worker->GetCurrentState() != kWorkerStateIdle && std::chrono::steady_clock::now() < end) Pump()();
    ASSERT_EQ(worker->GetCurrentState(), uint32_t{kWorkerStateIdle});

    RemoteControlClient client(commandPort, dataPort);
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

    for (uint32_t group : {0u, 2u}) {
        const auto subscribed = client.WaitForReply(client.SendSubscribe(group, 1), Pump());
        ASSERT_TRUE(subscribed.has_value());
        ASSERT_EQ(subscribed->classId, RemoteControlClient::kServerAcknowledgement);
    }

    const auto acknowledged = client.WaitForReply(client.SendQueueStart(5), Pump());
    ASSERT_TRUE(acknowledged.has_value());
    ASSERT_EQ(acknowledged->classId, RemoteControlClient::kServerAcknowledgement);
    const auto started = ReadResult(client, 5);
    ASSERT_TRUE(started.has_value());
    ASSERT_EQ(started->classId, RemoteControlClient::kResultSuccess) << RemoteControlClient::TextOf(*started).value_or("");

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
                EXPECT_GE(value.timestamp, last->second);
            }
            lastTimestamp[cycle->group] = value.timestamp;
        }
    }
    EXPECT_FALSE(lastTimestamp.empty());

    const auto stopAcknowledged = client.WaitForReply(client.SendQueueStop(6), Pump());
    ASSERT_TRUE(stopAcknowledged.has_value());
    const auto stopped = ReadResult(client, 6);
    ASSERT_TRUE(stopped.has_value());
    EXPECT_EQ(stopped->classId, RemoteControlClient::kResultSuccess);
}

}  // namespace
