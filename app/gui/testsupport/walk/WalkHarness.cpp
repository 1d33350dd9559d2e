#include "app/gui/testsupport/walk/WalkHarness.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>

#include "app/gui/testsupport/walk/WalkReport.h"
#include "app/gui/testsupport/walk/XTopWindows.h"
#include "app/shell/AppShellRegistration.h"
#include "core/testsupport/SpawnProgram.h"
#include "sim/ClientOptions.h"
#include "sim/ControllerService.h"
#include "sim/ControllerServiceMessages.h"
#include "sim/DoubleConnectionConnector.h"
#include "sim/installation/ExampleInstallation.h"

namespace vornwalk {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// As generous as a step's own deadline.
constexpr uint32_t kWalkCompanionLaunchLimitMs = 120000;

// The folder of the programs that run from the installation, for every
// process left running there.
std::vector<pid_t> ProcessesRunningFrom(const fs::path& folder)
{
    std::vector<pid_t> found;
    std::error_code error;
    for (fs::directory_iterator it("/proc", error), end; it != end; it.increment(error)) {
        const std::string name = it->path().filename();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code linkError;
        const fs::path exe = fs::read_symlink(it->path() / "exe", linkError);
        if (!linkError && exe.parent_path() == folder) found.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return found;
}

}  // namespace

WalkHarness::WalkHarness() = default;

bool WalkHarness::SetUp()
{
    char pattern[] = "/tmp/vorn-gui-walk-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return Failed("no temporary folder");
    m_root = pattern;
    RegisterAppShellLibrary();
    std::string error;
    if (!vornsim::ControllerServiceScenario::Parse(vornsim::ExampleScenarioText(), m_scenario, error)) {
        return Failed("scenario: " + error);
    }
    if (const char* late = std::getenv(kLateProbeVariable); late != nullptr && *late != '\0') {
        int seconds = 0;
        const char* end = late + std::strlen(late);
        const auto [at, ec] = std::from_chars(late, end, seconds);
        if (ec != std::errc() || at != end || seconds < 1 || seconds > 600) {
            return Failed(std::string(kLateProbeVariable) + " is not a number of seconds from 1 to 600: " + late);
        }
        m_lateProbe = std::chrono::seconds(seconds);
        m_probePluggedIn = false;
        std::printf("NOTE the probe is plugged in %d s after Vorn's first description of the hardware\n", seconds);
    }
    vornsim::ControllerServiceScenario first = m_scenario;
    if (!m_probePluggedIn) first.probes.clear();
    m_service = std::make_unique<vornsim::ControllerService>(first, vornsim::LoopbackServiceSettings());
    if (!m_service->Start(error)) return Failed("controller: " + error);
    vornsim::ExampleInstallationPorts ports;
    ports.controllerCommandPort = m_service->GetCommandPort();
    ports.controllerDataPort = m_service->GetDataPort();
    ports.controllerDiscoveryPort = m_service->GetDiscoveryPort();
    m_commandReservation = vornsim::DoubleConnectionConnector::ReservePort(ports.remoteCommandPort);
    m_dataReservation = vornsim::DoubleConnectionConnector::ReservePort(ports.remoteDataPort);
    ports.remoteConfigurationPort = 0;
    // The companions are built with run-time checks and start beside the
    // other tests of a loaded machine: ten seconds to open their channel
    // is not a limit they keep there.
    if (!vornsim::WriteExampleInstallation(m_root, ports, error, kWalkCompanionLaunchLimitMs)) {
        return Failed("installation: " + error);
    }
    // The programs of the installation: this one as Vorn (the same
    // program with the walk's driver), the companions and the viewer.
    const std::pair<std::string, std::string> programs[] = {
        {ReadSelf(), "Vorn"}, {VORN_OSTREL_PROGRAM, "Ostrel"}, {VORN_DOVAN_PROGRAM, "Dovan"},
        {VORN_SCENOVA_MODULE, "libScenova.so"}};
    for (const auto& [from, name] : programs) {
        std::error_code linkError;
        fs::create_hard_link(from, m_root / "bin" / name, linkError);
        if (linkError) fs::copy_file(from, m_root / "bin" / name, linkError);
        if (linkError) return Failed("cannot place " + name + ": " + linkError.message());
    }
    for (const char* folder : {"run", "screens"}) fs::create_directories(m_root / folder);
    fs::permissions(m_root / "run", fs::perms::owner_all, fs::perm_options::replace);
    return true;
}

WalkHarness::~WalkHarness()
{
    for (pid_t left : ProcessesRunningFrom(m_root / "bin")) ::kill(left, SIGKILL);
    if (m_service) m_service->Stop();
    std::error_code error;
    if (!m_root.empty() && m_failures == 0) fs::remove_all(m_root, error);
    if (m_failures != 0) std::printf("the installation and the logs are kept in %s\n", m_root.c_str());
}

void WalkHarness::Run(const std::string& walk, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& steps)
{
    std::printf("== run %s\n", walk.c_str());
    const fs::path report = m_root / (walk + ".report");
    const fs::path log = m_root / (walk + ".log");
    const pid_t pid = Start(walk, arguments, report, log);
    if (pid <= 0) return Fail("the program did not start");
    const auto until = std::chrono::steady_clock::now() + 15min;
    int status = 0;
    bool ended = false;
    size_t presses = 0;
    int answered = 0;
    while (ReadText(report).find(kReadyLine) == std::string::npos && std::chrono::steady_clock::now() < until) {
        PlugInLateProbe();
        PressAsAsked(ReadText(report), presses);
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        AnswerAsks(ReadText(report), AnswerPath(report), answered);
        std::this_thread::sleep_for(100ms);
    }
    const std::string text = ReadText(report);
    std::printf("%s", text.c_str());
    for (const std::string& step : steps) {
        if (text.find("PASS " + step + "\n") == std::string::npos) Fail("step not passed: " + step);
    }
    if (text.find("FAIL ") != std::string::npos) Fail("a step failed");
    if (ended) {
        Fail("the program ended before the end was asked");
    } else {
        ::kill(pid, SIGTERM);
        ended = WaitForEndAnsweringOstrel(pid, status);
        if (!ended) {
            Fail("the program did not end on SIGTERM");
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            Fail("the program ended with status " + std::to_string(status));
        }
    }
    const auto companionsUntil = std::chrono::steady_clock::now() + 60s;
    while (!ProcessesRunningFrom(m_root / "bin").empty() && std::chrono::steady_clock::now() < companionsUntil) {
        std::this_thread::sleep_for(100ms);
    }
    if (const std::vector<pid_t> left = ProcessesRunningFrom(m_root / "bin"); !left.empty()) {
        Fail("a companion program outlives Vorn");
        // Ended here, so that the next run neither waits for it nor fails for it again.
        for (pid_t companion : left) ::kill(companion, SIGKILL);
        const auto killedUntil = std::chrono::steady_clock::now() + 10s;
        while (!ProcessesRunningFrom(m_root / "bin").empty() && std::chrono::steady_clock::now() < killedUntil) {
            std::this_thread::sleep_for(50ms);
        }
    }
    if (m_failures != 0) std::printf("-- program output:\n%s\n", ReadText(log).c_str());
}

std::string WalkHarness::ReadSelf()
{
    std::error_code error;
    return fs::read_symlink("/proc/self/exe", error).string();
}

void WalkHarness::PlugInLateProbe()
{
    if (m_probePluggedIn || !m_service) return;
    if (!m_described) {
        if (!m_service->WaitForRequest(vornsim::kQueueGlobalActionDescribe, 1, std::chrono::milliseconds(0))) return;
        m_described = std::chrono::steady_clock::now();
    }
    if (std::chrono::steady_clock::now() - *m_described < m_lateProbe) return;
    m_service->ConnectProbes(m_scenario.probes);
    m_probePluggedIn = true;
    std::printf("NOTE the probe is plugged in\n");
}

// The probe's button, pressed once for every line of the report that
// asks for it and was not answered yet.
void WalkHarness::PressAsAsked(const std::string& report, size_t& answered)
{
    const std::string line = std::string(kPressLine) + "\n";
    size_t asked = 0;
    for (size_t at = report.find(line); at != std::string::npos; at = report.find(line, at + line.size())) ++asked;
    for (; answered < asked; ++answered) m_service->PressProbeButton();
}

pid_t WalkHarness::Start(const std::string& walk, const std::vector<std::string>& arguments, const fs::path& report,
                         const fs::path& log)
{
    std::vector<std::string> words{(m_root / "bin/Vorn").string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The desktop's message bus library keeps a buffer to the end of
    // every Qt program it met; it is not ours to free.
    const std::string leaks = (m_root / "leaks.supp").string();
    std::ofstream(leaks) << "leak:libdbus-1.so\n";
    return SpawnProgram(words,
                        {std::string(kWalkVariable) + "=" + walk, std::string(kReportVariable) + "=" + report.string(),
                         std::string(kDovanPlanVariable) + "=" + (m_root / "dovan-walk.plan").string(),
                         "QT_QPA_PLATFORM=xcb", "XDG_RUNTIME_DIR=" + (m_root / "run").string(),
                         "HOME=" + m_root.string(), "LSAN_OPTIONS=suppressions=" + leaks},
                        {"XDG_CONFIG_HOME"}, log);   // the key store goes under HOME
}

// Does what the driver inside asks, in order, and answers each ask once.
void WalkHarness::AnswerAsks(const std::string& report, const fs::path& answers, int& answered)
{
    // Only whole lines: the driver may be writing the last one.
    std::istringstream lines(report.substr(0, report.rfind('\n') + 1));
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("ASK ", 0) != 0 || ++number <= answered) continue;
        const std::string why = Do(line.substr(4));
        std::ofstream(answers, std::ios::app)
            << (why.empty() ? "DONE " + std::to_string(number) : "FAILED " + std::to_string(number) + ": " + why)
            << '\n';
        answered = number;
    }
}

