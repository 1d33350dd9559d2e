// A client's START through the real remote-control server (the default
// source, as with -CTRL=tcpserver), the real command processor and the real
// probe monitor, with the worker played on the boundary as the measuring
// worker behaves: it knows the connected handheld probe from the
// controller's report, makes it the active probe when it starts, and measures
// only with the model of the probe's tip in the settings it took last.

#include "command/remote/VornTCPServer.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app_data/VornAppSettings.h"
#include "command/CommandRegistration.h"
#include "command/VornCommandProcessor.h"
#include "command/VornGuiBoundaryInterfaceForProbeMonitor.h"
#include "command/VornProbeMonitor.h"
#include "command/remote/RemoteRegistration.h"
#include "command/remote/testsupport/LoopbackServerOptions.h"
#include "core/DebugOutput.h"
#include "core/UniqueFd.h"
#include "core/testsupport/ManualClock.h"
#include "core/testsupport/TempFolder.h"
#include "settings/VornSettings.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZProbeSelection.h"
#include "settings/ZProbeSettings.h"
#include "settings/ZUnifiedProbeModel.h"
#include "settings/ZUnifiedProbeModelArchive.h"
#include "sim/DoubleConnectionConnector.h"
#include "sim/RemoteControlClient.h"
#include "worker_boundary/VornWorkerCommandBoundary.h"

namespace {

using vornsim::RemoteControlClient;
using namespace std::chrono_literals;

constexpr auto kClientDeadline = 60s;
constexpr int kProbeTip = 3;
const char* const kProbeSerial = "4711";
constexpr int kNoTip = 12;

// The trace lines of the program while a test runs.
std::vector<std::string>& ServerStartDebugLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// The new-tip question as the main window shows it: the requests are
// counted, the user's answers go through the real list.
class ServerStartProbeQuestion : public VornGuiBoundaryInterfaceForProbeMonitor {
public:
    void PostRequest(int, int) override { ++asked; }
    ZLockedList<int>& GetAnswers() override { return answers; }
    int asked = 0;
    ZLockedList<int> answers{64, FullListPolicy::kRefuse, 158141};
};

// One Vorn under remote control: the probe 4711 has a stored model of tip 3.
class ServerStartWorld {
public:
    explicit ServerStartWorld(const std::string& folder)
        : m_commandReservation(vornsim::DoubleConnectionConnector::ReservePort(commandPort)),
          m_dataReservation(vornsim::DoubleConnectionConnector::ReservePort(dataPort))
    {
        RegisterCommandLibrary();
        RegisterRemoteLibrary();
        const std::string probes = folder + "/probes";
        std::filesystem::create_directory(probes);
        VornAppFileLocations locations = m_app.GetFileLocations();
        locations.SetOstrelSearchPath(probes);
        m_app.SetFileLocations(locations);
        ZUnifiedProbeModelArchive file;
        ZUnifiedAerotipModel model;
        model.SetTipNumber(kProbeTip);
        model.SetTipRadius(1.5);
        file.AddProbeModel(model);
        EXPECT_EQ(file.WriteToFile(probes + "/" + kProbeSerial + ".probe"), 0);

        std::vector<std::unique_ptr<VornCommandSource>> others;
        others.push_back(std::make_unique<VornProbeMonitor>(&question));
        VornSettingsOperations operations;
        operations.create = [] { return std::make_shared<VornSettings>(); };
        operations.copy = [](VornSettings& to, const VornSettings& from) { to.Copy(from); };
        processor = std::make_unique<VornCommandProcessor>(
            std::make_unique<VornTCPServer>(remotetest::LoopbackServerOptions(commandPort, dataPort, m_clock.Clock())),
            std::move(others), m_worker, &m_app, operations);
        m_clock.Advance(std::chrono::milliseconds(DoubleConnectionAcceptorOptions::kReopenIntervalMs + 1));
        Pass();
    }

