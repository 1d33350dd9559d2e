// Exclusive scanning: the tracked Aerotip as a hand-held scanner whose
// buttons 1-4 toggle scanning; no trigger points are taken.

#include "setup_builder/ZVornXmlBuilder.h"
#include "setup_builder/internal/AerotipTrigger.h"
#include "setup_builder/internal/BuilderIds.h"
#include "setup_builder/internal/Operations.h"
#include "setup_model/ZXmlCondition.h"

using namespace aerotip_trigger;

// Builds a switch out of events: a short button release samples the toggle group, the toggler
// changes, and its new value starts or stops the group that copies the tip into the scanned point.
// The checks that return early all come before the first change of state; after them a refused
// piece is only counted and reported at the end.
int ZVornXmlBuilder::ExclusiveScanningAerotip(std::string serial)
{
    if (m_exclusiveScanningDefined) {
        return Fail(ZVORNXMLBUILDER_EXCLUSIVESCANNINGAEROTIP_EXCLUSIVESCANNINGISALREADYDEFINED);
    }
    if (!m_triggeredAerotipSerial.empty()) {
        return Fail(ZVORNXMLBUILDER_EXCLUSIVESCANNINGAEROTIP_AEROTIPTRIGGERINGISENABLED);
    }
    const auto probe = m_aerotipProbes.find(serial);
    if (probe == m_aerotipProbes.end()) {
        return Fail(ZVORNXMLBUIDLER_EXCLUSIVESCANNINGAEROTIP_AEROTIPNOTDEFINED, ParameterItem("&serial", serial));
    }
    const ZProbeSettings& settings = probe->second;
    const int32_t mode = settings.GetScanTriggerMode();
    // h is half of c, rounded up: a cycle period of 5000 gives c = 5 and h = 3. Outside mode 1 the
    // period stays 1 and the beep's pause stays h.
    const int32_t c = static_cast<int32_t>(m_cyclePeriod / 1000);
    const int32_t h = (c + 1) / 2;
    uint32_t period = 1;
    int32_t beepPause = h;
    // Only the time step divides by the cycle period.
    if (mode == 1) {
        if (const int code = CheckScanTimeStep(settings.GetScanTimeStep_ms(), period, beepPause); code != 0) {
            return code;
        }
    }
    if (const int code = CheckAerotipOutputChannels(); code != 0) return code;

    // From here on GetXml will track this probe about the origin if no probe is tracked by then,
    // and the tip that the copy below reads belongs to the tracked probe.
    m_triggeredAerotipSerial = serial;
    ZXmlInitialisation& root = *m_pInitialisation;
    const ProbeIds id{serial};
    const char* const s = serial.c_str();
    const std::string toggler = BuilderId("Aerotip %s Toggler", s);
    const std::string toggle = BuilderId("Aerotip %s Toggle Scanning", s);
    const std::string toggleGroup = BuilderId("Aerotip %s Toggle Scanning Group", s);
    const std::string takeScanPoints = BuilderId("Aerotip %s Take Scan Points", s);
    const std::string takeScanPointsGroup = BuilderId("Aerotip %s Take Scan Points Group", s);
    int refused = 0;

    // Each sample of the toggle group moves the toggler between 0 and 1.
    AddVariable(root, toggler, toggle, k1D, 0x10);
    ZXmlCircularIncrement increment(XFK_EVALUATION, toggle);
    const ZXmlOperand togglerOperand(toggler);
    increment.SetOperand(&togglerOperand);
    Note(refused, increment.SetModulus(2));
    AddEvaluation(root, increment, toggleGroup, refused);

    AddCopyEvaluation(root, takeScanPoints, BuilderId("Tracked Aerotip %s Tip", s), takeScanPointsGroup, refused);
    AddVariable(root, BuilderId("Aerotip %s Scanned Point", s), takeScanPoints, k6D, 0x11);

    const ZXmlValueCondition value(0);
    const ZXmlConstCondition zero(static_cast<int32_t>(0));
    const ZXmlConstCondition one(static_cast<int32_t>(1));
    const ZXmlEqualCondition atZero(&value, &zero);
    const ZXmlEqualCondition atOne(&value, &one);
    // Toggler value 0 means scanning, 1 means stopped. Both events are added to the document only
    // at the end, once their beeper feedback is attached.
    ZXmlConditionEvent start(toggler, &atZero);
    AddOutput(start, "Start", takeScanPointsGroup);
    ZXmlConditionEvent stop(toggler, &atOne);
    AddOutput(stop, "Stop", takeScanPointsGroup);
    // The beeper sounds while every point or one point per time step goes
    // out; the distance trigger beeps once per sent point instead.
    if (mode == 0 || mode == 1) {
        AddFeedback(start, Beep(-1, {{1000, h}, {0, beepPause}}), id.Beeper());
        AddFeedback(stop, BeepOff(), id.Beeper());
    }

    if (AddAerotipScanPointOutput(serial, settings, period, refused)) {
        ZXmlTransitionEvent sendFromReady("Initialised", "Ready");
        AddOutput(sendFromReady, "Start", BuilderId("Aerotip %s Send Scan Point Out Group", s));
        AddEvent(root, sendFromReady);
    }

    ZXmlTransitionEvent ready("Initialised", "Ready");
    AddOutput(ready, "Start", toggleGroup);
    AddFeedback(ready, Led("EXTERIORBUTTON", -1, -1, -1), id.Led());

    // The four buttons are interchangeable: scanning started with one can be stopped with another.
    // Button 0 is left out because its release sends STOPSCANNING instead.
    for (int button = 1; button <= 4; ++button) {
        ZXmlMessageEvent release(kProbeControl, ButtonMessage(serial, button, "SHORTRELEASED"));
        AddOutput(release, "Sample", toggleGroup);
        AddEvent(root, release);
    }

    // Each update of the tip samples the copy group, so the tip's own updates set the pace of the
    // scanned points.
    ZXmlUpdateEvent tip(BuilderId("Tracked Aerotip %s Tip", s));
    AddOutput(tip, "Sample", takeScanPointsGroup);
    ZXmlMessageEvent stopRequest(kProbeControl, ButtonMessage(serial, 0, "SHORTRELEASED"));
    AddFeedback(stopRequest, "STOPSCANNING", kCommandFeedback);

    AddEvent(root, start);
    AddEvent(root, stop);
    AddEvent(root, tip);
    AddEvent(root, ready);
    AddEvent(root, stopRequest);

    // Set even when pieces were refused, because the others are already in the document; a second
    // call is then turned away instead of adding them twice.
    m_exclusiveScanningDefined = true;
    if (refused != 0) return Cascade(ZVORNXMLBUILDER_AEROTIPTRIGGERING_SETUPREFUSEDPIECE);
    return 0;
}
