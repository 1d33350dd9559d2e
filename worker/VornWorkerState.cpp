/*
 * Gives the worker's states their shared way out to the rest of the program. Each state holds a
 * pointer to its worker, and its calls go through that worker: settings and hardware configuration
 * directly, measured values to the protocol exchange and as data blocks to the command side,
 * messages to the GUI document. Faults and refused button events take another path: an error tree
 * is set for the thread, reported if spontaneous, then logged as dismissed. Nothing here changes
 * the worker's state directly; a spontaneous error only queues ERROR.
 */
#include "worker/VornWorkerState.h"

#include <array>
#include <memory>
#include <string>
#include <utility>

#include "archive/ZValue.h"
#include "core/Status.h"
#include "core/ZErrorReport.h"
#include "settings/VornSettings.h"
#include "settings/ZProbeSettings.h"
#include "worker/VornGuiDocument.h"
#include "worker/VornWorker.h"
#include "worker/internal/WorkerErrorTexts.h"
#include "worker/internal/WorkerTrace.h"
#include "worker_boundary/VornWorkerCommandBoundaryInterfaceForWorker.h"

namespace {

constexpr int kWorkerStateClass = 970;

// Channel groups of the data the states hand to the command side.
enum WorkerStateChannelGroup : int {
    // These numbers go out with each data block, so renumbering one changes what the receiver is
    // told. No group here uses 3.
    kGroupQueuedFrame = 0,
    kGroupPoints = 1,
    kGroupProbeFrame = 2,
    kGroupPointsAndFrame = 4,
    kGroupValues1D = 5,
};

// Measured values count up to this status with orange measurements allowed.
constexpr int kOrangeStatus = 40;

// The probe-button codes of the feedback channel: 0 to 19 the handheld
// probe, 20 to 27 the scanner; the button is the code (less 20 for the
// scanner) divided by 4; odd codes report a release.
constexpr int kScannerButtonCodes = 20;
constexpr int kLastButtonCode = 27;

// Integer division groups four codes per button: 7 gives button 1, and 23 gives (23 - 20) / 4 = 0,
// the scanner's first button. The range is not checked here, so the caller must do it.
int ButtonOfCode(int code)
{
    return (code >= kScannerButtonCodes ? code - kScannerButtonCodes : code) / 4;
}

}  // namespace

// The worker must not be null: the helpers below use the pointer without testing it.
VornWorkerState::VornWorkerState(VornWorker* worker) : m_worker(worker)
{
    workertrace::RegisterClass(kWorkerStateClass, "VornWorkerState", {});
    workertrace::LogConstruction(kWorkerStateClass, this);
}

// The worker owns the state, so the pointer is dropped here and never deleted.
VornWorkerState::~VornWorkerState()
{
    workertrace::LogDestruction(kWorkerStateClass, this);
    m_worker = nullptr;
}

void VornWorkerState::OnInactiveProbeButtonPress(int)
{
    LogDismissedError(SetRootErrorFromMap(VORNWORKERSTATE_ONINACTIVEPROBEBUTTONPRESS_IGNORED, this), this);
}

VornSettings& VornWorkerState::GetSettings()
{
    return m_worker->GetSettings();
}

const VornAppSettings& VornWorkerState::GetAppSettings()
{
    return m_worker->GetAppSettings();
}

VornWorkerHardwareConfiguration& VornWorkerState::GetHardwareConfiguration()
{
    return m_worker->GetHardwareConfiguration();
}

// Writing through GetHardwareConfiguration only alters the worker's own object; a state that
// changed it calls this afterwards so that the command side learns of it.
void VornWorkerState::PublishHardwareConfiguration()
{
    m_worker->GetBoundary().SetHardwareConfiguration(m_worker->GetHardwareConfiguration());
}

VornGuiDocument& VornWorkerState::GetGuiDocument()
{
    return m_worker->GetGuiDocument();
}

// Command id 0 says that no command caused the error. The thread's error tree must already be set,
// because that tree is what gets reported.
void VornWorkerState::GenerateSpontaneousError()
{
    m_worker->GenerateSpontaneousError(0);
}

// Reads a count, not a flag, so several reasons can block at once and each must lower what it
// raised. Any value other than 0 counts as blocked, even one below zero.
bool VornWorkerState::IsBlockingIndicatorActive()
{
    return m_worker->IsMeasuringBlocked();
}

void VornWorkerState::HandleFault(ZWorkerState& generic, ZCoreFaultEvent* event, bool spontaneous)
{
    // Unpacking comes first because it makes the event's tree the thread's, and the spontaneous
    // report below sends that tree.
    const int code = generic.UnpackFaultEvent(event);
    if (spontaneous) GenerateSpontaneousError();
    LogDismissedError(code, this);
}

