/*
 * Initialises a dynamic reference by watching its LEDs until each has been seen often enough, then
 * hands the summed positions on to be turned into the reference file. Go() advances one substate
 * per call: it loads the present reference configuration, waits, subscribes, collects and shuts
 * down. OnCycle() fills m_sightings between those calls, and CheckCollection() reads them to
 * finish, fail or continue. BeginWait() must run before collection because it clears the counters
 * and sets the target. The channels subscribed at the end of the wait are released in the shutdown
 * cycle, which finally queues Idle.
 */
#include "worker/VornWorkerStateCalibrateLeds.h"

#include <algorithm>
#include <string>
#include <utility>

#include "app_data/CDynRefConfiguration.h"
#include "app_data/VornAppSettings.h"
#include "archive/ZArchiveXML.h"
#include "archive/ZValue.h"
#include "core/AtomicFileWriter.h"
#include "core/Status.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"
#include "link/ZSynchronousPyloConnection.h"
#include "settings/VeliqProbeSettings.h"
#include "settings/VornSettings.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZDynRefSettings.h"
#include "settings/ZImageModeSettings.h"
#include "worker/SetupXmlRequest.h"
#include "worker/VornGuiDocument.h"
#include "worker/VornWorker.h"
#include "worker/internal/CalibrationSupport.h"
#include "worker/internal/WorkerErrorTexts.h"
#include "worker/internal/WorkerTrace.h"

namespace {

constexpr int kLedsStateClass = 982;
// Each value is the one-based position of a name in the list given to RegisterClass: kLedsXmlPoint
// is 10 and "CreateXml()" is the tenth name. Inserting or reordering names shifts this mapping.
// The gaps are names that have no trace point here.
enum LedsPoint { kLedsGoPoint = 1, kLedsZ740Point = 5, kLedsProbePoint = 6, kLedsXmlPoint = 10,
                 kLedsFeedbackPoint = 11, kLedsCyclePoint = 12, kLedsFinalisePoint = 13 };

// The message repeated while the reference is initialised, and how often.
constexpr int kLedsStatusMessage = 42;
constexpr int64_t kLedsStatusMessageMs = 250;
// The wait before collecting, the time after which the LEDs' visibility is
// judged, and the time within which every LED must have been seen enough.
constexpr int64_t kLedsWaitMs = 5000;
constexpr int64_t kLedsVisibilityCheckMs = 5000;
// Counted from the start of collection, not from the start of the wait. An LED seen in just two
// thirds of the cycles, the least the visibility check accepts, needs 30 seconds to gather 20
// seconds of sightings.
constexpr int64_t kLedsCollectTimeoutMs = 30000;
// Twenty seconds of cycles.
constexpr uint32_t kLedsSecondsOfSightings = 20;
// An LED counts as seen below this status.
constexpr int kLedsSeenBelowStatus = 80;
constexpr uint32_t kLedsCycleGroup = 2;
// Feedback channels 0 (messages) and 1 (GUI feedback), and the LEDs' group.
constexpr uint32_t kLedsFeedbackChannels[] = {0, 1};
constexpr uint32_t kLedsGroups[] = {kLedsCycleGroup};
// Subscribing and unsubscribing both use this one set, so a channel or group added here is also
// released again.
constexpr CalibrationChannels kLedsChannels = {kLedsFeedbackChannels, kLedsGroups};
// The time-based trigger of the image mode, for which TriggerTime_ms counts.
constexpr int32_t kLedsTimeTrigger = 2;

}  // namespace

