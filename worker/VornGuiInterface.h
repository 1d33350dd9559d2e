#pragma once
// What the GUI thread reads of the worker's status: the main window and the
// toolbar window call these whenever they refresh, and the main window takes
// the queued requests when a posted message tells it one is waiting
// (worker/VornGuiMessagePort.h). VornGuiDocument implements it.
//
// Every operation takes the document's lock for its whole length and writes
// its outputs inside it; the GUI thread may call any of them at any time.

#include <string>

class VornGuiInterface {
public:
    virtual ~VornGuiInterface() = default;

    // The worker state as reported to the command side, 0 to 8.
    virtual int GetReportedState() = 0;
    // Whether status indication 2 (dynamic reference active) is on or flashing.
    virtual void GetGuiFeedback2(bool& active) = 0;
    // Status indication 0: the camera jump is in force.
    virtual void GetGuiFeedback0(bool& active) = 0;
    // Status indication 6 (image mode) and the image-mode trigger flag.
    virtual void GetGuiFeedback6(bool& active, bool& imageModeTrigger) = 0;
    virtual void GetGuiFeedback5(bool& active) = 0;
    // Status indication 1: pre-touch point mode.
    virtual void GetGuiFeedback1(bool& active) = 0;
    // The progress of the dynamic-reference initialisation's dialog.
    virtual void GetProgressValue(int& value) = 0;
    // Status indication 3 (workpiece temperature compensation), with whether
    // the temperature is estimated from the dynamic reference and its value.
    virtual void GetGuiFeedback3(bool& active, bool& estimateFromDynRef, float& workpieceTemperature) = 0;
    // The highest message number in its on phase or held; 0 for none.
    virtual void GetCurrentMessageIndication(int& number) = 0;
    // Bit 0 to 12 of the toolbar enable set; false for any other number.
    virtual void IsToolbarCommandEnabled(int bit, bool& enabled) = 0;
    // The oldest program launch request, removed; both texts empty for none.
    virtual void TakeLaunchRequest(std::string& programPath, std::string& arguments) = 0;
    // The oldest request to end the companion of the latest launch, removed:
    // its program path; empty for none.
    virtual void TakeEndRequest(std::string& programPath) = 0;
    // The oldest dialog number to open, removed; 0 for none.
    virtual void TakeOpenDialogRequest(int& dialog) = 0;
    // The oldest dialog number to close, removed; 0 for none.
    virtual void TakeCloseDialogRequest(int& dialog) = 0;
    virtual void IsToolbarShown(bool& shown) = 0;
    // The oldest notification, removed; false, outputs untouched, for none.
    [[nodiscard]] virtual bool TakeNotification(int& code, std::string& text) = 0;
    // While set, probe buttons go to the main window instead of the command side.
    virtual void SetProbeButtonCapture(bool capture) = 0;
};
