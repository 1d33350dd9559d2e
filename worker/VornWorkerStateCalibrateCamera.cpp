#include "worker/VornWorkerStateCalibrateCamera.h"

#include <algorithm>
#include <string>
#include <utility>

#include "app_data/CompanionLauncher.h"
#include "app_data/VornAppSettings.h"
#include "archive/ZOutputDeviceChannelGroup.h"
#include "archive/ZValue.h"
#include "core/AtomicFileWriter.h"
#include "core/Status.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"
#include "link/ZCoreEvent.h"
#include "link/ZSynchronousPyloConnection.h"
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

constexpr int kCameraStateClass = 979;
enum CameraCheckPoint { kCameraGoPoint = 1, kCameraZ740Point = 5, kCameraProbePoint = 6, kCameraXmlPoint = 10,
                        kCameraFeedbackPoint = 11, kCameraCyclePoint = 12 };

// Channel 0 the probe's reference point, 1 to 9 its LEDs.
constexpr int kCameraCheckChannels = 10;
constexpr int kCameraCheckLeds = 9;
constexpr int kCameraCheckChannelDepth = 10;
// A sample counts with its reference point's status up to this.
constexpr int kCameraCheckValidStatus = 40;
constexpr int32_t kCameraCheckWindowCycles = 30;
constexpr size_t kCameraCheckSamplesPerPosition = 20;
constexpr int32_t kCameraCheckMaxPendingPositions = 2;
constexpr int64_t kCameraCheckLifeTickMs = 2000;
// Each camera's block of status values; its temperatures are 5 to 7.
constexpr size_t kCameraStatusBlock = 8;
constexpr size_t kCameraFirstTemperature = 5;

constexpr uint32_t kCameraLedGroup = 2;
constexpr uint32_t kCameraPoseGroup = 0;
constexpr uint32_t kCameraStatusGroup = static_cast<uint32_t>(-3);
constexpr uint32_t kCameraButtonChannel = 2;
// Feedback channels 0 (messages), 1 (GUI feedback) and 2 (buttons); the
// LEDs', the cameras' status and the pose's groups. They are left with the
// buttons before the GUI feedback.
constexpr uint32_t kCameraFeedbackChannels[] = {0, 1, kCameraButtonChannel};
constexpr uint32_t kCameraFeedbackChannelsToLeave[] = {0, kCameraButtonChannel, 1};
constexpr uint32_t kCameraGroups[] = {kCameraLedGroup, kCameraStatusGroup, kCameraPoseGroup};
constexpr CalibrationChannels kCameraChannels = {kCameraFeedbackChannels, kCameraGroups};
constexpr CalibrationChannels kCameraChannelsToLeave = {kCameraFeedbackChannelsToLeave, kCameraGroups};

// Where Dovan leaves its results, relative to its program's folder.
constexpr const char* kDovanResultsRelative = "../data/Dovan_Results.xml";

}  // namespace

VornWorkerStateCalibrateCamera::VornWorkerStateCalibrateCamera(VornWorker* worker)
    : VornWorkerStateFrame<ZWorkerStateRunning>(worker, worker, 4, 4),
      m_dovanLink(std::make_unique<DovanCommunication>()),
      m_channelName(ZSharedMemoryCommunication::kDefaultBaseName),
      m_presses(std::make_unique<OwedPresses<Sample>>())
{
    workertrace::RegisterClass(kCameraStateClass, "VornWorkerStateCalibrateCamera",
                               {"Go()", "Shutdown()", "OnResult()", "OnResultDocument()",
                                "OnZ740ConfigurationChanged()", "OnProbeConfigurationChanged()", "TransitionTo(Error)",
                                "TransitionTo(CalibrateCamera)", "TransitionTo(Idle)", "CreateXml()",
                                "OnFeedbackMessage()", "OnCycle()"});
    workertrace::LogConstruction(kCameraStateClass, static_cast<VornWorkerState*>(this));
}

VornWorkerStateCalibrateCamera::~VornWorkerStateCalibrateCamera()
{
    workertrace::LogDestruction(kCameraStateClass, static_cast<VornWorkerState*>(this));
    if (m_dovanLink->IsOpen()) m_dovanLink->Close();
}

int VornWorkerStateCalibrateCamera::StepFailure()
{
    return AddCascadedError(VORNWORKERSTATECALIBRATECAMERA_GO, static_cast<VornWorkerState*>(this));
}


bool VornWorkerStateCalibrateCamera::IsCompanionOpen() const
{
    return m_dovanLink->IsOpen();
}

