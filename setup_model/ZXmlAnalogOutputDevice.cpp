/*
 * Describes an analog output device and its channels as XML. The device owns its channels and
 * keeps a finished settings text in its base class; WriteSettings builds that text from the
 * threshold and the channels, and SetSettings stores it. The stored text does not follow the
 * members by itself, so a change to them has to be followed by both calls.
 */
#include "setup_model/ZXmlAnalogOutputDevice.h"

#include <sstream>

#include "core/ZErrorReport.h"
#include "math/RotationRepresentation.h"
#include "setup_model/internal/XmlText.h"

namespace {

// FltArray prints only to a stream, so its text takes a detour through a string stream.
void AppendMatrixText(std::string& out, const FltArray& values)
{
    std::ostringstream text;
    values.Print(text);
    out += text.str();
}

}  // namespace

ZXmlAnalogOutputChannel::ZXmlAnalogOutputChannel(int32_t number, const FltArray& offset, const FltArray& scale,
                                                 int32_t rotationConvention)
    : m_number(number), m_rotationConvention(rotationConvention), m_offset(offset), m_scale(scale)
{
}

void ZXmlAnalogOutputChannel::AppendXml(std::string& out) const
{
    out += "<Channel>\n<Number>";
    setup_text::AppendInt(out, m_number);
    out += "</Number>\n<RotationConvention>";
    out += GetRotationRepresentationName(m_rotationConvention);
    out += "</RotationConvention>\n<Offset>";
    AppendMatrixText(out, m_offset);
    out += "</Offset>\n<Scale>";
    AppendMatrixText(out, m_scale);
    out += "</Scale>\n</Channel>\n";
}

std::unique_ptr<ZXmlBuilderObject> ZXmlAnalogOutputChannel::Clone() const
{
    return std::make_unique<ZXmlAnalogOutputChannel>(*this);
}

ZXmlAnalogOutputDevice::ZXmlAnalogOutputDevice(std::string id, int32_t invalidStatusThreshold)
    : ZXmlOutputDevice(std::move(id), "Analog output driver for sarvelin", "", "", false, false),
      m_invalidStatusThreshold(invalidStatusThreshold)
{
    // Runs after the members are set, as WriteSettings reads them. No channel exists yet, so the
    // text ends with an empty ChannelGroup.
    SetSettings(WriteSettings());
}

// Written by hand because a vector of unique_ptr cannot be copied. Each channel is cloned, so the
// copy and its source share none; the settings text is left to the base class copy.
ZXmlAnalogOutputDevice::ZXmlAnalogOutputDevice(const ZXmlAnalogOutputDevice& other)
    : ZXmlOutputDevice(other), m_invalidStatusThreshold(other.m_invalidStatusThreshold)
{
    m_channels.reserve(other.m_channels.size());
    for (const auto& channel : other.m_channels) m_channels.push_back(CloneAs(*channel));
}

std::unique_ptr<ZXmlBuilderObject> ZXmlAnalogOutputDevice::Clone() const
{
    return std::make_unique<ZXmlAnalogOutputDevice>(*this);
}

// Returns 0, or the error code when the number is taken; in that case neither the channels nor the
// settings text change.
int ZXmlAnalogOutputDevice::CreateOutputChannel(int32_t number, const FltArray& offset, const FltArray& scale,
                                                int32_t rotationConvention)
{
    for (const auto& channel : m_channels) {
        if (channel->GetNumber() == number) {
            return SetRootErrorFromMap(ZXMLANALOGOUTPUTDEVICE_CREATEOUTPUTCHANNEL_NUMBERINUSE, this);
        }
    }
    m_channels.push_back(std::make_unique<ZXmlAnalogOutputChannel>(number, offset, scale, rotationConvention));
    // Stores the text again so that it includes the new channel.
    SetSettings(WriteSettings());
    return 0;
}

std::string ZXmlAnalogOutputDevice::WriteSettings() const
{
    std::string out = "<InvalidStatusThreshold>";
    setup_text::AppendInt(out, m_invalidStatusThreshold);
    out += "</InvalidStatusThreshold>\n<ChannelGroup>";
    // Channels appear in the order they were created, not sorted by number.
    for (const auto& channel : m_channels) channel->AppendXml(out);
    out += "</ChannelGroup>";
    return out;
}
