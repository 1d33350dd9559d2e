/*
 * Runs a camera calibration with a six-LED reference bar. Go walks the substates: it loads the
 * bar's LED order from its .probe file, asks for the dialog, then subscribes to two feedback
 * channels and three output groups; shutdown closes the dialog and leaves the channels. CreateXml
 * builds the set-up and finds the camera's index by the serial number that BeginCalibration
 * stored, so it relies on that step having run. The LED and status cycles are cut by that index.
 * OnCycle keeps the newest LED set until a pose with the same timestamp arrives and sends both as
 * one record, while temperatures go out on their own.
 */
#include "worker/VornWorkerStateCalibrateCameraOxd.h"

#include <string>
#include <utility>

#include "app_data/VornAppSettings.h"
#include "core/AtomicFileWriter.h"
#include "core/Status.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"
#include "link/ZSynchronousPyloConnection.h"
#include "settings/VeliqProbeSettings.h"
#include "settings/VornSettings.h"
#include "settings/ZAutoDovanSettings.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZProbeSettings.h"
#include "settings/ZUnifiedProbeModel.h"
#include "settings/ZUnifiedProbeModelArchive.h"
#include "worker/SetupCreation.h"
#include "worker/SetupXmlRequest.h"
#include "worker/VornGuiDocument.h"
#include "worker/VornWorker.h"
#include "worker/internal/CalibrationSupport.h"
#include "worker/internal/WorkerErrorTexts.h"
#include "worker/internal/WorkerTrace.h"

namespace {

constexpr int kBarStateClass = 986;
// Each value is the one-based place of the method's name in the list given to RegisterClass in the
// constructor: 5 is OnZ740ConfigurationChanged(), 12 is OnCycle(). Inserting a name in that list
// shifts the later ones, so both must change together.
enum BarCheckPoint { kBarGoPoint = 1, kBarZ740Point = 5, kBarXmlPoint = 10, kBarFeedbackPoint = 11,
                     kBarCyclePoint = 12 };

constexpr int kBarLeds = 6;
// A status cycle holds eight values per camera, one camera after another; the three temperatures
// are the last of each block, at offsets 5, 6 and 7.
constexpr size_t kBarStatusBlock = 8;
constexpr size_t kBarFirstTemperature = 5;
constexpr uint32_t kBarLedGroup = static_cast<uint32_t>(-1);
constexpr uint32_t kBarPoseGroup = 4;
constexpr uint32_t kBarStatusGroup = static_cast<uint32_t>(-3);
// Feedback channels 0 (messages) and 1 (GUI feedback); the cameras' status,
// the pose's and the LEDs' groups, left with the LEDs first.
constexpr uint32_t kBarFeedbackChannels[] = {0, 1};
constexpr uint32_t kBarGroups[] = {kBarStatusGroup, kBarPoseGroup, kBarLedGroup};
constexpr uint32_t kBarGroupsToLeave[] = {kBarLedGroup, kBarStatusGroup, kBarPoseGroup};
constexpr CalibrationChannels kBarChannels = {kBarFeedbackChannels, kBarGroups};
constexpr CalibrationChannels kBarChannelsToLeave = {kBarFeedbackChannels, kBarGroupsToLeave};

}  // namespace

VornWorkerStateCalibrateCameraOxd::VornWorkerStateCalibrateCameraOxd(VornWorker* worker)
    : VornWorkerStateFrame<ZWorkerStateRunning>(worker, worker, 4, 4)
{
    workertrace::RegisterClass(kBarStateClass, "VornWorkerStateCalibrateCameraOxd",
                               {"Go()", "Shutdown()", "OnResult()", "OnResultDocument()",
                                "OnZ740ConfigurationChanged()", "OnProbeConfigurationChanged()", "TransitionTo(Error)",
                                "TransitionTo(CalibrateCamera)", "TransitionTo(Idle)", "CreateXml()",
                                "OnFeedbackMessage()", "OnCycle()"});
    workertrace::LogConstruction(kBarStateClass, static_cast<VornWorkerState*>(this));
}

