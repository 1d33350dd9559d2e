// The later phases of set-up creation: the handheld probe's LED model, the
// camera timing and camera system, the probe definitions, and image mode,
// camera jump and temperature compensation.

#include <vector>

#include "archive/ZArchiveXML.h"
#include "core/Status.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"
#include "settings/DovanSettings.h"
#include "settings/VeliqProbeSettings.h"
#include "settings/ZAutoDovanSettings.h"
#include "settings/ZImageModeSettings.h"
#include "settings/ZProbeSelection.h"
#include "settings/ZProbeSettings.h"
#include "settings/ZTemperatureSettings.h"
#include "settings/ZUserProbeSettings.h"
#include "worker/SetupCreation.h"
#include "worker/VornWorker.h"
#include "worker/WorkerDebugOutput.h"
#include "worker/internal/SetupWork.h"

namespace {

// The Veliq scanner's LEDs that older probe files promised (the figure its
// message names) and the fewest a pose can be found from.
constexpr const char* kVeliqExpectedLeds = "20";
// Also the dividing line in DefineVeliq: an active probe with more markers than this must bring
// normals and parameters, one with exactly nine need not.
constexpr int kVeliqMinimumLeds = 9;
// Three points not on one line are the fewest that fix a position and orientation in space.
constexpr int kUserProbeMinimumLeds = 3;
constexpr int kReferenceBarMinimumLeds = 6;
// Button event codes (4 x button + word): long press and long release of
// buttons 1 to 4, which switch scanning on and off in scan button mode 2.
const std::vector<int32_t> kScanPressCodes = {6, 10, 14, 18};
// Each release code is its press code plus one, in the same button order: button 1 gives 4 x 1 + 2
// = 6 for the press and 4 x 1 + 3 = 7 for the release, button 4 gives 18 and 19.
const std::vector<int32_t> kScanReleaseCodes = {7, 11, 15, 19};
// The averaging of a trigger while image mode runs beside it.
constexpr uint32_t kImageModeTriggerAveraging = 20;

// With workpiece compensation off the stored centre is ignored and the origin is used, written as
// a homogeneous point with last coordinate 1.
Vector SetupWorkpieceCentre(const ZTemperatureSettings& temperatures)
{
    return temperatures.GetWorkpieceCompensation() ? temperatures.GetWorkpieceCenterPoint() : Vector(0, 0, 0, 1);
}

// Used after a builder call has failed: it adds the general set-up error on top of the builder's
// own instead of replacing it. Callers return the result as their status.
int CascadeSetupError(SetupWork& work)
{
    return AddCascadedError(VORNWORKER_CREATEXML, &work.worker);
}

// Defines the Aerotip that is being measured with, starts its tracking and then sets up exactly
// one way of measuring: exclusive scanning, triggering with pre-touch, or plain triggering. The
// serial number, tip and markers must already be in the work object; LoadAerotipModel puts them
// there, and DefineAerotips sets the serial number again just before the call.
int DefineMeasuredAerotip(SetupWork& work)
{
    const SetupXmlRequest& request = work.request;
    SetupBuilderPort& builder = work.builder;
    const ZProbeSettings& aerotip = *work.settings.GetAerotip();
    const ZTemperatureSettings& temperatures = *work.settings.GetTemperatures();
    const bool imageModeToo = request.flags1 == 1 || request.flags1 == 2;
    const VectorArray orientation(work.aerotipMarkers.GetVectors(0, 2));
    // The order matters: tracking refers to the probe by the serial number just defined, and it is
    // not attempted when the definition fails.
    if (builder.DefineAerotip(work.camera, work.aerotipSerial, work.tip, work.aerotipMarkers, orientation, aerotip,
                              temperatures, imageModeToo) != 0 ||
        builder.TrackAerotip(work.aerotipSerial, SetupWorkpieceCentre(temperatures)) != 0) {
        return CascadeSetupError(work);
    }
    // Exclusive scanning ends the definition here, so the button mode, pre-touch and averaging
    // settings below have no effect on it.
    if (request.exclusiveScanning) {
        return builder.ExclusiveScanningAerotip(work.aerotipSerial) != 0 ? CascadeSetupError(work) : 0;
    }
    AerotipTriggerOptions options;
    // Only mode 2 hands over start and stop events. Mode 3 instead turns off triggering by button,
    // and other modes leave both as they are.
    if (aerotip.GetScanButtonMode() == 2) {
        options.scanStartEvents = kScanPressCodes;
        options.scanStopEvents = kScanReleaseCodes;
    }
    options.noButtonTrigger = aerotip.GetScanButtonMode() == 3;
    options.allowOrangeMeasurements = aerotip.GetAllowOrangeMeasurements();
    // No settings key sets the long-press beep; it stays off.
    options.beepOnLongPress = false;
    options.outputTriggerBuffer = imageModeToo;
    const uint32_t averaging = request.flags1 == 2 ? kImageModeTriggerAveraging
                                                   : static_cast<uint32_t>(work.settings.GetTriggerAveraging());
    const int32_t delay = work.settings.GetTriggerPointDelay_s();
    // Pre-touch applies only when the probe is defined without image mode. With flags1 at 2 the
    // plain trigger is used even if the setting is on.
    if (aerotip.GetPreTouchPointMode() && request.flags1 == 0) {
        WorkerDebugLine("Pretouch Mode");
        return builder.TriggerAerotipPreTouch(work.aerotipSerial, averaging, delay, options,
                                              aerotip.GetPreTouchpointDelay_ms()) != 0
                   ? CascadeSetupError(work)
                   : 0;
    }
    WorkerDebugLine("No-pretouch Mode");
    return builder.TriggerAerotip(work.aerotipSerial, averaging, delay, options) != 0 ? CascadeSetupError(work) : 0;
}

// The value of flags1 picks the parts: 0 defines the probe only, 1 image mode only, 2 the probe
// and then image mode. When another probe is being measured with, the Aerotip is still defined for
// 0 and 2, but as an inactive one without an identified tip.
int DefineAerotips(SetupWork& work)
{
    const SetupXmlRequest& request = work.request;
    const ZProbeSettings& aerotip = *work.settings.GetAerotip();
    const ZTemperatureSettings& temperatures = *work.settings.GetTemperatures();
    VornWorkerHardwareConfiguration& hardware = work.worker.GetHardwareConfiguration();
    std::string serial;
    if (request.flags1 == 0 || request.flags1 == 2) {
        if (request.probeType == kSetupProbeAerotip) {
            serial = hardware.GetActiveProbeSerialNumber();
        } else {
            // For an inactive Aerotip the user's selection comes first, then the first connected
            // probe. The error is given only when there is neither, and that check also keeps
            // front() from being called on an empty list.
            serial = work.settings.GetProbeSelection()->GetSelectedAerotipSerialNumber();
            if (serial.empty()) {
                if (hardware.GetConnectedAerotipProbes().empty()) {
                    return SetRootErrorFromMap(VORNWORKER_CREATEXML_NOAEROTIPSELECTEDTOCONFIGURE, &work.worker);
                }
                serial = hardware.GetConnectedAerotipProbes().front().serialNumber;
            }
        }
        if (request.probeType == kSetupProbeAerotip) {
            // DefineMeasuredAerotip takes the serial number from the work object, so it has to be
            // stored before the call.
            work.aerotipSerial = serial;
            if (int status = DefineMeasuredAerotip(work)) return status;
        } else if (work.builder.DefineInactiveAerotip(work.camera, serial, kNoIdentifiedTip, aerotip,
                                                      temperatures) != 0) {
            return CascadeSetupError(work);
        }
    }
    if (request.flags1 == 1 || request.flags1 == 2) {
        // With flags1 at 2 the serial number found in the block above is kept. With 1 that block
        // was skipped, so it is chosen here, and it stays empty when the Aerotip is not the
        // measuring probe.
        if (request.flags1 == 1) {
            serial = request.probeType == kSetupProbeAerotip ? hardware.GetActiveProbeSerialNumber() : std::string();
        }
        const uint32_t averaging = request.flags1 == 1 ? 10 : 20;
        if (work.builder.AerotipImageMode(work.camera, serial, work.tip, aerotip, temperatures, averaging, true) != 0) {
            // The builder's reason is of no use to the user here.
            return SetRootErrorFromMap(VORNWORKER_CREATEXML_AEROTIPIMAGEMODE, &work.worker);
        }
    }
    return 0;
}

// Defines the Veliq scanner, as an inactive probe or, when it is the measuring one, in full and
// with streaming. The marker check comes first and applies to both, so a task for all probes fails
// without enough Veliq markers even if another probe is in use.
int DefineVeliq(SetupWork& work)
{
    const SetupXmlRequest& request = work.request;
    const VeliqProbeSettings& veliq = *work.settings.GetVeliqProbe();
    const ZTemperatureSettings& temperatures = *work.settings.GetTemperatures();
    // The permission for orange measurements is kept in the Aerotip settings but governs the
    // scanner too.
    const bool allowOrange = work.settings.GetAerotip()->GetAllowOrangeMeasurements();
    const int markerCount = work.veliqMarkers.GetCount();
    if (markerCount < kVeliqMinimumLeds) {
        return SetRootErrorFromMap(VORNWORKER_CREATEXML_NOVELIQPROBELEDSDEFINED, &work.worker,
                                   ErrorParameter("$expectedNumberOfLeds", kVeliqExpectedLeds) + "," +
                                       ErrorParameter("$definedNumberOfLeds", std::to_string(markerCount)));
    }
    // Depends on the Aerotip list that ComputeCameraTiming builds. That method assigns the lists
    // as a whole, so running it after this line would discard the numbers set here.
    work.lists.veliq = BuildVeliqLedNumbers(work.table, markerCount, work.lists.aerotip.size());
    if (request.probeType != kSetupProbeVeliq) {
        return work.builder.DefineInactiveVeliqProbe(work.camera, work.veliqSerial, veliq, temperatures) != 0
                   ? CascadeSetupError(work)
                   : 0;
    }
    const Vector centre = SetupWorkpieceCentre(temperatures);
    // Decided by the marker count the hardware reports for the active probe, not by the number of
    // markers loaded: 10 or more take this branch, 9 or fewer the other.
    if (work.worker.GetHardwareConfiguration().GetActiveProbe().numberOfMarkers > kVeliqMinimumLeds) {
        // The product is zero as soon as either dimension is, so a matrix with rows but no columns
        // also counts as missing.
        if (work.veliqNormals.GetColumns() == 0 || work.veliqParameters.GetRows() * work.veliqParameters.GetColumns() == 0) {
            return SetRootErrorFromMap(VORNWORKER_CREATEXML_NONORMALVECTORS_FOR_VELIQPROBE, &work.worker);
        }
        if (work.builder.DefineVeliqProbe(work.camera, work.veliqSerial, work.lists.veliq, work.veliqMarkers, veliq,
                                          temperatures, allowOrange, centre, work.veliqNormals,
                                          work.veliqParameters) != 0) {
            return CascadeSetupError(work);
        }
    } else {
        // The check at the top counted marker positions; this one counts the LED numbers actually
        // listed for them.
        const int listed = static_cast<int>(work.lists.veliq.size());
        if (listed < kVeliqMinimumLeds) {
            return SetRootErrorFromMap(VORNWORKER_CREATEXML_NOVELIQPROBELEDSDEFINED, &work.worker,
                                       ErrorParameter("$expectedNumberOfLeds", std::to_string(kVeliqMinimumLeds)) +
                                           "," + ErrorParameter("$definedNumberOfLeds", std::to_string(listed)));
        }
        // A probe of nine markers or fewer carries no normals and parameters;
        // the builder says whether it can do without them.
        if (work.builder.DefineVeliqProbe(work.camera, work.veliqSerial, work.lists.veliq, work.veliqMarkers, veliq,
                                          temperatures, allowOrange, centre, VectorArray(), FltMatrix()) != 0) {
            return CascadeSetupError(work);
        }
    }
    const int32_t statusLimit = allowOrange ? 40 : 0;
    // Streaming refers to the probe by serial number, so it is requested only after one of the
    // definitions above has succeeded.
    return work.builder.StreamVeliqProbe(work.veliqSerial, veliq.GetUseInternalTriggers(), statusLimit) != 0
               ? CascadeSetupError(work)
               : 0;
}

// Defines the user's own probe from the model's markers and the LED numbers of the camera timing,
// so both must be in place. Nothing reaches the builder unless they agree.
int DefineMeasuredUserProbe(SetupWork& work)
{
    VornSettings& current = work.worker.GetSettings();
    const std::vector<int32_t>& leds = work.lists.userProbe;
    const VectorArray& markers = work.userModel.GetMarkers();
    // Numbers and markers are handed over as two parallel lists, so their lengths must match: four
    // LEDs with five markers are refused, and so are two with two, being below the minimum.
    if (static_cast<int>(leds.size()) < kUserProbeMinimumLeds || static_cast<int>(leds.size()) != markers.GetCount()) {
        return SetRootErrorFromMap(VORNWORKER_CREATEXML_USERPROBEMODELINCORRECT, &work.worker);
    }
    if (work.builder.DefineUserProbe(work.camera, current.GetProbeSelection()->GetSelectedUserDefinedProbe(),
                                     work.settings.GetTriggerAveraging(), current.GetTriggerPointDelay_s(), markers,
                                     leds, current.GetUserDefProbe()->GetMaxResidualError(),
                                     current.GetTemperatures()->GetWorkpieceCenterPoint()) != 0) {
        return CascadeSetupError(work);
    }
    return 0;
}

// Defines the reference bar from its model, its LED numbers and the mapping limits in the Dovan
// settings file. The LED check comes first, so an unsuitable model is reported without that file
// being opened.
int DefineReferenceBar(SetupWork& work)
{
    const std::vector<int32_t>& leds = work.lists.referenceBar;
    const VectorArray& markers = work.barModel.GetMarkers();
    if (static_cast<int>(leds.size()) < kReferenceBarMinimumLeds ||
        static_cast<int>(leds.size()) != markers.GetCount()) {
        return SetRootErrorFromMap(VORNWORKER_CREATEXML_EZQMODELINCORRECT, &work.worker);
    }
    const VornWorkerOptions& options = work.worker.GetOptions();
    // The settings file is looked up relative to the program folder. An empty folder option stands
    // for the current directory.
    const std::string programFolder =
        MakeAbsolutePath(options.link.programFolder.empty() ? "./" : options.link.programFolder);
    ZArchiveXML archive(MakeAbsolutePath(kDovanSettingsFile, programFolder));
    DovanSettings dovan;
    // Reading is tried only if the archive opened. Either failure leads to the same error, but
    // only after the archive has been closed, so the close must stay ahead of the check; its own
    // result does not count.
    const bool read = archive.Open(true) == 0 && dovan.ReadObject(archive) == 0;
    BestEffort(archive.Close());
    if (!read) return SetRootErrorFromMap(VORNWORKER_CREATEXML_DOVANSETTINGS_NOT_LOADED, &work.worker);
    // A reference into the local settings object, which therefore has to live until the builder
    // call is done.
    const Oxd_Settings& oxd = dovan.GetOxdSettings();
    if (work.builder.DefineAutoZolt(work.camera, work.barSerial, markers, work.barModel.GetExposureIndices(),
                                    oxd.GetMinMappingModelDiameter(), oxd.GetMaxMappingResidualTolerance(),
                                    oxd.GetMaxMappingConditionTolerance()) != 0) {
        return CascadeSetupError(work);
    }
    return 0;
}

}  // namespace

