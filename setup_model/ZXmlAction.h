#pragma once
// Actions: the message an event of the set-up sends when it fires, to the
// input side, to an evaluation group of an engine, or to a feedback channel.
//
//   ZXmlOutputAction start("Start", "TimerGroup");
//   event.AddAction(start);            // the event keeps a clone
//
// Only the three kinds are ever written; the bare base writes "<Action/>".

#include <string>

#include "setup_model/ZXmlBuilderObject.h"

class ZXmlAction : public ZXmlBuilderObject {
public:
    explicit ZXmlAction(std::string message) : m_message(std::move(message)) {}

    std::string GetMessage() const { return m_message; }

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return nullptr; }

protected:
    std::string m_message;
};

class ZXmlInputAction : public ZXmlAction {
public:
    explicit ZXmlInputAction(std::string message) : ZXmlAction(std::move(message)) {}

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override;
};

class ZXmlOutputAction : public ZXmlAction {
public:
    ZXmlOutputAction(std::string message, std::string group)
        : ZXmlAction(std::move(message)), m_group(std::move(group))
    {
    }

    std::string GetGroup() const { return m_group; }

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override;

private:
    std::string m_group;   // id of the evaluation group that receives the message
};

class ZXmlFeedbackAction : public ZXmlAction {
public:
    ZXmlFeedbackAction(std::string message, std::string channel)
        : ZXmlAction(std::move(message)), m_channel(std::move(channel))
    {
    }

    std::string GetChannel() const { return m_channel; }

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override;

private:
    std::string m_channel;   // id of the feedback channel that receives the message
};
