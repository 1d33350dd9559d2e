#pragma once
// What the Aerotip trigger and exclusive scanning share: the probe's ids and
// feedback channels, the texts of its beeps and LED flashes, its alarm, and
// one-line adders of variables, copies and evaluations to engine 0.
// A refusal of a model element is kept in `refused` (the first one) so that the
// operation can fail with it once its elements are in.

#include <cstdint>
#include <string>

#include "setup_builder/ProbeFeedbackTexts.h"
#include "setup_builder/internal/EventActions.h"
#include "setup_builder/internal/SetupConstants.h"
#include "setup_builder/internal/StatusEvents.h"
#include "setup_model/ZXmlElement.h"
#include "setup_model/ZXmlEngine.h"
#include "setup_model/ZXmlFunctionCatalogue.h"
#include "setup_model/ZXmlInitialisation.h"

namespace aerotip_trigger {

// The first refusal stays; later ones change nothing.
inline void Note(int& refused, int result)
{
    if (refused == 0) refused = result;
}

// The feedback channels of one probe.
struct ProbeIds {
    const std::string& serial;
    std::string Led() const { return serial + " Led Feedback"; }
    std::string Beeper() const { return serial + " Beeper Feedback"; }
    std::string TriColor() const { return serial + " TriColor Led Feedback"; }
};

inline std::string Beep(int total, const ToneList& tones)
{
    std::string text;
    FormatBeepSequence(total, tones, text);
    return text;
}

inline std::string BeepOff()
{
    std::string text;
    FormatBeepOff(text);
    return text;
}

inline std::string Led(const char* led, int a, int b, int c)
{
    std::string text;
    FormatLedCommand(led, a, b, c, text);
    return text;
}

inline std::string ButtonMessage(const std::string& serial, int button, const char* word)
{
    std::string text;
    FormatProbeButtonEvent(serial, button, word, text);
    return text;
}

// The beep of a taken trigger: a pause, then a tone until `total` ms.
inline std::string TriggerBeep(int pause, int total)
{
    return Beep(total, {{0, pause}, {1500, total}});
}

inline std::string TriggerLed(int total)
{
    return Led("ACQUISITION", total, total, total);
}

// An evaluation function in an evaluation group of its own, `group`.
inline void AddEvaluation(ZXmlInitialisation& root, const ZXmlFunction& function, const std::string& group,
                          int& refused)
{
    ZXmlEvaluationGroup evaluationGroup(group, "");
    Note(refused, evaluationGroup.AddEvaluation(&function));
    root.AddEvaluationGroup(kEngine, &evaluationGroup);
}

// A copy of the pose `from`, evaluated in `group`.
inline void AddCopyEvaluation(ZXmlInitialisation& root, const std::string& id, const std::string& from,
                              const std::string& group, int& refused)
{
    ZXmlCopy6D copy(XFK_EVALUATION, id);
    const ZXmlOperand operand(from);
    copy.SetOperand(&operand);
    AddEvaluation(root, copy, group, refused);
}

// A copy of the pose `from` on every cycle.
inline void AddCopyOperation(ZXmlInitialisation& root, const std::string& id, const std::string& from, int& refused)
{
    ZXmlCopy6D copy(XFK_OPERATION, id);
    const ZXmlOperand operand(from);
    copy.SetOperand(&operand);
    Note(refused, root.AddOperation(kEngine, &copy));
}

// The alarm: five times a pause and a high tone, the LED blinking with it.
inline FeedbackList Alarm(const ProbeIds& id)
{
    ToneList tones;
    for (int i = 0; i < 5; ++i) {
        tones.emplace_back(0, 90);
        tones.emplace_back(2000, 210);
    }
    return {{Beep(1800, tones), id.Beeper()}, {Led("ACQUISITION", 1550, 300, 210), id.Led()}};
}

inline void AddAlarm(ZXmlEvent& event, const ProbeIds& id)
{
    for (const auto& [message, channel] : Alarm(id)) {
        AddFeedback(event, message, channel);
    }
}

// A long press of buttons 1-4 sounds the beeper until the release.
inline void AddLongPressBeeps(ZXmlInitialisation& root, const ProbeIds& id)
{
    std::string continuous;
    FormatContinuousBeep(800, continuous);
    for (int button = 1; button <= 4; ++button) {
        ZXmlMessageEvent press(kProbeControl, ButtonMessage(id.serial, button, "LONGPRESSED"));
        AddFeedback(press, continuous, id.Beeper());
        AddEvent(root, press);
        ZXmlMessageEvent release(kProbeControl, ButtonMessage(id.serial, button, "LONGRELEASED"));
        AddFeedback(release, BeepOff(), id.Beeper());
        AddEvent(root, release);
    }
}

}  // namespace aerotip_trigger
