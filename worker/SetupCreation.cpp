// VornWorker::CreateXml: a state's request, the settings, the connected
// hardware and the files beside them become one measurement set-up, phase by
// phase: cameras, LED roles, timing, camera system, probes, references.

#include <algorithm>
#include <iterator>
#include <sstream>

#include "core/NumberText.h"
#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"
#include "reference/DovanResults.h"
#include "settings/ZAutoDovanSettings.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZDynRefSettings.h"
#include "settings/ZImageModeSettings.h"
#include "settings/ZMarkerList.h"
#include "settings/ZProbeSelection.h"
#include "settings/ZUnifiedProbeModelArchive.h"
#include "settings/ZUserProbeSettings.h"
#include "setup_builder/ZVornXmlBuilderErrors.h"
#include "worker/SetupCreation.h"
#include "worker/VornGuiDocument.h"
#include "worker/VornWorker.h"
#include "core/DebugOutput.h"
#include "worker/internal/SetupWork.h"
#include "worker/internal/WorkerTrace.h"
#include "worker_boundary/VornWorkerCommandBoundaryInterfaceForWorker.h"

namespace {

// Runs one set-up request through a chain of phases that share a SetupWork, where a phase leaves
// results for later ones, such as the chosen camera, the LED table and the loaded models.
// CollectCameras has to come first, because marking the LEDs and defining the dynamic reference
// read the active flag it stores. A phase returns zero or an error status, and the first nonzero
// status ends the run, so the XML text is handed out only after the last phase. A requested
// dynamic reference for which no model can be built is the exception: it raises the worker's block
// while the set-up itself still succeeds.
constexpr int kSetupCreationClass = 969;
constexpr int kSetupCreationCreateXmlPoint = 6;
// Shown while a requested dynamic reference cannot be used.
constexpr int kMessageDynamicReferenceUnusable = 27;
// A camera without a readable reference check: absolute zero in each slot.
constexpr double kNoReferenceTemperature = -273.0;

// The codes that only the dynamic reference's loading and definition raise.
constexpr int kDynamicReferenceErrorCodes[] = {
    VORNWORKER_LOADDYNREF_NODYNREFFILES,
    VORNWORKER_LOADDYNREF_FILEOPENERROR,
    VORNWORKER_LOADDYNREF_CONFIGFILEERROR,
    VORNWORKER_LOADDYNREF_INCONSISTENTPERIVOREFERENCE,
    VORNWORKER_LOADDYNREF,
    VORNWORKER_CREATEXML_INVALIDNUMBEROFLEDSDEFINEDFORPERIVOREFERENCE,
    ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE,
    ZVORNXMLBUILDER_DEFINEDYNAMICREFEREND_DYNAMICREFERENCEALREADYDEFINED,
    ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE_DYNAMICREFERENCENEEDSMODEL,
    ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE_PERIVOREFERENCENEEDSMODEL,
    ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE_NOSETTINGS,
    ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE_NOLEDS,
    ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE_INVALIDAVERAGINGCOUNT,
};

// Ports count from zero, so kLedInputCount itself is already refused, as is a negative port. The
// marking functions test this before they pass a port to the LED table. The text of the port error
// names the range 0 to 4 in words and has to follow a change of the count.
bool IsLedInputPort(int32_t port)
{
    return port >= 0 && port < kLedInputCount;
}

int RefusePort(SetupWork& work, int32_t port)
{
    return SetRootErrorFromMap(VORNWORKER_CREATEXML_INVALIDPORTNUMBER, &work.worker,
                               ErrorParameter("$PortNumber", std::to_string(port)));
}

// The 3 x 8 model text of a camera: its TPC matrix from the top left, h and
// tgAlfa0 in the last column.
std::string ModelParameterText(const FltMatrix& parameters, double h, double tgAlfa0)
{
    FltMatrix model(3, 8);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 8; ++column) {
            // A matrix smaller than 3 x 8 is filled up with zeros and a larger one is cut: with 3
            // x 6 parameters, columns 6 and 7 start as 0.
            const bool inside = row < parameters.GetRows() && column < parameters.GetColumns();
            model(row, column) = inside ? parameters(row, column) : 0.0;
        }
    }
    // Has to follow the loop, which would otherwise overwrite both values. Rows 0 and 1 of the
    // last column lose what the matrix held there, while row 2 keeps it. For the reference bar
    // task the loader zeroes the matrix's last two columns, but h and tgAlfa0 still go in here.
    model(0, 7) = h;
    model(1, 7) = tgAlfa0;
    std::ostringstream text;
    model.Print(text);
    return text.str();
}

