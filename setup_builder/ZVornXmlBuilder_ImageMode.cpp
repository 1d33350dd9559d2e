// Image mode on single LEDs of one camera: each LED's position, referenced,
// compensated and buffered, is averaged over a window after each trigger and
// streamed on the image output.

#include "setup_builder/ZVornXmlBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "core/Status.h"
#include "setup_builder/Triggers.h"
#include "setup_builder/PositionCorrections.h"
#include "setup_builder/internal/BuilderIds.h"
#include "setup_builder/internal/EventActions.h"
#include "setup_builder/internal/Operations.h"
#include "setup_builder/internal/SetupConstants.h"
#include "setup_builder/internal/StatusEvents.h"
#include "setup_model/ZXmlAction.h"
#include "setup_model/ZXmlCondition.h"
#include "setup_model/ZXmlElement.h"
#include "setup_model/ZXmlEngine.h"
#include "setup_model/ZXmlEventMapping.h"
#include "setup_model/ZXmlFunctionCatalogue.h"
#include "setup_model/ZXmlInitialisation.h"
#include "setup_model/ZXmlOperand.h"

namespace {

// The values are compared with what `GetTriggerType` returns. The distance and time triggers need
// a cycle count; the manual one starts the averaging straight from a message.
enum : int32_t { kManualTrigger = 0, kDistanceTrigger = 1, kTimeTrigger = 2 };

// Elements of the set-up refer to each other by these ids, so a variable, its source and the
// events that watch it must use the same text. The constants keep the uses in this file in step.
const char kTimerValue[] = "Image Mode Averaging Timer Value";
const char kTimer[] = "Image Mode Averaging Timer";
const char kTimerGroup[] = "Image Mode Averaging Timer Group";
const char kCopyFinalGroup[] = "Copy Final Image Mode Led Group";
const char kDistanceGroup[] = "Image Mode Distance Trigger Group";
const char kDistanceCopy[] = "Image Mode Distance Trigger";
const char kDistanceValue[] = "Image Mode Distance Trigger Value";

// The window of positions averaged per trigger: half as many again as must
// be valid, rounded.
uint32_t WindowLength(uint32_t averaging)
{
    // The rounding below would turn 1 into a window of 2, so a single position is handled apart; 0
    // gives 1 as well.
    if (averaging <= 1) return 1;
    // Adding 0.5 before the floor rounds halves up: 3 gives 4.5 and so 5, while 4 gives 6. The
    // largest positive `int` gives 3221225471, which still fits 32 bits unsigned.
    return static_cast<uint32_t>(std::floor(1.5 * averaging + 0.5));
}

// The elements of an LED's chain are made where the root keeps them: a set-up
// of hundreds of LEDs makes thousands.
void AddCopy(ZXmlInitialisation& root, const std::string& id, const std::string& from)
{
    // The copy is made on the heap and its ownership moves to the root, so `copy` is empty once it
    // has been added.
    auto copy = std::make_unique<ZXmlCopy3D>(XFK_OPERATION, id);
    const ZXmlOperand operand(from);
    copy->SetOperand(&operand);
    BestEffort(root.AddOperation(0, std::move(copy)));
}

// The counter of the averaging window: it counts the cycles modulo
// `window` (at least 1).
void AddImageModeTimer(ZXmlInitialisation& root, uint32_t window)
{
    const ZXmlVariable timerValue(kTimerValue, kTimer, k1D, kStandard);
    root.AddVariable(0, &timerValue, 0x40);
    ZXmlCircularIncrement timer(XFK_EVALUATION, kTimer);
    BestEffort(timer.SetModulus(window));
    // The timer's operand is the variable that holds its own result: each evaluation takes the
    // previous count and writes the next. A window of 6 runs through 0 to 5 and then starts again
    // at 0.
    const ZXmlOperand operand(kTimerValue);
    timer.SetOperand(&operand);
    ZXmlEvaluationGroup timerGroup(kTimerGroup, "");
    BestEffort(timerGroup.AddEvaluation(&timer));
    root.AddEvaluationGroup(0, &timerGroup);
}

}  // namespace

