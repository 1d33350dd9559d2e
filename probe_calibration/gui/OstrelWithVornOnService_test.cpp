// The whole tip calibration as the user runs it, with the program Ostrel in
// a process of its own: Vorn's worker, connected to the simulated controller
// service, starts the Aerotip calibration and asks the windows for Ostrel
// with the probe's tip and file; Ostrel is started with those arguments
// (posix_spawn, no shell, off screen) and takes the LEDs of the probe the
// controller sees swung about its resting tip. The user never touches the
// keyboard: Ostrel starts the origin calibration by itself, and the probe's
// button (feedback of the controller) stops it, saves and exits; Ostrel
// says complete and the worker returns to IDLE with the new tip in the
// probe file.
//
// The program lives in the test's folder (a link to the built one), so that
// its settings, language file, key store and caches are the test's; it
// talks on a channel of the test's own. The worker's clock is the test's
// and never moves: no life tick falls due and no wait of the worker runs
// out; every wait for the other process is a generous bounded one.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app_data/CompanionLauncher.h"
#include "app_data/VornAppSettings.h"
#include "core/testsupport/ThreadErrors.h"
#include "math/VectorArray.h"
#include "probe_calibration/AerotipProbeFile.h"
#include "probe_calibration/ProbeCalibrationRegistration.h"
#include "settings/VornSettings.h"
#include "worker/VornWorkerStateCalibrateAerotip.h"
#include "worker/WorkerRegistration.h"
#include "worker/testsupport/CalibrationOnService.h"
#include "worker/testsupport/PlayedCompanion.h"

extern char** environ;

namespace {

const bool kOstrelOnServiceRegistered = (RegisterProbeCalibrationLibrary(), RegisterWorkerLibrary(), true);

// The handheld probe of the worker's measurement scenario (tip 3, nine
// LEDs), whose real tip lies 3 mm further from the LEDs than its probe
// file says, resting at (0, 50, 1800): fifteen cycles at each of
// five swings about the camera's x and y axes through the tip. Ostrel makes
// the channel before its window first shows, so the cycles begin while the
// program may still be starting (seconds under a sanitizer), and the points
// count only from its first press on; the probe's button is therefore
// pressed late, after ten seconds at 50 Hz (origin stopped), then twice more
// 200 ms apart (save, exit).
constexpr const char kOstrelPivotScenario[] =
    "controller C1 127.0.0.1\n"
    "camera 101 name Left\n"
    "probe 4711 Aerotip 3 9 0 1 127.0.0.1\n"
    "marker 0 0 250\n"
    "marker -56 0 19\n"
    "marker 56 0 19\n"
    "marker 8 0 266\n"
    "marker -75 0 19\n"
    "marker 65 0 3\n"
    "marker -8 0 266\n"
    "marker -65 0 3\n"
    "marker 75 0 19\n"
    "cycle-period-us 20000\n"
    "pose stops cycles 15\n"
    "stop 0 50 1800 turn x 25\n"
    "stop 0 50 1800 turn x -25\n"
    "stop 0 50 1800 turn x 10\n"
    "stop 0 50 1800 turn y 25\n"
    "stop 0 50 1800 turn y -25\n"
    "feedback 500 2 3\n"
    "feedback 510 2 3\n"
    "feedback 520 2 3\n";

// The scenario's LEDs in probe coordinates, about the tip.
constexpr double kOstrelScenarioLeds[9][3] = {{0, 0, 250}, {-56, 0, 19}, {56, 0, 19}, {8, 0, 266}, {-75, 0, 19},
                                              {65, 0, 3},  {-8, 0, 266}, {-65, 0, 3}, {75, 0, 19}};

// A program started with an environment of the test's; killed and reaped
// when the test leaves before it ended.
class SpawnedProgram {
public:
    ~SpawnedProgram()
    {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }

    // Starts the program in workingFolder; 0, or the error number of posix_spawn.
    [[nodiscard]] int Start(const std::string& program, const std::vector<std::string>& arguments,
                            std::vector<std::string> environment, const std::string& workingFolder)
    {
        std::vector<std::string> words{program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        if (const int error = ::posix_spawn_file_actions_init(&actions)) return error;
        int error = ::posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
        if (error == 0) error = ::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        ::posix_spawn_file_actions_destroy(&actions);
        if (error != 0) m_pid = -1;
        return error;
    }

    // Waits (20 s at most) for the end; its exit status, or -1 when a signal
    // ended it or it still runs.
    int WaitForExit()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_pid > 0) {
            int status = 0;
            const pid_t ended = ::waitpid(m_pid, &status, WNOHANG);
            if (ended == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if ((ended < 0 && errno != EINTR) || std::chrono::steady_clock::now() > until) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }

private:
    pid_t m_pid = -1;
};

// The caller's environment with these entries ("NAME=value") in place of its own.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& entries)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string& own : entries) replaced = replaced || own.rfind(name, 0) == 0;
        if (!replaced) environment.push_back(text);
    }
    environment.insert(environment.end(), entries.begin(), entries.end());
    return environment;
}

