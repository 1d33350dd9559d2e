#pragma once
// The parameter block through which the application starts, watches and
// stops the output-protocol thread. The application owns it (it outlives the
// thread), writes it before a start and hands the thread its address; the
// thread reads it and writes RunState and ActiveEvent while it runs.
//
//   parameters.SetScriptFile(locations.GetProtocolFile());
//   parameters.SetThreadInterface(&hub);
//   parameters.RunState = 0;                 // then start the thread
//   ... parameters.ActiveEvent.IsSignalled() once the script runs ...
//   parameters.RunState = 1;                 // stop: the thread ends its run
//
// RunState, ActiveEvent and the gate renewals are read and written from both
// threads without a lock; each is one atomic word.

#include <atomic>
#include <cstdint>
#include <string>

#include "command/protocol/ProtocolSharedState.h"
#include "settings/ZScriptSettings.h"

class VornThreadInterface;

// A manual-reset flag ("ProtocolActive"): set by the thread once its
// initialisation succeeded, reset when it ends.
class ProtocolActiveEvent {
public:
    static constexpr const char* kName = "ProtocolActive";
    void Set() { m_signalled.store(true); }
    void Reset() { m_signalled.store(false); }
    bool IsSignalled() const { return m_signalled.load(); }

private:
    std::atomic<bool> m_signalled{false};
};

// RunState values.
enum ProtocolRunState : int32_t {
    kProtocolRun = 0,      // the thread runs while it reads this
    kProtocolStopped = 1,  // stopped, or a stop was asked for
    kProtocolFailed = 2,   // the thread ended on an error
};

class ProtocolThreadParameters {
public:
    ProtocolActiveEvent ActiveEvent;
    std::atomic<int32_t> RunState{kProtocolStopped};
    std::string ScriptFile = "../script/echo.script";
    std::string LogFile = "../data/log.log";            // bound to #Log
    ProtocolSharedState::DebugOutput DebugOutput;       // where echo writes; empty: nowhere
    VornThreadInterface* ThreadInterface = nullptr;     // the hub, owned by the application
    ZScriptSettings ScriptSettings;                     // CmmIsServer is not consulted

    void SetScriptFile(const std::string& path) { ScriptFile = path; }
    void SetLogFile(const std::string& path) { LogFile = path; }
    void SetDebugOutputCallback(ProtocolSharedState::DebugOutput output) { DebugOutput = std::move(output); }
    void SetThreadInterface(VornThreadInterface* hub) { ThreadInterface = hub; }
    void SetScriptSettings(const ZScriptSettings& settings) { ScriptSettings.Copy(settings); }

    // The user acted on the protocol's failures (the settings sheet's OK):
    // the running thread tells the next failure of each kind again, keeping
    // its script, its host and what waits to be sent. Any thread.
    void RenewGates() { m_gateRenewals.fetch_add(1, std::memory_order_relaxed); }
    // How often RenewGates was called; the thread compares it once a cycle.
    uint32_t GetGateRenewals() const { return m_gateRenewals.load(std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> m_gateRenewals{0};
};