// Fills in the tip, serial number and markers that the Aerotip definition needs later. For any
// other probe type it does nothing and reports success.
int LoadAerotipModel(SetupWork& work)
{
    if (work.request.probeType != kSetupProbeAerotip) return 0;
    VornWorkerHardwareConfiguration& hardware = work.worker.GetHardwareConfiguration();
    work.tip = hardware.GetActiveProbe().tipNumber;
    work.aerotipSerial = hardware.GetActiveProbeSerialNumber();
    // Marker positions from the request are used when the caller asks for it, and also when no tip
    // has been identified, since there is then no tip number to compare a stored model with. The
    // tip radius is left alone in both cases.
    if (work.request.useMarkerPositions || work.tip == kNoIdentifiedTip) {
        work.aerotipMarkers = work.request.markerPositions;
        return 0;
    }
    const std::string parameters = ErrorParameter("$TIP_NBR", std::to_string(work.tip)) + "," +
                                   ErrorParameter("$SERIALNBR", work.aerotipSerial);
    const ZUnifiedProbeModel* stored = work.worker.GetSettings().GetProbeSelection()->GetProbeModel(0);
    if (stored == nullptr) {
        return SetRootErrorFromMap(VORNWORKER_CREATEXML_AEROTIPNOTCALIBRATEDWITHCURRENTTIP, &work.worker, parameters);
    }
    ZUnifiedAerotipModel model;
    model.Assign(*stored);
    work.aerotipMarkers = model.GetMarkers();
    // The radius and markers are taken over before the tip number is compared, so they are already
    // set when the mismatch error below is returned.
    work.worker.GetProtocolExchange().SetTipRadius(model.GetTipRadius());
    if (model.GetTipNumber() != work.tip) {
        return SetRootErrorFromMap(VORNWORKER_CREATEXML_AEROTIPNOTCALIBRATEDWITHCURRENTTIP, &work.worker, parameters);
    }
    return 0;
}

