#pragma once
// A worker connected to the simulated controller service on loopback, for
// the calibrations' tests: the service plays a scenario, the camera's and
// the probe's files lie in a fresh temporary folder, the worker's clock is
// the test's, and the worker has reached IDLE. Test thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/DebugOutput.h"
#include "core/testsupport/ManualClock.h"
#include "core/testsupport/TempFolder.h"
#include "sim/ControllerService.h"
#include "worker/VornWorker.h"
#include "worker/testsupport/WorkerSurroundings.h"

class VornAppFileLocations;
class VornSettings;

struct CalibrationOnService : WorkerSurroundings {
    CalibrationOnService() = default;
    ~CalibrationOnService();

    // Starts the service on the scenario text, writes the measurement files
    // (worker/testsupport/MeasurementScenario.h), lets adjust change the
    // settings and file locations, makes the worker and cycles it to IDLE;
    // the queues of state changes and results are empty afterwards. A
    // failure is a fatal failure of the test (ASSERT_NO_FATAL_FAILURE).
    void Start(const char* scenario,
               const std::function<void(VornSettings&, VornAppFileLocations&)>& adjust = nullptr);

    // Runs worker cycles until reached holds; false when it did not within
    // a generous deadline.
    [[nodiscard]] bool CycleUntil(const std::function<bool()>& reached);
    [[nodiscard]] bool CycleUntilIdle();
    // Queues the calibration command and cycles until the worker asks the
    // windows for its companion: the program and the argument text; false
    // when it did not ask within the deadline.
    [[nodiscard]] bool CycleUntilLaunchRequest(int command, std::string& program, std::string& arguments);

    // The root code of every error the worker handed to the command side
    // without a command (id 0), oldest first; the result queue is empty
    // afterwards.
    std::vector<int> TakeSpontaneousCodes();

    // The worker's wait for a companion to open its channel; set before Start.
    int64_t companionLaunchLimitMs = VornWorker::Options().companionLaunchLimitMs;
    // Changes the service's settings (hooks of its thread), and receives its
    // log lines; set before Start.
    std::function<void(vornsim::ControllerServiceSettings&)> adjustService;
    vornsim::ControllerService::LogSink serviceLog;
    TempFolder folder;
    ManualClock clock;
    std::unique_ptr<vornsim::ControllerService> service;
    std::unique_ptr<VornWorker> worker;

private:
    static void IgnoreLine(const std::string&) {}
    DebugOutputFunction m_previousOutput = nullptr;
    bool m_outputTaken = false;
};
