#pragma once
// Events tell the controller service what to do when something happens while
// it runs the set-up: a state transition, a source's update, a message or
// an exception from a source, or a condition on a source's data. Each event
// carries the actions it sends when it fires; an event without actions is
// not written. The event mapping is the set-up's one container of events,
// together with the feedback channel groups that feedback actions address.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "setup_model/ZXmlAction.h"
#include "setup_model/ZXmlChannelGroup.h"
#include "setup_model/ZXmlCondition.h"

enum : int {
    ZXMLEVENT_GETACTION_INDEXOUTOFRANGE = 1121100,
    ZXMLEVENTMAPPING_GETFEEDBACKCHANNELGROUP_INDEXOUTOFRANGE = 1121200,
    ZXMLEVENTMAPPING_GETEVENT_INDEXOUTOFRANGE = 1121201,
};

class ZXmlEvent : public ZXmlBuilderObject {
public:
    ZXmlEvent() = default;
    ZXmlEvent(const ZXmlEvent& other);
    ZXmlEvent& operator=(const ZXmlEvent&) = delete;
    ~ZXmlEvent() override;

    // Appends a clone; null is ignored.
    void AddAction(const ZXmlAction* action);
    // 0 and the event's own action, or 1121100 with the output untouched.
    [[nodiscard]] int GetAction(uint32_t index, ZXmlAction*& action) const;
    uint32_t GetNumberOfActions() const { return static_cast<uint32_t>(m_actions.size()); }
    std::string WriteActionsXml() const;

    void AppendXml(std::string&) const override {}
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return nullptr; }

protected:
    void AppendActions(std::string& out) const;

private:
    std::vector<std::unique_ptr<ZXmlAction>> m_actions;
};

class ZXmlTransitionEvent : public ZXmlEvent {
public:
    ZXmlTransitionEvent(std::string fromState, std::string toState)
        : m_fromState(std::move(fromState)), m_toState(std::move(toState))
    {
    }
    void SetFromState(const std::string& state) { m_fromState = state; }
    std::string GetFromState() const { return m_fromState; }
    void SetToState(const std::string& state) { m_toState = state; }
    std::string GetToState() const { return m_toState; }

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlTransitionEvent>(*this); }

private:
    std::string m_fromState;
    std::string m_toState;
};

class ZXmlSourcedEvent : public ZXmlEvent {
public:
    explicit ZXmlSourcedEvent(std::string source) : m_source(std::move(source)) {}
    void SetSource(const std::string& source) { m_source = source; }
    std::string GetSource() const { return m_source; }

    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlSourcedEvent>(*this); }

protected:
    // "<tag>\n<Source ref=.../>\n".
    void AppendHead(std::string& out, const char* tag) const;

private:
    std::string m_source;
};

class ZXmlMessageEvent : public ZXmlSourcedEvent {
public:
    ZXmlMessageEvent(std::string source, std::string message)
        : ZXmlSourcedEvent(std::move(source)), m_message(std::move(message))
    {
    }
    void SetMessage(const std::string& message) { m_message = message; }
    std::string GetMessage() const { return m_message; }

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlMessageEvent>(*this); }

private:
    std::string m_message;
};

class ZXmlUpdateEvent : public ZXmlSourcedEvent {
public:
    explicit ZXmlUpdateEvent(std::string source) : ZXmlSourcedEvent(std::move(source)) {}
    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlUpdateEvent>(*this); }
};

class ZXmlConditionEvent : public ZXmlSourcedEvent {
public:
    // Keeps a clone of the condition (null: none, and nothing is written).
    ZXmlConditionEvent(std::string source, const ZXmlConditionExpression* condition);
    ZXmlConditionEvent(const ZXmlConditionEvent& other);
    ~ZXmlConditionEvent() override;

    // Replaces the condition by a clone; null changes nothing.
    void SetCondition(const ZXmlConditionExpression* condition);
    ZXmlConditionExpression* GetCondition() const { return m_condition.get(); }

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlConditionEvent>(*this); }

private:
    std::unique_ptr<ZXmlConditionExpression> m_condition;
};

class ZXmlExceptionEvent : public ZXmlSourcedEvent {
public:
    ZXmlExceptionEvent(std::string source, std::string exception)
        : ZXmlSourcedEvent(std::move(source)), m_exception(std::move(exception))
    {
    }
    void SetException(const std::string& exception) { m_exception = exception; }
    std::string GetException() const { return m_exception; }

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlExceptionEvent>(*this); }

private:
    std::string m_exception;
};

class ZXmlEventMapping : public ZXmlBuilderObject {
public:
    ZXmlEventMapping() = default;
    ZXmlEventMapping(const ZXmlEventMapping& other);
    ZXmlEventMapping& operator=(const ZXmlEventMapping&) = delete;
    ~ZXmlEventMapping() override;

    // Append clones; null is ignored.
    void AddFeedbackChannelGroup(const ZXmlFeedbackChannelGroup* group);
    void AddEvent(const ZXmlEvent* event);
    // Keeps the event itself; null is ignored.
    void AddEvent(std::unique_ptr<ZXmlEvent> event);

    [[nodiscard]] int GetFeedbackChannelGroup(uint32_t index, ZXmlFeedbackChannelGroup*& group) const;
    [[nodiscard]] int GetEvent(uint32_t index, ZXmlEvent*& event) const;
    uint32_t GetNumberOfFeedbackChannelGroups() const { return static_cast<uint32_t>(m_feedbackChannelGroups.size()); }
    uint32_t GetNumberOfEvents() const { return static_cast<uint32_t>(m_events.size()); }

    // The feedback groups, then the events grouped by kind (transition,
    // message, update, condition, exception), each kind in the order added.
    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlEventMapping>(*this); }

private:
    std::vector<std::unique_ptr<ZXmlFeedbackChannelGroup>> m_feedbackChannelGroups;
    std::vector<std::unique_ptr<ZXmlEvent>> m_events;
};
