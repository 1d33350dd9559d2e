/*
 * Runs the measuring phase of the worker in three variants, normal, scanning and blocked, on one
 * shared base. Each variant's Go() advances the substate with MoveOn and runs CommonStep, which
 * holds the image-mode indication, subscribes the channels before arming and undoes both in the
 * shutdown cycle. CreateMeasuringXml builds the set-up from a copy of the settings, the connected
 * probes and the variant. While measuring, OnCycle passes values on and OnFeedbackMessage handles
 * buttons and messages. The variants replace one another through queued state changes: scan
 * messages switch normal and scanning, the blocking indicator and a minimum time switch normal and
 * blocked.
 */
#include "worker/VornWorkerStateMeasuring.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app_data/VornThreadInterface.h"
#include "core/AtomicFileWriter.h"
#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorMap.h"
#include "core/ZErrorReport.h"
#include "link/ZSynchronousPyloConnection.h"
#include "settings/VeliqProbeSettings.h"
#include "settings/VornSettings.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZImageModeSettings.h"
#include "settings/ZMarkerList.h"
#include "settings/ZProbeSelection.h"
#include "settings/ZProbeSettings.h"
#include "settings/ZTemperatureSettings.h"
#include "worker/SetupXmlRequest.h"
#include "worker/VornGuiDocument.h"
#include "worker/VornWorker.h"
#include "worker/VornWorkerStates.h"
#include "worker/internal/CalibrationSupport.h"
#include "worker/internal/WorkerErrorTexts.h"
#include "worker/internal/WorkerTrace.h"
#include "worker_boundary/VornWorkerCommandBoundaryInterfaceForWorker.h"

