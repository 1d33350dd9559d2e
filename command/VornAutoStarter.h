#pragma once
// Starts measuring by itself when the setting AutoStart is on: once cameras
// are connected and available, a probe model is selected, the processor is
// INACTIVE and the worker is known to be idle, it queues one START. When the processor comes back from an
// interruption (INACTIVEINTERRUPTED, then INACTIVE) it arms itself again, so
// that a measurement interrupted by a calibration starts anew. It never
// takes control, shows nothing and raises no error.
//
// The command processor owns it (source index 2) and calls it only in the
// command-processor thread; it works on copies of the settings and the
// hardware description.

#include "command/VornMonitorSource.h"

class VornAutoStarter : public VornMonitorSource {
public:
    enum VornAutoStarterState : int {
        WAITING_FOR_STATE = 0,  // no processor state reported yet
        ARMED = 1,
        DONE = 2,  // START queued, or auto start off
    };

    VornAutoStarter() = default;

    [[nodiscard]] int HandleEvents() override;
    [[nodiscard]] int OnVornStateChange(int processorState) override;
    [[nodiscard]] int OnVornSettingsChange() override;
    [[nodiscard]] int OnHardwareConfigurationChange() override;

    int GetState() const { return m_state; }

private:
    int m_state = WAITING_FOR_STATE;
    bool m_hardwareReady = false;    // a camera connected and one available at the last change
    bool m_probeModelReady = false;  // once set, stays set
    bool m_settingsSeen = false;     // a settings change HandleEvents has not examined yet
    bool m_autoStart = false;
    int m_lastProcessorState = kNoProcessorState;
};
