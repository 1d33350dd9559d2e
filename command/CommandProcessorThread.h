#pragma once
// The command-processor thread: it creates every command source in a fixed
// order, makes the GUI controller or the remote-control server the default
// source, creates the command processor and runs one pass after another
// until the worker clears the run flag of the thread boundary. Between two
// passes it waits for the worker's next event, at most one pass period.
//
// The thread asks for a short time slice (kCommandProcessorTimeSlice): its
// passes are short, and one that the worker's event wakes runs at once
// rather than after the slice of a long-running thread on its processor.
//
// Source indices: 0 the default source, 1 probe monitor, 2 auto-starter,
// 3 dynamic-reference file monitor, 4 Quenlo client, 5 protocol restarter,
// 6 automatic reference-bar monitor, 7 the other of GUI controller and
// remote-control server.
//
// An exception that leaves the processor or a source ends the thread: a
// processor fault writes the crash report, and the text for the user goes to
// the GUI boundary's pending error messages, which the main window shows in
// the GUI thread. This thread never opens a window. The processor and its
// sources are then neither shut down nor destroyed: they stay in the
// parameter block. The ended signal follows in every case, so that a waiting
// worker thread can finish.
//
//   CommandProcessorThreadParameters parameters{...};     // outlives the thread
//   CommandProcessorThreadRunner thread(parameters);
//   if (thread.Create() == 0) boundary.WaitForCommandProcessorThreadActive(true, deadline);
//   ...
//   boundary.SetCommandProcessorThreadRun(false);
//   if (thread.Join() != 0) { ... }                     // the error report says why
//
// An owner that may give up waiting hands the runner shared parameters that
// own (or share) what their pointers point into, and then ZThread::Leave.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "command/VornCommandProcessor.h"
#include "core/ZThread.h"

class VornAppSettings;
class VornCommandSource;
class VornGuiBoundaryInterfaceForDovanMonitor;
class VornGuiBoundaryInterfaceForDynRefFileMonitor;
class VornGuiBoundaryInterfaceForGUIController;
class VornGuiBoundaryInterfaceForProbeMonitor;
class VornGuiBoundaryInterfaceForProtocolRestarter;
class VornGuiControllerBoundaryForCommandSide;
class VornThreadBoundaryInterfaceForCommandProcessor;
class VornWorkerCommandBoundaryInterfaceForCommandSide;

// Makes the eight command sources, each with its interface of the GUI
// boundary (null when the thread has no GUI boundary). Called in the
// command-processor thread, in the order below.
class CommandSourceFactory {
public:
    virtual ~CommandSourceFactory() = default;
    virtual std::unique_ptr<VornCommandSource> CreateGuiController(VornGuiBoundaryInterfaceForGUIController* gui) = 0;
    virtual std::unique_ptr<VornCommandSource> CreateTcpServer() = 0;
    virtual std::unique_ptr<VornCommandSource> CreateProbeMonitor(VornGuiBoundaryInterfaceForProbeMonitor* gui) = 0;
    virtual std::unique_ptr<VornCommandSource> CreateAutoStarter() = 0;
    virtual std::unique_ptr<VornCommandSource> CreateDynamicReferenceFileMonitor(
        VornGuiBoundaryInterfaceForDynRefFileMonitor* gui) = 0;
    virtual std::unique_ptr<VornCommandSource> CreateQuenloClient() = 0;
    virtual std::unique_ptr<VornCommandSource> CreateProtocolRestarter(
        VornGuiBoundaryInterfaceForProtocolRestarter* gui) = 0;
    virtual std::unique_ptr<VornCommandSource> CreateAutoDovanMonitor(VornGuiBoundaryInterfaceForDovanMonitor* gui) = 0;
};

// Everything the thread needs. Every pointer is borrowed, from an owner that
// outlives the thread or that shares the block with it.
struct CommandProcessorThreadParameters {
    CommandProcessorThreadParameters() = default;
    // A processor left by a fault is never destroyed: it is kept to the end
    // of the program.
    ~CommandProcessorThreadParameters();
    CommandProcessorThreadParameters(const CommandProcessorThreadParameters&) = delete;
    CommandProcessorThreadParameters& operator=(const CommandProcessorThreadParameters&) = delete;

    VornThreadBoundaryInterfaceForCommandProcessor* threadBoundary = nullptr;
    VornGuiControllerBoundaryForCommandSide* guiBoundary = nullptr;  // may be null
    VornWorkerCommandBoundaryInterfaceForCommandSide* workerBoundary = nullptr;
    const VornAppSettings* appSettings = nullptr;  // the application's; the processor copies it
    int defaultSourceFlag = 0;  // 0: the GUI controller, else the remote-control server
    CommandSourceFactory* sourceFactory = nullptr;
    VornSettingsOperations settingsOperations;
    // The longest wait between two passes (on the steady clock): the sources
    // poll their own peers in every pass; the worker's events end it early.
    std::chrono::steady_clock::duration passPeriod = std::chrono::milliseconds(2);
    // The thread's trace lines for a developer; empty: standard error.
    std::function<void(const std::string&)> debugOutput;
    // Set when an exception ended a pass: the processor with every source,
    // untouched since the fault (what faulted may fault again when it is
    // shut down or destroyed). Read only after the thread ended; the
    // block's end keeps it to the end of the program.
    std::unique_ptr<VornCommandProcessor> processorLeftByFault;
};

// The thread procedure; returns 0 in every case.
int CommandProcessorThread(CommandProcessorThreadParameters* parameters);

// Runs the procedure on a thread of its own at normal priority; the
// destructor waits for it. Borrowed parameters must outlive the thread;
// shared ones are held by the runner, so that a runner left to its thread
// (ZThread::Leave) keeps them.
class CommandProcessorThreadRunner : public ZThread {
public:
    explicit CommandProcessorThreadRunner(CommandProcessorThreadParameters& parameters);
    explicit CommandProcessorThreadRunner(std::shared_ptr<CommandProcessorThreadParameters> parameters);
    ~CommandProcessorThreadRunner() override;

protected:
    int Run() override;

private:
    std::shared_ptr<CommandProcessorThreadParameters> m_parameters;   // empty owner when borrowed
};

// The time slice the thread asks for: longer than a pass that forwards the
// largest block, far shorter than a long-running thread's.
inline constexpr std::chrono::microseconds kCommandProcessorTimeSlice{500};

// The texts for the user when the thread ends on an exception.
inline constexpr const char* kCommandProcessorFaultText =
    "A serious program error occurred.\n An error log was created in the file crashdump.txt.";
inline constexpr const char* kCommandProcessorExceptionText = "A serious program error occurred.";
