#include "command/CommandProcessorThread.h"

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include "command/VornCommandProcessorThreadBoundary.h"
#include "command/VornGuiControllerBoundaryForCommandSide.h"
#include "core/NoDestructor.h"
#include "core/Status.h"
#include "core/ZCrashHandler.h"
#include "core/ZLogger.h"
#include "platform/ThreadTimeSlice.h"

namespace {

constexpr int32_t kNormalPriority = 50;

// Never shut down nor destroyed, yet reachable, so that a leak check does not
// count them.
void KeepToTheEndOfTheProgram(std::unique_ptr<VornCommandProcessor> processor)
{
    static NoDestructor<std::mutex> section;
    static NoDestructor<std::vector<std::unique_ptr<VornCommandProcessor>>> kept;
    std::lock_guard<std::mutex> lock(*section);
    kept->push_back(std::move(processor));
}

void WriteDebugOutput(const CommandProcessorThreadParameters& parameters, const std::string& text)
{
    if (parameters.debugOutput) {
        parameters.debugOutput(text);
    } else {
        std::fputs(text.c_str(), stderr);
    }
}

// The user hears of the end in the GUI thread; without a GUI boundary the
// log is all that is left.
void ReportFatal(const CommandProcessorThreadParameters& parameters, const char* text)
{
    if (parameters.guiBoundary) parameters.guiBoundary->PushPendingErrorMessage(text);
    WriteDebugOutput(parameters, std::string(text) + "\n");
}

void RunProcessor(CommandProcessorThreadParameters& parameters)
{
    VornGuiControllerBoundaryForCommandSide* gui = parameters.guiBoundary;
    CommandSourceFactory& factory = *parameters.sourceFactory;
    std::unique_ptr<VornCommandSource> guiController =
        factory.CreateGuiController(gui ? gui->GetInterfaceForGUIController() : nullptr);
    std::unique_ptr<VornCommandSource> tcpServer = factory.CreateTcpServer();
    std::vector<std::unique_ptr<VornCommandSource>> others;
    others.push_back(factory.CreateProbeMonitor(gui ? gui->GetInterfaceForProbeMonitor() : nullptr));
    others.push_back(factory.CreateAutoStarter());
    others.push_back(
        factory.CreateDynamicReferenceFileMonitor(gui ? gui->GetInterfaceForDynRefFileMonitor() : nullptr));
    others.push_back(factory.CreateQuenloClient());
    others.push_back(factory.CreateProtocolRestarter(gui ? gui->GetInterfaceForProtocolRestarter() : nullptr));
    others.push_back(factory.CreateAutoDovanMonitor(gui ? gui->GetInterfaceForDovanMonitor() : nullptr));

    std::unique_ptr<VornCommandSource> defaultSource;
    if (parameters.defaultSourceFlag == 0) {
        WriteDebugOutput(parameters, "Default commandSource = GUICONTROLLER\n");
        defaultSource = std::move(guiController);
        others.push_back(std::move(tcpServer));
    } else {
        WriteDebugOutput(parameters, "Default commandSource = TCPSERVER\n");
        defaultSource = std::move(tcpServer);
        others.push_back(std::move(guiController));
    }

    auto processor = std::make_unique<VornCommandProcessor>(std::move(defaultSource), std::move(others),
                                                            *parameters.workerBoundary, parameters.appSettings,
                                                            parameters.settingsOperations);
    VornThreadBoundaryInterfaceForCommandProcessor& boundary = *parameters.threadBoundary;
    try {
        if (boundary.GetCommandProcessorThreadRun()) boundary.SignalCommandProcessorThreadActive();
        while (boundary.GetCommandProcessorThreadRun()) {
            processor->Go();
            // Why the wait ended (a wake-up or the period) changes nothing: the next pass looks.
            parameters.workerBoundary->GetCommandSideWakeSignal().WaitFor(parameters.passPeriod);
        }
        BestEffort(processor->Shutdown());   // the thread ends either way; the report holds any failure
    } catch (...) {
        // Whatever faulted may fault again when it is shut down or
        // destroyed: the processor and its sources are left as they are.
        parameters.processorLeftByFault = std::move(processor);
        throw;
    }
}

}  // namespace

int CommandProcessorThread(CommandProcessorThreadParameters* parameters)
{
    InstallSEHTranslator();
    ZLogger::GetInstance()->RegisterThreadName("Vorn CommandProcessor Thread");
    // Refused (an old system), the thread runs in the usual slices.
    static_cast<void>(RequestTimeSlice(kCommandProcessorTimeSlice));
    if (!parameters || !parameters->threadBoundary) return 0;  // nobody to run for, nobody to tell
    if (!parameters->workerBoundary || !parameters->sourceFactory) {
        WriteDebugOutput(*parameters, "CommandProcessorThread: no worker boundary or no command sources\n");
        parameters->threadBoundary->SignalCommandProcessorThreadEnded();
        return 0;
    }
    // The whole of the thread's work is guarded, the creation of the sources
    // included: an exception that left this function would end the program.
    try {
        RunProcessor(*parameters);
    } catch (const CSEHException& fault) {
        BestEffort(WriteCrashReport(fault.GetPointers()));   // the fatal report below goes out either way
        ReportFatal(*parameters, kCommandProcessorFaultText);
    } catch (...) {
        ReportFatal(*parameters, kCommandProcessorExceptionText);
    }
    WriteDebugOutput(*parameters, "VornCommandProcessorThreadBoundary::SignalCommandProcessorThreadEnded()\n");
    parameters->threadBoundary->SignalCommandProcessorThreadEnded();
    return 0;
}

CommandProcessorThreadParameters::~CommandProcessorThreadParameters()
{
    if (processorLeftByFault) KeepToTheEndOfTheProgram(std::move(processorLeftByFault));
}

CommandProcessorThreadRunner::CommandProcessorThreadRunner(CommandProcessorThreadParameters& parameters)
    : CommandProcessorThreadRunner(std::shared_ptr<CommandProcessorThreadParameters>(
          std::shared_ptr<CommandProcessorThreadParameters>(), &parameters))
{
}

CommandProcessorThreadRunner::CommandProcessorThreadRunner(std::shared_ptr<CommandProcessorThreadParameters> parameters)
    : ZThread(kNormalPriority, false), m_parameters(std::move(parameters))
{
}

CommandProcessorThreadRunner::~CommandProcessorThreadRunner()
{
    BestEffort(Join());   // on the way out: there is nobody left to tell of a failed join
}

int CommandProcessorThreadRunner::Run()
{
    return CommandProcessorThread(m_parameters.get());
}