// Works in a fixed order: gather the input, compute the LED pulses, pass the LED total and
// scanning rate to the hardware configuration, compute the cycle period, and build the LED number
// lists from the pulses. The probe definitions read those lists, so this has to run before
// DefineProbes.
int ComputeCameraTiming(SetupWork& work)
{
    const SetupXmlRequest& request = work.request;
    const VeliqProbeSettings& veliq = *work.settings.GetVeliqProbe();
    CameraTimingInput input;
    input.probeType = request.probeType;
    input.probeMarkerCount = request.probeMarkerCount;
    input.probeMarkerOffset = request.probeMarkerOffset;
    // Dynamic reference and image mode count only if they are active in the work data or settings
    // and also wanted by this request; either one alone adds nothing.
    input.countDynamicReference = work.dynamicReferenceActive && request.dynamicReference;
    input.countImageMode = work.settings.GetImageMode()->GetImageModeActive() && request.imageMode;
    input.referencePoints = work.referencePoints;
    input.measurementFrequency = work.settings.GetMeasurementFrequency();
    input.optimizeNbrMarkers = work.settings.GetOptimizeNbrMarkers();
    // Here one of the two is enough: the request can force internal triggering even when the Veliq
    // settings do not use it.
    input.internalTriggering = request.internalTriggering || veliq.GetUseInternalTriggers();
    input.internalTriggerCyclePeriod_us = veliq.GetInternalTriggerCyclePeriod_us();
    input.externalTriggerCyclePeriod_us = veliq.GetExternalTriggerCyclePeriod_us();
    if (int status = ComputeLedPulses(work.table, input, work.probeCycle, work.scanningCycle, work.timing)) {
        return status;
    }
    VornWorkerHardwareConfiguration& hardware = work.worker.GetHardwareConfiguration();
    hardware.SetTotalNumberOfLeds(static_cast<int32_t>(work.timing.scanningLeds), work.changes);
    hardware.SetMaxScanningRateInHz(work.timing.maxScanningRateHz, work.changes);
    // By now the hardware configuration holds the new LED total and rate, and it keeps them if
    // this step fails.
    if (int status = ComputeCyclePeriod(input, work.timing, work.probeCycle)) return status;
    work.lists = BuildLedNumberLists(work.table, work.timing.pulses);
    return 0;
}

