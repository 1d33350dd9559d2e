/*
 * Shows the points of a camera jump and lets the user start, reset and edit it while a worker
 * measures. Points, names and residuals belong to the jump thread; Refresh takes a snapshot of
 * them, rebuilds the list when its version has changed, and then puts the thread's pending
 * questions to the user. User actions go back as calls on the jump thread, and changes of the
 * worker's state go out as requests through the boundary. A new jump or a reset is wrapped in a
 * stop and a restart of the calibration, each waited for in a nested event loop that the worker's
 * state reports wake.
 */
#include "app/gui/CameraJumpDialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "app/gui/VornIcons.h"
#include "app/shell/CameraJumpThread.h"
#include "app/shell/VornAppGuiBoundary.h"
#include "app/shell/VornAppWindows.h"
#include "app_data/VornThreadInterface.h"
#include "worker/VornGuiDocument.h"

namespace {

// The reported state while the jump calibration runs: stopping waits until the worker has left it,
// starting waits until it is reached.
constexpr int kCalibrateJumpState = 7;
// The list's state pictures, square.
constexpr int kStateIconSize = 20;
// Also ends the wait for a start, so a worker that fails does not hold the dialog for the full
// time limit.
constexpr int kErrorState = 2;

const char* StateText(int32_t state)
{
    switch (state) {
    case CameraJump::kMeasured: return "measured";
    case CameraJump::kDisabled: return "disabled";
    default: return "not measured";
    }
}

// The "Point info" dialog: the point's name and its coordinates in mm.
class PointInfoDialog : public QDialog {
public:
    PointInfoDialog(const QString& name, const CVector& position, QWidget* parent) : QDialog(parent)
    {
        setWindowTitle("Point info");
        m_name = new QLineEdit(name, this);
        auto* form = new QFormLayout(this);
        form->addRow("Name", m_name);
        const char* labels[] = {"X [mm]", "Y [mm]", "Z [mm]"};
        for (int axis = 0; axis < 3; ++axis) {
            m_axes[axis] = new QDoubleSpinBox(this);
            m_axes[axis]->setDecimals(4);
            // Decimals and range come before the value, because a spin box rounds and clamps as
            // the value is set. The default range of 0 to 99.99 would cut off negative and larger
            // coordinates.
            m_axes[axis]->setRange(-1e6, 1e6);
            // Shown with three decimals, as the point is read back.
            m_axes[axis]->setValue(QString::number(position[axis], 'f', 3).toDouble());
            form->addRow(labels[axis], m_axes[axis]);
        }
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        form->addRow(buttons);
    }
    // Latin-1 in both directions, matching how names are shown in the list; a character outside it
    // comes back as a question mark.
    std::string Name() const { return m_name->text().toLatin1().toStdString(); }
    CVector Position() const { return CVector(m_axes[0]->value(), m_axes[1]->value(), m_axes[2]->value()); }

private:
    QLineEdit* m_name;
    QDoubleSpinBox* m_axes[3];
};

}  // namespace

