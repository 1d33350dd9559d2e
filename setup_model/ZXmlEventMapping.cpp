/*
 * Holds the events of a set-up with their actions and writes them as XML. Each event owns clones
 * of its actions, and the mapping owns the events and the feedback channel groups. The concrete
 * events share one pattern: return early if there is nothing to send, open the element, write
 * their own fields, then the actions, then the closing tag. The mapping decides which events are
 * written and in what order, by their run-time class.
 */
#include "setup_model/ZXmlEventMapping.h"

#include <typeinfo>

#include "core/ZErrorReport.h"
#include "setup_model/ZXmlFunction.h"
#include "setup_model/internal/XmlText.h"

ZXmlEvent::ZXmlEvent(const ZXmlEvent& other) : ZXmlBuilderObject(other)
{
    // Goes through AddAction so that the copy gets its own clones; an action whose clone comes
    // back null is left out.
    for (const auto& action : other.m_actions) AddAction(action.get());
}

ZXmlEvent::~ZXmlEvent() = default;

void ZXmlEvent::AddAction(const ZXmlAction* action)
{
    if (action == nullptr) return;
    if (auto copy = CloneAs(*action)) m_actions.push_back(std::move(copy));
}

int ZXmlEvent::GetAction(uint32_t index, ZXmlAction*& action) const
{
    if (index >= m_actions.size()) {
        return SetRootErrorFromMap(ZXMLEVENT_GETACTION_INDEXOUTOFRANGE, this, IndexParameters(index, m_actions.size()));
    }
    action = m_actions[index].get();
    return 0;
}

// Gives the bare actions with no event element around them, so it also works for an event class
// whose AppendXml writes nothing.
std::string ZXmlEvent::WriteActionsXml() const
{
    std::string out;
    AppendActions(out);
    return out;
}

void ZXmlEvent::AppendActions(std::string& out) const
{
    for (const auto& action : m_actions) action->AppendXml(out);
}

void ZXmlTransitionEvent::AppendXml(std::string& out) const
{
    // Has to come before the first append: the string is shared with the caller, and a later
    // return would leave an open element in it.
    if (GetNumberOfActions() == 0) return;
    out += "<TransitionEvent>\n<FromState>";
    setup_text::AppendText(out, m_fromState);
    out += "</FromState>\n<ToState>";
    setup_text::AppendText(out, m_toState);
    out += "</ToState>\n";
    AppendActions(out);
    out += "</TransitionEvent>\n";
}

// Leaves the element open. The caller must write the closing tag with the same name, after its own
// fields and actions.
void ZXmlSourcedEvent::AppendHead(std::string& out, const char* tag) const
{
    out += '<';
    out += tag;
    out += ">\n<Source ref=\"";
    setup_text::AppendAttribute(out, m_source);
    out += "\"/>\n";
}

void ZXmlMessageEvent::AppendXml(std::string& out) const
{
    if (GetNumberOfActions() == 0) return;
    AppendHead(out, "MessageEvent");
    out += "<Message>";
    setup_text::AppendText(out, m_message);
    out += "</Message>\n";
    AppendActions(out);
    out += "</MessageEvent>\n";
}

void ZXmlUpdateEvent::AppendXml(std::string& out) const
{
    if (GetNumberOfActions() == 0) return;
    AppendHead(out, "UpdateEvent");
    AppendActions(out);
    out += "</UpdateEvent>\n";
}

ZXmlConditionEvent::ZXmlConditionEvent(std::string source, const ZXmlConditionExpression* condition)
    : ZXmlSourcedEvent(std::move(source))
{
    SetCondition(condition);
}

// CloneAs takes a reference, so an absent condition must be tested for before it is dereferenced.
// The base copy brings the source and the actions.
ZXmlConditionEvent::ZXmlConditionEvent(const ZXmlConditionEvent& other)
    : ZXmlSourcedEvent(other), m_condition(other.m_condition ? CloneAs(*other.m_condition) : nullptr)
{
}

ZXmlConditionEvent::~ZXmlConditionEvent() = default;

void ZXmlConditionEvent::SetCondition(const ZXmlConditionExpression* condition)
{
    // Because of this return, a condition once set can be replaced but not removed through this
    // method.
    if (condition == nullptr) return;
    // The clone is finished before the old condition is released, so passing the event's own
    // condition back in works.
    m_condition = CloneAs(*condition);
}

