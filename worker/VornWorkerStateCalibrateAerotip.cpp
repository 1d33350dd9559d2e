#include "worker/VornWorkerStateCalibrateAerotip.h"

#include <string>
#include <utility>

#include "app_data/CompanionLauncher.h"
#include "app_data/VornAppSettings.h"
#include "archive/ZValue.h"
#include "core/AtomicFileWriter.h"
#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"
#include "link/ZCoreEvent.h"
#include "link/ZSynchronousPyloConnection.h"
#include "math/InvalidPoint.h"
#include "reference/ZOstrelCommunication.h"
#include "settings/VeliqProbeSettings.h"
#include "settings/VornSettings.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZProbeSelection.h"
#include "settings/ZProbeSettings.h"
#include "worker/SetupXmlRequest.h"
#include "worker/VornGuiDocument.h"
#include "worker/VornWorker.h"
#include "core/DebugOutput.h"
#include "worker/internal/CalibrationSupport.h"
#include "worker/internal/OwedPresses.h"
#include "worker/internal/WorkerErrorTexts.h"
#include "worker/internal/WorkerTrace.h"

namespace {

constexpr int kAerotipStateClass = 980;
enum AerotipPoint { kAerotipGoPoint = 1, kAerotipZ740Point = 5, kAerotipProbePoint = 6, kAerotipXmlPoint = 10,
                    kAerotipFeedbackPoint = 11, kAerotipCyclePoint = 12 };

constexpr int kAerotipLeds = 9;
constexpr int kAerotipFramesPerPosition = 10;
constexpr int kAerotipCyclesPerPosition = 15;
// A LED position counts up to this status.
constexpr int kAerotipValidStatus = 40;
constexpr int64_t kAerotipLifeTickMs = 2000;
constexpr int64_t kAerotipLiveFrameMs = 200;
constexpr int32_t kAerotipFrequency = 40;
// Ostrel's tip number when no Aerotip probe tells another.
constexpr int32_t kAerotipDefaultTip = 12;

constexpr uint32_t kAerotipCalibrationGroup = 2;
constexpr uint32_t kAerotipLiveGroup = static_cast<uint32_t>(-1);
constexpr uint32_t kAerotipButtonChannel = 2;
// Feedback channels 0 (messages), 1 (GUI feedback) and 2 (buttons); the
// calibration frames' and the live frames' groups. They are left with the
// buttons before the GUI feedback.
constexpr uint32_t kAerotipFeedbackChannels[] = {0, 1, kAerotipButtonChannel};
constexpr uint32_t kAerotipFeedbackChannelsToLeave[] = {0, kAerotipButtonChannel, 1};
constexpr uint32_t kAerotipGroups[] = {kAerotipCalibrationGroup, kAerotipLiveGroup};
constexpr CalibrationChannels kAerotipChannels = {kAerotipFeedbackChannels, kAerotipGroups};
constexpr CalibrationChannels kAerotipChannelsToLeave = {kAerotipFeedbackChannelsToLeave, kAerotipGroups};

// Frame flags of the blocks sent to Ostrel.
constexpr int kAerotipCalibrationFrame = 1;
constexpr int kAerotipLiveFrame = 0;

bool IsConfirmButton(int code)
{
    return code == 1 || code == 3;
}

bool IsDeleteButton(int code)
{
    return code == 7 || code == 11 || code == 15 || code == 19;
}

}  // namespace

VornWorkerStateCalibrateAerotip::VornWorkerStateCalibrateAerotip(VornWorker* worker)
    : VornWorkerStateFrame<ZWorkerStateRunning>(worker, worker, 4, 4),
      m_ostrelLink(std::make_unique<ZOstrelCommunication>()),
      m_channelName(ZSharedMemoryCommunication::kDefaultBaseName),
      m_presses(std::make_unique<OwedPresses<VectorArray>>())
{
    workertrace::RegisterClass(kAerotipStateClass, "VornWorkerStateCalibrateAerotip",
                               {"Go()", "Shutdown()", "OnResult()", "OnResultDocument()",
                                "OnZ740ConfigurationChanged()", "OnProbeConfigurationChanged()", "TransitionTo(Error)",
                                "TransitionTo(CalibrateAerotip)", "TransitionTo(Idle)", "CreateXml()",
                                "OnFeedbackMessage()", "OnCycle()"});
    workertrace::LogConstruction(kAerotipStateClass, static_cast<VornWorkerState*>(this));
}

VornWorkerStateCalibrateAerotip::~VornWorkerStateCalibrateAerotip()
{
    workertrace::LogDestruction(kAerotipStateClass, static_cast<VornWorkerState*>(this));
    if (m_ostrelLink->IsOpen()) m_ostrelLink->Close();
}

