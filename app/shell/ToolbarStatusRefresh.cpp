/*
 * Decides what the toolbar shows and when it may react, working on plain values handed in by the
 * caller. ToolbarStatusRefresh compares a snapshot with the few values it remembers from earlier
 * runs and produces a look that mixes one-time changes with fields computed afresh. Its status
 * line and icon come from a fixed table of codes. Two further timed objects filter repeated
 * presses and space out error boxes; a box that Begin allows must be followed by End. The
 * remaining functions find the manual and read button settings from the toolbar configuration.
 */
#include "app/shell/ToolbarStatusRefresh.h"

#include "app/shell/FeedbackGridLayout.h"
#include "settings/CToolbarConfig.h"

#include <cstdio>

namespace {

// One row of the status table. The text is a plain pointer so that the table can be constexpr;
// GetToolbarStatusLine copies it into a string. Two codes may share a text and differ only in
// severity, as 13 and 14 do.
struct StatusEntry {
    int code;
    int stringId;
    const char* text;
    int severity;
    bool alert;
};

// Codes 22, 23, 24, 30 and 42 are states the worker reports without a line.
constexpr StatusEntry kStatusTable[] = {
    {1, 1160, "Starting Camera...", 0, false},
    {2, 1157, "Image mode", 0, false},
    {3, 1117, "Pre-touch mode: measure air point", 0, false},
    {4, 1118, "Pre-touch mode: measure contact point", 0, false},
    {5, 1119, "Pre-touch mode: timeout", 1, false},
    {6, 1167, "Run Dovan (Temperature drift)", 1, true},
    {7, 1135, "Aerotip image deformed/unstable", 2, false},
    {8, 1130, "Aerotip not visible", 2, false},
    {9, 1373, "Aerotip angle towards camera too sharp", 1, false},
    {10, 1150, "Aerotip is out of calibrated camera volume", 2, true},
    {11, 1133, "Aerotip tip was not stable.", 2, false},
    {12, 1373, "Aerotip angle towards camera too sharp", 2, false},
    {13, 1371, "Veliq Probe image deformed/unstable", 1, false},
    {14, 1371, "Veliq Probe image deformed/unstable", 2, false},
    {15, 1372, "Veliq Probe not visible", 2, false},
    {16, 1052, "Veliq Probe is outside the calibrated camera volume", 2, true},
    {17, 1044, "Image mode LEDs are out of calibrated camera volume", 0, false},
    {18, 1116, "Image mode: taking image", 0, false},
    {19, 1376, "Taking trigger", 0, false},
    {20, 1375, "Taking trigger", 0, false},
    {21, 1378, "Trigger point invalid", 0, false},
    {25, 1137, "Dynamic Reference deformed. The current Reference is no longer valid.", 2, true},
    {26, 1131, "Dynamic Reference not visible", 0, true},
    {27, 1374, "Dynamic Reference not initialized.", 2, true},
    {28, 1022, "Dynamic Reference is out of calibrated camera volume", 2, true},
    {29, 1377, "Dynamic Reference Filtering In Progress ...", 1, false},
    {31, 1122, "Wireless communication with Aerotip lost", 2, true},
    {32, 1164, "Aerotip max temperature alarm", 2, true},
    {33, 1165, "Aerotip min temperature alarm", 2, true},
    {34, 1179, "Camera temperature low", 2, true},
    {35, 1180, "Camera temperature high", 2, true},
    {36, 1138, "No Aerotip tip detected", 2, true},
    {37, 1153, "Dovan LED bar invisible", 2, true},
    {38, 1155, "Dovan LED bar deformed", 2, true},
    {39, 1151, "Dovan LED bar outside calibrated camera volume", 2, true},
    {40, 1154, "Hardware configuration changed", 0, false},
    {41, 1062, "New Aerotip tip detected", 0, true},
    {43, 1152, "Recalibrating Aerotip...", 0, false},
};

// The worker's reported states met here (the GUI document's numbering).
constexpr int kReportedCameraCalibration = 4;
constexpr int kReportedAutomaticCameraCalibration = 5;
constexpr int kReportedAerotipCalibration = 6;
// A status code, not a worker state: it equals kReportedAerotipCalibration in value but belongs to
// the other numbering.
constexpr int kReferenceCheckDueCode = 6;
constexpr const char* kAutoText = "Auto";

// A mode field shows its state by colour alone, so its text stays empty.
ToolbarStatusField ModeField(bool on) { return ToolbarStatusField{on, {}}; }

}  // namespace

ToolbarStatusLine GetToolbarStatusLine(int statusCode, int workerState)
{
    if (statusCode == kReferenceCheckDueCode &&
        (workerState == kReportedCameraCalibration || workerState == kReportedAutomaticCameraCalibration)) {
        // This must come before the table search, which would find the ordinary row for code 6.
        // Severity 2 still gives the error icon although the text is empty.
        return ToolbarStatusLine{0, {}, 2, false};
    }
    for (const StatusEntry& entry : kStatusTable) {
        if (entry.code == statusCode) return {entry.stringId, entry.text, entry.severity, entry.alert};
    }
    // Codes without a row, such as 22, end here with severity 0 and therefore the information
    // icon.
    return {};
}

