/*
 * Turns rewrites of the selected camera's dynamic-reference file into a fresh hand-over of the
 * settings to the worker. Settings changes only move the state to RENEW_WATCH or OFF; HandleEvents
 * then sets up the watch, gathers file events into bursts and tells the main window when one has
 * settled. The window's reaction comes back as an entry in the boundary's notification list, which
 * HandleEvents treats according to the processor state last reported.
 */
#include "command/VornDynamicReferenceFileMonitor.h"

#include <utility>

#include "app_data/VornAppSettings.h"
#include "command/VornCommandProcessorState.h"
#include "command/VornGuiBoundaryInterfaceForDynRefFileMonitor.h"
#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"
#include "settings/VornSettings.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZDynRefSettings.h"

VornDynamicReferenceFileMonitor::VornDynamicReferenceFileMonitor(VornGuiBoundaryInterfaceForDynRefFileMonitor* boundary,
                                                                 Clock clock)
    : m_boundary(boundary), m_clock(std::move(clock))
{
}

VornDynamicReferenceFileMonitor::~VornDynamicReferenceFileMonitor()
{
    m_watch.Stop();
}

int VornDynamicReferenceFileMonitor::OnVornStateChange(int processorState)
{
    m_processorState = processorState;
    return 0;
}

int VornDynamicReferenceFileMonitor::OnVornSettingsChange()
{
    VornSettings settings;
    GetCurrentSettings(settings);
    if (settings.GetDynamicReference()->GetAutoDynamicReferenceActive() &&
        settings.GetCameraSetup()->GetSelectedCamera()->GetDynamicReferenceActive()) {
        // Only the state changes here; the next HandleEvents reads the settings again and restarts
        // the watch, so several changes before that pass cost one restart.
        m_state = RENEW_WATCH;
    } else {
        m_watch.Stop();
        m_changePending = false;
        m_state = OFF;
    }
    return 0;
}

int VornDynamicReferenceFileMonitor::UpdateDirectoryChangeWatcher()
{
    VornSettings settings;
    GetCurrentSettings(settings);
    const std::string name = settings.GetCameraSetup()->GetSelectedCamera()->GetDynReferenceFile();
    const VornAppSettings* app = GetAppSettings();
    const std::string folder = app != nullptr ? app->GetFileLocations().GetDynReferenceSearchPath() : std::string();
    // The old watch ends before the new name is checked, so a refused name leaves nothing watched,
    // not the previous file. A burst still pending belonged to that old watch and is dropped with
    // it.
    m_watch.Stop();
    m_changePending = false;
    // The name is matched in the folder, never a path elsewhere.
    if (!ZFileHandler::IsValidFileName(name, true)) {
        return SetRootErrorFromMap(VORNDYNAMICREFERENCEFILEMONITOR_INVALID_FILE_NAME, this,
                                   ErrorParameter("$name", name));
    }
    if (m_watch.Start(folder, name + ".dat") != 0) {
        return SetRootErrorFromMap(VORNDYNAMICREFERENCEFILEMONITOR_UPDATEDIRECTORYCHANGEWATCHER_FAILED, this,
                                   ErrorParameter("$folder", folder));
    }
    return 0;
}

void VornDynamicReferenceFileMonitor::PumpWatch()
{
    const Clock::TimePoint now = m_clock.Now();
    if (m_watch.TakeEvents() > 0) {
        // Times are those of the pass that saw the events. Only the first event of a burst sets
        // m_firstChange, so later writes cannot push back the longest wait.
        if (!m_changePending) m_firstChange = now;
        m_changePending = true;
        m_lastChange = now;
    }
    // With changes seen at 0 and 150 ms, the quiet rule fires from 350 ms on; with changes seen
    // every 100 ms, the second rule fires at 1000 ms.
    if (m_changePending && (now - m_lastChange >= kQuietTime || now - m_firstChange >= kLongestWait)) {
        m_changePending = false;
        if (m_boundary != nullptr) m_boundary->NotifyMainWindow();
    }
}

int VornDynamicReferenceFileMonitor::HandleEvents()
{
    if (m_state == RENEW_WATCH) {
        // Set before the attempt: a watch that cannot be set up is reported once, not in every
        // pass, and is tried again only after another settings change.
        m_state = WATCHING;
        if (UpdateDirectoryChangeWatcher() != 0) return AddCascadedError(VORNDYNAMICREFERENCEFILEMONITOR_HANDLEEVENTS, this);
    }
    PumpWatch();
    if (m_boundary == nullptr || m_boundary->GetNotifications().GetCount() == 0) return 0;
    ZLockedList<int>& notifications = m_boundary->GetNotifications();
    int dropped = 0;
    // While another source edits the settings of a running measurement, the
    // notification waits until the lock can be taken.
    if (m_processorState == ACTIVEUPDATING && m_state == WATCHING) return 0;
    if (m_processorState == ACTIVE && m_state == WATCHING) {
        if (AcquireCurrentSettings() != 0) {
            // Another source holds the lock: the notification waits for the next pass.
            LogDismissedError(GetThreadErrorHandler()->GetErrorCode(), this);
            return 0;
        }
        // Released unchanged in content but marked changed: the processor
        // hands the settings to the worker again, which rereads the file.
        if (ReleaseCurrentSettings(true, 0) != 0) {
            // The entry goes on failure too, or it would start the same attempt again in the next
            // pass.
            BestEffort(notifications.PopFront(dropped));
            return AddCascadedError(VORNDYNAMICREFERENCEFILEMONITOR_HANDLEEVENTS, this);
        }
    }
    // Outside ACTIVE and ACTIVEUPDATING, or when the state is OFF, the entry is used up here
    // without touching the settings. One pass removes at most one entry.
    BestEffort(notifications.PopFront(dropped));
    return 0;
}

int VornDynamicReferenceFileMonitor::OnResult(uint32_t requestNumber, const std::string& result)
{
    if (!result.empty()) {
        m_pendingRequestNumber = 0;
        return 0;
    }
    if (requestNumber == m_pendingRequestNumber && m_processorState == INACTIVE && QueueStart(0) != 0) {
        return AddCascadedError(VORNDYNAMICREFERENCEFILEMONITOR_ONRESULT, this);
    }
    return 0;
}
