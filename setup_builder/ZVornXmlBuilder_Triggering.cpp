// Triggering of the Aerotip: a button release (or "TAKETRIGGER" from the
// program) records tip poses into a buffer whose average becomes one measured
// point; the pre-touch variant pairs two triggers into one pose. The scanning
// pieces that triggering and exclusive scanning share are here too.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/Status.h"
#include "math/Vector.h"
#include "setup_builder/ProbeFeedbackTexts.h"
#include "setup_builder/Triggers.h"
#include "setup_builder/ZVornXmlBuilder.h"
#include "setup_builder/internal/AerotipTrigger.h"
#include "setup_builder/internal/BuilderIds.h"
#include "setup_builder/internal/Operations.h"
#include "setup_builder/internal/StatusEvents.h"
#include "setup_model/ZXmlChannelGroup.h"
#include "setup_model/ZXmlCondition.h"
#include "setup_model/ZXmlElement.h"
#include "setup_model/ZXmlEngine.h"
#include "setup_model/ZXmlEventMapping.h"
#include "setup_model/ZXmlFunctionCatalogue.h"
#include "setup_model/ZXmlInitialisation.h"
#include "setup_model/ZXmlPyloDevices.h"

// A: valid poses per trigger point; L: the buffer length, 1.5 A; D: the
// delay in cycles, 0 without delay. The trigger beep starts after a pause of
// `pause` ms and ends `sequence` ms after the trigger; the LED flash lasts
// the whole sequence.
struct ZVornXmlBuilder::AerotipTriggerCounts {
    uint32_t averaging = 0;
    uint32_t bufferLength = 0;
    uint32_t delayCycles = 0;
    int32_t pause = 0;
    // The sum of the beep's length and its pause. With the lower limits of 200 and 50 it is at
    // least 250.
    int32_t sequence = 0;
};

using namespace aerotip_trigger;

namespace {

// Both limits are 64-bit so that counts can be compared with them before they are narrowed. A
// comparison after the cast would see the wrapped value.
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kUint32Max = std::numeric_limits<uint32_t>::max();

// A short press or release of buttons 1-4: the codes regular triggering
// listens to, in the order the check tries them.
constexpr int32_t kRegularTriggerCodes[] = {4, 8, 12, 16, 5, 9, 13, 17};

// A single shared code is enough for true. An empty list gives false, so a missing stop list is no
// conflict.
bool UsesRegularTriggerCode(const std::vector<int32_t>& codes)
{
    for (int32_t code : codes) {
        for (int32_t regular : kRegularTriggerCodes) {
            if (code == regular) return true;
        }
    }
    return false;
}

}  // namespace

// The first gate of both triggering operations. It only reads the members. The callers record the
// serial themselves once the remaining checks have passed.
int ZVornXmlBuilder::CheckAerotipTriggering(const std::string& serial, uint32_t triggerAveraging) const
{
    if (m_exclusiveScanningDefined) return Fail(ZVORNXMLBUILDER_TRIGGERAEROTIP_EXCLUSIVESCANNINGISENABLED);
    if (m_aerotipProbes.count(serial) == 0) {
        return Fail(ZVORNXMLBUILDER_TRIGGERAEROTIP_PROBENOTDEFINED, ParameterItem("&serial", serial));
    }
    // Refuses a second call for the same probe too, since its pieces would be added again under
    // the ids already in use.
    if (!m_triggeredAerotipSerial.empty()) return Fail(ZVORNXMLBUILDER_TIRGGERAEROTIP_ACTIVEPROBEALREADYDEFINED);
    if (!m_trackedAerotipSerial.empty() && m_trackedAerotipSerial != serial) {
        return Fail(ZVORNXMLBUILDER_TRIGGERAEROTIP_CANNOTTRIGGERPROBEDIFFERENTFROMTRACKEDPROBE);
    }
    // An averaging of 0 would give a buffer of length 0, and the last counter value, length minus
    // 1, would wrap.
    if (triggerAveraging == 0) return Fail(ZVORNXMLBUILDER_TRIGGERAEROTIP_NOTENOUGHAVERAGINGPOINTS);
    return 0;
}