FltArray ReferenceTemperatures(const std::string& folder, const std::string& camera)
{
    FltArray temperatures(3);
    double read[3] = {kNoReferenceTemperature, kNoReferenceTemperature, kNoReferenceTemperature};
    DovanResultList results;
    std::string date;
    int orientation = 0;
    // The automatic results are tried only when the first read fails. If both fail, the slots are
    // set again, so that nothing a failed read may have left in them passes for a temperature. The
    // results, date and orientation are only needed for the calls and are dropped.
    if (!ReadDovanResults(folder, camera, results, date, read) &&
        !ReadAutoDovanResults(folder, camera, orientation, results, date, read)) {
        for (double& value : read) value = kNoReferenceTemperature;
    }
    for (int i = 0; i < 3; ++i) temperatures(i, 0) = read[i];
    return temperatures;
}

// The first probe of a kind the controller reports, or null.
const ProbeRecord* FirstConnectedProbe(const ProbeList& probes)
{
    // The pointer leads into the caller's list and is good only as long as that list lives
    // unchanged.
    return probes.empty() ? nullptr : &probes.front();
}

// The reference bar's model from its probe file; false when there is none
// to take.
bool LoadReferenceBarModel(SetupWork& work)
{
    const std::string serial = work.worker.GetSettings().GetAutoDovanBar()->GetSerialNumber();
    // Stored before the checks, so work holds the serial even when the model cannot be loaded.
    work.barSerial = serial;
    // The serial becomes part of a path below, so it must be a plain file name that cannot lead
    // out of the probe folder.
    if (!ZFileHandler::IsValidFileName(serial, true)) return false;
    const std::string folder = work.worker.GetAppSettings().GetFileLocations().GetOstrelSearchPath();
    ZUnifiedProbeModelArchive file;
    if (file.ReadFromFile(ZFileHandler::JoinPath(folder.empty() ? "." : folder, serial + ".probe")) != 0) return false;
    const std::string& fileSerial = file.GetProbeSerialNumber();
    // A file whose serial is empty or a single blank counts as holding no probe.
    if (fileSerial.empty() || fileSerial == " ") return false;
    const int index = file.FindFirstModel<ZUnifiedEzqModel>();
    if (index == ZUnifiedProbeModelArchive::kNoModel) return false;
    work.barModel.Assign(*file.GetProbeModel(index));
    return true;
}