VornWorkerStateCalibrateCameraOxd::~VornWorkerStateCalibrateCameraOxd()
{
    workertrace::LogDestruction(kBarStateClass, static_cast<VornWorkerState*>(this));
}

int VornWorkerStateCalibrateCameraOxd::StepFailure()
{
    return AddCascadedError(VORNWORKERSTATECALIBRATECAMERAOXD_GO, static_cast<VornWorkerState*>(this));
}


// Each call does the work of one substate and then advances. Substates without work of their own,
// among them the three after ZWORKERSTATE_SHUTDOWNCYCLE, only advance; a substate not listed here
// is a root error.
int VornWorkerStateCalibrateCameraOxd::Go()
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kBarStateClass, kBarGoPoint, static_cast<int32_t>(GetSubState()), self);
    switch (GetSubState()) {
    case 0:
    case 4:
    case ZWORKERSTATE_SHUTDOWNCYCLE + 1:
    case ZWORKERSTATE_SHUTDOWNCYCLE + 2:
    case ZWORKERSTATE_SHUTDOWNCYCLE + 3:
        return MoveOnOrCascade(*this, VORNWORKERSTATECALIBRATECAMERAOXD_GO, static_cast<VornWorkerState*>(this));
    case 1:
        if (const int result = BeginCalibration()) return result;   // 98602 already on top
        return MoveOnOrCascade(*this, VORNWORKERSTATECALIBRATECAMERAOXD_GO, static_cast<VornWorkerState*>(this));
    case 2:
        GetGuiDocument().RequestOpenDialog(kDialogAutomaticReferenceBar);
        return MoveOnOrCascade(*this, VORNWORKERSTATECALIBRATECAMERAOXD_GO, static_cast<VornWorkerState*>(this));
    case 3:
        // The substate advances before the subscription, and a failed MoveOn skips the
        // subscription altogether. If the subscription itself fails, the substate has already
        // moved on when the error is returned.
        if (MoveOn() != 0 || SubscribeChannels() != 0) return StepFailure();
        return 0;
    case ZWORKERSTATE_SHUTDOWNCYCLE:
        GetGuiDocument().RequestCloseDialog(kDialogAutomaticReferenceBar);
        // UnregisterChannels returns nothing, so trouble in leaving a channel does not keep the
        // shutdown from advancing.
        UnregisterChannels();
        return MoveOnOrCascade(*this, VORNWORKERSTATECALIBRATECAMERAOXD_GO, static_cast<VornWorkerState*>(this));
    default:
        return SetRootErrorFromMap(VORNWORKERSTATECALIBRATECAMERAOXD_GO_BADSUBSTATE, self);
    }
}

