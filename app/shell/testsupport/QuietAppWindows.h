#pragma once
// Windows of an application object that show nothing and answer every
// question with yes, for tests that drive the program's own windows or none.

#include <functional>
#include <string>

#include "app/shell/VornAppWindows.h"

class QuietAppWindows : public VornAppWindows {
public:
    void ShowMessage(const std::string&, const std::string&, Icon) override {}
    bool AskYesNo(const std::string&, const std::string&) override { return true; }
    double ScreenScaleFactor() override { return 1.0; }
    bool LoadLanguage(const std::string&) override { return false; }
    void CreateMainWindow() override {}
    void ShowMainWindow() override {}
    void ShowSplash(bool) override {}
    void UpdateToolbar(ToolbarChange) override {}
    void SetWaitCursor(bool) override {}
    void RunLedCalibrationProgress(const std::function<bool()>&) override {}
    void ShowCameraJumpDialog(bool) override {}
    bool IsCameraJumpDialogBusy() override { return false; }
    void ProcessEvents() override {}
    void DestroyMainWindow() override {}
};
