/*
 * Forwards a command source's requests and queries to the processor that registered it, adding the
 * source's own index so that the processor knows who asks. SetCommandProcessor has to run first;
 * until then there is no processor to ask, and the methods refuse or fall back on their own. The
 * settings lock is the one piece of protocol kept here: AcquireCurrentSettings stores the
 * working-copy pointer that subclasses edit through, and a successful ReleaseCurrentSettings
 * clears it.
 */
#include "command/VornCommandSource.h"

#include "command/CommandErrors.h"
#include "command/VornCommandProcessor.h"
#include "core/ZErrorReport.h"

namespace {
// A source that no processor registered has nobody to ask.
int NotRegistered(const VornCommandSource* source)
{
    return SetRootErrorFromMap(VORNCOMMANDPROCESSOR_REQUESTCONTROL_ILLEGALSOURCE, source);
}
}  // namespace

// Operation names both the method defined here and the processor method it calls, so the two must
// be spelled alike.
#define VORN_FORWARD_QUEUE(Operation)                                                  \
    int VornCommandSource::Operation(uint32_t requestNumber)                            \
    {                                                                                   \
        if (!m_processor) return NotRegistered(this);                                   \
        return m_processor->Operation(m_sourceIndex, requestNumber);                    \
    }

VORN_FORWARD_QUEUE(QueueStart)
VORN_FORWARD_QUEUE(QueueStop)
VORN_FORWARD_QUEUE(QueueEndInterrupt)
VORN_FORWARD_QUEUE(QueueTrigger)
VORN_FORWARD_QUEUE(QueueImageModeTrigger)
VORN_FORWARD_QUEUE(QueueCalibrateCamera)
VORN_FORWARD_QUEUE(QueueCalibrateCameraOxd)
VORN_FORWARD_QUEUE(QueueCalibrateLeds)
VORN_FORWARD_QUEUE(QueueCalibrateJump)
VORN_FORWARD_QUEUE(QueueCalibrateAerotip)
VORN_FORWARD_QUEUE(QueueResume)
#undef VORN_FORWARD_QUEUE

int VornCommandSource::RequestControl()
{
    if (!m_processor) return NotRegistered(this);
    return m_processor->RequestControl(m_sourceIndex);
}

int VornCommandSource::ControlRefusal() const
{
    // Returns the bare code where RequestControl goes through NotRegistered, so that merely asking
    // sets no error.
    if (!m_processor) return VORNCOMMANDPROCESSOR_REQUESTCONTROL_ILLEGALSOURCE;
    return m_processor->ControlRefusal(m_sourceIndex);
}

int VornCommandSource::RenounceControl()
{
    if (!m_processor) return NotRegistered(this);
    return m_processor->RenounceControl(m_sourceIndex);
}

int VornCommandSource::AcquireCurrentSettings()
{
    // Checked first, so a second acquire never reaches the processor and the pointer already held
    // stays as it is.
    if (m_acquiredSettings) return SetRootErrorFromMap(VORNCOMMANDSOURCE_ACQUIRECURRENTSETTINGS_ALREADYUSER, this);
    if (!m_processor) return NotRegistered(this);
    VornSettings* settings = nullptr;
    if (m_processor->AcquireCurrentSettings(m_sourceIndex, &settings) != 0) {
        return AddCascadedError(VORNCOMMANDSOURCE_ACQUIRECURRENTSETTINGS, this);
    }
    m_acquiredSettings = settings;
    return 0;
}

int VornCommandSource::ReleaseCurrentSettings(bool changed, uint32_t requestNumber)
{
    if (!m_acquiredSettings || !m_processor) {
        return SetRootErrorFromMap(VORNCOMMANDSOURCE_RELEASECURRENTSETTINGS_NOTUSER, this);
    }
    // A refusal returns before the pointer is cleared, so the source still counts as the holder
    // here.
    if (m_processor->ReleaseCurrentSettings(m_sourceIndex, changed, requestNumber) != 0) {
        return AddCascadedError(VORNCOMMANDSOURCE_RELEASECURRENTSETTINGS, this);
    }
    m_acquiredSettings = nullptr;
    return 0;
}

void VornCommandSource::GetCurrentSettings(VornSettings& out) const
{
    // Without a processor the caller's object stays untouched, so it must be usable as passed in.
    if (m_processor) m_processor->GetCurrentSettings(out);
}

void VornCommandSource::GetHardwareConfiguration(VornWorkerHardwareConfiguration& out) const
{
    if (m_processor) m_processor->GetHardwareConfiguration(out);
}

const VornAppSettings* VornCommandSource::GetAppSettings() const
{
    return m_processor ? m_processor->GetAppSettings() : nullptr;
}

int VornCommandSource::GetTargetWorkerState() const
{
    return m_processor ? m_processor->GetTargetWorkerState() : VornCommandProcessor::kNoTarget;
}

bool VornCommandSource::IsWorkerKnownIdle() const { return m_processor != nullptr && m_processor->IsWorkerKnownIdle(); }

bool VornCommandSource::IsSettingsLockedByAnother() const
{
    if (m_processor == nullptr) return false;
    const int holder = m_processor->GetSettingsLockHolder();
    // A negative holder means that nobody has the lock. For source 3, holders -1 and 3 give false
    // and holder 0 gives true.
    return holder >= 0 && holder != m_sourceIndex;
}

uint16_t VornCommandSource::NextRequestId()
{
    // After 65535 is handed out the 16-bit counter wraps to 0; the next call lifts it to 1 before
    // using it.
    if (m_requestCounter == 0) m_requestCounter = 1;
    return m_requestCounter++;
}

void VornCommandSource::SetCommandProcessor(int sourceIndex, VornCommandProcessor* processor)
{
    m_sourceIndex = sourceIndex;
    m_processor = processor;
}