// The protocol exchange decides whether the button number is valid; a refusal ends as a logged
// 97016 and does not send the worker to ERROR.
void VornWorkerState::OnActiveProbeButtonPress(int button)
{
    if (!m_worker->GetProtocolExchange().SetButtonPressed(button, true)) {
        LogDismissedError(SetRootErrorFromMap(VORNWORKERSTATE_ONACTIVEPROBEBUTTONPRESS_BUTTON, this,
                                              ErrorParameter("$buttonNumber", std::to_string(button))),
                          this);
    }
}

void VornWorkerState::OnActiveProbeButtonRelease(int button)
{
    if (!m_worker->GetProtocolExchange().SetButtonPressed(button, false)) {
        LogDismissedError(SetRootErrorFromMap(VORNWORKERSTATE_ONACTIVEPROBEBUTTONRELEASE_BUTTON, this,
                                              ErrorParameter("$buttonNumber", std::to_string(button))),
                          this);
    }
}

void VornWorkerState::EmitProbeButtonEvent(int code)
{
    VornGuiDocument& document = GetGuiDocument();
    if (document.IsProbeButtonCapture()) {
        // The windows want releases only, and only of codes the table knows.
        if (code >= 0 && code <= kLastButtonCode && code % 2 == 1) {
            // Bit 1 of the code goes along as a flag. Taking off the scanner's 20 would not alter
            // it, as 20 is a multiple of 4: 21 posts button 0 with false, 23 posts button 0 with
            // true.
            document.PostProbeButtonEvent(ButtonOfCode(code), (code & 2) != 0);
        }
        // Capture withholds the code from the command side in every case, including presses and
        // unknown codes that were not posted.
        return;
    }
    // A full queue refuses the event and raises its own error: the command
    // side has stopped reading, and nothing here can wait for it.
    BestEffort(m_worker->GetBoundary().GetButtonEventQueue().PushBack(code));
}

namespace {

bool PassesQualityGate(VornSettings& settings, const ZValue& value)
{
    // The setting is read for every frame, so a change applies from the next one. With orange
    // allowed a status of 40 passes and 41 does not; otherwise anything above 0 is refused.
    const int limit = settings.GetAerotip()->GetAllowOrangeMeasurements() ? kOrangeStatus : 0;
    return value.GetStatus() <= limit;
}

// values: any range of pointers to the values (a cycle's list, or one value),
// looked at without a list of their own being made for it.
template <class Pointers>
void SendClones(VornWorker& worker, int group, const Pointers& values)
{
    // A full data queue drops its oldest block and counts it: the newest data wins.
    BestEffort(worker.GetDataBlockSender().Send(worker.GetBoundary().GetChannelDataQueue(), group, values));
}

// The array points at the caller's value and owns nothing, so it may be used only while that value
// lives; here that is for the length of one SendClones call.
std::array<const ZValue*, 1> One(const ZValue& value)
{
    return {&value};
}

}  // namespace

void VornWorkerState::SendProbeFrame(const ZValue6D& frame)
{
    // The gate stands before both receivers, so a refused frame neither replaces the last pose nor
    // reaches the command side.
    if (!PassesQualityGate(GetSettings(), frame)) return;
    m_worker->GetProtocolExchange().SetLastPose(frame);
    SendClones(*m_worker, kGroupProbeFrame, One(frame));
}

// Unlike SendProbeFrame, which sets the last pose, this adds the frame to the exchange's queue,
// with the scanning mark passed along.
void VornWorkerState::QueueAndSendFrame(const ZValue6D& frame, bool scanning)
{
    if (!PassesQualityGate(GetSettings(), frame)) return;
    m_worker->GetProtocolExchange().QueuePose(frame, scanning);
    SendClones(*m_worker, kGroupQueuedFrame, One(frame));
}

// Applies no quality gate and sends nothing to the command side; a caller that cares about the
// status must check it first.
void VornWorkerState::QueueFrame(const ZValue6D& frame, bool scanning)
{
    m_worker->GetProtocolExchange().QueuePose(frame, scanning);
}

void VornWorkerState::SendPoints(const std::vector<ZValue*>& points)
{
    int32_t ledNumber = 1;
    for (const ZValue* value : points) {
        // Only 3D values are queued for the protocol thread, while the block sent below carries
        // the whole list.
        if (const auto* point = dynamic_cast<const ZValue3D*>(value)) {
            m_worker->GetProtocolExchange().QueuePoint(*point, ledNumber);
        }
        // Counts skipped values too, so a number stays tied to the place in the list: if the
        // second of three values is not a 3D point, the others are queued as 1 and 3.
        ++ledNumber;
    }
    SendClones(*m_worker, kGroupPoints, points);
}

void VornWorkerState::SendPointsAndFrame(const std::vector<ZValue*>& values)
{
    // An empty list sends no block at all, whereas SendPoints and SendValues1D pass even an empty
    // list on.
    if (values.empty()) return;
    SendClones(*m_worker, kGroupPointsAndFrame, values);
}

void VornWorkerState::SendValues1D(const std::vector<ZValue*>& values)
{
    SendClones(*m_worker, kGroupValues1D, values);
}