VornWorkerStateCalibrateLeds::VornWorkerStateCalibrateLeds(VornWorker* worker)
    : VornWorkerStateFrame<ZWorkerStateRunning>(worker, worker, 4, 4)
{
    workertrace::RegisterClass(kLedsStateClass, "VornWorkerStateCalibrateLeds",
                               {"Go()", "Shutdown()", "OnResult()", "OnResultDocument()",
                                "OnZ740ConfigurationChanged()", "OnProbeConfigurationChanged()", "TransitionTo(Error)",
                                "TransitionTo(CalibrateCamera)", "TransitionTo(Idle)", "CreateXml()",
                                "OnFeedbackMessage()", "OnCycle()", "Finalise()"});
    // The cast picks the VornWorkerState base, as the other trace calls do, so the object is
    // logged under the same pointer from construction to destruction.
    workertrace::LogConstruction(kLedsStateClass, static_cast<VornWorkerState*>(this));
}

VornWorkerStateCalibrateLeds::~VornWorkerStateCalibrateLeds()
{
    workertrace::LogDestruction(kLedsStateClass, static_cast<VornWorkerState*>(this));
}

// Puts Go()'s own code on top of the error a failed step has already left, so that the cause stays
// below it. Call it only after such a failure.
int VornWorkerStateCalibrateLeds::StepFailure()
{
    return AddCascadedError(VORNWORKERSTATECALIBRATELEDS_GO, static_cast<VornWorkerState*>(this));
}


// Performs one step per call and returns non-zero when the step failed. Substates 0 and 1 do
// nothing of their own, 2 and 3 prepare, and 4 is repeated for the wait and the collection. The
// shutdown substates follow once CheckCollection() has begun them.
int VornWorkerStateCalibrateLeds::Go()
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kLedsStateClass, kLedsGoPoint, static_cast<int32_t>(GetSubState()), self);
    const Clock& clock = Worker()->GetClock();
    // The interval is a minimum, since the message can only be repeated when Go() is called. It
    // runs ahead of the switch, so it also covers the shutdown steps.
    if (clock.ElapsedMs(m_messageTimer) >= kLedsStatusMessageMs) {
        GetGuiDocument().ShowMessageIndication(kLedsStatusMessage);
        m_messageTimer = clock.Now();
    }
    switch (GetSubState()) {
    case 0:
    case 1:
        return MoveOnOrCascade(*this, VORNWORKERSTATECALIBRATELEDS_GO, static_cast<VornWorkerState*>(this));
    case 2:
        if (const int result = PrepareDynamicReference()) return result;   // 98209 already on top
        return MoveOnOrCascade(*this, VORNWORKERSTATECALIBRATELEDS_GO, static_cast<VornWorkerState*>(this));
    case 3:
        if (MoveOn() != 0) return StepFailure();
        BeginWait();
        return 0;
    case 4:
        // Substate 4 serves two phases, told apart by m_collecting. Wait() keeps the state here
        // until it has subscribed and set the flag; the next call then takes the collecting
        // branch.
        if (!m_collecting) return Wait();
        // The ordinary step is taken before the check because CheckCollection() may begin the
        // shutdown cycle, and that choice of substate must be the last one made.
        if (MoveOn() != 0) return StepFailure();
        return CheckCollection();
    case ZWORKERSTATE_SHUTDOWNCYCLE:
        GetGuiDocument().SetProgressValue(100);
        return MoveOnOrCascade(*this, VORNWORKERSTATECALIBRATELEDS_GO, static_cast<VornWorkerState*>(this));
    case ZWORKERSTATE_SHUTDOWNCYCLE + 1:
    case ZWORKERSTATE_SHUTDOWNCYCLE + 3:
        return MoveOnOrCascade(*this, VORNWORKERSTATECALIBRATELEDS_GO, static_cast<VornWorkerState*>(this));
    case ZWORKERSTATE_SHUTDOWNCYCLE + 2:
        if (MoveOn() != 0) return StepFailure();
        return EndOfShutdownCycle();
    default:
        return SetRootErrorFromMap(VORNWORKERSTATECALIBRATELEDS_GO_BADSUBSTATE, self);
    }
}

