/*
 * Turns the event mapping and the output channels of a set-up document into short text lines.
 * EventLines walks the mapping, takes the start of each line from HeadText and each action from
 * ActionText, and both of these find the concrete class by dynamic_cast. ConditionXml and
 * OutputChannelLines work on the XML that the model objects append themselves.
 */
#include "setup_builder/testsupport/ImageModeEvents.h"

#include "setup_model/ZXmlAction.h"
#include "setup_model/ZXmlChannel.h"
#include "setup_model/ZXmlChannelGroup.h"
#include "setup_model/ZXmlCondition.h"
#include "setup_model/ZXmlEventMapping.h"
#include "setup_model/ZXmlInitialisation.h"

namespace {

// The target is the group of an output action and the channel of a feedback action. Another action
// class still shows its message, with a question mark as target.
std::string ActionText(const ZXmlAction& action)
{
    if (const auto* output = dynamic_cast<const ZXmlOutputAction*>(&action)) {
        return output->GetMessage() + ">" + output->GetGroup();
    }
    if (const auto* feedback = dynamic_cast<const ZXmlFeedbackAction*>(&action)) {
        return feedback->GetMessage() + ">" + feedback->GetChannel();
    }
    return action.GetMessage() + ">?";
}

// An event of another class gives "Other", so it still takes up a line and the following lines
// keep their positions.
std::string HeadText(const ZXmlEvent& event)
{
    if (const auto* transition = dynamic_cast<const ZXmlTransitionEvent*>(&event)) {
        return "Transition " + transition->GetFromState() + ">" + transition->GetToState();
    }
    if (const auto* message = dynamic_cast<const ZXmlMessageEvent*>(&event)) {
        return "Message " + message->GetSource() + " " + message->GetMessage();
    }
    if (const auto* update = dynamic_cast<const ZXmlUpdateEvent*>(&event)) return "Update " + update->GetSource();
    if (const auto* condition = dynamic_cast<const ZXmlConditionEvent*>(&event)) {
        return "Condition " + condition->GetSource();
    }
    return "Other";
}

}  // namespace

std::vector<std::string> EventLines(ZXmlInitialisation& root, uint32_t first)
{
    std::vector<std::string> lines;
    ZXmlEventMapping* mapping = root.GetEventMapping();
    // A first index at or past the number of events gives an empty list. Passing the EventCount
    // taken before an operation therefore lists only the events appended since.
    for (uint32_t i = first; i < mapping->GetNumberOfEvents(); ++i) {
        ZXmlEvent* event = nullptr;
        // A failed lookup ends the list here, before the event pointer is used.
        if (mapping->GetEvent(i, event) != 0) break;
        std::string line = HeadText(*event) + " |";
        for (uint32_t a = 0; a < event->GetNumberOfActions(); ++a) {
            ZXmlAction* action = nullptr;
            if (event->GetAction(a, action) != 0) break;
            // An event without actions keeps the bare " |" at its end; two actions read " |
            // Stop>Copy Group; Sample>Average Group".
            line += (a == 0 ? " " : "; ") + ActionText(*action);
        }
        lines.push_back(line);
    }
    return lines;
}

std::string ConditionXml(ZXmlInitialisation& root, uint32_t index)
{
    ZXmlEvent* event = nullptr;
    // The empty result also stands for a failed lookup and for a condition event that holds no
    // condition.
    if (root.GetEventMapping()->GetEvent(index, event) != 0) return "";
    const auto* condition = dynamic_cast<const ZXmlConditionEvent*>(event);
    if (condition == nullptr || condition->GetCondition() == nullptr) return "";
    std::string xml;
    condition->GetCondition()->AppendXml(xml);
    return xml;
}

std::vector<std::string> OutputChannelLines(ZXmlInitialisation& root, uint32_t group)
{
    std::vector<std::string> lines;
    ZXmlOutputChannelGroup* channels = root.GetOutputChannelGroup(0, group);
    // A group that does not exist gives the same empty list as a group without channels.
    if (channels == nullptr) return lines;
    for (size_t i = 0; i < channels->GetChannelCount(); ++i) {
        const ZXmlChannel* channel = channels->GetChannelAt(i);
        std::string xml;
        channel->AppendXml(xml);
        // The opening searched for is 13 characters long, so the reference starts at from + 13.
        // With from at 20 and the closing quote at 35, the source is the 2 characters at 33 and
        // 34. A channel without this opening gets an empty source.
        const size_t from = xml.find("<Source ref=\"");
        const std::string source =
            from == std::string::npos ? "" : xml.substr(from + 13, xml.find('"', from + 13) - from - 13);
        lines.push_back(std::to_string(channel->GetNumber()) + " " + channel->GetId() + " <- " + source);
    }
    return lines;
}

uint32_t EventCount(ZXmlInitialisation& root)
{
    return root.GetEventMapping()->GetNumberOfEvents();
}


