#pragma once
// Ostrel's only main window: the menu and the button bar that start and stop
// the calibrations, the nine LED indicators, the point counter, the three
// gauges of the origin calibration (spread of the tip positions, front and
// side angle) and the tip diameter. It owns the calibration session (the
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

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <QMainWindow>
#include <QString>

#include "probe_calibration/CalibrationState.h"
#include "probe_calibration/OstrelLinkIntake.h"
#include "probe_calibration/OstrelStartup.h"
#include "probe_calibration/ProbeCalibrationSession.h"

class QAction;
class QLabel;
class QProgressBar;
class QTimer;
class QToolBar;
class OstrelMonitor;

struct OstrelDialogOptions {
    std::string probePath;   // resolved
    int32_t tipNumber = 12;
    OstrelSettings settings;
    std::string channelBaseName = ZSharedMemoryCommunication::kDefaultBaseName;
    std::string agent = "Ostrel";   // who calibrated, stored with the tip
    // The button bar's saved layout (little-endian 32-bit command ids); the
    // default layout when empty.
    std::string toolbarLayout;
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
    void ImportProbe();
    // One pass of the 333 ms timer.
    void TimerPass();
    // Asks to save a changed calibrated probe, then stops the threads and
    // frees the probe. Runs once; the close event calls it.
    void CloseProbe();

    ProbeCalibrationSession& Session() { return m_session; }
    int32_t ActiveCommand() const { return m_private.command; }
    double GaugeValue(int gauge) const;       // 0 spread, 1 front angle, 2 side angle
    QString GaugeText(int gauge) const;
    QString PointCountText() const;
    bool LedShownVisible(int marker) const { return m_ledVisible[marker]; }
    double TipDiameter() const { return m_tipDiameter; }
    OstrelSettings CurrentSettings() const { return m_options.settings; }
    // The language the user chose in the Settings dialog (the one in force
    // until then); the program writes it to the language file as it ends,
    // and it takes effect at the next start.
    std::string Language() const { return m_options.language; }
    // Settings > Language: the Settings dialog, modal.
    void ChooseLanguage();

    // From the link thread.
    void OnConfirm() override;
    void OnAbort() override;
    void OnLinkFailed() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenu();
    void BuildButtonBar();
    QWidget* BuildDisplay();
    void ShowPointCount(int count);
    void ShowCriteria(double residual, double frontAngle, double sideAngle);
    void ResetCriteria();
    void SetLedIndicator(int marker, bool visible);
    void UpdateCommandStates();
    void ShowMonitorPose();
    void Message(const QString& text);
    // Runs the work on the GUI thread later; called on the link thread.
    template <class Work>
    void PostFromLinkThread(Work work);

    OstrelDialogOptions m_options;
    ProbeCalibrationSession m_session;
    CCalibrationExchange m_private;   // the window's copy of the shared record
    int m_shownPoints = -1;
    int m_selectedButton = 0;   // the button bar's button the probe button runs next
    double m_tipDiameter = 10.0;
    bool m_closed = false;
    std::atomic<bool> m_closing{false};

    QTimer* m_timer = nullptr;
    QToolBar* m_buttonBar = nullptr;
    QAction* m_origin = nullptr;
    QAction* m_directions[3] = {};
    QAction* m_save = nullptr;
    QAction* m_import = nullptr;
    QAction* m_monitorAction = nullptr;
    QLabel* m_leds[9] = {};
    bool m_ledVisible[9] = {};
    QLabel* m_pointCount = nullptr;
    QProgressBar* m_gauges[3] = {};
    QLabel* m_gaugeTexts[3] = {};
    QLabel* m_tipDiameterLabel = nullptr;
    OstrelMonitor* m_monitor = nullptr;   // a child window of this one
};
