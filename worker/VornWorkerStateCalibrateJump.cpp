/*
 * Steps a calibration measurement through numbered substates and feeds its data to the GUI. Go()
 * handles the current substate on each call: 2 registers this object with the measurement handle,
 * 3 asks for the camera jump dialog, and 102, in the shutdown part, removes the registrations. In
 * between, OnFeedbackMessage() passes messages to the GUI document and OnCycle() queues one pose
 * per cycle. CreateXml() builds the set-up text from adjusted settings. The callbacks return
 * nothing, so they raise their errors themselves, while Go() and CreateXml() hand an error code
 * back to their caller.
 */
#include "worker/VornWorkerStateCalibrateJump.h"

#include <cstdio>

#include "core/AtomicFileWriter.h"
#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorMap.h"
#include "core/ZErrorReport.h"
#include "link/ZSynchronousPyloConnection.h"
#include "settings/VeliqProbeSettings.h"
#include "settings/VornSettings.h"
#include "settings/ZProbeSelection.h"
#include "settings/ZProbeSettings.h"
#include "worker/SetupXmlRequest.h"
#include "worker/VornGuiDocument.h"
#include "worker/VornWorker.h"
#include "worker/internal/CalibrationSupport.h"
#include "worker/internal/WorkerErrorTexts.h"
#include "worker/internal/WorkerTrace.h"

namespace {

constexpr int kCalibrateJumpClass = 981;
// Go() has four shutdown substates, 100 to 103, so this length and those cases must change
// together.
constexpr uint32_t kJumpShutdownCycleLength = 4;
constexpr uint32_t kJumpTargetLevel = 4;
// The one alarm code that HandleHardwareAlarmEvent() acts on; it also serves as the error code and
// as the key for the error text.
constexpr uint32_t kJumpLedAlarm = 130805;
// The markers of the tracked handheld probe, as the set-up knows them.
constexpr int kJumpProbeMarkers = 9;

// Unregistered in this order in the shutdown cycle.
constexpr uint32_t kJumpFeedbackChannels[] = {0, 1};
constexpr uint32_t kJumpGroups[] = {0};
// Unregister() works from this bundle, while Register() spells out the same channels and group by
// hand. A channel added in one place has to be added in the other.
constexpr CalibrationChannels kJumpChannels{kJumpFeedbackChannels, kJumpGroups};
// The codes go in by position: bad value on the message channel, bad value on the GUI channel,
// then unexpected channel.
constexpr FeedbackErrorCodes kJumpFeedbackErrors{VORNWORKERSTATECALIBRATEJUMP_ONFEEDBACKMESSAGE_BADMESSAGEFEEDBACKVALUE,
                                                 VORNWORKERSTATECALIBRATEJUMP_ONFEEDBACKMESSAGE_BADGUIFEEDBACKVALUE,
                                                 VORNWORKERSTATECALIBRATEJUMP_ONFEEDBACKMESSAGE_UNEXPECTED};

// Each value is the place, counted from 1, of the method's name in the list given to
// RegisterClass() in the constructor. For example, CreateXml() is the tenth name and so has point
// 10.
enum CalibrateJumpPoint { kJumpGoPoint = 1, kJumpZ740Point = 5, kJumpProbePoint = 6, kJumpCreateXmlPoint = 10,
                          kJumpFeedbackPoint = 11, kJumpCyclePoint = 12 };

// For callbacks that return void: the error is set as the root error and logged at once, since
// there is no caller to return it to. It does not touch the substate itself.
void RaiseJumpError(int code, const void* object)
{
    LogDismissedError(SetRootErrorFromMap(code, object), object);
}

}  // namespace

VornWorkerStateCalibrateJump::VornWorkerStateCalibrateJump(VornWorker* worker)
    : VornWorkerStateFrame<ZWorkerStateRunning>(worker, worker, kJumpShutdownCycleLength, kJumpTargetLevel)
{
    // The order of these names is tied to CalibrateJumpPoint. Removing or inserting an entry, even
    // the blank eighth one, would shift the later names away from their numbers.
    workertrace::RegisterClass(kCalibrateJumpClass, "VornWorkerStateCalibrateJump",
                               {"Go()", "Shutdown()", "OnResult()", "OnResultDocument()",
                                "OnZ740ConfigurationChanged()", "OnProbeConfigurationChanged()",
                                "TransitionTo(Error)", "", "TransitionTo(Idle)", "CreateXml()",
                                "OnFeedbackMessage()", "OnCycle()", "TransitionTo(VornWorkerStateCalibrateJump)"});
    // The cast gives the same base pointer that the other trace calls use. With several base
    // classes, a plain this could show another address, and the entries for one object would no
    // longer match.
    workertrace::LogConstruction(kCalibrateJumpClass, static_cast<VornWorkerState*>(this));
}

