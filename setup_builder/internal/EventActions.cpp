/*
 * Wraps messages in feedback or output actions, attaches them to events and puts events into the
 * set-up's event mapping. AddButtonNumberEvents joins these steps for a whole button.
 */
#include "setup_builder/internal/EventActions.h"

#include "setup_builder/ProbeFeedbackTexts.h"
#include "setup_builder/internal/SetupConstants.h"
#include "setup_model/ZXmlAction.h"
#include "setup_model/ZXmlEventMapping.h"
#include "setup_model/ZXmlInitialisation.h"

void AddFeedback(ZXmlEvent& event, const std::string& message, const std::string& channel)
{
    const ZXmlFeedbackAction action(message, channel);
    event.AddAction(&action);
}

void AddOutput(ZXmlEvent& event, const std::string& message, const std::string& group)
{
    const ZXmlOutputAction action(message, group);
    event.AddAction(&action);
}

void AddEvent(ZXmlInitialisation& root, const ZXmlEvent& event)
{
    root.GetEventMapping()->AddEvent(&event);
}

void AddButtonNumberEvents(ZXmlInitialisation& root, const std::string& serial, int button, int firstCode)
{
    // The index picks both the event word and the code, so reordering kButtonEventWords would
    // change what each code means; a firstCode of 24 gives 24 to 27.
    for (int word = 0; word < 4; ++word) {
        std::string message;
        FormatProbeButtonEvent(serial, button, kButtonEventWords[word], message);
        ZXmlMessageEvent event(kProbeControl, message);
        AddFeedback(event, std::to_string(firstCode + word), kButtonFeedback);
        AddEvent(root, event);
    }
}