namespace {

// Numbers under which the four classes register with the trace. The error codes in the table at
// the end of the file start with the same digits, for example 97401 for 974 and 97501 for 975, so
// a changed number breaks that match.
constexpr int kMeasuringClass = 974;
constexpr int kMeasuringNormalClass = 975;
constexpr int kMeasuringScanningClass = 976;
constexpr int kMeasuringBlockedClass = 977;

// The last running substate is 4 (measuring), so the shutdown cycle ends at
// 103; in the measuring substate the service must report Measuring (4).
constexpr uint32_t kMeasuringShutdownCycleLength = 4;
constexpr uint32_t kMeasuringTargetLevel = 4;

// OnCycle refuses a group at or above this bound. The groups subscribed through
// kMeasuringChannelNumbers have to stay below it, or their cycles would arrive and be dropped with
// an error.
constexpr uint32_t kOutputChannelGroups = 4;
constexpr uint32_t kScanFeedbackChannel = 3;
// Feedback channels 0 to 3 and output channel groups 0 to 3, registered in
// this order and subscribed after.
constexpr uint32_t kMeasuringChannelNumbers[] = {0, 1, 2, 3};
// The one number list serves twice, for the feedback channels and for the output channel groups.
// Adding a number for one of them subscribes the other as well.
constexpr CalibrationChannels kMeasuringChannels{kMeasuringChannelNumbers, kMeasuringChannelNumbers};
// The codes are matched by position, so their order matters: ShowFeedbackMessage picks one of them
// as the error it returns.
constexpr FeedbackErrorCodes kMeasuringFeedbackErrors{
    VORNWORKERSTATEMEASURING_ONFEEDBACKMESSAGE_BADMESSAGEFEEDBACKVALUE,
    VORNWORKERSTATEMEASURING_ONFEEDBACKMESSAGE_BADGUIFEEDBACKVALUE,
    VORNWORKERSTATEMEASURING_ONFEEDBACKMESSAGE_UNEXPECTED};

// Number of the indication held from the idle substate until the shutdown cycle or Reset(). The
// hold and the release must name the same number.
constexpr int kMessageImageMode = 2;
// Shortest stay in the blocked state, in milliseconds, counted from m_blockedSince. It keeps a
// briefly raised blocking indicator from switching the state back and forth.
constexpr int kBlockedAtLeastMs = 4000;
// Image-mode LEDs on each of the inputs 1 to 4 a set-up prepares the data
// list for at most (what the image-mode page accepts); a settings file may
// name any number, and a cycle with more prepares the list itself.
constexpr int kMostImageModeLedsPerInput = 255;

// Each value is the one-based position of the method's name in the list given to RegisterClass:
// "Reset()" is the seventh entry, hence 7, and "OnCycle()" the twelfth, hence 12. The empty names
// in the lists hold places, so removing one would shift the names after it.
enum MeasuringPoint { kMeasGoPoint = 1, kMeasShutdownPoint, kMeasZ740Point = 5, kMeasProbePoint = 6,
                      kMeasResetPoint = 7, kMeasFeedbackPoint = 11, kMeasCyclePoint = 12 };
// Positions in the lists of the variant classes. Position 6 is named in the list of the blocked
// class but empty in the other two, so kVariantToBlockedPoint belongs with kMeasuringBlockedClass.
enum MeasuringVariantPoint { kVariantToBlockedPoint = 6, kVariantCreateXmlPoint = 10, kVariantFeedbackPoint = 11 };

// Alarm codes that HandleHardwareAlarmEvent tells apart. Three of them show an indication in the
// GUI document; the LED current alarm raises an error with a parameterised text instead.
constexpr uint32_t kProbeFeedbackAlarmLow = 130800;
constexpr uint32_t kProbeFeedbackAlarmHigh = 130801;
constexpr uint32_t kProbeFeedbackAlarmLedCurrent = 130805;
constexpr uint32_t kProbeFeedbackAlarmWireless = 130807;

// Every quality tolerance of the handheld probe, which the blocked set-up
// sets to 0 so that no probe measurement passes.
using AerotipToleranceSetter = void (ZProbeSettings::*)(double, const int*);
// CreateMeasuringXml calls each entry with 0. A tolerance setter missing from this table would
// leave its configured value in the blocked set-up, and measurements could still pass on that
// criterion.
constexpr AerotipToleranceSetter kAerotipTolerances[] = {
    &ZProbeSettings::SetC1Tolerance_sum3x3mappingResiduGreenOrange,
    &ZProbeSettings::SetC2Tolerance_sum3x3mappingResiduGreenOrange,
    &ZProbeSettings::SetC3Tolerance_sum3x3mappingResiduGreenOrange,
    &ZProbeSettings::SetC1Tolerance_sum3x3mappingResiduOrangeRed,
    &ZProbeSettings::SetC2Tolerance_sum3x3mappingResiduOrangeRed,
    &ZProbeSettings::SetC3Tolerance_sum3x3mappingResiduOrangeRed,
    &ZProbeSettings::SetC1Tolerance_sum1x9mappingResiduGreenOrange,
    &ZProbeSettings::SetC2Tolerance_sum1x9mappingResiduGreenOrange,
    &ZProbeSettings::SetC3Tolerance_sum1x9mappingResiduGreenOrange,
    &ZProbeSettings::SetC1Tolerance_sum1x9mappingResiduOrangeRed,
    &ZProbeSettings::SetC2Tolerance_sum1x9mappingResiduOrangeRed,
    &ZProbeSettings::SetC3Tolerance_sum1x9mappingResiduOrangeRed,
    &ZProbeSettings::SetC1Tolerance_3x3TipMaxDistanceGreenOrange,
    &ZProbeSettings::SetC2Tolerance_3x3TipMaxDistanceGreenOrange,
    &ZProbeSettings::SetC3Tolerance_3x3TipMaxDistanceGreenOrange,
    &ZProbeSettings::SetC1Tolerance_3x3TipMaxDistanceOrangeRed,
    &ZProbeSettings::SetC2Tolerance_3x3TipMaxDistanceOrangeRed,
    &ZProbeSettings::SetC3Tolerance_3x3TipMaxDistanceOrangeRed,
    &ZProbeSettings::SetC1Tolerance_ProbeMaxTipSlipGreenRed,
    &ZProbeSettings::SetC2Tolerance_ProbeMaxTipSlipGreenRed,
    &ZProbeSettings::SetC3Tolerance_ProbeMaxTipSlipGreenRed,
};
using VeliqToleranceSetter = void (VeliqProbeSettings::*)(double, const int*);
// The same for the Veliq probe. Both tables are applied whichever probe is active, so neither
// depends on the choice of probe.
constexpr VeliqToleranceSetter kVeliqTolerances[] = {
    &VeliqProbeSettings::SetC1Tolerance_mappingResiduGreenOrange,
    &VeliqProbeSettings::SetC2Tolerance_mappingResiduGreenOrange,
    &VeliqProbeSettings::SetC3Tolerance_mappingResiduGreenOrange,
    &VeliqProbeSettings::SetC1Tolerance_mappingResiduOrangeRed,
    &VeliqProbeSettings::SetC2Tolerance_mappingResiduOrangeRed,
    &VeliqProbeSettings::SetC3Tolerance_mappingResiduOrangeRed,
};

// For callbacks that return nothing and so cannot hand an error to a caller: the error is raised
// from the map, logged and dismissed at once, and measuring goes on.
void RaiseAndDismiss(int code, const void* object)
{
    LogDismissedError(SetRootErrorFromMap(code, object), object);
}

// The task, the measured probe and the probe to make active, from the
// settings and the connected probes.
struct MeasuringChoice {
    // 0 without a probe, 1 for Aerotip only, 2 for Veliq only, 3 for selected probe type 1, and 5
    // when both kinds are connected.
    int task = 0;
    // 0 for Aerotip, 1 for Veliq, 2 for selected probe type 1, and -1 when no probe takes part.
    int probeType = -1;
    std::string activeSerial;   // empty: the active probe stays
    // Set when a probe was wanted but none is connected. Image mode that excludes the probe leaves
    // it false, because task 0 is then a valid choice and not a failure.
    bool noProbe = false;
};

// The cases are tried in order and the first match decides: image mode without a probe, selected
// probe type 1, both kinds connected, one kind connected, none. Nothing is changed here; the
// caller applies the result to the request and to the hardware.
MeasuringChoice ChooseMeasurement(VornSettings& settings, const VornWorkerHardwareConfiguration& hardware)
{
    MeasuringChoice choice;
    const ZImageModeSettings& imageMode = *settings.GetImageMode();
    const ZProbeSelection& selection = *settings.GetProbeSelection();
    const ProbeList& aerotips = hardware.GetConnectedAerotipProbes();
    const ProbeList& veliqs = hardware.GetConnectedVeliqProbes();
    const int32_t modelType = selection.GetProbeModelType();
    const std::string selected = selection.GetSelectedActiveProbeSerialNumber();
    // Returns the defaults, task 0 and probe type -1, even when probes are connected. The active
    // probe stays as it is, since no serial number is named.
    if (imageMode.GetImageModeActive() && !imageMode.GetAllowProbeInImagemode()) return choice;
    // This selection wins over the connected probes and names no serial number, so the active
    // probe is left alone.
    if (selection.GetSelectedProbeType() == 1) {
        choice.task = 3;
        choice.probeType = 2;
    } else if (!aerotips.empty() && !veliqs.empty()) {
        choice.task = 5;
        // With both kinds connected, a model other than Veliq counts as Aerotip. The serial number
        // chosen below follows the same rule: without a known model it is that of the first
        // Aerotip, which fits probe type 0.
        choice.probeType = modelType == ZProbeSelection::kVeliq ? 1 : 0;
        const bool selectedModel = modelType == ZProbeSelection::kAerotip || modelType == ZProbeSelection::kVeliq;
        choice.activeSerial = selectedModel ? selected : aerotips.front().serialNumber;
    } else if (!aerotips.empty()) {
        choice.task = 1;
        choice.probeType = 0;
        // The selected serial number is used only if it belongs to the connected kind. With a
        // Veliq selected but only Aerotips connected, the selected number would name the wrong
        // kind, so the first Aerotip is taken.
        choice.activeSerial = modelType == ZProbeSelection::kAerotip ? selected : aerotips.front().serialNumber;
    } else if (!veliqs.empty()) {
        choice.task = 2;
        choice.probeType = 1;
        choice.activeSerial = modelType == ZProbeSelection::kVeliq ? selected : veliqs.front().serialNumber;
    } else {
        choice.noProbe = true;
    }
    return choice;
}

// The most values of each class a cycle of the measurement hands the command
// side: the probe's pose (groups 0, 1 and 3), or a point for each image-mode
// LED (group 2).
DataBlockSender::BlockShape MeasuredBlockShape(ZImageModeSettings& imageMode)
{
    // The braces set the count of each value class to zero; classes not filled in below stay at
    // zero.
    DataBlockSender::BlockShape shape{};
    shape[kValueType6D] = 1;
    if (imageMode.GetImageModeActive()) {
        const ZMarkerList& markers = *imageMode.GetMarkerList();
        for (int input = 1; input <= 4; ++input) {
            // The clamp comes before the cast, because a negative amount would turn into a huge
            // size_t. Amounts of 3, 0, 300 and -1 on the four inputs add up to 3 + 0 + 255 + 0 =
            // 258 points.
            shape[kValueType3D] += static_cast<size_t>(std::clamp(markers.GetAmount(input), 0, kMostImageModeLedsPerInput));
        }
    }
    return shape;
}

}  // namespace