VornWorkerStateCalibrateJump::~VornWorkerStateCalibrateJump()
{
    workertrace::LogDestruction(kCalibrateJumpClass, static_cast<VornWorkerState*>(this));
}

// Handlers go in before the subscriptions, so a receiver is in place by the time data can arrive.
// The first non-zero result ends the sequence and is returned; a null handle gives 1. Go() treats
// either as a failed step.
int VornWorkerStateCalibrateJump::Register()
{
    ZMeasurementHandle* handle = Handle();
    if (handle == nullptr) return 1;
    if (const int r = handle->RegisterFeedbackMessageHandler(0, this); r != 0) return r;
    if (const int r = handle->RegisterCycleHandler(0, this); r != 0) return r;
    if (const int r = handle->RegisterFeedbackMessageHandler(1, this); r != 0) return r;
    if (const int r = handle->SubscribeToFeedbackChannel(0); r != 0) return r;
    if (const int r = handle->SubscribeToFeedbackChannel(1); r != 0) return r;
    return handle->SubscribeToOutputChannelGroup(0);
}

void VornWorkerStateCalibrateJump::Unregister()
{
    // This object is both the feedback handler and the cycle handler, hence the two this
    // arguments.
    UnsubscribeCalibration(Handle(), this, this, kJumpChannels, static_cast<VornWorkerState*>(this));
}

// Returns 0 when the step succeeded and an error code otherwise. A failed MoveOn() or Register()
// adds the general Go() error to what is already recorded, while an unknown substate, such as 5 or
// 99, starts a new root error.
int VornWorkerStateCalibrateJump::Go()
{
    VornWorkerState* self = this;
    // Read once before MoveOn(), so the trace and the switch both work on the substate the call
    // began with.
    const uint32_t substate = GetSubState();
    workertrace::LogPoint(kCalibrateJumpClass, kJumpGoPoint, static_cast<int32_t>(substate), self);
    switch (substate) {
    case 0: case 1: case 4: case 100: case 101: case 103:
        if (MoveOn() != 0) return AddCascadedError(VORNWORKERSTATECALIBRATEJUMP_GO, self);
        return 0;
    case 2:
        // The order matters: if MoveOn() fails, the short circuit skips Register() and nothing
        // gets registered.
        if (MoveOn() != 0 || Register() != 0) return AddCascadedError(VORNWORKERSTATECALIBRATEJUMP_GO, self);
        return 0;
    case 3:
        // The request is made before MoveOn(), so it stands even if that call fails. Reset() holds
        // the matching close request.
        GetGuiDocument().RequestOpenDialog(kCameraJumpDialog);
        if (MoveOn() != 0) return AddCascadedError(VORNWORKERSTATECALIBRATEJUMP_GO, self);
        return 0;
    case 102:
        if (MoveOn() != 0) return AddCascadedError(VORNWORKERSTATECALIBRATEJUMP_GO, self);
        // Reached only after MoveOn() has succeeded. Unregister() returns nothing, so it cannot
        // fail the step.
        Unregister();
        return 0;
    default:
        return SetRootErrorFromMap(VORNWORKERSTATECALIBRATEJUMP_GO_BADSUBSTATE, self);
    }
}

// The result is 0 in every case, so a caller cannot learn from it that the base reset failed. The
// close request also goes out if Go() never got as far as substate 3.
int VornWorkerStateCalibrateJump::Reset()
{
    BestEffort(ZWorkerStateRunning::Reset());   // the dialog closes whatever the reset said
    GetGuiDocument().RequestCloseDialog(kCameraJumpDialog);
    return 0;
}

