/*
 * Gives the calibration states their common steps, from attaching to controller channels and
 * adjusting set-up settings to reporting errors and ending the companion's link. The functions
 * keep no state of their own and work on the objects handed in. Steps that decide whether a
 * calibration can go on return 0 or an error code, while clean-up and reporting steps log or drop
 * their failures so that the rest still runs. SubscribeCalibration and UnsubscribeCalibration form
 * a pair and need the same handle, handlers and channels.
 */
#include "worker/internal/CalibrationSupport.h"

#include "core/AtomicFileWriter.h"
#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "link/ZCoreEvent.h"
#include "link/ZPyloConnectionClient.h"
#include "reference/ZSharedMemoryCommunication.h"
#include "link/ZSynchronousPyloConnection.h"
#include "link/ZWorkerStateRunning.h"
#include "settings/VeliqProbeSettings.h"
#include "settings/VornSettings.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZProbeSettings.h"
#include "worker/VornGuiDocument.h"
#include "worker/VornWorker.h"
#include "core/DebugOutput.h"
#include "worker_boundary/VornWorkerCommandBoundaryInterfaceForWorker.h"

namespace {

constexpr uint32_t kFeedbackMessageChannel = 0;
constexpr uint32_t kFeedbackGuiChannel = 1;
constexpr int kFeedbackLastMessage = 45;
constexpr int kFeedbackLastGuiFeedback = 6;

}  // namespace

int ShowFeedbackMessage(VornGuiDocument& document, uint32_t channel, const std::string& message,
                        const FeedbackErrorCodes& codes)
{
    // The channel decides which range applies to the number: 6 is valid on both channels, 7 only
    // on channel 0.
    const int32_t value = LeadingDecimal(message);
    if (channel == kFeedbackMessageChannel) {
        if (value < 0 || value > kFeedbackLastMessage) return codes.badMessage;
        document.ShowMessageIndication(value);
        return 0;
    }
    if (channel == kFeedbackGuiChannel) {
        if (value < 0 || value > kFeedbackLastGuiFeedback) return codes.badGuiFeedback;
        document.FlashGuiFeedback(value);
        return 0;
    }
    return codes.unexpected;
}

void ReportCalibrationEnd(VornWorker& worker, int code, const void* reporter)
{
    // The error goes into the thread's handler before the queue entry is built, as the entry
    // carries that handler's encoded text.
    SetRootErrorFromMap(code, reporter);
    // A full result queue drops its oldest entry; nothing to do about it here.
    BestEffort(worker.GetBoundary().GetResultQueue().PushBack({0, GetThreadErrorHandler()->EncodeToString()}));
    LogDismissedError(code, reporter);
}

// Works in two rounds, with the registrations done before the first subscription, so that a
// channel has its handler by the time it can deliver. A failure returns at once and undoes
// nothing: the registrations made so far stay until UnsubscribeCalibration removes them.
int SubscribeCalibration(ZWorkerStateRunning& state, ZMeasurementHandle* handle, ZFeedbackMessageHandler* feedback,
                         ZCycleHandler* cycles, const CalibrationChannels& channels)
{
    if (handle == nullptr) return SetRootErrorFromMap(ZWORKERSTATERUNNING_MOVEON_NOHANDLE, &state);
    for (const uint32_t channel : channels.feedback) {
        if (const int result = handle->RegisterFeedbackMessageHandler(channel, feedback)) return result;
    }
    for (const uint32_t group : channels.groups) {
        if (const int result = handle->RegisterCycleHandler(group, cycles)) return result;
    }
    for (const uint32_t channel : channels.feedback) {
        if (const int result = handle->SubscribeToFeedbackChannel(channel)) return result;
    }
    for (const uint32_t group : channels.groups) {
        if (const int result = handle->SubscribeToOutputChannelGroup(group)) return result;
    }
    return 0;
}