// Codes 0 to 19 belong to probe kind 0 and 20 to 27 to kind 1. Each button has four codes, of
// which the even ones are presses and the odd ones releases. Code 7 gives kind 0, button 7 / 4 =
// 1, released; code 22 gives kind 1, button 2 / 4 = 0, pressed. For a code outside 0 to 27 the
// result is false and decoded is left untouched, so the caller must not read it.
bool DecodeProbeButtonCode(int code, ProbeButtonCode& decoded)
{
    if (code < 0 || code > 27) return false;
    decoded.probeKind = code >= 20 ? 1 : 0;
    decoded.button = (code >= 20 ? code - 20 : code) / 4;
    decoded.released = code % 2 == 1;
    return true;
}

// ---- the common base ----------------------------------------------------------------

VornWorkerStateMeasuring::VornWorkerStateMeasuring(VornWorker* worker)
    : VornWorkerStateFrame<ZWorkerStateRunning>(worker, worker, kMeasuringShutdownCycleLength, kMeasuringTargetLevel)
{
    workertrace::RegisterClass(kMeasuringClass, "VornWorkerStateMeasuring",
                               {"Go()", "Shutdown()", "OnResult()", "OnResultDocument()",
                                "OnZ740ConfigurationChanged()", "OnProbeConfigurationChanged()", "Reset()", "", "",
                                "", "OnFeedbackMessage()", "OnCycle()"});
    // The cast to VornWorkerState matters for matching log lines: a base's address can differ from
    // that of the whole object, and the trace and error calls in this file pass this same base
    // pointer.
    workertrace::LogConstruction(kMeasuringClass, static_cast<VornWorkerState*>(this));
}

VornWorkerStateMeasuring::~VornWorkerStateMeasuring()
{
    workertrace::LogDestruction(kMeasuringClass, static_cast<VornWorkerState*>(this));
}

// Does the work the variants share for the current substate and returns 0, or non-zero once an
// error has been raised. Moving on is left to the caller's Go(), except in the third shutdown
// substate. Normal and blocked call it after MoveOn, scanning before it.
int VornWorkerStateMeasuring::CommonStep()
{
    VornWorkerState* self = this;
    switch (GetSubState()) {
    case SUBSTATE_IDLE: {
        const ZImageModeSettings& imageMode = *GetSettings().GetImageMode();
        // The flag limits the hold to one, even if this step runs several times in the idle
        // substate. It also records that a release is owed, which the shutdown cycle or Reset()
        // then pays.
        if (imageMode.GetImageModeActive() && !m_imageModeIndicated) {
            GetGuiDocument().SetImageModeTrigger(imageMode.GetTriggerType() != 0);
            GetGuiDocument().HoldMessageIndication(kMessageImageMode);
            m_imageModeIndicated = true;
        }
        return 0;
    }
    case SUBSTATE_READY:
        // The subscription is made while the measurement is ready but not yet armed, so that no
        // cycle or message of the running measurement comes before its handlers. The handle is
        // tested first, so nothing is subscribed on a null handle.
        if (Handle() == nullptr || SubscribeCalibration(*this, Handle(), this, this, kMeasuringChannels) != 0) {
            return AddCascadedError(VORNWORKERSTATEMEASURING_GO, self);
        }
        // The data list's storage for the cycles' values and the protocol
        // thread's frame buffer are made now, before the inputs are armed and
        // started: no cycle waits for them.
        PrepareDataList();
        VornThreadInterface::PrepareProbeFrames();
        return 0;
    case ZWORKERSTATE_SHUTDOWNCYCLE:
        // Releases the indication in the first shutdown substate. Clearing the flag keeps a later
        // Reset() from releasing it a second time.
        if (m_imageModeIndicated) {
            GetGuiDocument().ReleaseMessageIndication(kMessageImageMode);
            m_imageModeIndicated = false;
        }
        return 0;
    case ZWORKERSTATE_SHUTDOWNCYCLE + 2:
        // The unsubscribe call needs the handle, so it comes before MoveOn takes the shutdown any
        // further. MoveOn is called here in addition to the call in Go(), so this substate takes
        // two moves in one Go().
        UnregisterHandlers();   // only while there is a handle
        if (MoveOn() != 0) return AddCascadedError(VORNWORKERSTATEMEASURING_GO, self);
        return 0;
    // Substates with nothing to do in common are listed one by one, so that the default case is
    // left for numbers that name no substate and can report them as an error.
    case SUBSTATE_MANDATORY_EMPTY_BASE_STATE:
    case SUBSTATE_ARMED:
    case SUBSTATE_MEASURING:
    case ZWORKERSTATE_SHUTDOWNCYCLE + 1:
    case ZWORKERSTATE_SHUTDOWNCYCLE + 3:
    case ZWORKERSTATE_SHUTDOWNCYCLE + 4:
        return 0;
    default:
        return SetRootErrorFromMap(VORNWORKERSTATEMEASURING_GO_BADSUBSTATE, self);
    }
}

// Sizes the storage from the worker's own settings, not from the copy in the set-up request. The
// shape has to cover the largest cycle OnCycle passes on for these settings.
void VornWorkerStateMeasuring::PrepareDataList()
{
    Worker()->GetDataBlockSender().PrepareFor(Worker()->GetBoundary().GetChannelDataQueue(),
                                              MeasuredBlockShape(*GetSettings().GetImageMode()));
}

// Must name the same handlers and channels as the SubscribeCalibration call in CommonStep; a
// channel left out here would stay subscribed. It runs both in the shutdown cycle and from
// Reset().
void VornWorkerStateMeasuring::UnregisterHandlers()
{
    UnsubscribeCalibration(Handle(), this, this, kMeasuringChannels, static_cast<VornWorkerState*>(this));
}

// Undoes what CommonStep set up when the state is dropped without passing through its shutdown
// cycle. The base class is reset last, because unsubscribing still needs the handle. After a
// regular shutdown the cleared flag makes the release a no-op.
int VornWorkerStateMeasuring::Reset()
{
    workertrace::LogPoint(kMeasuringClass, kMeasResetPoint, 0, static_cast<VornWorkerState*>(this));
    UnregisterHandlers();
    if (m_imageModeIndicated) {
        GetGuiDocument().ReleaseMessageIndication(kMessageImageMode);
        m_imageModeIndicated = false;
    }
    return ZWorkerStateRunning::Reset();
}

