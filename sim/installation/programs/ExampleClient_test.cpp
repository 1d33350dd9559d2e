// The example client as scripts/run starts it, against the remote-control
// server and the command processor on loopback, with the test in the
// worker's place: what the client tells when Vorn refuses it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/AppShellRegistration.h"
#include "archive/ZValue.h"
#include "command/VornCommandProcessor.h"
#include "command/remote/VornTCPServer.h"
#include "command/remote/testsupport/LoopbackServerOptions.h"
#include "command/testsupport/SourceHarness.h"
#include "core/RegularFile.h"
#include "core/UniqueFd.h"
#include "core/testsupport/ManualClock.h"
#include "core/testsupport/TempFolder.h"
#include "net/testsupport/LoopbackSocket.h"
#include "sim/DoubleConnectionConnector.h"
#include "worker_boundary/VornWorkerCommandBoundary.h"

extern char** environ;

namespace {

constexpr auto kDeadline = std::chrono::seconds(60);   // generous: loopback answers at once

// The client, its output and error output into files of the folder.
class ClientProcess {
public:
    ClientProcess(const std::string& folder, const std::vector<std::string>& arguments)
        : m_output(folder + "/output.txt"), m_errors(folder + "/errors.txt")
    {
        std::vector<std::string> texts{VORN_EXAMPLE_CLIENT};
        texts.insert(texts.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& text : texts) argv.push_back(text.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        if (::posix_spawn_file_actions_init(&actions) != 0) return;
        int error = ::posix_spawn_file_actions_addopen(&actions, 1, m_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (error == 0) {
            error = ::posix_spawn_file_actions_addopen(&actions, 2, m_errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
        if (error == 0 && ::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = 0;
        ::posix_spawn_file_actions_destroy(&actions);
    }
    ~ClientProcess()
    {
        if (m_pid <= 0 || m_status) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }

    bool Started() const { return m_pid > 0; }
    // SIGINT, as Ctrl-C in the client's terminal sends it.
    void Interrupt() const
    {
        if (m_pid > 0) ::kill(m_pid, SIGINT);
    }
    // The exit code once the client has ended.
    std::optional<int> ExitCode()
    {
        if (!m_status && m_pid > 0) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) m_status = status;
        }
        if (!m_status || !WIFEXITED(*m_status)) return std::nullopt;
        return WEXITSTATUS(*m_status);
    }
    bool Ended() { return ExitCode().has_value() || (m_status && !WIFEXITED(*m_status)); }
    // Waits, without turning, until the client ends or the deadline passes:
    // its process descriptor turns readable as it ends.
    void WaitForEnd(std::chrono::steady_clock::time_point until)
    {
        if (m_pid <= 0 || Ended()) return;
        const UniqueFd process(static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0)));
        if (!process) return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd end{process.Get(), POLLIN, 0};
        if (left.count() > 0) static_cast<void>(::poll(&end, 1, static_cast<int>(left.count())));
    }
    std::string Output() const { return ReadText(m_output); }
    std::string Errors() const { return ReadText(m_errors); }

private:
    static std::string ReadText(const std::string& path)
    {
        std::string text;
        return ReadRegularFile(path, text) == 0 ? text : std::string();
    }

    std::string m_output;
    std::string m_errors;
    pid_t m_pid = 0;
    std::optional<int> m_status;
};

// The user's GUI in control, the server beside it with its ports open.
class ExampleClientTest : public testing::Test {
protected:
    ExampleClientTest()
        : commandReservation(vornsim::DoubleConnectionConnector::ReservePort(commandPort)),
          dataReservation(vornsim::DoubleConnectionConnector::ReservePort(dataPort))
    {
        RegisterAppShellLibrary();
        auto server = std::make_unique<VornTCPServer>(remotetest::LoopbackServerOptions(commandPort, dataPort, clock.Clock()));
        harness = std::make_unique<SourceHarness>(std::move(server));
        clock.Advance(std::chrono::milliseconds(DoubleConnectionAcceptorOptions::kReopenIntervalMs + 1));
        harness->Go();   // the ports open
    }

