#pragma once
// While automatic dynamic reference is on, the selected camera's definition
// lives in "<DynReferenceSearchPath>/<DynReferenceFile>.dat". When that file
// is added or rewritten during a measurement, the measurement must pick the
// new definition up. The monitor watches the file; after a burst of changes
// has settled it tells the main window, which refreshes its list of files
// and, while the worker measures or calibrates, appends a notification to the
// monitor's list. The monitor then takes the settings lock and releases it as
// changed while the processor is ACTIVE, so that the worker receives the
// settings (and the new definition) again. It never takes control.
//
// The window hears of a burst once it has been quiet for 200 ms (or, for a
// file that is written without pause, at least every second), always after
// the last change it saw: a definition written in several steps never
// reaches the measurement half-written, its final write lost.
//
// DynReferenceFile comes from the settings: a name that is no plain file name
// (a separator, "..", a wildcard or a control character) is refused with
// 160103 and nothing is watched.
//
// The command processor owns it (source index 3) and calls it only in the
// command-processor thread; the watch is read there too, once a pass. The
// boundary is borrowed from the application, which outlives the thread.

#include <chrono>
#include <cstdint>
#include <string>

#include "command/VornMonitorSource.h"
#include "core/Clock.h"
#include "platform/DirectoryWatch.h"

class VornGuiBoundaryInterfaceForDynRefFileMonitor;

constexpr int VORNDYNAMICREFERENCEFILEMONITOR_HANDLEEVENTS = 160100;
constexpr int VORNDYNAMICREFERENCEFILEMONITOR_UPDATEDIRECTORYCHANGEWATCHER_FAILED = 160101;
constexpr int VORNDYNAMICREFERENCEFILEMONITOR_ONRESULT = 160102;
constexpr int VORNDYNAMICREFERENCEFILEMONITOR_INVALID_FILE_NAME = 160103;

class VornDynamicReferenceFileMonitor : public VornMonitorSource {
public:
    enum VornDynRefMonitorState : int {
        OFF = 0,
        RENEW_WATCH = 1,  // set the watch up again at the next HandleEvents
        WATCHING = 2,
    };
    // How long a burst of changes must be quiet before the window hears of
    // it, and the longest it waits under changes without pause.
    static constexpr std::chrono::milliseconds kQuietTime{200};
    static constexpr std::chrono::milliseconds kLongestWait{1000};

    explicit VornDynamicReferenceFileMonitor(VornGuiBoundaryInterfaceForDynRefFileMonitor* boundary,
                                             Clock clock = {});
    ~VornDynamicReferenceFileMonitor() override;

    // 0, or 160100 on top of a watch not set up or a refused release.
    [[nodiscard]] int HandleEvents() override;
    [[nodiscard]] int OnVornStateChange(int processorState) override;
    [[nodiscard]] int OnVornSettingsChange() override;
    // 0, or 160102 on top of a refused START.
    [[nodiscard]] int OnResult(uint32_t requestNumber, const std::string& result) override;

    int GetState() const { return m_state; }
    bool IsWatching() const { return m_watch.IsWatching(); }

private:
    // Reads the watch and tells the main window when a burst has settled.
    void PumpWatch();
    [[nodiscard]] int UpdateDirectoryChangeWatcher();

    uint16_t m_pendingRequestNumber = 0;
    int m_state = RENEW_WATCH;
    DirectoryWatch m_watch;
    VornGuiBoundaryInterfaceForDynRefFileMonitor* m_boundary;  // the application's; outlives this
    int m_processorState = kNoProcessorState;
    Clock m_clock;
    bool m_changePending = false;  // changes seen that the window has not heard of
    Clock::TimePoint m_firstChange{};
    Clock::TimePoint m_lastChange{};
};