void VornWorkerStateMeasuring::SaveResultDocument(std::string document)
{
    WriteDiagnosticCopy(*Worker(), "resultDoc.xml", document);
}

// Group 2 carries a list of 3D points; groups 0, 1 and 3 carry exactly one 6D value each. A cycle
// that does not fit is dropped whole with a logged error, and the state keeps measuring.
void VornWorkerStateMeasuring::OnCycle(uint32_t group, const std::vector<ZValue*>& values)
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kMeasuringClass, kMeasCyclePoint, static_cast<int32_t>(group), self);
    if (group >= kOutputChannelGroups) {
        RaiseAndDismiss(VORNWORKERSTATEMEASURING_ONCYCLE_UNEXPECTEDGROUP, self);
        return;
    }
    if (group == 2) {
        // The whole cycle is looked at before any of it goes on.
        for (const ZValue* value : values) {
            // dynamic_cast gives null both for another type and for a null entry, so either one
            // rejects the cycle. An empty cycle passes the loop and goes on to SendPoints with no
            // points.
            if (dynamic_cast<const ZValue3D*>(value) == nullptr) {
                RaiseAndDismiss(VORNWORKERSTATEMEASURING_ONCYCLE_UNEXPECTEDDATATYPE, self);
                return;
            }
        }
        SendPoints(values);
        return;
    }
    // Besides checking the format, this guards the call to front() below, which is undefined on an
    // empty vector.
    if (values.size() != 1) {
        RaiseAndDismiss(VORNWORKERSTATEMEASURING_ONCYCLE_UNEXPECTEDCYCLESIZE, self);
        return;
    }
    const auto* frame = dynamic_cast<const ZValue6D*>(values.front());
    if (frame == nullptr) {
        RaiseAndDismiss(VORNWORKERSTATEMEASURING_ONCYCLE_UNEXPECTEDDATATYPE, self);
        return;
    }
    // The bound check and the group 2 branch above leave only 0, 1 and 3, so the default case
    // stands for group 3. Raising kOutputChannelGroups would let further groups fall into it.
    switch (group) {
    case 0:
        QueueAndSendFrame(*frame, false);
        // The bell character is written to the error stream for group 0 alone, and after the frame
        // has been passed on, so the sound does not hold up the data.
        if (GetSettings().GetWindowsBeepOnTrigger()) std::fputc('\a', stderr);
        break;
    case 1: SendProbeFrame(*frame); break;
    default: QueueAndSendFrame(*frame, true); break;
    }
}

// Button codes have a channel of their own and are taken out first. Other channels go to
// ShowFeedbackMessage, whose non-zero result is the code of the error to log; such a message does
// not end the measurement.
void VornWorkerStateMeasuring::OnFeedbackMessage(uint32_t channel, const std::string& message)
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kMeasuringClass, kMeasFeedbackPoint, static_cast<int32_t>(channel), self);
    if (channel == kProbeButtonFeedbackChannel) {
        HandleProbeButton(LeadingDecimal(message));
        return;
    }
    if (const int code = ShowFeedbackMessage(GetGuiDocument(), channel, message, kMeasuringFeedbackErrors)) {
        RaiseAndDismiss(code, self);
    }
}

// Routes a button code by comparing its probe kind with that of the active probe. With an Aerotip
// active, code 5 is the release of button 1 and is handled and then emitted, code 20 switches the
// active probe, and codes 21 to 27 are ignored.
void VornWorkerStateMeasuring::HandleProbeButton(int code)
{
    ProbeButtonCode button;
    // A code the controller should never send is not looked up at all.
    if (!DecodeProbeButtonCode(code, button)) return;
    const VornWorkerHardwareConfiguration& hardware = GetHardwareConfiguration();
    int activeKind = -1;
    if (hardware.IsActiveProbeAerotip()) {
        activeKind = 0;
    } else if (hardware.IsActiveProbeVeliq()) {
        activeKind = 1;
    }
    // Without an active probe there is nothing to compare the code with, so a press does not
    // activate a probe from here.
    if (activeKind < 0) return;
    if (button.probeKind != activeKind) {
        // The first button of the other probe pressed: make it the active one.
        if (code == (activeKind == 0 ? 20 : 0)) OnInactiveProbeButtonPress(0);
        return;
    }
    if (button.released) {
        OnActiveProbeButtonRelease(button.button);
    } else {
        OnActiveProbeButtonPress(button.button);
    }
    // Reached for the active probe alone. The event carries the undecoded code, so its receiver
    // sees probe kind, button and direction in one number.
    EmitProbeButtonEvent(code);
}

// The button number is not used: with two kinds of probe, the press itself says that the other one
// is wanted.
void VornWorkerStateMeasuring::OnInactiveProbeButtonPress(int)
{
    Worker()->SwitchActiveProbe();
}

// Ends measuring because the hardware changed underneath it: the error is reported spontaneously,
// since no command is there to return it to, and the error state is queued. The change of state
// does not happen inside this call, so the callback returns normally.
void VornWorkerStateMeasuring::StopForChange(int code)
{
    VornWorkerState* self = this;
    SetRootErrorFromMap(code, self);
    GenerateSpontaneousError();
    LogDismissedError(code, self);
    QueueStateChange(kWorkerStateError);
}

void VornWorkerStateMeasuring::OnZ740ConfigurationChanged(HardwareChange changes)
{
    workertrace::LogPoint(kMeasuringClass, kMeasZ740Point, static_cast<int32_t>(changes),
                          static_cast<VornWorkerState*>(this));
    // A state already in its shutdown cycle is leaving anyway; stopping it again would turn a
    // regular end into an error.
    if (GetSubState() >= ZWORKERSTATE_SHUTDOWNCYCLE) return;
    // The change is a bit mask, so the test also holds when other bits are set along with the
    // camera bit. A change without that bit is traced and otherwise ignored.
    if ((changes & kHardwareChangeActiveCamera) != 0) StopForChange(VORNWORKERSTATEMEASURING_ONZ740CONFIGURATIONCHANGED);
}

void VornWorkerStateMeasuring::OnProbeConfigurationChanged(HardwareChange changes)
{
    workertrace::LogPoint(kMeasuringClass, kMeasProbePoint, static_cast<int32_t>(changes),
                          static_cast<VornWorkerState*>(this));
    if (GetSubState() >= ZWORKERSTATE_SHUTDOWNCYCLE) return;
    const ZImageModeSettings& imageMode = *GetSettings().GetImageMode();
    // The same condition under which ChooseMeasurement picks no probe: a measurement that does not
    // use the probe need not stop when it changes.
    if (imageMode.GetImageModeActive() && !imageMode.GetAllowProbeInImagemode()) return;
    if ((changes & kHardwareChangeActiveProbe) != 0) StopForChange(VORNWORKERSTATEMEASURING_ONPROBECONFIGURATIONCHANGED);
}

