/*
 * Writes the actions as XML fragments appended to the caller's string, and clones the three
 * concrete kinds through their copy constructors. Message and target id pass through different
 * helpers, because element text and attribute values need different escaping.
 */
#include "setup_model/ZXmlAction.h"

#include "setup_model/internal/XmlText.h"

using setup_text::AppendAttribute;
using setup_text::AppendPeerText;
using setup_text::AppendText;

void ZXmlAction::AppendXml(std::string& out) const
{
    out += "<Action/>";
}

void ZXmlInputAction::AppendXml(std::string& out) const
{
    // The message stands on a line of its own here, while the other two kinds keep it tight
    // between the tags.
    out += "<InputAction>\n<Message>\n";
    AppendText(out, m_message);
    out += "\n</Message>\n</InputAction>\n";
}

std::unique_ptr<ZXmlBuilderObject> ZXmlInputAction::Clone() const
{
    return std::make_unique<ZXmlInputAction>(*this);
}

void ZXmlOutputAction::AppendXml(std::string& out) const
{
    out += "<OutputAction>\n<Message>";
    AppendText(out, m_message);
    out += "</Message>\n<Group ref=\"";
    // An empty group is still written, as ref="".
    AppendAttribute(out, m_group);
    out += "\"/></OutputAction>\n";
}

std::unique_ptr<ZXmlBuilderObject> ZXmlOutputAction::Clone() const
{
    // Copying by the concrete type keeps m_group, which a copy as ZXmlAction would cut off.
    return std::make_unique<ZXmlOutputAction>(*this);
}

void ZXmlFeedbackAction::AppendXml(std::string& out) const
{
    out += "<FeedbackAction>\n<Message>";
    // Feedback messages go on to probe drivers and scanners as they are; some
    // of those peers end their commands with CR LF.
    AppendPeerText(out, m_message);
    out += "</Message>\n<Channel ref=\"";
    AppendAttribute(out, m_channel);
    out += "\"/></FeedbackAction>\n";
}

std::unique_ptr<ZXmlBuilderObject> ZXmlFeedbackAction::Clone() const
{
    return std::make_unique<ZXmlFeedbackAction>(*this);
}