    // Runs the client for --cycles poses, in the worker's place: START is
    // answered with startResult, then one pose is sent and afterPose runs.
    // Passes until the client ends; once afterPose has ended Vorn (reset the
    // harness), only waits for it.
    void RunClient(const std::string& startResult, const std::function<void()>& afterPose = {},
                   const std::string& cycles = "1")
    {
        client.emplace(folder.Path(), std::vector<std::string>{"--port", std::to_string(commandPort), "--data-port",
                                                               std::to_string(dataPort), "--cycles", cycles, "--wait",
                                                               "30"});
        ASSERT_TRUE(client->Started());
        bool posed = false;
        const auto until = std::chrono::steady_clock::now() + kDeadline;
        while (harness && !client->Ended() && std::chrono::steady_clock::now() < until) {
            harness->Go();
            VornWorkerCommandItem command;
            while (harness->worker.GetCommandQueue().PopFront(command)) {
                if (command.commandId == 0) continue;
                const bool start = command.code == kWorkerCommandStart;
                ASSERT_TRUE(harness->worker.GetResultQueue().PushBack({command.commandId, start ? startResult : ""}));
                if (!start || !startResult.empty() || posed) continue;
                ASSERT_TRUE(harness->worker.GetStateChangeQueue().PushBack(kWorkerReportedMeasuring));
                VornWorkerDataBlock block;
                block.channelGroup = 0;
                block.values.push_back(std::make_unique<ZValue6D>());
                ASSERT_TRUE(harness->worker.GetChannelDataQueue().PushBack(std::move(block)));
                harness->Go();   // the pose goes out
                posed = true;
                if (afterPose) afterPose();
                if (!harness) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Vorn is gone: nothing to serve, only the client's end to wait for.
        if (!harness) client->WaitForEnd(until);
        ASSERT_TRUE(client->Ended()) << client->Errors();
    }

    uint16_t commandPort = 0;
    uint16_t dataPort = 0;
    UniqueFd commandReservation;
    UniqueFd dataReservation;
    ManualClock clock;
    std::unique_ptr<SourceHarness> harness;
    TempFolder folder;
    std::optional<ClientProcess> client;
};

// A failed start is printed with its reason: the result's text is read from
// where it begins, not from the request number.
TEST_F(ExampleClientTest, AMeasurementThatDoesNotStartIsToldWithVornsReason)
{
    ASSERT_NO_FATAL_FAILURE(RunClient(
        "1904\xA7ZFileHandler Error \n\t ${filepath} is not a regular file. (ZFILEHANDLER_NOTREGULARFILE)"
        "($filepath=\"/opt/stage/script/Echo.script\")\xA7"
        "158112\xA7VornCommandProcessor::QueueStop() Error. \n\t (VORNCOMMANDPROCESSOR_QUEUESTOP)"));
    EXPECT_EQ(client->ExitCode(), 1);
    EXPECT_EQ(client->Errors(),
              "example-client: the measurement did not start: ZFileHandler Error \n\t "
              "/opt/stage/script/Echo.script is not a regular file. (ZFILEHANDLER_NOTREGULARFILE)\n"
              "Error Codes: 158112:1904\n");
}

// A refused stop is printed as readable text, never as the tree's raw
// bytes with 0xA7 between its codes and texts.
TEST_F(ExampleClientTest, ARefusedStopIsToldWithVornsReason)
{
    // The user edits the settings when the pose has gone out: the processor
    // takes no STOP meanwhile.
    ASSERT_NO_FATAL_FAILURE(RunClient("", [this] { ASSERT_EQ(harness->gui->AcquireCurrentSettings(), 0); }));
    EXPECT_EQ(client->ExitCode(), 1);
    EXPECT_EQ(client->Output().substr(0, 5), "pose ");
    EXPECT_EQ(client->Errors(),
              "example-client: queueStop refused: VornCommandProcessor::QueueCalibrateStop() Error. \n\t "
              "Cannot execute command: Command processor is in wrong state. \n\t "
              "(VORNCOMMANDPROCESSOR_QUEUESTOP_ILLEGALSTATE)\n"
              "Error Codes: 153516:153812:158130\n"
              "example-client: 1 poses\n");
}

// Vorn that goes away while the client measures (it was killed) ends the
// client with the reason, never leaves it reading a closed connection.
TEST_F(ExampleClientTest, VornGoingAwayEndsTheClient)
{
    ASSERT_NO_FATAL_FAILURE(RunClient("", [this] { harness.reset(); }, "0"));
    EXPECT_EQ(client->ExitCode(), 1);
    EXPECT_EQ(client->Output().substr(0, 5), "pose ");
    EXPECT_NE(client->Errors().find("example-client: Vorn closed the connection\n"), std::string::npos)
        << client->Errors();
}

// The worker as the real one answers on the path of a controller that goes
// away while it measures and comes back: its loss is an error of the
// worker's own (command id 0) with the state ERROR; RESUME leads to
// NOTCONNECTED while the controller is away, else to IDLE, reported before
// the RESUME's answer; START is refused in ERROR, fails and reports ERROR
// while the controller is away; STOP is refused in ERROR and NOTCONNECTED.
// Each pass of a measurement sends one pose whose x is its number.
class ControllerRestartWorker {
public:
    explicit ControllerRestartWorker(VornWorkerCommandBoundary& boundary) : m_boundary(boundary) {}

    void Serve()
    {
        VornWorkerCommandItem command;
        while (m_boundary.GetCommandQueue().PopFront(command)) Carry(command);
        if (m_state != kWorkerReportedMeasuring) return;
        VornWorkerDataBlock block;
        block.channelGroup = 0;
        auto pose = std::make_unique<ZValue6D>();
        pose->GetValue()(0, 3) = static_cast<double>(m_poses++);
        pose->SetStatus(0);
        block.values.push_back(std::move(pose));
        ASSERT_TRUE(m_boundary.GetChannelDataQueue().PushBack(std::move(block)));
    }
    void ControllerGoes()
    {
        m_controller = false;
        Report(kWorkerReportedError);
        ASSERT_TRUE(m_boundary.GetResultQueue().PushBack({0, kControllerLost}));
    }
    // The controller is back with a tip whose model is not stored: STARTs
    // fail for that reason now.
    void ControllerBackOnAnotherTip() { m_startFailure = kNotCalibrated; }
    // The worker connects again by itself.
    void ControllerComes()
    {
        m_controller = true;
        if (m_state == kWorkerReportedNotConnected) Report(kWorkerReportedIdle);
    }
    long Poses() const { return m_poses; }
    int FailedStarts() const { return m_failedStarts; }

    static constexpr const char* kControllerLost =
        "96970\xA7VornWorker::CreateXml() Error. \n\t The selected camera ${camera} is not connected to Pylo. \n\t "
        "Turn on the camera and try again.\n\t (VORNWORKER_CREATEXML_SELECTED_CAMERA_NOTAVAILABLE)"
        "($camera=\"C1\")";
    static constexpr const char* kNotCalibrated =
        "96924\xA7VornWorker::CreateXml() Error. \n\t The Aerotip ${SERIALNBR} is not calibrated with tip number "
        "${TIP_NBR}. \n\t (VORNWORKER_CREATEXML_AEROTIPNOTCALIBRATEDWITHCURRENTTIP)($TIP_NBR=\"5\",$SERIALNBR=\"4711\")";
    static constexpr const char* kStartInError =
        "96962\xA7VornWorker::HandleQueuedCommands() Error. \n\t The system cannot start when in error state. \n\t "
        "(VORNWORKER_HANDLEQUEUEDCOMMANDS_START_IN_ERRORSTATE)";

private:
    void Report(int state)
    {
        m_state = state;
        ASSERT_TRUE(m_boundary.GetStateChangeQueue().PushBack(state));
    }
    void Answer(uint32_t commandId, const std::string& text)
    {
        ASSERT_TRUE(m_boundary.GetResultQueue().PushBack({commandId, text}));
    }
    void Carry(const VornWorkerCommandItem& command)
    {
        switch (command.code) {
        case kWorkerCommandStart:
            if (m_state == kWorkerReportedError) return Answer(command.commandId, kStartInError);
            if (!m_controller) {
                ++m_failedStarts;
                Report(kWorkerReportedError);
                return Answer(command.commandId, m_startFailure);
            }
            Report(kWorkerReportedMeasuring);
            return Answer(command.commandId, "");
        case kWorkerCommandStop:
            if (m_state == kWorkerReportedError || m_state == kWorkerReportedNotConnected) {
                return Answer(command.commandId, "96963\xA7VornWorker::HandleQueuedCommands() Error.");
            }
            if (m_state == kWorkerReportedMeasuring) Report(kWorkerReportedIdle);
            return Answer(command.commandId, "");
        case kWorkerCommandResume:
            if (m_state == kWorkerReportedError) Report(m_controller ? kWorkerReportedIdle : kWorkerReportedNotConnected);
            return Answer(command.commandId, "");
        default:
            return Answer(command.commandId, "");
        }
    }

    VornWorkerCommandBoundary& m_boundary;
    bool m_controller = true;
    const char* m_startFailure = kControllerLost;
    int m_state = kWorkerReportedIdle;
    long m_poses = 0;
    int m_failedStarts = 0;
};

size_t Lines(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The controller goes away once poses flow. The client tells the error with
// Vorn's reason and resumes it and starts again every second, telling each
// failure whose reason differs from the one told last, once. Then, by the
// case: the controller comes back after two failed starts (or after two
// more that fail for another reason: a tip without a model), and the client
// prints the poses that follow (none missing, none twice) until Ctrl-C ends
// it with 0; Ctrl-C comes while the controller is away, and the client ends
// with 0 (its measurement stopped, by the error) and Vorn is not left in
// error; or Vorn goes away meanwhile, and the client ends with 1.
enum class AfterTheLoss { kControllerComesBack, kAnotherReasonFirst, kCtrlC, kVornGoes };

struct RestartCase {
    const char* name;
    AfterTheLoss after;
    int exitCode;
    const char* told;   // a line of the error output besides the error and its first failed start
    size_t refusalsTold = 1;
};

void PrintTo(const RestartCase& restart, std::ostream* out)
{
    *out << restart.name;
}

class ExampleClientRestartTest : public ExampleClientTest, public testing::WithParamInterface<RestartCase> {};

TEST_P(ExampleClientRestartTest, AMeasurementEndedByVornsErrorIsToldAndStartedAgain)
{
    const AfterTheLoss after = GetParam().after;
    client.emplace(folder.Path(), std::vector<std::string>{"--port", std::to_string(commandPort), "--data-port",
                                                           std::to_string(dataPort), "--wait", "30"});
    ASSERT_TRUE(client->Started());
    ControllerRestartWorker worker(harness->worker);
    enum { kMeasuring, kAway, kBack, kEnding } phase = kMeasuring;
    long posesBeforeTheLoss = 0;
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    while (harness && !client->Ended() && std::chrono::steady_clock::now() < until) {
        harness->Go();
        ASSERT_NO_FATAL_FAILURE(worker.Serve());
        harness->Go();
        if (phase == kMeasuring && Lines(client->Output()) >= 5) {
            ASSERT_NO_FATAL_FAILURE(worker.ControllerGoes());
            posesBeforeTheLoss = worker.Poses();
            phase = kAway;
        } else if (phase == kAway && after == AfterTheLoss::kAnotherReasonFirst && worker.FailedStarts() == 2) {
            worker.ControllerBackOnAnotherTip();
        } else if (phase == kAway && worker.FailedStarts() >= (after == AfterTheLoss::kAnotherReasonFirst ? 4 : 2)) {
            phase = kEnding;
            if (after == AfterTheLoss::kControllerComesBack || after == AfterTheLoss::kAnotherReasonFirst) {
                ASSERT_NO_FATAL_FAILURE(worker.ControllerComes());
                phase = kBack;
            } else if (after == AfterTheLoss::kCtrlC) {
                client->Interrupt();
            } else {
                harness.reset();
            }
        } else if (phase == kBack && Lines(client->Output()) >= static_cast<size_t>(posesBeforeTheLoss) + 5) {
            client->Interrupt();
            phase = kEnding;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!harness) client->WaitForEnd(until);
    ASSERT_TRUE(client->Ended()) << "phase " << phase << ", " << Lines(client->Output()) << " poses printed of "
                                 << worker.Poses() << " sent\n"
                                 << client->Errors();
    EXPECT_EQ(client->ExitCode(), GetParam().exitCode) << client->Errors();
    const std::string errors = client->Errors();
    EXPECT_EQ(errors.find("example-client: Vorn's error ended the measurement: VornWorker::CreateXml() Error. \n\t "
                          "The selected camera C1 is not connected to Pylo. \n\t Turn on the camera and try again."
                          "\n\t (VORNWORKER_CREATEXML_SELECTED_CAMERA_NOTAVAILABLE)\nError Codes: 96970\n"
                          "example-client: the measurement does not start again (trying every second): "),
              0u)
        << errors;
    const std::string notAgain = "example-client: the measurement does not start again (trying every second): ";
    size_t told = 0;
    for (size_t at = errors.find(notAgain); at != std::string::npos; at = errors.find(notAgain, at + 1)) ++told;
    EXPECT_EQ(told, GetParam().refusalsTold) << errors;   // each reason once
    EXPECT_NE(errors.find(GetParam().told), std::string::npos) << errors;
    // The poses the worker sent, in order, each once, up to the end.
    const std::string output = client->Output();
    std::string expected;
    char line[64];
    for (size_t pose = 0; pose < Lines(output); ++pose) {
        std::snprintf(line, sizeof line, "pose %.3f 0.000 0.000\n", static_cast<double>(pose));
        expected += line;
    }
    EXPECT_EQ(output, expected);
    const std::string last = "example-client: " + std::to_string(Lines(output)) + " poses" +
                             (GetParam().exitCode == 0 ? ", measurement stopped" : "") + "\n";
    EXPECT_TRUE(errors.ends_with(last)) << errors;
    if (after == AfterTheLoss::kControllerComesBack || after == AfterTheLoss::kAnotherReasonFirst) {
        EXPECT_GE(Lines(output), static_cast<size_t>(posesBeforeTheLoss) + 5);
        EXPECT_NE(errors.find("example-client: measuring again\n"), std::string::npos) << errors;
    } else {
        EXPECT_EQ(Lines(output), static_cast<size_t>(posesBeforeTheLoss));
        EXPECT_EQ(errors.find("measuring again"), std::string::npos) << errors;
    }
    if (after == AfterTheLoss::kCtrlC) {
        // Vorn is not left in the error the client leaves.
        for (int pass = 0; pass < 100 && harness->ProcessorState() == ERROR; ++pass) harness->Go();
        EXPECT_NE(harness->ProcessorState(), ERROR);
    }
}

INSTANTIATE_TEST_SUITE_P(
    ControllerLost, ExampleClientRestartTest,
    testing::Values(RestartCase{"ControllerComesBack", AfterTheLoss::kControllerComesBack, 0,
                                "\nexample-client: measuring again\n"},
                    RestartCase{"ControllerComesBackOnATipWithoutModel", AfterTheLoss::kAnotherReasonFirst, 0,
                                "\nexample-client: the measurement does not start again (trying every second): "
                                "VornWorker::CreateXml() Error. \n\t The Aerotip 4711 is not calibrated with tip "
                                "number 5.",
                                2},
                    RestartCase{"CtrlCWhileTheControllerIsAway", AfterTheLoss::kCtrlC, 0, "\nexample-client: "},
                    RestartCase{"VornGoesWhileTheControllerIsAway", AfterTheLoss::kVornGoes, 1,
                                "\nexample-client: Vorn closed the connection\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The client's data connection carried through the test to the server's,
// which can hold the server's bytes back (a slow network) or pass them on a
// few at a time, while the command connection's frames go on.
class DataRelay {
public:
    enum class Mode { kPass, kHold, kTrickle };

    explicit DataRelay(uint16_t serverPort) : m_serverPort(serverPort)
    {
        m_listener.Reset(loopback::BindLoopback(SOCK_STREAM, 0));
        if (!m_listener || ::listen(m_listener.Get(), 1) != 0) return;
        m_port = loopback::BoundPort(m_listener.Get());
        m_thread = std::thread([this] { Carry(); });
    }
    ~DataRelay()
    {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    uint16_t Port() const { return m_port; }
    void Set(Mode mode) { m_mode = mode; }

private:
    // Trickled: this many bytes a step, so that a few frames of poses take
    // many steps.
    static constexpr size_t kTrickleBytes = 64;
    static constexpr auto kTrickleStep = std::chrono::milliseconds(2);

    void Carry()
    {
        UniqueFd client;
        UniqueFd server;
        char buffer[4096];
        while (!m_stop) {
            if (!client) {
                pollfd listening{m_listener.Get(), POLLIN, 0};
                if (::poll(&listening, 1, 10) <= 0) continue;
                client.Reset(::accept4(m_listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
                server.Reset(loopback::ConnectLoopback(m_serverPort));
                if (!client || !server) return;
                continue;
            }
            const Mode mode = m_mode;
            // Trickled bytes come a step apart: the frames they make up take
            // longer than the client's reads of its command connection.
            if (mode == Mode::kTrickle) std::this_thread::sleep_for(kTrickleStep);
            pollfd ends[2] = {{client.Get(), POLLIN, 0}, {server.Get(), mode == Mode::kHold ? short{0} : short{POLLIN}, 0}};
            if (::poll(ends, 2, 10) <= 0) continue;
            for (int end = 0; end < 2; ++end) {
                if ((ends[end].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
                const size_t most = end == 1 && mode == Mode::kTrickle ? kTrickleBytes : sizeof buffer;
                const ssize_t n = ::recv(ends[end].fd, buffer, most, 0);
                if (n <= 0 || !loopback::SendAll(ends[1 - end].fd, std::string(buffer, static_cast<size_t>(n)))) return;
            }
        }
    }

    uint16_t m_serverPort;
    uint16_t m_port = 0;
    UniqueFd m_listener;
    std::atomic<DataRelay::Mode> m_mode{Mode::kPass};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;   // last: it starts once the members above are made
};

// Vorn's error comes while poses it sent before it are still on their way:
// they are held back on the data connection, then come a few bytes at a
// time, and the error comes once the first of them is printed. The client
// prints each pose sent, once and in order, also those that arrive after
// the error while it tries to measure again; Ctrl-C then ends it with 0.
TEST_F(ExampleClientTest, EveryPoseSentBeforeVornsErrorIsPrintedOnceInOrder)
{
    DataRelay relay(dataPort);
    ASSERT_NE(relay.Port(), 0);
    client.emplace(folder.Path(), std::vector<std::string>{"--port", std::to_string(commandPort), "--data-port",
                                                           std::to_string(relay.Port()), "--wait", "30"});
    ASSERT_TRUE(client->Started());
    ControllerRestartWorker worker(harness->worker);
    enum { kMeasuring, kHeld, kTrickled, kAway, kEnding } phase = kMeasuring;
    constexpr long kHeldPoses = 20;
    long printedWhenHeld = 0;
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    while (!client->Ended() && std::chrono::steady_clock::now() < until) {
        harness->Go();
        if (phase <= kHeld) ASSERT_NO_FATAL_FAILURE(worker.Serve());
        harness->Go();
        const long printed = static_cast<long>(Lines(client->Output()));
        if (phase == kMeasuring && printed >= 3) {
            relay.Set(DataRelay::Mode::kHold);
            printedWhenHeld = worker.Poses();
            phase = kHeld;
        } else if (phase == kHeld && worker.Poses() >= printedWhenHeld + kHeldPoses) {
            relay.Set(DataRelay::Mode::kTrickle);
            phase = kTrickled;
        } else if (phase == kTrickled && printed > printedWhenHeld) {
            ASSERT_NO_FATAL_FAILURE(worker.ControllerGoes());
            phase = kAway;
        } else if (phase == kAway && printed == worker.Poses()) {
            client->Interrupt();
            phase = kEnding;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(client->Ended()) << "phase " << phase << ", " << Lines(client->Output()) << " poses printed of "
                                 << worker.Poses() << " sent\n"
                                 << client->Errors();
    EXPECT_EQ(client->ExitCode(), 0) << client->Errors();
    std::string expected;
    char line[64];
    for (long pose = 0; pose < worker.Poses(); ++pose) {
        std::snprintf(line, sizeof line, "pose %.3f 0.000 0.000\n", static_cast<double>(pose));
        expected += line;
    }
    EXPECT_EQ(client->Output(), expected);
    EXPECT_NE(client->Errors().find("example-client: Vorn's error ended the measurement: "), std::string::npos)
        << client->Errors();
}

// A client that Vorn does not admit tells the reason of Vorn's last refusal
// in words, not only that it was refused.
struct RefusalCase {
    const char* name;
    std::function<void(SourceHarness&)> refuse;   // puts Vorn where it refuses new clients
    std::string errors;
};

void PrintTo(const RefusalCase& refusal, std::ostream* out)
{
    *out << refusal.name;
}

class ExampleClientRefusalTest : public ExampleClientTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(ExampleClientRefusalTest, ARefusedAdmissionIsToldInWords)
{
    ASSERT_NO_FATAL_FAILURE(GetParam().refuse(*harness));
    client.emplace(folder.Path(), std::vector<std::string>{"--port", std::to_string(commandPort), "--data-port",
                                                           std::to_string(dataPort), "--wait", "1"});
    ASSERT_TRUE(client->Started());
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    while (!client->Ended() && std::chrono::steady_clock::now() < until) {
        harness->Go();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(client->Ended());
    EXPECT_EQ(client->ExitCode(), 1);
    EXPECT_EQ(client->Errors(), GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, ExampleClientRefusalTest,
    testing::Values(
        RefusalCase{"CalibrationInterrupts", [](SourceHarness& vorn) { vorn.Interrupt(); },
                    "example-client: Vorn did not admit the client (status 7, OTHER: Vorn refused control for another "
                    "reason; it does so while a calibration interrupts measuring, as when Ostrel calibrates a probe)\n"},
        RefusalCase{"SettingsEdited", [](SourceHarness& vorn) { ASSERT_EQ(vorn.gui->AcquireCurrentSettings(), 0); },
                    "example-client: Vorn did not admit the client (status 4, UPDATING: Vorn's settings are being "
                    "edited)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
