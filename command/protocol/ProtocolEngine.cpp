/*
 * Runs an output-protocol script on its own thread, from loading the file to closing the
 * connection. Initialise binds the engine's fields as script variables, parses the script into
 * events, opens TCP or serial and initialises the events; RunOnce then fetches probe data, tests
 * the events, executes them and publishes the settings. Commands reach the connection through
 * pointers in the shared state, which are set once it is open and cleared before it goes. RunState
 * links both sides: the runner sets it to start or stop, and the loop and the waits here watch it.
 * Shutdown must follow Initialise even when that failed.
 */
#include "command/protocol/ProtocolEngine.h"

#include <optional>
#include <system_error>
#include <utility>

#include "command/protocol/CEventClass.h"
#include "command/protocol/ProtocolErrors.h"
#include "command/protocol/ScriptDataCommands.h"
#include "command/protocol/internal/ScriptTexts.h"
#include "core/Status.h"
#include "core/ZErrorMap.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"
#include "platform/SerialPort.h"

// The serial line as the script's commands and receive events see it.
class SerialScriptHost : public ScriptHostPort {
public:
    SerialPort port;

    // Turns the port's code, where 0 means success, into the bool the script's commands expect.
    bool Write(const std::string& bytes) override
    {
        size_t written = 0;
        return port.Write(bytes.data(), bytes.size(), written) == 0;
    }
    bool ReadAvailable(std::string& received, size_t maxBytes) override
    {
        return port.ReadAvailable(received, maxBytes) == 0;
    }
    bool IsConnected() const override { return port.IsOpen(); }
};

namespace {

constexpr uint32_t kProtocolCyclePauseMs = 10;
// Together with kClientWaitLineEvery this sets the pace of the waiting line: 100 waits of 100 ms,
// so about one line in 10 seconds.
constexpr uint32_t kClientWaitPauseMs = 100;
// How often the wait for the application's start looks whether the thread
// was stopped; the start's end wakes it at once.
constexpr uint32_t kStartLookPeriodMs = 10;
constexpr int32_t kClientWaitLineEvery = 100;
constexpr size_t kMaxExceptionTextChars = 256;

// True when a command of the list, or of an if's branches, sends.
bool ListSends(const ScriptCommandList& commands)
{
    // A sending command is recognised by the lower-case word "send" in its description. A new
    // command that sends needs that word there, or a serial script using it may start without an
    // open port.
    for (const auto& command : commands) {
        if (command->GetDescription().find("send") != std::string::npos) return true;
        // The recursion follows ifs nested to whatever depth; an if without an else has a null
        // else list.
        if (const auto* branch = dynamic_cast<const CIfThenElseCommandClass*>(command.get())) {
            if (ListSends(branch->GetThenList())) return true;
            if (branch->GetElseList() != nullptr && ListSends(*branch->GetElseList())) return true;
        }
    }
    return false;
}

}  // namespace

ProtocolEngine::ProtocolEngine(ProtocolEngineOptions options)
    : m_options(std::move(options)), m_connection(m_options.clock)
{
    // The runtime keeps pointers to members of this engine, and its callbacks capture this, so the
    // engine must stay at its address as long as commands can run.
    m_runtime.shared = m_options.shared;
    m_runtime.variables = &m_variables;
    m_runtime.triggerFrame = &m_triggerFrame;
    m_runtime.folders = m_options.folders;
    m_runtime.clock = m_options.clock;
    // A wait ends as soon as the application asks the thread to stop.
    m_runtime.stopRequested = [this] { return m_parameters != nullptr && m_parameters->RunState.load() != kProtocolRun; };
    // Lets the runtime bring the script's buffer variables up to date in the middle of a command
    // list, without waiting for the sync that follows each event.
    m_runtime.bufferChanged = [this] { SyncBufferCounters(); };
    m_runtime.sendFailures.SetLog("failed sends", m_options.debugLine);
    m_runtime.logRefusals.SetLog("refused log files", m_options.debugLine);
    m_connection.SetFailureLog(m_options.debugLine);
}

