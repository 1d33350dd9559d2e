/*
 * Runs the check of a camera against a reference bar. Init loads the settings, the camera model,
 * the target positions and the bar model and sets up the window; StartAcquisition fills m_records
 * target by target from the data queue; Process fits a correction to those samples, shows the
 * results and either writes the camera's files or returns a list of targets to repeat, which goes
 * back into StartAcquisition. The window's callbacks run on another thread and reach the
 * acquisition loop through m_running, the message queue and the stored orientation.
 */
#include "app/shell/COxdUtility.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <utility>

#include "app/shell/ChannelDataQueue.h"
#include "app/shell/OxdCameraInfoLookup.h"
#include "app/shell/OxdThreadMessageQueue.h"
#include "app/shell/VornGuiBoundaryInterfaceForOxdGui.h"
#include "app/shell/internal/AppShellErrorTexts.h"
#include "archive/ZArchiveXML.h"
#include "core/DebugOutput.h"
#include "core/NumberText.h"
#include "core/Status.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"
#include "math/Frame.h"
#include "math/IntMatrix.h"
#include "math/VectorArray.h"
#include "reference/CameraModel.h"
#include "reference/OxdAcquisitionScene.h"
#include "reference/OxdCalibDump.h"
#include "settings/ZAutoDovanSettings.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZUnifiedProbeModel.h"
#include "settings/ZUnifiedProbeModelArchive.h"

namespace {

// A LED status at or above this is the controller's "not measured": left alone.
constexpr int kOxdLedUnseen = 22222;
// Statuses below this count as a good measurement.
constexpr int kOxdGoodStatus = 55;
// A pose status from this on is not worth measuring against a target.
constexpr int kOxdPoseUnusable = 280;
// Marks the two LEDs that the current target needs. It has to stay below kOxdGoodStatus, or the
// mark itself would make a measurement count as bad.
constexpr int kOxdMarkedLedStatus = 20;

struct OxdProgressStep {
    const char* text;
};
// Indexed by the step number of ReportProgress, whose limits of 0 to 4 must match the number of
// entries.
constexpr OxdProgressStep kOxdProgressSteps[] = {
    {"Initializing..."},
    {"Loading visualisation template..."},
    {"Generating visualisation..."},
    {"Loading visualisation..."},
    {"Preparing for measurement..."},
};

// Three numbers are passed on whatever the format uses: missing ones are 0.0, and values after the
// third are dropped.
std::string FormatOxdNumbers(const char* format, std::initializer_list<double> values)
{
    auto it = values.begin();
    const double a = it != values.end() ? *it++ : 0.0;
    const double b = it != values.end() ? *it++ : 0.0;
    const double c = it != values.end() ? *it : 0.0;
    return PrintfText(format, a, b, c);
}

}  // namespace

// The result picks the LEDs of the bar: pair p is made of LEDs 2p and 2p + 1. X is looked for
// first, so an id with both letters gives 0, and an id with neither gives 2.
int GetOxdPairOfTarget(const std::string& targetId)
{
    if (targetId.find('X') != std::string::npos) return 0;
    if (targetId.find('D') != std::string::npos) return 1;
    return 2;
}

// An empty list, or one as long as the target list, means a full pass in natural order. With three
// targets, {2} gives {2}, while {} and {2, 1, 0} both give {0, 1, 2}. A longer list is cut to the
// number of targets.
std::vector<int> GetOxdVisitOrder(const std::vector<int>& repeat, size_t targetCount)
{
    std::vector<int> order;
    if (!repeat.empty() && repeat.size() != targetCount) {
        order.assign(repeat.begin(), repeat.begin() + static_cast<std::ptrdiff_t>(std::min(repeat.size(), targetCount)));
    } else {
        for (size_t t = 0; t < targetCount; ++t) order.push_back(static_cast<int>(t));
    }
    return order;
}

// The first number of a zone is a fixed part, the second grows with each 1000 of nominal length,
// and the sum is scaled by 0.001. With z = -4000, a nominal length of 1200 and a second zone of
// {50, 25}, the result is (50 + 25 * 1.2) * 0.001 = 0.08. Depths of exactly 3000 and 5000 both
// belong to the second zone.
double GetOxdZoneTolerance(const DovanZoneTolerances& zones, double z, double nominal)
{
    const double depth = std::fabs(z);
    const std::array<float, 2>& zone = depth < 3000.0 ? zones.m_zone1 : depth <= 5000.0 ? zones.m_zone2 : zones.m_zone3;
    return (zone[0] + zone[1] * nominal * 0.001) * 0.001;
}

// ---- construction and destruction ----

COxdUtility::COxdUtility(Options options) : m_options(std::move(options))
{
    cAcquisitionWindowProxy::Options proxyOptions;
    proxyOptions.port = m_options.port;
    proxyOptions.messages = m_options.messages;
    proxyOptions.clock = m_options.clock;
    proxyOptions.debugOutput = m_options.debugOutput;
    m_proxy = std::make_unique<cAcquisitionWindowProxy>(std::move(proxyOptions));
    // The callbacks run on the window thread; the destructor clears them and
    // waits for the window thread before anything they use goes.
    BestEffort(m_proxy->SetCancelCallback([this] { return OnStopRequest(); }));
    // The skip callback captures the queue pointer and not this object. It merely posts a message,
    // which AcquireTarget takes up between two records.
    OxdThreadMessageQueue* messages = m_options.messages;
    BestEffort(m_proxy->SetSkipCallback([messages] {
        if (messages) messages->Post(kOxdSkipMessage);
    }));
    BestEffort(m_proxy->SetRotateCallback([this](int orientation) { m_cameraOrientation = orientation; }));
}

COxdUtility::~COxdUtility()
{
    BestEffort(m_proxy->SetCancelCallback({}));
    BestEffort(m_proxy->SetSkipCallback({}));
    BestEffort(m_proxy->SetRotateCallback({}));
    // The window is gone after this, so the orientation written back is the
    // user's last choice.
    m_proxy.reset();
    WriteBackReferenceSettings();
    // Sent last, so the owner hears of the end once the window is gone and the orientation has
    // been dealt with.
    PushAnswer(kReferenceAnswerProcedureEnded);
}

void COxdUtility::Debug(const std::string& line) const
{
    if (m_options.debugOutput) {
        m_options.debugOutput(line);
    } else {
        DebugLine(line);
    }
}

void COxdUtility::PushAnswer(int answer)
{
    if (m_options.owner) BestEffort(m_options.owner->PushReferenceWarningAnswer(answer));
}

