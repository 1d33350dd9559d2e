/*
 * Builds the settings of the Pylo output device from channel groups and their channels. Settings
 * come from one of two sources, chosen by m_settingsFollowGroups: adding a group or channel makes
 * GetSettings generate the text from the groups at each call, while SetSettings switches back to
 * the text it was given. The last of these calls wins.
 */
#include "setup_model/ZXmlPyloDevices.h"

#include "setup_model/internal/XmlText.h"

using setup_text::AppendInt;

void ZXmlPyloOutputChannel::AppendXml(std::string& out) const
{
    out += "<Channel>\n<Number>";
    AppendInt(out, m_channelNumber);
    out += "</Number>\n<DataType>";
    out += setup_text::DataTypeWord(m_valueType, true);
    out += "</DataType>\n</Channel>\n";
}

// Clones the channels, since their unique_ptr owners cannot be copied, and so gives the new group
// its own set.
ZXmlPyloOutputChannelGroup::ZXmlPyloOutputChannelGroup(const ZXmlPyloOutputChannelGroup& other)
    : ZXmlBuilderObject(other), m_cyclePeriod(other.m_cyclePeriod)
{
    m_channels.reserve(other.m_channels.size());
    for (const auto& channel : other.m_channels) m_channels.push_back(CloneAs(*channel));
}

ZXmlPyloOutputChannelGroup::~ZXmlPyloOutputChannelGroup() = default;

void ZXmlPyloOutputChannelGroup::AddChannel(uint32_t channelNumber, uint32_t valueType)
{
    m_channels.push_back(std::make_unique<ZXmlPyloOutputChannel>(channelNumber, valueType));
}

void ZXmlPyloOutputChannelGroup::AppendXml(std::string& out) const
{
    out += "<ChannelGroup>\n";
    // A period of 0 leaves the element out altogether instead of writing a zero.
    if (m_cyclePeriod > 0) {
        out += "<CyclePeriod>";
        AppendInt(out, m_cyclePeriod);
        out += "</CyclePeriod>\n";
    }
    for (const auto& channel : m_channels) channel->AppendXml(out);
    out += "</ChannelGroup>";
}

ZXmlPyloOutputDevice::ZXmlPyloOutputDevice(std::string id, uint32_t numberOfChannelGroups, uint32_t bufferSize,
                                           uint32_t diagnosticBlockSize)
    : ZXmlOutputDevice(std::move(id), "Pylo output driver", "", "", false, false),
      m_bufferSize(bufferSize),
      m_diagnosticBlockSize(diagnosticBlockSize)
{
    m_groups.reserve(numberOfChannelGroups);
    // These initial groups get period 0 and therefore write no CyclePeriod; a group with a period
    // comes from AddChannelGroup.
    for (uint32_t i = 0; i < numberOfChannelGroups; ++i) m_groups.push_back(std::make_unique<ZXmlPyloOutputChannelGroup>(0));
}

ZXmlPyloOutputDevice::ZXmlPyloOutputDevice(const ZXmlPyloOutputDevice& other)
    : ZXmlOutputDevice(other),
      m_bufferSize(other.m_bufferSize),
      m_diagnosticBlockSize(other.m_diagnosticBlockSize),
      m_settingsFollowGroups(other.m_settingsFollowGroups)
{
    m_groups.reserve(other.m_groups.size());
    for (const auto& group : other.m_groups) m_groups.push_back(CloneAs(*group));
}

ZXmlPyloOutputDevice::~ZXmlPyloOutputDevice() = default;

void ZXmlPyloOutputDevice::AddChannelGroup(uint32_t cyclePeriod)
{
    m_groups.push_back(std::make_unique<ZXmlPyloOutputChannelGroup>(cyclePeriod));
    m_settingsFollowGroups = true;
}

bool ZXmlPyloOutputDevice::CreateOutputChannel(uint32_t valueType, uint32_t& channelNumber, uint32_t groupIndex)
{
    uint32_t count = 0;
    // Numbers run across the whole device, not per group: with two channels in group 0 and one in
    // group 1, the next channel gets 3 whichever group it joins.
    for (const auto& group : m_groups) count += group->GetNumberOfChannels();
    channelNumber = count;
    // On a bad index channelNumber has already been overwritten with the next number, but no
    // channel is added and the settings source stays the same.
    if (groupIndex >= m_groups.size()) return false;
    m_groups[groupIndex]->AddChannel(channelNumber, valueType);
    m_settingsFollowGroups = true;
    return true;
}

void ZXmlPyloOutputDevice::SetSettings(const std::string& settings)
{
    ZXmlOutputDevice::SetSettings(settings);
    // The groups are kept, so a later AddChannelGroup or CreateOutputChannel brings back the
    // generated text with all of them and hides the text set here.
    m_settingsFollowGroups = false;
}

std::string ZXmlPyloOutputDevice::GetSettings() const
{
    return m_settingsFollowGroups ? MakeSettings() : ZXmlOutputDevice::GetSettings();
}

std::string ZXmlPyloOutputDevice::MakeSettings() const
{
    std::string out = "<BufferSize>";
    // The written buffer size is at least 1, so 0 comes out as 1; m_bufferSize itself is
    // unchanged.
    AppendInt(out, m_bufferSize > 1 ? m_bufferSize : 1);
    out += "</BufferSize>\n";
    if (m_diagnosticBlockSize > 0) {
        out += "<DiagnosticBlockSize>";
        AppendInt(out, m_diagnosticBlockSize);
        out += "</DiagnosticBlockSize>\n";
    }
    for (const auto& group : m_groups) group->AppendXml(out);
    return out;
}