// Fixes what the run depends on: the camera's serial number for LocateCamera and the LED order for
// TakePose. Every failure leaves 98602 as the latest error, which is why Go returns the result
// without adding its own. A missing camera is not reported here; the serial is then just left
// empty.
int VornWorkerStateCalibrateCameraOxd::BeginCalibration()
{
    VornWorkerState* self = this;
    VornSettings& settings = GetSettings();
    const ZCameraSpecificSettings* camera = settings.GetCameraSetup()->GetSelectedCamera();
    m_cameraSerialNumber = camera != nullptr ? camera->GetCameraSerialNumber() : std::string();
    // LEDs left from an earlier run must not pair with a pose of this one.
    m_pendingLeds.clear();
    m_ledTimestamp = 0;
    const std::string serial = settings.GetAutoDovanBar()->GetSerialNumber();
    // Without a serial no bar is chosen: say so rather than name a file ".probe"
    // that nobody could have written.
    if (serial.empty()) {
        // Two entries are made: the cause first, then 98602 over it, so that this path ends with
        // the same code as the others.
        SetRootErrorFromMap(VORNWORKER_CREATEXML_NOACTIVEEZQ, self);
        return AddCascadedError(VORNWORKERSTATECALIBRATECAMERAOXD_GO, self);
    }
    // The bar's serial becomes a file name in the probe folder.
    if (!ZFileHandler::IsValidFileName(serial, true)) {
        return SetRootErrorFromMap(VORNWORKERSTATECALIBRATECAMERAOXD_GO, self, ErrorParameter("$serialNumber", serial));
    }
    const std::string file = ZFileHandler::JoinPath(GetAppSettings().GetFileLocations().GetOstrelSearchPath(),
                                                    serial + ".probe");
    ZUnifiedProbeModelArchive archive;
    if (archive.ReadFromFile(file) != 0) return AddCascadedError(VORNWORKERSTATECALIBRATECAMERAOXD_GO, self);
    const std::string& fileSerial = archive.GetProbeSerialNumber();
    const int index = archive.FindFirstModel<ZUnifiedEzqModel>();
    // A file without a serial number, or with a single blank for one, is refused like a file
    // without a ZUnifiedEzqModel. The index must be checked before the cast below, since kNoModel
    // names no entry to fetch.
    if (fileSerial.empty() || fileSerial == " " || index == ZUnifiedProbeModelArchive::kNoModel) {
        return SetRootErrorFromMap(VORNWORKERSTATECALIBRATECAMERAOXD_GO, self, ErrorParameter("$fileName", file));
    }
    const std::vector<int> indices = static_cast<ZUnifiedEzqModel*>(archive.GetProbeModel(index))->GetExposureIndices();
    // The indices name the channels the LED points come from: six, each 1 to 6.
    bool sound = indices.size() == static_cast<size_t>(kBarLeds);
    // TakePose uses each channel minus 1 as an index into the six pending LEDs without checking
    // again, so this range check is what keeps it within 0 to 5. A 0 or a 7 anywhere in the list
    // rejects the file.
    for (const int channel : indices) sound = sound && channel >= 1 && channel <= kBarLeds;
    if (!sound) return SetRootErrorFromMap(VORNWORKERSTATECALIBRATECAMERAOXD_GO, self, ErrorParameter("$fileName", file));
    // Stored only after all checks, so a rejected file leaves the earlier order untouched.
    m_exposureIndices = indices;
    return 0;
}

int VornWorkerStateCalibrateCameraOxd::SubscribeChannels()
{
    return SubscribeCalibration(*this, Handle(), this, this, kBarChannels);
}

void VornWorkerStateCalibrateCameraOxd::UnregisterChannels()
{
    UnsubscribeCalibration(Handle(), this, this, kBarChannelsToLeave, static_cast<VornWorkerState*>(this));
}

void VornWorkerStateCalibrateCameraOxd::OnFeedbackMessage(uint32_t channel, const std::string& message)
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kBarStateClass, kBarFeedbackPoint, static_cast<int32_t>(channel), self);
    // The codes are matched by position: bad message value, bad GUI value, unexpected channel.
    // Whichever one comes back is logged here, because this handler has no result through which to
    // return it.
    static constexpr FeedbackErrorCodes kCodes = {
        VORNWORKERSTATECALIBRATECAMERAOXD_ONFEEDBACKMESSAGE_BADMESSAGEFEEDBACKVALUE,
        VORNWORKERSTATECALIBRATECAMERAOXD_ONFEEDBACKMESSAGE_BADGUIFEEDBACKVALUE,
        VORNWORKERSTATECALIBRATECAMERAOXD_ONFEEDBACKMESSAGE_UNEXPECTED};
    if (const int error = ShowFeedbackMessage(GetGuiDocument(), channel, message, kCodes)) {
        LogDismissedError(SetRootErrorFromMap(error, self), self);
    }
}

// Sorts a cycle by its group. A cycle that does not fit is logged and dropped, and the state
// carries on with the next one.
void VornWorkerStateCalibrateCameraOxd::OnCycle(uint32_t group, const std::vector<ZValue*>& values)
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kBarStateClass, kBarCyclePoint, static_cast<int32_t>(group), self);
    if (group == kBarLedGroup) {
        TakeLeds(values);
    } else if (group == kBarPoseGroup) {
        TakePose(values);
    } else if (group == kBarStatusGroup) {
        SendTemperatures(values);
    } else {
        LogDismissedError(SetRootErrorFromMap(VORNWORKERSTATECALIBRATECAMERAOXD_ONCYCLE_UNEXPECTEDGROUP, self), self);
    }
}

