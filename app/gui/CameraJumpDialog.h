#pragma once
// The "Camera jump" dialog: the jump points of the selected camera with their
// residuals, New jump, Restart (delete all), Delete, Mark and Edit of the
// current point, the tolerance that scales the residual bar, and Return,
// which hands the jump to the worker and lets measuring go on. It shows what
// the camera-jump thread holds and queues the user's commands to it; the
// questions the thread leaves are asked here. Made hidden; the application
// shows it when the worker asks.

#include <QDialog>
#include <QIcon>
#include <cstdint>
#include <functional>

#include "core/Clock.h"

class CameraJumpThread;
class QEventLoop;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class VornAppGuiBoundary;
class VornGuiDocument;

class CameraJumpDialog : public QDialog {
    Q_OBJECT
public:
    // The waits for the worker's state end after kWorkerWaitMs on clock.
    CameraJumpDialog(CameraJumpThread& jump, VornGuiDocument& document, VornAppGuiBoundary& boundary,
                     Clock clock = {});
    ~CameraJumpDialog() override;

    bool IsBusy() const { return m_busy; }
    double Tolerance() const { return m_tolerance; }
    // A step of the up-down control: negative doubles the tolerance while it
    // is below 16 mm, positive halves it while it is above 0.01 mm.
    void StepTolerance(int step);
    // Shows what the thread holds and asks what it left; GUI thread.
    void Refresh();

    // The buttons, for tests.
    QPushButton* NewJumpButton() const { return m_newJump; }
    QPushButton* RestartButton() const { return m_restart; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* MarkButton() const { return m_mark; }
    QPushButton* EditButton() const { return m_edit; }
    QTreeWidget* List() const { return m_list; }

    // The longest wait for the worker to enter or leave the camera-jump
    // calibration.
    static constexpr int kWorkerWaitMs = 10000;

    // Waits until the worker reports a state that reached accepts, or until
    // kWorkerWaitMs have passed on the clock; the GUI's other events are
    // handled meanwhile, the user's input is held. Returns whether the state
    // was reached. The document wakes the wait when the worker's state changes.
    bool WaitForState(const std::function<bool(int)>& reached);

protected:
    void done(int result) override;
    void hideEvent(QHideEvent* event) override;

private:
    void OnNewJump();
    void OnRestart();
    void OnDelete();
    void OnMark();
    void OnEdit();
    void OnDoubleClick();
    bool CheckSelection();
    void AskQuestions();
    void UpdateButtons();
    void EndJumpCalibration();
    void StartJumpCalibration();
    // New jump and Restart hold the probe frames while they end and start
    // the jump calibration again.
    void HoldProbeFrames(bool hold);
    // The list's picture of a point's state; none for a state unknown.
    QIcon StateIcon(int32_t state) const;

    CameraJumpThread& m_jump;
    VornGuiDocument& m_document;
    VornAppGuiBoundary& m_boundary;
    QTreeWidget* m_list;
    QProgressBar* m_bar;
    QLabel* m_toleranceText;
    QPushButton* m_return;
    QPushButton* m_newJump;
    QPushButton* m_restart;
    QPushButton* m_delete;
    QPushButton* m_mark;
    QPushButton* m_edit;
    double m_tolerance = 1.0;
    bool m_busy = false;
    bool m_asking = false;
    uint64_t m_shownVersion = 0;
    size_t m_pointCount = 0;
    bool m_jumpMode = false;
    Clock m_clock;
    QEventLoop* m_waiting = nullptr;   // the running wait's loop, which a state change ends
    static constexpr int kStateCount = 3;
    QIcon m_stateIcons[kStateCount];    // by the points' states: not measured, measured, disabled
};
