/*
 * Turns the channels of a static TCP output device into the settings text that its base class
 * writes. The device owns its channels and hands a fresh text to SetSettings at construction and
 * after each AddChannel. MakeSettings builds that text from the members and lets each channel
 * append its own element, so a change to a member shows up only once SetSettings is called again.
 */
#include "setup_model/ZXmlStaticTCPDevices.h"

#include "math/RotationRepresentation.h"
#include "setup_model/internal/XmlText.h"

using setup_text::AppendInt;
using setup_text::AppendText;

ZXmlStaticTCPOutputChannel::ZXmlStaticTCPOutputChannel(uint32_t channelNumber, uint32_t valueType,
                                                       std::string validFormatString,
                                                       std::string invalidFormatString,
                                                       int32_t rotationRepresentation)
    : m_channelNumber(channelNumber),
      m_valueType(valueType),
      m_rotationRepresentation(rotationRepresentation),
      m_validFormatString(std::move(validFormatString)),
      m_invalidFormatString(std::move(invalidFormatString))
{
}

void ZXmlStaticTCPOutputChannel::AppendXml(std::string& out) const
{
    out += "<Channel>\n<Number>";
    AppendInt(out, m_channelNumber);
    out += "</Number>\n<DataType>";
    // The interface knows no time word: a time channel's type stays empty.
    out += setup_text::DataTypeWord(m_valueType, false);
    out += "</DataType>\n";
    // Only 6D values carry a rotation, so a 3D channel created with representation 3 writes no
    // convention at all.
    if (m_valueType == 3) {
        out += "<RotationConvention>";
        out += GetRotationRepresentationName(m_rotationRepresentation);
        out += "</RotationConvention>\n";
    }
    out += "<ValidFormatString>";
    AppendText(out, m_validFormatString);
    out += "</ValidFormatString>\n<InvalidFormatString>";
    AppendText(out, m_invalidFormatString);
    out += "</InvalidFormatString></Channel>";
}

ZXmlStaticTCPOutputDevice::ZXmlStaticTCPOutputDevice(std::string id, uint32_t bufferSize, int32_t invalidThreshold)
    : ZXmlOutputDevice(std::move(id), "Static TCP interface output driver", "", "", false, false),
      m_bufferSize(bufferSize),
      m_invalidThreshold(invalidThreshold)
{
    // Needs the members initialised above. The virtual call resolves to this class's own
    // MakeSettings here, even when a derived object is being built.
    SetSettings(MakeSettings());
}

ZXmlStaticTCPOutputDevice::ZXmlStaticTCPOutputDevice(const ZXmlStaticTCPOutputDevice& other)
    : ZXmlOutputDevice(other), m_bufferSize(other.m_bufferSize), m_invalidThreshold(other.m_invalidThreshold)
{
    // The channels sit in unique_ptrs, so each is cloned. The settings text is not rebuilt, as it
    // comes along with the base part.
    m_channels.reserve(other.m_channels.size());
    for (const auto& channel : other.m_channels) m_channels.push_back(CloneAs(*channel));
}

ZXmlStaticTCPOutputDevice::~ZXmlStaticTCPOutputDevice() = default;

uint32_t ZXmlStaticTCPOutputDevice::AddChannel(uint32_t valueType, const std::string& validFormatString,
                                               const std::string& invalidFormatString,
                                               int32_t rotationRepresentation)
{
    // Taken before the push, so the first channel gets 0 and the number equals its index in
    // m_channels.
    const auto number = static_cast<uint32_t>(m_channels.size());
    m_channels.push_back(std::make_unique<ZXmlStaticTCPOutputChannel>(number, valueType, validFormatString,
                                                                      invalidFormatString, rotationRepresentation));
    SetSettings(MakeSettings());
    return number;
}

std::string ZXmlStaticTCPOutputDevice::MakeSettings() const
{
    std::string out;
    if (m_bufferSize > 0) {
        out += "<BufferSize>";
        AppendInt(out, m_bufferSize);
        out += "</BufferSize>\n";
    }
    out += "<InvalidThreshold>";
    AppendInt(out, m_invalidThreshold);
    out += "</InvalidThreshold>\n";
    if (!m_channels.empty()) {
        out += "<ChannelGroup>\n";
        for (const auto& channel : m_channels) {
            channel->AppendXml(out);
            // A channel ends without a line feed, so the separator is added here.
            out += '\n';
        }
        out += "</ChannelGroup>\n";
    }
    return out;
}