void ZXmlConditionEvent::AppendXml(std::string& out) const
{
    // Needs both parts: an event with actions but no condition is left out whole, not written with
    // an empty Condition element.
    if (GetNumberOfActions() == 0 || !m_condition) return;
    AppendHead(out, "ConditionEvent");
    out += "<Condition>\n";
    m_condition->AppendXml(out);
    out += "</Condition>\n";
    AppendActions(out);
    out += "</ConditionEvent>\n";
}

void ZXmlExceptionEvent::AppendXml(std::string& out) const
{
    if (GetNumberOfActions() == 0) return;
    AppendHead(out, "ExceptionEvent");
    // The exception text gets a line of its own, unlike the message text, which stands directly
    // between its tags.
    out += "<Exception>\n";
    setup_text::AppendText(out, m_exception);
    out += "\n</Exception>\n";
    AppendActions(out);
    out += "</ExceptionEvent>\n";
}

ZXmlEventMapping::ZXmlEventMapping(const ZXmlEventMapping& other) : ZXmlBuilderObject(other)
{
    for (const auto& group : other.m_feedbackChannelGroups) AddFeedbackChannelGroup(group.get());
    // The raw pointer picks the cloning overload. An event whose clone comes back null, as Clone
    // of a plain ZXmlEvent does, is missing from the copy.
    for (const auto& event : other.m_events) AddEvent(event.get());
}

ZXmlEventMapping::~ZXmlEventMapping() = default;

void ZXmlEventMapping::AddFeedbackChannelGroup(const ZXmlFeedbackChannelGroup* group)
{
    if (group == nullptr) return;
    if (auto copy = CloneAs(*group)) m_feedbackChannelGroups.push_back(std::move(copy));
}

void ZXmlEventMapping::AddEvent(const ZXmlEvent* event)
{
    if (event == nullptr) return;
    if (auto copy = CloneAs(*event)) m_events.push_back(std::move(copy));
}

// Stores the event without cloning it, so even a plain ZXmlEvent is kept and counted here, though
// AppendXml passes it over.
void ZXmlEventMapping::AddEvent(std::unique_ptr<ZXmlEvent> event)
{
    if (event != nullptr) m_events.push_back(std::move(event));
}

int ZXmlEventMapping::GetFeedbackChannelGroup(uint32_t index, ZXmlFeedbackChannelGroup*& group) const
{
    if (index >= m_feedbackChannelGroups.size()) {
        return SetRootErrorFromMap(ZXMLEVENTMAPPING_GETFEEDBACKCHANNELGROUP_INDEXOUTOFRANGE, this,
                                   IndexParameters(index, m_feedbackChannelGroups.size()));
    }
    group = m_feedbackChannelGroups[index].get();
    return 0;
}

int ZXmlEventMapping::GetEvent(uint32_t index, ZXmlEvent*& event) const
{
    if (index >= m_events.size()) {
        return SetRootErrorFromMap(ZXMLEVENTMAPPING_GETEVENT_INDEXOUTOFRANGE, this,
                                   IndexParameters(index, m_events.size()));
    }
    event = m_events[index].get();
    return 0;
}

void ZXmlEventMapping::AppendXml(std::string& out) const
{
    out += "<EventMapping>\n";
    for (const auto& group : m_feedbackChannelGroups) group->AppendXml(out);
    // One pass per kind, by run-time class: a plain event or sourced event
    // belongs to no pass.
    const std::type_info* passes[] = {&typeid(ZXmlTransitionEvent), &typeid(ZXmlMessageEvent),
                                      &typeid(ZXmlUpdateEvent), &typeid(ZXmlConditionEvent),
                                      &typeid(ZXmlExceptionEvent)};
    // Walks the whole list once per kind. Events added as update A, transition B, update C are
    // written B, A, C, while GetEvent still finds A at index 0.
    for (const std::type_info* kind : passes) {
        for (const auto& event : m_events) {
            const ZXmlEvent& held = *event;
            // typeid on the reference gives the class of the object itself, and the match is
            // exact. A class derived from one of the five would match no pass, so a new kind needs
            // its own entry above.
            if (typeid(held) == *kind) held.AppendXml(out);
        }
    }
    out += "</EventMapping>\n";
}
