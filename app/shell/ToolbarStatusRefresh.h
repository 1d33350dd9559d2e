#pragma once
// What the toolbar window shows, decided without any window: the status line
// of each worker status code, which buttons follow the worker's permissions,
// the start button's look, the status fields under the option buttons, the
// choice of view and the probe assistant's mode. The toolbar window reads a
// snapshot of the GUI document every 50 ms, hands it to ToolbarStatusRefresh
// and applies the look it gets back; the double-press guard and the order of
// the pending error boxes live here too.
//
//   ToolbarStatusRefresh refresh(clock);            // one per toolbar window
//   ToolbarLook look;
//   if (refresh.Update(snapshot, look)) Apply(look);
//
// GUI thread only; every object keeps its own state (no process-wide statics).

#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Clock.h"

class CToolbarConfig;

// The look of the status line for one status code.
struct ToolbarStatusLine {
    int stringId = 0;       // 0: the empty line
    std::string text;       // bytes, Windows-1252
    int severity = 0;       // 0 information, 1 warning, 2 error
    bool alert = false;     // may bring the main window to the front
};

// The status line of a worker status code. Code 6 (reference check due)
// shows an empty error line without alert while a camera is being
// calibrated (reported states 4 and 5: by hand or with the automatic bar);
// codes outside the table show an empty information line.
ToolbarStatusLine GetToolbarStatusLine(int statusCode, int workerState);
// The icon resource of a severity: 136 information, 137 warning, 138 error.
int GetSeverityIconId(int severity);

// The toolbar's buttons whose enabled state follows the worker's
// permissions: function number (the bit of the GUI document's enable set)
// and the button's command. The manual button (1123) is never disabled.
struct ToolbarFunctionButton {
    int function;
    int commandId;
};
inline constexpr ToolbarFunctionButton kToolbarFunctionButtons[] = {
    {0, 1110}, {1, 1111}, {2, 1112}, {3, 1113}, {4, 1114},  {5, 1115},
    {6, 1117}, {7, 1118}, {8, 1120}, {9, 1121}, {10, 1122}, {12, 1124},
};
inline constexpr int kManualCommand = 1123;

// What the toolbar configuration does to the buttons: an entry at value 2
// takes its button off the toolbar (the configuration page offers only 0 and
// 1; whether a remaining button can be used follows the worker's
// permissions). In toolbar order.
std::vector<int> GetRemovedToolbarButtons(const CToolbarConfig& configuration);
// The access levels of the status buttons' entries (command -> level), which
// decide where the feedback grid's status area begins and ends.
std::map<int, int> GetStatusButtonAccessLevels(const CToolbarConfig& configuration);

// The state of the GUI document and the settings that one refresh reads.
struct ToolbarSnapshot {
    int statusCode = 0;
    int workerState = 0;           // reported: 4 and 5 camera calibrations, 6 Aerotip calibration
    bool workerAtWork = false;     // a measurement or any calibration (VornApp::IsMeasuring)
    bool toolbarEnabled = false;   // clear: the buttons stay as configured
    std::bitset<13> allowedFunctions;
    bool upperView = true;
    bool workpieceOn = false;
    bool workpieceAuto = false;
    float workpieceTemperature = 0.0f;
    bool preTouchOn = false;
    bool jumpOn = false;
    bool dynRefOn = false;
    bool imageModeOn = false;
    bool imageModeAutoTrigger = false;
    bool autoShowToolbarTopMost = false;
    int probeModelType = 0;
    int selectedProbeType = 0;
    int probeAssistantSetting = 0;  // 0 never, 1 for special tasks, 2 always
    bool newTipDialogOpen = false;
};

// One status field under an option button.
struct ToolbarStatusField {
    bool green = false;   // on: green (0,192,0); off: the button face
    std::string text;     // bytes
    bool operator==(const ToolbarStatusField&) const = default;
};

// What one refresh changes in the window. Button changes list only the
// buttons whose state differs from what the window reported.
struct ToolbarLook {
    std::optional<bool> startShowsStop;   // set when the start button changes its look
    std::optional<bool> showUpperView;    // set when the view flag changed
    std::bitset<13> enableChanges;        // functions whose button flips
    ToolbarStatusLine statusLine;
    int statusIconId = 136;
    bool bringToForeground = false;
    bool logStatusCode = false;
    ToolbarStatusField workpiece;
    ToolbarStatusField preTouch;
    ToolbarStatusField jump;
    ToolbarStatusField dynRef;
    ToolbarStatusField imageMode;
    bool assistantVisible = false;
    int assistantMode = 0;   // 0 plain, 1 new tip, 2 Aerotip calibration, 3 camera calibration
};

