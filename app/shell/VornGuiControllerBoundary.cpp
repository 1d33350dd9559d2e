/*
 * Carries settings, the selected camera, camera geometry and requests between the
 * command-processor side and the GUI thread. Shared values are copied in and out under one
 * settings lock, so neither side holds a pointer into the other's data. Requests run the other way
 * round: each part object turns its own small kind number into a main-window message and hands it
 * to Post, which takes no lock itself.
 */
#include "app/shell/VornGuiControllerBoundary.h"

#include "app/shell/internal/AppShellErrorTexts.h"
#include "settings/VornSettings.h"

// When the list is full the oldest cycle block gives way to the new one, so a slow reader loses
// old data while the writer is not refused.
ChannelDataQueue::ChannelDataQueue()
    : ZLockedList<DovanCycleBlock>(kChannelDataCapacity, FullListPolicy::kDropOldest,
                                   VORNGUICONTROLLERBOUNDARY_LIST_FULL, &m_pushed)
{
}

// The part objects are declared before the queues and so are built first; that works because their
// constructors only store the reference to this object and touch no queue.
VornGuiControllerBoundary::VornGuiControllerBoundary(VornGuiMessagePort* mainWindow)
    : m_guiCommands(kGuiCommandCapacity, FullListPolicy::kRefuse, VORNGUICONTROLLERBOUNDARY_LIST_FULL),
      m_newTipAnswers(kGuiAnswerCapacity, FullListPolicy::kRefuse, VORNGUICONTROLLERBOUNDARY_LIST_FULL),
      m_protocolRestartAnswers(kGuiAnswerCapacity, FullListPolicy::kRefuse, VORNGUICONTROLLERBOUNDARY_LIST_FULL),
      // One entry per file change: the monitor only looks whether any came.
      m_dynRefFileEvents(kGuiAnswerCapacity, FullListPolicy::kDropOldest, VORNGUICONTROLLERBOUNDARY_LIST_FULL),
      m_referenceWarningAnswers(kGuiAnswerCapacity, FullListPolicy::kRefuse, VORNGUICONTROLLERBOUNDARY_LIST_FULL),
      m_settings(std::make_unique<VornSettings>()),
      m_mainWindow(mainWindow)
{
}

// The records still queued own their values; the list frees them.
VornGuiControllerBoundary::~VornGuiControllerBoundary() = default;

void VornGuiControllerBoundary::Post(uint32_t message, int parameter)
{
    // The port pointer is const and set once at construction, so it can be tested here without a
    // lock.
    if (m_mainWindow != nullptr) m_mainWindow->Post(message, 0, parameter);
}

void VornGuiControllerBoundary::GetSettings(VornSettings* target)
{
    if (target == nullptr) return;
    ZScopedLock lock(m_settingsSection);
    target->Copy(*m_settings);
}

void VornGuiControllerBoundary::SetSettings(const VornSettings* source)
{
    if (source == nullptr) return;
    ZScopedLock lock(m_settingsSection);
    m_settings->Copy(*source);
}

std::string VornGuiControllerBoundary::GetSelectedCamera()
{
    ZScopedLock lock(m_settingsSection);
    // The returned copy is made before the lock is released, so a concurrent SetSelectedCamera
    // cannot change it halfway.
    return m_selectedCamera;
}

void VornGuiControllerBoundary::SetSelectedCamera(const std::string& serialNumber)
{
    ZScopedLock lock(m_settingsSection);
    m_selectedCamera = serialNumber;
}

void VornGuiControllerBoundary::SetActiveCameraGeometry(double first, double second, bool valid)
{
    // All three values change under one lock, so a reader cannot pair a new first value with an
    // old second one.
    ZScopedLock lock(m_settingsSection);
    m_geometryFirst = first;
    m_geometrySecond = second;
    m_geometryValid = valid;
}

bool VornGuiControllerBoundary::GetActiveCameraGeometry(double* first, double* second)
{
    ZScopedLock lock(m_settingsSection);
    // Either pointer may be null. The numbers are written even when the flag is false, for example
    // 0.0 and 0.0 before the first set, so callers must check the result before using them.
    if (first != nullptr) *first = m_geometryFirst;
    if (second != nullptr) *second = m_geometrySecond;
    return m_geometryValid;
}

void VornGuiControllerBoundary::ProbeMonitorPart::PostRequest(int kind, int parameter)
{
    if (kind == 0) m_owner.Post(kVornGuiMessageNewTipDetected, parameter);
}

void VornGuiControllerBoundary::ProtocolRestarterPart::PostRequest(int kind, int parameter)
{
    // Kind numbers are local to each part: 0 starts threads here but reports a new tip in
    // ProbeMonitorPart. Other kinds post nothing.
    if (kind == 0) m_owner.Post(kVornGuiMessageStartThreads, parameter);
    if (kind == 1) m_owner.Post(kVornGuiMessageEndProtocolThread, parameter);
}

void VornGuiControllerBoundary::GuiControllerPart::PostRequest(int kind, int parameter)
{
    switch (kind) {
    case kGuiRequestOpenSettingsSheet: m_owner.Post(kVornGuiMessageOpenSettingsSheet, parameter); break;
    case kGuiRequestEnableToolbar: m_owner.Post(kVornGuiMessageEnableToolbar, parameter); break;
    case kGuiRequestDynamicReferenceChanged: m_owner.Post(kVornGuiMessageDynRefChanged, parameter); break;
    case kGuiRequestSettingsChanged: m_owner.Post(kVornGuiMessageSettingsChanged, parameter); break;
    default: break;  // no message for other kinds
    }
}

void VornGuiControllerBoundary::DovanMonitorPart::PostRequest(int kind, int parameter)
{
    if (kind == 0) m_owner.Post(kVornGuiMessageReferenceWarning, parameter);
}

std::span<const ErrorText> VornGuiControllerBoundaryErrorTexts()
{
    // Static storage keeps the array alive after the return, which the span needs because it owns
    // nothing.
    static constexpr ErrorText kTexts[] = {
        {VORNGUICONTROLLERBOUNDARY_LIST_FULL, true,
         "VornGuiControllerBoundary::PushBack() Error. \n\t The queue between the GUI and the command processor is "
         "full. (VORNGUICONTROLLERBOUNDARY_LIST_FULL)"},
    };
    return kTexts;
}
