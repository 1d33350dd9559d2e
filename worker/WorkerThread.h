#pragma once
// The worker thread ("Vorn Worker Thread"): it owns the worker command
// boundary and the worker, starts the command-processor thread and waits
// until it runs, raises its own priority while it works, runs one
// worker cycle every 2 ms until the application clears the run flag, and then
// takes everything down in a fixed order: the command-processor thread, the
// priority, the active mark, the worker, the boundaries.
//
//   WorkerThreadParameters parameters{...};      // the application's; outlives the thread
//   WorkerThreadRunner thread(parameters);
//   boundary.SetWorkerThreadRun(true);
//   if (thread.Create() == 0) ... wait for boundary.IsWorkerThreadActive() ...
//   boundary.SetWorkerThreadRun(false);           // the thread ends after its cycle
//
// A fault or an exception inside the cycles is caught: the crash report is
// written (for a fault), the user is told, the logs are dumped, and the
// orderly end runs all the same. Waits for the command-processor thread are
// bounded; a thread that does not end in time is logged and left, sharing
// with the worker thread what both read (the command boundary, its own
// boundary, the parameters and what their keepAlive owns), so that neither
// end frees what the other still reads.
//
// An owner that may give up waiting for the worker thread hands the runner
// shared parameters whose keepAlive owns what their pointers point into, and
// then ZThread::Leave.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "command/CommandProcessorThread.h"
#include "core/Clock.h"
#include "core/ZThread.h"
#include "worker/VornWorker.h"

class VornAppSettings;
class VornGuiControllerBoundaryForCommandSide;
class VornWorkerThreadBoundaryInterfaceForWorker;

// Every pointer is borrowed from what keepAlive owns, or, without keepAlive,
// from an owner that outlives the worker thread and the command-processor
// thread.
struct WorkerThreadParameters {
    VornWorkerThreadBoundaryInterfaceForWorker* threadBoundary = nullptr;
    VornGuiControllerBoundaryForCommandSide* guiBoundary = nullptr;   // may be null
    const VornAppSettings* appSettings = nullptr;
    // 1 when the program was started with "-CTRL=tcpserver": the remote-control
    // server holds control first.
    int startupControlFlag = 0;
    // The command sources the command-processor thread makes.
    CommandSourceFactory* sourceFactory = nullptr;
    VornSettingsOperations settingsOperations;
    // The worker's link, clock and folders.
    VornWorkerOptions workerOptions;
    // How the program presents itself to the controller service; empty: read
    // from the program's version information.
    std::string productName;
    std::string versionText;
    // The longest wait for the command-processor thread to end, on the
    // clock of the worker's link.
    uint32_t commandProcessorEndLimitMs = 30000;
    // What the user reads when the cycles end on a fault (caption, text);
    // empty: standard error.
    std::function<void(const std::string&, const std::string&)> showError;
    // What the pointers above point into, shared with the threads while
    // they run; empty when the owner outlives them.
    std::shared_ptr<void> keepAlive;
};

// The thread procedure; 0 in every case.
int WorkerThread(WorkerThreadParameters* parameters);

// Borrowed parameters must outlive the thread (and a command-processor
// thread it leaves); shared ones are held by the runner and by a left
// command-processor thread.
class WorkerThreadRunner : public ZThread {
public:
    explicit WorkerThreadRunner(WorkerThreadParameters& parameters);
    explicit WorkerThreadRunner(std::shared_ptr<WorkerThreadParameters> parameters);
    ~WorkerThreadRunner() override;

protected:
    int Run() override;

private:
    std::shared_ptr<WorkerThreadParameters> m_parameters;   // empty owner when borrowed
};

inline constexpr const char* kWorkerErrorCaption = "Vorn -  Error";
inline constexpr const char* kWorkerFaultText =
    "A serious program error occurred.\n An error log was created in the file crashdump.txt.";
inline constexpr const char* kWorkerExceptionText = "A serious program error occurred.";
