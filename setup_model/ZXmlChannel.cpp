/*
 * Stores the attributes of one channel and writes them as an element whose name and form follow
 * from the type. A channel inside a group carries a pointer back to it, so that a changed id makes
 * the group renew its index before the next look-up. The source belongs to output channels: the
 * constructor drops it for others and SetSource refuses it.
 */
#include "setup_model/ZXmlChannel.h"

#include "core/ZErrorReport.h"
#include "setup_model/ZXmlChannelGroup.h"
#include "setup_model/internal/XmlText.h"

namespace {

const char* ElementName(int32_t type)
{
    switch (type) {
    case XCT_INPUTCHANNEL: return "InputChannel";
    case XCT_OUTPUTCHANNEL: return "OutputChannel";
    case XCT_FEEDBACKCHANNEL: return "FeedbackChannel";
    default: return "";
    }
}

}  // namespace

// The source is initialised first, as it is declared first, so the test must read the parameter:
// m_type is not set yet at that point.
ZXmlChannel::ZXmlChannel(int32_t type, std::string device, int32_t number, std::string id, std::string source,
                         std::string label)
    : m_source(type == XCT_OUTPUTCHANNEL ? std::move(source) : std::string()),
      m_type(type),
      m_device(std::move(device)),
      m_number(number),
      m_id(std::move(id)),
      m_label(std::move(label))
{
}

// Leaves out m_group, which stays null. A copied pointer would let a rename of the copy reach a
// group that does not own it.
ZXmlChannel::ZXmlChannel(const ZXmlChannel& other)
    : ZXmlBuilderObject(other),
      m_source(other.m_source),
      m_type(other.m_type),
      m_device(other.m_device),
      m_number(other.m_number),
      m_id(other.m_id),
      m_label(other.m_label)
{
}

void ZXmlChannel::SetId(const std::string& id)
{
    m_id = id;
    if (m_group != nullptr) m_group->OnChannelIdChanged();
}

int ZXmlChannel::SetSource(const std::string& source)
{
    // Goes by the current type, which SetType may have changed since construction.
    if (m_type != XCT_OUTPUTCHANNEL) return SetRootErrorFromMap(ZXMLCHANNEL_SETSOURCE_ONLYOUTPUTCHANNELSHAVESOURCES, this);
    m_source = source;
    return 0;
}

void ZXmlChannel::AppendXml(std::string& out) const
{
    if (m_type == XCT_NONE) return;
    const char* element = ElementName(m_type);
    out += '<';
    out += element;
    out += " device=\"";
    setup_text::AppendAttribute(out, m_device);
    out += "\" nr=\"";
    setup_text::AppendInt(out, m_number);
    out += "\" id=\"";
    setup_text::AppendAttribute(out, m_id);
    // Output channels take the long form even without a label, because they need room for their
    // source.
    if (m_label.empty() && m_type != XCT_OUTPUTCHANNEL) {
        out += "\"/>\n";
        return;
    }
    out += "\">\n";
    setup_text::AppendLabelBlock(out, m_label);
    if (m_type == XCT_OUTPUTCHANNEL) {
        out += "<Source ref=\"";
        setup_text::AppendAttribute(out, m_source);
        out += "\"/>\n";
    }
    out += "</";
    out += element;
    out += ">\n";
}
