// The whole program: Vorn started as its own process, without a display
// (or on an X server of the test's own), against the simulated controller in
// this process, driven by a remote-control client; it must measure, and end
// cleanly on SIGTERM and when its own event loop ends, leaving no lock
// behind, and without harm when its display goes away.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <numbers>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/AppShellRegistration.h"
#include "app/shell/VornApp.h"
#include "command/remote/VornTCPConnectionServer.h"
#include "core/UniqueFd.h"
#include "core/testsupport/SpawnProgram.h"
#include "core/testsupport/TempFolder.h"
#include "platform/ComponentTable.h"
#include "platform/InstanceLock.h"
#include "platform/ScenovaDispatch.h"
#include "settings/VornSettings.h"
#include "sim/ClientOptions.h"
#include "sim/ControllerService.h"
#include "sim/ControllerServiceScenario.h"
#include "sim/DoubleConnectionConnector.h"
#include "sim/RemoteControlClient.h"
#include "sim/installation/ExampleInstallation.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vornsim::RemoteControlClient;
using vornsim::RemoteFrame;

constexpr auto kDeadline = 60s;

class VornProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterAppShellLibrary();
        vornsim::ControllerServiceScenario scenario;
        std::string error;
        ASSERT_TRUE(vornsim::ControllerServiceScenario::Parse(vornsim::ExampleScenarioText(), scenario, error)) << error;
        service = std::make_unique<vornsim::ControllerService>(scenario, vornsim::LoopbackServiceSettings());
        ASSERT_TRUE(service->Start(error)) << error;

        commandReservation = vornsim::DoubleConnectionConnector::ReservePort(remoteCommandPort);
        dataReservation = vornsim::DoubleConnectionConnector::ReservePort(remoteDataPort);
        vornsim::ExampleInstallationPorts ports;
        ports.controllerCommandPort = service->GetCommandPort();
        ports.controllerDataPort = service->GetDataPort();
        ports.controllerDiscoveryPort = service->GetDiscoveryPort();
        ports.remoteCommandPort = remoteCommandPort;
        ports.remoteDataPort = remoteDataPort;
        ports.remoteConfigurationPort = 0;
        ASSERT_TRUE(vornsim::WriteExampleInstallation(root.Path(), ports, error)) << error;
        ComponentTable components;   // the 3D viewer control, beside the program
        ASSERT_EQ(components.Load(root / "settings/ComponentTable.txt"), 0);
        EXPECT_EQ(components.Find(kScenovaClassId), "libScenova.so");
        std::error_code linkError;
        fs::create_hard_link(VORN_PROGRAM, root / "bin/Vorn", linkError);
        if (linkError) fs::copy_file(VORN_PROGRAM, root / "bin/Vorn");
        fs::create_directories(root / "run");
        fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
    }

    void TearDown() override
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
        }
        if (service) service->Stop();
    }

    // Starts the program with the arguments; its output goes to vorn.log.
    // With a display named it shows its windows there, otherwise it runs
    // without any.
    pid_t Start(const std::vector<std::string>& arguments, const std::string& display = "")
    {
        std::vector<std::string> words{root / "bin/Vorn"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        // Under the thread sanitizer the program's posts into Qt's event queue
        // meet Qt's own locks, which the sanitizer cannot see: Qt's calls are
        // left out, as in this binary's own suppressions.
        const std::string raceSuppressions = root / "races.supp";
        WriteWholeFile(raceSuppressions, "called_from_lib:libQt6Core.so.6\ncalled_from_lib:libQt6Gui.so.6\n");
        const char* raceOptions = std::getenv("TSAN_OPTIONS");
        std::vector<std::string> variables{"XDG_RUNTIME_DIR=" + (root / "run"), "HOME=" + root.Path(),
                                           "TSAN_OPTIONS=" + std::string(raceOptions != nullptr ? raceOptions : "") +
                                               ":suppressions=" + raceSuppressions};
        if (display.empty()) {
            variables.push_back("QT_QPA_PLATFORM=offscreen");
            return SpawnProgram(words, variables, {"DISPLAY"}, root / "vorn.log");
        }
        // The X keyboard library hands strndup a length past its string's
        // end, which the strict string check reports; the rest stays checked.
        const char* addressOptions = std::getenv("ASAN_OPTIONS");
        variables.push_back("ASAN_OPTIONS=" + std::string(addressOptions != nullptr ? addressOptions : "") +
                            ":strict_string_checks=0");
        variables.push_back("QT_QPA_PLATFORM=xcb");
        variables.push_back("DISPLAY=" + display);
        return SpawnProgram(words, variables, {}, root / "vorn.log");
    }

    // The exit status once the process ended within the deadline.
    std::optional<int> WaitForEnd(pid_t process, std::chrono::seconds deadline = kDeadline)
    {
        const auto until = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(process, &status, WNOHANG) == process) {
                if (process == pid) pid = -1;
                return status;
            }
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }

    // Connects once the program admits clients and has paired the data
    // connection with the token, as its greeting shows: a client that the
    // program drops while pairing (past its negotiation time-out on a
    // starved machine) connects again.
    bool Connect(RemoteControlClient& client)
    {
        const auto until = std::chrono::steady_clock::now() + kDeadline;
        while (std::chrono::steady_clock::now() < until) {
            const auto admission =
                client.Connect(RemoteControlClient::Identity(3, 4, "program test"), "2.0", nullptr, 2s);
            if (admission && admission->status == 0 && client.WaitForGreeting(nullptr, 20s)) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    // True once the program's log holds the text, within the deadline.
    bool WaitForLogText(const std::string& text)
    {
        const auto until = std::chrono::steady_clock::now() + kDeadline;
        while (ReadWholeFile(root / "vorn.log").find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }

    std::optional<RemoteFrame> ReadResult(RemoteControlClient& client, uint16_t request)
    {
        const auto until = std::chrono::steady_clock::now() + kDeadline;
        while (std::chrono::steady_clock::now() < until) {
            const auto frame = client.ReadCommand(nullptr, 1s);
            if (frame &&
                (frame->classId == RemoteControlClient::kResultSuccess ||
                 frame->classId == RemoteControlClient::kResultFailure) &&
                RemoteControlClient::U16Of(*frame) == request) {
                return frame;
            }
        }
        return std::nullopt;
    }

    // Selects the installation's camera and probe (and whether the program
    // ends with the client), subscribes to the probe's pose and starts, as
    // the example client does. The start waits until the worker has
    // connected to the controller: a START before that is refused (the
    // remote state does not tell a worker not yet connected from an idle
    // one).
    void StartMeasuring(RemoteControlClient& client, bool endWithClient)
    {
        ASSERT_TRUE(WaitForLogText("Vorn worker state change: Idle\n")) << ReadWholeFile(root / "vorn.log");
        const auto current = client.WaitForReply(client.SendGetSettings(), nullptr, 20s);
        ASSERT_TRUE(current.has_value());
        VornSettings settings;
        ASSERT_EQ(ReadSettingsText(RemoteControlClient::SettingsTextOf(*current).value_or(""), settings), 0);
        vornsim::SelectExampleCameraAndProbe(settings);
        settings.SetShutDownOnTCPDisconnect(endWithClient);
        std::string text;
        ASSERT_EQ(WriteSettingsText(settings, text), 0);
        const auto taken = client.WaitForReply(client.SendSetSettings(text), nullptr, 20s);
        ASSERT_TRUE(taken && taken->classId == RemoteControlClient::kServerAcknowledgement);
        const auto subscribed = client.WaitForReply(client.SendSubscribe(0, 1), nullptr, 20s);
        ASSERT_TRUE(subscribed && subscribed->classId == RemoteControlClient::kServerAcknowledgement);
        ASSERT_TRUE(client.WaitForReply(client.SendQueueStart(1), nullptr, 20s).has_value());
        const auto started = ReadResult(client, 1);
        ASSERT_TRUE(started.has_value()) << ReadWholeFile(root / "vorn.log");
        ASSERT_EQ(started->classId, RemoteControlClient::kResultSuccess)
            << RemoteControlClient::FailureTextOf(*started).value_or("") << '\n' << ReadWholeFile(root / "vorn.log");
    }

    // True once that many cycles arrived within the deadline.
    bool ReadCycles(RemoteControlClient& client, int wanted)
    {
        int cycles = 0;
        const auto until = std::chrono::steady_clock::now() + kDeadline;
        while (cycles < wanted && std::chrono::steady_clock::now() < until) {
            const auto frame = client.ReadData(nullptr, 1s);
            if (frame && RemoteControlClient::CycleOf(*frame)) ++cycles;
        }
        return cycles == wanted;
    }

    // Starts, reads cycles and stops.
    void Measure(RemoteControlClient& client, bool endWithClient)
    {
        ASSERT_NO_FATAL_FAILURE(StartMeasuring(client, endWithClient));
        EXPECT_TRUE(ReadCycles(client, 10)) << ReadWholeFile(root / "vorn.log");
        ASSERT_TRUE(client.WaitForReply(client.SendQueueStop(2), nullptr, 20s).has_value());
        const auto stopped = ReadResult(client, 2);
        ASSERT_TRUE(stopped.has_value());
        EXPECT_EQ(stopped->classId, RemoteControlClient::kResultSuccess);
    }

    void ExpectCleanEnd(const std::optional<int>& status)
    {
        ASSERT_TRUE(status.has_value()) << "the program did not end\n" << ReadWholeFile(root / "vorn.log");
        EXPECT_TRUE(WIFEXITED(*status)) << ReadWholeFile(root / "vorn.log");
        if (WIFEXITED(*status)) {
            EXPECT_EQ(WEXITSTATUS(*status), 0) << ReadWholeFile(root / "vorn.log");
        }
        // No stale lock: another copy may start.
        InstanceLock lock;
        EXPECT_EQ(lock.Acquire(kVornInstanceName, root / "run"), 0);
        // The settings were saved at the end.
        VornSettings saved;
        EXPECT_EQ(saved.LoadSettingsFile(root / "settings/VORN_settings.xml"), 0);
    }

    TempFolder root;
    std::unique_ptr<vornsim::ControllerService> service;
    uint16_t remoteCommandPort = 0;
    uint16_t remoteDataPort = 0;
    UniqueFd commandReservation;
    UniqueFd dataReservation;
    pid_t pid = -1;
};

TEST_F(VornProgramTest, MeasuresAndEndsCleanlyOnSigterm)
{
    pid = Start({"-nosplash", "-CTRL=tcpserver"});
    ASSERT_GT(pid, 0);
    {
        RemoteControlClient client(remoteCommandPort, remoteDataPort);
        ASSERT_TRUE(Connect(client)) << ReadWholeFile(root / "vorn.log");
        Measure(client, false);

        // A second copy ends at once and leaves the first running.
        const pid_t second = Start({"-nosplash"});
        ASSERT_GT(second, 0);
        const auto secondStatus = WaitForEnd(second);
        ASSERT_TRUE(secondStatus.has_value());
        EXPECT_TRUE(WIFEXITED(*secondStatus) && WEXITSTATUS(*secondStatus) == 0);
        EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0);
    }
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ExpectCleanEnd(WaitForEnd(pid));
}

TEST_F(VornProgramTest, EndsCleanlyWhenItsClientAsksItToEndWithIt)
{
    pid = Start({"-nosplash", "-CTRL=tcpserver"});
    ASSERT_GT(pid, 0);
    RemoteControlClient client(remoteCommandPort, remoteDataPort);
    ASSERT_TRUE(Connect(client)) << ReadWholeFile(root / "vorn.log");
    Measure(client, true);
    ASSERT_NE(client.SendDisconnect(), 0);
    client.CloseCommand();
    client.CloseData();
    // The program's own event loop ends: the same way as its Exit button.
    ExpectCleanEnd(WaitForEnd(pid));
}

TEST_F(VornProgramTest, AStartUpMessageWithoutAScreenNeitherHangsNorKeepsTheEndAway)
{
    // The settings file named does not exist: the start-up tells the user,
    // which without a screen goes to standard error instead of a box that
    // nobody can close. SIGTERM then ends the program in order.
    const std::string missing = root / "settings/missing.xml";
    pid = Start({"-nosplash", "-i", missing});
    ASSERT_GT(pid, 0);
    WaitForLogText("does not exist");
    const std::string log = ReadWholeFile(root / "vorn.log");
    ASSERT_NE(log.find("The Vorn settings file " + missing + " \ndoes not exist."), std::string::npos) << log;
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const auto status = WaitForEnd(pid);
    ASSERT_TRUE(status.has_value()) << "the program did not end\n" << ReadWholeFile(root / "vorn.log");
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ReadWholeFile(root / "vorn.log");
}

// An X server of the test's own (Xvfb), on a display number it chooses
// itself among the free ones; ended with its object unless the test ended it.
class VornProgramXServer {
public:
    // False when the machine has no Xvfb or it did not come up.
    bool Start(const fs::path& log)
    {
        const std::string program = FindProgram("Xvfb");
        if (program.empty()) return false;
        int ready[2] = {-1, -1};
        if (::pipe2(ready, O_CLOEXEC) != 0) return false;
        UniqueFd readEnd(ready[0]);
        UniqueFd writeEnd(ready[1]);
        // The server writes its display number to descriptor 3 once it
        // takes clients.
        m_pid = SpawnProgram({program, "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"}, {}, {},
                             log, writeEnd.Get());
        if (m_pid <= 0) return false;
        writeEnd = UniqueFd();
        std::string number;
        char byte = 0;
        pollfd wait{readEnd.Get(), POLLIN, 0};
        while (::poll(&wait, 1, static_cast<int>(std::chrono::milliseconds(kDeadline).count())) == 1 &&
               ::read(readEnd.Get(), &byte, 1) == 1 && byte != '\n') {
            number += byte;
        }
        if (number.empty()) return false;
        m_display = ":" + number;
        return true;
    }

    // Ends the server: every client's connection breaks.
    bool End()
    {
        if (m_pid <= 0 || ::kill(m_pid, SIGTERM) != 0) return false;
        const bool ended = ::waitpid(m_pid, nullptr, 0) == m_pid;
        m_pid = -1;
        return ended;
    }

    ~VornProgramXServer()
    {
        if (m_pid > 0) End();
    }

    const std::string& Display() const { return m_display; }

private:
    static std::string FindProgram(const std::string& name)
    {
        const char* path = std::getenv("PATH");
        std::string folders = path != nullptr ? path : "";
        for (size_t begin = 0; begin <= folders.size();) {
            const size_t end = std::min(folders.find(':', begin), folders.size());
            const fs::path candidate = fs::path(folders.substr(begin, end - begin)) / name;
            if (end > begin && ::access(candidate.c_str(), X_OK) == 0) return candidate;
            begin = end + 1;
        }
        return {};
    }

    pid_t m_pid = -1;
    std::string m_display;
};

std::map<fs::path, std::string> ReadEveryFile(const fs::path& folder)
{
    std::map<fs::path, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) files[entry.path().filename()] = ReadWholeFile(entry.path());
    }
    return files;
}