// Returns 0 in each case, so an alarm does not fail the caller. Alarms from other devices and
// unknown codes are passed over without a trace.
int VornWorkerStateMeasuring::HandleHardwareAlarmEvent(ZCoreDeviceHardwareAlarmEvent* alarm)
{
    if (alarm == nullptr || alarm->GetDeviceName() != kProbeFeedbackDriver) return 0;
    VornGuiDocument& document = GetGuiDocument();
    switch (alarm->GetErrorCode()) {
    case kProbeFeedbackAlarmLow: document.ShowMessageIndication(32); break;
    case kProbeFeedbackAlarmHigh: document.ShowMessageIndication(33); break;
    case kProbeFeedbackAlarmWireless: document.ShowMessageIndication(31); break;
    case kProbeFeedbackAlarmLedCurrent: {
        const int code = static_cast<int>(kProbeFeedbackAlarmLedCurrent);
        // The text names details from the alarm, so it is built with the alarm's own parameters;
        // SetRootErrorFromMap takes none.
        GetThreadErrorHandler()->SetRootError(
            code, ZErrorMap::GetInstance().GetErrorTextWithParameters(code, alarm->GetStringParameters()));
        LogDismissedError(code, static_cast<VornWorkerState*>(this));
        GenerateSpontaneousError();
        break;
    }
    default: break;
    }
    return 0;
}

// Collects everything that depends on the variant in one request and lets the worker turn it into
// XML. The settings are edited in the request's copy, so the blocked tolerances do not reach the
// worker's settings. The hardware configuration is a reference, however: choosing a probe here
// really changes the active probe. Returns 0 on success, non-zero after raising an error.
int VornWorkerStateMeasuring::CreateMeasuringXml(Variant variant, std::string& xml)
{
    VornWorkerState* self = this;
    const int failure = variant == Variant::kNormal     ? VORNWORKERSTATEMEASURINGNORMAL_CREATEXML
                        : variant == Variant::kScanning ? VORNWORKERSTATEMEASURINGSCANNING_CREATEXML
                                                        : VORNWORKERSTATEMEASURINGBLOCKED_CREATEXML;
    SetupXmlRequest request;
    request.settings.Copy(GetSettings());
    VornWorkerHardwareConfiguration& hardware = GetHardwareConfiguration();
    const MeasuringChoice choice = ChooseMeasurement(request.settings, hardware);
    // Normal and blocked refuse to start without a probe, each with its own error. Scanning has no
    // such branch and goes on with task 0 and probe type -1.
    if (choice.noProbe) {
        if (variant == Variant::kNormal) return SetRootErrorFromMap(VORNWORKERSTATEMEASURINGNORMAL_CREATEXML_NOPROBES, self);
        if (variant == Variant::kBlocked) return SetRootErrorFromMap(VORNWORKERSTATEMEASURINGBLOCKED_CREATEXML_NO_PROBES, self);
    }
    request.task = choice.task;
    request.probeType = choice.probeType;
    if (!choice.activeSerial.empty()) {
        // A serial that names no connected probe leaves the active one.
        BestEffort(hardware.SetActiveProbe(choice.activeSerial, request.hardwareChanges, GetAppSettings()));
    }
    // Veliq filtering is kept only if the Veliq is the measured probe. With both kinds connected
    // and an Aerotip selected the probe type is 0, so the filter is switched off. The settings
    // object is copied, edited and set back as a whole.
    if (request.probeType != 1) {
        VeliqProbeSettings veliq = *request.settings.GetVeliqProbe();
        veliq.SetFiltering(false);
        request.settings.SetVeliqProbe(veliq);
    }
    // Read after SetActiveProbe, so that marker count, offset and port belong to the probe just
    // chosen and not to the one active before.
    const ProbeRecord active = hardware.GetActiveProbe();
    request.probeMarkerCount = active.numberOfMarkers;
    request.probeMarkerOffset = active.markerOffset;
    request.probePortNumber = active.portNumber;
    // Blocked measuring runs a full set-up whose tolerances are all zero, and turns the scan
    // button mode to 0. The Veliq settings are fetched again from the request, so the filter
    // setting made above is kept.
    if (variant == Variant::kBlocked) {
        ZProbeSettings aerotip = *request.settings.GetAerotip();
        for (const AerotipToleranceSetter set : kAerotipTolerances) (aerotip.*set)(0.0, nullptr);
        aerotip.SetScanButtonMode(0);
        request.settings.SetAerotip(aerotip);
        VeliqProbeSettings veliq = *request.settings.GetVeliqProbe();
        for (const VeliqToleranceSetter set : kVeliqTolerances) (veliq.*set)(0.0, nullptr);
        request.settings.SetVeliqProbe(veliq);
    }
    request.exclusiveScanning = variant == Variant::kScanning;
    request.imageMode = request.settings.GetImageMode()->GetImageModeActive();
    request.dynamicReference = request.settings.GetCameraSetup()->GetSelectedCamera()->GetDynamicReferenceActive();
    request.jumpTransformation = true;
    // Compensation needs both the workpiece setting and a probe type other than Veliq. A choice
    // without a probe, type -1, therefore follows the setting.
    request.temperatureCompensation =
        request.probeType != 1 && request.settings.GetTemperatures()->GetWorkpieceCompensation();
    request.skipImageModeDefinition = variant == Variant::kBlocked;
    // Caching is on for the normal and blocked set-ups and off for scanning.
    request.enableInitialisationCaching = variant != Variant::kScanning;
    if (Worker()->CreateXml(request, xml) != 0) return AddCascadedError(failure, self);
    // Written only once the XML exists. Each variant has its own file name, so a switch between
    // variants does not overwrite the copy of the other.
    WriteDiagnosticCopy(*Worker(), variant == Variant::kNormal     ? "measuringNormal_xml.xml"
                                   : variant == Variant::kScanning ? "measuringScanning_xml.xml"
                                                                   : "measuringBlocked_xml.xml",
                        xml);
    return 0;
}

// ---- normal -------------------------------------------------------------------------