int VornWorkerStateCalibrateJump::CreateXml(std::string& xml)
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kCalibrateJumpClass, kJumpCreateXmlPoint, 0, self);
    SetupXmlRequest request;
    request.settings.Copy(GetSettings());
    VornWorkerHardwareConfiguration& hardware = GetHardwareConfiguration();
    // A probe that is not connected is refused and the active one stays.
    BestEffort(hardware.SetActiveProbe(request.settings.GetProbeSelection()->GetSelectedAerotipSerialNumber(),
                                       request.hardwareChanges, GetAppSettings()));
    // The settings are changed on a local copy, so the Set call afterwards is needed for the
    // change to reach the request. The same holds for the aerotip settings below.
    VeliqProbeSettings veliq = *request.settings.GetVeliqProbe();
    veliq.SetFiltering(false);
    request.settings.SetVeliqProbe(veliq);
    ZProbeSettings aerotip = *request.settings.GetAerotip();
    aerotip.SetScanButtonMode(0);
    request.settings.SetAerotip(aerotip);
    request.task = 1;
    request.probeType = 0;
    request.dynamicReference = true;
    request.jumpTransformation = true;
    request.enableInitialisationCaching = true;
    request.probeMarkerCount = kJumpProbeMarkers;
    // A refused selection was tolerated above, but having no connected probe at all ends here,
    // before the worker is asked for the XML. With one probe connected the method goes on, even if
    // it is not the selected one.
    if (hardware.GetNumberOfConnectedAerotipProbes() == 0) {
        return SetRootErrorFromMap(VORNWORKERSTATECALIBRATEJUMP_CREATEXML_NOAEROTIP, self);
    }
    if (Worker()->CreateXml(request, xml) != 0) return AddCascadedError(VORNWORKERSTATECALIBRATEJUMP_CREATEXML, self);
    // Written only once the XML has been created; the outcome of the write does not affect the
    // return value.
    WriteDiagnosticCopy(*Worker(), "calibrateJump_xml.xml", xml);
    return 0;
}

// The document is neither parsed nor kept in a member here; it only goes out as a diagnostic copy.
void VornWorkerStateCalibrateJump::SaveResultDocument(std::string document)
{
    WriteDiagnosticCopy(*Worker(), "resultDoc.xml", document);
}

// Accepts exactly one ZValue6D on group 0. The checks run in the order group, count, type, and the
// first that fails raises its own error and drops the cycle. Two values on group 0, for instance,
// raise the cycle size error and queue no frame.
void VornWorkerStateCalibrateJump::OnCycle(uint32_t group, const std::vector<ZValue*>& values)
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kCalibrateJumpClass, kJumpCyclePoint, static_cast<int32_t>(group), self);
    if (group != 0) return RaiseJumpError(VORNWORKERSTATECALIBRATEJUMP_ONCYCLE_UNEXPECTEDGROUP, self);
    if (values.size() != 1) return RaiseJumpError(VORNWORKERSTATECALIBRATEJUMP_ONCYCLE_UNEXPECTEDCYCLESIZE, self);
    // The count check above makes front() valid. A null entry also gives a null pose here, so it
    // is reported as an unexpected data type.
    const auto* pose = dynamic_cast<const ZValue6D*>(values.front());
    if (pose == nullptr) return RaiseJumpError(VORNWORKERSTATECALIBRATEJUMP_ONCYCLE_UNEXPECTEDDATATYPE, self);
    QueueFrame(*pose, false);
    // Rejected cycles have returned by now, so the bell character follows only a queued frame.
    if (GetSettings().GetWindowsBeepOnTrigger()) std::fputc('\a', stderr);
}

void VornWorkerStateCalibrateJump::OnFeedbackMessage(uint32_t channel, const std::string& message)
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kCalibrateJumpClass, kJumpFeedbackPoint, static_cast<int32_t>(channel), self);
    // Zero means the message needs no further action; a non-zero result is itself the error code
    // to raise.
    if (const int code = ShowFeedbackMessage(GetGuiDocument(), channel, message, kJumpFeedbackErrors)) {
        RaiseJumpError(code, self);
    }
}

void VornWorkerStateCalibrateJump::StopForChange(int code)
{
    RaiseWorkerError(*this, code);
}

// Once shutdown has begun a change is still traced but no longer raises an error, as the
// measurement is already ending. Before that, only the active camera bit counts, and a change
// without it is ignored.
void VornWorkerStateCalibrateJump::OnZ740ConfigurationChanged(HardwareChange changes)
{
    workertrace::LogPoint(kCalibrateJumpClass, kJumpZ740Point, static_cast<int32_t>(changes),
                          static_cast<VornWorkerState*>(this));
    if (GetSubState() >= ZWORKERSTATE_SHUTDOWNCYCLE) return;
    if ((changes & kHardwareChangeActiveCamera) != 0) StopForChange(VORNWORKERSTATECALIBRATEJUMP_ONZ740CONFIGURATIONCHANGED);
}

