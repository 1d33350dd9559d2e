#pragma once
// What the application object uses of the boundary between the GUI thread
// and the command-processor thread: the GUI controller's request queue, the
// settings copy it holds, the selected camera, the answers for the probe
// monitor and the protocol restarter, the pending error messages, and the
// interfaces the command-processor thread hands to its sources.

#include <string>

class PendingErrorMessageQueue;
class VornGuiBoundaryInterfaceForOxdGui;
class VornGuiControllerBoundaryForCommandSide;
class VornSettings;

class VornAppGuiBoundary {
public:
    // GUI requests, as the GUI controller numbers them.
    enum Request : int {
        kRequestStart = 0,
        kRequestStop = 1,
        kRequestEndInterruption = 2,
        kRequestCalibrateJump = 7,
        kRequestTakeSettingsLock = 16,
        kRequestReleaseSettingsApplying = 17,
        kRequestReleaseSettingsUnchanged = 18,
        kRequestCoreDump = 20,
        kRequestSelectCamera = 21,
    };

    virtual ~VornAppGuiBoundary() = default;

    virtual void PushRequest(int request) = 0;
    virtual void SetSettings(const VornSettings& settings) = 0;
    virtual void GetSettings(VornSettings& settings) = 0;
    virtual void SetSelectedCameraSerial(const std::string& serial) = 0;
    // 2: the probe calibration ended.
    virtual void PostProbeMonitorAnswer(int answer) = 0;
    // 0: the output protocol ended; 1: it started.
    virtual void PostProtocolRestarterAnswer(int answer) = 0;
    // Tells the dynamic-reference file monitor that its file changed while a
    // measurement runs (0), so that the measurement takes the file again.
    virtual void PostDynRefFileAnswer(int answer) = 0;
    virtual void PushPendingErrorMessage(const std::string& text) = 0;
    // The oldest message waiting for the main window, removed; false when
    // none waits.
    virtual bool TakePendingErrorMessage(std::string& text) = 0;
    virtual VornGuiControllerBoundaryForCommandSide* ForCommandSide() = 0;
    // What the automatic reference procedure's thread uses of the boundary,
    // and the queue its failures go to; null where the boundary has none.
    virtual VornGuiBoundaryInterfaceForOxdGui* ForOxdGui() { return nullptr; }
    virtual PendingErrorMessageQueue* PendingErrors() { return nullptr; }
};