CameraJumpDialog::CameraJumpDialog(CameraJumpThread& jump, VornGuiDocument& document, VornAppGuiBoundary& boundary,
                                   Clock clock)
    : m_jump(jump), m_document(document), m_boundary(boundary), m_clock(std::move(clock))
{
    // On the worker's thread: only a queued wake for the GUI thread.
    m_document.SetReportedStateListener([this] {
        // m_waiting is read inside the queued call, so only the GUI thread touches it and it needs
        // no lock. A wake that arrives after the wait has ended finds null and does nothing.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_waiting != nullptr) m_waiting->quit();
            },
            Qt::QueuedConnection);
    });
    setWindowTitle("Camera jump");
    m_list = new QTreeWidget(this);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({"Point", "Residual [mm]"});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setSectionResizeMode(QHeaderView::Stretch);
    m_list->setMinimumSize(320, 220);
    m_list->setIconSize(QSize(kStateIconSize, kStateIconSize));
    // The pictures are drawn once and kept by state number, so rebuilding the list only looks them
    // up.
    for (int32_t state : {CameraJump::kNotMeasured, CameraJump::kMeasured, CameraJump::kDisabled}) {
        m_stateIcons[state] = QIcon(DrawJumpPointStateIcon(state, kStateIconSize));
    }

    m_return = new QPushButton("OK", this);
    m_return->setToolTip("Return");
    m_return->setDefault(true);
    m_newJump = new QPushButton("NEW JUMP", this);
    m_restart = new QPushButton("DELETE ALL", this);
    m_restart->setToolTip("Restart");
    m_delete = new QPushButton("&Delete\nPoint", this);
    m_delete->setToolTip("Delete a point");
    m_mark = new QPushButton("&Mark\nPoint", this);
    m_mark->setToolTip("Mark point");
    m_edit = new QPushButton("&Edit\nPoint", this);
    m_edit->setToolTip("Edit point");

    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    m_bar->setRange(0, static_cast<int>(m_tolerance * 100));
    m_toleranceText = new QLabel(this);
    // The up-down control: the arrows carry no text, their tooltips say what
    // they do to the tolerance shown beside them.
    auto* wider = new QToolButton(this);
    wider->setArrowType(Qt::UpArrow);
    wider->setToolTip("Double the tolerance");
    auto* narrower = new QToolButton(this);
    narrower->setArrowType(Qt::DownArrow);
    narrower->setToolTip("Halve the tolerance");

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_list, 0, 0, 6, 3);
    layout->addWidget(m_return, 0, 3);
    layout->addWidget(m_newJump, 1, 3);
    layout->addWidget(m_restart, 2, 3);
    layout->addWidget(m_delete, 3, 3);
    layout->addWidget(m_mark, 4, 3);
    layout->addWidget(m_edit, 5, 3);
    layout->addWidget(new QLabel("0 mm", this), 6, 0);
    layout->addWidget(m_bar, 6, 1);
    layout->addWidget(m_toleranceText, 6, 2);
    auto* steps = new QVBoxLayout;
    steps->setSpacing(0);
    steps->addWidget(wider);
    steps->addWidget(narrower);
    layout->addLayout(steps, 6, 3, Qt::AlignLeft);

    connect(m_return, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_newJump, &QPushButton::clicked, this, &CameraJumpDialog::OnNewJump);
    connect(m_restart, &QPushButton::clicked, this, &CameraJumpDialog::OnRestart);
    connect(m_delete, &QPushButton::clicked, this, &CameraJumpDialog::OnDelete);
    connect(m_mark, &QPushButton::clicked, this, &CameraJumpDialog::OnMark);
    connect(m_edit, &QPushButton::clicked, this, &CameraJumpDialog::OnEdit);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &CameraJumpDialog::OnDoubleClick);
    // The sign follows the step's effect on precision, not the arrow: up passes -1 and doubles the
    // tolerance, down passes 1 and halves it.
    connect(wider, &QToolButton::clicked, this, [this] { StepTolerance(-1); });
    connect(narrower, &QToolButton::clicked, this, [this] { StepTolerance(1); });
    // A step of 0 leaves the tolerance alone and only sets the bar's range and the label from it.
    StepTolerance(0);
    Refresh();
}

void CameraJumpDialog::StepTolerance(int step)
{
    // The limit is tested before the step, so 8 doubles to 16 and stops there.
    if (step < 0 && m_tolerance < 16.0) m_tolerance *= 2.0;
    if (step > 0 && m_tolerance > 0.01) m_tolerance /= 2.0;
    // The bar counts hundredths of a millimetre: a tolerance of 0.25 mm gives a range of 0 to 25.
    m_bar->setRange(0, static_cast<int>(m_tolerance * 100));
    m_toleranceText->setText(QString::asprintf("%.2f mm", m_tolerance));
    // Forgetting the shown version makes Refresh repaint although the points are unchanged, which
    // is needed to place the residual on the new range. This works as long as the view's own
    // version is not 0.
    m_shownVersion = 0;
    Refresh();
}

