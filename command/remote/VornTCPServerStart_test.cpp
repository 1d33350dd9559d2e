// A client's START through the real remote-control server (the default
// source, as with -CTRL=tcpserver), the real command processor and the real
// probe monitor, with the worker played on the boundary as the measuring
// worker behaves: it reports its states, knows the connected handheld probe
// from the controller's report, makes the probe the settings select (the
// first connected one while they select no handheld model) the active probe
// when it starts, and measures without LEDs when none is active; it takes
// the settings anew with every START, REFRESH and calibration, and measures
// and calibrates only with a selected, available camera in them, measuring
// only with the model of the active probe's tip. A calibration starts only
// from IDLE; a REFRESH while it calibrates ends the calibration (it goes
// idle, then measures); a command it fails puts it in its error state until
// a RESUME. An unplugged probe is no longer active.

#include "command/remote/VornTCPServer.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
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
        m_probeFile = probes + "/" + kProbeSerial + ".probe";
        StoreTipModels({kProbeTip});

        std::vector<std::unique_ptr<VornCommandSource>> others;
        others.push_back(std::make_unique<VornProbeMonitor>(&question));
        VornSettingsOperations operations;
        operations.create = [] { return std::make_shared<VornSettings>(); };
        operations.copy = [](VornSettings& to, const VornSettings& from) { to.Copy(from); };
        processor = std::make_unique<VornCommandProcessor>(
            std::make_unique<VornTCPServer>(remotetest::LoopbackServerOptions(commandPort, dataPort, m_clock.Clock())),
            std::move(others), m_worker, &m_app, operations);
        Report(kWorkerReportedIdle);
        m_clock.Advance(std::chrono::milliseconds(DoubleConnectionAcceptorOptions::kReopenIntervalMs + 1));
        Pass();
    }

    // One pass of the processor, then the worker takes what was queued,
    // answering every command as the worker does (an empty text for success).
    void Pass()
    {
        processor->Go();
        VornWorkerCommandItem item;
        while (m_worker.GetCommandQueue().PopFront(item)) {
            const std::string failure = Execute(item.code);
            EXPECT_TRUE(m_worker.GetResultQueue().PushBack(VornWorkerResultItem{item.commandId, failure}));
            if (!failure.empty()) Fail(failure);
            // The calibration's state takes its first steps after the
            // command was answered.
            if (std::exchange(m_calibrationToBegin, false)) Calibrate();
        }
    }
    RemoteControlClient::Pump Pump()
    {
        return [this] { Pass(); };
    }

    // The controller reports the cameras and the probe as connected, on the
    // tip given, active once the worker has started with it.
    void ReportProbe(int tip = kProbeTip)
    {
        m_probeConnected = true;
        m_probeTip = tip;
        m_worker.SetHardwareConfiguration(Hardware(m_probeActive));
    }
    // The controller reports the cameras alone: the probe was unplugged.
    void ReportNoProbe()
    {
        m_probeConnected = false;
        m_probeActive = false;
        m_worker.SetHardwareConfiguration(Hardware(false));
    }
    // The link to the controller is lost: the worker's own error.
    void LoseController()
    {
        const std::string failure = "2111\xA7" "Connection closed by peer.";
        EXPECT_TRUE(m_worker.GetResultQueue().PushBack(VornWorkerResultItem{0, failure}));
        Fail(failure);
    }
    // The link to the controller is lost just before the worker takes the
    // next calibration command.
    void FailNextCalibration() { m_failBeforeCalibration = true; }
    // The probe's file holds a model of each of these tips (as Ostrel writes
    // it at the end of a calibration).
    void StoreTipModels(const std::vector<int>& tips)
    {
        ZUnifiedProbeModelArchive file;
        for (int tip : tips) {
            ZUnifiedAerotipModel model;
            model.SetTipNumber(tip);
            model.SetTipRadius(1.5);
            file.AddProbeModel(model);
        }
        EXPECT_EQ(file.WriteToFile(m_probeFile), 0);
    }

    // Ostrel is done: the worker leaves the calibration, and the main window
    // tells the monitor (as when the worker closes the calibration's box).
    void FinishCalibration()
    {
        LeaveCalibration();
        TellCalibrationEnded();
    }
    void LeaveCalibration()
    {
        ASSERT_EQ(m_state, kWorkerReportedCalibrateAerotip);
        Report(kWorkerReportedIdle);
    }
    void TellCalibrationEnded() { ASSERT_TRUE(question.answers.PushBack(2)); }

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
    // What the worker failed with, each failure once.
    std::vector<std::string> failures;
    // The calibrations that started (Ostrel ran), with the camera and the
    // handheld probe of their settings; and those a REFRESH ended.
    std::vector<std::string> calibrations;
    int calibrationsEnded = 0;
    bool IsCalibrating() const { return m_state == kWorkerReportedCalibrateAerotip; }