int VornWorkerStateCalibrateAerotip::StepFailure()
{
    return AddCascadedError(VORNWORKERSTATECALIBRATEAEROTIP_GO, static_cast<VornWorkerState*>(this));
}


int VornWorkerStateCalibrateAerotip::Go()
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kAerotipStateClass, kAerotipGoPoint, static_cast<int32_t>(GetSubState()), self);
    switch (GetSubState()) {
    case 0:
        return MoveOnOrCascade(*this, VORNWORKERSTATECALIBRATEAEROTIP_GO, static_cast<VornWorkerState*>(this));
    case 1:
        if (const int result = CheckOstrelProgram()) return result;
        return MoveOnOrCascade(*this, VORNWORKERSTATECALIBRATEAEROTIP_GO, static_cast<VornWorkerState*>(this));
    case 2:
        if (MoveOn() != 0) return StepFailure();
        BeginLaunch();
        return 0;
    case 3:
        if (!m_linkActive) {
            if (StayPut() != 0) return StepFailure();
            return LaunchStep();
        }
        if (MoveOn() != 0) return StepFailure();
        if (ArmAndSubscribe() != 0) return StepFailure();
        m_lifeTickTimer = Worker()->GetClock().Now();
        return 0;
    case 4:
        if (MoveOn() != 0) return StepFailure();
        CompanionStep();
        return 0;
    case ZWORKERSTATE_SHUTDOWNCYCLE:
        CloseCompanion();
        return MoveOnOrCascade(*this, VORNWORKERSTATECALIBRATEAEROTIP_GO, static_cast<VornWorkerState*>(this));
    case ZWORKERSTATE_SHUTDOWNCYCLE + 1:
    case ZWORKERSTATE_SHUTDOWNCYCLE + 3:
        return MoveOnOrCascade(*this, VORNWORKERSTATECALIBRATEAEROTIP_GO, static_cast<VornWorkerState*>(this));
    case ZWORKERSTATE_SHUTDOWNCYCLE + 2:
        if (MoveOn() != 0) return StepFailure();
        UnregisterChannels();
        return 0;
    default:
        return SetRootErrorFromMap(VORNWORKERSTATECALIBRATEAEROTIP_GO_BADSUBSTATE, self);
    }
}

int VornWorkerStateCalibrateAerotip::CheckOstrelProgram()
{
    const std::string program = CompanionProgramPath(GetAppSettings().GetFileLocations().GetOstrelExe());
    if (RegularFileExists(program)) return 0;
    return SetRootErrorFromMap(VORNWORKERSTATECALIBRATEAEROTIP_GO_FILENOTFOUND, static_cast<VornWorkerState*>(this),
                               ErrorParameter("$fileName", program));
}

void VornWorkerStateCalibrateAerotip::BeginLaunch()
{
    m_launchStep = 0;
    m_linkActive = false;
}

int VornWorkerStateCalibrateAerotip::LaunchStep()
{
    VornWorkerState* self = this;
    if (m_launchStep == 0) {
        const std::string serial = GetHardwareConfiguration().GetActiveProbeSerialNumber();
        if (serial.empty()) return SetRootErrorFromMap(VORNWORKERSTATECALIBRATEAEROTIP_GO_NOACTIVEPROBE, self);
        // The serial becomes part of a file name in Ostrel's folder.
        if (!ZFileHandler::IsValidFileName(serial, true)) {
            return SetRootErrorFromMap(VORNWORKERSTATECALIBRATEAEROTIP_GO_FILENOTFOUND, self,
                                       ErrorParameter("$fileName", serial + ".probe"));
        }
        RequestLaunch();
        return 0;
    }
    if (m_launchStep == 1) TryOpenCompanion();
    return 0;
}

void VornWorkerStateCalibrateAerotip::RequestLaunch()
{
    const VornWorkerHardwareConfiguration& hardware = GetHardwareConfiguration();
    int32_t tip = kAerotipDefaultTip;
    if (hardware.IsActiveProbeAerotip()) {
        tip = hardware.GetActiveProbeTipNumber();
    } else if (!hardware.GetConnectedAerotipProbes().empty()) {
        tip = hardware.GetConnectedAerotipProbes().front().tipNumber;
    }
    const VornAppFileLocations& locations = GetAppSettings().GetFileLocations();
    const std::string probeFile =
        ZFileHandler::JoinPath(locations.GetOstrelSearchPath(), hardware.GetActiveProbeSerialNumber() + ".probe");
    // The window side splits the text at its blanks into Ostrel's arguments:
    // a folder name with a blank in it must reach Ostrel as one argument.
    const std::string arguments = " -t " + std::to_string(tip) + " -i " + QuoteArgument(probeFile);
    m_launchTimer = Worker()->GetClock().Now();
    GetGuiDocument().RequestLaunchApplication(CompanionProgramPath(locations.GetOstrelExe()), arguments);
    m_launchStep = 1;
}

