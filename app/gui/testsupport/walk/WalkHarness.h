#pragma once
// The walk's outer harness: the installation laid out in a temporary
// folder, the simulated controller in this process, and each run of Vorn
// (this very program, with the walk's driver inside) started from the
// installation and followed through its report until it is ready for
// SIGTERM; then its end and every companion's. Meanwhile it presses the
// probe's button and stops and starts the controller as the inside asks
// (WalkReport.h).
//
// With VORN_GUI_WALK_LATE_PROBE_SECONDS set to n (1 to 600), the first
// run's controller starts without its probe and the probe is plugged in n
// seconds after Vorn's first description of the hardware: the probe
// monitor stores the probe's model late, after the walk's early steps on a
// fast machine too. The walk must pass so as well.
//
// One thread; the folder is removed at the end unless a run failed.

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/UniqueFd.h"
#include "sim/ControllerServiceScenario.h"

namespace vornsim {
class ControllerService;
}

namespace vornwalk {

class WalkHarness {
public:
    WalkHarness();
    ~WalkHarness();
    WalkHarness(const WalkHarness&) = delete;
    WalkHarness& operator=(const WalkHarness&) = delete;

    // The folder, the controller and the installation; false (with a
    // failure counted) when one is missing.
    bool SetUp();

    // One run of the program: started, its driver's report followed until
    // it is ready, SIGTERM, then its end and every companion's. Each of the
    // steps must have passed.
    void Run(const std::string& walk, const std::vector<std::string>& arguments,
             const std::vector<std::string>& steps);

    const std::filesystem::path& Root() const { return m_root; }
    int Failures() const { return m_failures; }

private:
    static std::string ReadSelf();
    void PressAsAsked(const std::string& report, size_t& answered);
    pid_t Start(const std::string& walk, const std::vector<std::string>& arguments,
                const std::filesystem::path& report, const std::filesystem::path& log);
    void AnswerAsks(const std::string& report, const std::filesystem::path& answers, int& answered);
    std::string Do(const std::string& what);
    static bool WaitForEnd(pid_t pid, int& status);
    // WaitForEnd, answering a question Ostrel asks on its way out (No), once
    // Vorn says that it waits for it; a question Vorn does not wait for fails.
    bool WaitForEndAnsweringOstrel(pid_t pid, int& status);
    bool Failed(const std::string& why);
    void Fail(const std::string& why);
    // Plugs the probe in once its time has come (kLateProbeVariable).
    void PlugInLateProbe();

    std::filesystem::path m_root;
    vornsim::ControllerServiceScenario m_scenario;
    std::unique_ptr<vornsim::ControllerService> m_service;
    std::array<uint16_t, 3> m_controllerPorts{};   // command, data, discovery
    UniqueFd m_commandReservation;
    UniqueFd m_dataReservation;
    int m_failures = 0;
    // The probe comes this long after Vorn's first description; 0: with the controller.
    std::chrono::seconds m_lateProbe{0};
    std::optional<std::chrono::steady_clock::time_point> m_described;
    bool m_probePluggedIn = true;
};

}  // namespace vornwalk