int VornWorkerStateCalibrateCamera::Go()
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kCameraStateClass, kCameraGoPoint, static_cast<int32_t>(GetSubState()), self);
    switch (GetSubState()) {
    case 0:
        return MoveOnOrCascade(*this, VORNWORKERSTATECALIBRATECAMERA_GO, static_cast<VornWorkerState*>(this));
    case 1:
        if (const int result = BeginCalibration()) return result;
        return MoveOnOrCascade(*this, VORNWORKERSTATECALIBRATECAMERA_GO, static_cast<VornWorkerState*>(this));
    case 2:
        if (MoveOn() != 0 || SubscribeChannels() != 0) return StepFailure();
        m_launchStep = 0;
        return 0;
    case 3:
        if (m_launchStep >= 2) return MoveOnOrCascade(*this, VORNWORKERSTATECALIBRATECAMERA_GO, static_cast<VornWorkerState*>(this));
        if (const int result = LaunchStep()) return result;
        if (m_launchStep < 2 && StayPut() != 0) return StepFailure();
        return 0;
    case 4:
        if (MoveOn() != 0) return StepFailure();
        return CompanionStep();
    case ZWORKERSTATE_SHUTDOWNCYCLE:
        CloseCompanion();
        return MoveOnOrCascade(*this, VORNWORKERSTATECALIBRATECAMERA_GO, static_cast<VornWorkerState*>(this));
    case ZWORKERSTATE_SHUTDOWNCYCLE + 1:
    case ZWORKERSTATE_SHUTDOWNCYCLE + 3:
        return MoveOnOrCascade(*this, VORNWORKERSTATECALIBRATECAMERA_GO, static_cast<VornWorkerState*>(this));
    case ZWORKERSTATE_SHUTDOWNCYCLE + 2:
        if (MoveOn() != 0) return StepFailure();
        UnregisterChannels();
        return 0;
    default:
        return SetRootErrorFromMap(VORNWORKERSTATECALIBRATECAMERA_GO_BADSUBSTATE, self);
    }
}

void VornWorkerStateCalibrateCamera::ClearSamples()
{
    m_ledSets.clear();
    m_referencePoints.clear();
    m_cycleCount = 0;
}

int VornWorkerStateCalibrateCamera::BeginCalibration()
{
    const std::string program = CompanionProgramPath(GetAppSettings().GetFileLocations().GetDovanExe());
    if (!RegularFileExists(program)) {
        return SetRootErrorFromMap(VORNWORKERSTATECALIBRATECAMERA_GO_FILENOTFOUND, static_cast<VornWorkerState*>(this),
                                   ErrorParameter("$fileName", program));
    }
    MakeChannelGroup();
    // Samples of a window an earlier check left undecided belong to it.
    ClearSamples();
    m_presses->Clear();
    m_pendingPositions = 0;
    m_launchStep = 0;
    const ZCameraSpecificSettings* camera = GetSettings().GetCameraSetup()->GetSelectedCamera();
    m_cameraSerialNumber = camera != nullptr ? camera->GetCameraSerialNumber() : std::string();
    return 0;
}

void VornWorkerStateCalibrateCamera::MakeChannelGroup()
{
    m_channelGroup = std::make_unique<ZOutputDeviceChannelGroup>(std::vector<int>(kCameraCheckChannels, kValueType3D),
                                                                 kCameraCheckChannelDepth);
}

int VornWorkerStateCalibrateCamera::SubscribeChannels()
{
    return SubscribeCalibration(*this, Handle(), this, this, kCameraChannels);
}

void VornWorkerStateCalibrateCamera::UnregisterChannels()
{
    UnsubscribeCalibration(Handle(), this, this, kCameraChannelsToLeave, static_cast<VornWorkerState*>(this));
}

int VornWorkerStateCalibrateCamera::LaunchStep()
{
    VornWorkerState* self = this;
    const Clock& clock = Worker()->GetClock();
    if (m_launchStep == 0) {
        const VornAppFileLocations& locations = GetAppSettings().GetFileLocations();
        std::string tpcFile;
        if (FindTPCFile(tpcFile, m_cameraSerialNumber, locations.GetCameraCalibrationPath()) != 0) {
            return AddCascadedError(VORNWORKERSTATECALIBRATECAMERA_GO, self);
        }
        // The window side splits the text at its blanks into Dovan's arguments:
        // a folder name with a blank in it must reach Dovan as one argument.
        const std::string arguments = " -tpc " + QuoteArgument(tpcFile) + " -c " + QuoteArgument(m_cameraSerialNumber);
        m_launchTimer = clock.Now();
        GetGuiDocument().RequestLaunchApplication(CompanionProgramPath(locations.GetDovanExe()), arguments);
        m_launchStep = 1;
        return 0;
    }
    if (m_launchStep != 1) return 0;
    if (clock.ElapsedMs(m_launchTimer) > Worker()->GetOptions().companionLaunchLimitMs) {
        // A Dovan that comes up later would wait for this check for good:
        // the windows tell it to end.
        GetGuiDocument().RequestEndApplication(CompanionProgramPath(GetAppSettings().GetFileLocations().GetDovanExe()));
        EndBecauseOfCompanion(VORNWORKERSTATECALIBRATECAMERA_GO_DOVANINIT);
        return 0;
    }
    // The windows end the companion of an ended calibration before they
    // start this one: until they have served the launch, a channel found
    // is that companion's.
    if (GetGuiDocument().HasLaunchRequest()) return 0;
    m_dovanLink = std::make_unique<DovanCommunication>(m_channelName);
    m_dovanLink->SetClock(m_companionClock);
    m_dovanLink->SetBackupPath(m_dovanBackupFile);
    // A press that comes while the worker waits for Dovan acts between the
    // cycles that came before and after it: those after it are the user's
    // next rest, which a confirm lets in.
    NoteControllerTrafficWhileWaiting(*Worker(), *m_dovanLink);
    // Dovan creates the channel as it starts: until then, try again.
    if (!m_dovanLink->Open(false, GetSettings().GetDiagnosticMode())) return 0;
    m_dovanLink->SetPoints(VectorArray(kCameraCheckLeds, 1.0));
    m_lifeTickStarted = false;
    m_launchStep = 2;
    // The first life tick goes with the opening, before any sample: the
    // cycles that one pass takes in at once (many, when the worker has
    // fallen behind the controller) can complete whole positions before
    // the next companion step.
    return CompanionStep();
}

