// The example client as scripts/run starts it, against the remote-control
// server and the command processor on loopback, with the test in the
// worker's place: what the client tells when Vorn refuses it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