std::string WalkHarness::Do(const std::string& what)
{
    if (what == kAskStopController) {
        if (!m_service) return "the controller is not running";
        m_controllerPorts = {m_service->GetCommandPort(), m_service->GetDataPort(), m_service->GetDiscoveryPort()};
        m_service.reset();   // closes every connection, as a controller that ends
        return {};
    }
    if (what == kAskStartController || what == kAskStartCameraCheckController) {
        if (m_service) return "the controller is running";
        vornsim::ControllerServiceScenario scenario = m_scenario;
        std::string error;
        // As the user starts it, from the installation's file.
        if (what == kAskStartCameraCheckController &&
            !vornsim::ControllerServiceScenario::Load((m_root / "data/camera-check-scenario.txt").string(),
                                                      scenario, error)) {
            return "the camera check's scenario: " + error;
        }
        // Where it was: the installation names its ports.
        vornsim::ControllerServiceSettings settings = vornsim::LoopbackServiceSettings();
        settings.commandPort = m_controllerPorts[0];
        settings.dataPort = m_controllerPorts[1];
        settings.discoveryPort = m_controllerPorts[2];
        auto service = std::make_unique<vornsim::ControllerService>(scenario, settings);
        if (!service->Start(error)) return error;
        m_service = std::move(service);
        m_probePluggedIn = true;   // the scenario's probe comes with it
        return {};
    }
    return "unknown ask";
}