// The thread sanitizer's options of the caller with the suppressions file added.
std::string RaceOptions(const std::string& suppressions)
{
    const char* own = std::getenv("TSAN_OPTIONS");
    const std::string options = own != nullptr && *own != '\0' ? std::string(own) + ":" : std::string();
    return "TSAN_OPTIONS=" + options + "suppressions=" + suppressions;
}

struct OstrelWithVornOnService : testing::Test, CalibrationOnService {
    void SetUp() override
    {
        for (const char* sub : {"bin", "settings", "config", "run"}) std::filesystem::create_directories(folder / sub);
        std::filesystem::permissions(folder / "run", std::filesystem::perms::owner_all);
        std::error_code linked;
        std::filesystem::create_hard_link(VORN_OSTREL_PROGRAM, folder / "bin/Ostrel", linked);
        if (linked) std::filesystem::copy_file(VORN_OSTREL_PROGRAM, folder / "bin/Ostrel");
        // fontconfig keeps its caches to the end of the program on purpose.
        std::ofstream(folder / "leaks.supp") << "leak:libfontconfig\n";
        // Qt is built without the thread sanitizer: in the program it cannot
        // see Qt's atomics order what Qt's threads allocate and free, nor a
        // queued call's functor freed by the thread that posted it after the
        // window ran it. Reports through Qt's frames are left out here; the
        // window tests run our code, Qt included, without this list.
        std::ofstream(folder / "races.supp")
            << "race:libQt6Core.so.6\nrace:libQt6Gui.so.6\nrace:libQt6Widgets.so.6\n";
        ASSERT_NO_FATAL_FAILURE(Start(kOstrelPivotScenario, [this](VornSettings&, VornAppFileLocations& locations) {
            locations.SetOstrelExe(folder / "bin/Ostrel");
        }));
        auto* state = static_cast<VornWorkerStateCalibrateAerotip*>(worker->GetState(kWorkerStateCalibrateAerotip));
        state->SetCompanionChannelName(channel);
        state->SetCompanionClock(PatientClock());
    }

    // Ostrel runs under the sanitizers beside other programs: an answer of
    // the other process may come late, and a frame it did not acknowledge
    // within the channel's half second ended the calibration (about one run
    // in seven on a loaded machine). On this clock the half second lasts
    // twenty, looked at every millisecond.
    static Clock PatientClock()
    {
        const Clock::TimePoint start = std::chrono::steady_clock::now();
        Clock clock;
        clock.now = [start] { return start + (std::chrono::steady_clock::now() - start) / 40; };
        clock.sleepMs = [](uint32_t) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
        return clock;
    }

    const std::string channel = CompanionChannelName("OstrelOnService");
};

TEST_F(OstrelWithVornOnService, ProbeButtonCalibratesSavesAndEndsOstrel)
{
    std::string program, arguments;
    ASSERT_TRUE(CycleUntilLaunchRequest(kWorkerCommandCalibrateAerotip, program, arguments)) << ErrorCodeList();
    ASSERT_EQ(program, folder / "bin/Ostrel");
    EXPECT_EQ(SplitArgumentText(arguments), (std::vector<std::string>{"-t", "3", "-i", folder / "4711.probe"}));

    SpawnedProgram ostrel;
    ASSERT_EQ(ostrel.Start(program, SplitArgumentText(arguments),
                           EnvironmentWith({"QT_QPA_PLATFORM=offscreen", "HOME=" + folder.Path(),
                                            "XDG_CONFIG_HOME=" + (folder / "config"),
                                            "XDG_CACHE_HOME=" + (folder / "config"),
                                            "XDG_RUNTIME_DIR=" + (folder / "run"),
                                            "LSAN_OPTIONS=suppressions=" + (folder / "leaks.supp"),
                                            RaceOptions(folder / "races.supp"),
                                            "VORN_TEST_COMPANION_CHANNEL=" + channel}),
                           folder.Path()),
              0);
    // Ten seconds of cycles and the program's start: up to three rounds of
    // the generous wait.
    bool idle = false;
    for (int round = 0; round < 3 && !idle; ++round) idle = CycleUntilIdle();
    ASSERT_TRUE(idle) << ErrorCodeList();
    EXPECT_EQ(ostrel.WaitForExit(), 0);
    // As it ended it wrote the language in force for its next start.
    EXPECT_NE(ReadWholeFile(folder / "settings/language.xml").find(">english<"), std::string::npos);
    EXPECT_TRUE(TakeSpontaneousCodes().empty()) << ErrorCodeList();

    // The tip is the point the probe swung about: the LEDs are stored at
    // their distances from it, 3 mm more than the file held before.
    VectorArray stored;
    ASSERT_EQ(ImportAerotipTip(folder / "4711.probe", 3, stored), 0);
    ASSERT_EQ(stored.GetCount(), 9);
    for (int led = 0; led < 9; ++led) {
        SCOPED_TRACE(led);
        const double* marker = kOstrelScenarioLeds[led];
        EXPECT_NEAR(std::hypot(stored(0, led), stored(1, led), stored(2, led)),
                    std::hypot(marker[0], marker[1], marker[2]), 1e-3);
    }
}

}  // namespace