int VornWorkerStateCalibrateCamera::CompanionStep()
{
    if (!m_dovanLink->IsOpen()) return 0;
    // Dovan's own message first: while it waits for the acknowledgement of
    // its "complete" it cannot acknowledge a life tick, and would seem gone.
    if (const int result = TakeDovanMessage(); result != 0 || !m_dovanLink->IsOpen()) return result;
    if (!m_presses->IsEmpty()) BestEffort(SendPressesOwed());
    const Clock& clock = Worker()->GetClock();
    if (m_lifeTickStarted && clock.ElapsedMs(m_lifeTickTimer) < kCameraCheckLifeTickMs) return 0;
    m_lifeTickStarted = true;
    m_lifeTickTimer = clock.Now();
    if (m_dovanLink->Send(SharedMemoryCode::LifeTick) == 0) return 0;
    // Its "complete" may have crossed the tick; it stays set for us.
    if (const int result = TakeDovanMessage(); result != 0 || !m_dovanLink->IsOpen()) return result;
    // Dovan went away (or hangs): nobody finishes this check.
    EndBecauseOfCompanion(VORNWORKERSTATECALIBRATECAMERA_GO_DOVANCOMMUNICATION_RECEIVE);
    return 0;
}

int VornWorkerStateCalibrateCamera::TakeDovanMessage()
{
    int code = SharedMemoryCode::None;
    if (m_dovanLink->Receive(code) != 0) return 0;
    if (code == SharedMemoryCode::None) {
        return SetRootErrorFromMap(VORNWORKERSTATECALIBRATECAMERA_GO_DOVANCOMMUNICATION_BADMSGTYPE,
                                   static_cast<VornWorkerState*>(this));
    }
    if (code == SharedMemoryCode::Complete) {
        m_dovanLink->Close();
        QueueStateChange(kWorkerStateIdle);
        return 0;
    }
    m_pendingPositions = 0;   // Dovan took the positions
    return 0;
}

void VornWorkerStateCalibrateCamera::EndBecauseOfCompanion(int code)
{
    ReportCalibrationEnd(*Worker(), code, static_cast<VornWorkerState*>(this));
    m_launchStep = 0;
    // A Dovan that only paused finds the abort when it runs again and ends;
    // with the channel merely closed it waited for Vorn for good.
    AbortCompanion(*m_dovanLink);
    QueueStateChange(kWorkerStateIdle);
}

void VornWorkerStateCalibrateCamera::CloseCompanion()
{
    AbortCompanion(*m_dovanLink);
}

void VornWorkerStateCalibrateCamera::Press(int code, int count, int errorCode)
{
    if (count <= 0) return;
    for (int press = 0; press < count; ++press) m_presses->Add(code);
    // Any other failure was logged as it happened.
    if (SendPressesOwed() == ZSharedMemoryCommunication::kSendRefused) {
        VornWorkerState* self = this;
        LogDismissedError(SetRootErrorFromMap(errorCode, self), self);
    }
}

void VornWorkerStateCalibrateCamera::DeletePendingPositions()
{
    // The positions are gone for the user at once: the next bar end is
    // gathered while Dovan still has presses to take. Dovan drops the point
    // under way on the delete, so the rest of it goes nowhere; a point none
    // of whose samples went never began there and goes without a delete.
    // Only the oldest press owed can be a point cut short, and it is one of
    // these only when no confirm or delete waits before it.
    const auto back = m_presses->TakeBackPositions();
    const int32_t deletes = std::max(m_pendingPositions - back.whole, int32_t{back.begun ? 1 : 0});
    m_pendingPositions = 0;
    Press(SharedMemoryCode::Delete, deletes, VORNWORKERSTATECALIBRATECAMERA_ONFEEDBACKMESSAGE_DOVAN_DELETEPOS);
}