namespace {

// MoveOn and the common step in the order of the normal and blocked states:
// the common step sees the substate MoveOn has just reached.
int MoveOnThenCommon(VornWorkerStateMeasuring& state, int failure)
{
    const uint32_t substate = state.GetSubState();
    VornWorkerState* self = &state;
    // Numbers between SUBSTATE_MEASURING and the shutdown cycle, or beyond its last entry, name no
    // substate. They are caught before MoveOn acts on them. Scanning has no such test and relies
    // on the default case of CommonStep, which it calls first.
    if (substate > SUBSTATE_MEASURING && (substate < ZWORKERSTATE_SHUTDOWNCYCLE || substate > ZWORKERSTATE_SHUTDOWNCYCLE + 4)) {
        return SetRootErrorFromMap(failure, self);
    }
    if (state.MoveOn() != 0) return AddCascadedError(failure, self);
    if (state.CommonStep() != 0) return AddCascadedError(failure, self);
    return 0;
}

}  // namespace

VornWorkerStateMeasuringNormal::VornWorkerStateMeasuringNormal(VornWorker* worker) : VornWorkerStateMeasuring(worker)
{
    workertrace::RegisterClass(kMeasuringNormalClass, "VornWorkerStateMeasuringNormal",
                               {"", "", "", "", "", "", "TransitionTo(Error)", "TransitionTo(MeasuringNormal)",
                                "TransitionTo(Idle)", "CreateXml()", "OnFeedbackMessage()", "", "",
                                "TransitionTo(MeasuringScanning)", "TransitionTo(MeasuringBlocked)"});
    workertrace::LogConstruction(kMeasuringNormalClass, static_cast<VornWorkerState*>(this));
}

VornWorkerStateMeasuringNormal::~VornWorkerStateMeasuringNormal()
{
    workertrace::LogDestruction(kMeasuringNormalClass, static_cast<VornWorkerState*>(this));
}

int VornWorkerStateMeasuringNormal::Go()
{
    // The switch is requested only once measuring has been reached, so an indicator raised during
    // the set-up waits until then. The request is queued and the regular step below still runs in
    // the same call.
    if (GetSubState() == SUBSTATE_MEASURING && IsBlockingIndicatorActive()) QueueStateChange(kWorkerStateMeasuringBlocked);
    return MoveOnThenCommon(*this, VORNWORKERSTATEMEASURINGNORMAL_GO);
}

int VornWorkerStateMeasuringNormal::CreateCompressedSetup(PyloCompressedText& setup)
{
    // A set-up the worker has prepared beforehand saves building one now. If there is none, the
    // base class makes it in the usual way.
    if (Worker()->TakeSetupMadeAhead(setup)) return 0;
    return VornWorkerStateMeasuring::CreateCompressedSetup(setup);
}

int VornWorkerStateMeasuringNormal::CreateXml(std::string& xml)
{
    return MakeSetupXml(xml);
}

int VornWorkerStateMeasuringNormal::MakeSetupXml(std::string& xml)
{
    workertrace::LogPoint(kMeasuringNormalClass, kVariantCreateXmlPoint, 0, static_cast<VornWorkerState*>(this));
    return CreateMeasuringXml(Variant::kNormal, xml);
}

// Adds the start of scanning to the base handling. The message text must match exactly, and only
// on the scan channel.
void VornWorkerStateMeasuringNormal::OnFeedbackMessage(uint32_t channel, const std::string& message)
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kMeasuringNormalClass, kVariantFeedbackPoint, static_cast<int32_t>(channel), self);
    if (channel == kScanFeedbackChannel && message == "STARTSCANNING") {
        // A state change is not queued during shutdown, since the state is already on its way out.
        // The message is logged as an error and is not passed to the base class.
        if (GetSubState() >= ZWORKERSTATE_SHUTDOWNCYCLE) {
            RaiseAndDismiss(VORNWORKERSTATEMEASURINGNORMAL_STARTSCANNING_SHUTTINGDOWN, self);
            return;
        }
        QueueStateChange(kWorkerStateMeasuringScanning);
    }
    // Also reached after the switch has been queued, so the start message gets the base handling
    // of its channel like other messages.
    VornWorkerStateMeasuring::OnFeedbackMessage(channel, message);
}

// ---- scanning -----------------------------------------------------------------------

VornWorkerStateMeasuringScanning::VornWorkerStateMeasuringScanning(VornWorker* worker)
    : VornWorkerStateMeasuring(worker)
{
    workertrace::RegisterClass(kMeasuringScanningClass, "VornWorkerStateMeasuringScanning",
                               {"", "", "", "", "", "", "TransitionTo(Error)", "TransitionTo(MeasuringNormal)",
                                "TransitionTo(Idle)", "CreateXml()", "OnFeedbackMessage()", "", "",
                                "TransitionTo(MeasuringScanning)"});
    workertrace::LogConstruction(kMeasuringScanningClass, static_cast<VornWorkerState*>(this));
}

VornWorkerStateMeasuringScanning::~VornWorkerStateMeasuringScanning()
{
    workertrace::LogDestruction(kMeasuringScanningClass, static_cast<VornWorkerState*>(this));
}

// The order is the reverse of MoveOnThenCommon: the common step sees the substate left by the
// previous Go(), not the one reached in this one. The subscription in the ready substate is thus
// made at the start of the next Go(), still ahead of its MoveOn.
int VornWorkerStateMeasuringScanning::Go()
{
    VornWorkerState* self = this;
    if (CommonStep() != 0) return AddCascadedError(VORNWORKERSTATEMEASURINGSCANNING_GO, self);
    if (MoveOn() != 0) return AddCascadedError(VORNWORKERSTATEMEASURINGSCANNING_GO, self);
    return 0;
}

int VornWorkerStateMeasuringScanning::CreateXml(std::string& xml)
{
    workertrace::LogPoint(kMeasuringScanningClass, kVariantCreateXmlPoint, 0, static_cast<VornWorkerState*>(this));
    return CreateMeasuringXml(Variant::kScanning, xml);
}

// Counterpart of the handler in the normal state: "STOPSCANNING" queues the way back, is refused
// with an error during shutdown, and otherwise goes on to the base class as well.
void VornWorkerStateMeasuringScanning::OnFeedbackMessage(uint32_t channel, const std::string& message)
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kMeasuringScanningClass, kVariantFeedbackPoint, static_cast<int32_t>(channel), self);
    if (channel == kScanFeedbackChannel && message == "STOPSCANNING") {
        if (GetSubState() >= ZWORKERSTATE_SHUTDOWNCYCLE) {
            RaiseAndDismiss(VORNWORKERSTATEMEASURINGSCANNING_STOPSCANNING_SHUTTINGDOWN, self);
            return;
        }
        QueueStateChange(kWorkerStateMeasuringNormal);
    }
    VornWorkerStateMeasuring::OnFeedbackMessage(channel, message);
}

// ---- blocked ------------------------------------------------------------------------

