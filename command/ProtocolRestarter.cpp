/*
 * Watches the protocol file names and the script's connection settings, and has the protocol
 * thread restarted when one of them changes. A settings notification sets a flag, and the first
 * one also stores the values to compare with. HandleEvents then moves one step per call: it posts
 * an end request, waits for answer 0, posts a start request, waits for answer 1 and watches again.
 */
#include "command/ProtocolRestarter.h"

#include "command/VornGuiBoundaryInterfaceForProtocolRestarter.h"
#include "settings/VornSettings.h"
#include "settings/ZFileLocations.h"

namespace {
// The answers the application appends.
constexpr int kProtocolThreadEnded = 0;
constexpr int kProtocolThreadStarted = 1;
}  // namespace

ProtocolRestarter::ProtocolRestarter(VornGuiBoundaryInterfaceForProtocolRestarter* boundary) : m_boundary(boundary) {}

ProtocolRestarter::~ProtocolRestarter() = default;

int ProtocolRestarter::OnVornSettingsChange()
{
    // Stays set while a restart is under way, so a change made meanwhile is compared once the
    // state is WATCHING again.
    m_settingsChanged = true;
    if (m_state == UNINITIALISED) {
        VornSettings settings;
        GetCurrentSettings(settings);
        StoreWatchedValues(settings);
        m_state = WATCHING;
    }
    return 0;
}

int ProtocolRestarter::HandleEvents()
{
    int answer = -1;
    // Takes at most one answer per call, whatever the state; without a boundary there is never
    // one.
    const bool answered = m_boundary != nullptr && m_boundary->GetAnswers().PopFront(answer);
    switch (m_state) {
    case STOP_REQUESTED:
        if (answered && answer == kProtocolThreadEnded) {
            PostRequest(kRequestStart);
            m_state = START_REQUESTED;
        }
        break;
    case START_REQUESTED:
        if (answered && answer == kProtocolThreadStarted) m_state = WATCHING;
        break;
    case WATCHING:
        if (m_settingsChanged) {
            m_settingsChanged = false;
            VornSettings settings;
            GetCurrentSettings(settings);
            if (WatchedValuesDiffer(settings)) {
                // Stored before the request goes out, so the next comparison does not restart the
                // thread again for the same values.
                StoreWatchedValues(settings);
                PostRequest(kRequestEnd);
                m_state = STOP_REQUESTED;
            }
        }
        break;
    default:
        break;
    }
    // An answer that came in a state that does not wait for it is dropped.
    return 0;
}

void ProtocolRestarter::StoreWatchedValues(VornSettings& settings)
{
    m_protocolFile = settings.GetFileLocations()->GetProtocolFile();
    m_protocolLogFile = settings.GetFileLocations()->GetProtocolLogFile();
    // Copies the script settings as a whole, though WatchedValuesDiffer compares just five of
    // them.
    m_scriptSettings.Copy(*settings.GetScript());
}

bool ProtocolRestarter::WatchedValuesDiffer(VornSettings& settings) const
{
    const ZScriptSettings& script = *settings.GetScript();
    return settings.GetFileLocations()->GetProtocolFile() != m_protocolFile ||
           settings.GetFileLocations()->GetProtocolLogFile() != m_protocolLogFile ||
           script.GetCmmIsServer() != m_scriptSettings.GetCmmIsServer() ||
           script.GetConnectionPort() != m_scriptSettings.GetConnectionPort() ||
           script.GetConnectionType() != m_scriptSettings.GetConnectionType() ||
           script.GetQuenloCmdPort() != m_scriptSettings.GetQuenloCmdPort() ||
           script.GetIPAddress() != m_scriptSettings.GetIPAddress();
}

void ProtocolRestarter::PostRequest(int kind)
{
    if (m_boundary != nullptr) m_boundary->PostRequest(kind, 0);
}
