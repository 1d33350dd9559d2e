#include "worker/WorkerThread.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include <sys/resource.h>

#include "command/VornCommandProcessorThreadBoundary.h"
#include "core/Status.h"
#include "core/ZCrashHandler.h"
#include "core/ZLogger.h"
#include "core/ZVersionInfo.h"
#include "worker/VornWorkerThreadBoundary.h"
#include "core/DebugOutput.h"
#include "worker_boundary/VornWorkerCommandBoundary.h"

namespace {

constexpr int32_t kWorkerThreadPriority = 50;
constexpr uint32_t kCycleSleepMs = 2;
constexpr uint32_t kStartPollMs = 2;
constexpr uint32_t kEndPollMs = 10;
constexpr uint32_t kPriorityDelayMs = 10;
// "Above normal" for the worker's thread while it works; back to normal (0)
// when the worker ends.
constexpr int kAboveNormalNice = -5;

// On Linux a nice value belongs to one thread: setpriority(PRIO_PROCESS, 0)
// changes the calling thread only (threads it starts later inherit it). So
// the worker thread, which measures, runs above normal; the command
// processor's thread, started before, and the windows keep their priority.
// Raising needs a privilege a user may not have: the worker runs at normal
// priority then, and says so once.
void SetWorkerThreadPriority(int nice)
{
    if (::setpriority(PRIO_PROCESS, 0, nice) != 0) {
        DebugLine("WorkerThread: the worker thread's priority stays as it is (" + std::to_string(errno) + ").\n");
    }
}

std::string VersionText(const ZVersionInfo& version)
{
    uint16_t parts[4] = {0, 0, 0, 0};
    if (!version.GetFileVersion(parts[0], parts[1], parts[2], parts[3])) return "0.0.0.0";
    return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]) + "." +
           std::to_string(parts[3]);
}

void ShowError(const WorkerThreadParameters& parameters, const char* text)
{
    if (parameters.showError) {
        parameters.showError(kWorkerErrorCaption, text);
    } else {
        DebugLine(std::string(kWorkerErrorCaption) + ": " + text + "\n");
    }
}

void RunCycles(WorkerThreadParameters& parameters, VornWorker& worker)
{
    VornWorkerThreadBoundaryInterfaceForWorker& boundary = *parameters.threadBoundary;
    while (boundary.GetWorkerThreadRun()) {
        BestEffort(worker.Go());   // always 0; its failures went to the command side
        worker.PauseBetweenCycles(kCycleSleepMs);
    }
}

// Asks the command-processor thread to end and waits for it, at most the
// parameters' limit; false when it did not end in time.
bool EndCommandProcessor(const WorkerThreadParameters& parameters, VornCommandProcessorThreadBoundary& boundary)
{
    boundary.SetCommandProcessorThreadRun(false);
    const Clock& clock = parameters.workerOptions.link.clock;
    const Clock::TimePoint start = clock.Now();
    while (boundary.IsCommandProcessorThreadActive()) {
        if (clock.ElapsedMs(start) >= parameters.commandProcessorEndLimitMs) {
            DebugLine("WorkerThread: the command-processor thread did not end in time.\n");
            return false;
        }
        clock.SleepMs(kEndPollMs);
    }
    return true;
}

// What the worker thread and the command-processor thread both read: a
// command-processor thread left running shares it (and through the worker
// parameters, what their keepAlive owns) until its own end.
struct SharedCommandSide {
    SharedCommandSide(std::shared_ptr<WorkerThreadParameters> parameters, VornThreadInterface* threadInterface)
        : workerParameters(std::move(parameters)), processorBoundary(threadInterface)
    {
    }
    std::shared_ptr<WorkerThreadParameters> workerParameters;
    VornWorkerCommandBoundary commandBoundary;
    VornCommandProcessorThreadBoundary processorBoundary;
    CommandProcessorThreadParameters processorParameters;   // points into the members above
};

