#pragma once
// What the application object needs of its windows: message boxes, the main
// window and splash, the toolbar's refreshes, the wait cursor, the modal LED
// progress and the camera-jump dialog. The Qt side implements it; the
// application's tests record what it was asked. Every call comes on the GUI
// thread.

#include <cstdint>
#include <functional>
#include <string>

class AcquisitionWindowPort;

// The boxes' captions, strings 1045 and 1046 as every version showed them
// (two blanks before "Error").
inline constexpr const char* kVornErrorCaption = "Vorn -  Error";
inline constexpr const char* kVornWarningCaption = "Vorn - Warning";

class VornAppWindows {
public:
    enum class Icon { kInformation, kWarning, kError };
    enum class ToolbarChange {
        kRedrawState,              // the state shown
        kEnableToolbar,            // the buttons may be used
        kDynamicReferenceList,     // the dynamic-reference drop-down's entries
        kRebuildButtons,           // the enabled buttons changed
        kRebuildCameras,           // the camera drop-down's entries
    };

    virtual ~VornAppWindows() = default;

    // A modal box with an OK button; returns once the user closed it.
    virtual void ShowMessage(const std::string& caption, const std::string& text, Icon icon) = 0;
    // A modal question with Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
    // The larger of the display's horizontal and vertical dots per inch over
    // 96; 1.0 without a display.
    virtual double ScreenScaleFactor() = 0;
    // Installs the translation of the language found beside the program;
    // false when there is none.
    virtual bool LoadLanguage(const std::string& language) = 0;
    // The main window, made hidden; then shown.
    virtual void CreateMainWindow() = 0;
    virtual void ShowMainWindow() = 0;
    virtual void ShowSplash(bool timed) = 0;
    virtual void UpdateToolbar(ToolbarChange change) = 0;
    virtual void SetWaitCursor(bool on) = 0;
    // The LED calibration's progress, modal: returns once finished() is true
    // (the worker asked to close it), while the GUI thread's events go on.
    virtual void RunLedCalibrationProgress(const std::function<bool()>& finished) = 0;
    // Shows or hides the camera-jump dialog; busy while its New jump or
    // Restart runs.
    virtual void ShowCameraJumpDialog(bool show) = 0;
    virtual bool IsCameraJumpDialogBusy() = 0;
    // Lets the GUI thread handle what is waiting (the toolbar's redraw while
    // the threads start).
    virtual void ProcessEvents() = 0;
    virtual void DestroyMainWindow() = 0;
    // At the program's end, while companion programs still run: says so with
    // the text and waits as long as ended() is false while the GUI thread's
    // events go on. kEnded once ended() is true; kEndNow when the user (or
    // another end signal) asks not to wait any longer, and once
    // signalLimitMs have passed where an end signal ended the program;
    // kNobodyToAsk at once where nobody would see it (no display).
    enum class CompanionWait { kEnded, kEndNow, kNobodyToAsk };
    virtual CompanionWait WaitForCompanions(const std::string& text, const std::function<bool()>& ended,
                                            uint32_t signalLimitMs)
    {
        static_cast<void>(text);
        static_cast<void>(ended);
        static_cast<void>(signalLimitMs);
        return CompanionWait::kNobodyToAsk;
    }
    // The window side of the automatic reference procedure: its acquisition
    // window, results dialog and progress on the GUI thread, reached from the
    // procedure's thread. Null where there are no such windows.
    virtual AcquisitionWindowPort* AutomaticReferenceWindows() { return nullptr; }
};
