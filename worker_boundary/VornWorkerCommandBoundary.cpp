/*
 * Sets the limits of the queues between worker and command side, and stores the values that are
 * handed over as whole copies.
 */
#include "worker_boundary/VornWorkerCommandBoundary.h"

#include <algorithm>
#include <limits>

#include "worker_boundary/WorkerBoundaryErrors.h"

// A full result list drops its oldest entry, while commands, state changes and button events are
// refused. Data blocks are limited by bytes, not by number, and a limit of 0 becomes 1.
VornWorkerCommandBoundary::VornWorkerCommandBoundary(size_t listCapacity, size_t dataBlockBytes)
    : m_commands(listCapacity, FullListPolicy::kRefuse, VORNCOMMANDPROCESSOR_LIST_FULL, &m_workerWake),
      m_results(listCapacity, FullListPolicy::kDropOldest, VORNCOMMANDPROCESSOR_LIST_OVERFLOW, &m_commandSideWake),
      m_stateChanges(listCapacity, FullListPolicy::kRefuse, VORNCOMMANDPROCESSOR_LIST_FULL, &m_commandSideWake),
      m_buttonEvents(listCapacity, FullListPolicy::kRefuse, VORNCOMMANDPROCESSOR_LIST_FULL, &m_commandSideWake),
      m_channelData(std::numeric_limits<size_t>::max(), FullListPolicy::kDropOldest, VORNCOMMANDPROCESSOR_LIST_OVERFLOW,
                    &m_commandSideWake, {std::max<size_t>(dataBlockBytes, 1), &VornWorkerDataBlockBytes})
{
}

VornWorkerCommandBoundary::~VornWorkerCommandBoundary() = default;

void VornWorkerCommandBoundary::GetSettings(VornSettings& out)
{
    ZScopedLock lock(m_settingsSection);
    out = m_settings;
}

// Raises no wake signal, unlike the two stores below.
void VornWorkerCommandBoundary::SetSettings(const VornSettings& settings)
{
    ZScopedLock lock(m_settingsSection);
    m_settings = settings;
}

void VornWorkerCommandBoundary::SetHardwareConfiguration(const VornWorkerHardwareConfiguration& configuration)
{
    // Stored before the signal is raised, so a woken command side already finds the new value
    // marked.
    m_hardwareConfiguration.Store(configuration);
    m_commandSideWake.Raise();
}

void VornWorkerCommandBoundary::SetHardwareAlarm(const ZCoreDeviceHardwareAlarmEvent& alarm)
{
    m_hardwareAlarm.Store(alarm);
    m_commandSideWake.Raise();
}