private:
    VornWorkerHardwareConfiguration Hardware(bool probeActive)
    {
        VornWorkerHardwareConfiguration hardware;
        HardwareChange changes = 0;
        hardware.SetConnectedCameras({{"C1", "C1"}}, changes);
        if (!m_probeConnected) return hardware;
        ProbeRecord probe;
        probe.serialNumber = kProbeSerial;
        probe.tipNumber = m_probeTip;
        probe.probeClass = PROBECLASS_AEROTIP;
        hardware.SetConnectedAerotipProbes({probe}, changes, m_app);
        if (probeActive) EXPECT_TRUE(hardware.SetActiveProbe(kProbeSerial, changes, m_app));
        return hardware;
    }

    void Report(int state)
    {
        if (state == m_state) return;
        m_state = state;
        EXPECT_TRUE(m_worker.GetStateChangeQueue().PushBack(state));
    }
    void Fail(const std::string& failure)
    {
        failures.push_back(failure);
        Report(kWorkerReportedError);
    }

    // The worker's command loop: "" or the failure it answers with.
    std::string Execute(int code)
    {
        const bool idle = m_state == kWorkerReportedIdle;
        switch (code) {
        case kWorkerCommandStart:
            m_worker.GetSettings(m_workerSettings);
            if (m_state == kWorkerReportedError) return "96962\xA7START in the error state.";
            return Measure();
        case kWorkerCommandStop:
            if (m_state == kWorkerReportedError) return "96963\xA7STOP in the error state.";
            Report(kWorkerReportedIdle);
            return "";
        case kWorkerCommandRefresh:
            if (idle || m_state == kWorkerReportedError) {
                m_worker.GetSettings(m_workerSettings);
                return "";
            }
            if (m_state == kWorkerReportedCalibrateAerotip) ++calibrationsEnded;
            Report(kWorkerReportedIdle);
            m_worker.GetSettings(m_workerSettings);
            return Measure();
        case kWorkerCommandCalibrateAerotip:
            if (std::exchange(m_failBeforeCalibration, false)) LoseController();
            if (m_state != kWorkerReportedIdle) return "96977\xA7The calibration cannot start: the system is not idle.";
            m_worker.GetSettings(m_workerSettings);
            Report(kWorkerReportedCalibrateAerotip);
            m_calibrationToBegin = true;
            return "";
        case kWorkerCommandResume:
            if (m_state == kWorkerReportedError) Report(kWorkerReportedIdle);
            return "";
        default:
            return "";
        }
    }

    // The set-up's camera as the worker builds it: the selected camera,
    // available; "" when the settings allow it.
    std::string CameraFailure()
    {
        ZCameraSetup& setup = *m_workerSettings.GetCameraSetup();
        const ZCameraSpecificSettings& selected = *setup.GetSelectedCamera();
        if (setup.GetNumberOfAvailableCameras() == 0 || !selected.GetSelected()) {
            return "96914\xA7There is no active camera defined.";
        }
        if (!selected.GetIsAvailable()) return "96970\xA7The selected camera is not available.";
        return "";
    }

    // The worker measures with the probe the settings select, or the first
    // connected one while they select no handheld model; a serial that names
    // no connected probe leaves the active one as it is. It becomes the
    // active one (and is reported so). Without an active probe no LED is
    // strobed; with one, only the model of its tip will do.
    std::string Measure()
    {
        if (const std::string camera = CameraFailure(); !camera.empty()) return camera;
        if (m_probeConnected) {
            const ZProbeSelection& selection = *m_workerSettings.GetProbeSelection();
            const std::string chosen = selection.GetProbeModelType() == ZProbeSelection::kAerotip
                                           ? selection.GetSelectedActiveProbeSerialNumber()
                                           : std::string(kProbeSerial);
            if (chosen == kProbeSerial && !m_probeActive) {
                m_probeActive = true;
                m_worker.SetHardwareConfiguration(Hardware(true));
            }
            if (!m_probeActive) return "96929\xA7There are no leds defined.";
            if (WorkerTip() != m_probeTip) {
                return "96924\xA7The Aerotip 4711 is not calibrated with tip number " + std::to_string(m_probeTip) + ".";
            }
        }
        Report(kWorkerReportedMeasuring);
        return "";
    }

    // The calibration's first steps: its set-up (the camera) and the active
    // probe Ostrel is started for; a failure is the worker's own error.
    void Calibrate()
    {
        std::string failure = CameraFailure();
        if (failure.empty() && !m_probeActive) failure = "98036\xA7There is no active probe.";
        if (!failure.empty()) {
            EXPECT_TRUE(m_worker.GetResultQueue().PushBack(VornWorkerResultItem{0, failure}));
            Fail(failure);
            return;
        }
        calibrations.push_back(m_workerSettings.GetCameraSetup()->GetSelectedCamera()->GetCameraSerialNumber() + " " +
                               m_workerSettings.GetProbeSelection()->GetSelectedAerotipSerialNumber());
    }

    UniqueFd m_commandReservation;
    UniqueFd m_dataReservation;
    VornAppSettings m_app;
    ManualClock m_clock;
    VornWorkerCommandBoundary m_worker;
    VornSettings m_workerSettings;
    std::string m_probeFile;
    bool m_probeConnected = false;
    bool m_probeActive = false;
    int m_probeTip = kProbeTip;
    int m_state = kWorkerReportedNotConnected;
    bool m_calibrationToBegin = false;
    bool m_failBeforeCalibration = false;
};