// Turns the averaging count and the delay into the counts that the pieces, timers and feedback
// use, and fills the result only when all of them fit. For 100 poses at a period of 4000 the
// length is 150, d is 4 x 3 x 100 / 2 = 600, the pause 60 and the sequence 660. For 10 poses d
// would be 60, so the lower limits apply: 200, 50 and 250.
int ZVornXmlBuilder::CheckAerotipTriggerCounts(uint32_t triggerAveraging, int32_t triggerPointDelay_s,
                                               AerotipTriggerCounts& counts) const
{
    // No division by a cycle period of 0, no delay timer of period 0 (which
    // its counter refuses) for a delay shorter than one cycle, and no wrapped
    // counts for an averaging beyond 32 bits.
    const std::string delayParameter = ParameterItem("&triggerPointDelay_s", std::to_string(triggerPointDelay_s));
    if (triggerPointDelay_s < 0) return Fail(ZVORNXMLBUILDER_TRIGGERAEROTIP_INVALIDTRIGGERPOINTDELAY, delayParameter);
    int64_t delayCycles = 0;
    // Only a delay needs the cycle period as a divisor. Without one a period of 0 passes here, and
    // the beep takes its lower limits.
    if (triggerPointDelay_s > 0) {
        if (m_cyclePeriod == 0) return Fail(ZVORNXMLBUILDER_AEROTIPTRIGGERING_CYCLEPERIODISZERO);
        // The factor is a double, so a long delay cannot overflow an integer product. A delay of 2
        // at a period of 4000 gives 500 cycles, and one of 1 at a period of 2000000 gives 0 and is
        // refused.
        const double cycles = std::floor(triggerPointDelay_s * 1000000.0 / m_cyclePeriod);
        if (!(cycles >= 1.0 && cycles <= static_cast<double>(kUint32Max))) {
            return Fail(ZVORNXMLBUILDER_TRIGGERAEROTIP_INVALIDTRIGGERPOINTDELAY, delayParameter);
        }
        delayCycles = static_cast<int64_t>(cycles);
    }

    const int64_t averaging = triggerAveraging;
    const int64_t length = averaging + averaging / 2;   // floor(1.5 A), exactly
    // Integer division drops the fraction: a period of 4500 counts as 4, and one below 1000 as 0,
    // where the lower limit of 200 then decides the length.
    const int64_t c = m_cyclePeriod / 1000;
    const int64_t d = std::max<int64_t>(c * 3 * averaging / 2, 200);   // floor(c x 1.5 A), exactly
    const int64_t p = std::max<int64_t>(d / 10, 50);
    // The length is later cast to a signed 32-bit counter value, and the sequence is stored in
    // one. The pause is smaller than the sequence, so it needs no test of its own.
    if (length > kInt32Max || d + p > kInt32Max) {
        return Fail(ZVORNXMLBUILDER_TRIGGERAEROTIP_TOOMANYAVERAGINGPOINTS,
                    ParameterItem("&triggerAveraging", std::to_string(triggerAveraging)));
    }
    counts.averaging = triggerAveraging;
    counts.bufferLength = static_cast<uint32_t>(length);
    counts.delayCycles = static_cast<uint32_t>(delayCycles);
    counts.pause = static_cast<int32_t>(p);
    counts.sequence = static_cast<int32_t>(d + p);
    return 0;
}

// Turns the scan time step into whole cycles for the send timer and into the silent part of the
// scanning beep. Both results are written only on success, so the caller's defaults survive a
// refusal.
int ZVornXmlBuilder::CheckScanTimeStep(double scanTimeStep_ms, uint32_t& period, int32_t& beepPause) const
{
    if (m_cyclePeriod == 0) return Fail(ZVORNXMLBUILDER_AEROTIPTRIGGERING_CYCLEPERIODISZERO);
    const std::string parameters = ParameterItem("&scanTimeStep_ms", BuilderId("%g", scanTimeStep_ms));
    // A NaN fails these comparisons too.
    const double cycles = std::floor(scanTimeStep_ms * 1000.0) / m_cyclePeriod;
    // The upper bound also turns away an infinite step and keeps the cast below within range. A
    // step of 0 is allowed.
    if (!(scanTimeStep_ms >= 0.0 && cycles <= static_cast<double>(kUint32Max))) {
        return Fail(ZVORNXMLBUILDER_AEROTIPSCANNING_INVALIDSCANTIMESTEP, parameters);
    }
    // The cast drops a part cycle, and a step shorter than one cycle becomes one cycle, because a
    // timer needs a period of at least 1.
    const int64_t steps = std::max<int64_t>(static_cast<int64_t>(cycles), 1);
    const int64_t c = m_cyclePeriod / 1000;
    // The tone lasts half a cycle, rounded up, and this pause fills the rest of the step. A step
    // of 20 at a period of 4000 gives c = 4 and 5 steps: a pause of 2 + 4 x 4 = 18, which with the
    // tone of 2 makes 20.
    const int64_t pause = (c + 1) / 2 + (steps - 1) * c;
    if (pause > kInt32Max) return Fail(ZVORNXMLBUILDER_AEROTIPSCANNING_INVALIDSCANTIMESTEP, parameters);
    period = static_cast<uint32_t>(steps);
    beepPause = static_cast<int32_t>(pause);
    return 0;
}

// AddAerotipOutputChannel uses the device and the engine's group 0 without testing them, so this
// must succeed before any piece is added.
int ZVornXmlBuilder::CheckAerotipOutputChannels()
{
    ZXmlOutputDevice* device = nullptr;
    m_pInitialisation->GetOutputDeviceGroup()->GetDevice(kPyloOutput, device);
    const auto* pylo = dynamic_cast<ZXmlPyloOutputDevice*>(device);
    // Trigger channels are created in device group 0 and scanning channels in device group 3,
    // hence more than three groups.
    if (pylo == nullptr || pylo->GetNumberOfChannelGroups() <= 3 ||
        m_pInitialisation->GetOutputChannelGroup(kEngine, 0) == nullptr) {
        return Fail(ZVORNXMLBUILDER_AEROTIPTRIGGERING_SETUPREFUSEDPIECE);
    }
    return 0;
}

// Creates a pose channel in the given device group and binds the number the device returns to a
// channel of the engine. Precondition: CheckAerotipOutputChannels has returned 0.
void ZVornXmlBuilder::AddAerotipOutputChannel(uint32_t deviceGroup, const std::string& id, const std::string& source)
{
    ZXmlOutputDevice* device = nullptr;
    m_pInitialisation->GetOutputDeviceGroup()->GetDevice(kPyloOutput, device);
    uint32_t number = 0;
    // CheckAerotipOutputChannels vouched for the device and its groups.
    BestEffort(static_cast<ZXmlPyloOutputDevice*>(device)->CreateOutputChannel(k6D, number, deviceGroup));
    // The engine side is group 0 whatever deviceGroup says. Only the device side tells trigger and
    // scan channels apart.
    m_pInitialisation->GetOutputChannelGroup(kEngine, 0)->AddChannel(kPyloOutput, static_cast<int32_t>(number), id,
                                                                     source);
}