void VornWorkerStateCalibrateAerotip::TryOpenCompanion()
{
    if (Worker()->GetClock().ElapsedMs(m_launchTimer) > Worker()->GetOptions().companionLaunchLimitMs) {
        // An Ostrel that comes up later would wait for this calibration for
        // good: the windows tell it to end.
        GetGuiDocument().RequestEndApplication(CompanionProgramPath(GetAppSettings().GetFileLocations().GetOstrelExe()));
        EndBecauseOfCompanion(VORNWORKERSTATECALIBRATEAEROTIP_GO_OSTRELINIT);
        return;
    }
    // The windows end the companion of an ended calibration before they
    // start this one: until they have served the launch, a channel found
    // is that companion's.
    if (GetGuiDocument().HasLaunchRequest()) return;
    if (!m_ostrelLink->IsOpen()) {
        m_ostrelLink = std::make_unique<ZOstrelCommunication>(m_channelName);
        m_ostrelLink->SetClock(m_companionClock);
        NoteControllerTrafficWhileWaiting(*Worker(), *m_ostrelLink);
        // Ostrel creates the channel as it starts: until then, try again.
        if (!m_ostrelLink->Open(false, GetSettings().GetDiagnosticMode())) return;
    }
    m_ostrelLink->SetPoints(VectorArray(kAerotipLeds, 1.0));
    m_launchStep = 2;
    m_launchTimer = Worker()->GetClock().Now();
    // A new calibration: nothing of an earlier one may reach this Ostrel.
    m_cycleCount = 0;
    m_frames.clear();
    m_presses->Clear();
    m_liveFrameTimer = Worker()->GetClock().Now();
    m_lifeTickTimer = Worker()->GetClock().Now();
    m_linkActive = true;
}

int VornWorkerStateCalibrateAerotip::ArmAndSubscribe()
{
    return SubscribeCalibration(*this, Handle(), this, this, kAerotipChannels);
}

void VornWorkerStateCalibrateAerotip::UnregisterChannels()
{
    UnsubscribeCalibration(Handle(), this, this, kAerotipChannelsToLeave, static_cast<VornWorkerState*>(this));
}

void VornWorkerStateCalibrateAerotip::CompanionStep()
{
    const Clock& clock = Worker()->GetClock();
    if (!m_ostrelLink->IsOpen()) return;
    // Ostrel's own message first: while it waits for the acknowledgement of
    // its "complete" it cannot acknowledge a life tick, and would seem gone.
    if (TakeComplete()) return;
    // The user's deletes and confirms go as soon as Ostrel took the press
    // before, whether frames go or wait.
    if (!m_presses->IsEmpty()) BestEffort(SendPressesOwed());
    if (clock.ElapsedMs(m_lifeTickTimer) < kAerotipLifeTickMs) return;
    if (m_ostrelLink->Send(SharedMemoryCode::LifeTick) == 0) {
        m_lifeTickTimer = clock.Now();
        ResumeFrames();
        return;
    }
    // Its "complete" may have crossed the tick; it stays set for us.
    if (TakeComplete()) return;
    // Ostrel went away (or hangs): nobody finishes this calibration.
    EndBecauseOfCompanion(VORNWORKERSTATECALIBRATEAEROTIP_GO_OSTRELCOMMUNICATION_RECEIVE);
}

bool VornWorkerStateCalibrateAerotip::TakeComplete()
{
    int code = SharedMemoryCode::None;
    if (m_ostrelLink->Receive(code) != 0 || code != SharedMemoryCode::Complete) return false;
    EndCalibration();
    return true;
}

void VornWorkerStateCalibrateAerotip::EndCalibration()
{
    m_linkActive = false;
    m_ostrelLink->Close();
    QueueStateChange(kWorkerStateIdle);
}

void VornWorkerStateCalibrateAerotip::ResumeFrames()
{
    if (m_linkActive) return;
    // Ostrel answers again after a pause that cost a frame (a stopped
    // process, a debugger, swapping): live frames go on from here for the
    // rest of the calibration, since Ostrel waits for them, behind the
    // presses owed (the rest of a position begun in Ostrel, the positions
    // taken during the pause). The position under way keeps the frames
    // gathered before and during the pause: they are the user's.
    m_liveFrameTimer = Worker()->GetClock().Now();
    m_linkActive = true;
    BestEffort(SendPressesOwed());
}

void VornWorkerStateCalibrateAerotip::EndBecauseOfCompanion(int code)
{
    ReportCalibrationEnd(*Worker(), code, static_cast<VornWorkerState*>(this));
    m_launchStep = 0;
    m_linkActive = false;
    // An Ostrel that only paused finds the abort when it runs again and ends;
    // with the channel merely closed it waited for Vorn for good.
    AbortCompanion(*m_ostrelLink);
    QueueStateChange(kWorkerStateIdle);
}