// Read anew for every LED cycle, so the expected cycle size follows the current settings.
int VornWorkerStateCalibrateCameraOxd::AvailableCameraCount()
{
    return GetSettings().GetCameraSetup()->GetNumberOfAvailableCameras();
}

// The cycle holds six points for each available camera, in camera order. With two cameras it must
// have exactly 12 values, and camera index 1 owns values 6 to 11. The points are gathered in a
// local list first, so a wrong type halfway through leaves the pending set as it was.
void VornWorkerStateCalibrateCameraOxd::TakeLeds(const std::vector<ZValue*>& values)
{
    VornWorkerState* self = this;
    const int cameras = AvailableCameraCount();
    if (m_cameraIndex < 0 || m_cameraIndex >= cameras || values.size() != static_cast<size_t>(kBarLeds * cameras)) {
        LogDismissedError(SetRootErrorFromMap(VORNWORKERSTATECALIBRATECAMERAOXD_ONCYCLE_UNEXPECTEDCYCLESIZE, self), self);
        return;
    }
    std::vector<ZValue3D> leds;
    for (int i = 0; i < kBarLeds; ++i) {
        const auto* point = dynamic_cast<const ZValue3D*>(values[static_cast<size_t>(kBarLeds * m_cameraIndex + i)]);
        if (point == nullptr) {
            LogDismissedError(SetRootErrorFromMap(VORNWORKERSTATECALIBRATECAMERAOXD_ONCYCLE_UNEXPECTEDDATATYPE, self),
                              self);
            return;
        }
        leds.push_back(*point);
    }
    // A set whose pose never came is replaced: only the newest set can still
    // meet its pose, and an older one would pair with a later pose.
    m_pendingLeds = std::move(leds);
    // The sixth LED's timestamp stands for the whole set; TakePose compares the pose with this one
    // alone.
    m_ledTimestamp = m_pendingLeds.back().GetTimestamp();
}

void VornWorkerStateCalibrateCameraOxd::TakePose(const std::vector<ZValue*>& values)
{
    VornWorkerState* self = this;
    if (values.size() != 1) {
        LogDismissedError(SetRootErrorFromMap(VORNWORKERSTATECALIBRATECAMERAOXD_ONCYCLE_UNEXPECTEDCYCLESIZE, self), self);
        return;
    }
    const auto* pose = dynamic_cast<const ZValue6D*>(values[0]);
    if (pose == nullptr) {
        LogDismissedError(SetRootErrorFromMap(VORNWORKERSTATECALIBRATECAMERAOXD_ONCYCLE_UNEXPECTEDDATATYPE, self), self);
        return;
    }
    // A pose without a matching set is normal and not logged. The pending LEDs stay, so a later
    // pose with their timestamp can still use them.
    if (m_pendingLeds.empty() || pose->GetTimestamp() != m_ledTimestamp) return;
    // Entry k is the LED of channel m_exposureIndices[k]; the pose goes last.
    std::vector<ZValue*> record;
    // With indices 3, 1, 2, 6, 5, 4 the record starts with m_pendingLeds[2], then [0], and so on.
    // The entries are pointers into m_pendingLeds, so that list must not change until the record
    // has been sent.
    for (const int channel : m_exposureIndices) record.push_back(&m_pendingLeds[static_cast<size_t>(channel - 1)]);
    // The record takes non-const pointers, while the received pose is only read; the local copy
    // lives until the send returns.
    ZValue6D frame = *pose;
    record.push_back(&frame);
    SendPointsAndFrame(record);
    // Cleared only after the send, because the record points into this list. It also keeps a
    // second pose with the same timestamp from sending the set twice.
    m_pendingLeds.clear();
    m_ledTimestamp = 0;
}