VornWorkerStateMeasuringBlocked::VornWorkerStateMeasuringBlocked(VornWorker* worker) : VornWorkerStateMeasuring(worker)
{
    workertrace::RegisterClass(kMeasuringBlockedClass, "VornWorkerStateMeasuringBlocked",
                               {"", "", "", "", "", "TransitionTo(MeasuringBlocked)", "TransitionTo(Error)",
                                "TransitionTo(MeasuringNormal)", "TransitionTo(Idle)", "CreateXml()"});
    workertrace::LogConstruction(kMeasuringBlockedClass, static_cast<VornWorkerState*>(this));
}

VornWorkerStateMeasuringBlocked::~VornWorkerStateMeasuringBlocked()
{
    workertrace::LogDestruction(kMeasuringBlockedClass, static_cast<VornWorkerState*>(this));
}

// Goes back to normal once the minimum time has passed and the indicator is off. If the indicator
// clears after 1500 ms, the state still waits for the first Go() at 4000 ms or later; if it clears
// after 6000 ms, the next Go() in the measuring substate queues the change.
int VornWorkerStateMeasuringBlocked::Go()
{
    const Clock& clock = Worker()->GetClock();
    // Read before MoveOnThenCommon, which may leave the base substate. The time therefore includes
    // the set-up, not just the measuring substate.
    if (GetSubState() == SUBSTATE_MANDATORY_EMPTY_BASE_STATE) m_blockedSince = clock.Now();
    if (GetSubState() == SUBSTATE_MEASURING && clock.ElapsedMs(m_blockedSince) >= kBlockedAtLeastMs &&
        !IsBlockingIndicatorActive()) {
        QueueStateChange(kWorkerStateMeasuringNormal);
    }
    return MoveOnThenCommon(*this, VORNWORKERSTATEMEASURINGBLOCKED_GO);
}

int VornWorkerStateMeasuringBlocked::CreateXml(std::string& xml)
{
    workertrace::LogPoint(kMeasuringBlockedClass, kVariantCreateXmlPoint, 0, static_cast<VornWorkerState*>(this));
    return CreateMeasuringXml(Variant::kBlocked, xml);
}

// A transition to itself keeps the running measurement and only restarts the minimum time, so a
// renewed block lasts another 4000 ms at least. Other targets take the regular transition of the
// base class.
int VornWorkerStateMeasuringBlocked::TransitionTo(ZWorkerStateRunning* next)
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kMeasuringBlockedClass, kVariantToBlockedPoint, 0, self);
    if (next == static_cast<ZWorkerStateRunning*>(this)) {
        m_blockedSince = Worker()->GetClock().Now();
        return 0;
    }
    if (ZWorkerStateRunning::TransitionTo(next) != 0) return AddCascadedError(VORNWORKERSTATEMEASURINGBLOCKED_TRANSITIONTO_IDLE, self);
    return 0;
}