std::string COxdUtility::ProgramPath(const std::string& path) const
{
    return MakeAbsolutePath(path, m_options.programFolder);
}

// Returns false when the progress callback asks to stop; callers turn that into kOxdActionStop
// with status 0. Without a callback the work goes on. Step 0 reports 20 percent, step 4 reports
// 100.
bool COxdUtility::ReportProgress(int step)
{
    step = std::clamp(step, 0, 4);
    const std::string text = kOxdProgressSteps[step].text;
    const float scaled = static_cast<float>(step + 1) * 0.2f * 100.0f;
    const int percent = std::clamp(static_cast<int>(scaled), 0, 100);
    Debug(text);
    if (!m_progress) return true;
    Debug("stOxd_INIT_PROGRESS_CB::operator()\n");
    return m_progress(percent, text);
}

// ---- the reference-check settings file ----

int COxdUtility::LoadReferenceSettings()
{
    const std::string path = m_options.settingsPath.empty() ? ProgramPath(kDovanSettingsFile) : m_options.settingsPath;
    ZArchiveXML archive(path);
    // Both opening and reading must succeed. On failure m_referenceLoaded is not set here, and
    // that flag is what allows WriteBackReferenceSettings to touch the file.
    const bool read = archive.Open(true) == 0 && m_reference.ReadObject(archive) == 0;
    BestEffort(archive.Close());
    if (!read) return SetRootErrorFromMap(VORNOXDUTILITY_CANNOT_LOAD_DOVANSETTINGS, this);
    m_referenceLoaded = true;
    // The window starts with the orientation from the file; the rotate callback may change it
    // later.
    m_cameraOrientation = m_reference.m_cameraOrientation;
    return 0;
}

void COxdUtility::WriteBackReferenceSettings()
{
    // Only a file this procedure read is written, and only the orientation the
    // user chose in the window changes: whatever else the reference-check page
    // stored in the file meanwhile stays. A failure is not reported.
    if (!m_referenceLoaded) return;
    const std::string path = m_options.settingsPath.empty() ? ProgramPath(kDovanSettingsFile) : m_options.settingsPath;
    ZArchiveXML archive(path);
    if (archive.Open(false) != 0) return;
    // A fresh copy read from the file now, not m_reference from the start of the procedure:
    // writing m_reference would undo changes made to the file in between.
    DovanSettings current;
    if (current.ReadObject(archive) != 0) return;   // never stored: the destructor does not store
    // Leaves without Close like the exits above, so a file whose orientation is unchanged is not
    // rewritten.
    if (current.m_cameraOrientation == m_cameraOrientation.load()) return;
    current.m_cameraOrientation = m_cameraOrientation;
    if (current.WriteObject(archive) != 0) return;
    BestEffort(archive.Close());
}

// ---- initialisation ----

bool COxdUtility::SelectTargetPositions(const std::vector<OxdTargetPositionID>& all, const std::string& cameraSerial)
{
    m_targets.clear();
    if (all.empty()) return false;
    const std::vector<int32_t> indices = GetOxdCameraTargetIndices(cameraSerial, m_reference);
    // Indices beyond the number of known positions are ignored. With three positions and the
    // indices {2, 0, 1, 1}, the targets are the third, first and second position.
    const size_t count = std::min(indices.size(), all.size());
    if (count == 0) return false;
    for (size_t i = 0; i < count; ++i) {
        // One bad index discards the whole selection: with five positions, {0, 7} leaves m_targets
        // empty and Init fails, where a partial list would check fewer targets than the settings
        // ask for.
        if (indices[i] < 0 || static_cast<size_t>(indices[i]) >= all.size()) {
            m_targets.clear();
            return false;
        }
        m_targets.push_back(all[static_cast<size_t>(indices[i])]);
    }
    return true;
}

