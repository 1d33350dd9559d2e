#include "app/gui/VornMainWindow.h"

#include <cstdlib>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "app/gui/testsupport/TestApplication.h"

#include "app/shell/AppShellRegistration.h"
#include "app/shell/VornApp.h"
#include "app/shell/VornAppControllerBoundary.h"
#include "command/CommandProcessorThread.h"
#include "core/testsupport/TempFolder.h"

namespace {

class QuietWindows : public VornAppWindows {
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

TEST(VornMainWindow, ShowsTheStateAndTheMessagesOfThreadsWithoutWindows)
{
    TestApplication();
    RegisterAppShellLibrary();
    TempFolder folder;
    QuietWindows windows;
    VornAppOptions options;
    options.programFolder = folder.Path();
    VornApp app(
        windows, [](VornGuiMessagePort* port) { return std::make_unique<VornAppControllerBoundary>(port); },
        [](VornApp&) { return std::unique_ptr<CommandSourceFactory>(); }, options);
    VornMainWindow window(app);

    app.GetGuiDocument().SetReportedState(1);
    app.GetGuiBoundary().PushPendingErrorMessage("The controller is not connected.");
    window.Refresh();
    EXPECT_EQ(window.MessageText(), "The controller is not connected.");
    const auto buttons = window.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_TRUE(buttons[0]->isEnabled());    // Start while idle
    EXPECT_FALSE(buttons[1]->isEnabled());   // Stop only while measuring
    buttons[0]->click();
    int request = -1;
    auto& boundary = static_cast<VornAppControllerBoundary&>(app.GetGuiBoundary());
    ASSERT_TRUE(boundary.Boundary().GetGuiCommandQueue().PopFront(request));
    EXPECT_EQ(request, 0);

    SaveScreenshot(window, "main window");

    // Posted messages reach the application as events of their number.
    app.GetGuiDocument().RequestCloseDialog(4);
    window.DrainPostedMessages();
    int answer = -1;
    ASSERT_TRUE(boundary.Boundary().GetNewTipAnswerQueue().PopFront(answer));
    EXPECT_EQ(answer, 2);
}

}  // namespace