    // One pass of the processor, then the worker takes what was queued.
    void Pass()
    {
        processor->Go();
        VornWorkerCommandItem item;
        while (m_worker.GetCommandQueue().PopFront(item)) {
            std::string answer;
            if (item.code == kWorkerCommandRefresh) m_worker.GetSettings(m_workerSettings);
            if (item.code == kWorkerCommandStart) answer = Start();
            if (item.commandId != 0) {
                EXPECT_TRUE(m_worker.GetResultQueue().PushBack(VornWorkerResultItem{item.commandId, answer}));
            }
        }
    }
    RemoteControlClient::Pump Pump()
    {
        return [this] { Pass(); };
    }

    // The controller reports the cameras and the probe as connected, active
    // once the worker has started with it.
    void ReportProbe()
    {
        m_probeConnected = true;
        m_worker.SetHardwareConfiguration(Hardware(m_probeActive));
    }

    int WorkerTip()
    {
        const auto* model = dynamic_cast<const ZUnifiedAerotipModel*>(
            m_workerSettings.GetProbeSelection()->GetProbeModel(ZProbeSelection::kAerotip));
        return model != nullptr ? model->GetTipNumber() : -1;
    }

    uint16_t commandPort = 0;
    uint16_t dataPort = 0;
    ServerStartProbeQuestion question;
    std::unique_ptr<VornCommandProcessor> processor;

private:
    VornWorkerHardwareConfiguration Hardware(bool probeActive)
    {
        VornWorkerHardwareConfiguration hardware;
        HardwareChange changes = 0;
        hardware.SetConnectedCameras({{"C1", "C1"}}, changes);
        ProbeRecord probe;
        probe.serialNumber = kProbeSerial;
        probe.tipNumber = kProbeTip;
        probe.probeClass = PROBECLASS_AEROTIP;
        hardware.SetConnectedAerotipProbes({probe}, changes, m_app);
        if (probeActive) EXPECT_TRUE(hardware.SetActiveProbe(kProbeSerial, changes, m_app));
        return hardware;
    }

    // The worker measures with the connected probe, which becomes the active
    // one (and is reported so), and only with the model of its tip.
    std::string Start()
    {
        if (!m_probeConnected) return "";
        if (!m_probeActive) {
            m_probeActive = true;
            m_worker.SetHardwareConfiguration(Hardware(true));
        }
        return WorkerTip() == kProbeTip ? "" : "96924\xA7The Aerotip 4711 is not calibrated with tip number 3.";
    }

    UniqueFd m_commandReservation;
    UniqueFd m_dataReservation;
    VornAppSettings m_app;
    ManualClock m_clock;
    VornWorkerCommandBoundary m_worker;
    VornSettings m_workerSettings;
    bool m_probeConnected = false;
    bool m_probeActive = false;
};

// A client as the example client drives it.
class ServerStartClient {
public:
    ServerStartClient(ServerStartWorld& world, bool alwaysReuse)
        : m_world(world), m_client(world.commandPort, world.dataPort), m_alwaysReuse(alwaysReuse)
    {
    }

    // The admission's status (ACCEPTED once greeted), -1 without an answer.
    int TryConnect()
    {
        const auto admission =
            m_client.Connect(RemoteControlClient::Identity(7, 12, "Inspector"), "2.0", m_world.Pump(), kClientDeadline);
        if (!admission) return -1;
        if (admission->status != ACCEPTED) return admission->status;
        return m_client.WaitForGreeting(m_world.Pump(), kClientDeadline) ? ACCEPTED : -1;
    }
    bool Connect() { return TryConnect() == ACCEPTED; }

    // Gets the settings, selects the camera and sets them: true when both
    // were taken (the settings are refused while another source holds them).
    bool SetSettings()
    {
        const auto current = m_client.WaitForReply(m_client.SendGetSettings(), m_world.Pump(), kClientDeadline);
        const std::optional<std::string> served = current ? RemoteControlClient::SettingsTextOf(*current) : std::nullopt;
        VornSettings settings;
        if (!served || ReadSettingsText(*served, settings) != 0) return false;
        ZCameraSpecificSettings camera;
        camera.SetCameraSerialNumber("C1");
        camera.SetIsAvailable(true);
        settings.GetCameraSetup()->SetCameraSpecificSettings(camera);
        settings.GetAerotip()->SetAlwaysReuse(m_alwaysReuse);
        std::string text;
        if (WriteSettingsText(settings, text) != 0) return false;
        const auto taken = m_client.WaitForReply(m_client.SendSetSettings(text), m_world.Pump(), kClientDeadline);
        return taken && taken->classId == RemoteControlClient::kServerAcknowledgement;
    }