// Builds the path from the scanned point to the output channel according to the scan trigger mode:
// 0 sends each point, 1 sends by the timer period, and other values send by the distance moved.
// The result is true when a send group was made, which the caller must then start at Ready. The
// scanned point variable is added by the caller.
bool ZVornXmlBuilder::AddAerotipScanPointOutput(const std::string& serial, const ZProbeSettings& settings,
                                                uint32_t period, int& refused)
{
    ZXmlInitialisation& root = *m_pInitialisation;
    const ProbeIds id{serial};
    const char* const s = serial.c_str();
    const std::string sendOut = BuilderId("Aerotip %s Send Scan Point Out", s);
    const std::string scannedPoint = BuilderId("Aerotip %s Scanned Point", s);
    const std::string sendGroup = BuilderId("Aerotip %s Send Scan Point Out Group", s);
    const int32_t mode = settings.GetScanTriggerMode();
    if (mode == 0) {
        // An operation belongs to no group, so there is nothing to start or sample in this mode,
        // and period is not used.
        AddCopyOperation(root, sendOut, scannedPoint, refused);
    } else {
        AddCopyEvaluation(root, sendOut, scannedPoint, sendGroup, refused);
        if (mode == 1) {
            // Period is the count from CheckScanTimeStep, so with 5 cycles the timer samples the
            // send group once in every 5 updates of the scanned point.
            AddTimer(&root, scannedPoint, sendGroup, period, kEngine, "Sample");
        } else {
            Add6DDistanceTrigger(&root, scannedPoint, sendGroup, settings.GetScanPositionStep_mm(),
                                 Vector(0.0, 0.0, 0.0, 1.0), kEngine, "Sample");
            // This second variable on the same copy exists for its update event, which sounds one
            // beep per point sent. Modes 0 and 1 get their beep from the scan start event in
            // TriggerAerotip instead, as their points come at a regular pace.
            const std::string distanceTriggered = BuilderId("Aerotip %s Distance Triggered Scan Point", s);
            AddVariable(root, distanceTriggered, sendOut, k6D, 0x10);
            ZXmlUpdateEvent sent(distanceTriggered);
            AddFeedback(sent, Beep(501, {{0, 1}, {1000, 500}}), id.Beeper());
            AddEvent(root, sent);
        }
        AddVariable(root, BuilderId("Aerotip %s Scanned Point Output", s), sendOut, k6D, 0x10);
    }
    // The scan points travel in the device's scanning group but reach the
    // program through the trigger group, where it has always read them.
    AddAerotipOutputChannel(3, "Aerotip Scanning Output", sendOut);
    return mode != 0;
}