void VornWorkerStateCalibrateAerotip::CloseCompanion()
{
    m_linkActive = false;
    AbortCompanion(*m_ostrelLink);
}

void VornWorkerStateCalibrateAerotip::DeletePosition()
{
    // Ostrel drops the position under way: its frames still owed go
    // nowhere. A position none of whose frames went never began in Ostrel:
    // it goes without a delete, and the positions before it stay owed.
    if (m_presses->TakeBackLastPosition().whole > 0) return;
    Press(SharedMemoryCode::Delete, VORNWORKERSTATECALIBRATEAEROTIP_ONFEEDBACKMESSAGE_OSTREL_DELETEPOS);
}

void VornWorkerStateCalibrateAerotip::Press(int code, int errorCode)
{
    m_presses->Add(code);
    // Any other failure was logged as it happened.
    if (SendPressesOwed() == ZSharedMemoryCommunication::kSendRefused) {
        VornWorkerState* self = this;
        LogDismissedError(SetRootErrorFromMap(errorCode, self), self);
    }
}

int VornWorkerStateCalibrateAerotip::SendPressesOwed()
{
    int stoppedAt = SharedMemoryCode::None;
    const int sent = m_presses->Send(
        *m_ostrelLink,
        [this](const VectorArray& frame) {
            m_ostrelLink->SetGroupFlag(kAerotipCalibrationFrame);
            m_ostrelLink->SetPoints(frame);
        },
        stoppedAt, !m_linkActive);
    if (sent == 0) return 0;
    if (stoppedAt == SharedMemoryCode::NewData) {
        // Held frames wait for the life tick.
        if (!m_linkActive) return sent;
        // Ostrel takes a frame that ran out when it runs again, and counts
        // ten samples to a position: the rest of this one follows once it
        // answers a life tick (ResumeFrames), and nothing goes before, so
        // that every position Ostrel forms takes the samples of one. A
        // refused frame goes again then.
        m_linkActive = false;
        VornWorkerState* self = this;
        LogDismissedError(SetRootErrorFromMap(VORNWORKERSTATECALIBRATEAEROTIP_ONCYCLE_OSTREL_SEND, self), self);
        return sent;
    }
    // One that waits for Ostrel to take the one before is no new failure.
    if (sent != ZSharedMemoryCommunication::kSendRefused) LogPressNotTaken(stoppedAt);
    // Frames behind it wait as behind a frame Ostrel did not take.
    if (m_presses->HoldsSample()) m_linkActive = false;
    return sent;
}

void VornWorkerStateCalibrateAerotip::LogPressNotTaken(int code)
{
    VornWorkerState* self = this;
    const int error = code == SharedMemoryCode::Delete ? VORNWORKERSTATECALIBRATEAEROTIP_ONFEEDBACKMESSAGE_OSTREL_DELETEPOS
                                                       : VORNWORKERSTATECALIBRATEAEROTIP_ONFEEDBACKMESSAGE_OSTREL_CONFIRM;
    LogDismissedError(SetRootErrorFromMap(error, self), self);
}

void VornWorkerStateCalibrateAerotip::OnFeedbackMessage(uint32_t channel, const std::string& message)
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kAerotipStateClass, kAerotipFeedbackPoint, static_cast<int32_t>(channel), self);
    if (channel == kAerotipButtonChannel) {
        if (!GetHardwareConfiguration().IsActiveProbeAerotip()) return;
        const int32_t value = LeadingDecimal(message);
        if (IsConfirmButton(value)) {
            Press(SharedMemoryCode::Confirm, VORNWORKERSTATECALIBRATEAEROTIP_ONFEEDBACKMESSAGE_OSTREL_CONFIRM);
        } else if (IsDeleteButton(value)) {
            DeletePosition();
        }
        return;
    }
    static constexpr FeedbackErrorCodes kCodes = {
        VORNWORKERSTATECALIBRATEAEROTIP_ONFEEDBACKMESSAGE_BADMESSAGEFEEDBACKVALUE,
        VORNWORKERSTATECALIBRATEAEROTIP_ONFEEDBACKMESSAGE_BADGUIFEEDBACKVALUE,
        VORNWORKERSTATECALIBRATEAEROTIP_ONFEEDBACKMESSAGE_UNEXPECTED};
    if (const int error = ShowFeedbackMessage(GetGuiDocument(), channel, message, kCodes)) {
        LogDismissedError(SetRootErrorFromMap(error, self), self);
    }
}

