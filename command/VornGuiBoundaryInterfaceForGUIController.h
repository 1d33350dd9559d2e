#pragma once
// What the GUI controller uses of the GUI boundary, and what the application
// object reaches through it: requests posted to the main window, the error
// texts for the toolbar, the queue of GUI command codes (VornGuiCommand), the
// boundary's copy of the settings and the camera the user selected. The
// application owns the boundary and outlives the command-processor thread.
// Any thread; PostRequest never waits, the queues take their own locks and
// the settings copy and the camera take the boundary's settings lock.

#include <string>

#include "worker_boundary/ZLockedList.h"

class PendingErrorMessageQueue;
class VornSettings;

// Kinds of PostRequest.
enum VornGuiControllerRequest : int {
    kGuiRequestOpenSettingsSheet = 0,  // parameter: 1 when the GUI controller has control
    kGuiRequestEnableToolbar = 1,      // parameter: 1 enable, 0 disable
    kGuiRequestDynamicReferenceChanged = 2,
    kGuiRequestSettingsChanged = 3,
};

class VornGuiBoundaryInterfaceForGUIController {
public:
    virtual ~VornGuiBoundaryInterfaceForGUIController() = default;
    // Other kinds post nothing.
    virtual void PostRequest(int kind, int parameter) = 0;
    virtual PendingErrorMessageQueue* GetPendingErrorMessages() = 0;
    virtual ZLockedList<int>& GetGuiCommandQueue() = 0;
    // Copies the boundary's settings into target; null is ignored.
    virtual void GetSettings(VornSettings* target) = 0;
    // Copies source into the boundary's settings; null is ignored.
    virtual void SetSettings(const VornSettings* source) = 0;
    // The serial number of the camera the user selected; empty before any.
    virtual std::string GetSelectedCamera() = 0;
};