class ToolbarStatusRefresh {
public:
    static constexpr int64_t kThrottleMs = 200;

    explicit ToolbarStatusRefresh(Clock clock = {}) : m_clock(std::move(clock)) {}

    // Computes the look from the snapshot and the buttons' current enabled
    // states (one bit per function). Returns false, leaving look untouched,
    // when the last full run was less than 200 ms ago.
    [[nodiscard]] bool Update(const ToolbarSnapshot& snapshot,
                              const std::bitset<13>& buttonsEnabled, ToolbarLook& look);

    // The probe assistant's shown flag, set from the setting on the first run
    // unless the user chose before; the assistant button toggles it and the
    // assistant's own close button clears it.
    void SetAssistantShown(bool shown)
    {
        m_assistantShown = shown;
        m_firstRun = false;
    }
    bool IsAssistantShown() const { return m_assistantShown; }

private:
    Clock m_clock;
    std::optional<Clock::TimePoint> m_lastRun;
    int m_lastAlertedCode = 0;
    bool m_previousUpperView = true;
    bool m_startShowsStop = false;
    bool m_firstRun = true;
    bool m_assistantShown = false;
};

// The workpiece field's temperature text: "%.1f" and the degree sign as the
// one byte 0xB0.
std::string FormatWorkpieceTemperature(float temperature);

// Drops the second press of the same button: a press asks with its GUI
// command code and is a repeat when that code was the last one asked for less
// than 500 ms ago. Every ask restarts the watch.
class DoublePressGuard {
public:
    static constexpr int64_t kRepeatMs = 500;
    static constexpr int kNoCode = 20;   // a code the toolbar never pushes

    explicit DoublePressGuard(Clock clock = {}) : m_clock(std::move(clock)) {}
    [[nodiscard]] bool IsRepeat(int code);

private:
    Clock m_clock;
    std::optional<Clock::TimePoint> m_last;
    int m_lastCode = kNoCode;
};

// The guard code of a toolbar command that pushes a GUI command: the code it
// pushes, but the reference check always asks with 4. nullopt for the
// commands that do not ask (drop-down picks, settings, buttons that push
// nothing).
std::optional<int> GetDoublePressCode(int commandId, int pushedCode);

// When the toolbar may open the box of the next pending error message: not
// while a measurement or a calibration runs, the threads start, the settings
// sheet is open, a box is already showing or the window scrolls between its
// views (the next tick looks again, so the GUI thread never waits for the
// animation).
struct PendingErrorGate {
    bool workerAtWork = false;   // a measurement or any calibration runs
    bool startingThreads = false;
    bool settingsOpen = false;
    bool boxShowing = false;
    bool scrolling = false;
};
[[nodiscard]] bool MayShowPendingError(const PendingErrorGate& gate);

// Shows the pending error messages one box after another, oldest first:
// each box takes one text, and what arrives meanwhile waits for its own box,
// so no message is lost unseen. After the user closes a box, the next waits
// a quiet spell of kQuietMs, so that Start/Stop, the settings sheet and Exit
// can be reached whatever a source keeps sending; texts that come in the
// spell wait in the queue, which folds equal ones and keeps the order.
//
//   PendingErrorPresenter presenter(clock);
//   std::string text;
//   if (presenter.Begin(take, gate, text)) OpenBox(text);   // the box's end calls End
class PendingErrorPresenter {
public:
    static constexpr int64_t kQuietMs = 2000;

    explicit PendingErrorPresenter(Clock clock = {}) : m_clock(std::move(clock)) {}
    // takeOldest moves the oldest waiting text out and says whether there was
    // one. Begin marks a box as showing and gives its text; false when the
    // gate is closed (the box-showing mark counts too), the quiet spell after
    // the last box has not passed or nothing waits.
    [[nodiscard]] bool Begin(const std::function<bool(std::string&)>& takeOldest,
                             PendingErrorGate gate, std::string& text);
    // The box closed; the quiet spell begins, after which a tick may open
    // the next one.
    void End();
    bool IsShowing() const { return m_showing; }

private:
    Clock m_clock;
    bool m_showing = false;
    std::optional<Clock::TimePoint> m_closed;   // when the last box closed
};

// The user manual beside the program: the program path without its
// extension, a blank, the language and " manual.pdf"; the English manual
// when that one does not exist. exists says whether a regular file is there.
// Returns the path, or an empty text when neither manual exists.
std::string FindManualPath(const std::string& programPath, const std::string& language,
                           bool (*exists)(const std::string& path));
