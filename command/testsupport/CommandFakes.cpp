/*
 * Supplies the fakes around the command processor. A recording source turns callbacks into journal
 * entries, and its public switches make chosen callbacks fail or run a hook. The free functions
 * work the worker's end of the boundary: they drain commands, push results and read back settings.
 * The GUI boundary collects error messages under a mutex and gives out placeholder interface
 * pointers.
 */
#include "command/testsupport/CommandFakes.h"

#include <utility>

#include "core/Status.h"
#include "core/ZErrorReport.h"

VornSettingsOperations TestSettingsOperations()
{
    VornSettingsOperations operations;
    operations.create = [] { return std::make_shared<VornSettings>(); };
    operations.copy = [](VornSettings& to, const VornSettings& from) { to.Copy(from); };
    return operations;
}

std::string TakeCommands(VornWorkerCommandBoundary& boundary)
{
    std::string text;
    VornWorkerCommandItem item;
    // Popping empties the queue, so a command is reported once; an empty queue gives an empty
    // string.
    while (boundary.GetCommandQueue().PopFront(item)) {
        if (!text.empty()) text += ' ';
        text += std::to_string(item.code) + "/" + std::to_string(item.commandId);
    }
    return text;
}

void PushResult(VornWorkerCommandBoundary& boundary, uint32_t commandId, const std::string& text)
{
    // The status of the push is deliberately dropped, so a test does not learn from this call
    // whether the result was stored.
    BestEffort(boundary.GetResultQueue().PushBack({commandId, text}));
}

int HandedOverTriggerAveraging(VornWorkerCommandBoundary& boundary)
{
    VornSettings settings;
    boundary.GetSettings(settings);
    return settings.GetTriggerAveraging();
}

std::vector<std::string> Journal::Take()
{
    // Leaves the journal empty, so a test can check one step at a time; Matching, in contrast,
    // removes nothing.
    return std::exchange(entries, {});
}

std::vector<std::string> Journal::Matching(const std::string& prefix) const
{
    std::vector<std::string> found;
    for (const std::string& entry : entries) {
        if (entry.starts_with(prefix)) found.push_back(entry);
    }
    return found;
}

RecordingSource::RecordingSource(std::string name, Journal& journal, int settingsValue)
    : m_name(std::move(name)), m_journal(journal)
{
    // The starting value marks this source's settings, so a test can tell whose settings were
    // handed over.
    m_settings.SetTriggerAveraging(settingsValue);
}

RecordingSource::~RecordingSource()
{
    // The journal is held by reference and written even here, so it must outlive every source that
    // uses it.
    m_journal.entries.push_back(m_name + ":Deleted(" + std::to_string(GetSourceIndex()) + ")");
    // The flag belongs to the test and must still exist when the source is deleted. It lets a test
    // see the deletion without touching the source.
    if (m_destroyed) *m_destroyed = true;
}

int RecordingSource::HandleEvents()
{
    // The hook runs before the failure switch is tested, so it also runs in a pass that fails.
    // HandleEvents itself leaves no journal entry.
    if (m_onHandleEvents) m_onHandleEvents();
    if (m_failHandleEvents) return SetRootErrorFromMap(158100, this);
    return 0;
}

int RecordingSource::OnVornStateChange(int processorState)
{
    m_journal.entries.push_back(m_name + ":State(" + std::to_string(processorState) + ")");
    // The entry is already written at this point, so a failing state change is still visible in
    // the journal. The default of -1 matches no state as long as states are not negative.
    if (processorState == m_failStateChangeTo) return SetRootErrorFromMap(158100, this);
    return 0;
}

int RecordingSource::OnVornSettingsChange()
{
    m_journal.entries.push_back(m_name + ":Settings");
    return 0;
}

int RecordingSource::OnHardwareConfigurationChange()
{
    VornWorkerHardwareConfiguration hardware;
    GetHardwareConfiguration(hardware);
    m_journal.entries.push_back(m_name + ":Hardware(" + std::to_string(hardware.GetConnectedCameras().size()) + ")");
    return 0;
}

