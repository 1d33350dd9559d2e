#pragma once
// Ostrel's only main window: the menu and the button bar that start and stop
// the calibrations, the display grid with the nine LED indicators, the point
// counter and the three gauges of the origin calibration (front and side
// angle, spread of the tip positions), and the tip diameter with its Edit
// button. It owns the calibration session (the
// probe and both worker threads), shows what the threads publish every
// 333 ms and stores the calibrated tip into the probe file Vorn named.
//
//   OstrelDialogOptions options;             // from the command line and settings file
//   OstrelMainDialog dialog(options);
//   dialog.Initialise();                     // probe, timer, threads
//   dialog.show();
//
// Everything runs on the GUI thread except the link sink's calls, which come
// from the link thread and only post to the GUI thread. Closing the window
// asks to save a changed calibrated probe, then stops the threads before the
// probe goes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QMainWindow>
#include <QString>

#include "probe_calibration/CalibrationState.h"
#include "probe_calibration/OstrelButtonBarLayout.h"
#include "probe_calibration/OstrelLinkIntake.h"
#include "probe_calibration/OstrelStartup.h"
#include "probe_calibration/ProbeCalibrationSession.h"

class QAction;
class QLabel;
class QTimer;
class QToolBar;
class OstrelButtonBarDialog;
class OstrelGrid;
class OstrelMonitor;

struct OstrelDialogOptions {
    std::string probePath;   // resolved
    int32_t tipNumber = 12;
    OstrelSettings settings;
    std::string channelBaseName = ZSharedMemoryCommunication::kDefaultBaseName;
    // The button bar's saved layout (little-endian 32-bit command ids, 0 for
    // a separator); all eight buttons when empty or unreadable.
    std::string toolbarLayout;
    // The key store where the customised layout is saved and read back on
    // Reset; empty: the layout is not saved.
    std::string keyStorePath;
    // The user-interface language in force, and the program's folder, where
    // its translations ("Ostrel <language>.qm") lie.
    std::string language = "english";
    std::string programFolder;
    // How messages and questions reach the user; tests answer them.
    std::function<void(const QString& text)> showMessage;
    std::function<bool(const QString& question)> askYesNo;
};

class OstrelMainDialog : public QMainWindow, public OstrelLinkSink {
    Q_OBJECT
public:
    explicit OstrelMainDialog(OstrelDialogOptions options, QWidget* parent = nullptr);
    ~OstrelMainDialog() override;

    // Reads the tip diameter, makes the probe, starts the timer and both
    // threads. False (the window stays, the message shown) when a thread
    // does not start.
    [[nodiscard]] bool Initialise();

    // The calibration commands: start when none runs, else stop.
    void OnCalibrate(int32_t command);
    // The probe button (Vorn's confirm): runs the button bar's selected
    // button (the first at start) and moves the selection on to the next
    // enabled one, except after starting a check button, which the next
    // press then stops. With the default bar the presses start and stop the
    // origin calibration, save (skipped while it is disabled) and exit.
    void ProbeButton();
    // Stores the tip; the reason is shown when it fails. True when stored.
    [[nodiscard]] bool SaveProbe();
    // Probe > Import: the probe takes the tip stored in the probe file, and a
    // box says so ("Ostrel - error" when the file does not read; nothing
    // when it holds no model of the tip). The boxes are modal.
    void ImportProbe();
    // One pass of the 333 ms timer.
    void TimerPass();
    // Asks to save a changed calibrated probe, then stops the threads and
    // frees the probe. Runs once; the close event calls it.
    void CloseProbe();

    ProbeCalibrationSession& Session() { return m_session; }
    int32_t ActiveCommand() const { return m_private.command; }
    double GaugeValue(int gauge) const;       // 0 front angle, 1 side angle, 2 spread
    QString GaugeText(int gauge) const;
    QString PointCountText() const;
    bool LedShownVisible(int marker) const;
    double TipDiameter() const { return m_tipDiameter; }
    QString TipDiameterText() const;
    OstrelSettings CurrentSettings() const { return m_options.settings; }
    // The language the user chose in the Settings dialog (the one in force
    // until then); the program writes it to the language file as it ends,
    // and it takes effect at the next start.
    std::string Language() const { return m_options.language; }
    // Settings > Language: the Settings dialog, modal.
    void ChooseLanguage();
    // The "Edit" button: the tip-diameter dialog, modal.
    void EditTipDiameter();
    // Help > About, modal.
    void ShowAbout();
    // Settings > Toolbar: the customisation dialog, wired to the bar: its
    // changes show at once, Reset reads the saved layout back, and closing
    // it saves the layout. The caller runs it (the command runs it modal).
    std::unique_ptr<OstrelButtonBarDialog> MakeButtonBarDialog();

    // The window's parts, for the ones who look at them. CommandAction:
    // the action of a button the bar can carry; null for any other command.
    QAction* CommandAction(uint32_t command) const;
    QToolBar* ButtonBar() const { return m_buttonBar; }
    OstrelMonitor* Monitor() const { return m_monitor; }
    OstrelGrid* Grid() const { return m_grid; }

    // From the link thread.
    void OnConfirm() override;
    void OnAbort() override;
    void OnLinkFailed() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildActions();
    void BuildMenu();
    void BuildButtonBar();
    void ApplyButtonLayout(const OstrelButtonBarLayout& layout);
    // The window keeps the size its parts need, the whole button bar included.
    void FitSize();
    QWidget* BuildDisplay();
    void ShowPointCount(int count);
    void ShowCriteria(double residual, double frontAngle, double sideAngle);
    void ResetCriteria();
    void SetLedIndicator(int marker, bool visible);
    void UpdateCommandStates();
    void ShowMonitorPose();
    void Message(const QString& text);
    // Runs the work on the GUI thread later; called on the link thread.
    void PostFromLinkThread(std::function<void()> work);

    OstrelDialogOptions m_options;
    ProbeCalibrationSession m_session;
    CCalibrationExchange m_private;   // the window's copy of the shared record
    int m_shownPoints = -1;
    int m_selectedButton = 0;   // the button bar's button the probe button runs next
    float m_tipDiameter = 10.0f;
    bool m_closed = false;
    bool m_probeButtonRunning = false;   // Vorn's confirm runs the probe button's action

    QTimer* m_timer = nullptr;
    QToolBar* m_buttonBar = nullptr;
    OstrelButtonBarLayout m_buttonLayout;   // what the button bar shows
    // The actions belong to the window; the menu and the bar show them.
    QAction* m_origin = nullptr;
    QAction* m_directions[3] = {};
    QAction* m_save = nullptr;
    QAction* m_import = nullptr;
    QAction* m_exit = nullptr;
    QAction* m_toolbar = nullptr;
    QAction* m_language = nullptr;
    QAction* m_monitorAction = nullptr;
    QAction* m_about = nullptr;
    QAction* m_noCommand = nullptr;   // the bar's button without command
    OstrelGrid* m_grid = nullptr;
    QLabel* m_tipDiameterLabel = nullptr;
    OstrelMonitor* m_monitor = nullptr;   // a child window of this one
};