// Follows the same pattern as the camera handler, but tests the active probe bit and raises its
// own code.
void VornWorkerStateCalibrateJump::OnProbeConfigurationChanged(HardwareChange changes)
{
    workertrace::LogPoint(kCalibrateJumpClass, kJumpProbePoint, static_cast<int32_t>(changes),
                          static_cast<VornWorkerState*>(this));
    if (GetSubState() >= ZWORKERSTATE_SHUTDOWNCYCLE) return;
    if ((changes & kHardwareChangeActiveProbe) != 0) StopForChange(VORNWORKERSTATECALIBRATEJUMP_ONPROBECONFIGURATIONCHANGED);
}

// Returns 0 in every case; a null alarm or another error code is simply ignored. Unlike the two
// change handlers, it does not look at the substate.
int VornWorkerStateCalibrateJump::HandleHardwareAlarmEvent(ZCoreDeviceHardwareAlarmEvent* alarm)
{
    if (alarm == nullptr || alarm->GetErrorCode() != kJumpLedAlarm) return 0;
    const int code = static_cast<int>(kJumpLedAlarm);
    // The text is built here because it needs the parameters carried by the alarm, which
    // SetRootErrorFromMap() is not given in its calls above.
    GetThreadErrorHandler()->SetRootError(
        code, ZErrorMap::GetInstance().GetErrorTextWithParameters(code, alarm->GetStringParameters()));
    LogDismissedError(code, static_cast<VornWorkerState*>(this));
    // Comes last, so that the root error with its full text is already in place.
    GenerateSpontaneousError();
    return 0;
}