// The status and *action are separate answers: a user's stop returns 0 with kOxdActionStop, so a
// caller has to look at both. m_initialised becomes true only at the very end, after the records
// are laid out.
int COxdUtility::Init(int* action)
{
    // The window takes no input until StartAcquisition switches it on again.
    m_proxy->EnableWindowInput(false);
    if (!ReportProgress(0)) {
        *action = kOxdActionStop;
        return 0;
    }
    if (int status = LoadReferenceSettings()) return status;
    // The settings tree, and with it the selected camera, comes through the
    // owner: without the owner or the application's settings nothing below can
    // be checked, so that is told first (1340504 also when no camera is
    // selected either).
    if (!m_options.owner || !m_options.fileLocations)
        return SetRootErrorFromMap(VORNOXDUTILITY_INIT_CAN_NOT_REACH_APP_SETTINGS, this);
    m_options.owner->GetSettings(&m_settings);

    Oxd_Settings& oxd = m_reference.GetOxdSettings();
    const int frequency = m_settings.GetMeasurementFrequency();
    // Five times the measurement frequency, so 50 samples at a frequency of 10. A frequency of
    // zero or less gives no samples, and Calculate then fails for want of data.
    m_samplesPerTarget = frequency > 0 ? static_cast<unsigned>(5 * frequency) : 0u;
    // The constant is pi / 180. CheckTargetPosition compares cosines directly: a tolerance of 5
    // degrees becomes about 0.9962, and a larger cosine means a smaller angle.
    m_cosAxisTolerance = std::cos(oxd.GetAxisToleranceAngle() * 0.017453292519943295);
    m_centerTolerance = Vector(oxd.GetCenterToleranceX(), oxd.GetCenterToleranceY(), oxd.GetCenterToleranceZ(), 1.0);
    m_qidentResidualTolerance = oxd.GetQidentResidualTolerance();
    // Kept in a member that is read with load(), since the stop callback on the window thread
    // empties the same queue.
    m_queue = m_options.owner->GetChannelDataQueue();

    ZCameraSetup* cameras = m_settings.GetCameraSetup();
    ZCameraSpecificSettings* camera = cameras ? cameras->GetSelectedCamera() : nullptr;
    m_cameraSerial = camera ? camera->GetCameraSerialNumber() : std::string();
    if (m_cameraSerial.empty()) return SetRootErrorFromMap(VORNOXDUTILITY_INIT_EMPTY_CAMERA_SERIAL, this);

    const VornAppFileLocations& locations = *m_options.fileLocations;
    std::string tpcPath;
    // The search fills in the path, and the messages below use it to name the file.
    if (!SearchTPCFile(tpcPath, m_cameraSerial, locations.GetCameraCalibrationPath()))
        return SetRootErrorFromMap(VORNOXDUTILITY_INIT_CAN_NOT_RETRIEVE_TPC_FILE, this, ErrorParameter("$name", tpcPath));
    if (!ReadTPCParameters(tpcPath, m_cameraModel, m_h, m_tgAlfa0))
        return SetRootErrorFromMap(VORNOXDUTILITY_INIT_CAN_NOT_READ_TPC_PARAMS, this, ErrorParameter("$name", tpcPath));
    // Comes after the TPC file was read. Both calls are given m_h and m_tgAlfa0, so their order
    // decides whose values stay.
    if (!m_options.owner->GetActiveCameraGeometry(&m_h, &m_tgAlfa0))
        return SetRootErrorFromMap(VORNOXDUTILITY_INIT_INVALID_CAMERA_GEOMETRY, this);

    std::vector<OxdTargetPositionID> all;
    oxd.GetTargetPositions(all);
    if (!SelectTargetPositions(all, m_cameraSerial))
        return SetRootErrorFromMap(VORNOXDUTILITY_INIT_CAN_NOT_READ_TARGET_POSITIONS, this);

    ZAutoDovanSettings* bar = m_settings.GetAutoDovanBar();
    m_barSerial = bar ? bar->GetSerialNumber() : std::string();
    if (m_barSerial.empty()) return SetRootErrorFromMap(VORNOXDUTILITY_INIT_EMPTY_EZQ_SERIAL, this);
    // The serial number comes from the settings and names the bar's file: a
    // separator, ".." or a wildcard in it would read a file elsewhere.
    if (!ZFileHandler::IsValidFileName(m_barSerial, true)) {
        return SetRootErrorFromMap(VORNOXDUTILITY_INIT_EZQ_SERIAL_NOT_A_NAME, this,
                                   ErrorParameter("$serial", m_barSerial));
    }

    m_barModel = std::make_unique<ZUnifiedEzqModel>();
    std::string probePath = locations.GetOstrelSearchPath();
    // Accepts either kind of separator at the end and adds one only when neither is there. An
    // empty folder stays empty, so no "/" turns the name into a path from the root.
    if (!probePath.empty() && probePath.back() != '/' && probePath.back() != '\\') probePath += '/';
    probePath += m_barSerial + ".probe";
    ZUnifiedProbeModelArchive probe;
    // The read status is kept and judged together with the content: an unreadable file, an empty
    // or blank serial number and a file without a bar model all end in the same error.
    const bool probeRead = probe.ReadFromFile(probePath) == 0;
    const std::string& probeSerial = probe.GetProbeSerialNumber();
    const int ezq = probe.FindFirstModel<ZUnifiedEzqModel>();
    if (!probeRead || probeSerial.empty() || probeSerial == " " || ezq == ZUnifiedProbeModelArchive::kNoModel)
        return SetRootErrorFromMap(VORNOXDUTILITY_INIT_CAN_NOT_LOAD_EZQ_MODEL, this);
    m_barModel->Assign(*probe.GetProbeModel(ezq));
    // Indexed by LED pair, as is each record's pairIndices.
    m_nominalLengths = m_barModel->GetLengthValues();
    m_zoneTolerances = m_reference.m_tolerances;

    int windowAction = 0;
    if (InitAcquisitionWindow(m_cameraSerial, &windowAction) != 0) {
        *action = kOxdActionError;
        m_initialised = false;
        // Added on top of the error that InitAcquisitionWindow has already set, so the cause is
        // kept.
        return AddCascadedError(VORNOXDUTILITY_INIT_CAN_NOT_INITIALIZE_ACQUISITION_WINDOW, this);
    }
    // The last progress step is not reported once the window has been stopped, as || leaves its
    // right side out.
    if (windowAction == kOxdActionStop || !ReportProgress(4)) {
        *action = kOxdActionStop;
        return 0;
    }

    m_records.clear();
    for (size_t t = 0; t < m_targets.size(); ++t) {
        OxdTargetRecord record;
        // Sized up front, so that TakeRecord can write by index. The size is the required number
        // of samples and not the number taken; the accepted flag decides whether a record is used.
        record.samples.resize(m_samplesPerTarget);
        record.pairIndices.assign(m_samplesPerTarget, 0);
        record.index = static_cast<int>(t);
        m_records.push_back(std::move(record));
    }
    m_initialised = true;
    return 0;
}

// Builds the scene from the bar's lengths and the camera's volume and hands it to ConfigureWindow.
// The bar model must be loaded first. Each progress report in between is a point where the user
// can stop, which gives kOxdActionStop and status 0.
int COxdUtility::InitAcquisitionWindow(const std::string& cameraSerial, int* action)
{
    if (!m_barModel) return SetRootErrorFromMap(VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_NO_EZQ_MODEL_LOADED, this);
    const std::vector<double> lengths = m_barModel->GetLengthValues();
    if (!ReportProgress(1)) {
        *action = kOxdActionStop;
        return 0;
    }
    if (!m_options.fileLocations)
        return SetRootErrorFromMap(VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_CAN_NOT_REACH_APP_SETTINGS, this);
    const std::string templatePath = MakeOxdTemplatePath(m_options.fileLocations->GetAutoDovanVRMLTemplate(),
                                                         m_barSerial, m_options.programFolder);
    if (!ReportProgress(2)) {
        *action = kOxdActionStop;
        return 0;
    }
    const std::string volumeName = GetOxdVolumeNodeName(cameraSerial, m_reference);
    if (int status = BuildOxdVisualisationText(templatePath, m_options.programFolder, lengths, volumeName,
                                               m_description))
        return status;
    if (!ReportProgress(3)) {
        *action = kOxdActionStop;
        return 0;
    }
    return ConfigureWindow(cameraSerial, action);
}