ProtocolEngine::~ProtocolEngine()
{
    m_events.clear();  // before the shared state their receive events count in
    m_options.shared->receive.readFailures.SetLog({}, {});  // the shared state outlives the sink
    // Both pointers lead to members of this engine and would dangle once it is gone. Shutdown
    // clears them too; doing it here covers an engine destroyed without Shutdown.
    m_options.shared->serialPort = nullptr;
    m_options.shared->tcpConnection = nullptr;
}

void ProtocolEngine::DebugLine(const char* line) const
{
    if (m_options.debugLine) m_options.debugLine(line);
}

// The gates have several owners. Renewal, due lines and the final counts all go through here, so a
// gate added to this list takes part in all three.
template <class Visit>
void ProtocolEngine::ForEachFailureGate(Visit visit)
{
    visit(m_runtime.sendFailures);
    visit(m_runtime.logRefusals);
    visit(m_options.shared->receive.readFailures);
    for (RepeatedFailureGate& gate : m_connection.GetFailureGates()) visit(gate);
}

void ProtocolEngine::LookAfterFailureGates()
{
    // The count is compared with the last one seen, so several renewals between two cycles, say
    // from 3 to 5, renew the gates once and none is missed.
    if (const uint32_t renewals = m_parameters->GetGateRenewals(); renewals != m_gateRenewalsSeen) {
        m_gateRenewalsSeen = renewals;
        ForEachFailureGate([](RepeatedFailureGate& gate) { gate.Renew(); });
        DebugLine("Output protocol: the user acted, the next failure of each kind is told again\n");
    }
    const Clock::TimePoint now = m_options.clock.Now();
    ForEachFailureGate([now](RepeatedFailureGate& gate) { gate.WriteDueLine(now); });
}

// The error text holds the latest failure only, while each text is also pushed as a message of its
// own for the user.
void ProtocolEngine::Fail(const std::string& text)
{
    m_errorText = text;
    PushScriptMessage(text);
}

// Has to run before the parser, which works on the table through m_runtime. The variables point
// straight at fields of the engine, the shared state and the parameter block, so those must
// outlive the table's contents. A name that is already taken makes the whole registration fail.
bool ProtocolEngine::RegisterVariables()
{
    ProtocolSharedState& shared = *m_options.shared;
    const bool all[] = {
        RegisterPredefinedString(m_variables, "StartString", &shared.StartString),
        RegisterPredefinedString(m_variables, "EndString", &shared.EndString),
        RegisterPredefinedVector(m_variables, "Origin", &Origin),
        RegisterPredefinedVector(m_variables, "Gradient", &Gradient),
        RegisterPredefinedVector(m_variables, "RotationEulerZYZ", &RotationEulerZYZ),
        RegisterPredefinedBoolean(m_variables, "LedNumber", &LedNumber),
        RegisterPredefinedNumber(m_variables, "Button", &Button),
        RegisterPredefinedVector(m_variables, "TriggerOrigin", &m_triggerFrame.Origin),
        RegisterPredefinedVector(m_variables, "TriggerGradient", &m_triggerFrame.Gradient),
        RegisterPredefinedVector(m_variables, "TriggerRotationEulerZYZ", &m_triggerFrame.RotationEulerZYZ),
        RegisterPredefinedBoolean(m_variables, "TriggerLedNumber", &m_triggerFrame.LedNumber),
        RegisterPredefinedBoolean(m_variables, "BufferEnable", &BufferEnable),
        RegisterPredefinedBoolean(m_variables, "BufferFilled", &m_bufferFilled),
        RegisterPredefinedNumber(m_variables, "BufferSize", &m_bufferSize),
        RegisterPredefinedBoolean(m_variables, "Scanning", &Scanning),
        RegisterPredefinedNumber(m_variables, "ScaleFactor", &ScaleFactor),
        RegisterPredefinedBoolean(m_variables, "ImageModeSendInvisibles", &ImageModeSendInvisibles),
        RegisterPredefinedNumber(m_variables, "ImageModeInvisibleValue", &ImageModeInvisibleValue),
        RegisterPredefinedNumber(m_variables, "TipRadius", &TipRadius),
        RegisterPredefinedBoolean(m_variables, "AerotipActive", &AerotipActive),
        RegisterPredefinedString(m_variables, "Log", &m_parameters->LogFile),
    };
    for (const bool registered : all) {
        if (!registered) return false;
    }
    // Each counter has two copies, the one the script sees and the one last read. They start
    // equal, so the first sync does not mistake the start value for an assignment.
    m_bufferSizeRead = m_bufferSize = VornThreadInterface::GetBufferSize();
    m_bufferFilledRead = m_bufferFilled = VornThreadInterface::GetBufferFilled();
    return true;
}