void VornWorkerStateCalibrateAerotip::OnCycle(uint32_t group, const std::vector<ZValue*>& values)
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kAerotipStateClass, kAerotipCyclePoint, static_cast<int32_t>(group), self);
    if (group != kAerotipCalibrationGroup && group != kAerotipLiveGroup) {
        LogDismissedError(SetRootErrorFromMap(VORNWORKERSTATECALIBRATEAEROTIP_ONCYCLE_UNEXPECTEDGROUP, self), self);
        return;
    }
    // Cycles count from the moment Ostrel's channel opened until the
    // calibration ends.
    if (!m_ostrelLink->IsOpen()) return;
    // The positions the user takes while Ostrel's frames are held wait for
    // it; a live frame then shows nothing of the user's.
    if (group == kAerotipLiveGroup && !m_linkActive) return;
    for (const ZValue* value : values) {
        if (dynamic_cast<const ZValue3D*>(value) == nullptr) {
            LogDismissedError(SetRootErrorFromMap(VORNWORKERSTATECALIBRATEAEROTIP_ONCYCLE_UNEXPECTEDDATATYPE, self),
                              self);
            return;
        }
    }
    if (group == kAerotipCalibrationGroup) {
        OnCalibrationFrame(values);
    } else {
        OnLiveFrame(values);
    }
}

void VornWorkerStateCalibrateAerotip::OnCalibrationFrame(const std::vector<ZValue*>& values)
{
    // Only a frame of nine valid LEDs is kept; every cycle counts.
    bool complete = values.size() >= static_cast<size_t>(kAerotipLeds);
    VectorArray frame(kAerotipLeds, 1.0);
    for (int led = 0; complete && led < kAerotipLeds; ++led) {
        const auto* point = static_cast<const ZValue3D*>(values[led]);
        if (point->GetStatus() > kAerotipValidStatus) {
            complete = false;
            break;
        }
        Vector position = point->GetValue();
        position[3] = 1.0;
        frame.SetVector(led, position);
    }
    if (complete) m_frames.push_back(std::move(frame));
    if (++m_cycleCount < kAerotipCyclesPerPosition) return;
    if (static_cast<int>(m_frames.size()) >= kAerotipFramesPerPosition) SendBurst();
    m_frames.clear();
    m_cycleCount = 0;
}

void VornWorkerStateCalibrateAerotip::SendBurst()
{
    // The frames of the positions held are kept until Ostrel answers again
    // or the calibration ends; beyond the cap a position is dropped, logged
    // once until a position is held again, and the probe does not beep.
    if (m_presses->WholePositions() >= kMaxHeldPositions) {
        if (!m_heldDropLogged) {
            m_heldDropLogged = true;
            VornWorkerState* self = this;
            LogDismissedError(SetRootErrorFromMap(VORNWORKERSTATECALIBRATEAEROTIP_ONCYCLE_OSTREL_SEND, self), self);
        }
        return;
    }
    m_heldDropLogged = false;
    if (GetSettings().GetWindowsBeepOnTrigger()) DebugLine("\a");
    m_presses->AddPosition(m_frames.begin(), m_frames.begin() + kAerotipFramesPerPosition);
    BestEffort(SendPressesOwed());
}

bool VornWorkerStateCalibrateAerotip::FindActiveCameraBlock(size_t valueCount, size_t& first, size_t& count)
{
    ZCameraSetup available;
    if (GetSettings().GetCameraSetup()->GetSetupForAvailableCameras(available) != 0) return false;
    // The cycle holds one block per available camera; without one there is
    // nothing to divide it among.
    const int cameras = available.GetNumberOfCameras();
    if (cameras <= 0) return false;
    count = valueCount / static_cast<size_t>(cameras);
    const std::string& active = GetHardwareConfiguration().GetActiveCameraSerialNumber();
    for (int index = 0; index < cameras; ++index) {
        const ZCameraSpecificSettings* camera = available.GetCameraSpecificSettingsByIndex(index);
        if (camera == nullptr || camera->GetCameraSerialNumber() != active) continue;
        first = static_cast<size_t>(index) * count;
        return count > 0;
    }
    return false;
}

