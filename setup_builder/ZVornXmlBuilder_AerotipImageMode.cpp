// Image mode with the Aerotip: the nine LEDs of the probe measured one by one,
// each averaged over a trigger buffer that a short button release fills.

#include "setup_builder/ZVornXmlBuilder.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/Status.h"
#include "setup_builder/ProbeFeedbackTexts.h"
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
#include "setup_model/ZXmlValue.h"

namespace {

constexpr int kLedsOfAerotip = 9;

// The controller's mark of a value it accepted with reservations; a status
// above it marks a value it refused.
constexpr int32_t kReservedStatus = 40;

// What image mode shares among the nine LEDs of an Aerotip: the ids, the
// invalid LED value, and the trigger buffer's length and the number of valid
// values its average needs (both at least 1; the caller checks).
struct ImageModeBuffers {
    const char* serial;
    const char* camera;
    std::string invalidLed;
    uint32_t length;
    uint32_t minimumValid;
};

// The ids of one LED's chain that the caller hangs further pieces on.
struct ImageModeLed {
    std::string highPassed;
    std::string copyGroup;
    std::string averageGroup;
    std::string averagedTrigger;
};

// The chain of LED l of triplet p, read from `input`: the turbulence checks,
// the trigger buffer, its average, the copy to the output and the events
// that fill the buffer and average it once it holds consecutive cycles.
ImageModeLed AddImageModeLed(ZXmlInitialisation& root, const ImageModeBuffers& buffers, int p, int l,
                             const std::string& input)
{
    const char* const s = buffers.serial;
    const std::string led = BuilderId("Aerotip %s Image Mode Probe %d Led %d", s, p, l);
    const std::string lowPass = BuilderId("Aerotip %s Image Mode Probe %d Led %d LowPass Turbu Verification", s, p, l);
    // "LowPas": the service's set-ups have it so.
    const std::string lowPassed = BuilderId("Aerotip %s Image Mode Probe %d Led %d LowPas Turbu Verified", s, p, l);
    const std::string highPass =
        BuilderId("Aerotip %s Image Mode Probe %d Led %d HighPass Turbu Verification", s, p, l);
    const std::string highPassed = BuilderId("Aerotip %s Image Mode Probe %d Led %d HighPass Turbu Verified", s, p, l);
    const std::string copy = BuilderId("Aerotip %s Image Mode Probe %d Led %d Copy To Trigger Buffer", s, p, l);
    const std::string copyGroup = copy + " Group";
    const std::string buffer = BuilderId("Aerotip %s Image Mode Probe %d Led %d Trigger Buffer", s, p, l);
    const std::string average = BuilderId("Aerotip %s Image Mode Probe %d Led %d Average Trigger Buffer", s, p, l);
    const std::string averageGroup = average + " Group";
    const std::string averagedTrigger = BuilderId("Aerotip %s Image Mode Probe %d Led %d Averaged Trigger", s, p, l);

    const ZXmlVariable ledVariable(led, input, k3D, kStandard);
    root.AddVariable(0, &ledVariable, 0x12);

    // Each switch passes the LED on while the camera's turbulence stays
    // within its limit, else the invalid value.
    AddLimitSwitch<ZXmlSwitch3D>(root, lowPass, BuilderId("Camera %s LowPass TurbuLed Limit", buffers.camera),
                                 BuilderId("Camera %s LowPass TurbuLed", buffers.camera), led, buffers.invalidLed);
    const ZXmlVariable lowPassVariable(lowPassed, lowPass, k3D, kStandard);
    root.AddVariable(0, &lowPassVariable, 0x40);

    AddLimitSwitch<ZXmlSwitch3D>(root, highPass, BuilderId("Camera %s TurbuLed Magnitude Limit", buffers.camera),
                                 BuilderId("Camera %s TurbuLed Magnitude", buffers.camera), lowPassed,
                                 buffers.invalidLed);
    const ZXmlVariable highPassVariable(highPassed, highPass, k3D, kStandard);
    root.AddVariable(0, &highPassVariable, 0x20);

    ZXmlCopy3D copyFunction(XFK_EVALUATION, copy);
    const ZXmlOperand highPassOperand(highPassed);
    copyFunction.SetOperand(&highPassOperand);
    ZXmlEvaluationGroup copyEvaluation(copyGroup, "");
    BestEffort(copyEvaluation.AddEvaluation(&copyFunction));
    root.AddEvaluationGroup(0, &copyEvaluation);

    // k is at least 1 and n at least 1 (checked above): the model takes them.
    ZXmlVariable bufferVariable(buffer, copy, k3D, kStandard);
    BestEffort(bufferVariable.SetLength(buffers.length));
    root.AddVariable(0, &bufferVariable, 0x40);

    ZXmlAverageValid3D averageFunction(XFK_EVALUATION, average);
    BestEffort(averageFunction.SetAveragingLength(buffers.length));
    BestEffort(averageFunction.SetMinimumNumberOfValidElements(buffers.minimumValid));
    const ZXmlOperand bufferOperand(buffer);
    averageFunction.SetOperand(&bufferOperand);
    ZXmlEvaluationGroup averageEvaluation(averageGroup, "");
    BestEffort(averageEvaluation.AddEvaluation(&averageFunction));
    root.AddEvaluationGroup(0, &averageEvaluation);

    const ZXmlVariable averagedVariable(averagedTrigger, average, k3D, kStandard);
    root.AddVariable(0, &averagedVariable, 0x10);

    ZXmlCopy3D outputCopy(XFK_OPERATION, BuilderId("Aerotip %s Image Mode Output Probe %d Led %d", s, p, l));
    outputCopy.SetOperand(&bufferOperand);
    BestEffort(root.AddOperation(0, &outputCopy));

    ZXmlUpdateEvent sample(highPassed);
    AddOutput(sample, "Sample", copyGroup);
    AddEvent(root, sample);

    // Full when the k values in the buffer come from k consecutive cycles.
    const ZXmlTimestampCondition newest(0, 0);
    const ZXmlTimestampCondition oldest(buffers.length - 1, 0);
    const ZXmlConstCondition span(buffers.length - 1);
    const ZXmlSumCondition oldestPlusSpan(&oldest, &span);
    const ZXmlEqualCondition full(&newest, &oldestPlusSpan);
    ZXmlConditionEvent bufferFull(buffer, &full);
    AddOutput(bufferFull, "Stop", copyGroup);
    AddOutput(bufferFull, "Sample", averageGroup);
    AddEvent(root, bufferFull);
    return {highPassed, copyGroup, averageGroup, averagedTrigger};
}

// Button 0 and the long presses of buttons 1 to 4 only report to the
// program; the long presses beep until released.
void AddImageModeButtonEvents(ZXmlInitialisation& root, const std::string& probeSerial)
{
    const std::string beeper = probeSerial + " Beeper Feedback";
    enum : int { kShortPressed, kShortReleased, kLongPressed, kLongReleased };
    const auto addButton = [&root, &probeSerial, &beeper](int button, int word, const std::string& beepBefore,
                                                          const std::string& beepAfter) {
        std::string message;
        FormatProbeButtonEvent(probeSerial, button, kButtonEventWords[word], message);
        ZXmlMessageEvent event(kProbeControl, message);
        if (!beepBefore.empty()) AddFeedback(event, beepBefore, beeper);
        AddFeedback(event, std::to_string(4 * button + word), kButtonFeedback);
        if (!beepAfter.empty()) AddFeedback(event, beepAfter, beeper);
        AddEvent(root, event);
    };
    addButton(0, kLongPressed, "", "");
    addButton(0, kLongReleased, "", "");
    addButton(0, kShortPressed, "", "");
    std::string beep;
    FormatBeepSequence(440, {{500, 200}, {1000, 200}}, beep);
    addButton(0, kShortReleased, beep, "");
    FormatContinuousBeep(800, beep);
    for (int button = 1; button <= 4; ++button) addButton(button, kLongPressed, "", beep);
    FormatBeepOff(beep);
    for (int button = 1; button <= 4; ++button) addButton(button, kLongReleased, "", beep);
}

}  // namespace

