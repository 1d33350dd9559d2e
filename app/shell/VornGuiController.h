#pragma once
// The command source through which the user interface drives the measuring
// machine. The GUI thread never calls it: the toolbar, the camera-jump
// dialogs and the application object push VornGuiCommand codes into the GUI
// boundary's command queue, and HandleEvents turns them into the command
// processor's requests (start, stop, calibrations, resume, image-mode
// trigger) or into edits of the current settings (image mode, dynamic
// reference, pre-touch mode, workpiece compensation, selected camera). The
// other way, state changes, settings and errors reach the GUI thread through
// the boundary, which posts to the main window.
//
// A camera's dynamic reference that was switched on but could not be used
// (the change was refused, or the start that follows it failed on the
// reference itself: its file missing or unreadable) is switched off again
// once the error is resumed, so that the settings never keep a switch that
// failed. A start that fails for a reason of its own (a set-up too large for
// the controller) leaves the switch on.
//
// It also runs the manual image-mode trigger: once image mode is switched on
// with the manual trigger type, it waits for the answer to that settings
// change (and to the start that follows it when nothing was measuring), lets
// the LEDs warm up, queues one image-mode trigger, and switches image mode
// off again on the first cycle of output channel group 1.
//
// The command-processor thread creates it (CommandSourceFactory) and calls
// every function; the command processor owns it. The boundary is borrowed
// and outlives it.
//
//   std::unique_ptr<VornCommandSource> CreateGuiController(VornGuiBoundaryInterfaceForGUIController* gui) override
//   {
//       return std::make_unique<VornGuiController>(gui);
//   }

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "command/VornCommandSource.h"
#include "core/Clock.h"
#include "settings/ZCameraSetup.h"

class VornGuiBoundaryInterfaceForGUIController;
class VornSettings;

// The codes of the GUI command queue.
enum VornGuiCommand : int {
    GUICMD_START = 0,
    GUICMD_STOP = 1,
    GUICMD_ENDINTERRUPT = 2,
    GUICMD_RESUME = 3,
    GUICMD_CALIBRATECAMERA = 4,
    GUICMD_CALIBRATECAMERA_OXD = 5,
    GUICMD_CALIBRATELEDS = 6,
    GUICMD_CALIBRATEJUMP = 7,
    GUICMD_CALIBRATEAEROTIP = 8,
    GUICMD_TOGGLEIMAGEMODE = 9,
    GUICMD_TOGGLEPRETOUCHMODE = 10,
    GUICMD_TOGGLEDYNAMICREFERENCE = 11,
    GUICMD_SELECTPARTIALREFERENCE0 = 12,
    GUICMD_SELECTPARTIALREFERENCE1 = 13,
    GUICMD_SELECTPARTIALREFERENCE2 = 14,
    GUICMD_TOGGLEWORKPIECECOMPENSATION = 15,
    GUICMD_ACQUIRESETTINGS = 16,
    GUICMD_RELEASESETTINGS_CHANGED = 17,
    GUICMD_RELEASESETTINGS_UNCHANGED = 18,
    GUICMD_IMAGEMODETRIGGER = 19,
    GUICMD_DUMPLOGS = 20,
    GUICMD_SELECTCAMERA = 21,
};

// States of the manual image-mode trigger.
enum ImageModeManualTriggerState : int {
    IMAGEMODEMANUALTRIGGERSTATE_INACTIVE = 0,
    IMAGEMODEMANUALTRIGGERSTATE_ACTIVE_REQUESTED = 1,       // waiting for the answer
    IMAGEMODEMANUALTRIGGERSTATE_ACTIVE_TRIGGERPENDING = 2,  // waiting for the LEDs to warm up
    IMAGEMODEMANUALTRIGGERSTATE_ACTIVE_ERROROCCURED = 3,    // image mode is to be switched off
};

enum : int {
    VORNGUICONTROLLER_TOGGLEIMAGEMODE = 159000,
    VORNGUICONTROLLER_TOGGLEDYNAMICREFERENCE = 159001,
    VORNGUICONTROLLER_HANDLEEVENTS = 159002,
    VORNGUICONTROLLER_TOGGLEPRETOUCHMODE = 159003,
    VORNGUICONTROLLER_TOGGLEWORKPIECECOMPENSATION = 159004,
    VORNGUICONTROLLER_UPDATETOOLBARBUTTONSETTINGS = 159006,  // registered; nothing raises it
    VORNGUICONTROLLER_ONRESULT = 159007,
    VORNGUICONTROLLER_SELECTCAMERA = 159008,
};

struct VornGuiControllerOptions {
    // The LED warm-up wait of the manual trigger.
    Clock clock;
    // Where the log dump of GUICMD_DUMPLOGS goes ("vorn_logDump.log" in it);
    // relative to the program's folder.
    std::string diagnosticsFolder = "../data/diagnostics";
};

