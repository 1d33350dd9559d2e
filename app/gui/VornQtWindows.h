#pragma once
// The application object's windows in Qt: message boxes, the main window,
// the splash, the LED calibration's progress, the notice that the program's
// end waits for its companions, and the translation of the user's language. Made before the application object and destroyed after
// it; every call on the GUI thread except Wake.
//
//   VornQtWindows windows(programFolder);
//   options.wakeMainWindow = [&windows] { windows.Wake(); };
//   VornApp app(windows, ..., options);
//   windows.SetApp(&app);

#include <QObject>
#include <QPointer>
#include <QTranslator>
#include <atomic>
#include <memory>
#include <string>

#include "app/shell/VornAppWindows.h"

class AcquisitionWindowQtPort;
class CameraJumpDialog;
class QMessageBox;
class VornApp;
class VornMainWindow;

class VornQtWindows : public QObject, public VornAppWindows {
    Q_OBJECT
public:
    explicit VornQtWindows(std::string programFolder);
    ~VornQtWindows() override;

    void SetApp(VornApp* app) { m_app = app; }
    VornMainWindow* MainWindow() const { return m_mainWindow.get(); }

    // Any thread: a message waits for the main window.
    void Wake();
    // Any thread: the camera-jump thread's points changed.
    void CameraJumpChanged();
    CameraJumpDialog* JumpDialog() const { return m_jumpDialog.get(); }

    void ShowMessage(const std::string& caption, const std::string& text, Icon icon) override;
    bool AskYesNo(const std::string& caption, const std::string& text) override;
    double ScreenScaleFactor() override;
    bool LoadLanguage(const std::string& language) override;
    void CreateMainWindow() override;
    void ShowMainWindow() override;
    void ShowSplash(bool timed) override;
    void UpdateToolbar(ToolbarChange change) override;
    void SetWaitCursor(bool on) override;
    void RunLedCalibrationProgress(const std::function<bool()>& finished) override;
    void ShowCameraJumpDialog(bool show) override;
    bool IsCameraJumpDialogBusy() override;
    void ProcessEvents() override;
    void DestroyMainWindow() override;
    CompanionWait WaitForCompanions(const std::string& text, const std::function<bool()>& ended,
                                    uint32_t signalLimitMs) override;
    // The notice of WaitForCompanions while it shows, else null.
    QMessageBox* CompanionNotice() const { return m_companionNotice; }
    AcquisitionWindowPort* AutomaticReferenceWindows() override;

protected:
    bool event(QEvent* event) override;

private:
    std::string m_programFolder;
    VornApp* m_app = nullptr;
    std::unique_ptr<VornMainWindow> m_mainWindow;
    std::unique_ptr<CameraJumpDialog> m_jumpDialog;
    std::unique_ptr<QTranslator> m_translator;
    std::unique_ptr<AcquisitionWindowQtPort> m_referenceWindows;   // made on first use
    QMessageBox* m_companionNotice = nullptr;   // points to WaitForCompanions' own notice
    std::atomic<bool> m_drainScheduled{false};
    std::atomic<bool> m_jumpRefreshScheduled{false};
};
