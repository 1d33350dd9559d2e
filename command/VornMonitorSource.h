#pragma once
// Base of the command sources that never take control (the probe monitor, the
// auto-starter, the file and reference-bar monitors, the protocol restarter
// and the Quenlo client): every callback does nothing and returns 0, and
// GrantControl refuses with 1 and stores nothing. A source overrides what it
// reacts to. Called only in the command-processor thread.

#include "command/VornCommandSource.h"

class VornMonitorSource : public VornCommandSource {
public:
    [[nodiscard]] int HandleEvents() override { return 0; }
    [[nodiscard]] int OnVornStateChange(int) override { return 0; }
    [[nodiscard]] int OnVornSettingsChange() override { return 0; }
    [[nodiscard]] int OnHardwareConfigurationChange() override { return 0; }
    [[nodiscard]] int OnCycle(int, const std::vector<std::unique_ptr<ZValue>>&) override { return 0; }
    [[nodiscard]] int OnButtonEvent(int) override { return 0; }
    [[nodiscard]] int OnHardwareAlarm(const ZCoreDeviceHardwareAlarmEvent*) override { return 0; }
    [[nodiscard]] int OnError(const std::string&) override { return 0; }
    [[nodiscard]] int OnResult(uint32_t, const std::string&) override { return 0; }
    [[nodiscard]] int GrantControl(VornSettings**) override { return 1; }
    void RevokeControl() override {}

    // The last processor state told (VornCommandProcessorStateId), 7 while
    // none has been told yet.
    static constexpr int kNoProcessorState = 7;
};
