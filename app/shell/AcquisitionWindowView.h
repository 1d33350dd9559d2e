#pragma once
// What the automatic reference procedure needs of the window side, which
// lives on the thread that owns the windows (the GUI thread): the acquisition
// window with its hosted viewer and status displays, the results dialog, the
// initialisation progress and the "Quit anyway?" question. The procedure
// thread never calls these itself: it queues each request through the port
// onto the window's thread (cAcquisitionWindowProxy), which handles them in
// the order queued and answers through the proxy.
//
// The window side implements two interfaces:
//   - AcquisitionWindowPort: the window thread's task queue and the factory of
//     the window and the dialogs (called on the window thread);
//   - AcquisitionWindowView: the acquisition window itself, made by the port
//     and owned by the window-thread object (cAqcuisitionWindowDlgThread),
//     which destroys it on the window thread.
//
//   class MyPort : public AcquisitionWindowPort {        // GUI thread's side
//       bool Queue(std::function<void()> task) override { post task to the GUI loop; return true; }
//       std::unique_ptr<AcquisitionWindowView> CreateWindow() override { ... }
//       ...
//   };

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "reference/DovanResults.h"
#include "reference/ZAutoDovanData.h"
#include "settings/Oxd_Settings.h"

class ZValue;

// How far the bar is from the current target, as the acceptance test measured
// it (eight words in their established order).
struct AcquisitionDeviation {
    double distance = 0.0;     // mm, bar centre to target centre (window range 0..1000)
    double angle = 0.0;        // radians, bar axis to target axis (window range 0..pi)
    int32_t validityBits = 0;  // bit 0 distance valid, bit 1 angle valid
    int32_t toleranceBits = 0; // bit 0 centre, bit 1 axis within tolerance, bit 2 pair faces the camera
    int32_t nearFlag = 0;      // non-zero: close to the tolerance limit
    int32_t reserved = 0;
};

// The live state the procedure publishes and the window shows.
struct AcquisitionSnapshot {
    ZAutoDovanData data;       // the bar's six LEDs and its pose
    bool atTarget = false;
    int32_t sampleCounter = 0; // samples taken at the current target
    AcquisitionDeviation deviation;
    int32_t requiredSamples = 0;
    int32_t currentTarget = 0;
};

// Whether a target's samples are all taken: its position is complete.
inline bool IsPositionComplete(int32_t sampleCounter, int32_t requiredSamples)
{
    return requiredSamples > 0 && sampleCounter >= requiredSamples;
}

// The window's three callbacks into the procedure; each runs on the window
// thread. Cancel answers whether the procedure stops (false keeps the window
// open); rotate gets the new orientation index (0 to 3).
using AcquisitionCancelCallback = std::function<bool()>;
using AcquisitionSkipCallback = std::function<void()>;
using AcquisitionRotateCallback = std::function<void(int orientation)>;

// The acquisition window. Called on the window thread only.
class AcquisitionWindowView {
public:
    virtual ~AcquisitionWindowView() = default;

    // The window calls destroyed when the user closed it (after that nothing
    // of it is used; its owner deletes it later on the window thread) and
    // refresh from its 100 ms timer. Set once, right after creation.
    virtual void SetHooks(std::function<void()> destroyed, std::function<void()> refresh) = 0;
    // Whether the viewer control could be made.
    virtual bool HasViewer() const = 0;