// Adds the functions and variables that carry a pose from the tracked tip through the buffer to
// the average, the slip check and the output. AddAerotipTriggerEvents drives them and finds them
// only by id, so a text changed here must be changed there and in both callers. A refused piece
// does not stop the build. It is noted in refused, which the caller tests at the end.
void ZVornXmlBuilder::AddAerotipTriggerPieces(const std::string& serial, const AerotipTriggerCounts& counts,
                                              AerotipTriggerOutput output, int& refused)
{
    ZXmlInitialisation& root = *m_pInitialisation;
    const char* const s = serial.c_str();
    const std::string record = BuilderId("Record Aerotip %s Triggers", s);
    const std::string buffer = BuilderId("Aerotip %s Trigger Buffer", s);
    const std::string forDelaying = BuilderId("Aerotip %s Trigger Point For Delaying", s);
    const std::string delayCopy = BuilderId("Aerotip %s Trigger Point Delay Copy", s);
    const std::string delayCopyGroup = BuilderId("Aerotip %s Trigger Point Delay Copy Group", s);
    const std::string average = BuilderId("Average Aerotip %s Trigger Points", s);
    const std::string averaged = BuilderId("Averaged Aerotip %s Trigger", s);
    const std::string findAmplitude = BuilderId("Find Maximal Aerotip %s Tip Amplitude", s);
    const std::string maximalAmplitude = BuilderId("Maximal Aerotip %s Tip Amplitude", s);
    const std::string checkSlip = BuilderId("Check Maximal Aerotip %s Tip Amplitude With The Tip Slip Error Level", s);
    const std::string beepValue = BuilderId("Aerotip %s Beep On Trigger Value", s);
    const std::string beepUpdater = BuilderId("Aerotip %s Beep On Trigger Updater", s);
    const std::string sendOut = BuilderId("Send Aerotip %s Trigger Out", s);
    const bool delayed = counts.delayCycles > 0;
    const uint32_t length = counts.bufferLength;

    // Recording: every tip pose while the record group runs goes into the
    // buffer, or with a delay into the point for delaying, whose copy into
    // the buffer the delay timer starts.
    AddCopyEvaluation(root, record, BuilderId("Tracked Aerotip %s Tip", s),
                      BuilderId("Record Aerotip %s Triggers Group", s), refused);
    // The source decides the path. Without delay the record copy writes the buffer directly. With
    // one, the record copy writes the point for delaying and the delay copy writes the buffer.
    ZXmlVariable bufferVariable(buffer, delayed ? delayCopy : record, k6D, kStandard);
    // The averaging length, the inspection length and the timer in AddAerotipTriggerEvents use
    // this same number. If one of them differed, the average would cover other poses than the ones
    // recorded.
    Note(refused, bufferVariable.SetLength(length));
    if (delayed) {
        AddVariable(root, forDelaying, record, k6D, 0x40);
        AddCopyEvaluation(root, delayCopy, forDelaying, delayCopyGroup, refused);
    }
    root.AddVariable(kEngine, &bufferVariable, 0x12);
    if (delayed) {
        ZXmlConditionEvent delayOver(std::string(), nullptr);
        const ZXmlValueCondition counter(0);
        // The counter begins at 0, so a delay of 500 cycles is over at 499.
        const ZXmlConstCondition last(counts.delayCycles - 1);
        const ZXmlEqualCondition reached(&counter, &last);
        delayOver.SetCondition(&reached);
        AddOutput(delayOver, "Start", delayCopyGroup);
        AddTimerWithEvents(&root, delayCopy, BuilderId("Aerotip %s Trigger Delay Timer", s), 1, &delayOver,
                           counts.delayCycles, kEngine);
    }

    // The average, and the largest deviation of the buffered poses from it
    // against the probe's tip-slip error level: 0 or more accepts the point.
    ZXmlAverageValid6D averageFunction(XFK_EVALUATION, average);
    const ZXmlOperand bufferOperand(buffer);
    averageFunction.SetOperand(&bufferOperand);
    Note(refused, averageFunction.SetAveragingLength(length));
    // Up to L - A poses may be invalid without losing the point. With A = 10 the buffer holds 15,
    // so 5 may fail. With A = 1 it holds 1 and none may.
    Note(refused, averageFunction.SetMinimumNumberOfValidElements(counts.averaging));
    AddEvaluation(root, averageFunction, BuilderId("Average Aerotip %s Trigger Points Group", s), refused);
    AddVariable(root, averaged, average, k6D, 0x11);

    // This and the subtraction below are operations without a group, so no event has to sample
    // them. They follow from the average, which an event does sample.
    ZXmlAmplitudeValid6D amplitude(XFK_OPERATION, findAmplitude);
    const ZXmlOperand averagedOperand(averaged);
    amplitude.SetOperands(&averagedOperand, &bufferOperand);
    Note(refused, amplitude.SetInspectionLength(length));
    Note(refused, amplitude.SetMinimumNumberOfValidElements(counts.averaging));
    Note(refused, root.AddOperation(kEngine, &amplitude));
    AddVariable(root, maximalAmplitude, findAmplitude, k1D, 0x20);

    ZXmlSubtract1D subtract(XFK_OPERATION, checkSlip);
    const ZXmlOperand level(BuilderId("Aerotip %s Tip Slip Error Level", s));
    const ZXmlOperand maximal(maximalAmplitude);
    // The operand order fixes the sign that the events test. A level of 0.5 and a largest
    // deviation of 0.3 give 0.2, which is accepted. A deviation of 0.7 gives -0.2, a slip.
    subtract.SetOperands(&level, &maximal);
    Note(refused, root.AddOperation(kEngine, &subtract));
    AddVariable(root, BuilderId("Aerotip %s Tip Slip Error", s), checkSlip, k1D, 0x20);

    // The beep value flips between 0 and 1 on every trigger.
    AddVariable(root, beepValue, beepUpdater, k1D, 0x40);
    ZXmlCircularIncrement updater(XFK_EVALUATION, beepUpdater);
    // The updater reads the variable that it also writes, so each sample steps from the last
    // value.
    const ZXmlOperand beepOperand(beepValue);
    updater.SetOperand(&beepOperand);
    // Modulus 2 gives 0, 1, 0, 1. The pre-touch variant depends on this alternation to tell its
    // two triggers apart, so another modulus would break the pairing.
    Note(refused, updater.SetModulus(2));
    AddEvaluation(root, updater, BuilderId("Aerotip %s Beep On Trigger Updater Group", s), refused);

    // The first two cases are evaluations that wait for the send group to be sampled. The buffer
    // case is an operation without that group, which is why TriggerAerotip leaves out the group's
    // actions when it outputs the buffer.
    switch (output) {
    case AerotipTriggerOutput::Averaged:
        AddCopyEvaluation(root, sendOut, averaged, BuilderId("Send Aerotip %s Trigger Out Group", s), refused);
        break;
    case AerotipTriggerOutput::PretouchPose:
        // This id is used ahead of its definition: TriggerAerotipPreTouch adds the variable after
        // this method returns.
        AddCopyEvaluation(root, sendOut, BuilderId("Aerotip %s PretouchPose", s),
                          BuilderId("Send Aerotip %s Trigger Out Group", s), refused);
        break;
    case AerotipTriggerOutput::Buffer:
        AddCopyOperation(root, sendOut, buffer, refused);
        break;
    }
    AddAerotipOutputChannel(0, "Aerotip Trigger Output", sendOut);
}