bool WalkHarness::WaitForEnd(pid_t pid, int& status)
{
    const auto until = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < until) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// The end aborts the calibration of the first run's Ostrel, which by then
// has fitted its tip from the scenario's points and asks whether to keep
// it. Cut off, the answer and the tip would be lost: Vorn says that it
// waits, and ends once the user answered and Ostrel ended.
bool WalkHarness::WaitForEndAnsweringOstrel(pid_t pid, int& status)
{
    XTopWindows x;
    bool asked = false;
    bool answered = false;
    const auto until = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < until) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            if (asked && !answered) Fail("Vorn ended while Ostrel asked its question");
            return true;
        }
        if (!answered && x.Find("Ostrel - warning") != 0) {
            asked = true;
            if (x.Find("Vorn is ending") != 0) {
                std::printf("NOTE Ostrel asks on its way out; Vorn says that it waits\n");
                const std::vector<uint32_t> windows = x.FindAll("Ostrel");
                for (auto window = windows.rbegin(); window != windows.rend(); ++window) x.Close(*window);
                answered = true;
            }
        }
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

bool WalkHarness::Failed(const std::string& why)
{
    Fail(why);
    return false;
}

void WalkHarness::Fail(const std::string& why)
{
    ++m_failures;
    std::printf("FAIL %s\n", why.c_str());
}

}  // namespace vornwalk