// A client as the example client drives it.
class ServerStartClient {
public:
    // selectsCamera: its settings select the camera C1 as available; else
    // it takes the camera set-up as the program serves it.
    ServerStartClient(ServerStartWorld& world, bool alwaysReuse, bool selectsCamera = true)
        : m_world(world), m_client(world.commandPort, world.dataPort), m_alwaysReuse(alwaysReuse),
          m_selectsCamera(selectsCamera)
    {
        m_client.SetDrivenByPump();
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
        if (m_selectsCamera) {
            ZCameraSpecificSettings camera;
            camera.SetCameraSerialNumber("C1");
            camera.SetIsAvailable(true);
            camera.SetSelected(true);
            settings.GetCameraSetup()->SetCameraSpecificSettings(camera);
        }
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
    // RESUME and START sent at once, as a client that retries sends them.
    void ResumeAndStart(uint16_t resume, uint16_t start)
    {
        const uint16_t resumeSequence = m_client.SendQueueResume(resume);
        const uint16_t startSequence = m_client.SendQueueStart(start);
        Request(resumeSequence);
        m_starts.push_back(start);
        m_refusals.push_back(Request(startSequence));
    }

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
    // The errors the program told this client unasked.
    std::vector<std::string> ToldErrors()
    {
        std::vector<std::string> errors;
        for (const vornsim::RemoteFrame& frame : m_client.Unsolicited()) {
            if (frame.classId == RemoteControlClient::kSpontaneousError || frame.classId == RemoteControlClient::kError) {
                errors.push_back(RemoteControlClient::TextOf(frame).value_or("?"));
            }
        }
        return errors;
    }
    bool AllAnswered()
    {
        const std::vector<std::string> answers = Answers();
        return std::none_of(answers.begin(), answers.end(), [](const std::string& answer) {
            return answer == "unanswered";
        });
    }

    // Leaves by its disconnect, by closing its connections, by resetting
    // them, or after a frame the server cannot read (an error of the pass),
    // closing them.
    enum class Leave { kDisconnect, kClose, kReset, kBadFrame };
    bool LeaveBy(Leave how)
    {
        if (how == Leave::kDisconnect) {
            m_client.SendDisconnect();
            return m_client.WaitCommandClosed(m_world.Pump(), kClientDeadline);
        }
        if (how == Leave::kReset) {
            m_client.ResetConnections();
            return true;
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
    bool m_selectsCamera;
    std::vector<uint16_t> m_starts;
    std::vector<std::string> m_refusals;
};

// The admitted client gets and sets the settings and starts: its START
// measures, and neither the client nor the worker meets an error.
void ExpectSettingsAndStartWork(ServerStartWorld& world, ServerStartClient& client)
{
    EXPECT_TRUE(client.SetSettings());
    client.Start(1);
    client.Read(20);
    EXPECT_EQ(client.Answers(), std::vector<std::string>{"acknowledged and measures"});
    EXPECT_EQ(client.ToldErrors(), std::vector<std::string>{});
    EXPECT_EQ(world.failures, std::vector<std::string>{});
}

// The root code of each failure.
std::vector<std::string> LeadingCodes(const std::vector<std::string>& failures)
{
    std::vector<std::string> codes;
    for (const std::string& failure : failures) codes.push_back(failure.substr(0, failure.find('\xA7')));
    return codes;
}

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

// The own settings follow the connected hardware from the start: a client
// that keeps the camera set-up as the program serves it (the connected
// camera, selected) measures at its first START.
TEST_F(VornTCPServerStartTest, AClientKeepingTheServedCamerasMeasures)
{
    ServerStartWorld world(root.Path());
    world.ReportProbe();
    world.Pass();
    ServerStartClient client(world, true, false);
    ASSERT_TRUE(client.Connect());
    ExpectSettingsAndStartWork(world, client);
}

// The controller reports the probe; the client, which does not always
// reuse a stored model, connects, sets its settings and starts, and the user
// is asked about the tip.
void StartUntilAsked(ServerStartWorld& world, ServerStartClient& client)
{
    world.ReportProbe();
    ASSERT_TRUE(client.Connect());
    ASSERT_TRUE(client.SetSettings());
    client.Start(1);
    for (int pass = 0; pass < 20 && world.question.asked == 0; ++pass) client.Read(1);
    ASSERT_EQ(world.question.asked, 1);
}

// The user's answers to the new-tip question.
enum class ServerStartAnswer { kReuse, kRecalibrate };

// The first client starts, the user is asked about the new tip, and the
// client leaves while the question is open, however it leaves. Until the
// user answers, the next client is told that the settings are being updated
// (the monitor holds them), and the trace grows by a few lines, not by a line
// a pass. The user's answer is carried out: Re-use gives the worker the
// stored model of the tip; Recalibrate starts Ostrel with settings that name
// the connected camera and probe, and nothing the server does for the client
// that left ends that calibration. Then the next client, which takes the
// camera set-up as the program serves it, gets and sets the settings and
// measures, and neither the worker nor the client meets an error.
class ServerStartLeaveTest
    : public VornTCPServerStartTest,
      public testing::WithParamInterface<std::tuple<ServerStartClient::Leave, ServerStartAnswer>> {};

TEST_P(ServerStartLeaveTest, TheAnswerIsCarriedOutAndTheNextClientMeasures)
{
    const auto [leave, answer] = GetParam();
    ServerStartWorld world(root.Path());
    ServerStartClient first(world, false);
    ASSERT_NO_FATAL_FAILURE(StartUntilAsked(world, first));
    first.Read(2);
    EXPECT_EQ(first.Answers(), std::vector<std::string>{"acknowledged and measures"});
    ASSERT_TRUE(first.LeaveBy(leave));

    // The controller reports the probe again while the question waits.
    world.ReportProbe();
    ServerStartDebugLines().clear();
    ServerStartClient second(world, true, false);
    // A client that closed its connections without a word is noticed on a
    // later pass: until then the same client finds it still connected.
    int early = ALREADYCONNECTED;
    for (int attempt = 0; attempt < 10 && early == ALREADYCONNECTED; ++attempt) early = second.TryConnect();
    EXPECT_EQ(early, UPDATING);
    for (int pass = 0; pass < 200; ++pass) world.Pass();
    EXPECT_EQ(second.TryConnect(), UPDATING);
    EXPECT_LT(ServerStartDebugLines().size(), 20u) << testing::PrintToString(ServerStartDebugLines());
    EXPECT_EQ(world.processor->GetSettingsLockHolder(), 1);

    if (answer == ServerStartAnswer::kReuse) {
        ASSERT_TRUE(world.question.answers.PushBack(0));
        for (int pass = 0; pass < 20 && world.processor->GetSettingsLockHolder() != -1; ++pass) world.Pass();
        world.Pass();
        EXPECT_EQ(world.WorkerTip(), kProbeTip);
    } else {
        ASSERT_TRUE(world.question.answers.PushBack(1));
        for (int pass = 0; pass < 20 && world.calibrations.empty(); ++pass) world.Pass();
        EXPECT_EQ(world.calibrations, std::vector<std::string>{"C1 4711"});
        // Ostrel takes its time; the passes meanwhile leave it alone.
        for (int pass = 0; pass < 20; ++pass) world.Pass();
        EXPECT_TRUE(world.IsCalibrating());
        EXPECT_EQ(world.calibrationsEnded, 0);
        world.FinishCalibration();
    }
    int status = UPDATING;
    for (int attempt = 0; attempt < 20 && status != ACCEPTED; ++attempt) {
        world.Pass();
        status = second.TryConnect();
    }
    ASSERT_EQ(status, ACCEPTED);
    ExpectSettingsAndStartWork(world, second);
    EXPECT_EQ(world.calibrations.size(), answer == ServerStartAnswer::kRecalibrate ? 1u : 0u);
    EXPECT_EQ(world.calibrationsEnded, 0);
    EXPECT_EQ(world.WorkerTip(), kProbeTip);
    EXPECT_EQ(world.question.asked, 1);
    EXPECT_EQ(world.processor->GetSettingsLockHolder(), -1);
    EXPECT_EQ(world.processor->GetCurrentStateId(), ACTIVE);
    EXPECT_EQ(world.processor->GetNumberOfPendingRequests(), 0u);
    EXPECT_LT(ServerStartDebugLines().size(), 60u) << testing::PrintToString(ServerStartDebugLines());
}

INSTANTIATE_TEST_SUITE_P(
    LeavesAndAnswers, ServerStartLeaveTest,
    testing::Combine(testing::Values(ServerStartClient::Leave::kDisconnect, ServerStartClient::Leave::kClose,
                                     ServerStartClient::Leave::kReset, ServerStartClient::Leave::kBadFrame),
                     testing::Values(ServerStartAnswer::kReuse, ServerStartAnswer::kRecalibrate)),
    [](const auto& info) {
        std::string name;
        switch (std::get<0>(info.param)) {
        case ServerStartClient::Leave::kDisconnect: name = "Disconnect"; break;
        case ServerStartClient::Leave::kClose: name = "Close"; break;
        case ServerStartClient::Leave::kReset: name = "Reset"; break;
        case ServerStartClient::Leave::kBadFrame: name = "BadFrame"; break;
        }
        return name + (std::get<1>(info.param) == ServerStartAnswer::kReuse ? "Reuse" : "Recalibrate");
    });

// The user's calibration runs (Recalibrate in the new-tip question) while a
// client is connected, and the client leaves, however it leaves: the
// calibration runs on to the user's end, the next client is not admitted
// until then, and once it has ended the next client gets and sets the
// settings and measures, and the worker meets no error.
class ServerStartLeaveDuringCalibrationTest : public VornTCPServerStartTest,
                                              public testing::WithParamInterface<ServerStartClient::Leave> {};

TEST_P(ServerStartLeaveDuringCalibrationTest, TheCalibrationRunsToItsEndAndTheNextClientMeasures)
{
    ServerStartWorld world(root.Path());
    ServerStartClient first(world, false);
    ASSERT_NO_FATAL_FAILURE(StartUntilAsked(world, first));
    ASSERT_TRUE(world.question.answers.PushBack(1));
    for (int pass = 0; pass < 20 && world.calibrations.empty(); ++pass) first.Read(1);
    ASSERT_EQ(world.calibrations, std::vector<std::string>{"C1 4711"});
    first.Read(2);
    ASSERT_TRUE(first.LeaveBy(GetParam()));

    ServerStartClient second(world, true, false);
    for (int pass = 0; pass < 20; ++pass) {
        world.Pass();
        EXPECT_NE(second.TryConnect(), ACCEPTED);
    }
    EXPECT_TRUE(world.IsCalibrating());
    EXPECT_EQ(world.calibrationsEnded, 0);
    EXPECT_EQ(world.failures, std::vector<std::string>{});

    world.FinishCalibration();
    int status = -1;
    for (int attempt = 0; attempt < 20 && status != ACCEPTED; ++attempt) {
        world.Pass();
        status = second.TryConnect();
    }
    ASSERT_EQ(status, ACCEPTED);
    ExpectSettingsAndStartWork(world, second);
    EXPECT_EQ(world.calibrations.size(), 1u);
    EXPECT_EQ(world.calibrationsEnded, 0);
    EXPECT_EQ(world.processor->GetSettingsLockHolder(), -1);
    EXPECT_EQ(world.processor->GetNumberOfPendingRequests(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Leaves, ServerStartLeaveDuringCalibrationTest,
                         testing::Values(ServerStartClient::Leave::kDisconnect, ServerStartClient::Leave::kClose,
                                         ServerStartClient::Leave::kReset, ServerStartClient::Leave::kBadFrame),
                         [](const auto& info) {
                             switch (info.param) {
                             case ServerStartClient::Leave::kDisconnect: return std::string("Disconnect");
                             case ServerStartClient::Leave::kClose: return std::string("Close");
                             case ServerStartClient::Leave::kReset: return std::string("Reset");
                             case ServerStartClient::Leave::kBadFrame: return std::string("BadFrame");
                             }
                             return std::string("Other");
                         });

constexpr int kTipWithoutModel = 5;

// The controller reports the probe; the client connects, sets its settings
// and measures with it.
void MeasureWithTheProbe(ServerStartWorld& world, ServerStartClient& client)
{
    world.ReportProbe();
    ASSERT_TRUE(client.Connect());
    EXPECT_TRUE(client.SetSettings());
    client.Start(1);
    client.Read(10);
    ASSERT_EQ(client.Answers(), std::vector<std::string>{"acknowledged and measures"});
}

// A client measures; the controller goes and comes back with the probe on a
// tip whose model is not stored, and the client sends RESUME and START at
// once. The monitor's calibration starts (the worker is never asked to
// measure without the tip's model); once Ostrel has stored the model and the
// user ends it, the client's START is answered: it measures, also when the
// main window tells the calibration's end only after the worker's report
// has been handled.
class ServerStartMonitorCalibrationTest : public VornTCPServerStartTest, public testing::WithParamInterface<bool> {};

TEST_P(ServerStartMonitorCalibrationTest, GoesBeforeTheClientsStart)
{
    const bool toldLater = GetParam();
    ServerStartWorld world(root.Path());
    ServerStartClient client(world, true);
    ASSERT_NO_FATAL_FAILURE(MeasureWithTheProbe(world, client));

    world.LoseController();
    client.Read(3);
    world.ReportProbe(kTipWithoutModel);
    client.ResumeAndStart(2, 3);
    for (int pass = 0; pass < 20 && world.calibrations.empty(); ++pass) client.Read(1);
    EXPECT_EQ(world.calibrations, std::vector<std::string>{"C1 4711"});
    ASSERT_TRUE(world.IsCalibrating());
    client.Read(20);
    EXPECT_TRUE(world.IsCalibrating());
    world.StoreTipModels({kProbeTip, kTipWithoutModel});
    world.LeaveCalibration();
    if (toldLater) client.Read(5);
    world.TellCalibrationEnded();
    client.Read(20);
    EXPECT_EQ(client.Answers(), (std::vector<std::string>{"acknowledged and measures", "acknowledged and measures"}));
    // The lost link, and the STOP of the measurement it ended, refused in
    // the worker's error state; never a measurement without the tip's model.
    EXPECT_EQ(LeadingCodes(world.failures), (std::vector<std::string>{"2111", "96963"}));
    EXPECT_EQ(world.WorkerTip(), kTipWithoutModel);
    EXPECT_EQ(world.processor->GetCurrentStateId(), ACTIVE);
    EXPECT_EQ(world.processor->GetNumberOfPendingRequests(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Calibrations, ServerStartMonitorCalibrationTest, testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "EndToldLater" : "EndToldAtOnce"); });

// A calibration the monitor queued that the worker does not run (it was not
// idle) is not taken as done: it is queued again once the error is resumed,
// unless the probe was unplugged meanwhile (the worker would find no active
// probe); then none is queued, nor does the one owed hold the client's
// START up.
class ServerStartRefusedCalibrationTest : public VornTCPServerStartTest, public testing::WithParamInterface<bool> {};

TEST_P(ServerStartRefusedCalibrationTest, IsQueuedAgainAfterTheResumeForAProbeThatIsThere)
{
    const bool unplugged = GetParam();
    ServerStartWorld world(root.Path());
    ServerStartClient client(world, true);
    ASSERT_NO_FATAL_FAILURE(MeasureWithTheProbe(world, client));
    // The worker fails while the monitor queues its calibration.
    world.FailNextCalibration();
    world.ReportProbe(kTipWithoutModel);
    for (int pass = 0; pass < 20 && world.failures.size() < 2; ++pass) client.Read(1);
    ASSERT_EQ(LeadingCodes(world.failures), (std::vector<std::string>{"2111", "96977"}));
    if (unplugged) world.ReportNoProbe();
    client.Read(5);
    EXPECT_TRUE(world.calibrations.empty());
    EXPECT_EQ(client.Resume(2), "");
    for (int pass = 0; pass < 20 && world.calibrations.empty(); ++pass) client.Read(1);
    if (!unplugged) {
        EXPECT_EQ(world.calibrations, std::vector<std::string>{"C1 4711"});
        return;
    }
    EXPECT_TRUE(world.calibrations.empty());
    client.Start(3);
    client.Read(10);
    EXPECT_TRUE(client.AllAnswered()) << testing::PrintToString(client.Answers());
    EXPECT_TRUE(world.calibrations.empty());
    EXPECT_EQ(LeadingCodes(world.failures), (std::vector<std::string>{"2111", "96977"}));
}

INSTANTIATE_TEST_SUITE_P(Probes, ServerStartRefusedCalibrationTest, testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Unplugged" : "Connected"); });

// A client measures; the probe is unplugged (the controller restarts
// without it) and plugged back. While it is gone no calibration is asked
// for and the client's STARTs are answered; once it is back the client's
// next START measures with it, the model of its tip applied.
TEST_F(VornTCPServerStartTest, AProbeThatIsUnpluggedAndPluggedBackMeasuresAgain)
{
    ServerStartWorld world(root.Path());
    ServerStartClient client(world, true);
    ASSERT_NO_FATAL_FAILURE(MeasureWithTheProbe(world, client));

    world.LoseController();
    client.Read(3);
    world.ReportNoProbe();
    client.ResumeAndStart(2, 3);
    client.Read(20);
    EXPECT_TRUE(client.AllAnswered());
    EXPECT_TRUE(world.calibrations.empty());
    EXPECT_EQ(world.question.asked, 0);

    world.LoseController();
    client.Read(3);
    world.ReportProbe();
    client.ResumeAndStart(4, 5);
    client.Read(10);
    EXPECT_EQ(client.Answers().back(), "acknowledged and measures");
    EXPECT_TRUE(world.calibrations.empty());
    EXPECT_EQ(world.question.asked, 0);
    EXPECT_EQ(world.WorkerTip(), kProbeTip);
    EXPECT_EQ(world.processor->GetCurrentStateId(), ACTIVE);
}

}  // namespace