// Undoes what the run set up: the subscriptions first, then the progress dialog and its value,
// which the first shutdown step had put at 100. Idle is queued last, after this state has let go
// of its channels.
int VornWorkerStateCalibrateLeds::EndOfShutdownCycle()
{
    UnregisterChannels();
    GetGuiDocument().RequestCloseDialog(kDialogDynRefProgress);
    GetGuiDocument().SetProgressValue(0);
    QueueStateChange(kWorkerStateIdle);
    return 0;
}

// Finds and reads the reference file of the selected camera. Without a selected camera the name
// stays empty and is refused like any other bad name. A name "ref" becomes "ref.dat" under the
// search path, and the resulting path is kept for Finalise().
int VornWorkerStateCalibrateLeds::PrepareDynamicReference()
{
    VornWorkerState* self = this;
    const ZCameraSpecificSettings* camera = GetSettings().GetCameraSetup()->GetSelectedCamera();
    const std::string name = camera != nullptr ? camera->GetDynReferenceFile() : std::string();
    // The name comes from the settings (the settings may have made it a full
    // path, which the join keeps); no part of it may climb out or be empty.
    if (name.empty() || !ZFileHandler::IsValidFileName(name, false)) {
        return SetRootErrorFromMap(VORNWORKERSTATECALIBRATELEDS_GO, self, ErrorParameter("$fileName", name));
    }
    m_dynRefFileName = ZFileHandler::JoinPath(GetAppSettings().GetFileLocations().GetDynReferenceSearchPath(),
                                              name + ".dat");
    ZArchiveXML archive(m_dynRefFileName);
    CDynRefConfiguration configuration;
    // The configuration is read only if the archive opened; a failure of either is reported under
    // Go()'s code.
    if (archive.Open(true) != 0 || configuration.ReadObject(archive) != 0) {
        return AddCascadedError(VORNWORKERSTATECALIBRATELEDS_GO, self);
    }
    // This flag is all that is kept of the configuration; the object itself ends with the method.
    m_perivoReference = configuration.IsPerivoReference();
    // Requested only after the file has been read, so a missing or unreadable reference opens no
    // progress dialog.
    GetGuiDocument().RequestOpenDialog(kDialogDynRefProgress);
    return 0;
}

void VornWorkerStateCalibrateLeds::BeginWait()
{
    // Whatever an earlier calibration left (it may have ended without a
    // reset) must not be counted in this one.
    m_sightings.Clear();
    m_firstPositionForMarker.clear();
    m_cycleCount = 0;
    m_collecting = false;
    m_phaseTimer = Worker()->GetClock().Now();
    const int32_t frequency = GetSettings().GetMeasurementFrequency();
    // The target is fixed here for the whole run, so a later change of the frequency setting does
    // not move it. At 60 measurements per second it is 20 * 60 = 1200 sightings for each LED.
    m_requiredCycles = frequency > 0 ? kLedsSecondsOfSightings * static_cast<uint32_t>(frequency) : 0;
}

// Holds the state in its substate until the wait is over, then subscribes and starts collecting.
// If subscribing fails, m_collecting stays false and the error goes up through Go().
int VornWorkerStateCalibrateLeds::Wait()
{
    if (StayPut() != 0) return StepFailure();
    const int64_t elapsed = Worker()->GetClock().ElapsedMs(m_phaseTimer);
    if (elapsed >= kLedsWaitMs) {
        if (RegisterChannels() != 0) return StepFailure();
        StartCollection();
        return 0;
    }
    // Progress is negative during the wait and positive during collection, which tells the two
    // phases apart. After 2500 ms it is -50, and it reaches -99 at most before StartCollection()
    // sets it to 0.
    GetGuiDocument().SetProgressValue(-static_cast<int>(100 * elapsed / kLedsWaitMs));
    return 0;
}

// From here on OnCycle() and OnFeedbackMessage() can be called; this object is passed as the
// handler of both.
int VornWorkerStateCalibrateLeds::RegisterChannels()
{
    return SubscribeCalibration(*this, Handle(), this, this, kLedsChannels);
}

