/*
 * Turns the fields and channels of a file output device into the settings text for its driver. The
 * constructor and AddChannel each rebuild the whole text with WriteSettings and hand it to the
 * base class through SetSettings. The stored text is therefore a snapshot: a later change of the
 * agent description does not show until the next channel is added. Channels are owned by the
 * device, write themselves through AppendXml, and are cloned one by one when the device is copied.
 */
#include "setup_model/ZXmlFileOutputDevice.h"

#include "math/RotationRepresentation.h"
#include "setup_model/internal/XmlText.h"

using setup_text::AppendFixed;
using setup_text::AppendInt;
using setup_text::AppendText;

namespace {

// A code outside 0 to 2 gives an empty name, so the ExistingFile element is still written but has
// no content.
const char* ExistingFileName(int32_t mode)
{
    switch (mode) {
    case 0: return "fail";
    case 1: return "overwrite";
    case 2: return "increment";
    default: return "";
    }
}

}  // namespace

// Stores the values unchecked; AppendXml decides which of them matter. Many neighbouring
// parameters share a type, so swapped arguments would still compile.
ZXmlFileOutputChannel::ZXmlFileOutputChannel(uint32_t number, std::string name, int32_t dataType,
                                             int32_t rotationConvention, bool writeData, bool writeQuality,
                                             bool writeStatus, bool writeTimestamp, std::string label,
                                             std::string quantity, std::string unit, std::string rotationUnit,
                                             int32_t nanCodeMode, uint32_t invalidStatusThreshold, double nanCodeValue)
    : m_number(number),
      m_name(std::move(name)),
      m_label(std::move(label)),
      m_quantity(std::move(quantity)),
      m_dataType(dataType),
      m_unit(std::move(unit)),
      m_rotationUnit(std::move(rotationUnit)),
      m_rotationConvention(rotationConvention),
      m_nanCodeMode(nanCodeMode),
      m_nanCodeValue(nanCodeValue),
      m_invalidStatusThreshold(invalidStatusThreshold),
      m_writeData(writeData),
      m_writeQuality(writeQuality),
      m_writeStatus(writeStatus),
      m_writeTimestamp(writeTimestamp)
{
}

void ZXmlFileOutputChannel::AppendXml(std::string& out) const
{
    out += "<Channel>\n<Number>";
    AppendInt(out, m_number);
    out += "</Number>\n<Name>";
    AppendText(out, m_name);
    out += "</Name>\n";
    if (!m_label.empty()) {
        out += "<Label>";
        AppendText(out, m_label);
        out += "</Label>\n";
    }
    if (!m_quantity.empty()) {
        out += "<Quantity>";
        AppendText(out, m_quantity);
        out += "</Quantity>\n";
    }
    out += "<DataType>";
    // An unknown type code, such as 5, yields an empty word inside the element.
    out += setup_text::DataTypeWord(m_dataType, true);
    out += "</DataType>\n";
    if (m_dataType == 3) {
        out += "<RotationConvention>";
        // Codes outside the table read "none" rather than past its end.
        out += GetRotationRepresentationName(m_rotationConvention);
        out += "</RotationConvention>\n";
    }
    if (!m_unit.empty()) {
        out += "<Unit>";
        AppendText(out, m_unit);
        out += "</Unit>\n";
    }
    // Needs a 6D channel as well as a text, whereas the plain unit above is written for any type.
    if (m_dataType == 3 && !m_rotationUnit.empty()) {
        out += "<RotationUnit>";
        AppendText(out, m_rotationUnit);
        out += "</RotationUnit>\n";
    }
    // In other modes the threshold is left out together with the NaN code, so a threshold passed
    // with mode 0 has no effect on the text.
    if (m_nanCodeMode == 1 || m_nanCodeMode == 2) {
        if (m_nanCodeMode == 1) {
            out += "<NaNCode>NaN</NaNCode>\n";
        } else {
            out += "<NaNCode>";
            AppendFixed(out, m_nanCodeValue);
            out += "</NaNCode>\n";
        }
        out += "<InvalidStatusThreshold>";
        AppendInt(out, m_invalidStatusThreshold);
        // No line break follows, so the write flags continue on this line.
        out += "</InvalidStatusThreshold>";
    }
    if (m_writeData) out += "<WriteData/>";
    if (m_writeQuality) out += "<WriteQuality/>";
    if (m_writeStatus) out += "<WriteStatus/>";
    if (m_writeTimestamp) out += "<WriteTimestamp/>";
    // The leading break ends the line of flags. If there is neither a NaN code nor a flag, it
    // leaves an empty line before the closing tag.
    out += "\n</Channel>\n";
}

std::unique_ptr<ZXmlBuilderObject> ZXmlFileOutputChannel::Clone() const
{
    // The implicit copy is enough because the members are plain values and strings.
    return std::make_unique<ZXmlFileOutputChannel>(*this);
}