void VornWorkerStateCalibrateCamera::OnFeedbackMessage(uint32_t channel, const std::string& message)
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kCameraStateClass, kCameraFeedbackPoint, static_cast<int32_t>(channel), self);
    if (channel == kCameraButtonChannel) {
        if (!GetHardwareConfiguration().IsActiveProbeAerotip()) return;
        const int32_t value = LeadingDecimal(message);
        if (value == 1 || value == 3) {
            m_pendingPositions = 0;
            Press(SharedMemoryCode::Confirm, 1, VORNWORKERSTATECALIBRATECAMERA_ONFEEDBACKMESSAGE_DOVAN_CONFIRM);
        } else if (value == 7 || value == 11 || value == 15 || value == 19) {
            DeletePendingPositions();
        }
        return;
    }
    static constexpr FeedbackErrorCodes kCodes = {
        VORNWORKERSTATECALIBRATECAMERA_ONFEEDBACKMESSAGE_BADMESSAGEFEEDBACKVALUE,
        VORNWORKERSTATECALIBRATECAMERA_ONFEEDBACKMESSAGE_BADGUIFEEDBACKVALUE,
        VORNWORKERSTATECALIBRATECAMERA_ONFEEDBACKMESSAGE_UNEXPECTED};
    if (const int error = ShowFeedbackMessage(GetGuiDocument(), channel, message, kCodes)) {
        LogDismissedError(SetRootErrorFromMap(error, self), self);
    }
}

void VornWorkerStateCalibrateCamera::OnCycle(uint32_t group, const std::vector<ZValue*>& values)
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kCameraStateClass, kCameraCyclePoint, static_cast<int32_t>(group), self);
    if (group != kCameraLedGroup && group != kCameraPoseGroup && group != kCameraStatusGroup) {
        LogDismissedError(SetRootErrorFromMap(VORNWORKERSTATECALIBRATECAMERA_ONCYCLE_UNEXPECTEDGROUP, self), self);
        return;
    }
    // While Dovan holds the samples back, the user's rests are gathered all
    // the same: a complete one waits behind the rest under way, bounded as
    // every position is by the positions Dovan has not answered.
    if (!m_dovanLink->IsOpen() || m_pendingPositions >= kCameraCheckMaxPendingPositions || !m_channelGroup) {
        return;
    }
    AddToChannelGroup(group, values);
}

void VornWorkerStateCalibrateCamera::AddToChannelGroup(uint32_t group, const std::vector<ZValue*>& values)
{
    VornWorkerState* self = this;
    const auto fail = [self](int code) { LogDismissedError(SetRootErrorFromMap(code, self), self); };
    if (group == kCameraLedGroup) {
        if (values.size() != static_cast<size_t>(kCameraCheckLeds)) return fail(VORNWORKERSTATECALIBRATECAMERA_ONCYCLE_UNEXPECTEDCYCLESIZE);
        for (int led = 0; led < kCameraCheckLeds; ++led) {
            if (dynamic_cast<const ZValue3D*>(values[led]) == nullptr) {
                return fail(VORNWORKERSTATECALIBRATECAMERA_ONCYCLE_UNEXPECTEDDATATYPE);
            }
            // A full channel refuses the value and logs it; the cycle stays short.
            BestEffort(m_channelGroup->PushBack(led + 1, values[led]));
        }
    } else if (group == kCameraPoseGroup) {
        if (values.size() != 1) return fail(VORNWORKERSTATECALIBRATECAMERA_ONCYCLE_UNEXPECTEDCYCLESIZE);
        const auto* pose = dynamic_cast<const ZValue6D*>(values[0]);
        if (pose == nullptr) return fail(VORNWORKERSTATECALIBRATECAMERA_ONCYCLE_UNEXPECTEDDATATYPE);
        ZValue3D reference;
        reference.SetValue(pose->GetValue().GetOrigin());
        reference.SetStatus(pose->GetStatus());
        BestEffort(m_channelGroup->PushBack(0, &reference));
    } else {
        if (m_cameraIndex < 0) return;
        const size_t first = kCameraStatusBlock * static_cast<size_t>(m_cameraIndex) + kCameraFirstTemperature;
        if (values.size() < kCameraStatusBlock * (static_cast<size_t>(m_cameraIndex) + 1)) {
            return fail(VORNWORKERSTATECALIBRATECAMERA_ONCYCLE_UNEXPECTEDCYCLESIZE);
        }
        double temperatures[3] = {};
        for (size_t i = 0; i < 3; ++i) {
            const auto* value = dynamic_cast<const ZValue1D*>(values[first + i]);
            if (value == nullptr) return fail(VORNWORKERSTATECALIBRATECAMERA_ONCYCLE_UNEXPECTEDDATATYPE);
            temperatures[i] = value->GetScalar();
        }
        m_dovanLink->SetTemperatures(temperatures[0], temperatures[1], temperatures[2]);
    }
    TakeCompleteCycles();
}

