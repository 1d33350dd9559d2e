// The measured Veliq probe's link to its scanner: the service's static TCP
// interface sends the probe's position as text lines and passes its button
// events on as short commands.

#include "setup_builder/ZVornXmlBuilder.h"

#include <string>

#include "core/Status.h"
#include "setup_builder/ProbeFeedbackTexts.h"
#include "setup_builder/internal/BuilderIds.h"
#include "setup_builder/internal/EventActions.h"
#include "setup_builder/internal/SetupConstants.h"
#include "setup_model/ZXmlChannelGroup.h"
#include "setup_model/ZXmlEventMapping.h"
#include "setup_model/ZXmlFunctionCatalogue.h"
#include "setup_model/ZXmlInitialisation.h"
#include "setup_model/ZXmlOperand.h"
#include "setup_model/ZXmlStaticTCPDevices.h"

namespace {

constexpr int32_t kZyzEuler = 4;

// The scanner's line formats. The "\r\n" in them are the two-character
// escapes, not line ends: the service turns them into CR LF when it formats.
constexpr char kInternalValidFormat[] =
    "T%+012.4f, %+012.4f, %+012.4f, %+.10f, %+.10f, %+.10f;\\r\\n";
constexpr char kExternalValidFormat[] =
    "M%+012.4f, %+012.4f, %+012.4f, %+.10f, %+.10f, %+.10f;\\r\\n";
constexpr char kInternalInvalidFormat[] = "I\\r\\n";
constexpr char kExternalInvalidFormat[] = "V\\r\\n";

// The scanner's commands end with a real CR LF.
constexpr char kFirstButtonPressed[] = "A1\r\n";
constexpr char kFirstButtonReleased[] = "A0\r\n";
constexpr char kOtherButtonPressed[] = "B1\r\n";
constexpr char kOtherButtonReleased[] = "B0\r\n";

}  // namespace

int ZVornXmlBuilder::StreamVeliqProbe(std::string probeSerial, bool useInternalTriggers, int32_t invalidThreshold)
{
    if (m_veliqProbes.count(probeSerial) == 0) {
        return Fail(ZVORNXMLBUILDER_STREAMVELIQPROBE_PROBENOTDEFINED, ParameterItem("&serial", probeSerial));
    }
    ZXmlInitialisation* root = m_pInitialisation.get();
    const char* probe = probeSerial.c_str();
    const std::string outputDevice = BuilderId("VeliqProbe %s Output Device", probe);
    const std::string feedbackDevice = BuilderId("VeliqProbe %s Feedback Device", probe);
    // A second stream would find its devices taken and send every button
    // event twice.
    if (root->GetOutputDeviceGroup()->GetDevice(outputDevice) != nullptr ||
        root->GetFeedbackDeviceGroup()->GetDevice(feedbackDevice) != nullptr) {
        return Fail(ZVORNXMLBUILDER_STREAMVELIQPROBE_ALREADYSTREAMED, ParameterItem("&serial", probeSerial));
    }

    const std::string send = BuilderId("Send VeliqProbe %s Out", probe);
    const std::string led = probeSerial + " Led Feedback";

    {
        ZXmlCopy6D copy(XFK_OPERATION, send);
        const ZXmlOperand position(BuilderId("Post Temperature Compensation VeliqProbe %s Position", probe));
        copy.SetOperand(&position);
        BestEffort(root->AddOperation(kEngine, &copy));
    }

    ZXmlStaticTCPOutputDevice output(outputDevice, 10, invalidThreshold);
    const uint32_t channel = output.AddChannel(k6D, useInternalTriggers ? kInternalValidFormat : kExternalValidFormat,
                                               useInternalTriggers ? kInternalInvalidFormat : kExternalInvalidFormat,
                                               kZyzEuler);
    root->GetOutputDeviceGroup()->AddDevice(output);

    ZXmlFeedbackChannelGroup feedbackGroup("VeliqProbe Feedback Channel Group");
    feedbackGroup.AddChannel(feedbackDevice, static_cast<int32_t>(channel), "VeliqFeedback");
    root->GetFeedbackDeviceGroup()->AddDevice(ZXmlStaticTCPFeedbackDevice(feedbackDevice));

    ZXmlEventMapping* events = root->GetEventMapping();
    events->AddFeedbackChannelGroup(&feedbackGroup);
    // A long press reaches the scanner only when the button is let go.
    for (int button = 0; button <= 4; ++button) {
        for (int word : {0, 1, 3}) {
            std::string message;
            FormatProbeButtonEvent(probeSerial, button, kButtonEventWords[word], message);
            ZXmlMessageEvent event(kProbeControl, message);
            const bool pressed = word == 0;
            if (button != 0) {
                std::string ledCommand;
                FormatLedCommand("ACQUISITION", pressed ? -1 : 0, pressed ? -1 : 0, pressed ? -1 : 0, ledCommand);
                AddFeedback(event, ledCommand, led);
            }
            const char* command = button == 0 ? (pressed ? kFirstButtonPressed : kFirstButtonReleased)
                                              : (pressed ? kOtherButtonPressed : kOtherButtonReleased);
            AddFeedback(event, command, "VeliqFeedback");
            events->AddEvent(&event);
        }
    }

    ZXmlOutputChannelGroup outputGroup("VeliqProbe Output Channel Group");
    outputGroup.AddChannel(outputDevice, static_cast<int32_t>(channel), BuilderId("VeliqProbe %s Output Channel", probe),
                           send);
    root->AddOutputChannelGroup(kEngine, &outputGroup);
    return 0;
}