int COxdUtility::ConfigureWindow(const std::string& cameraSerial, int* action)
{
    const Oxd_CameraInfo info = GetOxdCameraInfo(cameraSerial, m_reference);
    // The chain ends at the first setter that refuses, and one error stands for all of them. Bar
    // group 4 is the one TakeRecord expects for bar records. The negative group numbers travel as
    // unsigned values: -5 becomes 4294967291.
    const bool configured = m_proxy->SetVisualisationXML(m_description) && m_proxy->SetBarChannelGroup(4) &&
                            m_proxy->SetTargetChannelGroup(static_cast<uint32_t>(-5)) &&
                            m_proxy->SetCameraChannelGroup(static_cast<uint32_t>(-4)) &&
                            m_proxy->SetCompleteMessageTime(2000) &&
                            m_proxy->SetTitle(cameraSerial.empty() ? "N/A" : cameraSerial) &&
                            m_proxy->SetTargetPositions(m_targets) &&
                            m_proxy->SetVolumeSize(info.m_volumeEndXSize, info.m_volumeEndYSize,
                                                   info.m_volumeEndZSize) &&
                            m_proxy->SetCameraOrientation(m_cameraOrientation);
    if (!configured) return SetRootErrorFromMap(VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_DIALOG_ERROR, this);
    // The setters can succeed while the window has reported an error of its own. That one is
    // raised first and this procedure's error is added to it.
    if (m_proxy->GetLastReportedError() != 0) {
        m_proxy->RaiseErrors(true);
        return AddCascadedError(VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_DIALOG_ERROR, this);
    }
    if (!m_proxy->ShowAcquisitionWindow(true)) {
        // A user's stop during the wait ends the procedure as a stop.
        if (m_proxy->StopReceived()) {
            *action = kOxdActionStop;
            return 0;
        }
        return SetRootErrorFromMap(VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_DIALOG_ERROR, this);
    }
    return 0;
}

// ---- the window's callbacks (window thread) ----

bool COxdUtility::OnStopRequest()
{
    // Collection is switched off and the queue emptied before the user is asked, so no records
    // pile up while the question is open. If the user declines, collection is switched on again
    // below, provided the acquisition still runs.
    if (m_options.owner) {
        PushAnswer(kReferenceAnswerCollectionOff);
        StopCollectingData();
    }
    // Without a port nobody can confirm the question, so the request is declined.
    if (m_options.port && m_options.port->AskQuit()) {
        m_running = false;
        return true;
    }
    if (m_running && m_options.owner) PushAnswer(kReferenceAnswerCollectionOn);
    return false;
}

// Throws away whatever the queue holds, so that old bar positions are not taken for new ones
// later. Called from the window thread by a stop request and from StartAcquisition after the last
// target.
void COxdUtility::StopCollectingData()
{
    if (ChannelDataQueue* queue = m_queue.load()) {
        DovanCycleBlock record;
        while (queue->PopFront(record)) {
        }
    }
    Debug("Stop Collecting Data");
}

// ---- acquisition ----

int COxdUtility::StartAcquisition(int* action, std::vector<int>* repeat)
{
    *action = kOxdActionProcess;
    if (!m_initialised) {
        *action = kOxdActionError;
        return SetRootErrorFromMap(VORNOXDUTILITY_START_ACQUISITION_NOT_INITIALIZED, this);
    }
    // Each pass has its own temperatures; a Retry must not average into the last pass's means.
    std::fill(std::begin(m_temperatureSums), std::end(m_temperatureSums), 0.0);
    m_temperatureCount = 0;

    // Sets the action and the status together, so that no exit for a window failure can forget one
    // of them.
    const auto windowFailed = [this, action] {
        *action = kOxdActionError;
        return SetRootErrorFromMap(VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_DIALOG_ERROR, this);
    };
    // Needed although Init has shown the window: Process hides it before the results dialog, and a
    // repeat pass comes back here.
    if (!m_proxy->ShowAcquisitionWindow(true)) {
        if (m_proxy->StopReceived()) {
            *action = kOxdActionStop;
            return 0;
        }
        return windowFailed();
    }
    m_proxy->EnableWindowInput(true);
    if (!m_proxy->EnableSkipPosition(true)) return windowFailed();
    const std::vector<int> noRepeat;
    const std::vector<int>& repeatList = repeat ? *repeat : noRepeat;
    // A list that names all targets is a full pass, the same rule as in GetOxdVisitOrder.
    const bool repeatMode = !repeatList.empty() && repeatList.size() < m_targets.size();
    if (!m_proxy->SetSkipOnLastPosition(repeatMode)) return windowFailed();
    const std::vector<int> order = GetOxdVisitOrder(repeatList, m_targets.size());

    bool errorFlag = false;
    // Tells whether there is a result to go on with. A repeat pass has those of the pass before; a
    // full pass gets its first one in TakeRecord. AcquireTarget hands the flag to the window to
    // allow a skip on the last position, since skipping every target would leave Calculate without
    // samples.
    bool resultsFlag = repeatMode;
    if (m_running && m_options.owner) {
        PushAnswer(kReferenceAnswerCollectionOn);
        Debug("Start collectirng Data");
    }
    for (const int target : order) {
        if (!m_running) break;
        // The list comes from the caller, so entries that name no record are passed over.
        if (target < 0 || static_cast<size_t>(target) >= m_records.size()) continue;
        const bool skipped = AcquireTarget(target, resultsFlag, errorFlag);
        // Set for visited targets only. In a repeat pass the others keep their state, while a
        // target skipped this time loses its earlier acceptance.
        m_records[static_cast<size_t>(target)].accepted = !skipped;
    }
    // Switched off before the queue is emptied, and on every way out of the loop, a stop included.
    PushAnswer(kReferenceAnswerCollectionOff);
    StopCollectingData();
    if (!m_running) {
        *action = kOxdActionStop;
        return 0;
    }
    // A failed window update does not break off the loop; it is reported here, after the last
    // target, and a stop takes precedence over it.
    if (errorFlag) return windowFailed();
    return 0;
}

void COxdUtility::WaitForRecords(ChannelDataQueue* queue)
{
    // At most a while, so that a stop or skip message is seen: they come by
    // the message queue, which does not raise the record queue's signal.
    constexpr uint32_t kMessageLookMs = 10;
    if (queue != nullptr && m_options.clock.IsSteady()) {
        // A new record ends the wait early. Running into the time limit is normal: the caller
        // looks at the messages and the queue again.
        BestEffort(queue->GetPushSignal().WaitFor(std::chrono::milliseconds(kMessageLookMs)));
    } else {
        m_options.clock.SleepMs(kMessageLookMs);   // a test's clock moves on; no record comes by itself
    }
}