// Hands the cameras to the builder together with the probe cycle that ComputeCameraTiming worked
// on, so that has to come first. The filter and monitoring values come from the Veliq settings
// whichever probe is measuring.
int DefineCameraSystem(SetupWork& work)
{
    const VeliqProbeSettings& veliq = *work.settings.GetVeliqProbe();
    if (work.builder.DefineZ740Systems(work.cameras, work.models, work.temperatureTests, work.referenceTemperatures,
                                       &work.probeCycle, &work.cameraSettings,
                                       work.request.enableInitialisationCaching, veliq.GetFiltering(),
                                       veliq.GetPassband_Hz(), veliq.GetStopband_Hz(), veliq.GetAttenuation_dB(),
                                       veliq.GetMonitoringRetention(), veliq.GetMonitoringWarningLevel(),
                                       veliq.GetMonitoringCutoffLevel(), "2.7", 400, 500) != 0) {
        return CascadeSetupError(work);
    }
    return 0;
}

// Runs the definitions the task asks for and stops at the first failure. The task for all probes
// covers Aerotip, Veliq and user probe, but not the reference bar, which has a task of its own.
int DefineProbes(SetupWork& work)
{
    const int task = work.request.task;
    const int probeType = work.request.probeType;
    if (task == kSetupTaskAerotip || task == kSetupTaskAllProbes) {
        if (int status = DefineAerotips(work)) return status;
    }
    if (task == kSetupTaskVeliq || task == kSetupTaskAllProbes) {
        if (int status = DefineVeliq(work)) return status;
    }
    if (task == kSetupTaskUserProbe || task == kSetupTaskAllProbes) {
        // A user probe that is not the measuring one is passed over silently in the task for all
        // probes, but is an error when the task asks for it alone.
        if (probeType == kSetupProbeUser) {
            if (int status = DefineMeasuredUserProbe(work)) return status;
        } else if (task == kSetupTaskUserProbe) {
            return SetRootErrorFromMap(VORNWORKER_CREATEXML_NOACTIVEUSERPROBE, &work.worker);
        }
    }
    if (task == kSetupTaskReferenceBar) {
        if (probeType != kSetupProbeReferenceBar) {
            return SetRootErrorFromMap(VORNWORKER_CREATEXML_NOACTIVEEZQ, &work.worker);
        }
        if (int status = DefineReferenceBar(work)) return status;
    }
    return 0;
}