void VornWorkerStateCalibrateLeds::UnregisterChannels()
{
    UnsubscribeCalibration(Handle(), this, this, kLedsChannels, static_cast<VornWorkerState*>(this));
}

void VornWorkerStateCalibrateLeds::StartCollection()
{
    GetGuiDocument().SetProgressValue(0);
    m_collecting = true;
    // The timer that measured the wait is restarted, so the visibility check and the timeout both
    // count from this moment.
    m_phaseTimer = Worker()->GetClock().Now();
}

// The LED seen least decides when collection is complete: counts of 1200, 1180 and 1300 give 1180.
// Before the first cycle there are no counts, and std::min_element would return an end iterator
// that must not be dereferenced.
uint32_t VornWorkerStateCalibrateLeds::FewestSightings() const
{
    const std::vector<uint32_t>& counts = m_sightings.visibleCount;
    return counts.empty() ? 0 : *std::min_element(counts.begin(), counts.end());
}

// Judges the collection so far, in a fixed order: completion first, then visibility, then the
// timeout. A run that reaches its target on the very step where the time runs out therefore still
// succeeds.
int VornWorkerStateCalibrateLeds::CheckCollection()
{
    VornWorkerState* self = this;
    const uint32_t fewest = FewestSightings();
    // Sightings are compared, not cycles, so a hidden LED prolongs the collection. At least one
    // LED must be known, otherwise there would be nothing to compute from.
    if (m_requiredCycles > 0 && m_sightings.LedCount() > 0 && fewest >= m_requiredCycles) {
        if (Finalise() != 0) return StepFailure();
        // Written: neither the visibility nor the time of this run can undo
        // that, so the step ends here and the shutdown cycle follows.
        BeginShutdownCycle();
        return 0;
    }
    const int64_t elapsed = Worker()->GetClock().ElapsedMs(m_phaseTimer);
    // Two thirds of the cycles, rounded up by the integer division: 100 cycles give 100 - 33 = 67.
    // With no cycles at all the threshold is 0 and the visibility check cannot fail, which leaves
    // that case to the timeout.
    const uint32_t threshold = m_cycleCount - m_cycleCount / 3;
    if (elapsed >= kLedsVisibilityCheckMs && fewest < threshold) {
        std::string list;
        for (size_t led = 0; led < m_sightings.LedCount(); ++led) {
            if (m_sightings.visibleCount[led] >= threshold) continue;
            if (!list.empty()) list += ", ";
            // LEDs are numbered from one for the user, so the indices 0 and 3 appear as "1, 4" in
            // the message.
            list += std::to_string(led + 1);
        }
        return SetRootErrorFromMap(VORNWORKERSTATECALIBRATELEDS_GO_INSUFFICIENTVISIBILITY, self,
                                   ErrorParameter("$LedNumbersList", list));
    }
    // Reached when visibility was good enough but the target was not met, for instance because
    // cycles came too slowly or not at all.
    if (elapsed >= kLedsCollectTimeoutMs) {
        return SetRootErrorFromMap(VORNWORKERSTATECALIBRATELEDS_GO_CYCLETIMEOUT, self);
    }
    GetGuiDocument().SetProgressValue(static_cast<int>(100 * fewest / m_requiredCycles));
    return 0;
}