// Moves the counters both ways by comparing the two copies. With a size of 5 last read, a script
// that assigns 0 makes them differ, and 0 goes to the buffer. If the script left 5 alone while the
// buffer moved on to 7, nothing is written and both copies become 7.
void ProtocolEngine::SyncBufferCounters()
{
    // A value the script assigned since the last read goes to the buffer.
    if (m_bufferSize != m_bufferSizeRead) VornThreadInterface::SetBufferSize(m_bufferSize);
    if (m_bufferFilled != m_bufferFilledRead) VornThreadInterface::SetBufferFilled(m_bufferFilled);
    // Reading back after the writes takes over what the buffer really holds and makes the copies
    // equal again.
    m_bufferSizeRead = m_bufferSize = VornThreadInterface::GetBufferSize();
    m_bufferFilledRead = m_bufferFilled = VornThreadInterface::GetBufferFilled();
}

int ProtocolEngine::LoadScript()
{
    const std::string& scriptFile = m_parameters->ScriptFile;
    ZFileHandler files;
    // A null character inside the name counts as a missing file, because as a C string the name
    // would end there and could stand for a different file.
    if (scriptFile.find('\0') != std::string::npos || !files.FileExists(scriptFile)) {
        Fail(script_texts::Format(script_texts::kScriptFileMissing, scriptFile.c_str()));
        // Set here so that it survives the cleanup: Shutdown turns only kProtocolRun into
        // kProtocolStopped.
        m_parameters->RunState = kProtocolFailed;
        return SetRootErrorFromMap(PROTOCOLENGINE_SCRIPT_MISSING, this);
    }
    if (!RegisterVariables()) return SetRootErrorFromMap(PROTOCOLENGINE_SCRIPT_REJECTED, this);
    std::string text;
    if (const int code = ReadScriptFile(scriptFile, m_options.folders, text); code != 0) {
        // The user has to find the file: the message names it.
        Fail(ZErrorMap::GetInstance().GetErrorText(code) + "\nScript file: " + scriptFile);
        return AddCascadedError(PROTOCOLENGINE_SCRIPT_REJECTED, this);
    }
    // The parser lives only for this call; what it leaves behind are the events it put into
    // m_events.
    AYaccClass parser(m_runtime, m_events);
    if (parser.Parse(text) != 0) {
        // The parser has shown a syntax error itself; a failed action's text is ours to show.
        if (!parser.GetFailureText().empty()) Fail(parser.GetFailureText());
        return AddCascadedError(PROTOCOLENGINE_SCRIPT_REJECTED, this);
    }
    return 0;
}

// The answer matters for serial mode only, where Initialise leaves the port closed if the script
// neither receives nor sends.
void ProtocolEngine::FindNeededConnection()
{
    m_needsConnection = false;
    for (const auto& event : m_events) {
        // Any send counts, also one inside an if: looking at the top-level
        // commands only, such a send would find no open port.
        if (dynamic_cast<const CReceiveEvent*>(event.get()) != nullptr || ListSends(event->GetCommands())) {
            m_needsConnection = true;
        }
    }
}

