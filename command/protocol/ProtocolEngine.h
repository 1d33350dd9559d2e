#pragma once
// The output-protocol thread: it loads the user's script, binds the
// protocol's predefined variables ("#Origin", "#BufferSize", "#Log" ...) to
// its private copy of the thread interface, opens the host connection (a
// serial line, or TCP as client or server) and then, every 10 ms, fetches
// the latest probe data from the hub, tests every event of the script, runs
// the commands of those that fired and publishes what the script may change.
//
// The application starts and stops the thread through ProtocolThreadRunner
// and the parameter block it owns:
//
//   ProtocolThreadRunner runner(options);            // options: clock, message queue ...
//   parameters.SetScriptFile(...); parameters.SetThreadInterface(&hub);
//   if (runner.Start(parameters) != 0) ...           // error tree holds why
//   ... parameters.ActiveEvent.IsSignalled() once the script runs ...
//   BestEffort(runner.Stop(parameters));             // at shut-down
//
// A stop that times out leaves the thread tracked by the runner: a start
// before it has ended is refused, so two protocol threads never share the
// connection, the buffer and the parameter block.
//
// Every failure text (a missing script, a parse error, a port that cannot be
// opened) goes to the options' pendingMessages, the main window's queue of
// messages to show; the thread never shows a window itself. A failure that
// repeats every cycle (a send, a read, a refused log) is shown as its
// RepeatedFailureGate says, renewed once a cycle when the parameter block's
// RenewGates was called, and always counted in the debug lines.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app_data/VornThreadInterface.h"
#include "command/protocol/AYaccClass.h"
#include "command/protocol/CIPConnection.h"
#include "command/protocol/CVarClass.h"
#include "command/protocol/ProtocolThreadParameters.h"
#include "command/protocol/ScriptMessages.h"
#include "command/protocol/ScriptRuntime.h"
#include "core/Clock.h"

class SerialScriptHost;

struct ProtocolEngineOptions {
    Clock clock;                                          // cycles, waits and the script's time events
    ProtocolSharedState* shared = &GetProtocolSharedState();  // outlives the engine
    ScriptFolders folders = GetProgramScriptFolders();    // where the script and #Log may lie
    // True while the application is still starting its threads; the
    // initialisation event waits for it. Empty: nobody is starting.
    std::function<bool()> threadsStarting;
    // Blocks until the application's start ends or at most the limit (ms),
    // so that the wait above wakes when the start ends; empty: the engine
    // sleeps the limit on its clock. Between two waits the engine looks
    // whether it was stopped.
    std::function<void(uint32_t limitMs)> waitWhileThreadsStart;
    // The main window's pending error messages; empty: the calling thread's
    // script message sink (ScriptMessages.h).
    ScriptMessageSink pendingMessages;
    // Debugger lines, Vorn's log ("ProtocolThread Starts", the repeated
    // failures' counts ...); empty: none.
    std::function<void(const std::string& line)> debugLine;
};

// Thread messages of the TCP notifications, as the protocol thread has always
// numbered them (WM_USER + 40 as server, + 41 as client).
constexpr uint32_t kProtocolServerMessage = 0x0400 + 40;
constexpr uint32_t kProtocolClientMessage = 0x0400 + 41;

// The protocol thread's private thread interface, extended with the script.
// Lives on the protocol thread and is used by it only.
class ProtocolEngine : public VornThreadInterface {
public:
    explicit ProtocolEngine(ProtocolEngineOptions options = {});
    ~ProtocolEngine();
    ProtocolEngine(const ProtocolEngine&) = delete;
    ProtocolEngine& operator=(const ProtocolEngine&) = delete;

    // Loads and parses the script, opens the host connection, signals the
    // parameter block's ActiveEvent and runs the initialisation event. 0, or
    // PROTOCOLENGINE_SCRIPT_MISSING, _SCRIPT_REJECTED, _TCP_FAILED or
    // _SERIAL_FAILED; the parameter block outlives the engine.
    [[nodiscard]] int Initialise(ProtocolThreadParameters& parameters);
    // One cycle. 0, or CIPCONNECTION_SOCKET when the TCP connection raised
    // an exception (TakeConnectionException gives it).
    [[nodiscard]] int RunOnce();
    // Ends the run: releases the events, the variables and the connection,
    // and resets ActiveEvent.
    void Shutdown();