// The base starts with empty texts because the fields that the settings are built from are not yet
// initialised at that point.
ZXmlFileOutputDevice::ZXmlFileOutputDevice(std::string id, std::string fileName, int32_t existingFile, bool cyclic,
                                           uint32_t bufferSize, uint32_t blockSize, bool mergeOnClose,
                                           float percentDiskFullError, bool ignoreDiskFullError,
                                           uint32_t checkDiskSpacePeriodMs)
    : ZXmlOutputDevice(std::move(id), "File output driver", "", "", false, false),
      m_fileName(std::move(fileName)),
      m_existingFile(existingFile),
      m_cyclic(cyclic),
      m_bufferSize(bufferSize),
      m_blockSize(blockSize),
      m_mergeOnClose(mergeOnClose),
      m_percentDiskFullError(percentDiskFullError),
      m_ignoreDiskFullError(ignoreDiskFullError),
      m_checkDiskSpacePeriodMs(checkDiskSpacePeriodMs)
{
    // Must run in the body, after the fields are set. WriteSettings is virtual, but during
    // construction the call reaches this class's version, even if the object is of a derived
    // class.
    SetSettings(WriteSettings());
}

// Written by hand because the channel list holds unique pointers, which cannot be copied. A new
// field has to be added to this list too. The settings are not rebuilt here, so copying does not
// pick up a newer agent description.
ZXmlFileOutputDevice::ZXmlFileOutputDevice(const ZXmlFileOutputDevice& other)
    : ZXmlOutputDevice(other),
      m_fileName(other.m_fileName),
      m_existingFile(other.m_existingFile),
      m_cyclic(other.m_cyclic),
      m_bufferSize(other.m_bufferSize),
      m_blockSize(other.m_blockSize),
      m_mergeOnClose(other.m_mergeOnClose),
      m_percentDiskFullError(other.m_percentDiskFullError),
      m_ignoreDiskFullError(other.m_ignoreDiskFullError),
      m_checkDiskSpacePeriodMs(other.m_checkDiskSpacePeriodMs)
{
    m_channels.reserve(other.m_channels.size());
    // Cloning in list order keeps a channel's stored number equal to its place.
    for (const auto& channel : other.m_channels) m_channels.push_back(CloneAs(*channel));
}

std::unique_ptr<ZXmlBuilderObject> ZXmlFileOutputDevice::Clone() const
{
    return std::make_unique<ZXmlFileOutputDevice>(*this);
}

uint32_t ZXmlFileOutputDevice::AddChannel(std::string name, int32_t dataType, int32_t rotationConvention,
                                          bool writeData, bool writeQuality, bool writeStatus, bool writeTimestamp,
                                          std::string label, std::string quantity, std::string unit,
                                          std::string rotationUnit, int32_t nanCodeMode,
                                          uint32_t invalidStatusThreshold, double nanCodeValue)
{
    // Taken before the push, so the first channel gets 0 and the third gets 2.
    const auto number = static_cast<uint32_t>(m_channels.size());
    m_channels.push_back(std::make_unique<ZXmlFileOutputChannel>(
        number, std::move(name), dataType, rotationConvention, writeData, writeQuality, writeStatus, writeTimestamp,
        std::move(label), std::move(quantity), std::move(unit), std::move(rotationUnit), nanCodeMode,
        invalidStatusThreshold, nanCodeValue));
    // Without this the new channel would be in the list but missing from the stored settings.
    SetSettings(WriteSettings());
    return number;
}

std::string ZXmlFileOutputDevice::WriteSettings() const
{
    std::string out = "<FileName>";
    AppendText(out, m_fileName);
    out += "</FileName>\n<ExistingFile>";
    out += ExistingFileName(m_existingFile);
    out += "</ExistingFile>\n<BufferMode>";
    out += m_cyclic ? "cyclic" : "linear";
    out += "</BufferMode>\n<BufferSize>";
    AppendInt(out, m_bufferSize);
    out += "</BufferSize>\n<BlockSize>";
    AppendInt(out, m_blockSize);
    out += "</BlockSize>\n";
    if (m_mergeOnClose) out += "<MergeOnClose/>\n";
    out += "<PctDiskFullError>";
    // Written with six decimals and not limited to 100: 101.0f becomes 101.000000.
    AppendFixed(out, static_cast<double>(m_percentDiskFullError));
    out += "</PctDiskFullError>\n";
    // Unlike MergeOnClose this has no line break, so the period follows on the same line.
    if (m_ignoreDiskFullError) out += "<IgnoreDiskFullError/>";
    out += "<CheckDiskSpacePeriodMs>";
    AppendInt(out, m_checkDiskSpacePeriodMs);
    out += "</CheckDiskSpacePeriodMs><ChannelGroup>\n";
    for (const auto& channel : m_channels) channel->AppendXml(out);
    out += "</ChannelGroup>\n";
    // Read at the moment of writing, which ties the text to the agent description in force now.
    const ZXmlAgentDescription agent = GetAgent();
    out += "<Meta>\n<Agent>\n<Identity>";
    AppendInt(out, agent.identity);
    out += "</Identity>\n<Name>";
    AppendText(out, agent.name);
    out += "</Name>\n<Version>";
    AppendText(out, agent.version);
    out += "</Version>\n<Settings>";
    // Appended without escaping, unlike name and version, because it is XML itself: <X/> must stay
    // an element. It therefore has to be well formed.
    out += agent.settings;
    out += "</Settings>\n</Agent>\n</Meta>\n";
    return out;
}