// Collects the samples of one target and returns true when the user skipped it. The count starts
// at 0, so a repeat overwrites the samples of the earlier pass. The loop ends with the full number
// of samples, a stop or a skip.
bool COxdUtility::AcquireTarget(int target, bool& resultsFlag, bool& errorFlag)
{
    m_proxy->SetCurrentTarget(target);
    m_proxy->SetRequiredSamples(static_cast<int32_t>(m_samplesPerTarget));
    BestEffort(m_proxy->SetSkipOnLastPosition(resultsFlag));
    bool skip = false;
    int64_t nextRefresh = m_options.refreshPeriodMs;
    const Clock::TimePoint started = m_options.clock.Now();
    int taken = 0;
    ZAutoDovanData measurement;
    ChannelDataQueue* queue = m_queue.load();
    // The target is complete once the counter reaches the required samples.
    while (static_cast<unsigned>(taken) < m_samplesPerTarget && m_running && !skip) {
        int message = 0;
        // Messages are taken before each look at the queue, so a stop or skip takes effect before
        // another record is used.
        while (m_running && !skip && m_options.messages && m_options.messages->Take(message)) {
            if (message == kOxdStopMessage) {
                m_running = false;
            } else if (message == kOxdSkipMessage) {
                skip = true;
            }
        }
        if (!m_running || skip) break;
        const size_t count = queue ? queue->GetCount() : 0;
        if (count == 0) {
            WaitForRecords(queue);
            continue;
        }
        // Only the newest record counts; the older ones are stale bar positions.
        DovanCycleBlock record;
        // With five records waiting, four are dropped here and the fifth is used below. Those that
        // arrive meanwhile wait for the next round.
        for (size_t i = 0; i + 1 < count; ++i) BestEffort(queue->PopFront(record));
        if (queue->PopFront(record)) {
            TakeRecord(record, measurement, target, taken, resultsFlag, errorFlag, nextRefresh, started);
        }
    }
    OxdTargetRecord& entry = m_records[static_cast<size_t>(target)];
    // A result is started only for a target measured without a window error. The measured distance
    // and the deviations are filled in by EvaluateTargets.
    if (!errorFlag && m_running && taken > 0 && !skip) {
        // The pair follows from the target's id alone, so all samples of a target share it and the
        // last one is as good as any. at() throws if the bar model has no length for that pair.
        const double nominal = m_nominalLengths.at(static_cast<size_t>(entry.pairIndices[static_cast<size_t>(taken - 1)]));
        const OxdTargetPositionID& position = m_targets[static_cast<size_t>(target)];
        DovanPositionResult result;
        result.name = position.m_id;
        result.index = target;
        result.nominalDistance = nominal;
        result.tolerance = GetOxdZoneTolerance(m_zoneTolerances, position.m_vecCenter[2], nominal);
        // Replaces the whole result, so nothing of an earlier pass stays in it.
        entry.result = result;
    }
    return skip;
}

// Sorts one record by its group: group 4 carries six LED positions and the bar's pose, group 5
// three temperatures. Other groups and records that are too short are ignored. Relies on taken
// being below the required count on entry, which the loop in AcquireTarget ensures, for the index
// into the samples.
void COxdUtility::TakeRecord(DovanCycleBlock& record, ZAutoDovanData& measurement, int target, int& taken,
                             bool& resultsFlag, bool& errorFlag, int64_t& nextRefresh, Clock::TimePoint started)
{
    std::vector<std::unique_ptr<ZValue>>& values = record.second;
    // The calibration's set-up defines seven values for the bar and three
    // temperatures; a shorter record is not read past its end.
    const auto present = [&values](size_t count) {
        if (values.size() < count) return false;
        for (size_t i = 0; i < count; ++i) {
            if (!values[i]) return false;
        }
        return true;
    };
    if (record.first == 4 && present(7)) {
        // The first value that cannot be assigned ends the chain and the record is dropped. The
        // next record overwrites all seven values, so a half-filled measurement is not used.
        bool assigned = true;
        for (int led = 0; led < 6; ++led) assigned = assigned && measurement.m_ledValues[led].Assign(*values[static_cast<size_t>(led)]) == 0;
        assigned = assigned && measurement.m_barValue.Assign(*values[6]) == 0;
        if (!assigned) return;
        const int pair = CheckTargetPosition(measurement, target);
        if (pair >= 0) {
            OxdTargetRecord& entry = m_records[static_cast<size_t>(target)];
            const size_t k = static_cast<size_t>(taken);
            entry.samples[k] = OxdSamplePair{measurement.m_ledValues[2 * pair].GetValue(),
                                             measurement.m_ledValues[2 * pair + 1].GetValue()};
            entry.pairIndices[k] = pair;
            ++taken;
            resultsFlag = true;
        }
        // The window follows every refresh period, and learns of a target's
        // last sample at once: it counts the position complete only then.
        const bool complete = static_cast<unsigned>(taken) >= m_samplesPerTarget;
        const bool due = m_options.clock.ElapsedMs(started) >= nextRefresh;
        // Moves on by one period and not to the present time. With a period of 100 and a record at
        // 350, the mark goes from 100 to 200, so the following records are due as well until it
        // has caught up.
        if (due) nextRefresh += m_options.refreshPeriodMs;
        if (due || complete) {
            m_proxy->SetSampleCounter(taken);
            m_proxy->SetAtTarget(pair >= 0);
            // The flag stays set for the rest of the pass: samples are still taken, but
            // AcquireTarget starts no more results and StartAcquisition ends with an error.
            if (!m_proxy->UpdateAcquisitionProgress(measurement)) errorFlag = true;
        }
    } else if (record.first == 5 && present(3)) {
        ++m_temperatureCount;
        // Summed here; Process divides by the count.
        for (size_t i = 0; i < 3; ++i) m_temperatureSums[i] += values[i]->GetScalar();
    }
}