int RecordingSource::OnCycle(int channelGroup, const std::vector<std::unique_ptr<ZValue>>& values)
{
    // Only the number of values is kept, not their contents: three values for group 1 at a source
    // named gui give "gui:Cycle(1,3)".
    m_journal.entries.push_back(m_name + ":Cycle(" + std::to_string(channelGroup) + "," +
                                std::to_string(values.size()) + ")");
    return 0;
}

int RecordingSource::OnButtonEvent(int buttonEventCode)
{
    m_journal.entries.push_back(m_name + ":Button(" + std::to_string(buttonEventCode) + ")");
    if (m_failButtonEvents) return SetRootErrorFromMap(158100, this);
    return 0;
}

int RecordingSource::OnHardwareAlarm(const ZCoreDeviceHardwareAlarmEvent* alarm)
{
    // A null alarm is accepted and journaled as "none".
    m_journal.entries.push_back(m_name + ":Alarm(" + (alarm ? std::to_string(alarm->GetErrorCode()) : "none") + ")");
    return 0;
}

int RecordingSource::OnError(const std::string& errorTree)
{
    // Keeps the part before the first 0xA7 byte, so entries stay short and comparable. Without
    // that byte find returns npos and substr keeps the whole text.
    m_journal.entries.push_back(m_name + ":Error(" + errorTree.substr(0, errorTree.find('\xA7')) + ")");
    if (m_onError) m_onError();
    return 0;
}

int RecordingSource::OnResult(uint32_t requestNumber, const std::string& result)
{
    m_journal.entries.push_back(m_name + ":Result(" + std::to_string(requestNumber) + "," +
                                result.substr(0, result.find('\xA7')) + ")");
    return 0;
}

int RecordingSource::GrantControl(VornSettings** settings)
{
    m_journal.entries.push_back(m_name + ":Grant");
    // A refusal returns 1 without recording a root error and leaves the caller's pointer
    // untouched; the Grant entry is written either way.
    if (m_refuseControl) return 1;
    *settings = &m_settings;
    return 0;
}

void RecordingSource::RevokeControl()
{
    m_journal.entries.push_back(m_name + ":Revoke");
}

VornGuiBoundaryInterfaceForProbeMonitor* FakeGuiBoundary::GetInterfaceForProbeMonitor()
{
    // Each getter uses its own element of m_tokens, so the pointers differ and stay the same for
    // the life of the fake. They serve for comparison only.
    return reinterpret_cast<VornGuiBoundaryInterfaceForProbeMonitor*>(&m_tokens[0]);
}
VornGuiBoundaryInterfaceForProtocolRestarter* FakeGuiBoundary::GetInterfaceForProtocolRestarter()
{
    return reinterpret_cast<VornGuiBoundaryInterfaceForProtocolRestarter*>(&m_tokens[1]);
}
VornGuiBoundaryInterfaceForGUIController* FakeGuiBoundary::GetInterfaceForGUIController()
{
    return reinterpret_cast<VornGuiBoundaryInterfaceForGUIController*>(&m_tokens[2]);
}
VornGuiBoundaryInterfaceForDynRefFileMonitor* FakeGuiBoundary::GetInterfaceForDynRefFileMonitor()
{
    return reinterpret_cast<VornGuiBoundaryInterfaceForDynRefFileMonitor*>(&m_tokens[3]);
}
VornGuiBoundaryInterfaceForDovanMonitor* FakeGuiBoundary::GetInterfaceForDovanMonitor()
{
    return reinterpret_cast<VornGuiBoundaryInterfaceForDovanMonitor*>(&m_tokens[4]);
}

void FakeGuiBoundary::PushPendingErrorMessage(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    m_pending.push_back(text);
}

std::vector<std::string> FakeGuiBoundary::PendingMessages()
{
    std::lock_guard lock(m_mutex);
    // The copy is made while the lock is held, so the caller gets a consistent list even if
    // another thread pushes meanwhile.
    return m_pending;
}