int GetSeverityIconId(int severity)
{
    if (severity == 1) return 137;
    if (severity == 2) return 138;
    // Any severity other than 1 or 2 gets the information icon.
    return 136;
}

std::string FormatWorkpieceTemperature(float temperature)
{
    char buffer[64];
    // The longest finite float needs 42 characters here: a sign, 39 digits, the separator and one
    // decimal. The result therefore fits the buffer, and the returned length can serve as the
    // character count. A negative length, which reports a failure, leaves only the degree sign.
    const int length = std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(temperature));
    std::string text(buffer, length > 0 ? static_cast<size_t>(length) : 0);
    text.push_back('\xB0');
    return text;
}

bool ToolbarStatusRefresh::Update(const ToolbarSnapshot& snapshot,
                                  const std::bitset<13>& buttonsEnabled, ToolbarLook& look)
{
    const Clock::TimePoint now = m_clock.Now();
    // The first call has no earlier run and passes. A refused call changes nothing, so it does not
    // extend the wait: after a run at 0 ms, calls at 50, 100 and 150 are refused and one at 200
    // runs.
    if (m_lastRun && now - *m_lastRun < std::chrono::milliseconds(kThrottleMs)) return false;

    ToolbarLook result;
    // Start button: the look follows whether the worker is at work.
    if (!snapshot.workerAtWork && m_startShowsStop) {
        m_startShowsStop = false;
        result.startShowsStop = false;
    } else if (snapshot.workerAtWork && !m_startShowsStop) {
        m_startShowsStop = true;
        result.startShowsStop = true;
    }
    if (snapshot.toolbarEnabled) {
        for (const ToolbarFunctionButton& button : kToolbarFunctionButtons) {
            const bool allowed = snapshot.allowedFunctions.test(static_cast<size_t>(button.function));
            // Compares with what the window reports now, not with a remembered request. A flip
            // that was not applied is therefore listed again on the next run.
            if (allowed != buttonsEnabled.test(static_cast<size_t>(button.function))) {
                result.enableChanges.set(static_cast<size_t>(button.function));
            }
        }
    }
    // The remembered view starts as upper, so the first run reports a view only if the snapshot
    // asks for the lower one.
    if (snapshot.upperView != m_previousUpperView) {
        result.showUpperView = snapshot.upperView;
        m_previousUpperView = snapshot.upperView;
    }
    if (snapshot.workpieceOn) {
        result.workpiece.green = true;
        result.workpiece.text = snapshot.workpieceAuto
                                    ? std::string(kAutoText)
                                    : FormatWorkpieceTemperature(snapshot.workpieceTemperature);
    }
    result.statusLine = GetToolbarStatusLine(snapshot.statusCode, snapshot.workerState);
    result.statusIconId = GetSeverityIconId(result.statusLine.severity);
    // The remembered code changes only when the window is raised. An alert that persists therefore
    // raises it once, and an alert seen while the setting is off can still raise it after the
    // setting is turned on.
    if (snapshot.statusCode != m_lastAlertedCode) {
        result.logStatusCode = true;
        if (result.statusLine.alert && snapshot.autoShowToolbarTopMost) {
            m_lastAlertedCode = snapshot.statusCode;
            result.bringToForeground = true;
        }
    }
    result.preTouch = ModeField(snapshot.preTouchOn);
    result.jump = ModeField(snapshot.jumpOn);
    result.dynRef = ModeField(snapshot.dynRefOn);
    if (snapshot.imageModeOn) {
        result.imageMode.green = true;
        if (snapshot.imageModeAutoTrigger) result.imageMode.text = kAutoText;
    }
    // Runs once, and not at all if SetAssistantShown was called earlier, so a choice made by the
    // user is not overwritten by the setting.
    if (m_firstRun) {
        m_firstRun = false;
        m_assistantShown = snapshot.probeAssistantSetting == 2;
    }
    // These probes hide the assistant whatever the setting or shown flag says; the flag itself is
    // kept for when the probe changes.
    if (snapshot.probeModelType == 1 || snapshot.selectedProbeType != 0) {
        result.assistantVisible = false;
    } else {
        // The order sets the priority: a running calibration wins over an open new-tip dialog.
        if (snapshot.workerState == kReportedCameraCalibration) result.assistantMode = 3;
        else if (snapshot.workerState == kReportedAerotipCalibration) result.assistantMode = 2;
        else if (snapshot.newTipDialogOpen) result.assistantMode = 1;
        const int setting = snapshot.probeAssistantSetting;
        // With setting 0 or 2 the shown flag alone decides. With any other value a special task,
        // meaning a mode other than 0, also makes the assistant visible without changing the flag.
        result.assistantVisible = (setting == 0 || setting == 2)
                                      ? m_assistantShown
                                      : (m_assistantShown || result.assistantMode != 0);
    }
    // Stores the time taken at the start, so the interval runs from start to start. The look is
    // handed over only now, when it is complete.
    m_lastRun = now;
    look = std::move(result);
    return true;
}