// Adds the events that both triggering variants share. A trigger starts the record group, the
// caller's tip event samples that group on each tracked pose, and the timer on the buffer ends the
// recording and takes the average. The flags in events leave out what a variant handles itself or
// does not want.
void ZVornXmlBuilder::AddAerotipTriggerEvents(const std::string& serial, const AerotipTriggerCounts& counts,
                                              const AerotipTriggerOptions& options, AerotipTriggerEventSet events)
{
    ZXmlInitialisation& root = *m_pInitialisation;
    const ProbeIds id{serial};
    const char* const s = serial.c_str();
    const std::string recordGroup = BuilderId("Record Aerotip %s Triggers Group", s);
    const std::string beepUpdaterGroup = BuilderId("Aerotip %s Beep On Trigger Updater Group", s);
    const std::string delayCopyGroup = BuilderId("Aerotip %s Trigger Point Delay Copy Group", s);
    const std::string averaged = BuilderId("Averaged Aerotip %s Trigger", s);
    const std::string buffer = BuilderId("Aerotip %s Trigger Buffer", s);
    const bool delayed = counts.delayCycles > 0;

    // A trigger sounds its beep (through the beep value) and starts recording.
    const auto trigger = [&](ZXmlEvent& event) {
        // Sampling the updater changes the beep value, and events on that value give the feedback.
        // A trigger therefore sounds at once and does not wait for the average.
        AddOutput(event, "Sample", beepUpdaterGroup);
        AddOutput(event, "Start", recordGroup);
        AddEvent(root, event);
    };
    // The option removes only the four buttons. The program's own trigger below stays. These short
    // releases are among the codes that TriggerAerotip refuses as scan start or stop events.
    if (!options.noButtonTrigger) {
        for (int button = 1; button <= 4; ++button) {
            ZXmlMessageEvent release(kProbeControl, ButtonMessage(serial, button, "SHORTRELEASED"));
            trigger(release);
        }
    }
    ZXmlMessageEvent takeTrigger("Vorn Control", "TAKETRIGGER");
    trigger(takeTrigger);

    // The pre-touch variant passes false, because there the beep value 0 and the value 1 need
    // different feedback and its touch event sends "19" itself.
    if (events.everyUpdate) {
        ZXmlUpdateEvent recorded(buffer);
        AddFeedback(recorded, "19", kMessageFeedback);
        AddEvent(root, recorded);

        ZXmlUpdateEvent beep(BuilderId("Aerotip %s Beep On Trigger Value", s));
        AddFeedback(beep, TriggerLed(counts.sequence), id.Led());
        AddFeedback(beep, TriggerBeep(counts.pause, counts.sequence), id.Beeper());
        AddEvent(root, beep);
    }
    if (delayed) {
        ZXmlUpdateEvent delaying(BuilderId("Aerotip %s Trigger Point For Delaying", s));
        // Each recorded point samples the delay copy, so delayed poses move on at the pace of the
        // recording.
        AddOutput(delaying, "Sample", delayCopyGroup);
        AddEvent(root, delaying);
    }

    // The buffer is full when its timer's counter reaches L - 1: recording
    // stops and the average is taken once.
    ZXmlConditionEvent full(std::string(), nullptr);
    const ZXmlValueCondition counter(0);
    // Counting starts at 0, so a buffer of 15 poses is full at 14.
    const ZXmlConstCondition last(static_cast<int32_t>(counts.bufferLength - 1));
    const ZXmlEqualCondition reached(&counter, &last);
    full.SetCondition(&reached);
    // With a delay two groups feed the buffer's path and both must stop, or the delay copy could
    // go on writing into a full buffer.
    if (delayed) AddOutput(full, "Stop", delayCopyGroup);
    AddOutput(full, "Stop", recordGroup);
    // Sampled after the stops, so that the average is taken over a buffer that no longer changes.
    AddOutput(full, "Sample", BuilderId("Average Aerotip %s Trigger Points Group", s));
    AddTimerWithEvents(&root, buffer, BuilderId("Aerotip %s Trigger Timer", s), 1, &full, counts.bufferLength, kEngine);

    const auto alarm = [&](StatusTest test, int32_t status, const char* message) {
        FeedbackList feedback = Alarm(id);
        feedback.emplace_back("RED", id.TriColor());
        feedback.emplace_back(message, kMessageFeedback);
        AddStatusFeedback(root, averaged, test, status, feedback);
    };
    alarm(StatusTest::kEquals, 90, "10");
    // The test excludes 40 itself, which has its own feedback in the orange branch below.
    alarm(StatusTest::kAbove, 40, "8");

    if (events.slipAlarm) {
        const ZXmlConstCondition zero(static_cast<int32_t>(0));
        const ZXmlValueCondition value(0);
        // True when 0 is greater than the slip error, that is for a negative value. It is the
        // counterpart of the release condition in TriggerAerotip, which takes 0 and above, so a
        // value of -0.2 raises the alarm and sends no point.
        const ZXmlGreaterCondition slipped(&zero, &value);
        ZXmlConditionEvent slip(BuilderId("Aerotip %s Tip Slip Error", s), &slipped);
        AddFeedback(slip, "11", kMessageFeedback);
        AddAlarm(slip, id);
        AddFeedback(slip, "RED", id.TriColor());
        AddEvent(root, slip);
    }
    // The option changes only the colour of the light. Message "6" is sent either way.
    if (events.orange) {
        AddStatusFeedback(
            root, averaged, StatusTest::kEquals, 40,
            {{"6", kMessageFeedback}, {options.allowOrangeMeasurements ? "ORANGE" : "RED", id.TriColor()}});
    }
}