int ProtocolEngine::OpenTcp()
{
    const ZScriptSettings& settings = m_parameters->ScriptSettings;
    int status = 0;
    // The command port serves only as a switch: -1 means listen for a client, another value means
    // connect to the host. Both ways use the connection port.
    if (settings.GetQuenloCmdPort() != -1) {
        status = m_connection.ConnectToServer(settings.GetConnectionPort(), settings.GetIPAddress());
        for (const int kind : {kNotifyClose, kNotifyConnect, kNotifyError}) {
            m_connection.SetNotification(kind, kProtocolClientMessage);
        }
    } else {
        // Makes RunOnce hold back the events until a client is connected.
        m_waitingForClient = true;
        status = m_connection.ListenOnPort(settings.GetConnectionPort());
        for (const int kind : {kNotifyAccept, kNotifyConnect, kNotifyClose, kNotifyError}) {
            m_connection.SetNotification(kind, kProtocolServerMessage);
        }
    }
    if (status == 0) {
        // Published only on success, so commands never find a connection that failed to open.
        m_options.shared->tcpConnection = &m_connection;
        return 0;
    }
    CIPConnectionException exception;
    BestEffort(m_connection.TakeException(exception));
    m_parameters->RunState = kProtocolFailed;
    // Cuts a long text to its first 256 characters; a shorter one passes whole.
    Fail(exception.GetErrorMessage().substr(0, kMaxExceptionTextChars));
    return AddCascadedError(PROTOCOLENGINE_TCP_FAILED, this);
}

// The COM name is used for messages alone; the port is opened by the device path from the
// settings. The host object is published only after a successful open.
int ProtocolEngine::OpenSerial()
{
    const ZScriptSettings& settings = m_parameters->ScriptSettings;
    const std::string portName = "COM" + std::to_string(settings.GetConnectionPort());
    m_serial = std::make_unique<SerialScriptHost>();
    const int error = m_serial->port.Open(settings.GetSerialDevicePath());
    if (error == 0) {
        m_options.shared->serialPort = m_serial.get();
        return 0;
    }
    // The failed step is asked from the port itself, so this has to come before the reset below
    // destroys it.
    switch (m_serial->port.FailedStep()) {
    case SerialPort::Step::kGetState: Fail(script_texts::Format(script_texts::kSerialGetStateFailed, error)); break;
    case SerialPort::Step::kSetState: Fail(script_texts::Format(script_texts::kSerialSetStateFailed, error)); break;
    default: Fail(script_texts::Format(script_texts::kSerialOpenFailed, portName.c_str())); break;
    }
    m_serial.reset();
    return SetRootErrorFromMap(PROTOCOLENGINE_SERIAL_FAILED, this,
                               ErrorParameter("$port", portName) + "," + ErrorParameter("$errno", std::to_string(error)));
}

// Ends when the start is over or the run is stopped. Without a threadsStarting callback there is
// nothing to wait for and it returns at once.
void ProtocolEngine::WaitForApplicationStart()
{
    while (m_options.threadsStarting && m_options.threadsStarting() && m_parameters->RunState.load() == kProtocolRun) {
        // The application's own wait can return early when the start ends; the plain sleep is the
        // replacement when none was given.
        if (m_options.waitWhileThreadsStart) {
            m_options.waitWhileThreadsStart(kStartLookPeriodMs);
        } else {
            m_options.clock.SleepMs(kStartLookPeriodMs);
        }
    }
}

int ProtocolEngine::Initialise(ProtocolThreadParameters& parameters)
{
    // Stored first, because loading the script, opening the connection and the stop check all read
    // the parameters through it.
    m_parameters = &parameters;
    // A new run starts with fresh gates: only a later renewal counts.
    m_gateRenewalsSeen = parameters.GetGateRenewals();
    m_options.shared->SetDebugOutput(parameters.DebugOutput);
    // Connection type 0 is TCP; other values use the serial line.
    m_tcpMode = parameters.ScriptSettings.GetConnectionType() == 0;
    m_options.shared->tcpMode = m_tcpMode ? 1 : 0;
    if (const int code = LoadScript(); code != 0) return code;
    // The script's receive events have just given the shared gate a fresh start.
    m_options.shared->receive.readFailures.SetLog("failed serial reads", m_options.debugLine);
    FindNeededConnection();
    if (m_tcpMode) {
        // Set up whether or not the script sends: a host may wait for it.
        if (const int code = OpenTcp(); code != 0) return code;
    } else if (m_needsConnection) {
        if (const int code = OpenSerial(); code != 0) return code;
    }
    // Signalled only once the script is loaded and the needed connection is set up, so a failed
    // Initialise never raises it. The event initialisers have not run yet at this point.
    parameters.ActiveEvent.Set();
    WaitForApplicationStart();
    for (const auto& event : m_events) {
        // An event that fails to initialise does not keep the others from starting.
        BestEffort(event->Initialise());
        SyncBufferCounters();
    }
    // Hands over what the initialisers changed before the first cycle begins.
    exchange(parameters.ThreadInterface, PUBLISH_SCRIPT_SETTINGS);
    return 0;
}