// Settles the serial first, then the markers, then the port. With the Veliq probe active, the
// serial is the active probe's; otherwise it is the selected one, and with nothing selected the
// first connected one. Only when all of these give nothing is the missing probe an error.
int MarkVeliqLeds(SetupWork& work)
{
    VornWorkerHardwareConfiguration& hardware = work.worker.GetHardwareConfiguration();
    const SetupXmlRequest& request = work.request;
    if (request.probeType == kSetupProbeVeliq) {
        work.veliqSerial = hardware.GetActiveProbeSerialNumber();
    } else {
        work.veliqSerial = work.settings.GetProbeSelection()->GetSelectedVeliqProbeSerialNumber();
        if (work.veliqSerial.empty()) {
            const ProbeRecord* first = FirstConnectedProbe(hardware.GetConnectedVeliqProbes());
            if (first == nullptr) {
                return SetRootErrorFromMap(VORNWORKER_CREATEXML_NOVELIQPROBESELECTEDTOCONFIGURE, &work.worker);
            }
            work.veliqSerial = first->serialNumber;
        }
    }
    // Marker positions from the request replace the model load altogether, so the normals and
    // parameters are not filled on this path. LoadVeliqModel fills those two only for algorithm 2.
    if (request.useMarkerPositions) {
        work.veliqMarkers = request.markerPositions;
    } else if (work.worker.LoadVeliqModel(work.veliqSerial, work.veliqMarkers, work.veliqNormals,
                                          work.veliqParameters) != 0) {
        return AddCascadedError(VORNWORKER_CREATEXML_LOADINGVELIQPROBEMODELFAILED, &work.worker);
    }
    ProbeRecord record;
    if (request.probeType == kSetupProbeVeliq) {
        record = hardware.GetActiveProbe();
    } else if (const ProbeRecord* first = FirstConnectedProbe(hardware.GetConnectedVeliqProbes())) {
        record = *first;
    } else {
        // The serial and markers are already in work here, so later phases still find them
        // although the table gets no marks.
        return 0;   // no Veliq probe connected: nothing of it to mark
    }
    if (!IsLedInputPort(record.portNumber)) return RefusePort(work, record.portNumber);
    // The number of LEDs comes from the markers settled above, not from the hardware record as it
    // does for the Aerotip.
    work.table.MarkLedsFlag2(record.portNumber, work.veliqMarkers.GetCount(), record.markerOffset);
    return 0;
}

// Takes port, count and offset from the hardware record alone, because LoadAerotipModel runs only
// after the LED roles are marked. Having no connected Aerotip is a success that leaves the table
// as it is, so a task for all probes can go on without one.
int MarkAerotipLeds(SetupWork& work)
{
    VornWorkerHardwareConfiguration& hardware = work.worker.GetHardwareConfiguration();
    ProbeRecord record;
    if (work.request.probeType == kSetupProbeAerotip) {
        record = hardware.GetActiveProbe();
    } else if (const ProbeRecord* first = FirstConnectedProbe(hardware.GetConnectedAerotipProbes())) {
        record = *first;
    } else {
        return 0;
    }
    if (!IsLedInputPort(record.portNumber)) return RefusePort(work, record.portNumber);
    work.table.MarkLedsFlag1(record.portNumber, record.numberOfMarkers, record.markerOffset);
    return 0;
}

int MarkDynamicReferenceLeds(SetupWork& work)
{
    const SetupXmlRequest& request = work.request;
    const VornAppFileLocations& locations = work.worker.GetAppSettings().GetFileLocations();
    const ZCameraSpecificSettings& current = *work.worker.GetSettings().GetCameraSetup()->GetSelectedCamera();
    // The file is loaded whenever the camera has its dynamic reference active, even if the request
    // does not ask for one. A file that cannot be loaded therefore ends such a set-up too.
    if (work.dynamicReferenceActive) {
        if (work.worker.LoadDynRef(work.dynRef, current.GetDynReferenceFile(), locations.GetDynReferenceSearchPath(),
                                   current.GetPerivoReferenceFile(), work.initialReference, work.firstMarker,
                                   work.positions) != 0) {
            return AddCascadedError(VORNWORKER_CREATEXML, &work.worker);
        }
    }
    work.referencePoints = 0;
    if ((request.dynamicReference || request.dynamicReferenceLedsAsImageLeds) && work.dynamicReferenceActive) {
        // LEDs that serve as image LEDs are marked with -1 instead of the active partial
        // reference, which keeps the choice of partial 0, 1 or 2 out of it.
        const int partial = request.dynamicReferenceLedsAsImageLeds
                                ? -1
                                : work.settings.GetDynamicReference()->GetActivePartialRef();
        work.referencePoints = work.table.MarkDynRefLeds(partial, work.dynRef.IsPerivoReference(),
                                                         current.GetDynReferenceFile(),
                                                         locations.GetDynReferenceSearchPath());
    }
    return 0;
}

}  // namespace

// One listed code anywhere in the tree is enough. VORNWORKER_CREATEXML is left out of the list
// because cameras and probes raise it as well. A walk-around file that fails to load is still
// recognised, since LoadDynRef adds VORNWORKER_LOADDYNREF on top of that error.
bool IsDynamicReferenceError(const ZErrorHandler& tree)
{
    return std::any_of(std::begin(kDynamicReferenceErrorCodes), std::end(kDynamicReferenceErrorCodes),
                       [&](int code) { return tree.ContainsErrorCode(code); });
}