// Decides whether the bar is held well enough at the target and returns its LED pair, or -1. The
// LED statuses are rewritten in the measurement itself, which TakeRecord then passes to the
// window.
int COxdUtility::CheckTargetPosition(ZAutoDovanData& measurement, int target)
{
    const OxdTargetPositionID& position = m_targets.at(static_cast<size_t>(target));
    const int pair = GetOxdPairOfTarget(position.m_id);
    ZValue3D& first = measurement.m_ledValues[2 * pair];
    ZValue3D& second = measurement.m_ledValues[2 * pair + 1];
    AcquisitionDeviation deviation;
    // Every exit goes through this, so the window learns the deviation for refused positions too.
    const auto answer = [this, &deviation](int result) {
        m_proxy->SetDeviation(deviation);
        return result;
    };
    // Seen LEDs go to 0 first, and the target's pair is then marked with 20. LEDs that were not
    // measured keep their high status, which makes the final test refuse them.
    for (ZValue3D& led : measurement.m_ledValues) {
        if (led.GetStatus() < kOxdLedUnseen) led.SetStatus(0);
    }
    for (ZValue3D* led : {&first, &second}) {
        if (led->GetStatus() < kOxdLedUnseen) led->SetStatus(kOxdMarkedLedStatus);
    }
    const ZValue6D& pose = measurement.m_barValue;
    // Without a usable pose no deviation is worked out. A pose with a status from 55 to 279 passes
    // here, so its deviation is shown, but it is refused at the end.
    if (pose.GetStatus() >= kOxdPoseUnusable) return answer(-1);

    const Frame& frame = pose.GetValue();
    const Vector origin = frame.GetOrigin();
    const double d[3] = {origin[0] - position.m_vecCenter[0], origin[1] - position.m_vecCenter[1],
                         origin[2] - position.m_vecCenter[2]};
    deviation.distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    deviation.validityBits |= 1;
    // Rotation only: the columns of the frame without its translation.
    const auto rotate = [&frame](double x, double y, double z, double out[3]) {
        for (int row = 0; row < 3; ++row) out[row] = frame(row, 0) * x + frame(row, 1) * y + frame(row, 2) * z;
    };
    double axis[3];
    rotate(1.0, 0.0, 0.0, axis);
    const double axisLength = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    // A zero axis is left as it is and not divided by its length; its cosine is then 0.
    if (axisLength > 0.0) {
        for (double& component : axis) component /= axisLength;
    }
    const Vector& targetAxis = position.m_vecAxis;
    const double c = axis[0] * targetAxis[0] + axis[1] * targetAxis[1] + axis[2] * targetAxis[2];
    // The absolute value lets the bar lie either way round: a cosine of -0.98 gives about 0.2
    // radians, like 0.98. The limit of 1.0 keeps a value rounded just above 1 from turning acos
    // into NaN.
    deviation.angle = std::acos(std::min(1.0, std::fabs(c)));
    deviation.validityBits |= 2;
    double normal[3] = {0.0, 0.0, 0.0};
    // Takes the normal of the pair's first LED. If the model has no such column, the normal stays
    // zero and so does nz.
    if (m_barModel && 2 * pair < m_barModel->GetNormals().GetCount()) {
        const VectorArray& normals = m_barModel->GetNormals();
        rotate(normals(0, 2 * pair), normals(1, 2 * pair), normals(2, 2 * pair), normal);
    }
    const double nz = normal[2];

    // Each axis is held to its own limit, so the permitted space is a box around the target and
    // not a sphere of deviation.distance.
    if (std::fabs(d[0]) < m_centerTolerance[0] && std::fabs(d[1]) < m_centerTolerance[1] &&
        std::fabs(d[2]) < m_centerTolerance[2])
        deviation.toleranceBits |= 1;
    if (c > m_cosAxisTolerance || c < -m_cosAxisTolerance) deviation.toleranceBits |= 2;
    // No absolute value here, unlike the bar's axis: the LEDs must face towards positive z, and a
    // bar turned the other way is refused.
    if (nz > m_cosAxisTolerance) {
        deviation.toleranceBits |= 4;
        // With the facing right, the pair's mark is taken back to 0.
        for (ZValue3D* led : {&first, &second}) {
            if (led->GetStatus() < kOxdGoodStatus) led->SetStatus(0);
        }
    }
    // A seen LED has 20 or 0 by now, both below 55, so for the LEDs this fails only when one was
    // not measured. The pose is still judged by its own status.
    if (pose.GetStatus() < kOxdGoodStatus && first.GetStatus() < kOxdGoodStatus && second.GetStatus() < kOxdGoodStatus) {
        if (m_settings.GetDiagnosticMode()) {
            const Vector& a = first.GetValue();
            const Vector& b = second.GetValue();
            Debug(FormatOxdNumbers("\nLed1:%f, %f, %f\n", {a[0], a[1], a[2]}) +
                  FormatOxdNumbers("Led2:%f, %f, %f\n", {b[0], b[1], b[2]}) +
                  FormatOxdNumbers("Bar Center:%f, %f, %f\n", {origin[0], origin[1], origin[2]}) +
                  FormatOxdNumbers("BarToTargetCenterDiff:%f, %f, %f\n", {d[0], d[1], d[2]}) +
                  FormatOxdNumbers("CosAngleTowardBar:%f\n", {c}) + FormatOxdNumbers("CosAngleTowardZAxis:%f\n", {nz}));
            // Names only the first criterion that failed, in the order centre, bar axis, facing.
            Debug((deviation.toleranceBits & 1) == 0   ? "Regected: Above Center Tolerance\n"
                  : (deviation.toleranceBits & 2) == 0 ? "Regected: Cos Angle TowardBar Above Tolerance\n"
                  : (deviation.toleranceBits & 4) == 0 ? "Regected: Cos Angle Toward ZAxis Above Tolerance\n"
                                                       : "Accepted\n");
        }
        if ((deviation.toleranceBits & 7) == 7) return answer(pair);
    }
    return answer(-1);
}

// ---- calculation and processing ----

int COxdUtility::Calculate()
{
    // Starts from the model read from the TPC file each time, so the corrections of repeated
    // passes do not add up.
    m_identifiedModel = m_cameraModel;
    std::vector<int32_t> indices = m_reference.GetOxdSettings().GetCalibIndices();
    size_t total = 0;
    for (const OxdTargetRecord& record : m_records) {
        if (record.accepted) total += record.samples.size();
    }
    if (total == 0) return SetRootErrorFromMap(VORNOXDUTILITY_CALCULATE_QIDENTOXD_FAILED, this);
    // Sample k takes columns 2k and 2k + 1 and entry k of the lengths. Two accepted targets with
    // 50 samples each give 200 points and 100 lengths.
    VectorArray points(static_cast<int>(2 * total), 1.0);
    std::vector<double> lengths(total);
    m_identifiedParameters = FltArray(10);
    size_t k = 0;
    for (const OxdTargetRecord& record : m_records) {
        if (!record.accepted) continue;
        for (size_t j = 0; j < record.samples.size(); ++j, ++k) {
            for (int axis = 0; axis < 3; ++axis) {
                points(axis, static_cast<int>(2 * k)) = record.samples[j].first[axis];
                points(axis, static_cast<int>(2 * k + 1)) = record.samples[j].second[axis];
            }
            const size_t pair = static_cast<size_t>(record.pairIndices[j]);
            // A pair unknown to the bar model gets 0.0 and does not read past the end of the
            // lengths.
            lengths[k] = pair < m_nominalLengths.size() ? m_nominalLengths[pair] : 0.0;
        }
    }
    IntArray free(static_cast<int>(indices.size()));
    for (size_t i = 0; i < indices.size(); ++i) free[static_cast<int>(i)] = indices[i];
    QidentResult outcome;
    if (!Qident_Oxd(points, lengths, free, m_qidentResidualTolerance, m_identifiedParameters, outcome, m_h, m_tgAlfa0))
        return SetRootErrorFromMap(VORNOXDUTILITY_CALCULATE_QIDENTOXD_FAILED, this);
    // Clears the last two columns of the copy before the identified parameters are applied, so
    // their values from the TPC file are gone by then. A model with fewer than two columns is left
    // alone.
    const int columns = m_identifiedModel.GetColumns();
    for (int row = 0; columns >= 2 && row < m_identifiedModel.GetRows(); ++row) {
        m_identifiedModel(row, columns - 2) = 0.0;
        m_identifiedModel(row, columns - 1) = 0.0;
    }
    ApplyIdentifiedCorrection(m_identifiedParameters, m_identifiedModel);
    if (m_settings.GetDiagnosticMode()) {
        const std::string folder = ProgramPath(m_options.dumpFolder);
        // Only a diagnostic dump: a failure to write it does not fail the calculation.
        BestEffort(WriteOxdCalibData(folder, points, lengths));
        BestEffort(WriteOxdCalibResult(folder, m_identifiedParameters, m_identifiedModel));
    }
    return 0;
}

