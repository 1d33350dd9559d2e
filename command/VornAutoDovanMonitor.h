#pragma once
// Reacts to temperature alarms of the selected camera: when the camera
// network reports one for the camera that is both selected in the settings
// and active in the hardware, the monitor asks the user through the GUI to
// run a reference-bar check now or to be reminded later, and on "run" queues
// a camera calibration (with the automatic reference bar when that bar is
// selected). While the automatic reference-bar procedure asks for it, it
// forwards copies of the reference-bar data blocks (channel groups 4 and 5)
// to the GUI boundary, where the procedure takes them.
//
// A forwarded block is checked value by value: group 5 holds 1D values,
// group 4 3D values and a 6D value last. A block of any other make, or an
// empty one, is not forwarded (and logged), never read as what it is not.
// When the check is to run while another camera than the selected one is
// active, 160602 is reported once; the monitor then waits quietly for an
// answer or a camera change instead of reporting again in every pass.
//
// The command processor owns it (source index 6) and calls it only in the
// command-processor thread. The boundary is borrowed from the application,
// which outlives the thread; null means no GUI. Time comes from the clock.

#include <chrono>
#include <cstdint>
#include <string>

#include "command/VornMonitorSource.h"
#include "core/Clock.h"

class VornGuiBoundaryInterfaceForDovanMonitor;

constexpr int VORNOXDMONITOR_HANDLEEVENTS = 160600;
constexpr int VORNOXDMONITOR_HANDLERECEIVEDGUIEVENT = 160601;
constexpr int VORNOXDMONITOR_SELECTEDCAMERA_NOT_ACTIVE = 160602;
constexpr int VORNOXDMONITOR_INVALID_CAMERA_NAME = 160603;
constexpr int VORNOXDMONITOR_BLOCK_DROPPED = 160604;

class VornAutoDovanMonitor : public VornMonitorSource {
public:
    enum VornAutoDovanMonitorState : int {
        STARTUP = -1,
        IDLE = 0,
        ALARMED = 1,
        WAITING = 2,
        POSTPONED = 3,
        RUNCHECK = 4,
    };
    // How long an accepted alarm counts as present.
    static constexpr std::chrono::milliseconds kAlarmHoldTime{5000};
    // The device and the alarm codes of a camera's temperature change.
    static constexpr const char* kAlarmDeviceName = "Z-Network driver";
    static constexpr uint32_t kFirstTemperatureAlarm = 130817;
    static constexpr uint32_t kLastTemperatureAlarm = 130820;

    explicit VornAutoDovanMonitor(VornGuiBoundaryInterfaceForDovanMonitor* boundary, Clock clock = {});
    ~VornAutoDovanMonitor() override;

    // 0, 160600 on top of an answer not applied or a calibration not
    // queued, or 160602 (root) once for a check that cannot run.
    [[nodiscard]] int HandleEvents() override;
    [[nodiscard]] int OnVornStateChange(int processorState) override;
    [[nodiscard]] int OnVornSettingsChange() override;
    [[nodiscard]] int OnHardwareConfigurationChange() override;
    [[nodiscard]] int OnCycle(int channelGroup, const std::vector<std::unique_ptr<ZValue>>& values) override;
    [[nodiscard]] int OnHardwareAlarm(const ZCoreDeviceHardwareAlarmEvent* alarm) override;

    int GetState() const { return m_state; }
    bool IsForwarding() const { return m_forwarding; }

private:
    [[nodiscard]] int HandleReceivedGuiEvent(int answer);
    [[nodiscard]] int RunCheck();
    void Reset();
    bool IsSelectedCameraActive();
    bool AlarmPresent() const;
    bool CheckResultsReadable();

    Clock m_clock;
    Clock::TimePoint m_postponementStart{};
    Clock::TimePoint m_alarmStart{};
    std::chrono::milliseconds m_postponement{0};
    std::chrono::milliseconds m_alarmHoldTime{0};
    int m_state = STARTUP;
    bool m_checkRunning = false;
    bool m_forwarding = false;
    bool m_runCheckReported = false;  // 160602 raised for the current RUNCHECK
    int m_processorState = kNoProcessorState;
    VornGuiBoundaryInterfaceForDovanMonitor* m_boundary;  // the application's; outlives this
    std::string m_activeCameraSerial = " ";
    std::string m_selectedCameraSerial = " ";
};