void CameraJumpDialog::Refresh()
{
    // Everything below reads this one snapshot, so points, names and the current index belong
    // together even if the thread moves on.
    const CameraJumpThread::View view = m_jump.GetView();
    if (view.version != m_shownVersion) {
        m_shownVersion = view.version;
        // The row is noted before clear() destroys the items. It is -1 when nothing was selected.
        const int selected = m_list->indexOfTopLevelItem(m_list->currentItem());
        m_list->clear();
        for (size_t i = 0; i < view.points.size(); ++i) {
            // The name list may be shorter than the point list; a point without a name gets an
            // empty first column.
            const std::string& name = i < view.names.size() ? view.names[i] : std::string();
            auto* item = new QTreeWidgetItem(m_list, {QString::fromLatin1(name.c_str()),
                                                      QString::fromLatin1(view.residuals[i].c_str())});
            item->setToolTip(0, StateText(view.points[i].state));
            item->setIcon(0, StateIcon(view.points[i].state));
        }
        // In jump mode the selection follows the point the thread is at; otherwise the user's row
        // is kept across the rebuild.
        const int current = view.jumpMode && view.current < view.points.size() ? static_cast<int>(view.current) : selected;
        // The kept row can be gone: with row 4 of five selected, deleting that point leaves rows 0
        // to 3 and nothing is selected.
        if (current >= 0 && current < m_list->topLevelItemCount()) {
            m_list->setCurrentItem(m_list->topLevelItem(current));
            m_list->scrollToItem(m_list->topLevelItem(current));
        }
        // A mean residual of 0.137 mm becomes 13. Larger values are capped at the maximum, because
        // a progress bar ignores a value outside its range and would keep showing the old one.
        m_bar->setValue(view.fitted ? std::min(m_bar->maximum(), static_cast<int>(view.meanResidual * 100)) : 0);
        // Kept for UpdateButtons, which also runs when no view is at hand.
        m_pointCount = view.points.size();
        m_jumpMode = view.jumpMode;
        UpdateButtons();
    }
    // Outside the version check on purpose: a question can be pending while the points are
    // unchanged.
    AskQuestions();
}

QIcon CameraJumpDialog::StateIcon(int32_t state) const
{
    return state >= 0 && state < kStateCount ? m_stateIcons[state] : QIcon();
}

void CameraJumpDialog::UpdateButtons()
{
    const bool some = m_pointCount > 0;
    // Three points is the same minimum that the "New jump not possible" message names.
    m_newJump->setEnabled(!m_jumpMode && m_pointCount >= 3);
    m_delete->setEnabled(!m_jumpMode && some);
    // Unlike deleting a single point, this stays available during a jump, even with an empty list.
    m_restart->setEnabled(m_jumpMode || some);
    m_mark->setEnabled(m_jumpMode || some);
    m_edit->setEnabled(m_jumpMode || some);
    m_return->setEnabled(true);
}

void CameraJumpDialog::AskQuestions()
{
    // A message box runs its own event loop, in which Refresh may be called again. The flag stops
    // a second box from opening over the first; questions that arrive meanwhile are picked up by
    // the loop below.
    if (m_asking) return;
    m_asking = true;
    for (auto question = m_jump.TakeQuestion(); question != CameraJumpThread::Question::kNone;
         question = m_jump.TakeQuestion()) {
        switch (question) {
        case CameraJumpThread::Question::kNewJumpNotPossible:
            QMessageBox::critical(this, kVornErrorCaption,
                                  "New jump not possible\nFirst measure at least 3 nominal points.");
            break;
        case CameraJumpThread::Question::kNoPointSelected:
            QMessageBox::warning(this, kVornWarningCaption,
                                 "No point selected to measure. \nSelect an unmeasured point first. \nThe current "
                                 "point will be discarded. ");
            break;
        case CameraJumpThread::Question::kAllPointsMeasured:
            QMessageBox::warning(this, kVornWarningCaption,
                                 "All jump points are already measured.\n The last point will be discarded.");
            break;
        case CameraJumpThread::Question::kReplaceMeasured:
            // Only Yes replaces the measurement; No and closing the box both answer false.
            m_jump.AnswerReplace(QMessageBox::question(this, kVornWarningCaption,
                                                       "This point was already measured.\nReplace with new "
                                                       "measurement?") == QMessageBox::Yes);
            break;
        case CameraJumpThread::Question::kNone:
            break;
        }
    }
    m_asking = false;
}

