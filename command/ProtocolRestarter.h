#pragma once
// The output-protocol thread reads its script, its log file and its
// connection parameters only when it starts. The restarter watches exactly
// these settings (ProtocolFile, ProtocolLogFile, and CmmIsServer,
// ConnectionPort, ConnectionType, QuenloCmdPort and IPAddress of the Script
// settings; access levels do not count) and, when one changes, has the GUI
// end the thread and start it again: it posts the end request, waits for the
// answer 0, posts the start request and waits for the answer 1. Changes that
// arrive meanwhile are compared, after the restart, against the values
// stored when it began. An answer that never comes leaves it waiting.
//
// The command processor owns it (source index 5) and calls it only in the
// command-processor thread. The boundary interface is borrowed from the
// application, which outlives the command-processor thread; it may be null
// (no GUI), and the restarter then restarts nothing.

#include <string>

#include "command/VornMonitorSource.h"
#include "settings/ZScriptSettings.h"

class VornGuiBoundaryInterfaceForProtocolRestarter;

class ProtocolRestarter : public VornMonitorSource {
public:
    enum ProtocolRestarterState : int {
        UNINITIALISED = 0,  // no settings seen yet
        STOP_REQUESTED = 1,
        START_REQUESTED = 2,
        WATCHING = 3,
    };
    // Request kinds of the boundary.
    static constexpr int kRequestStart = 0;
    static constexpr int kRequestEnd = 1;

    explicit ProtocolRestarter(VornGuiBoundaryInterfaceForProtocolRestarter* boundary);
    ~ProtocolRestarter() override;

    [[nodiscard]] int HandleEvents() override;
    [[nodiscard]] int OnVornSettingsChange() override;

    int GetState() const { return m_state; }

private:
    // Stores the watched values of the settings as the ones last applied.
    void StoreWatchedValues(VornSettings& settings);
    bool WatchedValuesDiffer(VornSettings& settings) const;
    void PostRequest(int kind);

    int m_state = UNINITIALISED;
    bool m_settingsChanged = false;
    ZScriptSettings m_scriptSettings;
    std::string m_protocolFile;
    std::string m_protocolLogFile;
    VornGuiBoundaryInterfaceForProtocolRestarter* m_boundary;  // the application's; outlives this
};
