#pragma once
// The window the user watches while the automatic reference check measures:
// the live 3D view of the measuring volume with the bar, its six LEDs and the
// target position where the bar must be held, six LED lamps, a distance
// gauge, a semicircular angle gauge, the sample progress and a message line,
// and the buttons Rotate Camera, Switch Viewpoint, Skip Position and Cancel.
//
// It lives on the GUI thread and is made, fed and destroyed there by the
// window side of the procedure's proxy (AcquisitionWindowQtPort); it answers
// the procedure only through the cancel, skip and rotate callbacks, which run
// on the GUI thread. The 3D view is the viewer control named by the component
// table; without one the window works and shows a plain message in its place.
//
//   auto window = std::make_unique<CAqcuisitionWindowDlg>(tablePath, programFolder);
//   window->SetHooks(destroyed, refresh);    // refresh every 100 ms
//   window->ShowAcuisitionWindow(true);      // maximised

#include <QDialog>
#include <QTimer>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/AcquisitionWindowView.h"
#include "archive/ZValue.h"
#include "math/Frame.h"
#include "reference/ScenovaChannelgroupEncoder.h"
#include "reference/ScenovaWrapper.h"

class QLabel;
class QProgressBar;
class QPushButton;
class ZLedIndicatorsWnd;
class cDrawMessageWindow;
class cPieCtrlWnd;

class CAqcuisitionWindowDlg : public QDialog, public AcquisitionWindowView {
    Q_OBJECT
public:
    // tablePath: the component table that names the viewer control (a
    // relative library path in it is taken from programFolder). The window
    // opens where the user last left it, as the key store at keyStorePath
    // remembers (empty: nowhere), else maximised.
    CAqcuisitionWindowDlg(const std::string& tablePath, const std::string& programFolder,
                          std::string keyStorePath = {}, QWidget* parent = nullptr);
    ~CAqcuisitionWindowDlg() override;

    // A close by the user only hides the window (after the cancel callback
    // agreed): it goes only when its owner deletes it, so destroyed is kept
    // but never called.
    void SetHooks(std::function<void()> destroyed, std::function<void()> refresh) override;
    bool HasViewer() const override { return m_viewer.HasControl(); }

    void ShowAcuisitionWindow(bool show) override;
    [[nodiscard]] bool SetTargetPositions(const std::vector<OxdTargetPositionID>& positions) override;
    [[nodiscard]] bool SetVisualisationXML(const std::string& description) override;
    void SetBarChannelGroup(uint32_t id) override { m_barSlot = id; }
    void SetTargetChannelGroup(uint32_t id) override { m_targetSlot = id; }
    void SetCameraChannelGroup(uint32_t id) override { m_cameraSlot = id; }
    void SetLedFrameChannelGroup(uint32_t id) override { m_ledFrameSlot = id; }
    void SetTitleText(const std::string& text) override;
    void SetCompleteMessageTime(int32_t milliseconds) override { m_completeMessageTime = milliseconds; }
    void SetCameraOrientation(int32_t index) override;
    void EnableRotateCamera(bool enable) override;
    void SetVolumeSize(float x, float y, float z) override;
    void SetLedFrames(const std::vector<const ZValue*>& frames) override;
    void EnableSkipPosition(bool enable) override;
    void SetSkipOnLastPosition(bool skip) override { m_skipOnLastPosition = skip; }
    void EnableWindowInput(bool enable) override;
    void SetCancelCallback(AcquisitionCancelCallback callback) override { m_cancel = std::move(callback); }
    void SetSkipCallback(AcquisitionSkipCallback callback) override { m_skip = std::move(callback); }
    void SetRotateCallback(AcquisitionRotateCallback callback) override { m_rotate = std::move(callback); }

    void SetCurrentTarget(int32_t index) override;
    void SetRequiredSamples(int32_t samples) override { m_requiredSamples = samples; }
    void SetToleranceBits(int32_t bits) override { m_toleranceBits = bits; }
    void SetDistance(double distance, bool valid) override { m_distance = valid ? distance : -1.0; }
    void SetAngle(double angle, bool valid) override { m_angle = valid ? angle : -1.0; }
    void SetNearFlag(int32_t nearFlag) override { m_nearFlag = nearFlag; }
    void SetSampleCounter(int32_t samples) override { m_sampleCounter = samples; }
    void SetAtTarget(bool atTarget) override;
    void UpdateDisplay(const ZAutoDovanData& data) override;