int CollectCameras(SetupWork& work)
{
    ZCameraSetup& setup = *work.settings.GetCameraSetup();
    ZCameraSpecificSettings& selected = *setup.GetSelectedCamera();
    if (setup.GetNumberOfAvailableCameras() == 0 || !selected.GetSelected()) {
        return SetRootErrorFromMap(VORNWORKER_CREATEXML_NOACTIVECAMERA, &work.worker);
    }
    work.camera = selected.GetCameraSerialNumber();
    if (!selected.GetIsAvailable()) {
        return SetRootErrorFromMap(VORNWORKER_CREATEXML_SELECTED_CAMERA_NOTAVAILABLE, &work.worker,
                                   ErrorParameter("$camera", work.camera));
    }
    work.dynamicReferenceActive = selected.GetDynamicReferenceActive();
    // A failure here does not end the set-up. The changes are looked at again at the end of
    // CreateXmlWith, which then passes the hardware configuration on.
    BestEffort(work.worker.GetHardwareConfiguration().SetActiveCameraSerialNumber(work.camera, work.changes));

    ZCameraSetup available;
    if (setup.GetSetupForAvailableCameras(available) != 0) return AddCascadedError(VORNWORKER_CREATEXML, &work.worker);
    const std::string folder = work.worker.GetAppSettings().GetFileLocations().GetCameraCalibrationPath();
    const int n = available.GetNumberOfCameras();
    int selectedIndex = 0;
    // Sorts by priority by walking the whole list once per priority: cameras with priorities 2, 0,
    // 1 are taken in the index order 1, 2, 0. Equal priorities keep their list order, and a
    // priority outside 0 to n - 1 is not taken. The names, models, temperature tests and reference
    // temperatures grow together, so one index means the same camera in all four.
    for (int priority = 0; priority < n; ++priority) {
        for (int i = 0; i < n; ++i) {
            ZCameraSpecificSettings& camera = *available.GetCameraSpecificSettingsByIndex(i);
            // Stands before the priority test so that it sees each camera. The index counts in the
            // available list, not in priority order, and serves only the debug line.
            if (camera.GetSelected()) selectedIndex = i;
            if (camera.GetPriority() != priority) continue;
            const std::string serial = camera.GetCameraSerialNumber();
            work.cameras.emplace_back(serial, camera.GetCameraName());
            FltMatrix parameters;
            double h = 0.0;
            double tgAlfa0 = 0.0;
            if (work.worker.LoadTPCParametersFromFile(work.request, serial, parameters, h, tgAlfa0) != 0) {
                return AddCascadedError(VORNWORKER_CREATEXML, &work.worker);
            }
            work.models.push_back(ModelParameterText(parameters, h, tgAlfa0));
            ZCameraTemperatureTestSettings tests;
            if (work.worker.LoadCameraTemperatureTestSettings(serial, tests) != 0) {
                return AddCascadedError(VORNWORKER_CREATEXML, &work.worker);
            }
            // Only the measuring camera watches its temperature.
            if (serial != work.camera) tests.m_cameraTemperatureMonitingActive = false;
            work.temperatureTests.push_back(tests);
            work.referenceTemperatures.push_back(ReferenceTemperatures(folder, serial));
        }
    }
    DebugLine(PrintfText("SelectedCamera: sn: %s index:%d\n", work.camera.c_str(), selectedIndex));
    return 0;
}