// The display goes away while the program measures: the toolkit ends the
// process from inside its event loop with 1. It ends there, while its threads
// still run, without a report of the sanitizers (no undefined behaviour, no
// destructor of a static object running under a thread that uses it), and
// leaves every settings file as it was.
TEST_F(VornProgramTest, EndsWithoutHarmWhenItsDisplayGoesAway)
{
    VornProgramXServer server;
    if (!server.Start(root / "xserver.log")) GTEST_SKIP() << "no X server to start: " << ReadWholeFile(root / "xserver.log");
    pid = Start({"-nosplash", "-CTRL=tcpserver"}, server.Display());
    ASSERT_GT(pid, 0);
    RemoteControlClient client(remoteCommandPort, remoteDataPort);
    ASSERT_TRUE(Connect(client)) << ReadWholeFile(root / "vorn.log");
    ASSERT_NO_FATAL_FAILURE(StartMeasuring(client, false));
    // Measuring, the program runs its event loop.
    ASSERT_TRUE(ReadCycles(client, 10)) << ReadWholeFile(root / "vorn.log");
    const std::map<fs::path, std::string> settings = ReadEveryFile(root / "settings");

    ASSERT_TRUE(server.End());
    const auto status = WaitForEnd(pid);
    const std::string log = ReadWholeFile(root / "vorn.log");
    ASSERT_TRUE(status.has_value()) << "the program did not end\n" << log;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << log;
    EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
    EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
    EXPECT_EQ(ReadEveryFile(root / "settings"), settings);
    InstanceLock lock;
    EXPECT_EQ(lock.Acquire(kVornInstanceName, root / "run"), 0);
}

