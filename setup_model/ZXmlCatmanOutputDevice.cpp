/*
 * Builds the settings text of the Catman output device from its fields and channels, and gives
 * each channel its first Catman number. Adding a channel stores it, advances the next free number
 * by the size of the run, then rewrites the whole settings text through SetSettings. That text is
 * derived state: code that changes a field or the channel list must write it again. The control
 * device has no channels or fields of its own and only supplies its identity.
 */
#include "setup_model/ZXmlCatmanOutputDevice.h"

#include "math/RotationRepresentation.h"
#include "setup_model/internal/XmlText.h"

namespace {

// Catman numbers a rotation convention occupies beside the three of the position.
int32_t RotationValueCount(int32_t rotationConvention)
{
    if (rotationConvention == 1) return 4;                              // quaternion
    if (rotationConvention >= 2 && rotationConvention <= 8) return 3;   // angle triples and the screw
    if (rotationConvention == 9 || rotationConvention == 10) return 9;  // matrices
    // Code 0 and codes outside 1 to 10 add nothing, so such a channel takes three numbers.
    return 0;
}

}  // namespace

ZXmlCatmanOutputChannel::ZXmlCatmanOutputChannel(int32_t number, std::string name, int32_t dataType,
                                                 int32_t rotationConvention, std::string unit)
    : m_number(number),
      m_name(std::move(name)),
      m_dataType(dataType),
      m_rotationConvention(rotationConvention),
      m_unit(std::move(unit))
{
}

void ZXmlCatmanOutputChannel::AppendXml(std::string& out) const
{
    out += "<Channel>\n<Number>";
    setup_text::AppendInt(out, m_number);
    out += "</Number>\n<Name>";
    setup_text::AppendText(out, m_name);
    out += "</Name><DataType>";
    out += setup_text::DataTypeWord(m_dataType, false);
    out += "</DataType>";
    // Only 6D values name their convention in the XML. The numbering in AddChannel goes by the
    // convention whatever the data type, so a value without rotation should be given code 0.
    if (m_dataType == 3) {
        out += "<RotationConvention>";
        out += GetRotationRepresentationName(m_rotationConvention);
        out += "</RotationConvention>";
    }
    out += "<Unit>";
    setup_text::AppendText(out, m_unit);
    out += "</Unit></Channel>\n";
}

std::unique_ptr<ZXmlBuilderObject> ZXmlCatmanOutputChannel::Clone() const
{
    return std::make_unique<ZXmlCatmanOutputChannel>(*this);
}

ZXmlCatmanOutputDevice::ZXmlCatmanOutputDevice(std::string id, int32_t bufferSize, bool sendInvalidAsNaN,
                                               float invalidValue, double maxFrequencyHz)
    : ZXmlOutputDevice(std::move(id), "Catman output driver", "", "", false, false),
      m_sendInvalidAsNaN(sendInvalidAsNaN),
      m_invalidValue(invalidValue),
      m_bufferSize(bufferSize),
      m_maxFrequencyHz(maxFrequencyHz)
{
    // Runs in the body, when all fields are set. A virtual call from a constructor reaches this
    // class's WriteSettings, not an override in a derived class.
    SetSettings(WriteSettings());
}

// Written by hand because the channels sit in unique pointers and must be cloned one by one. The
// next number is copied too, so the copy goes on numbering after the channels it took over.
ZXmlCatmanOutputDevice::ZXmlCatmanOutputDevice(const ZXmlCatmanOutputDevice& other)
    : ZXmlOutputDevice(other),
      m_sendInvalidAsNaN(other.m_sendInvalidAsNaN),
      m_invalidValue(other.m_invalidValue),
      m_bufferSize(other.m_bufferSize),
      m_nextChannelNumber(other.m_nextChannelNumber),
      m_maxFrequencyHz(other.m_maxFrequencyHz)
{
    m_channels.reserve(other.m_channels.size());
    for (const auto& channel : other.m_channels) m_channels.push_back(CloneAs(*channel));
}

std::unique_ptr<ZXmlBuilderObject> ZXmlCatmanOutputDevice::Clone() const
{
    return std::make_unique<ZXmlCatmanOutputDevice>(*this);
}

int32_t ZXmlCatmanOutputDevice::AddChannel(std::string name, int32_t dataType, int32_t rotationConvention,
                                           std::string unit)
{
    const int32_t number = m_nextChannelNumber;
    m_channels.push_back(
        std::make_unique<ZXmlCatmanOutputChannel>(number, std::move(name), dataType, rotationConvention, std::move(unit)));
    // Wraps rather than overflows after some 200 million channels.
    m_nextChannelNumber = static_cast<int32_t>(static_cast<uint32_t>(m_nextChannelNumber) + 3u +
                                               static_cast<uint32_t>(RotationValueCount(rotationConvention)));
    // Must follow the append, or the text would lack the new channel. The whole text is built anew
    // each time, so the cost of an add grows with the number of channels.
    SetSettings(WriteSettings());
    return number;
}

std::string ZXmlCatmanOutputDevice::WriteSettings() const
{
    std::string out = "<BufferSize>";
    setup_text::AppendInt(out, m_bufferSize);
    out += "</BufferSize>\n";
    // The two branches end differently: NaN closes its line, while a number such as -1.500000
    // leaves the frequency to follow on the same line.
    if (m_sendInvalidAsNaN) {
        out += "<SendInvalidAs>NaN</SendInvalidAs>\n";
    } else {
        out += "<SendInvalidAs>";
        setup_text::AppendFixed(out, static_cast<double>(m_invalidValue));
        out += "</SendInvalidAs>";
    }
    out += "<MaxFrequency_Hz>";
    setup_text::AppendFixed(out, m_maxFrequencyHz);
    out += "</MaxFrequency_Hz><ChannelGroup>\n";
    for (const auto& channel : m_channels) channel->AppendXml(out);
    out += "</ChannelGroup>";
    return out;
}

ZXmlCatmanControlDevice::ZXmlCatmanControlDevice(std::string id)
    : ZXmlControlDevice(std::move(id), "Catman control driver", "", "", false, false)
{
}

// The implicit copy constructor is enough, since this class adds no fields to its base.
std::unique_ptr<ZXmlBuilderObject> ZXmlCatmanControlDevice::Clone() const
{
    return std::make_unique<ZXmlCatmanControlDevice>(*this);
}