void ProtocolEngine::PollConnection()
{
    std::vector<CIPNotification> posted;
    BestEffort(m_connection.Poll(&posted));
    for (const CIPNotification& notification : posted) {
        // A host that cannot be reached or a broken connection is shown to
        // the user; the rest only moves the connection's state.
        if (notification.kind == kNotifyError) Fail(notification.text);
    }
}

// One cycle of the thread. It returns 0 also while it waits for a client, and non-zero only for a
// connection exception, which ends the run.
int ProtocolEngine::RunOnce()
{
    LookAfterFailureGates();
    if (m_tcpMode) {
        PollConnection();
        // Looked at before the client wait, otherwise a failed listener would be waited on as if a
        // client could still come.
        if (m_connection.TakeException(m_exception)) {
            // Kept for the thread, which ends the run on it.
            m_hasException = true;
            m_errorText = m_exception.GetErrorMessage();
            return CIPCONNECTION_SOCKET;
        }
        if (m_waitingForClient && !m_connection.IsConnected()) {
            // The counter starts the line at 0, 100, 200 and so on, so the first wait is told at
            // once.
            if (m_clientWaitCounter % kClientWaitLineEvery == 0) DebugLine(script_texts::kWaitingForClient);
            m_options.clock.SleepMs(kClientWaitPauseMs);
            ++m_clientWaitCounter;
            return 0;
        }
    }
    m_options.shared->firedEventCount = 0;
    // Fetched once for the whole cycle, so the events are tested against the same probe data.
    exchange(m_parameters->ThreadInterface, FETCH_PROBE_DATA);
    SyncBufferCounters();
    // The events are tested in a pass of their own before the first one executes. Commands of one
    // event therefore cannot change another's test in the same cycle, and the fired count is
    // complete when the first command runs.
    for (const auto& event : m_events) {
        if (event->Test()) ++m_options.shared->firedEventCount;
        SyncBufferCounters();
    }
    for (const auto& event : m_events) {
        // Called for each event whether or not its test was true; the result of Test is only
        // counted here, so the event itself has to remember it.
        event->Execute();
        SyncBufferCounters();
    }
    exchange(m_parameters->ThreadInterface, PUBLISH_SCRIPT_SETTINGS);
    return 0;
}

// Ends a run after success and failure alike. The order matters: final counts while the log sinks
// are still attached, then events before the variables, then the shared pointers before the
// connection they lead to.
void ProtocolEngine::Shutdown()
{
    // A state other than kProtocolRun is kept, so a failure noted earlier stays visible to the
    // application.
    if (m_parameters != nullptr && m_parameters->RunState.load() == kProtocolRun) m_parameters->RunState = kProtocolStopped;
    // The log keeps what the run counted since its last lines.
    ForEachFailureGate([](RepeatedFailureGate& gate) { gate.WriteRest(); });
    m_options.shared->receive.readFailures.SetLog({}, {});
    m_events.clear();
    m_variables.Clear();
    m_options.shared->serialPort = nullptr;
    m_options.shared->tcpConnection = nullptr;
    if (m_tcpMode) {
        m_connection.Close();
    } else if (m_serial) {
        m_serial.reset();
    }
    DebugLine("ProtocolThread Ended\n");
    // Reset last, so the run counts as active until its connection is closed.
    if (m_parameters != nullptr) m_parameters->ActiveEvent.Reset();
}

// Hands the stored exception out once; it is replaced by an empty one, and a second call returns
// false.
bool ProtocolEngine::TakeConnectionException(CIPConnectionException& exception)
{
    if (!m_hasException) return false;
    exception = std::exchange(m_exception, CIPConnectionException());
    m_hasException = false;
    return true;
}