bool CameraJumpDialog::CheckSelection()
{
    if (m_list->currentItem() != nullptr) return true;
    QMessageBox::warning(this, kVornWarningCaption, "First select a point in the list.");
    return false;
}

CameraJumpDialog::~CameraJumpDialog()
{
    // The listener captures this dialog, so it is taken off before the members it uses go away.
    m_document.SetReportedStateListener({});
}

// Blocks the caller, but not the event loop, until the reported state satisfies the condition or
// the time limit runs out. Returns false on a timeout; the callers here carry on either way.
bool CameraJumpDialog::WaitForState(const std::function<bool(int)>& reached)
{
    // The worker answers within a few cycles; a bound keeps the dialog from
    // hanging on a worker that never does.
    const Clock::TimePoint start = m_clock.Now();
    QEventLoop loop;
    QTimer lookAgain;
    lookAgain.setSingleShot(true);
    QObject::connect(&lookAgain, &QTimer::timeout, &loop, &QEventLoop::quit);
    // A wait can start inside another one's event loop. The outer loop is remembered and put back
    // at the end, so later wakes reach it again.
    QEventLoop* const outer = m_waiting;
    // Set before the first look at the state. A change that comes between that look and exec() is
    // queued for this thread and is delivered once the loop runs, so the wake is not lost.
    m_waiting = &loop;
    bool done = reached(m_document.GetReportedState());
    while (!done) {
        // Counted from the fixed start, so repeated state changes that do not meet the condition
        // cannot stretch the wait beyond kWorkerWaitMs.
        const int64_t left = kWorkerWaitMs - m_clock.ElapsedMs(start);
        if (left <= 0) break;
        // The timer only brings the clock to mind again; the state's change
        // ends the loop at once.
        lookAgain.start(std::chrono::milliseconds(left));
        // Clicks and keys are held back during the wait, so the user cannot start a second action
        // halfway through the first. Qt delivers them afterwards.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        done = reached(m_document.GetReportedState());
    }
    m_waiting = outer;
    return done;
}

void CameraJumpDialog::EndJumpCalibration()
{
    // A worker in another state has nothing to end, so no request is pushed and there is no wait.
    if (m_document.GetReportedState() != kCalibrateJumpState) return;
    m_boundary.PushRequest(VornAppGuiBoundary::kRequestEndInterruption);
    WaitForState([](int state) { return state != kCalibrateJumpState; });
}

void CameraJumpDialog::StartJumpCalibration()
{
    m_boundary.PushRequest(VornAppGuiBoundary::kRequestCalibrateJump);
    WaitForState([](int state) { return state == kCalibrateJumpState || state == kErrorState; });
}

// The points are changed only between the end of the calibration and its new start. The probe
// frames are held back for the whole span and released last, once the calibration has been asked
// for again.
void CameraJumpDialog::OnNewJump()
{
    m_busy = true;
    HoldProbeFrames(true);
    EndJumpCalibration();
    m_jump.NewJump();
    StartJumpCalibration();
    HoldProbeFrames(false);
    m_busy = false;
}