class VornGuiController : public VornCommandSource {
public:
    static constexpr int kClassNumber = 1590;

    // Takes a copy of the boundary's settings as its own; a null boundary
    // leaves the defaults and makes every exchange with the GUI a no-op.
    explicit VornGuiController(VornGuiBoundaryInterfaceForGUIController* boundary,
                               VornGuiControllerOptions options = {});
    // Hands its own settings back to the boundary.
    ~VornGuiController() override;

    // 0, or 159002 when the last command of the pass (or the camera set-up
    // or camera selection step) failed.
    [[nodiscard]] int HandleEvents() override;
    [[nodiscard]] int OnVornStateChange(int processorState) override;
    [[nodiscard]] int OnVornSettingsChange() override;
    [[nodiscard]] int OnHardwareConfigurationChange() override;
    [[nodiscard]] int OnCycle(int channelGroup, const std::vector<std::unique_ptr<ZValue>>& values) override;
    [[nodiscard]] int OnButtonEvent(int buttonEventCode) override;
    [[nodiscard]] int OnHardwareAlarm(const ZCoreDeviceHardwareAlarmEvent* alarm) override;
    // Always 0: the error goes to the user (or is dismissed and resumed).
    [[nodiscard]] int OnError(const std::string& errorTree) override;
    // 0, or 159007 when the start that follows a settings change failed.
    [[nodiscard]] int OnResult(uint32_t requestNumber, const std::string& result) override;
    [[nodiscard]] int GrantControl(VornSettings** settings) override;
    void RevokeControl() override;

    // Settings edits: acquire the settings lock, change one value, release
    // them as changed. 0, or the operation's own code (cascaded).
    [[nodiscard]] int ToggleImageMode(bool* switchedOn);
    // -1 toggles the selected camera's dynamic reference; 0 to 2 select that
    // partial reference.
    [[nodiscard]] int ToggleDynamicReference(int which);
    [[nodiscard]] int TogglePretouchMode();
    [[nodiscard]] int ToggleWorkPieceCompensation();
    // A refused settings lock is dismissed: 0, and the selection stays
    // requested for the next pass. 159008 when the release failed.
    [[nodiscard]] int SelectCamera(const std::string& serialNumber);

    int GetImageModeManualTriggerState() const { return m_imageModeManualTriggerState; }

private:
    [[nodiscard]] int RunCommand(int code, uint16_t requestId);
    // OnResult for the pending request: the start after a settings change,
    // the manual trigger's wait.
    [[nodiscard]] int FollowPendingRequest(uint32_t requestNumber, const std::string& result);
    [[nodiscard]] int AcquireForGui();
    [[nodiscard]] int DumpLogs();
    void PushGuiCommand(int code);
    void SetTriggerState(int state);
    void LogPoint(int point, int code = 0) const;
    // Steps of HandleEvents.
    void WarmUpStep();
    void AbortStep();
    void DynamicReferenceTakeBackStep();
    // Follows the answers to a switch of the dynamic reference on.
    void FollowDynamicReferenceSwitch(uint32_t requestNumber, const std::string& result, bool startQueued);
    [[nodiscard]] int CameraSetupStep();
    [[nodiscard]] int CameraSelectionStep();

    int m_lastCommandProcessorState = -1;  // none before the first change
    VornGuiBoundaryInterfaceForGUIController* m_boundary;  // borrowed, may be null
    std::unique_ptr<VornSettings> m_settings;  // handed to the processor while in control
    uint16_t m_pendingRequestId = 0;
    // The pending request is the START that followed a settings change: its
    // answer starts nothing more (it may come after the user stopped).
    bool m_pendingRequestIsStart = false;
    int m_imageModeManualTriggerState = IMAGEMODEMANUALTRIGGERSTATE_INACTIVE;
    Clock::TimePoint m_warmUpStart{};
    int m_ledWarmUpTime_ms = 1500;
    bool m_imageModeWaitingForIncomingDataCycle = false;
    bool m_hasControl = false;
    ZCameraSetup m_cameraSetup;
    bool m_cameraSetupChanged = false;
    bool m_selectCameraRequested = false;
    // A camera's dynamic reference switched on: the request whose answer
    // tells whether it took (the start that follows it while nothing is
    // measured), 0 for none; and the camera whose switch failed and is to be
    // taken back once the processor has left ERROR, empty for none.
    uint16_t m_dynRefSwitchRequest = 0;
    bool m_dynRefSwitchAwaitsStart = false;   // that request is the start after the change
    std::string m_dynRefSwitchCamera;
    std::string m_dynRefTakeBack;
    VornGuiControllerOptions m_options;
};