// Averages the distance between the two LEDs over the same samples, once with the model from the
// file and once with the identified one. With a nominal length of 1200 and means of 1200.08 and
// 1200.01, the deviations are 0.08 before and 0.01 after. Calculate must have run, as it makes the
// identified model.
void COxdUtility::EvaluateTargets()
{
    const double zeros[8] = {};
    const auto distance = [&](const FltMatrix& model, const OxdSamplePair& sample) {
        double a[3] = {sample.first[0], sample.first[1], sample.first[2]};
        double b[3] = {sample.second[0], sample.second[1], sample.second[2]};
        CorrectPointWithCameraModel(a[0], a[1], a[2], zeros, model, m_h, m_tgAlfa0, 0.0, 0.0);
        CorrectPointWithCameraModel(b[0], b[1], b[2], zeros, model, m_h, m_tgAlfa0, 0.0, 0.0);
        return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
    };
    for (OxdTargetRecord& record : m_records) {
        // Leaving out empty records also keeps the mean below from dividing by zero.
        if (!record.accepted || record.samples.empty()) continue;
        double before = 0.0;
        double after = 0.0;
        for (const OxdSamplePair& sample : record.samples) {
            before += distance(m_cameraModel, sample);
            after += distance(m_identifiedModel, sample);
        }
        const double n = static_cast<double>(record.samples.size());
        record.result.measuredDistance = after / n;
        record.result.deviationBefore = before / n - record.result.nominalDistance;
        record.result.deviationAfter = after / n - record.result.nominalDistance;
    }
}

int COxdUtility::Process(int* action, std::vector<int>* repeat)
{
    if (Calculate() != 0) {
        *action = kOxdActionError;
        return AddCascadedError(VORNOXDUTILITY_PROCESS_CALCULATE_FAILED, this);
    }
    // If no temperatures came in this pass, the means of an earlier one stay in place.
    if (m_temperatureCount != 0) {
        for (int i = 0; i < 3; ++i) m_temperatureMeans[i] = m_temperatureSums[i] / m_temperatureCount;
        m_temperatureCount = 0;
    }
    EvaluateTargets();
    BestEffort(m_proxy->ShowAcquisitionWindow(false));

    OxdResultsInput input;
    input.targetCount = m_records.size();
    std::copy(std::begin(m_temperatureMeans), std::end(m_temperatureMeans), input.temperatures);
    input.orientation = m_cameraOrientation;
    input.colours = m_reference.GetOxdSettings().GetGUISettings();
    input.cameraSerial = m_cameraSerial;
    input.barSerial = m_barSerial;
    // Rows carry the target's own index, since skipped targets are left out and a row's position
    // no longer tells which target it is.
    for (const OxdTargetRecord& record : m_records) {
        if (record.accepted) input.rows.push_back(OxdResultsRow{record.result, record.index});
    }
    std::vector<int> scratch;
    std::vector<int>& repeatList = repeat ? *repeat : scratch;
    // Emptied before the dialog, so a caller's list from the previous pass is not carried into the
    // next one.
    repeatList.clear();
    OxdResultsAnswer answer;
    *action = m_proxy->RunResultsDialog(input, answer);
    if (*action == kOxdActionError) {
        // The user's stop closed the dialog: the procedure ends as stopped.
        if (m_proxy->StopReceived()) {
            *action = kOxdActionStop;
            return 0;
        }
        return SetRootErrorFromMap(VORNOXDUTILITY_PROCESS_ERROR_IN_RESULT_DLG, this);
    }
    // The results were accepted: the files are written and the repeat list stays empty.
    if (*action == kOxdActionProcess) return WriteCameraFiles(action);
    // Otherwise the targets chosen in the dialog are joined by those not accepted, and sorting
    // brings them into visiting order: a choice of {4} with target 1 skipped gives {1, 4}.
    repeatList.assign(answer.repeat.begin(), answer.repeat.end());
    for (const OxdTargetRecord& record : m_records) {
        if (!record.accepted) repeatList.push_back(record.index);
    }
    std::sort(repeatList.begin(), repeatList.end());
    return 0;
}

int COxdUtility::WriteCameraFiles(int* action)
{
    const std::string folder = m_options.fileLocations ? m_options.fileLocations->GetCameraCalibrationPath() : "";
    std::string tpcPath;
    // Searched again when writing, as Init keeps the path in a local variable only.
    if (!SearchTPCFile(tpcPath, m_cameraSerial, folder)) {
        *action = kOxdActionError;
        return SetRootErrorFromMap(VORNOXDUTILITY_PROCESS_CAN_NOT_RETRIEVE_TPC_FILE, this);
    }
    // The camera's model first: a result file that claims a correction the
    // TPC file does not hold would mislead the next check.
    const bool written = m_options.writeTpcFile ? m_options.writeTpcFile(tpcPath, m_identifiedModel, m_h, m_tgAlfa0)
                                                : WriteTPCFile(tpcPath, m_identifiedModel, m_h, m_tgAlfa0);
    if (!written) {
        *action = kOxdActionError;
        return SetRootErrorFromMap(VORNOXDUTILITY_PROCESS_CAN_NOT_WRITE_TPC_FILE, this,
                                   ErrorParameter("$name", tpcPath));
    }
    DovanResultList results;
    for (const OxdTargetRecord& record : m_records) {
        if (record.accepted) results.push_back(record.result);
    }
    // Reached only once the TPC file has been written, so a failure here leaves the new model in
    // place and reports the result file alone.
    if (!WriteAutoDovanResults(folder, m_cameraSerial, m_cameraOrientation, results, m_temperatureMeans)) {
        *action = kOxdActionError;
        return SetRootErrorFromMap(VORNOXDUTILITY_PROCESS_CAN_NOT_WRITE_RESULT_FILE, this);
    }
    return 0;
}