// Runs the checks, adds the shared pieces and events, then the scanning part if wanted, and last
// the release of accepted points. The ready event is filled step by step and added near the end,
// since the scanning part may still append a group to start.
int ZVornXmlBuilder::TriggerAerotip(std::string serial, uint32_t triggerAveraging, int32_t triggerPointDelay_s,
                                    const AerotipTriggerOptions& options)
{
    const std::vector<int32_t>& scanStartEvents = options.scanStartEvents;
    const std::vector<int32_t>& scanStopEvents = options.scanStopEvents;
    const bool outputTriggerBuffer = options.outputTriggerBuffer;
    // Every check comes first, the scanning ones included: a refusal leaves
    // no trigger pieces in the document and no probe recorded as triggered.
    if (const int code = CheckAerotipTriggering(serial, triggerAveraging); code != 0) return code;
    // The check above has just found the serial, so at() cannot throw here.
    const ZProbeSettings& settings = m_aerotipProbes.at(serial);
    // Both a start event and a scan button mode other than 0 are needed. Otherwise the two lists
    // are ignored and not tested for conflicts either.
    const bool scanning = !scanStartEvents.empty() && settings.GetScanButtonMode() != 0;
    // With code 4 in a list, one press would both take a trigger point and switch scanning, so any
    // overlap is refused.
    if (scanning && (UsesRegularTriggerCode(scanStartEvents) || UsesRegularTriggerCode(scanStopEvents))) {
        return Fail(ZVORNXMLBUILDER_TRIGGERAEROTIP_CONFLICTWITHREGULARTRIGGERING);
    }
    AerotipTriggerCounts counts;
    if (const int code = CheckAerotipTriggerCounts(triggerAveraging, triggerPointDelay_s, counts); code != 0) {
        return code;
    }
    const int32_t scanMode = settings.GetScanTriggerMode();
    const int32_t c = static_cast<int32_t>(m_cyclePeriod / 1000);
    // Half a cycle in milliseconds, rounded up: 2 for c = 4 and 3 for c = 5. In scan mode 0 it is
    // both the tone and the pause.
    const int32_t h = (c + 1) / 2;
    uint32_t scanPeriod = 1;
    int32_t scanBeepPause = h;
    // Only the timed mode reads the time step, so an unusable value in the settings does not block
    // the other modes.
    if (scanning && scanMode == 1) {
        if (const int code = CheckScanTimeStep(settings.GetScanTimeStep_ms(), scanPeriod, scanBeepPause); code != 0) {
            return code;
        }
    }
    if (const int code = CheckAerotipOutputChannels(); code != 0) return code;

    // From here on there is no early return. A piece refused later is reported at the end, with
    // the serial already recorded and the other pieces in the document.
    m_triggeredAerotipSerial = serial;
    ZXmlInitialisation& root = *m_pInitialisation;
    const ProbeIds id{serial};
    const char* const s = serial.c_str();
    const std::string beepUpdaterGroup = BuilderId("Aerotip %s Beep On Trigger Updater Group", s);
    const std::string sendOutGroup = BuilderId("Send Aerotip %s Trigger Out Group", s);
    const std::string takeScanPoints = BuilderId("Aerotip %s Take Scan Points", s);
    const std::string takeScanPointsGroup = BuilderId("Aerotip %s Take Scan Points Group", s);
    int refused = 0;

    AddAerotipTriggerPieces(serial, counts,
                            outputTriggerBuffer ? AerotipTriggerOutput::Buffer : AerotipTriggerOutput::Averaged,
                            refused);
    // These two pieces are added without scanning too. In that case no event of this method starts
    // or samples their group, so they stay idle.
    AddCopyEvaluation(root, takeScanPoints, BuilderId("Tracked Aerotip %s Tip", s), takeScanPointsGroup, refused);
    AddVariable(root, BuilderId("Aerotip %s Scanned Point", s), takeScanPoints, k6D, 0x10);

    ZXmlTransitionEvent ready("Initialised", "Ready");
    // The send group exists only for the averaged output. In buffer mode there is no such group to
    // start.
    if (!outputTriggerBuffer) AddOutput(ready, "Start", sendOutGroup);
    AddOutput(ready, "Start", beepUpdaterGroup);
    AddOutput(ready, "Start", BuilderId("Average Aerotip %s Trigger Points Group", s));
    AddFeedback(ready, Led("EXTERIORBUTTON", 0, 0, 0), id.Led());
    // Samples the record group on each new tracked pose. Poses are kept only between a trigger and
    // the full buffer, as those two events start and stop the group.
    ZXmlUpdateEvent tip(BuilderId("Tracked Aerotip %s Tip", s));
    AddOutput(tip, "Sample", BuilderId("Record Aerotip %s Triggers Group", s));

    AddAerotipTriggerEvents(serial, counts, options,
                            {.everyUpdate = true, .slipAlarm = !outputTriggerBuffer, .orange = !outputTriggerBuffer});
    // This depends on the button mode alone, not on the start list: button 0 asks the program to
    // start scanning by a command, without switching a group here.
    if (settings.GetScanButtonMode() == 1) {
        ZXmlMessageEvent startScanning(kProbeControl, ButtonMessage(serial, 0, "SHORTRELEASED"));
        AddFeedback(startScanning, "STARTSCANNING", kCommandFeedback);
        AddEvent(root, startScanning);
    }

    if (scanning) {
        // A start event leaves triggering for scanning, a stop event returns.
        for (int32_t code : scanStartEvents) {
            ZXmlMessageEvent start(kProbeControl, GetProbeButtonEventMessage(serial, code));
            // Stopping the updater keeps the trigger beep silent while scanning, and stopping the
            // send group keeps averaged points from being sent between scan points.
            AddOutput(start, "Stop", beepUpdaterGroup);
            if (!outputTriggerBuffer) AddOutput(start, "Stop", sendOutGroup);
            AddFeedback(start, Led("EXTERIORBUTTON", -1, -1, -1), id.Led());
            AddOutput(start, "Start", takeScanPointsGroup);
            if (scanMode == 0 || scanMode == 1) {
                // The silent part follows the scan pace: h in mode 0, and the pause from
                // CheckScanTimeStep in mode 1, for example 2 on and 18 off. The distance mode
                // beeps per point sent instead.
                AddFeedback(start, Beep(-1, {{1000, h}, {0, scanBeepPause}}), id.Beeper());
            }
            AddEvent(root, start);
        }
        for (int32_t code : scanStopEvents) {
            ZXmlMessageEvent stop(kProbeControl, GetProbeButtonEventMessage(serial, code));
            // Each action undoes one of the start event, and the light returns to the state set at
            // Ready. An action added to one loop needs its counterpart in the other.
            AddOutput(stop, "Start", beepUpdaterGroup);
            if (!outputTriggerBuffer) AddOutput(stop, "Start", sendOutGroup);
            AddFeedback(stop, Led("EXTERIORBUTTON", 0, 0, 0), id.Led());
            AddOutput(stop, "Stop", takeScanPointsGroup);
            if (scanMode == 0 || scanMode == 1) AddFeedback(stop, BeepOff(), id.Beeper());
            AddEvent(root, stop);
        }
        // True means that the mode uses a send group. It has to be started at Ready, because the
        // timer or the distance trigger only samples it.
        if (AddAerotipScanPointOutput(serial, settings, scanPeriod, refused)) {
            AddOutput(ready, "Start", BuilderId("Aerotip %s Send Scan Point Out Group", s));
        }
        ZXmlUpdateEvent scanTip(BuilderId("Tracked Aerotip %s Tip", s));
        AddOutput(scanTip, "Sample", takeScanPointsGroup);
        AddEvent(root, scanTip);
    } else if (options.beepOnLongPress) {
        // Reached only without scanning.
        AddLongPressBeeps(root, id);
    }

    AddEvent(root, ready);
    AddEvent(root, tip);
    if (!outputTriggerBuffer) {
        const ZXmlValueCondition value(0);
        const ZXmlConstCondition zero(static_cast<int32_t>(0));
        const ZXmlGreaterCondition above(&value, &zero);
        const ZXmlEqualCondition at(&value, &zero);
        // Greater or equal, built from two conditions: an error of exactly 0, where the deviation
        // just reaches the level, still releases the point.
        const ZXmlOrCondition accepted(&above, &at);
        ZXmlConditionEvent release(BuilderId("Aerotip %s Tip Slip Error", s), &accepted);
        // The slip error is computed from the average, so when it updates, the averaged pose is
        // there to be sent. This is the only event that samples the send group here.
        AddOutput(release, "Sample", sendOutGroup);
        AddEvent(root, release);
    }
    if (refused != 0) return Cascade(ZVORNXMLBUILDER_AEROTIPTRIGGERING_SETUPREFUSEDPIECE);
    return 0;
}