// Adds image mode, camera jump and temperature compensation, in that order. Each needs the
// request's consent as well as its own active state, and one that is switched off is skipped
// without an error.
int DefineCameraExtras(SetupWork& work)
{
    const SetupXmlRequest& request = work.request;
    // With flags1 at 1 or 2, image mode is set up by DefineAerotips instead, and the jump and
    // compensation are left out as well.
    if (request.flags1 != 0) return 0;
    ZImageModeSettings& imageMode = *work.settings.GetImageMode();
    const ZTemperatureSettings& temperatures = *work.settings.GetTemperatures();
    // The skip flag affects only this definition. ComputeCameraTiming does not look at it, so
    // image mode is still counted in the timing.
    if (request.imageMode && imageMode.GetImageModeActive() && !request.skipImageModeDefinition) {
        // An averaging of 1 means single measurements, used when the image mode settings do not
        // allow averaging.
        const int averaging = imageMode.GetAllowAveraging() ? work.settings.GetTriggerAveraging() : 1;
        if (work.builder.DefineImageMode(work.camera, imageMode, work.lists.imageMode, SetupWorkpieceCentre(temperatures),
                                         averaging) != 0) {
            return CascadeSetupError(work);
        }
    }
    const VornThreadInterface& exchange = work.worker.GetProtocolExchange().Own();
    if (request.jumpTransformation && exchange.JumpActive == 1) {
        if (work.builder.DefineJumpTransformation(work.camera, exchange.JumpTransformation) != 0) return CascadeSetupError(work);
    }
    if (request.temperatureCompensation && temperatures.GetWorkpieceCompensation()) {
        if (work.builder.DefineTemperatureCompensation(work.camera, temperatures) != 0) return CascadeSetupError(work);
    }
    return 0;
}
