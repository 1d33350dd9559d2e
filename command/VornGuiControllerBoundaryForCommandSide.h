#pragma once
// What the command-processor thread uses of the boundary between itself and
// the GUI thread: the interfaces it hands to the sources it creates, and the
// queue of pending error messages that the main window shows. The
// application owns the boundary; it outlives the command-processor thread.
// PushPendingErrorMessage may be called from any thread.

#include <string>

class VornGuiBoundaryInterfaceForProbeMonitor;
class VornGuiBoundaryInterfaceForProtocolRestarter;
class VornGuiBoundaryInterfaceForGUIController;
class VornGuiBoundaryInterfaceForDynRefFileMonitor;
class VornGuiBoundaryInterfaceForDovanMonitor;

class VornGuiControllerBoundaryForCommandSide {
public:
    virtual ~VornGuiControllerBoundaryForCommandSide() = default;

    virtual VornGuiBoundaryInterfaceForProbeMonitor* GetInterfaceForProbeMonitor() = 0;
    virtual VornGuiBoundaryInterfaceForProtocolRestarter* GetInterfaceForProtocolRestarter() = 0;
    virtual VornGuiBoundaryInterfaceForGUIController* GetInterfaceForGUIController() = 0;
    virtual VornGuiBoundaryInterfaceForDynRefFileMonitor* GetInterfaceForDynRefFileMonitor() = 0;
    virtual VornGuiBoundaryInterfaceForDovanMonitor* GetInterfaceForDovanMonitor() = 0;

    // Appends a copy of the text to the messages waiting for the main window.
    virtual void PushPendingErrorMessage(const std::string& text) = 0;
};