void VornWorkerStateCalibrateCamera::TakeCompleteCycles()
{
    if (m_channelGroup->GetNumberOfCycles() <= 0) return;
    const std::vector<ZValue*>& cycle = m_channelGroup->GetOldestCycle();
    const auto* reference = static_cast<const ZValue3D*>(cycle[0]);
    if (reference->GetStatus() <= kCameraCheckValidStatus) {
        Vector point = reference->GetValue();
        point[3] = 1.0;
        m_referencePoints.push_back(point);
        VectorArray leds(kCameraCheckLeds, 1.0);
        for (int led = 0; led < kCameraCheckLeds; ++led) {
            Vector position = static_cast<const ZValue3D*>(cycle[led + 1])->GetValue();
            position[3] = 1.0;
            leds.SetVector(led, position);
        }
        m_ledSets.push_back(std::move(leds));
    }
    m_channelGroup->PopFront();
    if (++m_cycleCount < kCameraCheckWindowCycles) return;
    if (m_ledSets.size() >= kCameraCheckSamplesPerPosition) SendPosition();
    ClearSamples();
}

void VornWorkerStateCalibrateCamera::SendPosition()
{
    if (GetSettings().GetWindowsBeepOnTrigger()) DebugLine("\a");
    // The samples move into the presses owed; the caller clears what is
    // left of them.
    std::vector<Sample> samples;
    samples.reserve(kCameraCheckSamplesPerPosition);
    for (size_t sample = 0; sample < kCameraCheckSamplesPerPosition; ++sample) {
        samples.push_back({std::move(m_referencePoints[sample]), std::move(m_ledSets[sample])});
    }
    m_presses->AddPosition(samples.begin(), samples.end());
    ++m_pendingPositions;
    BestEffort(SendPressesOwed());
}

int VornWorkerStateCalibrateCamera::SendPressesOwed()
{
    int stoppedAt = SharedMemoryCode::None;
    const int sent = m_presses->Send(
        *m_dovanLink,
        [this](const Sample& sample) {
            m_dovanLink->SetReferencePoint(sample.referencePoint);
            m_dovanLink->SetPoints(sample.leds);
        },
        stoppedAt);
    // Dovan has not yet taken the press before (it is stopped, or busy):
    // this one was not signalled and goes again at the next step, which
    // costs no wait. Dovan counts twenty samples to a point: the rest of a
    // point cut short goes before anything else, else the point would take
    // the first samples of the next bar end and average both ends. The
    // cycles gathered meanwhile are those of the bar end the user holds
    // now, gathered without a gap: they stay, and the window under way goes
    // on.
    if (sent == 0 || sent == ZSharedMemoryCommunication::kSendRefused) return sent;
    // Signalled but not acknowledged in time: Dovan takes it when it runs
    // again (a stopped process, a debugger, swapping).
    int error = VORNWORKERSTATECALIBRATECAMERA_ONCYCLE_DOVAN_SEND;
    if (stoppedAt == SharedMemoryCode::Delete) error = VORNWORKERSTATECALIBRATECAMERA_ONFEEDBACKMESSAGE_DOVAN_DELETEPOS;
    if (stoppedAt == SharedMemoryCode::Confirm) error = VORNWORKERSTATECALIBRATECAMERA_ONFEEDBACKMESSAGE_DOVAN_CONFIRM;
    VornWorkerState* self = this;
    LogDismissedError(SetRootErrorFromMap(error, self), self);
    return sent;
}

void VornWorkerStateCalibrateCamera::BuildSetupRequest(SetupXmlRequest& request)
{
    request.settings = GetSettings();
    VornSettings& settings = request.settings;
    HardwareChange changes = 0;
    // The selected probe becomes active when it is connected; the set-up
    // creation reports a missing one.
    BestEffort(GetHardwareConfiguration().SetActiveProbe(settings.GetProbeSelection()->GetSelectedAerotipSerialNumber(),
                                                         changes, GetAppSettings()));
    request.hardwareChanges = changes;
    PrepareCalibrationProbes(settings, true);
    request.task = 1;
    request.probeType = 0;
    request.flags1 = 2;
    request.exclusiveScanning = false;
    request.imageMode = false;
    request.dynamicReference = false;
    request.jumpTransformation = false;
    request.probeMarkerCount = kCameraCheckLeds;
    request.probeMarkerOffset = 0;
    request.probePortNumber = 0;
}

int VornWorkerStateCalibrateCamera::LocateCamera()
{
    VornWorkerState* self = this;
    if (FindAvailableCameraIndex(GetSettings(), m_cameraSerialNumber, m_cameraIndex) != 0) {
        return AddCascadedError(VORNWORKERSTATECALIBRATECAMERA_CREATEXML, self);
    }
    if (m_cameraIndex < 0) return SetRootErrorFromMap(VORNWORKERSTATECALIBRATECAMERA_CREATEXML_NOCAMERA, self);
    return 0;
}