// Camera index 1 needs at least 2 * 8 = 16 values, and its temperatures are values 13, 14 and 15.
// Unlike the LED cycle, a longer one is accepted. All three types are checked before anything is
// sent, so a bad value drops the whole triple.
void VornWorkerStateCalibrateCameraOxd::SendTemperatures(const std::vector<ZValue*>& values)
{
    VornWorkerState* self = this;
    if (m_cameraIndex < 0 || values.size() < kBarStatusBlock * (static_cast<size_t>(m_cameraIndex) + 1)) {
        LogDismissedError(SetRootErrorFromMap(VORNWORKERSTATECALIBRATECAMERAOXD_ONCYCLE_UNEXPECTEDCYCLESIZE, self), self);
        return;
    }
    const size_t first = kBarStatusBlock * static_cast<size_t>(m_cameraIndex) + kBarFirstTemperature;
    std::vector<ZValue*> temperatures;
    for (size_t i = first; i < first + 3; ++i) {
        if (dynamic_cast<const ZValue1D*>(values[i]) == nullptr) {
            LogDismissedError(SetRootErrorFromMap(VORNWORKERSTATECALIBRATECAMERAOXD_ONCYCLE_UNEXPECTEDDATATYPE, self),
                              self);
            return;
        }
        temperatures.push_back(values[i]);
    }
    SendValues1D(temperatures);
}

void VornWorkerStateCalibrateCameraOxd::BuildSetupRequest(SetupXmlRequest& request)
{
    // This assignment must come first: the probe preparation below works on the request's
    // settings, and a later assignment would overwrite it. The bar's LED offset and port are read
    // from those prepared settings too.
    request.settings = GetSettings();
    VornSettings& settings = request.settings;
    PrepareCalibrationProbes(settings, true);
    request.task = 4;
    request.probeType = 3;
    request.flags1 = 0;
    request.exclusiveScanning = false;
    request.imageMode = false;
    request.dynamicReference = false;
    request.jumpTransformation = false;
    request.probeMarkerCount = kBarLeds;
    request.probeMarkerOffset = settings.GetAutoDovanBar()->GetFirstLedNumber();
    request.probePortNumber = settings.GetAutoDovanBar()->GetPortNumber();
}

// Sets m_cameraIndex, which TakeLeds and SendTemperatures use to find the camera's values. A
// failed search is passed on as a cascaded error; a search that succeeds but leaves a negative
// index means the camera is not among the available ones.
int VornWorkerStateCalibrateCameraOxd::LocateCamera()
{
    VornWorkerState* self = this;
    if (FindAvailableCameraIndex(GetSettings(), m_cameraSerialNumber, m_cameraIndex) != 0) {
        return AddCascadedError(VORNWORKERSTATECALIBRATECAMERAOXD_CREATEXML, self);
    }
    if (m_cameraIndex < 0) return SetRootErrorFromMap(VORNWORKERSTATECALIBRATECAMERAOXD_SELECTEDNOTAVAILBLE, self);
    return 0;
}

int VornWorkerStateCalibrateCameraOxd::CreateXml(std::string& xml)
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kBarStateClass, kBarXmlPoint, 0, self);
    SetupXmlRequest request;
    BuildSetupRequest(request);
    if (Worker()->CreateXml(request, xml) != 0) return AddCascadedError(VORNWORKERSTATECALIBRATECAMERAOXD_CREATEXML, self);
    // The camera is looked up only after the set-up has been built, so xml may already be filled
    // when this fails; go by the result, not by the text. The diagnostic copy is written only when
    // both steps succeed.
    if (const int result = LocateCamera()) return result;
    WriteDiagnosticCopy(*Worker(), "calibrateCameraEzq_xml.xml", xml);
    return 0;
}

void VornWorkerStateCalibrateCameraOxd::SaveResultDocument(std::string document)
{
    WriteDiagnosticCopy(*Worker(), "resultDoc.xml", document);
}