    // What the timers do (tests call them instead of waiting).
    void RefreshTick();
    void CompleteMessageTick();

    // For the tests and the screenshots.
    QPushButton* RotateButton() const { return m_rotateButton; }
    QPushButton* ViewpointButton() const { return m_viewpointButton; }
    QPushButton* SkipButton() const { return m_skipButton; }
    QPushButton* CancelButton() const { return m_cancelButton; }
    QProgressBar* SampleBar() const { return m_sampleBar; }
    QProgressBar* DistanceGauge() const { return m_distanceGauge; }
    cPieCtrlWnd* AngleGauge() const { return m_angleGauge; }
    ZLedIndicatorsWnd* Leds() const { return m_leds; }
    cDrawMessageWindow* MessageLine() const { return m_message; }
    int OrientationIndex() const { return m_orientationIndex; }
    int ViewpointIndex() const { return m_viewpoint; }
    bool IsInputEnabled() const { return m_inputEnabled; }
    bool IsCompleteMessageShown() const { return m_completeTimer.isActive(); }

public slots:
    void reject() override;   // Escape and the close box: Cancel
    void accept() override {} // Enter does nothing

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Slot {
        std::string name = "std";
        uint32_t id = 0xFFFFFFFFu;
        Slot& operator=(uint32_t newId)
        {
            id = newId;
            return *this;
        }
    };

    void BuildLayout(const std::string& tablePath, const std::string& programFolder);
    void OnCancel();
    void OnRotate();
    void OnSkip();
    void NextViewpoint();
    void SendGroup(const Slot& slot, const std::vector<ZValue*>& values);
    void UpdatePositionMessage(bool complete);
    void UpdateGauges();
    // The current target's LED pair, from the target list.
    void TakeCurrentTargetType();

    std::string m_keyStorePath;
    bool m_placementRestored = false;   // a remembered placement was taken
    bool m_shown = false;               // the window has a placement of its own to remember
    ScenovaWrapper m_viewer;
    ScenovaChannelgroupEncoder m_encoder;
    Slot m_barSlot, m_targetSlot, m_cameraSlot, m_ledFrameSlot;
    Frame m_orientation;
    bool m_orientationChanged = true;
    int m_orientationIndex = 0;
    std::array<float, 3> m_volume = {3.0f, 2.0f, 6.0f};
    int m_viewpoint = -1;
    std::vector<Frame> m_targets;
    std::vector<int> m_targetTypes;
    int m_targetCount = 0;
    int m_currentTarget = 0;
    int m_currentType = 0;
    std::vector<std::unique_ptr<ZValue6D>> m_ledFrames;
    int m_requiredSamples = 0;
    int m_sampleCounter = 0;
    bool m_atTarget = false;
    double m_distance = 0.0;
    double m_angle = 0.0;
    int m_toleranceBits = 0;
    int m_nearFlag = 0;
    bool m_targetChanged = false;
    bool m_completeTold = false;   // the current target's completion was shown
    bool m_inputEnabled = false;
    bool m_skipOnLastPosition = false;
    bool m_closing = false;
    int m_completeMessageTime = -1;
    int m_distancePosition = 0;
    int m_anglePercent = 50;
    AcquisitionCancelCallback m_cancel;
    AcquisitionSkipCallback m_skip;
    AcquisitionRotateCallback m_rotate;
    std::function<void()> m_destroyed;
    std::function<void()> m_refresh;
    QTimer m_refreshTimer;
    QTimer m_completeTimer;

    // Children, owned by the dialog.
    QWidget* m_viewerHolder = nullptr;
    QLabel* m_noViewer = nullptr;
    cDrawMessageWindow* m_message = nullptr;
    QProgressBar* m_sampleBar = nullptr;
    QProgressBar* m_distanceGauge = nullptr;
    cPieCtrlWnd* m_angleGauge = nullptr;
    ZLedIndicatorsWnd* m_leds = nullptr;
    QPushButton* m_rotateButton = nullptr;
    QPushButton* m_viewpointButton = nullptr;
    QPushButton* m_skipButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