std::span<const ErrorText> VornWorkerStateCalibrateJumpErrorTexts()
{
    // Static storage keeps the array alive after the return, which the span relies on because it
    // does not own its elements. The codes run from 98101 to 98128 without a gap. The flag is true
    // for the codes raised above as errors of their own and false for the two given to
    // AddCascadedError().
    static constexpr ErrorText kTexts[] = {
        {98101, false,
         "VornWorkerStateCalibrateJump::Go() Error. \n\t Pylo is in unexpected state. (VORNWORKERSTATECALIBRATEJUMP_GO_BADPYLOSTATE_IDLE)"},
        {98102, false,
         "VornWorkerStateCalibrateJump::Go() Error. \n\t Pylo is in unexpected state. (VORNWORKERSTATECALIBRATEJUMP_GO_BADPYLOSTATE_INITIALISED)"},
        {98103, false,
         "VornWorkerStateCalibrateJump::Go() Error. \n\t Pylo is in unexpected state. (VORNWORKERSTATECALIBRATEJUMP_GO_BADPYLOSTATE_READY)"},
        {98104, false,
         "VornWorkerStateCalibrateJump::Go() Error. \n\t Pylo is in unexpected state. (VORNWORKERSTATECALIBRATEJUMP_GO_BADPYLOSTATE_ARMED)"},
        {98105, false,
         "VornWorkerStateCalibrateJump::Go() Error. \n\t Pylo is in unexpected state. (VORNWORKERSTATECALIBRATEJUMP_GO_BADPYLOSTATE_MEASURING)"},
        {98106, false,
         "VornWorkerStateCalibrateJump::Go() Error. \n\t Pylo is in unexpected state. (VORNWORKERSTATECALIBRATEJUMP_GO_BADPYLOSTATE_ERROR)"},
        {98107, false,
         "VornWorkerStateCalibrateJump::Go() Error. \n\t Pylo is in unexpected state. (VORNWORKERSTATECALIBRATEJUMP_GO_BADPYLOSTATE_UNKNOWN)"},
        {98108, false,
         "VornWorkerStateCalibrateJump::Go() Error. \n\t Pylo not Idle and we do not have a measurement handle. (VORNWORKERSTATECALIBRATEJUMP_GO_NOHANDLE)"},
        {98109, false,
         "VornWorkerStateCalibrateJump::Go() Error. \n\t Timeout waiting for result from Pylo. (VORNWORKERSTATECALIBRATEJUMP_GO_TIMEOUT)"},
        {98110, true,
         "VornWorkerStateCalibrateJump::Go() Error. \n\t Nonexistent substate. (VORNWORKERSTATECALIBRATEJUMP_GO_BADSUBSTATE)"},
        {98111, false,
         "VornWorkerStateCalibrateJump::OnResult() Error. \n\t Unexpected callback. \n\t (VORNWORKERSTATECALIBRATEJUMP_ONRESULT_UNEXPECTED)"},
        {98112, false,
         "VornWorkerStateCalibrateJump::OnResultDocument() Error. \n\t Unexpected callback. \n\t (VORNWORKERSTATECALIBRATEJUMP_ONRESULTDOCUMENT_UNEXPECTED)"},
        {98113, true,
         "VornWorkerStateCalibrateJump::OnFeedbackMessage() Error. \n\t Received a message on an unexpected feedback channel. \n\t (VORNWORKERSTATECALIBRATEJUMP_ONFEEDBACKMESSAGE_UNEXPECTED)"},
        {98114, true,
         "VornWorkerStateCalibrateJump::OnFeedbackMessage() Error. \n\t Received a bad value on the GUI feedback channel. \n\t (VORNWORKERSTATECALIBRATEJUMP_ONFEEDBACKMESSAGE_BADGUIFEEDBACKVALUE)"},
        {98115, true,
         "VornWorkerStateCalibrateJump::OnFeedbackMessage() Error. \n\t Received a bad value on the message feedback channel. \n\t (VORNWORKERSTATECALIBRATEJUMP_ONFEEDBACKMESSAGE_BADMESSAGEFEEDBACKVALUE)"},
        {98116, true,
         "VornWorkerStateCalibrateJump::OnCycle() Error. \n\t Received a cycle with an unexpected number of values. \n\t (VORNWORKERSTATECALIBRATEJUMP_ONCYCLE_UNEXPECTEDCYCLESIZE)"},
        {98117, true,
         "VornWorkerStateCalibrateJump::OnCycle() Error. \n\t Received a cycle on an unexpected output channel group. \n\t (VORNWORKERSTATECALIBRATEJUMP_ONCYCLE_UNEXPECTEDGROUP)"},
        {98118, true,
         "VornWorkerStateCalibrateJump::OnCycle() Error. \n\t Received a value with an unexpected data type. \n\t (VORNWORKERSTATECALIBRATEJUMP_ONCYCLE_UNEXPECTEDDATATYPE)"},
        {98119, true,
         "VornWorkerStateCalibrateJump::OnZ740ConfigurationChanged() Error. \n\t Z-Network configuration changed while measuring. \n\t (VORNWORKERSTATECALIBRATEJUMP_ONZ740CONFIGURATIONCHANGED)"},
        {98120, true,
         "VornWorkerStateCalibrateJump::OnProbeConfigurationChanged() Error. \n\t Probe configuration changed while measuring. \n\t (VORNWORKERSTATECALIBRATEJUMP_ONPROBECONFIGURATIONCHANGED)"},
        {98121, true,
         "VornWorkerStateCalibrateJump::CreateXml() Error. \n\t No Jump present in the current configuration.\n\t (VORNWORKERSTATECALIBRATEJUMP_CREATEXML_NOAEROTIP)"},
        {98122, false,
         "VornWorkerStateCalibrateJump::HandleHardwareAlarmEvent() Error. \n\t Probe LED ${LED_NBR} current low. (VORNWORKERSTATECALIBRATEJUMP_HANDLEHARDWAREALARMEVENT_LEDCURRENTLOW)"},
        {98123, false,
         "VornWorkerStateCalibrateJump::Go() Error. \n\t (VORNWORKERSTATECALIBRATEJUMP_GO)"},
        {98124, false,
         "VornWorkerStateCalibrateJump::TransitionTo(Idle) Error. \n\t (VORNWORKERSTATECALIBRATEJUMP_TRANSITIONTO_IDLE)"},
        {98125, false,
         "VornWorkerStateCalibrateJump::CreateXml() Error. \n\t (VORNWORKERSTATECALIBRATEJUMP_CREATEXML)"},
        {98126, false,
         "VornWorkerStateCalibrateJump::Shutdown() Error. \n\t (VORNWORKERSTATECALIBRATEJUMP_SHUTDOWN)"},
        {98127, false,
         "VornWorkerStateCalibrateJump::Reset() Error. \n\t (VORNWORKERSTATECALIBRATEJUMP_RESET)"},
        {98128, false,
         "VornWorkerStateCalibrateJump::TransitionTo(CalibrateJump) Error. \n\t (VORNWORKERSTATECALIBRATEJUMP_TRANSITIONTO_CALIBRATEJUMP)"},
    };
    return kTexts;
}