// Hands out the error texts of the measuring states, each with its code. Parts such as ${LED_NBR}
// are placeholders for parameters and must keep their names. The array is static because the span
// holds only a pointer and a length: a local array would be gone once the function returned.
std::span<const ErrorText> VornWorkerStateMeasuringErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {97401, false,
         "VornWorkerStateMeasuringNormal::Go() Error. \n\t (VORNWORKERSTATEMEASURING_GO)"},
        {97402, false,
         "VornWorkerStateMeasuringNormal::Go() Error. \n\t Pylo is in unexpected state: Idle. (VORNWORKERSTATEMEASURING_GO_BADPYLOSTATE_IDLE)"},
        {97403, false,
         "VornWorkerStateMeasuringNormal::Go() Error. \n\t Pylo is in unexpected state: Initialised. (VORNWORKERSTATEMEASURING_GO_BADPYLOSTATE_INITIALISED)"},
        {97404, false,
         "VornWorkerStateMeasuringNormal::Go() Error. \n\t Pylo is in unexpected state: Ready. (VORNWORKERSTATEMEASURING_GO_BADPYLOSTATE_READY)"},
        {97405, false,
         "VornWorkerStateMeasuringNormal::Go() Error. \n\t Pylo is in unexpected state: Armed. (VORNWORKERSTATEMEASURING_GO_BADPYLOSTATE_ARMED)"},
        {97406, false,
         "VornWorkerStateMeasuringNormal::Go() Error. \n\t Pylo is in unexpected state: Measuring. (VORNWORKERSTATEMEASURING_GO_BADPYLOSTATE_MEASURING)"},
        {97407, false,
         "VornWorkerStateMeasuringNormal::Go() Error. \n\t Pylo has encountered an error. (VORNWORKERSTATEMEASURING_GO_BADPYLOSTATE_ERROR)"},
        {97408, false,
         "VornWorkerStateMeasuringNormal::Go() Error. \n\t The connection with Pylo has been lost. (VORNWORKERSTATEMEASURING_GO_BADPYLOSTATE_UNKNOWN)"},
        {97409, false,
         "VornWorkerStateMeasuringNormal::Go() Error. \n\t Pylo not Idle and we do not have a measurement handle. (VORNWORKERSTATEMEASURING_GO_NOHANDLE)"},
        {97410, false,
         "VornWorkerStateMeasuringNormal::Go() Error. \n\t Timeout waiting for result from Pylo. (VORNWORKERSTATEMEASURING_GO_TIMEOUT)"},
        {97411, true,
         "VornWorkerStateMeasuringNormal::Go() Error. \n\t Nonexistent substate. (VORNWORKERSTATEMEASURING_GO_BADSUBSTATE)"},
        {97412, false,
         "VornWorkerStateMeasuringNormal::Shutdown() Error. \n\t (VORNWORKERSTATEMEASURING_SHUTDOWN)"},
        {97413, false,
         "VornWorkerStateMeasuring::OnResult() Error. \n\t Unexpected callback. (VORNWORKERSTATEMEASURING_ONRESULT_UNEXPECTED)"},
        {97414, false,
         "VornWorkerStateMeasuring::OnResultDocument() Error. \n\t Unexpected callback. (VORNWORKERSTATEMEASURING_ONRESULTDOCUMENT_UNEXPECTED)"},
        {97415, true,
         "VornWorkerStateMeasuring::OnFeedbackMessage() Error. \n\t Received a message on an unexpected feedback channel. (VORNWORKERSTATEMEASURING_ONFEEDBACKMESSAGE_UNEXPECTED)"},
        {97416, true,
         "VornWorkerStateMeasuring::OnFeedbackMessage() Error. \n\t Received a bad value on the GUI feedback channel. (VORNWORKERSTATEMEASURING_ONFEEDBACKMESSAGE_BADGUIFEEDBACKVALUE)"},
        {97417, true,
         "VornWorkerStateMeasuring::OnFeedbackMessage() Error. \n\t Received a bad value on the message feedback channel. (VORNWORKERSTATEMEASURING_ONFEEDBACKMESSAGE_BADMESSAGEFEEDBACKVALUE)"},
        {97418, true,
         "VornWorkerStateMeasuring::OnFeedbackMessage() Error. \n\t Received a cycle on an unexpected output channel group. (VORNWORKERSTATEMEASURING_ONCYCLE_UNEXPECTEDGROUP)"},
        {97419, true,
         "VornWorkerStateMeasuring::OnFeedbackMessage() Error. \n\t Received a cycle with an unexpected number of values. (VORNWORKERSTATEMEASURING_ONCYCLE_UNEXPECTEDCYCLESIZE)"},
        {97420, true,
         "VornWorkerStateMeasuring::OnFeedbackMessage() Error. \n\t Received a value with an unexpected data type. (VORNWORKERSTATEMEASURING_ONCYCLE_UNEXPECTEDDATATYPE)"},
        {97421, true,
         "VornWorkerStateMeasuring::OnZ740ConfigurationChanged() Error. \n\t Z-Network configuration changed while measuring. (VORNWORKERSTATEMEASURING_ONZ740CONFIGURATIONCHANGED)"},
        {97422, true,
         "VornWorkerStateMeasuring::OnProbeConfigurationChanged() Error. \n\t Probe configuration changed while measuring. (VORNWORKERSTATEMEASURING_ONPROBECONFIGURATIONCHANGED)"},
        {97423, false,
         "VornWorkerStateMeasuring::TriggerImage() Error. \n\t (VORNWORKERSTATEMEASURING_TRIGGERIMAGE)"},
        {97424, false,
         "VornWorkerStateMeasuring::TriggerImage() Error. \n\t Cannot manually trigger image: not measuring. (VORNWORKERSTATEMEASURING_TRIGGERIMAGE_NOHANDLE)"},
        {97425, false,
         "VornWorkerStateMeasuring::HandleHardwareAlarmEvent() Error. \n\t Probe LED ${LED_NBR} current low. (VORNWORKERSTATEMEASURING_HANDLEHARDWAREALARMEVENT_LEDCURRENTLOW)"},
        {97501, false,
         "VornWorkerStateMeasuringNormal::TransitionTo(MeasuringNormal) Error. \n\t (VORNWORKERSTATEMEASURINGNORMAL_TRANSITIONTO_MEASURINGNORMAL)"},
        {97502, false,
         "VornWorkerStateMeasuringNormal::TransitionTo(MeasuringScanning) Error. \n\t (VORNWORKERSTATEMEASURINGNORMAL_TRANSITIONTO_MEASURINGSCANNING)"},
        {97503, false,
         "VornWorkerStateMeasuringNormal::TransitionTo(MeasuringBlocked) Error. \n\t (VORNWORKERSTATEMEASURINGNORMAL_TRANSITIONTO_MEASURINGBLOCKED)"},
        {97504, false,
         "VornWorkerStateMeasuringNormal::TransitionTo(Idle) Error. \n\t (VORNWORKERSTATEMEASURINGNORMAL_TRANSITIONTO_IDLE)"},
        {97505, false,
         "VornWorkerStateMeasuringNormal::CreateXml() Error. \n\t (VORNWORKERSTATEMEASURINGNORMAL_CREATEXML)"},
        {97507, false,
         "VornWorkerStateMeasuringNormal::CreateXml() Error. \n\t The selected probe serial number ${serialNumber} is not found. \n\t (VORNWORKERSTATEMEASURINGNORMAL_CREATEXML)"},
        {97508, true,
         "VornWorkerStateMeasuringNormal::CreateXml() Error. \n\t No Aerotip or Veliq Probe serial number is found. \n\t (VORNWORKERSTATEMEASURINGNORMAL_CREATEXML)"},
        {97509, false,
         "VornWorkerStateMeasuringNormal::Go() Error. \n\t (VORNWORKERSTATEMEASURINGNORMAL_GO)"},
        {97601, false,
         "VornWorkerStateMeasuringScanning::TransitionTo(RunningNormal) Error. \n\t (VORNWORKERSTATEMEASURINGSCANNING_TRANSITIONTO_MEASURINGNORMAL)"},
        {97602, false,
         "VornWorkerStateMeasuringScanning::TransitionTo(RunningNormalScanning) Error. \n\t (VORNWORKERSTATEMEASURINGSCANNING_TRANSITIONTO_MEASURINGSCANNING)"},
        {97603, false,
         "VornWorkerStateMeasuringScanning::TransitionTo(Idle) Error. \n\t (VORNWORKERSTATEMEASURINGSCANNING_TRANSITIONTO_IDLE)"},
        {97604, false,
         "VornWorkerStateMeasuringScanning::CreateXml() Error. \n\t (VORNWORKERSTATEMEASURINGSCANNING_CREATEXML)"},
        {97701, false,
         "VornWorkerStateMeasuringBlocked::TransitionTo(MeasuringBlocked) Error. \n\t (VORNWORKERSTATEMEASURINGBLOCKED_TRANSITIONTO_MEASURINGBLOCKED)"},
        {97702, false,
         "VornWorkerStateMeasuringBlocked::TransitionTo(MeasuringNormal) Error. \n\t (VORNWORKERSTATEMEASURINGBLOCKED_TRANSITIONTO_MEASURINGNORMAL)"},
        {97703, false,
         "VornWorkerStateMeasuringBlocked::TransitionTo(Idle) Error. \n\t (VORNWORKERSTATEMEASURINGBLOCKED_TRANSITIONTO_IDLE)"},
        {97704, false,
         "VornWorkerStateMeasuringBlocked::CreateXml() Error. \n\t (VORNWORKERSTATEMEASURINGBLOCKED_CREATEXML)"},
        {97705, false,
         "VornWorkerStateMeasuringBlocked::Go() Error. \n\t (VORNWORKERSTATEMEASURINGBLOCKED_GO)"},
        {97706, false,
         "VornWorkerStateMeasuringBlocked::Go() Error. \n\t (VORNWORKERSTATEMEASURINGBLOCKED_GO_BADSUBSTATE)"},
        {97707, true,
         "VornWorkerStateMeasuringBlocked::CreateXml() Error. \n\t No Aerotip or Veliq Probe serial number is not found. \n\t (VORNWORKERSTATEMEASURINGBLOCKED_CREATEXML_NO_PROBES)"},
    };
    return kTexts;
}
