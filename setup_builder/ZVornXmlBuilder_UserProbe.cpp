// The user-defined probe: a rigid body with LEDs the user has described in a
// probe model, measured by one camera, tracked and triggered like a probe.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/Status.h"
#include "setup_builder/PositionCorrections.h"
#include "setup_builder/Triggers.h"
#include "setup_builder/ZVornXmlBuilder.h"
#include "setup_builder/internal/BuilderIds.h"
#include "setup_builder/internal/EventActions.h"
#include "setup_builder/internal/MarkerLeds.h"
#include "setup_builder/internal/Operations.h"
#include "setup_builder/internal/SetupConstants.h"
#include "setup_builder/internal/StatusEvents.h"
#include "setup_model/ZXmlChannelGroup.h"
#include "setup_model/ZXmlCondition.h"
#include "setup_model/ZXmlElement.h"
#include "setup_model/ZXmlEngine.h"
#include "setup_model/ZXmlEventMapping.h"
#include "setup_model/ZXmlFunctionCatalogue.h"
#include "setup_model/ZXmlInitialisation.h"
#include "setup_model/ZXmlPyloDevices.h"
#include "setup_model/ZXmlRegister.h"
#include "setup_model/ZXmlValue.h"

namespace {

// The counters and the conditions on them take 31-bit counts (the
// conditions write their constants as signed 32-bit numbers).
constexpr int64_t kMaxCount = std::numeric_limits<int32_t>::max();

// A group of its own holding one evaluation, added to engine 0.
void AddEvaluationGroup(ZXmlInitialisation& root, const std::string& groupId, const ZXmlFunction& evaluation)
{
    ZXmlEvaluationGroup group(groupId, "");
    BestEffort(group.AddEvaluation(&evaluation));
    root.AddEvaluationGroup(0, &group);
}

// A Copy6D evaluation of `from` alone in the group "<id> Group".
void AddCopyGroup(ZXmlInitialisation& root, const std::string& groupId, const std::string& id, const std::string& from)
{
    ZXmlCopy6D copy(XFK_EVALUATION, id);
    const ZXmlOperand operand(from);
    copy.SetOperand(&operand);
    AddEvaluationGroup(root, groupId, copy);
}

// The pose chain of a user probe read from its LED `inputs` (at least 3,
// one per marker): registration, dynamic reference, turbulence checks, the
// camera's jump and the workpiece temperature about the centre. Returns the
// id of the compensated pose.
std::string AddUserProbePose(ZXmlInitialisation& root, const char* p, const char* c,
                             const std::vector<std::string>& inputs, const VectorArray& markers,
                             double maxResidualError, const Vector& workpieceCenter)
{
    const std::string invalidPose = BuilderId("User Probe %s Invalid Position", p);
    const ZXmlValue6D invalidValue(Frame(), 0.0, kInvalidStatus);
    const ZXmlConstant invalidConstant(invalidPose, inputs[0], &invalidValue);
    root.AddConstant(0, &invalidConstant);

    ZXmlOperandList positions;
    ZXmlOperandList model;
    AddMarkerLeds(root, BuilderId("User Probe %s", p), inputs, markers, "", positions, model);

    const std::string mapping = BuilderId("Find User Probe %s Mapping", p);
    const ZXmlRegisterPose registration =
        MarkerRegistration(root, mapping, BuilderId("User Probe %s Max Mapping Residual", p), maxResidualError,
                           inputs[0], positions, model, static_cast<uint32_t>(inputs.size()));
    BestEffort(root.AddOperation(0, &registration));
    const std::string position = BuilderId("User Probe %s Position", p);
    AddVariable(root, position, mapping, k6D, 0x10);

    const std::string dynamicReference = BuilderId("Dynamic Reference User Probe %s", p);
    const std::string referenced = BuilderId("Dynamic Referenced User Probe %s", p);
    AddTransformed<ZXmlTransform6D>(root, dynamicReference, position,
                                    BuilderId("Dynamic Reference Camera %s Transformation", c), referenced, k6D, 0x40);

    const std::string lowPass = BuilderId("LowPass Turbu Verification User Probe %s", p);
    AddLimitSwitch<ZXmlSwitch6D>(root, lowPass, BuilderId("Camera %s LowPass TurbuLed Limit", c),
                                 BuilderId("Camera %s LowPass TurbuLed", c), referenced, invalidPose);
    const std::string lowPassVerified = BuilderId("LowPass Turbu Verified User Probe %s", p);
    AddVariable(root, lowPassVerified, lowPass, k6D, 0x40);

    const std::string highPass = BuilderId("HighPass Turbu Verification User Probe %s", p);
    AddLimitSwitch<ZXmlSwitch6D>(root, highPass, BuilderId("Camera %s TurbuLed Magnitude Limit", c),
                                 BuilderId("Camera %s TurbuLed Magnitude", c), lowPassVerified, invalidPose);
    // "TurbeLed": the id as the service's set-ups have always named it.
    const std::string verified = BuilderId("TurbeLed Verified User Probe %s", p);
    AddVariable(root, verified, highPass, k6D, 0x40);

    // The camera's jump, then the workpiece temperature about the centre.
    const std::string postJump = BuilderId("Post Jump User Probe %s", p);
    AddJumpTransform(&root, verified, BuilderId("Camera %s Jump Transformation", c), postJump, 0);
    const std::string compensated = BuilderId("Post Temperature Compensation User Probe %s", p);
    AddWorkpieceTemperatureCompensation(&root, postJump, highPass, BuilderId("Camera %s Workpiece Scale Factor", c),
                                        compensated, workpieceCenter, 0);
    return compensated;
}

// What triggering a user probe adds and later steps name.
struct UserProbeTrigger {
    std::string buffer;
    std::string average;
    std::string triggered;
};

// Triggering: TAKETRIGGER lets the poses into the buffer (directly, or
// through the delaying point when `delayCycles` is above 0); the trigger
// timer averages the buffer once it holds `bufferLength` poses, of which
// `minimumValid` must be valid (both at least 1; the caller checks).
UserProbeTrigger AddUserProbeTrigger(ZXmlInitialisation& root, const char* p, const std::string& compensated,
                                     uint32_t minimumValid, uint32_t bufferLength, int64_t delayCycles)
{
    const bool delayed = delayCycles > 0;
    const std::string trigger = BuilderId("Trigger User Probe %s", p);
    const std::string triggerGroup = trigger + " Group";
    AddCopyGroup(root, triggerGroup, trigger, compensated);

    const std::string buffer = BuilderId("User Probe %s Trigger Buffer", p);
    const std::string delaying = BuilderId("User Probe %s Trigger Point For Delaying", p);
    const std::string delayCopy = BuilderId("User Probe %s Trigger Point Delay Copy", p);
    const std::string delayCopyGroup = delayCopy + " Group";
    if (!delayed) {
        AddVariable(root, buffer, trigger, k6D, 0x10, bufferLength);
    } else {
        // The delaying point receives each triggered pose from the trigger
        // copy; older set-ups named the copy's group here, which feeds nothing.
        AddVariable(root, delaying, trigger, k6D, 0x40);
        AddCopyGroup(root, delayCopyGroup, delayCopy, delaying);
        AddVariable(root, buffer, delayCopy, k6D, 0x10, bufferLength);

        const ZXmlValueCondition value(0);
        const ZXmlConstCondition lastCycle(static_cast<uint32_t>(delayCycles - 1));
        const ZXmlEqualCondition elapsed(&value, &lastCycle);
        ZXmlConditionEvent startCopy("", &elapsed);
        AddOutput(startCopy, "Start", delayCopyGroup);
        AddTimerWithEvents(&root, delayCopy, BuilderId("User Probe %s Trigger Delay Timer", p), 1, &startCopy,
                           static_cast<uint32_t>(delayCycles), 0);
    }

    const std::string average = BuilderId("Average User Probe %s Trigger Buffer", p);
    const std::string averageGroup = average + " Group";
    ZXmlAverageValid6D averaging(XFK_EVALUATION, average);
    BestEffort(averaging.SetAveragingLength(bufferLength));
    BestEffort(averaging.SetMinimumNumberOfValidElements(minimumValid));
    const ZXmlOperand bufferOperand(buffer);
    averaging.SetOperand(&bufferOperand);
    AddEvaluationGroup(root, averageGroup, averaging);

    const std::string triggered = BuilderId("Triggered User Probe %s", p);
    AddVariable(root, triggered, trigger, k6D, 0x11);

    ZXmlTransitionEvent ready("Initialised", "Ready");
    AddOutput(ready, "Start", averageGroup);
    AddEvent(root, ready);

    ZXmlMessageEvent takeTrigger("Vorn Control", "TAKETRIGGER");
    AddOutput(takeTrigger, "Start", triggerGroup);
    AddEvent(root, takeTrigger);

    ZXmlUpdateEvent poseUpdated(compensated);
    AddOutput(poseUpdated, "Sample", triggerGroup);
    AddEvent(root, poseUpdated);

    if (delayed) {
        ZXmlUpdateEvent pointUpdated(delaying);
        AddOutput(pointUpdated, "Sample", delayCopyGroup);
        AddEvent(root, pointUpdated);
    }

    {
        const ZXmlValueCondition value(0);
        const ZXmlConstCondition lastPose(static_cast<uint32_t>(bufferLength - 1));
        const ZXmlEqualCondition full(&value, &lastPose);
        ZXmlConditionEvent bufferFull("", &full);
        if (delayed) AddOutput(bufferFull, "Stop", delayCopyGroup);
        AddOutput(bufferFull, "Stop", triggerGroup);
        AddOutput(bufferFull, "Sample", averageGroup);
        AddTimerWithEvents(&root, buffer, BuilderId("User Probe %s Trigger Timer", p), 1, &bufferFull, bufferLength,
                           0);
    }

    return {buffer, average, triggered};
}

// Feedback for the measurement worker on the buffer and the pose status.
void AddUserProbeFeedback(ZXmlInitialisation& root, const std::string& compensated, const UserProbeTrigger& trigger)
{
    const std::string messages = kMessageFeedback;
    ZXmlUpdateEvent bufferUpdated(trigger.buffer);
    AddFeedback(bufferUpdated, "20", messages);
    AddEvent(root, bufferUpdated);

    struct StatusFeedback {
        int32_t status;
        const char* message;
    };
    for (const StatusFeedback& row : {StatusFeedback{280, "22"}, StatusFeedback{250, "23"}, StatusFeedback{230, "24"},
                                      StatusFeedback{210, "23"}, StatusFeedback{220, "24"}, StatusFeedback{200, "26"},
                                      StatusFeedback{kInvalidStatus, "22"}, StatusFeedback{22222, "22"}}) {
        AddStatusMessage(root, compensated, StatusTest::kEquals, row.status, row.message);
    }

    AddStatusMessage(root, trigger.triggered, StatusTest::kAbove, 100, "21");
}

} // namespace