int ZVornXmlBuilder::AerotipImageMode(std::string cameraSerial, std::string probeSerial, int32_t tip,
                                      const ZProbeSettings& probeSettings,
                                      const ZTemperatureSettings& temperatureSettings, uint32_t averaging,
                                      bool leaveOutStatus40)
{
    if (!IsCameraDefined(cameraSerial)) {
        return Fail(ZVORNXMLBUILDER_AEROTIPIMAGEMODE_CAMERANOTDEFINED, ParameterItem("&cameraSerial", cameraSerial));
    }
    if (int refused = RefuseCameraOfTooFewLeds(cameraSerial)) return refused;
    if (int refused = RefuseNegativeButtonDelay(probeSettings)) return refused;
    // Computed in 64 bits, never wrapped for huge counts; the buffer length
    // and the beeper time must stay positive 32-bit numbers.
    const uint64_t minimumValid = averaging == 0 ? 1 : averaging;
    const uint64_t bufferLength = minimumValid * 3 / 2;
    const uint64_t acquisition_ms = uint64_t{m_cyclePeriod} * bufferLength / 1000;
    constexpr uint64_t kLimit = std::numeric_limits<int32_t>::max();
    if (bufferLength > kLimit || acquisition_ms > kLimit) {
        return Fail(ZVORNXMLBUILDER_AEROTIPIMAGEMODE_AVERAGINGTOOLARGE,
                    ParameterItem("&averaging", std::to_string(averaging)));
    }
    const auto k = static_cast<uint32_t>(bufferLength);
    const auto n = static_cast<uint32_t>(minimumValid);
    const auto t = static_cast<int>(acquisition_ms);

    ZXmlInitialisation& root = *m_pInitialisation;
    const char* const serial = probeSerial.c_str();
    const std::string triColor = probeSerial + " TriColor Led Feedback";
    const std::string ledChannel = probeSerial + " Led Feedback";
    const std::string beeper = probeSerial + " Beeper Feedback";
    const std::string invalidLed = BuilderId("Aerotip %s Image Mode Invalid Led", serial);
    const std::string verification = BuilderId("Aerotip %s Image Mode Led Verification", serial);
    const std::string combined = BuilderId("Combined Aerotip %s Averaged Triggers", serial);
    const std::string orangeOrRed = probeSettings.GetAllowOrangeMeasurements() ? "ORANGE" : "RED";

    AddProbeControlDeviceOnce();
    const bool described = DescribeAerotipOnce(probeSerial, tip, probeSettings, temperatureSettings);
    const auto probeNumber = static_cast<uint32_t>(m_aerotipProbes.size());
    m_aerotipProbes[probeSerial] = probeSettings;
    m_aerotipProbeCameras[probeSerial] = cameraSerial;
    const uint32_t cameraIndex = GetCameraIndex(cameraSerial);
    const ImageModeBuffers buffers{serial, cameraSerial.c_str(), invalidLed, k, n};

    const ZXmlValue3D invalid(Vector(0.0, 0.0, 0.0, 1.0), 0.0, 32767);
    const ZXmlConstant invalidConstant(invalidLed, "time-in", &invalid);
    root.AddConstant(0, &invalidConstant);

    ZXmlEventMapping* mapping = root.GetEventMapping();
    ZXmlTransitionEvent ready("Initialised", "Ready");
    if (!described) AddProbeFeedbackChannels(probeSerial, probeNumber);

    // A short release of buttons 1 to 4 takes the images, with a beep and the
    // acquisition LED for as long as the buffers take to fill.
    std::vector<ZXmlMessageEvent> takeImage;
    takeImage.reserve(4);
    for (int button = 1; button <= 4; ++button) {
        std::string message;
        FormatProbeButtonEvent(probeSerial, button, "SHORTRELEASED", message);
        ZXmlMessageEvent& event = takeImage.emplace_back(kProbeControl, message);
        AddFeedback(event, std::to_string(4 * button + 1), kButtonFeedback);
        FormatBeepSequence(t, {{1500, t}}, message);
        AddFeedback(event, message, beeper);
    }
    for (ZXmlMessageEvent& event : takeImage) {
        std::string led;
        FormatLedCommand("ACQUISITION", t, t, t, led);
        AddFeedback(event, led, ledChannel);
    }

    AddStatusFeedback(root, verification, StatusTest::kAbove, kReservedStatus,
                      {{"8", kMessageFeedback}, {"RED", triColor}});
    if (!leaveOutStatus40) {
        AddStatusFeedback(root, verification, StatusTest::kEquals, kReservedStatus,
                          {{"6", kMessageFeedback}, {orangeOrRed, triColor}});
    }

    ZXmlOperandList averaged;
    ZXmlOperandList verified;
    for (int i = 0; i < kLedsOfAerotip; ++i) {
        const int p = i % 3 + 1;
        const int l = i / 3 + 1;
        const ImageModeLed led = AddImageModeLed(root, buffers, p, l, LedInput(cameraIndex, 3 * (p - 1) + l));
        const ZXmlOperand averagedOperand(led.averagedTrigger);
        averaged.AddOperand(&averagedOperand);
        // The channels go out in the order of the camera's LED channels, so
        // each names the copy of the LED with triplet and LED exchanged.
        AddPyloOutputChannel(kImageOutGroup,
                             BuilderId("Aerotip %s Image Mode Probe %d Led %d Output Channel", serial, l, p),
                             BuilderId("Aerotip %s Image Mode Output Probe %d Led %d", serial, l, p), k3D);
        const ZXmlOperand highPassOperand(led.highPassed);
        verified.AddOperand(&highPassOperand);
        AddOutput(ready, "Start", led.averageGroup);
        for (ZXmlMessageEvent& event : takeImage) AddOutput(event, "Start", led.copyGroup);
    }

    mapping->AddEvent(&ready);

    const std::string combine = BuilderId("Combine Aerotip %s Averaged Triggers", serial);
    ZXmlAdd3D combineFunction(XFK_OPERATION, combine);
    BestEffort(combineFunction.SetNumberOfOperands(kLedsOfAerotip));
    combineFunction.SetOperands(&averaged);
    BestEffort(root.AddOperation(0, &combineFunction));
    const ZXmlVariable combinedVariable(combined, combine, k3D, kStandard);
    root.AddVariable(0, &combinedVariable, 0x40);

    {
        std::string ledText;
        FormatLedCommand("ACQUISITION", 1800, 300, 210, ledText);
        std::string beepText;
        FormatBeepSequence(1800, {{2000, 210}, {0, 90}, {2000, 210}, {0, 90}, {2000, 210}, {0, 90}, {2000, 210},
                                  {0, 90}, {2000, 210}, {0, 90}},
                           beepText);
        AddStatusFeedback(root, combined, StatusTest::kAbove, kReservedStatus,
                          {{ledText, ledChannel}, {beepText, beeper}});
    }
    if (!leaveOutStatus40) {
        AddStatusFeedback(root, combined, StatusTest::kEquals, kReservedStatus,
                          {{"6", kMessageFeedback}, {orangeOrRed, triColor}});
    }
    AddProbeActivationEvents(probeSerial);
    for (const ZXmlMessageEvent& event : takeImage) mapping->AddEvent(&event);

    const std::string verify = BuilderId("Verify Aerotip %s Image Mode Leds", serial);
    ZXmlAdd3D verifyFunction(XFK_OPERATION, verify);
    BestEffort(verifyFunction.SetNumberOfOperands(kLedsOfAerotip));
    verifyFunction.SetOperands(&verified);
    BestEffort(root.AddOperation(0, &verifyFunction));
    const ZXmlVariable verificationVariable(verification, verify, k3D, kStandard);
    root.AddVariable(0, &verificationVariable, 0x10);

    AddImageModeButtonEvents(root, probeSerial);
    return 0;
}