void CameraJumpDialog::HoldProbeFrames(bool hold)
{
    // Between the end of the jump calibration and its new start the worker
    // may measure (the application's auto-start takes the end of an
    // interruption for its cue) and fills the probe-frame buffer with poses
    // the user never took. The buffer is not the dialog's meanwhile, and
    // whatever it holds once the calibration runs again is dropped, as when
    // the dialog is shown: emptied and given back in one step, so that the
    // jump thread never finds one of those poses to take as a point.
    if (hold) {
        VornThreadInterface::SetDialogReservation(0);
    } else {
        VornThreadInterface::ReserveProbeFramesForDialog();
    }
}

void CameraJumpDialog::OnRestart()
{
    // Asked before anything is stopped, so a refusal leaves the calibration and the points as they
    // were.
    if (QMessageBox::question(this, kVornWarningCaption, "Do you want to delete all the previously measured points ?") !=
        QMessageBox::Yes) {
        return;
    }
    m_busy = true;
    HoldProbeFrames(true);
    EndJumpCalibration();
    // The one step that differs from OnNewJump; the stop, restart and frame handling around it
    // must stay in the same order.
    m_jump.ResetJump();
    StartJumpCalibration();
    HoldProbeFrames(false);
    m_busy = false;
}

void CameraJumpDialog::OnDelete()
{
    if (!CheckSelection()) return;
    if (QMessageBox::question(this, kVornWarningCaption, "Are you sure you want to delete this point ?") !=
        QMessageBox::Yes) {
        return;
    }
    // Rows are built in point order, so the row number is the point's index. DeleteCurrentPoint
    // takes no index and acts on the thread's current point, hence the selection first.
    m_jump.SelectPoint(static_cast<size_t>(m_list->indexOfTopLevelItem(m_list->currentItem())));
    m_jump.DeleteCurrentPoint();
}

void CameraJumpDialog::OnMark()
{
    if (!CheckSelection()) return;
    m_jump.SelectPoint(static_cast<size_t>(m_list->indexOfTopLevelItem(m_list->currentItem())));
    m_jump.MarkCurrentPoint();
}

void CameraJumpDialog::OnEdit()
{
    if (!CheckSelection()) return;
    // Taken before the dialog opens, because the list may be rebuilt while it is up and the
    // current item would then be another object.
    const size_t index = static_cast<size_t>(m_list->indexOfTopLevelItem(m_list->currentItem()));
    const CameraJumpThread::View view = m_jump.GetView();
    const bool known = index < view.points.size();
    PointInfoDialog info(known && index < view.names.size() ? QString::fromLatin1(view.names[index].c_str()) : QString(),
                         known ? view.points[index].position : CVector(), this);
    // If the row had no matching point in the snapshot, the dialog opened with empty values and
    // its result is dropped even on OK.
    if (info.exec() != QDialog::Accepted || !known) return;
    m_jump.SelectPoint(index);
    m_jump.EditCurrentPoint(info.Name(), info.Position());
}

void CameraJumpDialog::OnDoubleClick()
{
    const int selected = m_list->indexOfTopLevelItem(m_list->currentItem());
    // Without a current item the first point is chosen.
    m_jump.SelectPoint(selected >= 0 ? static_cast<size_t>(selected) : 0);
}

void CameraJumpDialog::done(int result)
{
    // Return and Escape alike: the jump goes to the worker, measuring goes on.
    m_busy = false;
    // The jump is finished before the calibration is ended, and the request to start comes last,
    // after the worker has left the calibration or the wait has run out.
    m_jump.FinishJump();
    EndJumpCalibration();
    m_boundary.PushRequest(VornAppGuiBoundary::kRequestStart);
    QDialog::done(result);
}

void CameraJumpDialog::hideEvent(QHideEvent* event)
{
    // Covers a dialog that is hidden without passing through done(). The buttons are set from the
    // last point count and jump mode that Refresh stored.
    m_busy = false;
    UpdateButtons();
    QDialog::hideEvent(event);
}