int RunWorkerThread(const std::shared_ptr<WorkerThreadParameters>& sharedParameters)
{
    InstallSEHTranslator();
    ZLogger::GetInstance()->RegisterThreadName("Vorn Worker Thread");
    WorkerThreadParameters* parameters = sharedParameters.get();
    if (parameters == nullptr || parameters->threadBoundary == nullptr || parameters->appSettings == nullptr) {
        return 0;
    }
    VornWorkerThreadBoundaryInterfaceForWorker& threadBoundary = *parameters->threadBoundary;
    std::string productName = parameters->productName;
    std::string versionText = parameters->versionText;
    if (productName.empty() || versionText.empty()) {
        ZVersionInfo version;
        if (productName.empty()) productName = version.GetProductName();
        if (versionText.empty()) versionText = VersionText(version);
    }
    const Clock& clock = parameters->workerOptions.link.clock;

    auto side = std::make_shared<SharedCommandSide>(sharedParameters, threadBoundary.GetThreadInterface());
    VornWorkerCommandBoundary& commandBoundary = side->commandBoundary;
    auto worker = std::make_unique<VornWorker>(2600, productName, versionText, &commandBoundary, &threadBoundary,
                                               *parameters->appSettings, parameters->workerOptions);

    VornCommandProcessorThreadBoundary& processorBoundary = side->processorBoundary;
    CommandProcessorThreadParameters& processorParameters = side->processorParameters;
    processorParameters.threadBoundary = &processorBoundary;
    processorParameters.guiBoundary = parameters->guiBoundary;
    processorParameters.workerBoundary = &commandBoundary;
    processorParameters.appSettings = parameters->appSettings;
    processorParameters.defaultSourceFlag = parameters->startupControlFlag;
    processorParameters.sourceFactory = parameters->sourceFactory;
    processorParameters.settingsOperations = parameters->settingsOperations;
    processorParameters.debugOutput = [](const std::string& line) { DebugLine(line); };
    auto processorThread = std::make_unique<CommandProcessorThreadRunner>(
        std::shared_ptr<CommandProcessorThreadParameters>(side, &processorParameters));
    const bool processorStarted = processorThread->Create() == 0;

    clock.SleepMs(kPriorityDelayMs);
    SetWorkerThreadPriority(kAboveNormalNice);
    while (processorStarted && !processorBoundary.IsCommandProcessorThreadActive() &&
           threadBoundary.GetWorkerThreadRun()) {
        clock.SleepMs(kStartPollMs);
    }
    if (processorStarted && threadBoundary.GetWorkerThreadRun()) {
        threadBoundary.SignalWorkerThreadStarted();
    } else {
        if (!processorStarted) DebugLine("WorkerThread: the command-processor thread did not start.\n");
        processorBoundary.SetCommandProcessorThreadRun(false);
    }

    bool orderly = true;
    try {
        if (processorStarted) RunCycles(*parameters, *worker);
        processorBoundary.SetCommandProcessorThreadRun(false);
        BestEffort(worker->Shutdown());   // the thread ends either way; the report holds any failure
    } catch (const CSEHException& fault) {
        orderly = false;
        BestEffort(WriteCrashReport(fault.GetPointers()));   // the user is told either way
        ShowError(*parameters, kWorkerFaultText);
    } catch (...) {
        orderly = false;
        ShowError(*parameters, kWorkerExceptionText);
    }
    if (!orderly) {
        try {
            BestEffort(worker->DumpLogs());
        } catch (...) {
            // A dump that faults too only misses from the folder.
        }
    }

    const bool processorEnded = EndCommandProcessor(*parameters, processorBoundary);
    SetWorkerThreadPriority(0);
    threadBoundary.SignalWorkerThreadEnded();
    worker.reset();
    // A thread that ended is joined at once; one that did not is left with
    // its share of what it reads, and the worker thread ends without it.
    if (processorEnded) {
        processorThread.reset();
    } else {
        ZThread::Leave(std::move(processorThread));
    }
    return 0;
}

}  // namespace

int WorkerThread(WorkerThreadParameters* parameters)
{
    return RunWorkerThread(std::shared_ptr<WorkerThreadParameters>(std::shared_ptr<WorkerThreadParameters>(), parameters));
}

WorkerThreadRunner::WorkerThreadRunner(WorkerThreadParameters& parameters)
    : WorkerThreadRunner(
          std::shared_ptr<WorkerThreadParameters>(std::shared_ptr<WorkerThreadParameters>(), &parameters))
{
}

WorkerThreadRunner::WorkerThreadRunner(std::shared_ptr<WorkerThreadParameters> parameters)
    : ZThread(kWorkerThreadPriority, false), m_parameters(std::move(parameters))
{
}

WorkerThreadRunner::~WorkerThreadRunner()
{
    BestEffort(Join());   // on the way out: nobody is left to tell of a failed join
}

int WorkerThreadRunner::Run()
{
    return RunWorkerThread(m_parameters);
}