void VornWorkerStateCalibrateCameraOxd::OnZ740ConfigurationChanged(HardwareChange changes)
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kBarStateClass, kBarZ740Point, 0, self);
    // From ZWORKERSTATE_SHUTDOWNCYCLE upward the run is already ending, so a change no longer
    // raises an error. Before that, only the active camera's bit in changes matters, whatever
    // other bits come with it.
    if (GetSubState() >= ZWORKERSTATE_SHUTDOWNCYCLE || (changes & kHardwareChangeActiveCamera) == 0) return;
    RaiseWorkerError(*self, VORNWORKERSTATECALIBRATECAMERAOXD_ONZ740CONFIGURATIONCHANGED);
}

int VornWorkerStateCalibrateCameraOxd::Reset()
{
    // The base class's result is kept and returned last, so the run's data is cleared even when
    // its reset fails.
    const int result = ZWorkerStateRunning::Reset();
    m_pendingLeds.clear();
    m_ledTimestamp = 0;
    m_cameraSerialNumber.clear();
    return result;
}

std::span<const ErrorText> VornWorkerStateCalibrateCameraOxdErrorTexts()
{
    // Static storage is needed because the returned span only refers to the array and must stay
    // valid after the call.
    static constexpr ErrorText kTexts[] = {
        {98601, false,
         "VornWorkerStateCalibrateCameraOxd::CreateXml() Error. \n\t (VORNWORKERSTATECALIBRATECAMERAOXD_CREATEXML)"},
        {98602, false,
         "VornWorkerStateCalibrateCameraOxd::Go() Error. \n\t (VORNWORKERSTATECALIBRATECAMERAOXD_GO)"},
        {98603, true,
         "VornWorkerStateCalibrateCameraOxd::Go() Error. \n\t Nonexistent substate. (VORNWORKERSTATECALIBRATECAMERAOXD_GO_BADSUBSTATE)"},
        {98604, true,
         "VornWorkerStateCalibrateCameraOxd::OnZ740ConfigurationChanged() Error. \n\t Z-Network configuration changed while measuring. \n\t (VORNWORKERSTATECALIBRATECAMERAOXD_ONZ740CONFIGURATIONCHANGED)"},
        {98605, true,
         "VornWorkerStateCalibrateCameraOxd::OnCycle() Error. \n\t Received a cycle on an unexpected output channel group. \n\t (VORNWORKERSTATECALIBRATECAMERAOXD_ONCYCLE_UNEXPECTEDGROUP)"},
        {98606, true,
         "VornWorkerStateCalibrateCameraOxd::OnCycle() Error. \n\t Received a value with an unexpected data type. \n\t (VORNWORKERSTATECALIBRATECAMERAOXD_ONCYCLE_UNEXPECTEDDATATYPE)"},
        {98607, true,
         "VornWorkerStateCalibrateCameraOxd::OnFeedbackMessage() Error. \n\t Received a bad value on the message feedback channel. \n\t (VORNWORKERSTATECALIBRATECAMERAOXD_ONFEEDBACKMESSAGE_BADMESSAGEFEEDBACKVALUE)"},
        {98608, true,
         "VornWorkerStateCalibrateCameraOxd::OnFeedbackMessage() Error. \n\t Received a bad value on the GUI feedback channel. \n\t (VORNWORKERSTATECALIBRATECAMERAOXD_ONFEEDBACKMESSAGE_BADGUIFEEDBACKVALUE)"},
        {98609, true,
         "VornWorkerStateCalibrateCameraOxd::OnFeedbackMessage() Error. \n\t Received a message on an unexpected feedback channel. \n\t (VORNWORKERSTATECALIBRATECAMERAOXD_ONFEEDBACKMESSAGE_UNEXPECTED)"},
        {98610, true,
         "VornWorkerStateCalibrateCameraOxd::OnCycle() Error. \n\t Received a cycle with an unexpected number of values. \n\t (VORNWORKERSTATECALIBRATECAMERAOXD_ONCYCLE_UNEXPECTEDCYCLESIZE)"},
        {98611, true,
         "VornWorkerStateCalibrateCameraOxd::CreateXml() Error. \n\t Selected camera is not available. \n\t (VORNWORKERSTATECALIBRATECAMERAOXD_SELECTEDNOTAVAILBLE)"},
    };
    return kTexts;
}
