/*
 * Builds a dialog of lamps, gauges, buttons and an optional 3D view, and keeps it in step with a
 * measurement that moves from target to target. The setters store values or raise a flag, so they
 * must run before the UpdateDisplay call that is to show them. UpdateDisplay turns the measured
 * poses by the camera orientation, sends them to the viewer as encoded channel groups and then
 * brings message and gauges up to date. Camera orientation and target marker are sent only when
 * flagged as changed. One timer drives the refresh hook, another ends the completion message.
 * Cancel, Escape and the close box all meet in OnCancel, which asks the cancel callback before
 * hiding.
 */
#include "app/gui/CAqcuisitionWindowDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <utility>

#include "app/gui/ByteText.h"
#include "app/gui/StatusColourQt.h"
#include "app/gui/WindowPlacementQt.h"
#include "app/gui/ZLedIndicatorsWnd.h"
#include "app/gui/cDrawMessageWindow.h"
#include "app/gui/cPieCtrlWnd.h"
#include "app/shell/AcquisitionStatusDisplays.h"
#include "app/shell/AcquisitionWindowGeometry.h"
#include "archive/ZValueEncoding.h"
#include "core/DebugOutput.h"
#include "core/Status.h"

namespace {

constexpr int kRefreshMs = 100;
// The section of the window's placement, spelt as the Windows program's registry key.
constexpr const char* kAcquisitionWindowSection = "Aqcuisition Window";
// The order must match m_ledValues: UpdateDisplay colours lamp i from LED value i, so label i has
// to name that same LED.
constexpr const char* kLedLabels[6] = {"X1", "X2", "D1", "D2", "Z1", "Z2"};

// The caller owns the result. The channel groups hold bare pointers, so the owner has to live
// until SendGroup returns.
std::unique_ptr<ZValue6D> FrameValue(const Frame& frame, int status)
{
    auto value = std::make_unique<ZValue6D>();
    value->SetValue(frame);
    value->SetStatus(status);
    return value;
}

}  // namespace

CAqcuisitionWindowDlg::CAqcuisitionWindowDlg(const std::string& tablePath, const std::string& programFolder,
                                             std::string keyStorePath, QWidget* parent)
    : QDialog(parent), m_keyStorePath(std::move(keyStorePath))
{
    setWindowTitle("Initializing...");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    BuildLayout(tablePath, programFolder);

    // The timer runs from construction on, before SetHooks may have been called; until then a tick
    // only repaints.
    m_refreshTimer.setInterval(kRefreshMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] { RefreshTick(); });
    m_completeTimer.setSingleShot(true);
    connect(&m_completeTimer, &QTimer::timeout, this, [this] { CompleteMessageTick(); });

    m_placementRestored =
        RestoreWindowPlacement(*this, m_keyStorePath, kAcquisitionWindowSection, PlacementRestore::kWithState);
    SetCameraOrientation(0);
    NextViewpoint();
    m_refreshTimer.start();
    // Comes after BuildLayout because it works on the children that exist at that moment. The
    // window stays without input until the owner enables it.
    EnableWindowInput(false);
}

CAqcuisitionWindowDlg::~CAqcuisitionWindowDlg()
{
    // A window that was never shown would otherwise overwrite the remembered placement with one
    // the user never chose.
    if (m_shown) SaveWindowPlacement(*this, m_keyStorePath, kAcquisitionWindowSection);
}