    // The reply to the request: acknowledged, or refused with its error.
    std::string Request(uint16_t sequence)
    {
        const auto reply = m_client.WaitForReply(sequence, m_world.Pump(), kClientDeadline);
        if (!reply) return "no reply";
        if (reply->classId == RemoteControlClient::kServerAcknowledgement) return "";
        return RemoteControlClient::FailureTextOf(*reply).value_or("refused");
    }
    void Start(uint16_t request)
    {
        m_starts.push_back(request);
        m_refusals.push_back(Request(m_client.SendQueueStart(request)));
    }
    std::string Resume(uint16_t request) { return Request(m_client.SendQueueResume(request)); }

    // That many passes, reading what each sent (on loopback it has arrived
    // once the pass is over).
    void Read(int passes)
    {
        for (int pass = 0; pass < passes; ++pass) {
            m_world.Pass();
            while (std::optional<vornsim::RemoteFrame> frame = m_client.ReadCommand(nullptr, 1ms)) {
                m_client.Unsolicited().push_back(std::move(*frame));
            }
        }
    }

    // Each START this client sent with what it was answered: "acknowledged
    // and measures", "acknowledged and <failure>", "refused: <error>", or
    // "unanswered" / "answered N times".
    std::vector<std::string> Answers()
    {
        std::vector<std::string> answers;
        for (size_t i = 0; i < m_starts.size(); ++i) {
            if (!m_refusals[i].empty()) {
                answers.push_back("refused: " + m_refusals[i]);
                continue;
            }
            std::vector<std::string> results;
            for (const vornsim::RemoteFrame& frame : m_client.Unsolicited()) {
                const bool result = frame.classId == RemoteControlClient::kResultSuccess ||
                                    frame.classId == RemoteControlClient::kResultFailure;
                if (!result || RemoteControlClient::U16Of(frame) != m_starts[i]) continue;
                results.push_back(frame.classId == RemoteControlClient::kResultSuccess
                                      ? "measures"
                                      : RemoteControlClient::FailureTextOf(frame).value_or("?"));
            }
            if (results.size() == 1) {
                answers.push_back("acknowledged and " + results.front());
            } else {
                answers.push_back(results.empty() ? "unanswered" : "answered " + std::to_string(results.size()) + " times");
            }
        }
        return answers;
    }
    bool AllAnswered()
    {
        const std::vector<std::string> answers = Answers();
        return std::none_of(answers.begin(), answers.end(), [](const std::string& answer) {
            return answer == "unanswered";
        });
    }

    // Leaves by its disconnect, by closing its connections, or after a frame
    // the server cannot read (an error of the pass), closing them.
    enum class Leave { kDisconnect, kClose, kBadFrame };
    bool LeaveBy(Leave how)
    {
        if (how == Leave::kDisconnect) {
            m_client.SendDisconnect();
            return m_client.WaitCommandClosed(m_world.Pump(), kClientDeadline);
        }
        if (how == Leave::kBadFrame) {
            m_client.SendSettingsStatingHugeLength();
            Read(3);
        }
        m_client.CloseCommand();
        m_client.CloseData();
        return true;
    }

private:
    ServerStartWorld& m_world;
    RemoteControlClient m_client;
    bool m_alwaysReuse;
    std::vector<uint16_t> m_starts;
    std::vector<std::string> m_refusals;
};

bool HoldsNotCalibrated(const std::vector<std::string>& answers)
{
    return std::any_of(answers.begin(), answers.end(),
                       [](const std::string& answer) { return answer.find("96924") != std::string::npos; });
}

class VornTCPServerStartTest : public testing::Test {
protected:
    void SetUp() override
    {
        ServerStartDebugLines().clear();
        m_previousOutput = SetDebugOutput([](const std::string& line) { ServerStartDebugLines().push_back(line); });
    }
    void TearDown() override { SetDebugOutput(m_previousOutput); }