// An ordinary function because the frame template in the header sees the GUI document only as a
// forward declaration and cannot call it there. The template raises the spontaneous error itself
// after this returns.
void ShowFatalFaultMessage(VornWorkerState& state)
{
    state.GetGuiDocument().ShowMessageIndication(kMessageFatalFault);
}

void ShowActionOverloadMessage(VornWorkerState& state)
{
    state.GetGuiDocument().ShowMessageIndication(kMessageActionOverload);
}

std::span<const ErrorText> VornWorkerStateErrorTexts()
{
    // Static storage keeps the table alive after the return, which the returned span relies on.
    // The codes must match the header's enumerators, since errors are raised by those numbers.
    static constexpr ErrorText kTexts[] = {
        {97002, false,
         "VornWorkerState::TransitionTo(Idle) Error. \n\t Transition to Idle state is illegal. (VORNWORKERSTATE_TRANSITIONTO_IDLE_ILLEGAL)"},
        {97003, false,
         "VornWorkerState::TransitionTo(Error) Error. \n\t Transition to Error state is illegal. (VORNWORKERSTATE_TRANSITIONTO_ERROR_ILLEGAL)"},
        {97004, false,
         "VornWorkerState::TransitionTo(MeasuringNormal) Error. \n\t Transition to MeasuringNormal state is illegal. (VORNWORKERSTATE_TRANSITIONTO_MEASURINGNORMAL_ILLEGAL)"},
        {97005, false,
         "VornWorkerState::TransitionTo(MeasuringScanning) Error. \n\t Transition to MeasuringScanning state is illegal. (VORNWORKERSTATE_TRANSITIONTO_MEASURINGSCANNING_ILLEGAL)"},
        {97006, false,
         "VornWorkerState::TransitionTo(MeasuringBlocked) Error. \n\t Transition to MeasuringBlocked state is illegal. (VORNWORKERSTATE_TRANSITIONTO_MEASURINGBLOCKED_ILLEGAL)"},
        {97007, false,
         "VornWorkerState::TransitionTo(NotConnected) Error. \n\t Transition to NotConnected state is illegal. (VORNWORKERSTATE_TRANSITIONTO_NOTCONNECTED_ILLEGAL)"},
        {97008, false,
         "VornWorkerState::TransitionTo(CalibrateCamera) Error. \n\t Transition to CalibrateCamera state is illegal. (VORNWORKERSTATE_TRANSITIONTO_CALIBRATECAMERA_ILLEGAL)"},
        {97009, false,
         "VornWorkerState::TransitionTo(CalibrateAerotip) Error. \n\t Transition to CalibrateAerotip state is illegal. (VORNWORKERSTATE_TRANSITIONTO_CALIBRATEAEROTIP_ILLEGAL)"},
        {97010, false,
         "VornWorkerState::TransitionTo(CalibrateJump) Error. \n\t Transition to CalibrateJump state is illegal. (VORNWORKERSTATE_TRANSITIONTO_CALIBRATEJUMP_ILLEGAL)"},
        {97011, false,
         "VornWorkerState::TransitionTo(CalibrateLeds) Error. \n\t Transition to CalibrateLeds state is illegal. (VORNWORKERSTATE_TRANSITIONTO_CALIBRATELEDS_ILLEGAL)"},
        {97012, false,
         "VornWorkerState::TransitionTo(CalibrateGlassEdgeCenter) Error. \n\t Transition to CalibrateGlassEdgeCenter state is illegal. (VORNWORKERSTATE_TRANSITIONTO_CALIBRATEGLASSEDGECENTER_ILLEGAL)"},
        {97014, false,
         "VornWorkerState::UnpackFaultEvent() Error. \n\t (VORNWORKERSTATE_UNPACKFAULTEVENT)"},
        {97016, true,
         "VornWorkerState::OnActiveProbeButtonPress() Error. \n\t Invalid probe button number: ${buttonNumber}. \n\t (VORNWORKERSTATE_ONACTIVEPROBEBUTTONPRESS_BUTTON)"},
        {97017, true,
         "VornWorkerState::OnActiveProbeButtonRelease() Error. \n\t Invalid probe button number: ${buttonNumber}. \n\t (VORNWORKERSTATE_ONACTIVEPROBEBUTTONRELEASE_BUTTON)"},
        {97018, true,
         "VornWorkerState::OnInactiveProbeButtonPress() Error. \n\t Unhandled probe button press event. \n\t (VORNWORKERSTATE_ONINACTIVEPROBEBUTTONPRESS_IGNORED)"},
        {97019, false,
         "VornWorkerState::StartSpontaneously() Error. \n\t (VORNWORKERSTATE_STARTSPONTANEOUSLY)"},
    };
    return kTexts;
}

int VornWorkerState::CreateXml(const SetupXmlRequest& request, std::string& xml)
{
    return m_worker->CreateXml(request, xml);
}

int VornWorkerState::FindTPCFile(std::string& path, const std::string& serial, const std::string& folder)
{
    return m_worker->FindTPCFile(path, serial, folder);
}