// The thread's body; returns 0 when the run was stopped and 1 when it failed to start or broke
// off. Shutdown is called on each of these ways out.
unsigned ProtocolThread(ProtocolThreadParameters& parameters, const ProtocolEngineOptions& options)
{
    // Created before the engine and therefore destroyed after it, so the sink is in place for
    // messages the engine pushes during its whole life.
    std::optional<ScopedScriptMessageSink> sink;
    if (options.pendingMessages) sink.emplace(options.pendingMessages);
    const auto debugLine = [&options](const char* line) {
        if (options.debugLine) options.debugLine(line);
    };
    ProtocolEngine engine(options);
    debugLine("ProtocolThread Starts\n");
    if (engine.Initialise(parameters) != 0) {
        engine.Shutdown();
        return 1;
    }
    debugLine("ProtocolThread Running\n");
    while (parameters.RunState.load() == kProtocolRun) {
        if (engine.RunOnce() != 0) {
            // Must come before Shutdown, which would otherwise turn the running state into a
            // normal stop.
            parameters.RunState = kProtocolFailed;
            CIPConnectionException exception;
            if (engine.TakeConnectionException(exception)) {
                PushScriptMessage(exception.GetErrorMessage().substr(0, kMaxExceptionTextChars));
            }
            engine.Shutdown();
            return 1;
        }
        options.clock.SleepMs(kProtocolCyclePauseMs);
    }
    engine.Shutdown();
    return 0;
}

ProtocolThreadRunner::ProtocolThreadRunner(ProtocolEngineOptions options) : m_options(std::move(options)) {}

// Joins without a time limit, unlike Stop, because destroying a std::thread that is still joinable
// ends the program. The parameter block must still exist if the thread was not joined before.
ProtocolThreadRunner::~ProtocolThreadRunner()
{
    if (!m_thread.joinable()) return;
    if (m_parameters != nullptr) m_parameters->RunState = kProtocolStopped;
    // The thread's waits obey the stop and its writes are bounded: it ends.
    m_thread.join();
}

int ProtocolThreadRunner::Start(ProtocolThreadParameters& parameters)
{
    if (m_thread.joinable()) {
        // A stop that timed out left the thread running: a second one would
        // share the connection, the buffer and the parameter block with it.
        if (!m_finished.load()) return SetRootErrorFromMap(PROTOCOLTHREAD_STILL_RUNNING, this);
        // A thread that has finished by itself is still joinable, and assigning a new std::thread
        // over it would terminate the program.
        m_thread.join();
    }
    VornThreadInterface::ClearProbeFrames();
    // Set before the thread exists, since its loop and waits end on a state other than
    // kProtocolRun. The thread uses the block by reference, so the caller must keep it alive until
    // the thread is joined.
    parameters.RunState = kProtocolRun;
    m_parameters = &parameters;
    // Cleared before the thread is created; doing it afterwards could overwrite the true of a run
    // that ended quickly.
    m_finished = false;
    try {
        m_thread = std::thread([this, &parameters] {
            // The exit code is stored before m_finished is set, so whoever sees the flag finds the
            // code ready.
            m_exitCode = ProtocolThread(parameters, m_options);
            m_finished = true;
        });
    } catch (const std::system_error&) {
        // No thread was created, so the state is put back to finished and a later Start may try
        // again.
        m_finished = true;
        parameters.RunState = kProtocolFailed;
        return SetRootErrorFromMap(PROTOCOLTHREAD_START, this);
    }
    return 0;
}

// Asks the thread to stop and waits for it at most about timeoutMs. After a timeout the thread is
// neither joined nor detached: a later Stop can wait again, and Start refuses until it has
// finished.
int ProtocolThreadRunner::Stop(uint32_t timeoutMs, const Clock& clock)
{
    m_options.shared->WithdrawDebugOutput();
    if (m_parameters != nullptr) m_parameters->RunState = kProtocolStopped;
    if (!m_thread.joinable()) return 0;
    const Clock::TimePoint start = clock.Now();
    while (!m_finished.load()) {
        // Tested before each sleep. With a timeout of 25 ms the looks come at about 0, 10, 20 and
        // 30 ms and the last one gives up; with 0 an unfinished thread is reported at once.
        if (clock.ElapsedMs(start) >= int64_t{timeoutMs}) return SetRootErrorFromMap(PROTOCOLTHREAD_STOP_TIMEOUT, this);
        clock.SleepMs(kProtocolCyclePauseMs);
    }
    m_thread.join();
    return 0;
}