    // ---- the requests of the procedure, in the window's own terms ----
    virtual void ShowAcuisitionWindow(bool show) = 0;
    // False refuses the list (empty, or not shown).
    [[nodiscard]] virtual bool SetTargetPositions(const std::vector<OxdTargetPositionID>& positions) = 0;
    // False when the viewer refuses the description.
    [[nodiscard]] virtual bool SetVisualisationXML(const std::string& description) = 0;
    virtual void SetBarChannelGroup(uint32_t id) = 0;
    virtual void SetTargetChannelGroup(uint32_t id) = 0;
    virtual void SetCameraChannelGroup(uint32_t id) = 0;
    virtual void SetLedFrameChannelGroup(uint32_t id) = 0;
    virtual void SetTitleText(const std::string& text) = 0;
    virtual void SetCompleteMessageTime(int32_t milliseconds) = 0;
    virtual void SetCameraOrientation(int32_t index) = 0;
    virtual void EnableRotateCamera(bool enable) = 0;
    virtual void SetVolumeSize(float x, float y, float z) = 0;   // m
    // The window copies the values before it returns.
    virtual void SetLedFrames(const std::vector<const ZValue*>& frames) = 0;
    virtual void EnableSkipPosition(bool enable) = 0;
    virtual void SetSkipOnLastPosition(bool skip) = 0;
    // Enables or disables the window and all its controls.
    virtual void EnableWindowInput(bool enable) = 0;
    // An empty function clears a callback.
    virtual void SetCancelCallback(AcquisitionCancelCallback callback) = 0;
    virtual void SetSkipCallback(AcquisitionSkipCallback callback) = 0;
    virtual void SetRotateCallback(AcquisitionRotateCallback callback) = 0;

    // ---- the status displays, fed from a published snapshot in this order ----
    virtual void SetCurrentTarget(int32_t index) = 0;
    virtual void SetRequiredSamples(int32_t samples) = 0;
    virtual void SetToleranceBits(int32_t bits) = 0;
    virtual void SetDistance(double distance, bool valid) = 0;
    virtual void SetAngle(double angle, bool valid) = 0;
    virtual void SetNearFlag(int32_t nearFlag) = 0;
    virtual void SetSampleCounter(int32_t samples) = 0;
    virtual void SetAtTarget(bool atTarget) = 0;
    // The LEDs and the bar's pose, sent on to the viewer.
    virtual void UpdateDisplay(const ZAutoDovanData& data) = 0;
};

// What the results dialog shows: one row per accepted target, in target order.
struct OxdResultsRow {
    DovanPositionResult result;
    int32_t targetIndex = 0;   // the target's place in the procedure's list
};
struct OxdResultsInput {
    std::vector<OxdResultsRow> rows;
    size_t targetCount = 0;            // all targets, accepted or not
    double temperatures[3] = {0.0, 0.0, 0.0};
    int32_t orientation = 0;           // 0 to 3
    Oxd_ResultGUISettings colours;
    std::string cameraSerial;
    std::string barSerial;
};
// The user's decision: action 1 Cancel, 2 OK, 3 Retry (with the target
// indices marked for repetition). The dialog writes no file: on OK the
// procedure writes the camera's files itself.
struct OxdResultsAnswer {
    int32_t action = 1;
    std::vector<int32_t> repeat;
};

// The window thread's side as the procedure's proxy sees it.
class AcquisitionWindowPort {
public:
    virtual ~AcquisitionWindowPort() = default;

    // Any thread. Runs the task on the window thread after every task queued
    // before it. False when that thread takes no more tasks; the task is then
    // dropped, and no task queued earlier runs any more either.
    [[nodiscard]] virtual bool Queue(std::function<void()> task) = 0;

    // ---- called on the window thread only ----
    // The acquisition window, created hidden; null when it cannot be made.
    virtual std::unique_ptr<AcquisitionWindowView> CreateWindow() = 0;
    // Opens the results dialog (modeless); it calls finished exactly once,
    // with the user's answer, unless CloseResultsDialog comes first.
    virtual void ShowResultsDialog(const OxdResultsInput& input,
                                   std::function<void(const OxdResultsAnswer&)> finished) = 0;
    // Closes an open results dialog without an answer (the procedure stopped).
    virtual void CloseResultsDialog() = 0;
    // The initialisation progress dialog: shown (or moved on) with percent
    // 0..100 and its text (empty: keep the title); closed by CloseInitProgress.
    virtual void ShowInitProgress(int32_t percent, const std::string& text) = 0;
    virtual void CloseInitProgress() = 0;
    // "Dovan procedure has not been completed. Quit anyway?" (Yes/No); true for Yes.
    virtual bool AskQuit() = 0;
};