// Starts from an empty table, so no mark of an earlier run survives, and then adds the roles one
// after another. The task decides which probe kinds are considered; the active probe type decides
// where their data comes from. The first refused port or failed load ends the marking.
int MarkLedRoles(SetupWork& work)
{
    const SetupXmlRequest& request = work.request;
    VornSettings& current = work.worker.GetSettings();
    work.table.Clear();
    const bool aerotipTask = request.task == kSetupTaskAerotip || request.task == kSetupTaskAllProbes;
    const bool veliqTask = request.task == kSetupTaskVeliq || request.task == kSetupTaskAllProbes;
    const bool userTask = request.task == kSetupTaskUserProbe || request.task == kSetupTaskAllProbes;
    if (veliqTask) {
        if (int status = MarkVeliqLeds(work)) return status;
    }
    if (aerotipTask) {
        if (int status = MarkAerotipLeds(work)) return status;
    }
    // Unlike the Veliq and Aerotip probes, a user probe has no connected probe to fall back on:
    // even a task for all probes marks it only while it is the active type.
    if (userTask && request.probeType == kSetupProbeUser) {
        if (work.worker.LoadUserDefinedProbeModel(work.userModel) != 0) {
            return SetRootErrorFromMap(VORNWORKER_CREATEXML_USERPROBEMODEL_NOT_LOADED, &work.worker);
        }
        const ZUserProbeSettings& user = *current.GetUserDefProbe();
        if (!IsLedInputPort(user.GetPortNumber())) return RefusePort(work, user.GetPortNumber());
        work.table.MarkLedsFlag32(user.GetPortNumber(), work.userModel.GetMarkers().GetCount(),
                                  user.GetFirstLedNumber());
    }
    // The bar's model is required for this task whatever probe is active, but its LEDs are marked
    // only when the bar is the active probe.
    if (request.task == kSetupTaskReferenceBar) {
        if (!LoadReferenceBarModel(work)) {
            return SetRootErrorFromMap(VORNWORKER_CREATEXML_EZQMODEL_NOT_LOADED, &work.worker);
        }
        if (request.probeType == kSetupProbeReferenceBar) {
            const ZAutoDovanSettings& bar = *current.GetAutoDovanBar();
            if (!IsLedInputPort(bar.GetPortNumber())) return RefusePort(work, bar.GetPortNumber());
            work.table.MarkLedsFlag64(bar.GetPortNumber(), work.barModel.GetMarkers().GetCount(),
                                      bar.GetFirstLedNumber());
        }
    }
    if (int status = MarkDynamicReferenceLeds(work)) return status;
    ZImageModeSettings& imageMode = *work.settings.GetImageMode();
    if (request.imageMode && imageMode.GetImageModeActive()) {
        const ZMarkerList& markers = *imageMode.GetMarkerList();
        work.table.MarkInputLeds(markers.GetAmount(1), markers.GetAmount(2), markers.GetAmount(3),
                                 markers.GetAmount(4));
    }
    // Has to come after MarkDynamicReferenceLeds: the table was cleared above, so any earlier
    // there would be no dynamic reference marks to convert.
    if (request.dynamicReferenceLedsAsImageLeds) work.table.ConvertDynRefFlags();
    return 0;
}

// Stricter than the marking of the LEDs, which does not look at flags1: with flags1 set, the LEDs
// can be marked while no reference is defined.
bool DynamicReferenceAsked(const SetupWork& work)
{
    return work.request.dynamicReference && work.dynamicReferenceActive && work.request.flags1 == 0;
}

// Owns the builder for the length of the call; CreateXmlWith only borrows it, so the same phases
// can run on a builder that the caller supplies.
int VornWorker::CreateXml(const SetupXmlRequest& request, std::string& xml)
{
    std::unique_ptr<SetupBuilderPort> builder = MakeXmlBuilderPort(0);
    return CreateXmlWith(request, *builder, xml);
}

