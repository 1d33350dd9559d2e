#include "worker/testsupport/CalibrationOnService.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "app_data/VornAppSettings.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/ThreadErrors.h"
#include "settings/VornSettings.h"
#include "sim/ClientOptions.h"
#include "sim/ControllerServiceScenario.h"
#include "worker/testsupport/MeasurementScenario.h"

namespace {

// A guard against a hang only: long enough that a loaded machine, with the
// service and a companion slowed as much as the worker, never runs it out.
constexpr std::chrono::seconds kHangGuard{120};

}  // namespace

CalibrationOnService::~CalibrationOnService()
{
    worker.reset();
    service.reset();
    if (m_outputTaken) SetDebugOutput(m_previousOutput);
}

void CalibrationOnService::Start(const char* scenario,
                                 const std::function<void(VornSettings&, VornAppFileLocations&)>& adjust)
{
    m_previousOutput = SetDebugOutput(&IgnoreLine);
    m_outputTaken = true;
    vornsim::ControllerServiceScenario parsed;
    std::string error;
    ASSERT_TRUE(vornsim::ControllerServiceScenario::Parse(scenario, parsed, error)) << error;
    vornsim::ControllerServiceSettings serviceSettings = vornsim::LoopbackServiceSettings();
    // The worker takes the service's cycles between its steps, and a step
    // waits for a companion's acknowledgements for as long as the companion
    // runs: on a loaded machine the worker falls behind the scenario's
    // cycles for seconds. The service then holds its cycles back until the
    // worker has read those that wait, rather than drop it as a reader that
    // stopped.
    serviceSettings.sendTimeout = kHangGuard;
    if (adjustService) adjustService(serviceSettings);
    service = std::make_unique<vornsim::ControllerService>(parsed, serviceSettings);
    if (serviceLog) service->SetLog(serviceLog);
    ASSERT_TRUE(service->Start(error)) << error;

    measurement_test::WriteMeasurementFiles(folder.Path(), appSettings);
    VornSettings settings;
    measurement_test::SelectCameraAndProbe(settings);
    VornAppFileLocations locations = appSettings.GetFileLocations();
    if (adjust) adjust(settings, locations);
    appSettings.SetFileLocations(locations);
    boundary.SetSettings(settings);

    VornWorker::Options options;
    options.companionLaunchLimitMs = companionLaunchLimitMs;
    options.link.connection.client = vornsim::ClientOptionsFor(*service);
    options.link.clock = clock.Clock();
    options.link.programFolder = folder.Path();
    options.diagnosticsFolder = folder.Path();
    worker = std::make_unique<VornWorker>(2600, "Vorn", "1.0.0.0", &boundary, &threadBoundary, appSettings, options);
    ASSERT_TRUE(CycleUntilIdle()) << ErrorCodeList();
    TakeAll(boundary.GetStateChangeQueue());
    TakeAll(boundary.GetResultQueue());
}

bool CalibrationOnService::CycleUntil(const std::function<bool()>& reached)
{
    const auto until = std::chrono::steady_clock::now() + kHangGuard;
    while (!reached()) {
        if (std::chrono::steady_clock::now() > until) return false;
        EXPECT_EQ(worker->Go(), 0) << ErrorCodeList();
        // The service and a companion answer on their own.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool CalibrationOnService::CycleUntilIdle()
{
    return CycleUntil([this] { return worker->GetCurrentState() == kWorkerStateIdle; });
}

bool CalibrationOnService::CycleUntilLaunchRequest(int command, std::string& program, std::string& arguments)
{
    program.clear();
    if (!boundary.GetCommandQueue().PushBack({1, command})) return false;
    return CycleUntil([&] {
        document.TakeLaunchRequest(program, arguments);
        return !program.empty();
    });
}

std::vector<int> CalibrationOnService::TakeSpontaneousCodes()
{
    std::vector<int> codes;
    for (const VornWorkerResultItem& item : TakeAll(boundary.GetResultQueue())) {
        if (item.commandId != 0) continue;
        ZErrorHandler tree;
        tree.DecodeFromString(item.text);
        codes.push_back(tree.GetErrorCode());
    }
    return codes;
}