int VornWorkerStateCalibrateCamera::CreateXml(std::string& xml)
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kCameraStateClass, kCameraXmlPoint, 0, self);
    SetupXmlRequest request;
    BuildSetupRequest(request);
    if (Worker()->CreateXml(request, xml) != 0) return AddCascadedError(VORNWORKERSTATECALIBRATECAMERA_CREATEXML, self);
    if (const int result = LocateCamera()) return result;
    WriteDiagnosticCopy(*Worker(), "calibrateCamera_xml.xml", xml);
    return 0;
}

void VornWorkerStateCalibrateCamera::SaveResultDocument(std::string document)
{
    WriteDiagnosticCopy(*Worker(), "resultDoc.xml", document);
}

std::string VornWorkerStateCalibrateCamera::DovanResultsFile()
{
    if (!m_dovanResultsFile.empty()) return m_dovanResultsFile;
    std::string folder;
    if (!ZFileHandler::GetDirectoryOfPath(GetAppSettings().GetFileLocations().GetDovanExe(), folder)) {
        return ZFileHandler::JoinPath(".", kDovanResultsRelative);
    }
    return ZFileHandler::JoinPath(folder, kDovanResultsRelative);
}

int VornWorkerStateCalibrateCamera::SaveCalibrationResults()
{
    VornWorkerState* self = this;
    if (m_cameraSerialNumber.empty()) {
        return SetRootErrorFromMap(VORNWORKERCALIBRATECAMERA_SAVECALIBRATIONRESULTS_NOACTIVECAMERA, self);
    }
    const std::string source = DovanResultsFile();
    if (!RegularFileExists(source)) {
        // Dovan did not finish: nothing to keep.
        LogDismissedError(VORNWORKERCALIBRATECAMERA_SAVECALIBRATIONRESULTS_DOVANRESULTSFILENOTFOUND, self);
        return 0;
    }
    const std::string folder = GetAppSettings().GetFileLocations().GetCameraCalibrationPath();
    // The serial becomes part of a file name in the calibration folder.
    ZFileHandler files;
    if (!ZFileHandler::IsValidFileName(m_cameraSerialNumber, true) ||
        !files.Copy(source, ZFileHandler::JoinPath(folder, m_cameraSerialNumber + "_DovanResults.xml"), false)) {
        return SetRootErrorFromMap(VORNWORKERCALIBRATECAMERA_SAVECALIBRATIONRESULTS_FAILEDTOCOPYRESULTS, self);
    }
    // The automatic check's result no longer describes the camera.
    BestEffort(files.RemoveFile(ZFileHandler::JoinPath(folder, m_cameraSerialNumber + "_ADovanResults.xml")));
    BestEffort(files.RemoveFile(source));
    return 0;
}

int VornWorkerStateCalibrateCamera::Reset()
{
    const int reset = ZWorkerStateRunning::Reset();
    m_pendingPositions = 0;
    if (SaveCalibrationResults() != 0) {
        return AddCascadedError(VORNWORKERSTATECALIBRATECAMERA_RESET, static_cast<VornWorkerState*>(this));
    }
    m_cameraSerialNumber.clear();
    return reset;
}

void VornWorkerStateCalibrateCamera::OnZ740ConfigurationChanged(HardwareChange changes)
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kCameraStateClass, kCameraZ740Point, 0, self);
    if (GetSubState() >= ZWORKERSTATE_SHUTDOWNCYCLE || (changes & kHardwareChangeActiveCamera) == 0) return;
    RaiseWorkerError(*self, VORNWORKERSTATECALIBRATECAMERA_ONZ740CONFIGURATIONCHANGED);
}

void VornWorkerStateCalibrateCamera::OnProbeConfigurationChanged(HardwareChange changes)
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kCameraStateClass, kCameraProbePoint, 0, self);
    if (GetSubState() >= ZWORKERSTATE_SHUTDOWNCYCLE || (changes & kHardwareChangeActiveProbe) == 0) return;
    RaiseWorkerError(*self, VORNWORKERSTATECALIBRATECAMERA_ONPROBECONFIGURATIONCHANGED);
}

int VornWorkerStateCalibrateCamera::HandleHardwareAlarmEvent(ZCoreDeviceHardwareAlarmEvent* event)
{
    RaiseBrokenLedAlarm(*this, event);
    return 0;
}