bool DoublePressGuard::IsRepeat(int code)
{
    const Clock::TimePoint now = m_clock.Now();
    // The first ask is never a repeat. Because repeats restart the watch too, presses of one
    // button at 0, 400 and 800 ms yield one accepted press and two repeats.
    const bool repeat = m_last && code == m_lastCode &&
                        now - *m_last < std::chrono::milliseconds(kRepeatMs);
    m_last = now;
    m_lastCode = code;
    return repeat;
}

std::optional<int> GetDoublePressCode(int commandId, int pushedCode)
{
    switch (commandId) {
    case 1112:
        // Sharing one code makes a quick second press count as a repeat even if the two presses
        // push different commands.
        return 4;   // the reference check asks as GUICMD_CALIBRATECAMERA, also when it pushes 5
    case 1110: case 1111: case 1113: case 1114: case 1115: case 1117: case 1118: case 1120:
        return pushedCode;
    default:
        return std::nullopt;
    }
}

bool MayShowPendingError(const PendingErrorGate& gate)
{
    return !gate.workerAtWork && !gate.startingThreads && !gate.settingsOpen && !gate.boxShowing &&
           !gate.scrolling;
}

bool PendingErrorPresenter::Begin(const std::function<bool(std::string&)>& takeOldest,
                                  PendingErrorGate gate, std::string& text)
{
    // The gate is a copy, so the presenter's own mark can be merged in without touching the
    // caller's value.
    gate.boxShowing = gate.boxShowing || m_showing;
    if (!MayShowPendingError(gate)) return false;
    // Before the first box has closed there is no time to wait for. After a close at 10000 ms,
    // 11999 is still refused and 12000 is allowed.
    if (m_closed && m_clock.ElapsedMs(*m_closed) < kQuietMs) return false;
    // Taking the text comes last because it removes it from the queue; a refusal after this point
    // would lose the message.
    if (!takeOldest(text)) return false;
    m_showing = true;
    return true;
}

void PendingErrorPresenter::End()
{
    // Without this call the showing mark would stay set and Begin would refuse every later
    // message.
    m_showing = false;
    m_closed = m_clock.Now();
}

std::string FindManualPath(const std::string& programPath, const std::string& language,
                           bool (*exists)(const std::string& path))
{
    const size_t slash = programPath.find_last_of('/');
    const size_t dot = programPath.find_last_of('.');
    // A dot counts as the start of an extension only after the last slash. "/opt/v1.2/tool" keeps
    // its full path, while "/opt/tool.exe" is cut to "/opt/tool".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string base = hasExtension ? programPath.substr(0, dot) : programPath;
    const std::string own = base + " " + language + " manual.pdf";
    if (exists(own)) return own;
    const std::string english = base + " english manual.pdf";
    if (exists(english)) return english;
    return {};
}

namespace {

// Pairs a button's command with the getter of its configuration entry. The getter returns the
// entry's value and takes a pointer for its access level, so one table serves both functions
// below.
struct ToolbarConfigEntry {
    int commandId;
    int32_t (CToolbarConfig::*get)(int*) const;
};
// In toolbar order.
constexpr ToolbarConfigEntry kToolbarConfigEntries[] = {
    {1110, &CToolbarConfig::GetEnableStart},     {1111, &CToolbarConfig::GetEnableOstrel},
    {1112, &CToolbarConfig::GetEnableDovan},     {1113, &CToolbarConfig::GetEnableInitMarkers},
    {1114, &CToolbarConfig::GetEnableJump},      {1115, &CToolbarConfig::GetEnablePreTouch},
    {1117, &CToolbarConfig::GetEnableDynRef},    {1118, &CToolbarConfig::GetEnableWorkPiece},
    {1120, &CToolbarConfig::GetEnableImageMode}, {1121, &CToolbarConfig::GetEnableSettings},
    {1122, &CToolbarConfig::GetEnableAssistant}, {1124, &CToolbarConfig::GetEnableExit},
};

}  // namespace

std::vector<int> GetRemovedToolbarButtons(const CToolbarConfig& configuration)
{
    std::vector<int> removed;
    for (const ToolbarConfigEntry& entry : kToolbarConfigEntries) {
        if ((configuration.*entry.get)(nullptr) == 2) removed.push_back(entry.commandId);
    }
    return removed;
}

// Only commands found in both the entry table and kStatusButtonCommands get a level. The map
// orders them by command number, whatever the table order.
std::map<int, int> GetStatusButtonAccessLevels(const CToolbarConfig& configuration)
{
    std::map<int, int> levels;
    for (const ToolbarConfigEntry& entry : kToolbarConfigEntries) {
        for (const int status : kStatusButtonCommands) {
            if (status != entry.commandId) continue;
            // Starts at 0 for each entry so that no level carries over from the one before.
            int level = 0;
            (configuration.*entry.get)(&level);   // only the level is wanted
            levels[status] = level;
        }
    }
    return levels;
}
