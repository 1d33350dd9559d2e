// Image mode with the Aerotip: the nine LEDs of the probe measured one by one,
// each averaged over a trigger buffer that a short button release fills.

#include "core/Status.h"
#include "setup_builder/ZVornXmlBuilder.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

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

}  // namespace

int ZVornXmlBuilder::AerotipImageMode(std::string cameraSerial, std::string probeSerial, int32_t tip,
                                      const ZProbeSettings& probeSettings,
                                      const ZTemperatureSettings& temperatureSettings, uint32_t averaging,
                                      bool leaveOutStatus40)
{
    if (!IsCameraDefined(cameraSerial)) {
        return Fail(ZVORNXMLBUILDER_AEROTIPIMAGEMODE_CAMERANOTDEFINED, ParameterItem("&cameraSerial", cameraSerial));
    }
    if (int refused = RefuseNegativeButtonDelay(probeSettings)) return refused;
    // Older versions computed these in 32 bits and wrapped for huge counts;
    // the buffer length and the beeper time must stay positive 32-bit numbers.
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
        const std::string led = BuilderId("Aerotip %s Image Mode Probe %d Led %d", serial, p, l);
        const std::string lowPass =
            BuilderId("Aerotip %s Image Mode Probe %d Led %d LowPass Turbu Verification", serial, p, l);
        // "LowPas": the service's set-ups have it so.
        const std::string lowPassed =
            BuilderId("Aerotip %s Image Mode Probe %d Led %d LowPas Turbu Verified", serial, p, l);
        const std::string highPass =
            BuilderId("Aerotip %s Image Mode Probe %d Led %d HighPass Turbu Verification", serial, p, l);
        const std::string highPassed =
            BuilderId("Aerotip %s Image Mode Probe %d Led %d HighPass Turbu Verified", serial, p, l);
        const std::string copy =
            BuilderId("Aerotip %s Image Mode Probe %d Led %d Copy To Trigger Buffer", serial, p, l);
        const std::string copyGroup = copy + " Group";
        const std::string buffer = BuilderId("Aerotip %s Image Mode Probe %d Led %d Trigger Buffer", serial, p, l);
        const std::string average =
            BuilderId("Aerotip %s Image Mode Probe %d Led %d Average Trigger Buffer", serial, p, l);
        const std::string averageGroup = average + " Group";
        const std::string averagedTrigger =
            BuilderId("Aerotip %s Image Mode Probe %d Led %d Averaged Trigger", serial, p, l);

        const ZXmlVariable ledVariable(led, LedInput(cameraIndex, 3 * (p - 1) + l), k3D, kStandard);
        root.AddVariable(0, &ledVariable, 0x12);

        // Each switch passes the LED on while the camera's turbulence stays
        // within its limit, else the invalid value.
        AddLimitSwitch<ZXmlSwitch3D>(root, lowPass, BuilderId("Camera %s LowPass TurbuLed Limit", cameraSerial.c_str()),
                                     BuilderId("Camera %s LowPass TurbuLed", cameraSerial.c_str()), led, invalidLed);
        const ZXmlVariable lowPassVariable(lowPassed, lowPass, k3D, kStandard);
        root.AddVariable(0, &lowPassVariable, 0x40);

        AddLimitSwitch<ZXmlSwitch3D>(root, highPass,
                                     BuilderId("Camera %s TurbuLed Magnitude Limit", cameraSerial.c_str()),
                                     BuilderId("Camera %s TurbuLed Magnitude", cameraSerial.c_str()), lowPassed,
                                     invalidLed);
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
        BestEffort(bufferVariable.SetLength(k));
        root.AddVariable(0, &bufferVariable, 0x40);

        ZXmlAverageValid3D averageFunction(XFK_EVALUATION, average);
        BestEffort(averageFunction.SetAveragingLength(k));
        BestEffort(averageFunction.SetMinimumNumberOfValidElements(n));
        const ZXmlOperand bufferOperand(buffer);
        averageFunction.SetOperand(&bufferOperand);
        ZXmlEvaluationGroup averageEvaluation(averageGroup, "");
        BestEffort(averageEvaluation.AddEvaluation(&averageFunction));
        root.AddEvaluationGroup(0, &averageEvaluation);

        const ZXmlVariable averagedVariable(averagedTrigger, average, k3D, kStandard);
        root.AddVariable(0, &averagedVariable, 0x10);
        const ZXmlOperand averagedOperand(averagedTrigger);
        averaged.AddOperand(&averagedOperand);

        ZXmlCopy3D outputCopy(XFK_OPERATION, BuilderId("Aerotip %s Image Mode Output Probe %d Led %d", serial, p, l));
        outputCopy.SetOperand(&bufferOperand);
        BestEffort(root.AddOperation(0, &outputCopy));

        // The channels go out in the order of the camera's LED channels, so
        // each names the copy of the LED with triplet and LED exchanged.
        AddPyloOutputChannel(kImageOutGroup,
                             BuilderId("Aerotip %s Image Mode Probe %d Led %d Output Channel", serial, l, p),
                             BuilderId("Aerotip %s Image Mode Output Probe %d Led %d", serial, l, p), k3D);

        verified.AddOperand(&highPassOperand);
        AddOutput(ready, "Start", averageGroup);

        ZXmlUpdateEvent sample(highPassed);
        AddOutput(sample, "Sample", copyGroup);
        mapping->AddEvent(&sample);

        for (ZXmlMessageEvent& event : takeImage) AddOutput(event, "Start", copyGroup);

        // Full when the k values in the buffer come from k consecutive cycles.
        const ZXmlTimestampCondition newest(0, 0);
        const ZXmlTimestampCondition oldest(k - 1, 0);
        const ZXmlConstCondition span(k - 1);
        const ZXmlSumCondition oldestPlusSpan(&oldest, &span);
        const ZXmlEqualCondition full(&newest, &oldestPlusSpan);
        ZXmlConditionEvent bufferFull(buffer, &full);
        AddOutput(bufferFull, "Stop", copyGroup);
        AddOutput(bufferFull, "Sample", averageGroup);
        mapping->AddEvent(&bufferFull);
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

    // Button 0 and the long presses of buttons 1 to 4 only report to the
    // program; the long presses beep until released.
    enum : int { kShortPressed, kShortReleased, kLongPressed, kLongReleased };
    const auto addButton = [&](int button, int word, const std::string& beepBefore, const std::string& beepAfter) {
        std::string message;
        FormatProbeButtonEvent(probeSerial, button, kButtonEventWords[word], message);
        ZXmlMessageEvent event(kProbeControl, message);
        if (!beepBefore.empty()) AddFeedback(event, beepBefore, beeper);
        AddFeedback(event, std::to_string(4 * button + word), kButtonFeedback);
        if (!beepAfter.empty()) AddFeedback(event, beepAfter, beeper);
        mapping->AddEvent(&event);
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
    return 0;
}
