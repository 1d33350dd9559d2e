#pragma once
// The one object through which the measurement worker and the command
// processor exchange data. The worker thread creates it before the worker and
// the command-processor thread, hands the worker its worker-side interface and
// the processor its command-side one, and destroys it after both have ended.
//
// Every piece has its own lock: each list locks itself; the settings copy,
// the hardware description with its changed flag, and the last alarm with its
// new flag sit under one section each. A call holds one of them for one copy
// and takes no other meanwhile. The two flags are atomics, so that the
// command side may poll them without a lock; the copy that follows locks.
//
//   VornWorkerCommandBoundary boundary;                                 // worker thread
//   VornWorkerCommandBoundaryInterfaceForWorker& worker = boundary;     // the worker's
//   VornWorkerCommandBoundaryInterfaceForCommandSide& side = boundary;  // the processor's

#include <atomic>
#include <cstddef>

#include "core/ZCriticalSection.h"
#include "link/ZCoreEvent.h"
#include "settings/VornSettings.h"
#include "worker_boundary/VornWorkerHardwareConfiguration.h"
#include "worker_boundary/VornWorkerCommandBoundaryInterfaceForCommandSide.h"
#include "worker_boundary/VornWorkerCommandBoundaryInterfaceForWorker.h"
#include "worker_boundary/WakeSignal.h"

class VornWorkerCommandBoundary : public VornWorkerCommandBoundaryInterfaceForWorker,
                                  public VornWorkerCommandBoundaryInterfaceForCommandSide {
public:
    // Every list but the data blocks' holds at most listCapacity entries (0
    // counts as 1); the data blocks' holds blocks of at most dataBlockBytes
    // (VornWorkerDataBlockBytes), however many.
    explicit VornWorkerCommandBoundary(size_t listCapacity = kWorkerBoundaryListCapacity,
                                       size_t dataBlockBytes = kDataBlockListBytes);
    ~VornWorkerCommandBoundary() override;
    VornWorkerCommandBoundary(const VornWorkerCommandBoundary&) = delete;
    VornWorkerCommandBoundary& operator=(const VornWorkerCommandBoundary&) = delete;

    ZLockedList<VornWorkerCommandItem>& GetCommandQueue() override { return m_commands; }
    ZLockedList<VornWorkerResultItem>& GetResultQueue() override { return m_results; }
    ZLockedList<int>& GetStateChangeQueue() override { return m_stateChanges; }
    ZLockedList<VornWorkerDataBlock>& GetChannelDataQueue() override { return m_channelData; }
    ZLockedList<int>& GetButtonEventQueue() override { return m_buttonEvents; }

    void GetSettings(VornSettings& out) override;
    void SetHardwareConfiguration(const VornWorkerHardwareConfiguration& configuration) override;
    void SetHardwareAlarm(const ZCoreDeviceHardwareAlarmEvent& alarm) override;
    WakeSignal& GetWorkerWakeSignal() override { return m_workerWake; }

    void SetSettings(const VornSettings& settings) override;
    void GetHardwareConfiguration(VornWorkerHardwareConfiguration& out) override { m_hardwareConfiguration.Take(out); }
    bool IsHardwareConfigurationChanged() override { return m_hardwareConfiguration.IsNew(); }
    void GetHardwareAlarm(ZCoreDeviceHardwareAlarmEvent& out) override { m_hardwareAlarm.Take(out); }
    bool IsHardwareAlarmNew() override { return m_hardwareAlarm.IsNew(); }
    WakeSignal& GetCommandSideWakeSignal() override { return m_commandSideWake; }

private:
    // A value that one side stores whole and the other takes whole, under a
    // section of its own, with a mark that a store has not been taken yet.
    // The mark is written under the section but read without it.
    template <class T>
    class MarkedCopy {
    public:
        void Store(const T& value)
        {
            ZScopedLock lock(m_section);
            m_value = value;
            m_new.store(true);
        }
        void Take(T& out)
        {
            ZScopedLock lock(m_section);
            out = m_value;
            m_new.store(false);
        }
        bool IsNew() const { return m_new.load(); }

    private:
        ZCriticalSection m_section;
        T m_value;  // under m_section
        std::atomic<bool> m_new{false};
    };

    WakeSignal m_commandSideWake;  // before the lists that raise them
    WakeSignal m_workerWake;
    ZLockedList<VornWorkerCommandItem> m_commands;
    ZLockedList<VornWorkerResultItem> m_results;
    ZLockedList<int> m_stateChanges;
    ZLockedList<int> m_buttonEvents;
    ZLockedList<VornWorkerDataBlock> m_channelData;

    ZCriticalSection m_settingsSection;
    VornSettings m_settings;  // under m_settingsSection
    MarkedCopy<VornWorkerHardwareConfiguration> m_hardwareConfiguration;
    MarkedCopy<ZCoreDeviceHardwareAlarmEvent> m_hardwareAlarm;
};