// Collects the limits and files from the settings and leaves the computation to
// InitialDynamicReference::Finalise(). The reference file is the path that
// PrepareDynamicReference() stored, so that step must have succeeded before.
int VornWorkerStateCalibrateLeds::Finalise()
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kLedsStateClass, kLedsFinalisePoint, 0, self);
    VornSettings& settings = GetSettings();
    InitialDynamicReference::Options options;
    options.dynRefFile = m_dynRefFileName;
    options.maxMovement = settings.GetDynamicReference()->GetMaxMovement();
    options.mappingCondition = settings.GetDynamicReference()->GetMappingCondition();
    options.perivoReference = m_perivoReference;
    // With no camera selected any more, the Perivo file option keeps its default value.
    if (const ZCameraSpecificSettings* camera = settings.GetCameraSetup()->GetSelectedCamera()) {
        options.perivoReferenceFile = camera->GetPerivoReferenceFile();
    }
    VornWorker* worker = Worker();
    // The callback captures the worker pointer by value and not this state, so it depends on the
    // worker's lifetime alone.
    options.loadPerivoReference = [worker](const std::string& file, VectorArray& positions) {
        return worker->LoadPerivoRef(file, positions);
    };
    bool poorShape = false;
    if (const int result = InitialDynamicReference::Finalise(m_sightings, options, poorShape, self)) return result;
    // A poor shape is a warning and not a failure: the dialog is requested, 0 is returned and the
    // run ends normally.
    if (poorShape) GetGuiDocument().RequestOpenDialog(kDialogDynRefShapeWarning);
    return 0;
}

// Adds one cycle to the sums, counts and largest movements of the LEDs. There is no return value
// to carry an error, so a bad cycle is logged and dropped while the collection goes on; if too
// little arrives, CheckCollection() ends the run.
void VornWorkerStateCalibrateLeds::OnCycle(uint32_t group, const std::vector<ZValue*>& values)
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kLedsStateClass, kLedsCyclePoint, static_cast<int32_t>(group), self);
    if (group != kLedsCycleGroup) {
        LogDismissedError(SetRootErrorFromMap(VORNWORKERSTATECALIBRATELEDS_ONCYCLE_UNEXPECTEDGROUP, self), self);
        return;
    }
    // The first cycle that carries values fixes the number of LEDs for the run, and later cycles
    // must match it. The two containers are sized together because the loop below uses one index
    // for both.
    if (m_sightings.LedCount() == 0) {
        m_sightings.Resize(values.size());
        m_firstPositionForMarker.assign(values.size(), Vector());
    }
    // Counted before the size is checked, so a cycle of the wrong size still raises the visibility
    // threshold although it adds no sighting.
    ++m_cycleCount;
    if (values.size() != m_sightings.LedCount()) {
        LogDismissedError(SetRootErrorFromMap(VORNWORKERSTATECALIBRATELEDS_ONCYCLE_UNEXPECTEDCYCLESIZE, self), self);
        return;
    }
    for (size_t led = 0; led < values.size(); ++led) {
        const auto* point = dynamic_cast<const ZValue3D*>(values[led]);
        if (point == nullptr) {
            LogDismissedError(SetRootErrorFromMap(VORNWORKERSTATECALIBRATELEDS_ONCYCLE_UNEXPECTEDDATATYPE, self), self);
            return;
        }
        // An LED that was not seen adds neither a position nor a count, so visibleCount stays the
        // number of positions in positionSum. A status of 79 is still used, 80 is not.
        if (point->GetStatus() >= kLedsSeenBelowStatus) continue;
        Vector position = point->GetValue();
        position[3] = 1.0;
        Vector& sum = m_sightings.positionSum[led];
        for (int axis = 0; axis < 3; ++axis) sum[axis] += position[axis];
        // The count is tested before it is incremented, so the first sighting stores the position
        // that later ones are measured against.
        if (m_sightings.visibleCount[led]++ == 0) {
            m_firstPositionForMarker[led] = position;
        } else {
            // Movement is the distance from the first sighting, not from the previous one.
            // Positions at 0, 3, 5 and 2 along one axis give a largest movement of 5, and the
            // return to 2 does not reduce it.
            const double distance = Norm(position.Difference(m_firstPositionForMarker[led]));
            m_sightings.maxMovement[led] = std::max(m_sightings.maxMovement[led], distance);
        }
    }
}

