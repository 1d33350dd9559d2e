#pragma once
// The worker as the latency benchmarks run it: against the simulated
// controller on loopback, in the surroundings of the worker's tests, with its
// files in the benchmark's folder, brought to IDLE on the calling thread
// before any other thread starts.
//
//   auto worker = vornbench::MakeWorker(surroundings, service, folder.Path());
//   if (!vornbench::CycleUntilIdle(*worker)) ...

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "core/Clock.h"
#include "core/Status.h"
#include "sim/ClientOptions.h"
#include "sim/ControllerService.h"
#include "worker/VornWorker.h"
#include "worker/VornWorkerState.h"
#include "worker/testsupport/WorkerSurroundings.h"

namespace vornbench {

// The surroundings and the service outlive the worker. No camera-jump thread
// runs beside it: each START and REFRESH waits jumpFileHandOverLimitMs for one
// to take the jump file (the worker's own limit by default). The worker's
// clock is the steady clock unless one is given.
inline std::unique_ptr<VornWorker> MakeWorker(WorkerSurroundings& surroundings,
                                              const vornsim::ControllerService& service, const std::string& folder,
                                              uint32_t jumpFileHandOverLimitMs = VornWorker::Options().jumpFileHandOverLimitMs,
                                              Clock clock = {})
{
    VornWorker::Options options;
    options.jumpFileHandOverLimitMs = jumpFileHandOverLimitMs;
    options.link.clock = std::move(clock);
    options.link.connection.client = vornsim::ClientOptionsFor(service);
    options.link.programFolder = folder;
    options.diagnosticsFolder = folder;
    return std::make_unique<VornWorker>(2600, "Vorn", "1.0.0.0", &surroundings.boundary, &surroundings.threadBoundary,
                                        surroundings.appSettings, options);
}

// Cycles the worker until it is IDLE; false when it is not within 20 s.
inline bool CycleUntilIdle(VornWorker& worker)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (worker.GetCurrentState() != kWorkerStateIdle && std::chrono::steady_clock::now() < until) {
        BestEffort(worker.Go());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return worker.GetCurrentState() == kWorkerStateIdle;
}

}  // namespace vornbench