std::span<const ErrorText> VornWorkerStateCalibrateCameraErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {97901, false,
         "VornWorkerStateCalibrateCamera::TransitionTo(CalibrateCamera) Error. \n\t (VORNWORKERSTATECALIBRATECAMERA_TRANSITIONTO_CALIBRATECAMERA)"},
        {97902, false,
         "VornWorkerStateCalibrateCamera::TransitionTo(Idle) Error. \n\t (VORNWORKERSTATECALIBRATECAMERA_TRANSITIONTO_IDLE)"},
        {97903, false,
         "VornWorkerStateCalibrateCamera::CreateXml() Error. \n\t (VORNWORKERSTATECALIBRATECAMERA_CREATEXML)"},
        {97904, false,
         "VornWorkerStateCalibrateCamera::Shutdown() Error. \n\t (VORNWORKERSTATECALIBRATECAMERA_SHUTDOWN)"},
        {97905, false,
         "VornWorkerStateCalibrateCamera::OnResult() Error. \n\t Unexpected callback. \n\t (VORNWORKERSTATECALIBRATECAMERA_ONRESULT_UNEXPECTED)"},
        {97906, false,
         "VornWorkerStateCalibrateCamera::OnResultDocument() Error. \n\t Unexpected callback. \n\t (VORNWORKERSTATECALIBRATECAMERA_ONRESULTDOCUMENT_UNEXPECTED)"},
        {97907, true,
         "VornWorkerStateCalibrateCamera::OnZ740ConfigurationChanged() Error. \n\t Z-Network configuration changed while measuring. \n\t (VORNWORKERSTATECALIBRATECAMERA_ONZ740CONFIGURATIONCHANGED)"},
        {97908, true,
         "VornWorkerStateCalibrateCamera::OnProbeConfigurationChanged() Error. \n\t Probe configuration changed while measuring. \n\t (VORNWORKERSTATECALIBRATECAMERA_ONPROBECONFIGURATIONCHANGED)"},
        {97909, false,
         "VornWorkerStateCalibrateCamera::Go() Error. \n\t (VORNWORKERSTATECALIBRATECAMERA_GO)"},
        {97910, false,
         "VornWorkerStateCalibrateCamera::Go() Error. \n\t Pylo is in unexpected state. (VORNWORKERSTATECALIBRATECAMERA_GO_BADPYLOSTATE_IDLE)"},
        {97911, false,
         "VornWorkerStateCalibrateCamera::Go() Error. \n\t Pylo not Idle and we do not have a measurement handle. (VORNWORKERSTATECALIBRATECAMERA_GO_NOHANDLE)"},
        {97912, false,
         "VornWorkerStateCalibrateCamera::Go() Error. \n\t Timeout waiting for result from Pylo. (VORNWORKERSTATECALIBRATECAMERA_GO_TIMEOUT)"},
        {97913, false,
         "VornWorkerStateCalibrateCamera::Go() Error. \n\t Pylo is in unexpected state. (VORNWORKERSTATECALIBRATECAMERA_GO_BADPYLOSTATE_INITIALISED)"},
        {97914, false,
         "VornWorkerStateCalibrateCamera::Go() Error. \n\t Pylo is in unexpected state. (VORNWORKERSTATECALIBRATECAMERA_GO_BADPYLOSTATE_READY)"},
        {97915, false,
         "VornWorkerStateCalibrateCamera::Go() Error. \n\t Pylo is in unexpected state. (VORNWORKERSTATECALIBRATECAMERA_GO_BADPYLOSTATE_ARMED)"},
        {97916, false,
         "VornWorkerStateCalibrateCamera::Go() Error. \n\t Pylo is in unexpected state. (VORNWORKERSTATECALIBRATECAMERA_GO_BADPYLOSTATE_MEASURING)"},
        {97917, false,
         "VornWorkerStateCalibrateCamera::Go() Error. \n\t Pylo is in unexpected state. (VORNWORKERSTATECALIBRATECAMERA_GO_BADPYLOSTATE_ERROR)"},
        {97918, false,
         "VornWorkerStateCalibrateCamera::Go() Error. \n\t Pylo is in unexpected state. (VORNWORKERSTATECALIBRATECAMERA_GO_BADPYLOSTATE_UNKNOWN)"},
        {97919, true,
         "VornWorkerStateCalibrateCamera::Go() Error. \n\t Nonexistent substate. (VORNWORKERSTATECALIBRATECAMERA_GO_BADSUBSTATE)"},
        {97920, true,
         "VornWorkerStateCalibrateCamera::Go() Error. \n\t Dovan communication initialization failed. \n\t (VORNWORKERSTATECALIBRATECAMERA_GO_DOVANINIT)"},
        {97921, true,
         "VornWorkerStateCalibrateCamera::Go() Error. \n\t Dovan communication receive failed: Dovan stopped answering. "
         "\n\t The camera check has ended; the positions measured in it are lost. "
         "\n\t (VORNWORKERSTATECALIBRATECAMERA_GO_DOVANCOMMUNICATION_RECEIVE)"},
        {97922, true,
         "VornWorkerStateCalibrateCamera::Go() Error. \n\t Received unsupported message type from Dovan. \n\t (VORNWORKERSTATECALIBRATECAMERA_GO_DOVANCOMMUNICATION_BADMSGTYPE)"},
        {97923, true,
         "VornWorkerStateCalibrateCamera::OnFeedbackMessage() Error. \n\t Received a message on an unexpected feedback channel. \n\t (VORNWORKERSTATECALIBRATECAMERA_ONFEEDBACKMESSAGE_UNEXPECTED)"},
        {97924, true,
         "VornWorkerStateCalibrateCamera::OnFeedbackMessage() Error. \n\t Received a bad value on the GUI feedback channel. \n\t (VORNWORKERSTATECALIBRATECAMERA_ONFEEDBACKMESSAGE_BADGUIFEEDBACKVALUE)"},
        {97925, true,
         "VornWorkerStateCalibrateCamera::OnFeedbackMessage() Error. \n\t Received a bad value on the message feedback channel. \n\t (VORNWORKERSTATECALIBRATECAMERA_ONFEEDBACKMESSAGE_BADMESSAGEFEEDBACKVALUE)"},
        {97926, true,
         "VornWorkerStateCalibrateCamera::OnFeedbackMessage() Error. \n\t Failed to send deletePosition command to Ostrel. \n\t (VORNWORKERSTATECALIBRATECAMERA_ONFEEDBACKMESSAGE_DOVAN_DELETEPOS)"},
        {97927, true,
         "VornWorkerStateCalibrateCamera::OnFeedbackMessage() Error. \n\t Failed to send confirmation command to Ostrel. \n\t (VORNWORKERSTATECALIBRATECAMERA_ONFEEDBACKMESSAGE_DOVAN_CONFIRM)"},
        {97928, true,
         "VornWorkerStateCalibrateCamera::OnCycle() Error. \n\t Received a cycle with an unexpected number of values. \n\t (VORNWORKERSTATECALIBRATECAMERA_ONCYCLE_UNEXPECTEDCYCLESIZE)"},
        {97929, true,
         "VornWorkerStateCalibrateCamera::OnCycle() Error. \n\t Failed to send the received data to Dovan. \n\t (VORNWORKERSTATECALIBRATECAMERA_ONCYCLE_DOVAN_SEND)"},
        {97930, true,
         "VornWorkerStateCalibrateCamera::OnCycle() Error. \n\t Received a cycle on an unexpected output channel group. \n\t (VORNWORKERSTATECALIBRATECAMERA_ONCYCLE_UNEXPECTEDGROUP)"},
        {97931, true,
         "VornWorkerStateCalibrateCamera::OnCycle() Error. \n\t Received a value with an unexpected data type. \n\t (VORNWORKERSTATECALIBRATECAMERA_ONCYCLE_UNEXPECTEDDATATYPE)"},
        {97932, false,
         "VornWorkerStateCalibrateCamera::Reset() Error. \n\t (VORNWORKERSTATECALIBRATECAMERA_RESET)"},
        {97933, false,
         "VornWorkerStateCalibrateCamera::HandleHardwareAlarmEvent() Error. \n\t Probe LED ${LED_NBR} current low. (VORNWORKERSTATECALIBRATECAMERA_HANDLEHARDWAREALARMEVENT_LEDCURRENTLOW)"},
        {97934, false,
         "VornWorkerStateCalibrateCamera::Go() Error. \n\t Camera serial number invalid. \n\t (VORNWORKERSTATECALIBRATECAMERA_GO_INVALIDCAMERASERIAL)"},
        {97935, true,
         "VornWorkerStateCalibrateCamera::Go() Error. \n\t File not found: ${fileName}. Re-install Vorn if the problem persists. \n\t (VORNWORKERSTATECALIBRATECAMERA_GO_FILENOTFOUND)"},
        {97936, true,
         "VornWorkerStateCalibrateCamera::SaveCalibrationResults() Error. \n\t There is no active camera for which the results can be saved. \n\t (VORNWORKERCALIBRATECAMERA_SAVECALIBRATIONRESULTS_NOACTIVECAMERA)"},
        {97937, false,
         "VornWorkerStateCalibrateCamera::SaveCalibrationResultes() Error. \n\t The Dovan results file could not be found. \n\t (VORNWORKERCALIBRATECAMERA_SAVECALIBRATIONRESULTS_DOVANRESULTSFILENOTFOUND)"},
        {97938, true,
         "VornWorkerStateCalibrateCamera::SaveCalibrationResults() Error. \n\t The DovanResults file could not be copied. \n\t (VORNWORKERCALIBRATECAMERA_SAVECALIBRATIONRESULTS_FAILEDTOCOPYRESULTS)"},
        {97939, true,
         "VornWorkerStateCalibrateCamera::CreateXml() Error. \n\t No camera is available. \n\t (VORNWORKERSTATECALIBRATECAMERA_CREATEXML_NOCAMERA)"},
    };
    return kTexts;
}