int VornWorker::CreateXmlWith(const SetupXmlRequest& request, SetupBuilderPort& builder, std::string& xml)
{
    workertrace::LogPoint(kSetupCreationClass, kSetupCreationCreateXmlPoint, 0, this);
    auto work = std::make_unique<SetupWork>(*this, request, builder);
    if (work->settings.GetDiagnosticMode()) builder.Reset(static_cast<uint8_t>(work->settings.GetDiagnosticLevel()));
    if (int status = CollectCameras(*work)) return status;
    // The scanning set first: the probe's set fills the camera settings last.
    BestEffort(m_appSettings.GetCameraSeriesSettings(2, work->camera, work->scanningCycle, work->cameraSettings));
    // Any other probe type, the user probe included, asks for set 0. For a Veliq probe this is set
    // 2 again, the same as the scanning set, so both cycles are read from one set.
    const int setNumber = request.probeType == kSetupProbeAerotip        ? 1
                          : request.probeType == kSetupProbeVeliq        ? 2
                          : request.probeType == kSetupProbeReferenceBar ? 3
                                                                         : 0;
    BestEffort(m_appSettings.GetCameraSeriesSettings(setNumber, work->camera, work->probeCycle, work->cameraSettings));
    if (int status = MarkLedRoles(*work)) return status;
    if (int status = LoadAerotipModel(*work)) return status;
    if (int status = ComputeCameraTiming(*work)) return status;
    if (int status = DefineCameraSystem(*work)) return status;
    if (int status = DefineProbes(*work)) return status;
    if (int status = DefineDynamicReference(*work)) return status;
    if (int status = DefineCameraExtras(*work)) return status;
    // Assigned only now, so after a failed phase the caller's string is as it was. The changed
    // hardware configuration is likewise passed on only by a set-up that succeeds.
    xml = builder.GetXml();
    if (work->changes != 0) m_boundary->SetHardwareConfiguration(m_hardware);
    return 0;
}

// Has three ways to succeed: nothing asked for lifts the block, a usable model lifts it and
// defines the reference, and a missing model sets the block and defines an identity reference so
// that the XML can still be completed.
int VornWorker::DefineDynamicReference(SetupWork& work)
{
    if (!DynamicReferenceAsked(work)) {
        SetSetupBlock(false);
        return 0;
    }
    const std::vector<int32_t>& leds = work.lists.dynamicReference;
    const bool walkAround = work.dynRef.IsPerivoReference();
    // A walk-around position has three LEDs: 9 LEDs make three positions, while 7 leave one over
    // and are refused. This return leaves the block as it was.
    if (walkAround && leds.size() % 3 != 0) {
        return SetRootErrorFromMap(VORNWORKER_CREATEXML_INVALIDNUMBEROFLEDSDEFINEDFORPERIVOREFERENCE, this);
    }
    VectorArray model;
    if (!BuildDynamicReferenceModel(walkAround, work.initialReference, work.positions, work.firstMarker,
                                    static_cast<int>(leds.size()), model)) {
        SetSetupBlock(true);
        if (work.builder.DefineIdentityDynamicReference(work.camera) != 0) return AddCascadedError(VORNWORKER_CREATEXML, this);
        return 0;
    }
    SetSetupBlock(false);
    const ZDynRefSettings& settings = *work.settings.GetDynamicReference();
    // The cast cuts the fraction off: a product of 2.5 gives 2 samples, and one of 0.75 gives 0,
    // which goes to the builder unchanged. Without averaging the count is 1.
    const int32_t samples = settings.GetAveragingActive()
                                ? static_cast<int32_t>(work.settings.GetMeasurementFrequency() *
                                                       settings.GetAveragingLengthSec())
                                : 1;
    if (work.builder.DefineDynamicReference(work.camera, work.dynamicReferenceActive, walkAround, leds, settings,
                                            samples, model) != 0) {
        return AddCascadedError(VORNWORKER_CREATEXML, this);
    }
    return 0;
}

// Acts only on a change, which keeps the held message and the block count in step. Two set-ups in
// a row with an unusable reference raise the count once, and the next good one lowers it once.
// Changing the indicator flag elsewhere would upset that balance.
void VornWorker::SetSetupBlock(bool blocked)
{
    if (blocked == m_setupBlockIndicatorShown) return;
    m_setupBlockIndicatorShown = blocked;
    if (blocked) {
        GetGuiDocument().HoldMessageIndication(kMessageDynamicReferenceUnusable);
        RaiseBlockCount();
    } else {
        GetGuiDocument().ReleaseMessageIndication(kMessageDynamicReferenceUnusable);
        LowerBlockCount();
    }
}