std::string ZVornXmlBuilder::LedInput(uint32_t cameraIndex, int64_t ledNumber) const
{
    const int64_t channel = ledNumber + static_cast<int64_t>(cameraIndex) * m_numberOfLeds;
    return "Led " + std::to_string(channel) + " in";
}

void ZVornXmlBuilder::AddPyloOutputChannel(uint32_t groupNumber, const std::string& id, const std::string& source,
                                           uint32_t valueType)
{
    ZXmlInitialisation& root = *m_pInitialisation;
    // Every document gets the device and the five output channel groups
    // when it is started; nothing else removes them.
    auto* device = dynamic_cast<ZXmlPyloOutputDevice*>(root.GetOutputDeviceGroup()->GetDevice(kPyloOutput));
    ZXmlOutputChannelGroup* group = root.GetOutputChannelGroup(0, groupNumber);
    if (device == nullptr || group == nullptr) return;
    uint32_t number = 0;
    // A group the device lacks adds no channel; the output channel still
    // takes the number the device reports, as the service's peers expect.
    BestEffort(device->CreateOutputChannel(valueType, number, groupNumber));
    group->AddChannel(kPyloOutput, static_cast<int32_t>(number), id, source);
}

int ZVornXmlBuilder::DefineUserProbe(std::string cameraSerial, std::string probeName, int32_t triggerAveraging,
                                     int32_t triggerPointDelay, const VectorArray& markers,
                                     const std::vector<int32_t>& ledNumbers, double maxResidualError,
                                     const Vector& workpieceCenter)
{
    if (!IsCameraDefined(cameraSerial)) {
        return Fail(ZVORNXMLBUILDER_DEFINEUSERPROBE_CAMERANOTDEFINED, ParameterItem("&cameraSerial", cameraSerial));
    }
    // An averaging of 0 reads as 1, as image mode reads it, never as a
    // buffer of none. The buffer is half as long again.
    if (triggerAveraging < 0 || (int64_t{triggerAveraging} * 3) / 2 > kMaxCount) {
        return Fail(ZVORNXMLBUILDER_DEFINEUSERPROBE_INVALIDTRIGGERAVERAGING,
                    ParameterItem("&triggerAveraging", std::to_string(triggerAveraging)));
    }
    const size_t markerCount = static_cast<size_t>(markers.GetCount());
    bool modelMatches = markerCount >= 3 && ledNumbers.size() == markerCount;
    for (const int32_t led : ledNumbers) modelMatches = modelMatches && led >= 1 && uint32_t(led) <= m_numberOfLeds;
    if (!modelMatches) {
        return Fail(ZVORNXMLBUILDER_DEFINEUSERPROBE_INVALIDMODEL,
                    ParameterItem("&numberOfLeds", std::to_string(m_numberOfLeds)) + "," +
                        ParameterItem("&numberOfMarkers", std::to_string(markerCount)) + "," +
                        ParameterItem("&numberOfLedNumbers", std::to_string(ledNumbers.size())));
    }
    // A delay below 0 means no delay, and no delay chain is built for it.
    const bool delayed = triggerPointDelay > 0;
    int64_t delayCycles = 0;
    if (delayed) {
        // No cycle period (cameras of a former document), or a delay shorter
        // than one cycle or longer than a counter holds.
        if (m_cyclePeriod != 0) delayCycles = int64_t{triggerPointDelay} * 1000000 / m_cyclePeriod;
        if (delayCycles < 1 || delayCycles > kMaxCount) {
            return Fail(ZVORNXMLBUILDER_DEFINEUSERPROBE_INVALIDTRIGGERPOINTDELAY,
                        ParameterItem("&triggerPointDelay", std::to_string(triggerPointDelay)) + "," +
                            ParameterItem("&cyclePeriod", std::to_string(m_cyclePeriod)));
        }
    }
    const uint32_t minimumValid = triggerAveraging == 0 ? 1u : static_cast<uint32_t>(triggerAveraging);
    const auto bufferLength = static_cast<uint32_t>((int64_t{minimumValid} * 3) / 2);

    ZXmlInitialisation& root = *m_pInitialisation;
    const uint32_t cameraIndex = GetCameraIndex(cameraSerial);
    const char* const p = probeName.c_str();
    const char* const c = cameraSerial.c_str();
    root.GetEventMapping();

    std::vector<std::string> inputs;
    for (size_t i = 0; i < markerCount; ++i) inputs.push_back(LedInput(cameraIndex, ledNumbers[i]));
    const std::string compensated = AddUserProbePose(root, p, c, inputs, markers, maxResidualError, workpieceCenter);

    // Tracking: every compensated pose goes out on the tracking output.
    const std::string track = BuilderId("Track User Probe %s", p);
    ZXmlCopy6D tracking(XFK_OPERATION, track);
    const ZXmlOperand compensatedOperand(compensated);
    tracking.SetOperand(&compensatedOperand);
    BestEffort(root.AddOperation(0, &tracking));
    AddPyloOutputChannel(1, BuilderId("User Probe %s Tracking Output", p), track, k6D);

    const UserProbeTrigger trigger =
        AddUserProbeTrigger(root, p, compensated, minimumValid, bufferLength, delayed ? delayCycles : 0);
    AddPyloOutputChannel(0, BuilderId("User Probe %s Trigger Output", p), trigger.average, k6D);
    AddUserProbeFeedback(root, compensated, trigger);
    return 0;
}