void VornWorkerStateCalibrateAerotip::OnLiveFrame(const std::vector<ZValue*>& values)
{
    const Clock& clock = Worker()->GetClock();
    if (clock.ElapsedMs(m_liveFrameTimer) < kAerotipLiveFrameMs) return;
    // Behind a delete or a confirm owed, a live frame would be refused and
    // hold the frames; it is shown again from the next one.
    if (!m_presses->IsEmpty()) return;
    size_t first = 0;
    size_t count = 0;
    // Without a camera block to show, the live frame is dropped.
    if (!FindActiveCameraBlock(values.size(), first, count)) return;
    VectorArray points = m_ostrelLink->GetPoints();
    if (points.GetCount() != kAerotipLeds) points = VectorArray(kAerotipLeds, 1.0);
    for (size_t i = 0; i < count && i < static_cast<size_t>(kAerotipLeds); ++i) {
        const auto* point = static_cast<const ZValue3D*>(values[first + i]);
        Vector position = point->GetValue();
        position[3] = 1.0;
        if (point->GetStatus() > kAerotipValidStatus) SetVectorInvalid(position);
        points.SetVector(static_cast<int>(i), position);
    }
    m_ostrelLink->SetGroupFlag(kAerotipLiveFrame);
    m_ostrelLink->SetPoints(points);
    if (m_ostrelLink->Send(SharedMemoryCode::NewData) != 0) {
        // Frames wait until Ostrel answers a life tick again (ResumeFrames);
        // one that stays silent ends the calibration with the next tick.
        m_linkActive = false;
        VornWorkerState* self = this;
        LogDismissedError(SetRootErrorFromMap(VORNWORKERSTATECALIBRATEAEROTIP_ONCYCLE_OSTREL_SEND, self), self);
        return;
    }
    m_liveFrameTimer = clock.Now();
}

int VornWorkerStateCalibrateAerotip::BuildSetupRequest(SetupXmlRequest& request)
{
    request.settings = GetSettings();
    VornSettings& settings = request.settings;
    HardwareChange changes = 0;
    // Whether the selected probe could become active is of no concern here:
    // without a connected Aerotip probe the request is refused below.
    BestEffort(GetHardwareConfiguration().SetActiveProbe(settings.GetProbeSelection()->GetSelectedAerotipSerialNumber(),
                                                         changes, GetAppSettings()));
    request.hardwareChanges = changes;
    PrepareCalibrationProbes(settings, false);
    settings.SetMeasurementFrequency(kAerotipFrequency);
    request.task = 1;
    request.probeType = 0;
    request.flags1 = 1;
    request.exclusiveScanning = false;
    request.imageMode = false;
    request.dynamicReference = false;
    request.jumpTransformation = false;
    if (GetHardwareConfiguration().GetNumberOfConnectedAerotipProbes() == 0) {
        return SetRootErrorFromMap(VORNWORKERSTATECALIBRATEAEROTIP_CREATEXML_NOAEROTIP,
                                   static_cast<VornWorkerState*>(this));
    }
    request.useMarkerPositions = true;
    request.probeMarkerCount = kAerotipLeds;
    request.probeMarkerOffset = 0;
    request.probePortNumber = 0;
    request.markerPositions = SetupXmlRequest().markerPositions;   // the nominal LED positions
    return 0;
}

int VornWorkerStateCalibrateAerotip::CreateXml(std::string& xml)
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kAerotipStateClass, kAerotipXmlPoint, 0, self);
    SetupXmlRequest request;
    if (const int result = BuildSetupRequest(request)) return result;
    if (Worker()->CreateXml(request, xml) != 0) return AddCascadedError(VORNWORKERSTATECALIBRATEAEROTIP_CREATEXML, self);
    WriteDiagnosticCopy(*Worker(), "calibrateAerotip_xml.xml", xml);
    return 0;
}

void VornWorkerStateCalibrateAerotip::SaveResultDocument(std::string document)
{
    WriteDiagnosticCopy(*Worker(), "resultDoc.xml", document);
}

void VornWorkerStateCalibrateAerotip::OnZ740ConfigurationChanged(HardwareChange changes)
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kAerotipStateClass, kAerotipZ740Point, 0, self);
    if (GetSubState() >= ZWORKERSTATE_SHUTDOWNCYCLE || (changes & kHardwareChangeActiveCamera) == 0) return;
    RaiseWorkerError(*self, VORNWORKERSTATECALIBRATEAEROTIP_ONZ740CONFIGURATIONCHANGED);
}

void VornWorkerStateCalibrateAerotip::OnProbeConfigurationChanged(HardwareChange changes)
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kAerotipStateClass, kAerotipProbePoint, 0, self);
    if (GetSubState() >= ZWORKERSTATE_SHUTDOWNCYCLE) return;
    if ((changes & (kHardwareChangeActiveCamera | kHardwareChangeActiveProbe)) != 0) {
        RaiseWorkerError(*self, VORNWORKERSTATECALIBRATEAEROTIP_ONPROBECONFIGURATIONCHANGED);
    }
    if ((changes & kHardwareChangeAerotipProbes) != 0) {
        LogDismissedError(SetRootErrorFromMap(VORNWORKERSTATECALIBRATEAEROTIP_ONPROBECONFIGURATIONCHANGED, self), self);
        QueueStateChange(kWorkerStateIdle);
    }
}

int VornWorkerStateCalibrateAerotip::HandleHardwareAlarmEvent(ZCoreDeviceHardwareAlarmEvent* event)
{
    RaiseBrokenLedAlarm(*this, event);
    return 0;
}