    TempFolder root;

private:
    DebugOutputFunction m_previousOutput = nullptr;
};

// The events of one client's START that the user answers a question about,
// and of the next client's.
enum ServerStartEvent : char {
    kReport = 'H',         // the controller reports the probe
    kSettings = 'S',       // the first client connects and sets its settings
    kStart = 'T',          // the first client starts (and reads its answer)
    kAnswer = 'A',         // the user answers the new-tip question ("Re-use") once it is asked
    kLeave = 'L',          // the first client leaves
    kResume = 'R',         // a second client connects and resumes
    kSecondSettings = 'G', // it sets its settings
    kSecondStart = 'U',    // it starts
};

// Every order of the events: the clients' own in their order, the
// controller's report and the user's answer anywhere among them. The second
// client is admitted once the first one's control has gone back, which waits
// for the settings the monitor holds while it asks the user: until then it
// tries again after every event, and its own events wait. In each order every
// START is answered once, never "not calibrated" (the probe's file holds the
// model of its tip), a START after the user's answer measures, and once the
// user has answered nothing stays held: the lock is free, every request is
// answered and the worker has the model of the tip.
TEST_F(VornTCPServerStartTest, EveryStartIsAnsweredOnceWhateverTheOrder)
{
    const std::string clients = "STLRGU";
    int orders = 0;
    for (size_t report = 0; report <= clients.size(); ++report) {
        for (size_t answer = 0; answer <= clients.size() + 1; ++answer) {
            std::string order = clients;
            order.insert(report, 1, kReport);
            order.insert(answer, 1, kAnswer);
            SCOPED_TRACE("order " + order);
            ++orders;
            ServerStartDebugLines().clear();
            ServerStartWorld world(root.Path());
            ServerStartClient first(world, false);
            ServerStartClient second(world, true);
            bool answerDue = false;
            bool answered = false;
            const auto passes = [&](int count) {
                for (int pass = 0; pass < count; ++pass) {
                    world.Pass();
                    if (answerDue && !answered && world.question.asked > 0) {
                        ASSERT_TRUE(world.question.answers.PushBack(0));
                        answered = true;
                    }
                }
            };
            std::string secondEvents;   // waiting for the second client's admission
            bool secondAdmitted = false;
            bool secondStartAfterAnswer = false;
            const auto runSecond = [&] {
                if (secondEvents.empty()) return;
                if (!secondAdmitted) {
                    const int status = second.TryConnect();
                    ASSERT_TRUE(status == ACCEPTED || status == UPDATING) << status;
                    if (status != ACCEPTED) return;
                    secondAdmitted = true;
                }
                for (char event : std::exchange(secondEvents, {})) {
                    if (event == kResume) second.Resume(7);
                    if (event == kSecondSettings) EXPECT_TRUE(second.SetSettings());
                    if (event == kSecondStart) {
                        secondStartAfterAnswer = answered;
                        second.Start(2);
                    }
                    passes(3);
                }
            };
            for (char event : order) {
                switch (event) {
                case kReport: world.ReportProbe(); break;
                case kSettings:
                    ASSERT_TRUE(first.Connect());
                    EXPECT_TRUE(first.SetSettings());
                    break;
                case kStart: first.Start(1); break;
                case kAnswer: answerDue = true; break;
                case kLeave:
                    // The client reads its answer before it goes.
                    first.Read(8);
                    EXPECT_EQ(first.Answers().size(), 1u);
                    EXPECT_FALSE(HoldsNotCalibrated(first.Answers())) << testing::PrintToString(first.Answers());
                    EXPECT_TRUE(first.AllAnswered()) << testing::PrintToString(first.Answers());
                    ASSERT_TRUE(first.LeaveBy(ServerStartClient::Leave::kDisconnect));
                    break;
                default: secondEvents += event; break;
                }
                passes(3);
                runSecond();
            }
            // The user answers a question still open; the second client is
            // admitted then at the latest.
            answerDue = true;
            passes(5);
            runSecond();
            ASSERT_TRUE(secondEvents.empty());
            second.Read(8);
            const std::vector<std::string> answers = second.Answers();
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_TRUE(second.AllAnswered()) << answers.front();
            EXPECT_FALSE(HoldsNotCalibrated(answers)) << answers.front();
            if (secondStartAfterAnswer) EXPECT_EQ(answers.front(), "acknowledged and measures");
            EXPECT_LE(world.question.asked, 1);
            EXPECT_EQ(world.processor->GetSettingsLockHolder(), -1);
            EXPECT_EQ(world.processor->GetNumberOfPendingRequests(), 0u);
            EXPECT_EQ(world.WorkerTip(), kProbeTip);
            EXPECT_LT(ServerStartDebugLines().size(), 100u);
        }
    }
    EXPECT_EQ(orders, 56);
}

// The first client starts, the user is asked about the new tip, and the
// client leaves while the question is open, however it leaves. A second
// client waits for its admission while the monitor holds the settings for
// the user (one that left through an error has given control back at once).
// The user's answer is stored, and the second client's START measures. While
// the question waits, the trace grows by a few lines, not by a line a pass.
class ServerStartLeaveTest : public VornTCPServerStartTest,
                             public testing::WithParamInterface<ServerStartClient::Leave> {};

TEST_P(ServerStartLeaveTest, TheAnswerIsStoredAndTheNextClientMeasures)
{
    ServerStartWorld world(root.Path());
    world.ReportProbe();
    ServerStartClient first(world, false);
    ASSERT_TRUE(first.Connect());
    ASSERT_TRUE(first.SetSettings());
    first.Start(1);
    first.Read(10);
    ASSERT_EQ(world.question.asked, 1);
    EXPECT_EQ(first.Answers(), std::vector<std::string>{"acknowledged and measures"});
    ASSERT_TRUE(first.LeaveBy(GetParam()));

    // The controller reports the probe again while the question waits.
    world.ReportProbe();
    ServerStartDebugLines().clear();
    ServerStartClient second(world, true);
    // A client that closed its connections without a word is noticed on a
    // later pass: until then the same client finds it still connected.
    int early = ALREADYCONNECTED;
    for (int attempt = 0; attempt < 10 && early == ALREADYCONNECTED; ++attempt) early = second.TryConnect();
    ASSERT_TRUE(early == ACCEPTED || early == UPDATING) << early;
    if (early == ACCEPTED) {
        // The settings stay the monitor's while the user decides; the client
        // measures with those the worker has.
        EXPECT_FALSE(second.SetSettings());
        second.Start(1);
    }
    for (int pass = 0; pass < 200; ++pass) world.Pass();
    EXPECT_LT(ServerStartDebugLines().size(), 20u) << testing::PrintToString(ServerStartDebugLines());

    ASSERT_TRUE(world.question.answers.PushBack(0));   // "Re-use"
    for (int pass = 0; pass < 5; ++pass) world.Pass();
    EXPECT_EQ(world.processor->GetSettingsLockHolder(), -1);
    if (early == ACCEPTED) {
        // The answer ends the monitor's hold, not the measurement.
        EXPECT_EQ(world.processor->GetCurrentStateId(), ACTIVE);
    } else {
        ASSERT_TRUE(second.Connect());
        EXPECT_EQ(second.Resume(7), "");
        EXPECT_TRUE(second.SetSettings());
        second.Start(1);
    }
    second.Read(20);
    EXPECT_EQ(second.Answers(), std::vector<std::string>{"acknowledged and measures"});
    EXPECT_EQ(world.WorkerTip(), kProbeTip);
    EXPECT_EQ(world.processor->GetNumberOfPendingRequests(), 0u);
    EXPECT_LT(ServerStartDebugLines().size(), 40u) << testing::PrintToString(ServerStartDebugLines());
}

INSTANTIATE_TEST_SUITE_P(Leaves, ServerStartLeaveTest,
                         testing::Values(ServerStartClient::Leave::kDisconnect, ServerStartClient::Leave::kClose,
                                         ServerStartClient::Leave::kBadFrame),
                         [](const auto& info) {
                             switch (info.param) {
                             case ServerStartClient::Leave::kDisconnect: return std::string("Disconnect");
                             case ServerStartClient::Leave::kClose: return std::string("Close");
                             case ServerStartClient::Leave::kBadFrame: return std::string("BadFrame");
                             }
                             return std::string("Other");
                         });

}  // namespace