double LittleEndianDouble(const std::string& bytes, size_t offset)
{
    uint64_t raw = 0;
    for (size_t i = 8; i-- > 0;) raw = (raw << 8) | static_cast<unsigned char>(bytes[offset + i]);
    double value = 0.0;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

// The example scenario's probe turns on a circle of 100 mm about
// (0, 0, 1500), one turn in 400 cycles, starting at x = 100: the angle of a
// pose names its cycle within the turn.
int CycleOfExamplePose(double x, double y)
{
    const double turn = std::atan2(y, x) / (2.0 * std::numbers::pi);
    return static_cast<int>(std::lround((turn < 0.0 ? turn + 1.0 : turn) * 400.0)) % 400;
}

// A client as scripts/run starts it: admitted as soon as the program listens,
// it starts measuring while Vorn still settles the probe it found (the probe
// monitor stores the probe's model, and each store rebuilds the running
// measurement). From its first pose on the client sees each of the
// controller's cycles at most once and in order (the time stamp of a value
// is the controller's cycle), and each pose is the one of its cycle: the
// probe goes on along its circle and never back.
TEST_F(VornProgramTest, AClientSeesEachCycleOnceFromItsFirstPose)
{
    pid = Start({"-nosplash", "-CTRL=tcpserver"});
    ASSERT_GT(pid, 0);
    RemoteControlClient client(remoteCommandPort, remoteDataPort);
    ASSERT_TRUE(Connect(client)) << ReadWholeFile(root / "vorn.log");
    ASSERT_NO_FATAL_FAILURE(StartMeasuring(client, false));
    // A second and a half of cycles: the probe's settling falls inside it.
    std::vector<int32_t> cycles;
    std::vector<int> poseCycles;
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    while (cycles.size() < 150 && std::chrono::steady_clock::now() < until) {
        const auto frame = client.ReadData(nullptr, 1s);
        const auto cycle = frame ? RemoteControlClient::CycleOf(*frame) : std::nullopt;
        if (!cycle) continue;
        for (const RemoteControlClient::Value& value : cycle->values) {
            ASSERT_GE(value.payload.size(), 24u);
            cycles.push_back(value.timestamp);
            poseCycles.push_back(
                CycleOfExamplePose(LittleEndianDouble(value.payload, 0), LittleEndianDouble(value.payload, 8)));
        }
    }
    ASSERT_EQ(cycles.size(), 150u) << ReadWholeFile(root / "vorn.log");
    std::vector<size_t> wrong;   // a cycle again or one before the last, or a pose not of its cycle
    for (size_t i = 0; i < cycles.size(); ++i) {
        if ((i > 0 && cycles[i] <= cycles[i - 1]) || poseCycles[i] != cycles[i] % 400) wrong.push_back(i);
    }
    EXPECT_TRUE(wrong.empty()) << "poses " << testing::PrintToString(wrong) << " of the cycles "
                               << testing::PrintToString(cycles) << " with the poses of the cycles "
                               << testing::PrintToString(poseCycles) << "\n"
                               << ReadWholeFile(root / "vorn.log");
    ASSERT_TRUE(client.WaitForReply(client.SendQueueStop(2), nullptr, 20s).has_value());
}

}  // namespace