int VornWorkerStateCalibrateAerotip::Reset()
{
    GetGuiDocument().RequestCloseDialog(kDialogAerotipCalibration);
    return ZWorkerStateRunning::Reset();
}

std::span<const ErrorText> VornWorkerStateCalibrateAerotipErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {98001, true,
         "VornWorkerStateCalibrateAerotip::CreateXml() Error. \n\t No Aerotip present in the current configuration.\n\t (VORNWORKERSTATECALIBRATEAEROTIP_CREATEXML_NOAEROTIP)"},
        {98002, false,
         "VornWorkerStateCalibrateAerotip::Go() Error. \n\t Pylo not Idle and we do not have a measurement handle. \n\t ((VORNWORKERSTATECALIBRATEAEROTIP_GO_NOHANDLE)"},
        {98003, false,
         "VornWorkerStateCalibrateAerotip::Go() Error. \n\t Timeout waiting for result from Pylo. \n\t ((VORNWORKERSTATECALIBRATEAEROTIP_GO_TIMEOUT)"},
        {98004, true,
         "VornWorkerStateCalibrateAerotip::Go() Error. \n\t Nonexistent substate. \n\t ((VORNWORKERSTATECALIBRATEAEROTIP_GO_BADSUBSTATE)"},
        {98005, true,
         "VornWorkerStateCalibrateAerotip::Go() Error. \n\t Ostrel communication initialization failed. \n\t (VORNWORKERSTATECALIBRATEAEROTIP_GO_OSTRELINIT)"},
        {98006, true,
         "VornWorkerStateCalibrateAerotip::Go() Error. \n\t Ostrel communication receive failed. \n\t (VORNWORKERSTATECALIBRATEAEROTIP_GO_OSTRELCOMMUNICATION_RECEIVE)"},
        {98007, false,
         "VornWorkerStateCalibrateAerotip::Go() Error. \n\t Received unsupported message type from Ostrel. \n \t (VORNWORKERSTATECALIBRATEAEROTIP_GO_OSTRELCOMMUNICATION_BADMSGTYPE)"},
        {98008, false,
         "VornWorkerStateCalibrateAerotip::OnResult() Error. \n\t Unexpected callback. \n\t (VORNWORKERSTATECALIBRATEAEROTIP_ONRESULT_UNEXPECTED)"},
        {98009, false,
         "VornWorkerStateCalibrateAerotip::OnResultDocument() Error. \n\t Unexpected callback. \n\t (VORNWORKERSTATECALIBRATEAEROTIP_ONRESULTDOCUMENT_UNEXPECTED)"},
        {98010, true,
         "VornWorkerStateCalibrateAerotip::OnFeedbackMessage() Error. \n\t Received a message on an unexpected feedback channel. \n\t (VORNWORKERSTATECALIBRATEAEROTIP_ONFEEDBACKMESSAGE_UNEXPECTED)"},
        {98011, true,
         "VornWorkerStateCalibrateAerotip::OnFeedbackMessage() Error. \n\t Received a bad value on the GUI feedback channel. \n\t (VORNWORKERSTATECALIBRATEAEROTIP_ONFEEDBACKMESSAGE_BADGUIFEEDBACKVALUE)"},
        {98012, true,
         "VornWorkerStateCalibrateAerotip::OnFeedbackMessage() Error. \n\t Received a bad value on the message feedback channel. \n\t (VORNWORKERSTATECALIBRATEAEROTIP_ONFEEDBACKMESSAGE_BADMESSAGEFEEDBACKVALUE)"},
        {98013, false,
         "VornWorkerStateCalibrateAerotip::OnCycle() Error. \n\t Received a cycle with an unexpected number of values. \n\t (VORNWORKERSTATECALIBRATEAEROTIP_ONCYCLE_UNEXPECTEDCYCLESIZE)"},
        {98014, true,
         "VornWorkerStateCalibrateAerotip::OnZ740ConfigurationChanged() Error. \n\t Z-Network configuration changed while measuring. \n\t (VORNWORKERSTATECALIBRATEAEROTIP_ONZ740CONFIGURATIONCHANGED)"},
        {98015, true,
         "VornWorkerStateCalibrateAerotip::OnProbeConfigurationChanged() Error. \n\t Probe configuration changed while measuring. \n\t (VORNWORKERSTATECALIBRATEAEROTIP_ONPROBECONFIGURATIONCHANGED)"},
        {98016, false,
         "VornWorkerStateCalibrateAerotip::Go() Error. \n\t (VORNWORKERSTATECALIBRATEAEROTIP_GO)"},
        {98018, false,
         "VornWorkerStateCalibrateAerotip::TransitionTo(Idle) Error. \n\t (VORNWORKERSTATECALIBRATEAEROTIP_TRANSITIONTO_IDLE)"},
        {98019, false,
         "VornWorkerStateCalibrateAerotip::CreateXml() Error. \n\t (VORNWORKERSTATECALIBRATEAEROTIP_CREATEXML)"},
        {98020, false,
         "VornWorkerStateCalibrateAerotip::Shutdown() Error. \n\t (VORNWORKERSTATECALIBRATEAEROTIP_SHUTDOWN)"},
        {98021, true,
         "VornWorkerStateCalibrateAerotip::OnCycle() Error. \n\t Failed to send the received data to Ostrel. \n\t (VORNWORKERSTATECALIBRATEAEROTIP_ONCYCLE_OSTREL_SEND)"},
        {98022, true,
         "VornWorkerStateCalibrateAerotip::OnCycle() Error. \n\t Received a cycle on an unexpected output channel group. \n\t (VORNWORKERSTATECALIBRATEAEROTIP_ONCYCLE_UNEXPECTEDGROUP)"},
        {98023, true,
         "VornWorkerStateCalibrateAerotip::OnCycle() Error. \n\t Received a value with an unexpected data type. \n\t (VORNWORKERSTATECALIBRATEAEROTIP_ONCYCLE_UNEXPECTEDDATATYPE)"},
        {98024, true,
         "VornWorkerStateCalibrateAerotip::OnFeedbackMessage() Error. \n\t Failed to send confirmation command to Ostrel. \n\t (VORNWORKERSTATECALIBRATEAEROTIP_ONFEEDBACKMESSAGE_OSTREL_CONFIRM)"},
        {98025, true,
         "VornWorkerStateCalibrateAerotip::OnFeedbackMessage() Error. \n\t Failed to send deletePosition command to Ostrel. \n\t (VORNWORKERSTATECALIBRATEAEROTIP_ONFEEDBACKMESSAGE_OSTREL_DELETEPOS)"},
        {98026, false,
         "VornWorkerStateCalibrateAerotip::Go() Error. \n\t Pylo is in unexpected state. \n\t ((VORNWORKERSTATECALIBRATEAEROTIP_GO_BADPYLOSTATE_IDLE)"},
        {98027, false,
         "VornWorkerStateCalibrateAerotip::Go() Error. \n\t Pylo is in unexpected state. \n\t ((VORNWORKERSTATECALIBRATEAEROTIP_GO_BADPYLOSTATE_INITIALISED)"},
        {98028, false,
         "VornWorkerStateCalibrateAerotip::Go() Error. \n\t Pylo is in unexpected state. \n\t ((VORNWORKERSTATECALIBRATEAEROTIP_GO_BADPYLOSTATE_READY)"},
        {98029, false,
         "VornWorkerStateCalibrateAerotip::Go() Error. \n\t Pylo is in unexpected state. \n\t ((VORNWORKERSTATECALIBRATEAEROTIP_GO_BADPYLOSTATE_ARMED)"},
        {98030, false,
         "VornWorkerStateCalibrateAerotip::Go() Error. \n\t Pylo is in unexpected state. \n\t ((VORNWORKERSTATECALIBRATEAEROTIP_GO_BADPYLOSTATE_MEASURING)"},
        {98031, false,
         "VornWorkerStateCalibrateAerotip::Go() Error. \n\t Pylo is in unexpected state. \n\t ((VORNWORKERSTATECALIBRATEAEROTIP_GO_BADPYLOSTATE_ERROR)"},
        {98032, false,
         "VornWorkerStateCalibrateAerotip::Go() Error. \n\t Pylo is in unexpected state. \n\t ((VORNWORKERSTATECALIBRATEAEROTIP_GO_BADPYLOSTATE_UNKNOWN)"},
        {98033, false,
         "VornWorkerStateCalibrateAerotip::Reset() Error. \n\t (VORNWORKERSTATECALIBRATEAEROTIP_RESET)"},
        {98034, false,
         "VornWorkerStateCalibrateAerotip::HandleHardwareAlarmEvent() Error. \n\t Probe LED ${LED_NBR} current low. \n\t ((VORNWORKERSTATECALIBRATEAEROTIP_HANDLEHARDWAREALARMEVENT_LEDCURRENTLOW)"},
        {98035, true,
         "VornWorkerStateCalibrateAerotip::Go() Error. \n\t File not found: ${fileName}. Re-install Vorn if the problem persists. \n\t (VORNWORKERSTATECALIBRATEAEROTIP_GO_FILENOTFOUND)"},
        {98036, true,
         "VornWorkerStateCalibrateAerotip::Go() Error. \n\t There is no active probe. \n\t (VORNWORKERSTATECALIBRATEAEROTIP_GO_NOACTIVEPROBE)"},
    };
    return kTexts;
}