    // The text of the last failure the engine reported.
    const std::string& GetErrorText() const { return m_errorText; }
    bool TakeConnectionException(CIPConnectionException& exception);
    // The TCP connection (its local port when it listens on port 0).
    const CIPConnection& GetConnection() const { return m_connection; }
    const ScriptEventList& GetEvents() const { return m_events; }

private:
    [[nodiscard]] bool RegisterVariables();
    [[nodiscard]] int LoadScript();
    void FindNeededConnection();
    [[nodiscard]] int OpenTcp();
    [[nodiscard]] int OpenSerial();
    void WaitForApplicationStart();
    void SyncBufferCounters();
    void PollConnection();
    void Fail(const std::string& text);
    void DebugLine(const char* line) const;
    // Calls visit with each gate of a repeated failure of this run.
    template <class Visit>
    void ForEachFailureGate(Visit visit);
    // Renews the gates when the user acted since the last look, and writes
    // the log lines that are due.
    void LookAfterFailureGates();

    ProtocolEngineOptions m_options;
    ProtocolThreadParameters* m_parameters = nullptr;  // borrowed for the run
    ScriptVariableTable m_variables;
    ScriptEventList m_events;
    CProbeFrame m_triggerFrame;
    ScriptRuntime m_runtime;
    CIPConnection m_connection;
    std::unique_ptr<SerialScriptHost> m_serial;
    bool m_tcpMode = false;
    bool m_needsConnection = false;
    bool m_waitingForClient = false;
    int32_t m_clientWaitCounter = 0;
    // #BufferSize and #BufferFilled: the buffer's counters as last read, so
    // that a value the script assigns is told apart and written back.
    double m_bufferSize = 0.0;
    int32_t m_bufferFilled = 0;
    double m_bufferSizeRead = 0.0;
    int32_t m_bufferFilledRead = 0;
    std::string m_errorText;
    uint32_t m_gateRenewalsSeen = 0;   // the parameter block's count, as last acted on
    bool m_hasException = false;
    CIPConnectionException m_exception;   // what ended the run, for the thread
};

// The thread's body: 0 after a stop request, 1 after a failure.
unsigned ProtocolThread(ProtocolThreadParameters& parameters, const ProtocolEngineOptions& options);

// Starts the protocol thread and stops it again; used by the application's
// thread (one runner per program).
class ProtocolThreadRunner {
public:
    explicit ProtocolThreadRunner(ProtocolEngineOptions options = {});
    // Asks a running thread to stop and waits for it without a limit.
    ~ProtocolThreadRunner();
    ProtocolThreadRunner(const ProtocolThreadRunner&) = delete;
    ProtocolThreadRunner& operator=(const ProtocolThreadRunner&) = delete;

    // Empties the probe-frame buffer, sets RunState to 0 and starts the
    // thread on the parameter block, which must outlive it. Refused with
    // PROTOCOLTHREAD_STILL_RUNNING while an earlier thread has not ended.
    [[nodiscard]] int Start(ProtocolThreadParameters& parameters);
    // Withdraws the echo output, sets RunState to 1 and waits, looking every
    // 10 ms, until the thread has ended. PROTOCOLTHREAD_STOP_TIMEOUT when it
    // has not after timeoutMs; 0 also when no thread ran.
    [[nodiscard]] int Stop(uint32_t timeoutMs = 30000, const Clock& clock = {});
    // True from a start until the thread has ended.
    bool IsRunning() const { return m_thread.joinable() && !m_finished.load(); }
    // The last ended thread's result (0 after a stop, 1 after a failure).
    unsigned GetExitCode() const { return m_exitCode.load(); }

private:
    ProtocolEngineOptions m_options;
    ProtocolThreadParameters* m_parameters = nullptr;  // of the last start
    std::thread m_thread;
    std::atomic<bool> m_finished{true};
    std::atomic<unsigned> m_exitCode{0};
};