void VornWorkerStateCalibrateLeds::OnFeedbackMessage(uint32_t channel, const std::string& message)
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kLedsStateClass, kLedsFeedbackPoint, static_cast<int32_t>(channel), self);
    // The codes are given by position: bad message value, bad GUI value, then unexpected channel.
    // Exchanging two of them would compile and report the wrong error.
    static constexpr FeedbackErrorCodes kCodes = {VORNWORKERSTATECALIBRATELEDS_ONFEEDBACKMESSAGE_BADMESSAGEFEEDBACKVALUE,
                                                  VORNWORKERSTATECALIBRATELEDS_ONFEEDBACKMESSAGE_BADGUIFEEDBACKVALUE,
                                                  VORNWORKERSTATECALIBRATELEDS_ONFEEDBACKMESSAGE_UNEXPECTED};
    if (const int error = ShowFeedbackMessage(GetGuiDocument(), channel, message, kCodes)) {
        LogDismissedError(SetRootErrorFromMap(error, self), self);
    }
}

// Builds the request on a copy of the settings, so switching off filtering and forcing the image
// mode apply to this set-up and leave the worker's own settings as the user chose them.
void VornWorkerStateCalibrateLeds::BuildSetupRequest(SetupXmlRequest& request)
{
    request.settings = GetSettings();
    VornSettings& settings = request.settings;
    // The getters give read access only, so this group, like the image mode below, is copied,
    // changed and set back. Without the setter call the change would be lost.
    VeliqProbeSettings veliq = *settings.GetVeliqProbe();
    veliq.SetFiltering(false);
    settings.SetVeliqProbe(veliq);
    ZImageModeSettings imageMode = *settings.GetImageMode();
    imageMode.SetImageModeActive(true);
    imageMode.SetAllowAveraging(false);
    imageMode.SetTriggerType(kLedsTimeTrigger);
    // The trigger time is in whole milliseconds and rounded down: a frequency of 50 gives 20 ms,
    // and 60 gives 16 ms.
    const int32_t frequency = settings.GetMeasurementFrequency();
    // One trigger per measurement cycle; a frequency of 0 is no setting the
    // settings accept, and is kept from dividing here.
    imageMode.SetTriggerTime_ms(frequency > 0 ? 1000 / frequency : 0);
    settings.SetImageMode(imageMode);
    request.dynamicReferenceLedsAsImageLeds = true;
    request.imageMode = true;
    request.task = 0;
    request.probeType = -1;
    request.exclusiveScanning = false;
    request.jumpTransformation = true;
    request.dynamicReference = false;
}

// Fills xml with the set-up for this state and returns 0, or the cascaded error if the worker
// could not build it.
int VornWorkerStateCalibrateLeds::CreateXml(std::string& xml)
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kLedsStateClass, kLedsXmlPoint, 0, self);
    SetupXmlRequest request;
    BuildSetupRequest(request);
    int result = 0;
    if (Worker()->CreateXml(request, xml) != 0) result = AddCascadedError(VORNWORKERSTATECALIBRATELEDS_CREATEXML, self);
    // Written after a failure too, so that whatever was produced can be examined; the outcome of
    // the copy does not affect the returned result.
    WriteDiagnosticCopy(*Worker(), "calibrateLeds_xml.xml", xml);
    return result;
}

// The document only goes into a diagnostic copy. The reference is computed from the cycles
// gathered in OnCycle(), so nothing is read from it here.
void VornWorkerStateCalibrateLeds::SaveResultDocument(std::string document)
{
    WriteDiagnosticCopy(*Worker(), "resultDoc.xml", document);
}

void VornWorkerStateCalibrateLeds::OnZ740ConfigurationChanged(HardwareChange changes)
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kLedsStateClass, kLedsZ740Point, 0, self);
    // Only a change that includes the active camera stops the run, and only before the shutdown
    // cycle. By then the reference has been written, and a change can no longer spoil it.
    if (GetSubState() >= ZWORKERSTATE_SHUTDOWNCYCLE || (changes & kHardwareChangeActiveCamera) == 0) return;
    RaiseWorkerError(*self, VORNWORKERSTATECALIBRATELEDS_ONZ740CONFIGURATIONCHANGED);
}