// Every refusal returns before the first element is added, so a refused call leaves no half-built
// chain in the set-up. After the checks it builds the counter, one chain per LED and the shared
// averaging group, and then the events that connect them by id.
int ZVornXmlBuilder::DefineImageMode(std::string cameraSerial, const ZImageModeSettings& imageModeSettings,
                                     const std::vector<int>& imageModeLeds, const Vector& workpieceCenter,
                                     int averaging)
{
    if (!IsCameraDefined(cameraSerial)) {
        return Fail(ZVORNXMLBUILDER_DEFINEIMAGEMODE_CAMERANOTDEFINED, ParameterItem("&cameraSerial", cameraSerial));
    }
    if (imageModeLeds.empty()) return Fail(ZVORNXMLBUILDER_DEFINEIMAGEMODE_NOIMAGELEDS);
    if (averaging < 0) {
        return Fail(ZVORNXMLBUILDER_DEFINEIMAGEMODE_NEGATIVEAVERAGING,
                    ParameterItem("&averaging", std::to_string(averaging)));
    }

    // The time and distance triggers count cycles. The cycle period is
    // checked before the division, and the product is taken in 64 bits
    // (32 would wrap above 71 minutes). The camera system takes no period
    // below 1000 us, so the count of a 32-bit time in ms fits 32 bits.
    const int32_t triggerType = imageModeSettings.GetTriggerType();
    // Only the distance and time triggers replace this value and use it; the manual trigger has no
    // delay.
    uint32_t cycles = 1;
    if (triggerType == kDistanceTrigger || triggerType == kTimeTrigger) {
        const bool distance = triggerType == kDistanceTrigger;
        const int32_t time_ms =
            distance ? imageModeSettings.GetDistanceTriggerDelay_ms() : imageModeSettings.GetTriggerTime_ms();
        // This has to come before the cast to 64 bits unsigned, which would turn -1 into an
        // enormous time.
        if (time_ms < 0) {
            return Fail(ZVORNXMLBUILDER_DEFINEIMAGEMODE_NEGATIVETRIGGERTIME,
                        ParameterItem(distance ? "&distanceTriggerDelay_ms" : "&triggerTime_ms",
                                      std::to_string(time_ms)));
        }
        if (m_cyclePeriod == 0) return Fail(ZVORNXMLBUILDER_DEFINEIMAGEMODE_CYCLEPERIODISZERO);
        // Milliseconds become microseconds, and the division rounds down: 10 ms at a period of
        // 3000 us is 10000 / 3000, so 3 cycles.
        const uint64_t count = uint64_t(time_ms) * 1000 / m_cyclePeriod;
        // A time shorter than one cycle still waits for one.
        constexpr uint64_t kMaxCycles = std::numeric_limits<uint32_t>::max();
        // At a period of 3000 us, 2 ms gives a count of 0 and is raised to 1, as is a time of 0
        // ms. The upper bound keeps the narrowing cast from wrapping.
        cycles = count == 0 ? 1 : static_cast<uint32_t>(std::min(count, kMaxCycles));
    }

    // An averaging of 0 is handled like 1: a window of one position, which must be valid.
    const uint32_t minimumValid = averaging == 0 ? 1 : static_cast<uint32_t>(averaging);
    // An averaging of 4 gives a window of 6, so up to two positions in it may be invalid and the
    // average still has its four.
    const uint32_t window = WindowLength(minimumValid);
    const uint32_t cameraIndex = GetCameraIndex(cameraSerial);
    // The pointer refers to the by-value parameter, so `cameraSerial` must not be changed while
    // the chains are being named.
    const char* const camera = cameraSerial.c_str();
    ZXmlInitialisation& root = *m_pInitialisation;
    ZXmlEventMapping* mapping = root.GetEventMapping();

    AddImageModeTimer(root, window);

    // One group holds the averages of all LEDs, so a single "Sample" evaluates them together.
    auto copyFinalGroup = std::make_unique<ZXmlEvaluationGroup>(kCopyFinalGroup, "");
    for (size_t index = 0; index < imageModeLeds.size(); ++index) {
        // The chain is named by the LED's place in the list, its input by
        // the LED's number among all cameras' LEDs.
        const int i = static_cast<int>(index + 1);
        // The trigger events further down build some of these ids again from the same formats. A
        // change to a format here must be made there too.
        const std::string led = BuilderId("Image Mode Led %d", i);
        const std::string transform = BuilderId("Dynamic Reference Image Mode Led %d", i);
        const std::string referenced = BuilderId("Post Dynamic Reference Image Mode Led %d", i);
        const std::string trigger = BuilderId("Trigger Image Mode Led %d", i);
        const std::string triggered = BuilderId("Triggered Image Mode Led %d", i);
        const std::string compensated = BuilderId("Temperature Compensated Image Mode Led %d", i);
        const std::string toBuffer = BuilderId("Copy Compensated Image Mode Led %d To Buffer", i);
        const std::string buffer = BuilderId("Image Mode Led %d Buffer", i);
        const std::string copyFinal = BuilderId("Copy Final Image Mode Led %d", i);
        const std::string final = BuilderId("Final Image Mode Led %d", i);
        const std::string send = BuilderId("Send Image Mode Led %d Out", i);

        AddVariable(root, led, LedInput(cameraIndex, imageModeLeds[index]), k3D, 0x12);
        AddTransformed<ZXmlTransform3D>(root, transform, led,
                                        BuilderId("Dynamic Reference Camera %s Transformation", camera), referenced,
                                        k3D, 0x10);
        AddCopy(root, trigger, referenced);
        AddVariable(root, triggered, trigger, k3D, 0x20);
        // The compensation reads the `triggered` variable and leaves its result under the id
        // `compensated`, which the copy into the buffer then reads.
        DefineWorkpieceCenterCompensation3D(&root, triggered, trigger,
                                            BuilderId("Camera %s Workpiece Scale Factor", camera), compensated,
                                            workpieceCenter, 0);
        AddCopy(root, toBuffer, compensated);
        // The buffer is as long as the averaging length set below; the two must change together.
        AddVariable(root, buffer, toBuffer, k3D, 0x20, window);

        auto average = std::make_unique<ZXmlAverageValid3D>(XFK_EVALUATION, copyFinal);
        BestEffort(average->SetAveragingLength(window));
        BestEffort(average->SetMinimumNumberOfValidElements(minimumValid));
        const ZXmlOperand bufferOperand(buffer);
        average->SetOperand(&bufferOperand);
        // The average now belongs to the group, and `average` must not be used any more.
        BestEffort(copyFinalGroup->AddEvaluation(std::move(average)));

        // The camera marks an LED it could not measure with the status 90.
        AddStatusMessage(root, led, StatusTest::kEquals, 90, "17");

        AddVariable(root, final, copyFinal, k3D, 0x11);
        AddCopy(root, send, final);
        AddPyloOutputChannel(kImageOutGroup, BuilderId("Image Mode Led %d Output", i), send, k3D);
    }
    // The group is handed over only when every LED has added its average. From here on it is
    // addressed by its id, as the pointer has been given away.
    root.AddEvaluationGroup(0, std::move(copyFinalGroup));

    // This event is filled in here but joins the mapping at the very end, because the distance
    // trigger gives it a second group to start.
    ZXmlTransitionEvent start("Initialised", "Ready");
    AddOutput(start, "Start", kCopyFinalGroup);

    {
        // The counter runs from 0 to `window - 1`, so a window of 6 is full at 5. As `window` is
        // at least 1, the subtraction cannot wrap.
        const ZXmlConstCondition last(window - 1);
        const ZXmlValueCondition value(0);
        const ZXmlEqualCondition windowFull(&last, &value);
        // A full window stops the counter and samples the averages, so one trigger gives one
        // average per LED.
        ZXmlConditionEvent timerEvent(kTimerValue, &windowFull);
        AddOutput(timerEvent, "Stop", kTimerGroup);
        AddOutput(timerEvent, "Sample", kCopyFinalGroup);
        mapping->AddEvent(&timerEvent);
    }

    // Every trigger but the command reports each averaging window it starts.
    const auto reportEachWindow = [&] {
        ZXmlUpdateEvent report(kTimerValue);
        AddFeedback(report, "18", kMessageFeedback);
        mapping->AddEvent(&report);
    };
    if (triggerType == kManualTrigger) {
        ZXmlMessageEvent command("Vorn Control", "TAKEIMAGETRIGGER");
        AddOutput(command, "Start", kTimerGroup);
        AddFeedback(command, "18", kMessageFeedback);
        mapping->AddEvent(&command);
    } else if (triggerType == kDistanceTrigger) {
        // The list was checked not to be empty, so the chain of LED 1 exists.
        const std::string watched = BuilderId("Post Dynamic Reference Image Mode Led %d", 1);
        // The trigger samples the distance group, whose copy takes over the position of the
        // watched LED. The delay timer below follows that copied value and starts the averaging
        // counter after `cycles`.
        DefineDistanceTrigger3D(&root, watched, kDistanceGroup, imageModeSettings.GetTriggerDistance_mm(),
                                Vector(0.0, 0.0, 0.0, 1.0), 0, "Sample");
        ZXmlCopy3D copy(XFK_EVALUATION, kDistanceCopy);
        const ZXmlOperand operand(watched);
        copy.SetOperand(&operand);
        ZXmlEvaluationGroup distanceGroup(kDistanceGroup, "");
        BestEffort(distanceGroup.AddEvaluation(&copy));
        root.AddEvaluationGroup(0, &distanceGroup);
        // The group needs its start like the averaging group, and the event has not been added to
        // the mapping yet.
        AddOutput(start, "Start", kDistanceGroup);
        AddVariable(root, kDistanceValue, kDistanceCopy, k3D, 0x40);
        DefineDelayTimer(&root, kDistanceValue, watched, kTimerGroup, cycles, 0, "Start");
        reportEachWindow();
    } else if (triggerType == kTimeTrigger) {
        // The timer is clocked by the last LED of the list, whose place equals the list's size.
        const std::string clock =
            BuilderId("Post Dynamic Reference Image Mode Led %d", static_cast<int>(imageModeLeds.size()));
        AddTimer(&root, clock, kTimerGroup, cycles, 0, "Start");
        reportEachWindow();
    }

    {
        // Each update of the first LED samples the counter's group, which moves the count on by
        // one position.
        ZXmlUpdateEvent clock(BuilderId("Image Mode Led %d", 1));
        AddOutput(clock, "Sample", kTimerGroup);
        mapping->AddEvent(&clock);
    }
    // Only now does the event hold all its outputs, including the one from the distance branch.
    mapping->AddEvent(&start);
    return 0;
}