// Sets up triggers that work in pairs. The beep value changes with each trigger: at 0 the trigger
// marks the pre-touch point, at 1 it is the touch, which computes the pose and sends it. The scan
// lists are not read, so they cannot cause a refusal.
int ZVornXmlBuilder::TriggerAerotipPreTouch(std::string serial, uint32_t triggerAveraging, int32_t triggerPointDelay_s,
                                            const AerotipTriggerOptions& options, int32_t preTouchDelay_ms)
{
    // The worker hands the scanning lists and the pre-touch delay to both
    // triggering operations; this one sets up no scanning and no delay.
    (void)preTouchDelay_ms;
    if (const int code = CheckAerotipTriggering(serial, triggerAveraging); code != 0) return code;
    AerotipTriggerCounts counts;
    if (const int code = CheckAerotipTriggerCounts(triggerAveraging, triggerPointDelay_s, counts); code != 0) {
        return code;
    }
    if (const int code = CheckAerotipOutputChannels(); code != 0) return code;

    m_triggeredAerotipSerial = serial;
    ZXmlInitialisation& root = *m_pInitialisation;
    const ProbeIds id{serial};
    const char* const s = serial.c_str();
    const std::string pretouchPoint = BuilderId("Aerotip %s Pretouch Point", s);
    const std::string recordPretouch = BuilderId("Record Aerotip %s Pretouch Point", s);
    const std::string recordPretouchGroup = BuilderId("Record Aerotip %s Pretouch Point Group", s);
    const std::string pretouchPosition = BuilderId("Aerotip %s Pretouch3DPos", s);
    const std::string pretouchPositionGroup = BuilderId("Aerotip %s Pretouch3DPosGroup", s);
    const std::string touchPosition = BuilderId("Aerotip %s Touch3DPos", s);
    const std::string touchPositionGroup = BuilderId("Aerotip %s Touch3DPosGroup", s);
    const std::string distanceVector = BuilderId("Aerotip %s PretouchDistanceVector", s);
    const std::string distanceVectorGroup = BuilderId("Aerotip %s PretouchDistanceVectorGroup", s);
    const std::string zAxis = BuilderId("Aerotip %s PretouchZAxis", s);
    const std::string zAxisGroup = BuilderId("Aerotip %s PretouchZAxisGroup", s);
    const std::string makePose = BuilderId("Aerotip %s Pretouch MakePose", s);
    const std::string makePoseGroup = BuilderId("Aerotip %s Pretouch MakePose Group", s);
    const std::string averaged = BuilderId("Averaged Aerotip %s Trigger", s);
    const std::string beepValue = BuilderId("Aerotip %s Beep On Trigger Value", s);
    const std::string sendOutGroup = BuilderId("Send Aerotip %s Trigger Out Group", s);
    int refused = 0;

    AddAerotipTriggerPieces(serial, counts, AerotipTriggerOutput::PretouchPose, refused);

    ZXmlTransitionEvent ready("Initialised", "Ready");
    // The evaluations are started once here and then run when the touch event samples them. The
    // record group of the pre-touch point is left out on purpose, as the pre-touch event starts
    // it.
    for (const std::string& group : {sendOutGroup, BuilderId("Aerotip %s Beep On Trigger Updater Group", s),
                                     BuilderId("Average Aerotip %s Trigger Points Group", s), touchPositionGroup,
                                     pretouchPositionGroup, zAxisGroup, distanceVectorGroup, makePoseGroup}) {
        AddOutput(ready, "Start", group);
    }
    AddFeedback(ready, Led("EXTERIORBUTTON", 0, 0, 0), id.Led());
    ZXmlUpdateEvent tip(BuilderId("Tracked Aerotip %s Tip", s));
    AddOutput(tip, "Sample", BuilderId("Record Aerotip %s Triggers Group", s));

    // No slip alarm is raised and no release condition is added in this variant: the touch event
    // sends the pose whatever the slip error is.
    AddAerotipTriggerEvents(serial, counts, options, {.everyUpdate = false, .slipAlarm = false, .orange = true});
    if (options.beepOnLongPress) AddLongPressBeeps(root, id);
    AddEvent(root, ready);
    AddEvent(root, tip);

    // The pre-touch point: the tip pose from the pre-touch trigger on.
    AddCopyEvaluation(root, recordPretouch, BuilderId("Tracked Aerotip %s Tip", s), recordPretouchGroup, refused);
    AddVariable(root, pretouchPoint, recordPretouch, k6D, 0x12);
    const ZXmlValueCondition value(0);
    const ZXmlConstCondition zero(static_cast<int32_t>(0));
    // Compares with 0, the first half of a pair. The touch event below compares with 1, so exactly
    // one of them answers each change of the beep value.
    const ZXmlEqualCondition preTouchTrigger(&zero, &value);
    ZXmlConditionEvent preTouch(beepValue, &preTouchTrigger);
    AddFeedback(preTouch, Led("ACQUISITION", -1, -1, -1), id.Led());
    // The touch event switches this beep off before it sounds its own.
    AddFeedback(preTouch, Beep(-1, {{0, 100}, {600, 233}}), id.Beeper());
    AddOutput(preTouch, "Start", recordPretouchGroup);
    AddEvent(root, preTouch);

    // The touch: the pose made of the touch position, the line to the
    // pre-touch position and the Z axis of the averaged trigger pose.
    const auto addPosition = [&](const std::string& evaluation, const std::string& pose, const std::string& group,
                                 const std::string& result) {
        // Takes the 3D position out of a 6D pose, since the subtraction and the origin of the made
        // pose need plain positions.
        ZXmlGetPosition position(XFK_EVALUATION, evaluation);
        const ZXmlOperand operand(pose);
        position.SetOperand(&operand);
        AddEvaluation(root, position, group, refused);
        AddVariable(root, result, evaluation, k3D, 0x12);
    };
    addPosition(BuilderId("Aerotip %s Pretouch3DPosEval", s), pretouchPoint, pretouchPositionGroup, pretouchPosition);
    addPosition(BuilderId("Aerotip %s Touch3DPosEval", s), averaged, touchPositionGroup, touchPosition);

    const std::string distanceEvaluation = BuilderId("Aerotip %s PretouchDistanceVectorEval", s);
    ZXmlSubtract3D subtract(XFK_EVALUATION, distanceEvaluation);
    const ZXmlOperand pretouchOperand(pretouchPosition);
    const ZXmlOperand touchOperand(touchPosition);
    // Pre-touch minus touch, so the vector points from the touch back to the pre-touch point. A
    // touch at (0, 0, 0) and a pre-touch at (0, 0, 10) give (0, 0, 10). Swapped operands would
    // turn the line round.
    subtract.SetOperands(&pretouchOperand, &touchOperand);
    AddEvaluation(root, subtract, distanceVectorGroup, refused);
    AddVariable(root, distanceVector, distanceEvaluation, k3D, 0x12);

    const std::string axisEvaluation = BuilderId("Aerotip %s PretouchZAxisEval", s);
    ZXmlGetAxis axis(XFK_EVALUATION, axisEvaluation);
    Note(refused, axis.SetAxis(XAT_Z));
    const ZXmlOperand averagedOperand(averaged);
    axis.SetOperand(&averagedOperand);
    AddEvaluation(root, axis, zAxisGroup, refused);
    AddVariable(root, zAxis, axisEvaluation, k3D, 0x12);

    // The smallest lengths the service's single-precision arithmetic tells
    // from zero: 2 to the power -23.
    const double kSmallestLength = std::ldexp(1.0, -23);
    ZXmlMakePose pose(XFK_EVALUATION, makePose);
    Note(refused, pose.SetOrientation(20));
    // About 1.2e-7. Two triggers at the same place give a line of length 0, which is below this
    // limit.
    Note(refused, pose.SetMinimumLineAndPlaneVectorLength(kSmallestLength));
    // Guards the case where the line and the Z axis are parallel: (0, 0, 10) and (0, 0, 1) have a
    // cross product of 0 and define no plane.
    Note(refused, pose.SetMinimumCrossProductVectorLength(kSmallestLength));
    const ZXmlOperand lineOperand(distanceVector);
    const ZXmlOperand axisOperand(zAxis);
    // The order carries the meaning: first the origin at the touch position, then the line, then
    // the Z axis as the second direction.
    pose.SetOperands(&touchOperand, &lineOperand, &axisOperand);
    AddEvaluation(root, pose, makePoseGroup, refused);
    // The id must match the one AddAerotipTriggerPieces gave as the source of the send copy, or
    // the output would have nothing to read.
    AddVariable(root, BuilderId("Aerotip %s PretouchPose", s), makePose, k6D, 0x11);

    const ZXmlConstCondition one(static_cast<int32_t>(1));
    const ZXmlEqualCondition touchTrigger(&one, &value);
    ZXmlConditionEvent touch(beepValue, &touchTrigger);
    AddFeedback(touch, BeepOff(), id.Beeper());
    AddFeedback(touch, TriggerLed(counts.sequence), id.Led());
    AddFeedback(touch, TriggerBeep(counts.pause, counts.sequence), id.Beeper());
    // The order follows the data: positions and axis first, then the vector between the positions,
    // then the pose, then the copy to the output. Sampled earlier, a step would work with the
    // values of the previous touch.
    for (const std::string& group :
         {touchPositionGroup, pretouchPositionGroup, zAxisGroup, distanceVectorGroup, makePoseGroup, sendOutGroup}) {
        AddOutput(touch, "Sample", group);
    }
    AddFeedback(touch, "19", kMessageFeedback);
    AddEvent(root, touch);

    // Tested once at the end, so one result covers the pieces added by the shared methods and by
    // this one.
    if (refused != 0) return Cascade(ZVORNXMLBUILDER_AEROTIPTRIGGERING_SETUPREFUSEDPIECE);
    return 0;
}