void UnsubscribeCalibration(ZMeasurementHandle* handle, ZFeedbackMessageHandler* feedback, ZCycleHandler* cycles,
                            const CalibrationChannels& channels, const void* reporter)
{
    if (handle == nullptr) return;
    // One failed removal must not keep the other handlers attached, so the loop goes on. After a
    // SubscribeCalibration that stopped early, channels it never reached are tried here too.
    for (const uint32_t channel : channels.feedback) {
        if (const int result = handle->UnregisterFeedbackMessageHandler(channel, feedback)) {
            LogDismissedError(result, reporter);
        }
    }
    for (const uint32_t group : channels.groups) {
        if (const int result = handle->UnregisterCycleHandler(group, cycles)) LogDismissedError(result, reporter);
    }
}

int MoveOnOrCascade(ZWorkerStateRunning& state, int stepCode, const void* reporter)
{
    // The value MoveOn returned is only tested, not passed on: the caller gets what
    // AddCascadedError returns for stepCode.
    return state.MoveOn() != 0 ? AddCascadedError(stepCode, reporter) : 0;
}

void PrepareCalibrationProbes(VornSettings& settings, bool forbidSwitching)
{
    // Each probe's settings are copied, changed and set back, so the fields not touched here keep
    // their values.
    VeliqProbeSettings veliq = *settings.GetVeliqProbe();
    veliq.SetFiltering(false);
    settings.SetVeliqProbe(veliq);
    ZProbeSettings aerotip = *settings.GetAerotip();
    aerotip.SetScanButtonMode(0);
    // With forbidSwitching false the setting stays as it was; it is not turned on.
    if (forbidSwitching) aerotip.SetAllowActiveProbeSwitching(false);
    settings.SetAerotip(aerotip);
}

int FindAvailableCameraIndex(VornSettings& settings, const std::string& serialNumber, int32_t& index)
{
    // Set before anything can fail, so the caller never reads an old index.
    index = -1;
    ZCameraSetup available;
    if (const int result = settings.GetCameraSetup()->GetSetupForAvailableCameras(available)) return result;
    for (int position = 0; position < available.GetNumberOfCameras(); ++position) {
        const ZCameraSpecificSettings* camera = available.GetCameraSpecificSettingsByIndex(position);
        // The position counts empty places too: with the wanted serial third in the list, index
        // becomes 2 even if the second entry is null. The loop does not stop at a match, so a
        // serial listed twice gives its last position.
        if (camera != nullptr && camera->GetCameraSerialNumber() == serialNumber) index = position;
    }
    return 0;
}

void RaiseWorkerError(VornWorkerState& state, int code)
{
    // GenerateSpontaneousError takes no code, so the error has to be in place before it is called.
    SetRootErrorFromMap(code, &state);
    state.GenerateSpontaneousError();
    LogDismissedError(code, &state);
}

void RaiseBrokenLedAlarm(VornWorkerState& state, const ZCoreDeviceHardwareAlarmEvent* event)
{
    constexpr uint32_t kBrokenLedAlarm = 130805;
    if (event == nullptr || event->GetErrorCode() != kBrokenLedAlarm) return;
    DebugLine("Hardware Alarm Event.");
    SetRootErrorFromMap(static_cast<int>(kBrokenLedAlarm), &state, event->GetStringParameters());
    state.GenerateSpontaneousError();
}

void WriteDiagnosticCopy(VornWorker& worker, const std::string& fileName, const std::string& text)
{
    // The mode is read at each call, so a change in the worker's settings counts from the next
    // copy on.
    if (!worker.GetSettings().GetDiagnosticMode()) return;
    BestEffort(WriteFileAtomically(worker.DiagnosticsPath(fileName), text));
}

void NoteControllerTrafficWhileWaiting(VornWorker& worker, ZSharedMemoryCommunication& link)
{
    // The callback keeps a reference to the worker, which must therefore outlive the link's use of
    // it. The connection is fetched at each call, not captured, because it can be null when a wait
    // happens.
    link.SetWhileWaiting([&worker] {
        ZSynchronousPyloConnection* connection = worker.GetPyloConnection();
        if (connection != nullptr) connection->GetConnection().GetConnectionClient().NoteArrivals();
    });
}

void AbortCompanion(ZSharedMemoryCommunication& link)
{
    // The abort needs an open channel, so it is sent before the close, and a failed send does not
    // prevent the close.
    if (!link.IsOpen()) return;
    // The companion cannot finish without the worker; it is told to give up.
    BestEffort(link.Send(SharedMemoryCode::Abort));
    link.Close();
}