void CAqcuisitionWindowDlg::BuildLayout(const std::string& tablePath, const std::string& programFolder)
{
    m_message = new cDrawMessageWindow(this);
    m_message->setMinimumHeight(22);
    m_sampleBar = new QProgressBar(this);
    m_sampleBar->setTextVisible(false);
    m_sampleBar->setRange(0, 1);
    m_sampleBar->setValue(0);
    m_sampleBar->setMaximumHeight(16);

    m_viewerHolder = new QWidget(this);
    m_viewerHolder->setMinimumSize(320, 240);
    auto* holderLayout = new QVBoxLayout(m_viewerHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    // The holder must exist first, as it is the parent handed to the viewer. Whether this succeeds
    // decides HasViewer, and with it whether SendGroup and NextViewpoint do anything later.
    if (m_viewer.Create(tablePath, programFolder, m_viewerHolder)) {
        m_viewer.DisableNavigationControls_v1();
        m_viewer.DisableContextMenu_v1();
        m_viewer.DisableMouseNavigation_v2();
        m_viewer.SetMeaningfulThreshold(55.0f);
        m_viewer.SetNominalThreshold(0.0f);
    } else {
        // No viewer control installed: the check works without the 3D view.
        m_noViewer = new QLabel("No 3D view: the viewer control is not installed.", m_viewerHolder);
        m_noViewer->setAlignment(Qt::AlignCenter);
        m_noViewer->setWordWrap(true);
        m_noViewer->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        holderLayout->addWidget(m_noViewer);
    }

    m_distanceGauge = new QProgressBar(this);
    m_distanceGauge->setOrientation(Qt::Vertical);
    m_distanceGauge->setTextVisible(false);
    // QProgressBar ignores a value outside its range, so positions from DistanceGaugePosition must
    // stay within 0 to 1000 for the gauge to follow them.
    m_distanceGauge->setRange(0, 1000);
    m_distanceGauge->setValue(0);
    m_distanceGauge->setFixedWidth(70);
    SetProgressBarColour(*m_distanceGauge, kStatusRed);

    m_angleGauge = new cPieCtrlWnd(this);
    m_angleGauge->SetFullCircle(false);
    m_angleGauge->SetValueColour(ToQColor(kStatusRed));
    m_angleGauge->SetRestColour(ToQColor(kGaugeRest));
    m_angleGauge->SetPercent(m_anglePercent);
    m_angleGauge->setFixedSize(70, 35);

    m_leds = new ZLedIndicatorsWnd(this);
    m_leds->setMinimumSize(240, 40);
    for (int i = 0; i < 6; ++i) m_leds->SetLedLabel(i, kLedLabels[i], false);

    m_rotateButton = new QPushButton("Rotate Camera", this);
    m_viewpointButton = new QPushButton("Switch Viewpoint", this);
    m_skipButton = new QPushButton("Skip Position", this);
    m_cancelButton = new QPushButton("Cancel", this);
    // Push buttons in a QDialog are auto-default, so without this Enter could press one of them
    // although accept does nothing.
    for (QPushButton* button : {m_rotateButton, m_viewpointButton, m_skipButton, m_cancelButton})
        button->setAutoDefault(false);
    connect(m_rotateButton, &QPushButton::clicked, this, [this] { OnRotate(); });
    connect(m_viewpointButton, &QPushButton::clicked, this, [this] { NextViewpoint(); });
    connect(m_skipButton, &QPushButton::clicked, this, [this] { OnSkip(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { reject(); });
    // Escape reaches the window even while the 3D view has the focus.
    auto* escape = new QShortcut(Qt::Key_Escape, this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] { reject(); });

    // Two columns: message and sample bar span both, the 3D view fills rows 2 and 3 beside the two
    // gauges, and the lamps and buttons sit in row 4. The stretch factors give spare room to the
    // view.
    auto* layout = new QGridLayout(this);
    layout->addWidget(m_message, 0, 0, 1, 2);
    layout->addWidget(m_sampleBar, 1, 0, 1, 2);
    layout->addWidget(m_viewerHolder, 2, 0, 2, 1);
    layout->addWidget(m_distanceGauge, 2, 1, Qt::AlignHCenter);
    layout->addWidget(m_angleGauge, 3, 1, Qt::AlignCenter);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_leds, 1);
    auto* viewButtons = new QVBoxLayout;
    viewButtons->addWidget(m_rotateButton);
    viewButtons->addWidget(m_viewpointButton);
    bottom->addLayout(viewButtons);
    layout->addLayout(bottom, 4, 0);
    auto* procedureButtons = new QVBoxLayout;
    procedureButtons->addWidget(m_skipButton);
    procedureButtons->addWidget(m_cancelButton);
    layout->addLayout(procedureButtons, 4, 1);
    layout->setRowStretch(2, 1);
    layout->setColumnStretch(0, 1);
}

void CAqcuisitionWindowDlg::SetHooks(std::function<void()> destroyed, std::function<void()> refresh)
{
    m_destroyed = std::move(destroyed);
    m_refresh = std::move(refresh);
}

void CAqcuisitionWindowDlg::ShowAcuisitionWindow(bool show)
{
    if (show) {
        // A remembered placement holds whether the window was maximised.
        if (m_placementRestored) {
            this->show();
        } else {
            showMaximized();
        }
        m_shown = true;
        raise();
    } else {
        hide();
    }
    DebugLine(std::string("ShowAcuisitionWindow() ") + (show ? " OK - window shown\n" : " OK - window hidden\n"));
}

// Returns false for an empty list or a bad axis, but keeps the targets read before it. With four
// positions and a zero axis in the third, m_targets holds two frames while m_targetCount is 4, so
// an index must be checked against both.
bool CAqcuisitionWindowDlg::SetTargetPositions(const std::vector<OxdTargetPositionID>& positions)
{
    m_targets.clear();
    m_targetTypes.clear();
    m_targetCount = static_cast<int>(positions.size());
    bool usable = true;
    for (const OxdTargetPositionID& position : positions) {
        Frame frame;
        // A zero axis ends the list; the count stays as given, and every use
        // of a target checks the list it holds.
        if (!MakeOxdTargetFrame(position, frame)) {
            usable = false;
            break;
        }
        m_targets.push_back(frame);
        m_targetTypes.push_back(OxdTargetType(position.m_id));
    }
    // The target already current (the first, before any was set) shows its
    // own LED pair.
    TakeCurrentTargetType();
    m_targetChanged = true;
    return usable && !m_targets.empty();
}

bool CAqcuisitionWindowDlg::SetVisualisationXML(const std::string& description)
{
    if (description.empty() || !HasViewer()) return false;
    std::string text = description;
    std::string annotated = description;
    std::string neededGroups(1, '\0');
    BestEffort(m_viewer.InitializeViewer_v1(text, annotated, neededGroups));
    // Starting from -1 makes NextViewpoint choose viewpoint 0 for the new scene: (-1 + 3) % 2 = 0.
    // The true returned below does not depend on what the viewer answered.
    m_viewpoint = -1;
    NextViewpoint();
    return true;
}

void CAqcuisitionWindowDlg::SetTitleText(const std::string& text)
{
    setWindowTitle("Dovan-" + QStringFromBytes(text).toUpper());
}

void CAqcuisitionWindowDlg::SetCameraOrientation(int32_t index)
{
    if (index < 0) {
        DebugLine("SetCameraOrientation() - This can not be true\n");
        index = 0;
    }
    // Wraps after four orientations, so index 3 plus one turn gives 0. The flag only marks the
    // change; the next UpdateDisplay sends it.
    m_orientationIndex = index % 4;
    m_orientation = CameraOrientationFrame(m_orientationIndex);
    m_orientationChanged = true;
}

void CAqcuisitionWindowDlg::EnableRotateCamera(bool enable)
{
    m_rotateButton->setEnabled(enable);
}

void CAqcuisitionWindowDlg::EnableSkipPosition(bool enable)
{
    m_skipButton->setEnabled(enable);
}

void CAqcuisitionWindowDlg::SetVolumeSize(float x, float y, float z)
{
    m_volume = {x, y, z};
    // Keeps the viewpoint the user chose, now for the new volume.
    if (HasViewer()) --m_viewpoint;
    // The step back and the step forward cancel out: viewpoint 1 goes to 0 and then (0 + 3) % 2 =
    // 1, viewpoint 0 goes to -1 and then back to 0. Without a viewer NextViewpoint leaves the
    // index alone, so the step back is skipped too, or the index would drift downwards.
    NextViewpoint();
}

// Copies the poses, so the caller's values may go afterwards. Null pointers and values of another
// type are dropped, and UpdateDisplay sends LED frames only when exactly six remain; one dropped
// out of six turns that group off.
void CAqcuisitionWindowDlg::SetLedFrames(const std::vector<const ZValue*>& frames)
{
    m_ledFrames.clear();
    for (const ZValue* frame : frames) {
        const auto* pose = dynamic_cast<const ZValue6D*>(frame);
        if (pose != nullptr) m_ledFrames.push_back(std::make_unique<ZValue6D>(*pose));
    }
}

void CAqcuisitionWindowDlg::EnableWindowInput(bool enable)
{
    m_inputEnabled = enable;
    // Sets every direct child, the rotate and skip buttons included, so EnableRotateCamera and
    // EnableSkipPosition must be called after this to have a lasting effect. The Escape shortcut
    // is no widget and stays active, which is why reject tests m_inputEnabled itself.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->setEnabled(enable);
}

void CAqcuisitionWindowDlg::SetCurrentTarget(int32_t index)
{
    // Setting the same index again must not clear m_completeTold, or a completion already
    // announced would beep a second time.
    if (index == m_currentTarget) return;
    m_currentTarget = index;
    m_completeTold = false;
    TakeCurrentTargetType();
    m_targetChanged = true;
    update();
}

void CAqcuisitionWindowDlg::TakeCurrentTargetType()
{
    // An index outside the list is allowed and gives type 0. The list may be shorter than
    // m_targetCount, so its own size is what counts here.
    const bool known = m_currentTarget >= 0 && m_currentTarget < static_cast<int>(m_targetTypes.size());
    m_currentType = known ? m_targetTypes[static_cast<size_t>(m_currentTarget)] : 0;
}

void CAqcuisitionWindowDlg::SetAtTarget(bool atTarget)
{
    m_atTarget = atTarget;
    m_targetChanged = true;
}

void CAqcuisitionWindowDlg::RefreshTick()
{
    m_leds->update();
    if (m_refresh) m_refresh();
    update();
}

void CAqcuisitionWindowDlg::CompleteMessageTick()
{
    // UpdatePositionMessage takes a running timer as a reason to hold the old text. Stopping it
    // first lets the measuring text return, also when this is called before the time has run out.
    m_completeTimer.stop();
    UpdatePositionMessage(false);
    update();
}

// Encodes the values with their status under the slot's name and id. An encoder result other than
// 0, or an empty buffer, sends nothing.
void CAqcuisitionWindowDlg::SendGroup(const Slot& slot, const std::vector<ZValue*>& values)
{
    if (!HasViewer()) return;
    const uint8_t* bytes = nullptr;
    uint16_t size = 0;
    if (m_encoder.EncodeChannelgroup(kValueFieldPayload | kValueFieldStatus, slot.name, slot.id, &values, &bytes,
                                     &size) == 0 &&
        size > 0) {
        BestEffort(m_viewer.SendChannels_v1(std::vector<uint8_t>(bytes, bytes + size)));
    }
    // Runs after a failed encoding as well. The bytes were copied into a vector of their own for
    // sending, so the buffer is released only after that copy.
    m_encoder.ReleaseBuffer();
}

void CAqcuisitionWindowDlg::UpdateDisplay(const ZAutoDovanData& data)
{
    if (m_orientationChanged) {
        m_orientationChanged = false;
        ZValue6D orientation;
        orientation.SetValue(m_orientation);
        orientation.SetStatus(0);
        SendGroup(m_cameraSlot, {&orientation, &orientation});
        // The target marker is turned by the camera orientation too, so it has to be sent again
        // whenever that changes.
        m_targetChanged = true;
    }

    // The viewer works in metres, turned by the camera orientation.
    Frame pose = data.m_barValue.GetValue();
    // Only the translation column is scaled, 1500 becoming 1.5; the rotation has no unit. Scaling
    // comes before the orientation is applied.
    for (int row = 0; row < 3; ++row) pose(row, 3) *= 0.001;
    const Frame shownPose = m_orientation.Compose(pose);
    const bool withFrames = m_ledFrames.size() == 6;

    // Owns the values whose bare pointers fill the two groups, and must outlive both SendGroup
    // calls. When it grows, only the owning pointers move, not the values, so the bare pointers
    // stay valid.
    std::vector<std::unique_ptr<ZValue>> kept;
    std::vector<ZValue*> barGroup;
    std::vector<ZValue*> frameGroup;
    for (int i = 0; i < 6; ++i) {
        const ZValue3D& led = data.m_ledValues[i];
        const Vector point = led.GetValue();
        const Vector shownPoint(
            m_orientation.Transform(Vector(point[0] / 1000.0, point[1] / 1000.0, point[2] / 1000.0, 1.0)), 0);
        m_leds->SetLedColour(i, LedStatusColour(led.GetStatus()), false);
        // The scene routes every object, the LEDs too, as a pose: a point on
        // such a channel stopped the viewer's decoding of the group there,
        // and the bar after the six LEDs never moved. The LED goes as the
        // shown bar's turn at the LED's point.
        Frame ledPose = shownPose;
        for (int row = 0; row < 3; ++row) ledPose(row, 3) = shownPoint[row];
        auto shownLed = FrameValue(ledPose, led.GetStatus());
        barGroup.push_back(shownLed.get());
        kept.push_back(std::move(shownLed));
        // The LED's own frame is applied after the shown bar pose, so it is taken relative to the
        // bar and turns with it.
        if (withFrames) {
            auto frame = FrameValue(shownPose.Compose(m_ledFrames[static_cast<size_t>(i)]->GetValue()), led.GetStatus());
            frameGroup.push_back(frame.get());
            kept.push_back(std::move(frame));
        }
    }
    // Copying the measured value keeps the bar's status; only the pose is replaced. The bar goes
    // last, after the six LEDs, as the seventh value of its group.
    auto bar = std::make_unique<ZValue6D>(data.m_barValue);
    bar->SetValue(shownPose);
    barGroup.push_back(bar.get());
    kept.push_back(std::move(bar));
    SendGroup(m_barSlot, barGroup);
    if (withFrames) SendGroup(m_ledFrameSlot, frameGroup);

    m_leds->SetHighlightedPair(m_currentType, true);

    // The flag is cleared only inside this block, so a change made while the index is out of range
    // waits until a usable target is current.
    if (m_currentTarget >= 0 && m_currentTarget < m_targetCount &&
        m_currentTarget < static_cast<int>(m_targets.size()) && m_targetChanged) {
        // The lower limit of 1 avoids the range 0 to 0, which QProgressBar shows as a busy
        // indicator. A new sample count from SetRequiredSamples reaches the bar's range only here,
        // when the marker is next sent.
        m_sampleBar->setRange(0, std::max(1, m_requiredSamples));
        const Frame target = m_orientation.Compose(m_targets[static_cast<size_t>(m_currentTarget)]);
        // The marker of a bar at its target differs from the one it must reach.
        auto away = FrameValue(target, m_atTarget ? kValueStatusUnset : 0);
        // Both markers share one pose and swap status: at the target the first is unset and the
        // second has 0, otherwise the reverse. Their order in the group must stay fixed.
        auto reached = FrameValue(target, m_atTarget ? 0 : kValueStatusUnset);
        SendGroup(m_targetSlot, {away.get(), reached.get()});
        m_targetChanged = false;
    }

    // A target's position is complete once its last sample came; the window
    // tells it once, however often that state is shown again.
    const bool complete = IsPositionComplete(m_sampleCounter, m_requiredSamples);
    UpdatePositionMessage(complete && !m_completeTold);
    // Stored on every update, so a count that falls back below complete allows the next completion
    // to be announced.
    m_completeTold = complete;
    UpdateGauges();
    if (m_currentTarget > 0) m_rotateButton->setEnabled(false);
}

void CAqcuisitionWindowDlg::UpdatePositionMessage(bool complete)
{
    // With 10 samples required the bar shows 0 to 9. A count of 10 is not written; the completion
    // branch puts the bar back to 0 instead.
    if (m_sampleCounter >= 0 && m_sampleCounter < m_requiredSamples) m_sampleBar->setValue(m_sampleCounter);
    if (complete) {
        QApplication::beep();
        m_sampleBar->setValue(0);
        // A negative time keeps the message until the next complete call.
        m_completeTimer.start(m_completeMessageTime >= 0 ? m_completeMessageTime : INT_MAX);
    }
    // While the timer runs, the completion text stays and the measuring text is held back. Indices
    // start at 0, so target 2 reads as position 3.
    if (m_completeTimer.isActive()) {
        if (complete && m_currentTarget >= 0 && m_currentTarget <= m_targetCount) {
            m_message->SetText("Position " + std::to_string(m_currentTarget + 1) + " complete");
        }
    } else if (m_currentTarget >= 0 && m_currentTarget < m_targetCount) {
        m_message->SetText("Measuring position " + std::to_string(m_currentTarget + 1) + " of " +
                           std::to_string(m_targetCount) + "...");
    }
    // Paints at once instead of waiting for the event loop, so the new text is visible before this
    // returns.
    m_message->repaint();
}

void CAqcuisitionWindowDlg::UpdateGauges()
{
    // Bit 0 stands for the distance and bit 1 for the angle: a value of 2 passes false for the
    // distance gauge and true for the angle gauge.
    SetProgressBarColour(*m_distanceGauge, GaugeColour((m_toleranceBits & 1) != 0, m_nearFlag != 0));
    // The previous position goes into the calculation, so the result must be stored for the next
    // update. An invalid distance arrives here as -1.0, as SetDistance stores it.
    m_distancePosition = DistanceGaugePosition(m_distance, m_distancePosition);
    m_distanceGauge->setValue(m_distancePosition);
    m_angleGauge->SetValueColour(ToQColor(GaugeColour((m_toleranceBits & 2) != 0, m_nearFlag != 0)));
    m_anglePercent = AngleGaugePercent(m_angle, m_anglePercent);
    m_angleGauge->SetPercent(m_anglePercent);
}

void CAqcuisitionWindowDlg::NextViewpoint()
{
    if (!HasViewer()) return;
    // Switches between 0 and 1: 0 gives 3 % 2 = 1 and 1 gives 4 % 2 = 0. Adding 3 rather than 1
    // gives the same switch and keeps the sum positive from the starting value -1.
    m_viewpoint = (m_viewpoint + 3) % 2;
    ViewerCameraTexts t = ComputeViewpointCamera(m_viewpoint, m_volume[0], m_volume[1], m_volume[2]);
    BestEffort(m_viewer.SetCameraPosition_v1(t.position, t.orientation, t.nearDistance, t.farDistance,
                                             t.focalDistance, t.zoomfactor));
}

void CAqcuisitionWindowDlg::OnRotate()
{
    if (!m_inputEnabled) return;
    SetCameraOrientation(m_orientationIndex + 1);
    // Called after the index has changed, so the callback receives the new, already wrapped
    // orientation.
    if (m_rotate) m_rotate(m_orientationIndex);
}

void CAqcuisitionWindowDlg::OnSkip()
{
    if (!m_inputEnabled) return;
    // Skipping the last target leaves nothing to measure, so it counts as a cancel unless
    // m_skipOnLastPosition allows it. With six targets this concerns index 5.
    if (m_currentTarget == m_targetCount - 1 && !m_skipOnLastPosition) {
        OnCancel();
        return;
    }
    if (m_skip) m_skip();
}

// Does not call QDialog::reject, since the cancel callback may refuse and the window must then
// stay open.
void CAqcuisitionWindowDlg::reject()
{
    if (m_inputEnabled) OnCancel();
}

void CAqcuisitionWindowDlg::closeEvent(QCloseEvent* event)
{
    // The window goes only when the procedure ends; a close is a cancel.
    event->ignore();
    reject();
}

void CAqcuisitionWindowDlg::OnCancel()
{
    // Stopped before the callback so that no refresh tick arrives while it runs; a refusal starts
    // the timer again. After an agreed cancel it stays stopped.
    m_refreshTimer.stop();
    if (!m_closing) {
        if (m_cancel && !m_cancel()) {
            m_refreshTimer.start();
            return;
        }
        // Once a cancel was agreed, or no callback was set, later cancels only hide the window and
        // do not ask again.
        m_closing = true;
    }
    hide();
}