// The table is static, so the returned span stays valid after the call. Entries marked false are
// raised only through AddCascadedError, those marked true as root errors. ${name} and ${serial}
// are the places for the ErrorParameter values given with the error.
std::span<const ErrorText> OxdUtilityErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {VORNOXDUTILITY_INIT_EMPTY_CAMERA_SERIAL, true,
         "COxdUtility::Init() \t Error - empty camera serial - probably no camera is selected. "
         "(VORNOXDUTILITY_INIT_EMPTY_CAMERA_SERIAL)"},
        {VORNOXDUTILITY_INIT_CAN_NOT_RETRIEVE_TPC_FILE, true,
         "COxdUtility::Init() \t Error - can not retrieve TPC file ${name}. "
         "(VORNOXDUTILITY_INIT_CAN_NOT_RETRIEVE_TPC_FILE)"},
        {VORNOXDUTILITY_INIT_CAN_NOT_READ_TPC_PARAMS, true,
         "COxdUtility::Init() \t Error - can not read TPC params from TPC file ${name}. "
         "(VORNOXDUTILITY_INIT_CAN_NOT_READ_TPC_PARAMS)"},
        {VORNOXDUTILITY_INIT_CAN_NOT_READ_TARGET_POSITIONS, true,
         "COxdUtility::Init() \t Error - can not read target positions. "
         "(VORNOXDUTILITY_INIT_CAN_NOT_READ_TARGET_POSITIONS)"},
        {VORNOXDUTILITY_INIT_CAN_NOT_REACH_APP_SETTINGS, true,
         "COxdUtility::Init() \t Error - can not reach application settings. "
         "(VORNOXDUTILITY_INIT_CAN_NOT_REACH_APP_SETTINGS)"},
        {VORNOXDUTILITY_INIT_EMPTY_EZQ_SERIAL, true,
         "COxdUtility::Init() \t Error - empty auto Zolt serial - probably no Zolt is selected. "
         "(VORNOXDUTILITY_INIT_EMPTY_EZQ_SERIAL)"},
        {VORNOXDUTILITY_INIT_CAN_NOT_LOAD_EZQ_MODEL, true,
         "COxdUtility::Init() \t Error - can not load Ezq model( probably serial number is invalid, or the file is "
         "missing. (VORNOXDUTILITY_INIT_CAN_NOT_LOAD_EZQ_MODEL)"},
        {VORNOXDUTILITY_INIT_EZQ_SERIAL_NOT_A_NAME, true,
         "COxdUtility::Init() \t Error - the auto Zolt serial ${serial} cannot name a file. "
         "(VORNOXDUTILITY_INIT_EZQ_SERIAL_NOT_A_NAME)"},
        {VORNOXDUTILITY_INIT_CAN_NOT_INITIALIZE_ACQUISITION_WINDOW, false,
         "COxdUtility::Init() \t Error - InitAcquisitionWindow() failed."
         "(VORNOXDUTILITY_INIT_CAN_NOT_INITIALIZE_ACQUISITION_WINDOW)"},
        {VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_CAN_NOT_REACH_APP_SETTINGS, true,
         "COxdUtility::InitAcquisitionWindow() \t Error - can not reach application settings."
         "(VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_CAN_NOT_REACH_APP_SETTINGS)"},
        {VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_DIALOG_ERROR, true,
         "COxdUtility::InitAcquisitionWindow() \t Error - Acquisition Dialog is in error state. Check acquisition "
         "window.(VORNOXDUTILITY_INIT_ACQUISITION_WINDOW_DIALOG_ERROR)"},
        {VORNOXDUTILITY_CALCULATE_QIDENTOXD_FAILED, true,
         "COxdUtility::Calculate() \t Error - Qident_Oxd() failed.(VORNOXDUTILITY_CALCULATE_QIDENTOXD_FAILED)"},
        {VORNOXDUTILITY_PROCESS_CALCULATE_FAILED, false,
         "COxdUtility::Process() \t Error - Calculate() failed.(VORNOXDUTILITY_PROCESS_CALCULATE_FAILED)"},
        {VORNOXDUTILITY_PROCESS_CAN_NOT_RETRIEVE_TPC_FILE, true,
         "COxdUtility::Process \t Error - Can not retrieve TPC file name."
         "(VORNOXDUTILITY_PROCESS_CAN_NOT_RETRIEVE_TPC_FILE)"},
        {VORNOXDUTILITY_PROCESS_CAN_NOT_WRITE_TPC_FILE, true,
         "COxdUtility::Process \t Error - Can not write TPC file ${name}."
         "(VORNOXDUTILITY_PROCESS_CAN_NOT_WRITE_TPC_FILE)"},
        {VORNOXDUTILITY_START_ACQUISITION_NOT_INITIALIZED, true,
         "COxdUtility::StartAcquisition() \t Error - Not initialized to proceed with acquisition."
         "(VORNOXDUTILITY_START_ACQUISITION_NOT_INITIALIZED)"},
        {VORNOXDUTILITY_PROCESS_CAN_NOT_WRITE_RESULT_FILE, true,
         "COxdUtility::Process \t Error - Can not write the result file."
         "(VORNOXDUTILITY_PROCESS_CAN_NOT_WRITE_RESULT_FILE)"},
        {VORNOXDUTILITY_CANNOT_LOAD_DOVANSETTINGS, true,
         "COxdUtility::Init() \t Error - Can not load Dovan Settings.(VORNOXDUTILITY_CANNOT_LOAD_DOVANSETTINGS)"},
        {VORNOXDUTILITY_PROCESS_ERROR_IN_RESULT_DLG, true,
         "COxdUtility::Process \t Error in Result Dialog.(VORNOXDUTILITY_PROCESS_ERROR_IN_RESULT_DLG)"},
        {VORNOXDUTILITY_INIT_INVALID_CAMERA_GEOMETRY, true,
         "COxdUtility::Init() \t Error - Can not retrieve camera geometry parameters."
         "(VORNOXDUTILITY_INIT_INVALID_CAMERA_GEOMETRY)"},
    };
    return kTexts;
}
