#pragma once
// Stand-ins for the command processor's neighbours in tests: command sources
// that record every callback into one shared journal, and a GUI boundary that
// keeps the pending error messages; and helpers that play the worker's part
// on the real worker command boundary. The settings tree and the hardware
// alarm are the real ones; the tests follow the settings' TriggerAveraging
// value from copy to copy.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "command/CommandProcessorThread.h"
#include "command/VornCommandProcessor.h"
#include "command/VornGuiControllerBoundaryForCommandSide.h"
#include "link/ZCoreEvent.h"
#include "settings/VornSettings.h"
#include "worker_boundary/VornWorkerCommandBoundary.h"
#include "worker_boundary/VornWorkerHardwareConfiguration.h"

VornSettingsOperations TestSettingsOperations();

// Helpers over the real worker command boundary, playing the worker's part.
// The commands queued since the last call, as "code/id" ("2/0 0/1").
std::string TakeCommands(VornWorkerCommandBoundary& boundary);
// A result as the worker leaves it (a full list drops its oldest result).
void PushResult(VornWorkerCommandBoundary& boundary, uint32_t commandId, const std::string& text);
// The TriggerAveraging of the settings the worker would use now.
int HandedOverTriggerAveraging(VornWorkerCommandBoundary& boundary);

// What every recording source writes, in call order, one entry per callback:
// "<name>:<callback>[(arguments)]". Shared by the sources of one test.
struct Journal {
    std::vector<std::string> entries;
    std::vector<std::string> Take();
    // The entries that start with the prefix, in order.
    std::vector<std::string> Matching(const std::string& prefix) const;
};

class RecordingSource : public VornCommandSource {
public:
    RecordingSource(std::string name, Journal& journal, int settingsValue = 0);
    ~RecordingSource() override;

    [[nodiscard]] int HandleEvents() override;
    [[nodiscard]] int OnVornStateChange(int processorState) override;
    [[nodiscard]] int OnVornSettingsChange() override;
    [[nodiscard]] int OnHardwareConfigurationChange() override;
    [[nodiscard]] int OnCycle(int channelGroup, const std::vector<std::unique_ptr<ZValue>>& values) override;
    [[nodiscard]] int OnButtonEvent(int buttonEventCode) override;
    [[nodiscard]] int OnHardwareAlarm(const ZCoreDeviceHardwareAlarmEvent* alarm) override;
    [[nodiscard]] int OnError(const std::string& errorTree) override;
    [[nodiscard]] int OnResult(uint32_t requestNumber, const std::string& result) override;
    [[nodiscard]] int GrantControl(VornSettings** settings) override;
    void RevokeControl() override;

    VornSettings* AcquiredSettings() const { return m_acquiredSettings; }

    std::string m_name;
    Journal& m_journal;
    VornSettings m_settings;
    bool m_refuseControl = false;     // GrantControl fails (as the monitors do)
    bool m_failHandleEvents = false;  // HandleEvents fails with a root error
    bool m_failButtonEvents = false;  // OnButtonEvent fails with a root error
    int m_failStateChangeTo = -1;     // OnVornStateChange to this state fails
    std::function<void()> m_onHandleEvents;  // runs in every HandleEvents
    std::function<void()> m_onError;         // runs in every OnError, after the journal entry
    bool* m_destroyed = nullptr;      // set when the source is deleted
};

class FakeGuiBoundary : public VornGuiControllerBoundaryForCommandSide {
public:
    VornGuiBoundaryInterfaceForProbeMonitor* GetInterfaceForProbeMonitor() override;
    VornGuiBoundaryInterfaceForProtocolRestarter* GetInterfaceForProtocolRestarter() override;
    VornGuiBoundaryInterfaceForGUIController* GetInterfaceForGUIController() override;
    VornGuiBoundaryInterfaceForDynRefFileMonitor* GetInterfaceForDynRefFileMonitor() override;
    VornGuiBoundaryInterfaceForDovanMonitor* GetInterfaceForDovanMonitor() override;
    void PushPendingErrorMessage(const std::string& text) override;
    std::vector<std::string> PendingMessages();

private:
    std::mutex m_mutex;
    std::vector<std::string> m_pending;
    char m_tokens[5] = {};  // one distinct address per interface; never read through
};