// A probe change is traced but does not stop the run, unlike a change of the active camera.
void VornWorkerStateCalibrateLeds::OnProbeConfigurationChanged(HardwareChange)
{
    workertrace::LogPoint(kLedsStateClass, kLedsProbePoint, 0, static_cast<VornWorkerState*>(this));
}

// Drops the gathered data before the base class resets its own part. m_collecting and the phase
// timer are not touched here: BeginWait() sets both in substate 3, before substate 4 reads them.
int VornWorkerStateCalibrateLeds::Reset()
{
    m_requiredCycles = 0;
    m_cycleCount = 0;
    m_sightings.Clear();
    m_firstPositionForMarker.clear();
    return ZWorkerStateRunning::Reset();
}

// Supplies the texts for this state's error codes. A placeholder such as ${LedNumbersList} has to
// match the name used in the ErrorParameter where the error is raised, here "$LedNumbersList" in
// CheckCollection().
std::span<const ErrorText> VornWorkerStateCalibrateLedsErrorTexts()
{
    // The table must stay static: the returned span only refers to the entries, and a local array
    // would be gone once the function returned.
    static constexpr ErrorText kTexts[] = {
        {98201, false,
         "VornWorkerStateCalibrateLeds::TransitionTo(CalibrateLeds) Error. \n\t (VORNWORKERSTATECALIBRATELEDS_TRANSITIONTO_CALIBRATELEDS)"},
        {98202, false,
         "VornWorkerStateCalibrateLeds::TransitionTo(Idle) Error. \n\t (VORNWORKERSTATECALIBRATELEDS_TRANSITIONTO_IDLE)"},
        {98203, false,
         "VornWorkerStateCalibrateLeds::CreateXml() Error. \n\t (VORNWORKERSTATECALIBRATELEDS_CREATEXML)"},
        {98204, false,
         "VornWorkerStateCalibrateLeds::Shutdown() Error. \n\t (VORNWORKERSTATECALIBRATELEDS_SHUTDOWN)"},
        {98205, false,
         "VornWorkerStateCalibrateLeds::OnResult() Error. \n\t Unexpected callback. (VORNWORKERSTATECALIBRATELEDS_ONRESULT_UNEXPECTED)"},
        {98206, false,
         "VornWorkerStateCalibrateLeds::OnResultDocument() Error. \n\t Unexpected callback. (VORNWORKERSTATECALIBRATELEDS_ONRESULTDOCUMENT_UNEXPECTED)"},
        {98207, true,
         "VornWorkerStateCalibrateLeds::OnZ740ConfigurationChanged() Error. \n\t Z-Network configuration changed while measuring. (VORNWORKERSTATECALIBRATELEDS_ONZ740CONFIGURATIONCHANGED)"},
        {98208, false,
         "VornWorkerStateCalibrateLeds::OnProbeConfigurationChanged() Error. \n\t Probe configuration changed while measuring. (VORNWORKERSTATECALIBRATELEDS_ONPROBECONFIGURATIONCHANGED)"},
        {98209, false,
         "VornWorkerStateCalibrateLeds::Go() Error. \n\t (VORNWORKERSTATECALIBRATELEDS_GO)"},
        {98210, false,
         "VornWorkerStateCalibrateLeds::Go() Error. \n\t Timeout waiting for result from Pylo. (VORNWORKERSTATECALIBRATELEDS_GO_TIMEOUT)"},
        {98211, false,
         "VornWorkerStateCalibrateLeds::Go() Error. \n\t Pylo is in unexpected state: Idle. (VORNWORKERSTATECALIBRATELEDS_GO_BADPYLOSTATE_IDLE)"},
        {98212, false,
         "VornWorkerStateCalibrateLeds::Go() Error. \n\t Pylo is in unexpected state: Initialised. (VORNWORKERSTATECALIBRATELEDS_GO_BADPYLOSTATE_INITIALISED)"},
        {98213, false,
         "VornWorkerStateCalibrateLeds::Go() Error. \n\t Pylo is in unexpected state: Ready. (VORNWORKERSTATECALIBRATELEDS_GO_BADPYLOSTATE_READY)"},
        {98214, false,
         "VornWorkerStateCalibrateLeds::Go() Error. \n\t Pylo is in unexpected state: Armed. (VORNWORKERSTATECALIBRATELEDS_GO_BADPYLOSTATE_ARMED)"},
        {98215, false,
         "VornWorkerStateCalibrateLeds::Go() Error. \n\t Pylo is in unexpected state: Measuring. (VORNWORKERSTATECALIBRATELEDS_GO_BADPYLOSTATE_MEASURING)"},
        {98216, false,
         "VornWorkerStateCalibrateLeds::Go() Error. \n\t Pylo has encountered an error. (VORNWORKERSTATECALIBRATELEDS_GO_BADPYLOSTATE_ERROR)"},
        {98217, false,
         "VornWorkerStateCalibrateLeds::Go() Error. \n\t The connection with Pylo has been lost. (VORNWORKERSTATECALIBRATELEDS_GO_BADPYLOSTATE_UNKNOWN)"},
        {98218, false,
         "VornWorkerStateCalibrateLeds::Go() Error. \n\t Pylo not Idle and we do not have a measurement handle. (VORNWORKERSTATECALIBRATELEDS_GO_NOHANDLE)"},
        {98219, true,
         "VornWorkerStateCalibrateLeds::Go() Error. \n\t Nonexistent substate. (VORNWORKERSTATECALIBRATELEDS_GO_BADSUBSTATE)"},
        {98220, true,
         "VornWorkerStateCalibrateLeds::Go() Error. \n\tNot all LEDs were visible during initialization.\n\tLED number(s): ${LedNumbersList}.\n\t(VORNWORKERSTATECALIBRATELEDS_GO_INSUFFICIENTVISIBILITY)"},
        {98221, true,
         "VornWorkerStateCalibrateLeds::Go() Error. \n\t Not enough LEDs visible within set time.\n\t(VORNWORKERSTATECALIBRATELEDS_GO_CYCLETIMEOUT)"},
        {98222, true,
         "VornWorkerStateCalibrateLeds::OnFeedbackMessage() Error. \n\t Received a message on an unexpected feedback channel. (VORNWORKERSTATECALIBRATELEDS_ONFEEDBACKMESSAGE_UNEXPECTED)"},
        {98223, true,
         "VornWorkerStateCalibrateLeds::OnFeedbackMessage() Error. \n\t Received a bad value on the GUI feedback channel. (VORNWORKERSTATECALIBRATELEDS_ONFEEDBACKMESSAGE_BADGUIFEEDBACKVALUE)"},
        {98224, true,
         "VornWorkerStateCalibrateLeds::OnFeedbackMessage() Error. \n\t Received a bad value on the message feedback channel. (VORNWORKERSTATECALIBRATELEDS_ONFEEDBACKMESSAGE_BADMESSAGEFEEDBACKVALUE)"},
        {98225, true,
         "VornWorkerStateCalibrateLeds::OnCycle() Error. \n\t Received a cycle on an unexpected output channel group. (VORNWORKERSTATECALIBRATELEDS_ONCYCLE_UNEXPECTEDGROUP)"},
        {98226, true,
         "VornWorkerStateCalibrateLeds::OnCycle() Error. \n\t Received a cycle with an unexpected number of values. (VORNWORKERSTATECALIBRATELEDS_ONCYCLE_UNEXPECTEDCYCLESIZE)"},
        {98227, true,
         "VornWorkerStateCalibrateLeds::OnCycle() Error. \n\t Received a value with an unexpected data type. (VORNWORKERSTATECALIBRATELEDS_ONCYCLE_UNEXPECTEDDATATYPE)"},
    };
    return kTexts;
}
