/*
 * Keeps channels in list order and finds them by id through a hash table with linear probing. The
 * typed AddChannel methods hash the id once, look it up, and append a new channel only when none
 * is found. Appending either enters the channel in the index or rebuilds the index when it is
 * stale or would pass half full. Writing walks the list, never the index, so output order is the
 * order of adding.
 */
#include "setup_model/ZXmlChannelGroup.h"

#include <functional>
#include <string_view>

#include "setup_model/internal/XmlText.h"

// The index is not copied, since its slots point at the other group's channels; AppendChannel
// indexes the clones instead. A channel whose Clone gives null is left out.
ZXmlChannelGroup::ZXmlChannelGroup(const ZXmlChannelGroup& other) : ZXmlBuilderObject(other), m_label(other.m_label)
{
    m_channels.reserve(other.m_channels.size());
    for (const auto& channel : other.m_channels) {
        if (auto copy = CloneAs(*channel)) AppendChannel(std::move(copy));
    }
}

ZXmlChannelGroup::~ZXmlChannelGroup() = default;

size_t ZXmlChannelGroup::HashOf(const std::string& id)
{
    return std::hash<std::string_view>{}(id);
}

// The size is a power of two, as the mask in ProbeFor requires, and at least twice the channel
// count plus two: 7 channels fit 16 slots, 8 need 18 and so get 32.
void ZXmlChannelGroup::RebuildIndex()
{
    size_t slots = 16;
    while (slots < 2 * (m_channels.size() + 1)) slots *= 2;
    m_index.assign(slots, IndexSlot{});
    // In list order, so that of two channels with one id the first is found.
    for (const auto& channel : m_channels) IndexChannel(channel.get(), HashOf(channel->IdText()));
    m_indexStale = false;
}

// Needs a non-empty, current index. The search starts at the hash's low bits and wraps round at
// the end; it stops because at least half the slots are empty. Comparing hashes first spares most
// text comparisons.
size_t ZXmlChannelGroup::ProbeFor(std::string_view id, size_t hash) const
{
    const size_t mask = m_index.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const IndexSlot& slot = m_index[at];
        if (slot.channel == nullptr || (slot.hash == hash && slot.channel->IdText() == id)) return at;
    }
}

void ZXmlChannelGroup::IndexChannel(ZXmlChannel* channel, size_t hash)
{
    IndexSlot& slot = m_index[ProbeFor(channel->IdText(), hash)];
    if (slot.channel == nullptr) slot = IndexSlot{hash, channel};   // else the first with that id stays
}

// Not const, because a look-up may rebuild the index. An empty slot holds null, which is the
// answer for an unknown id.
ZXmlChannel* ZXmlChannelGroup::FindChannel(const std::string& id, size_t hash)
{
    // A caller renamed one of our channels, or the index has not been made yet.
    if (m_indexStale || m_index.empty()) RebuildIndex();
    return m_index[ProbeFor(id, hash)].channel;
}

ZXmlChannel* ZXmlChannelGroup::AppendChannel(std::unique_ptr<ZXmlChannel> channel, size_t hash)
{
    channel->m_group = this;
    // Taken before the move empties the pointer. It stays valid as the list grows, since only the
    // owning pointers move, not the channels.
    ZXmlChannel* added = channel.get();
    m_channels.push_back(std::move(channel));
    // The channel is already in the list, so a rebuild picks it up and no separate entry is
    // needed. The first append finds an index of size 0 and always rebuilds.
    if (m_indexStale || 2 * (m_channels.size() + 1) > m_index.size()) {
        RebuildIndex();
    } else {
        IndexChannel(added, hash);
    }
    return added;
}

std::string ZXmlChannelGroup::WriteContent() const
{
    std::string out;
    AppendContent(out);
    return out;
}

void ZXmlChannelGroup::AppendContent(std::string& out) const
{
    setup_text::AppendLabelBlock(out, m_label);
    for (const auto& channel : m_channels) channel->AppendXml(out);
}

// Writes the opening tag on trial and cuts the buffer back to its old length if the content adds
// nothing, which avoids a temporary string. Callers pass the empty form whole because its line
// ending differs between groups.
void ZXmlChannelGroup::AppendGroup(std::string& out, const char* tag, const char* emptyForm) const
{
    const size_t start = out.size();
    out += '<';
    out += tag;
    out += ">\n";
    const size_t contentStart = out.size();
    AppendContent(out);
    if (out.size() == contentStart) {
        out.resize(start);
        out += emptyForm;
        return;
    }
    out += "</";
    out += tag;
    out += ">\n";
}

void ZXmlInputChannelGroup::AppendXml(std::string& out) const
{
    AppendGroup(out, "InputChannelGroup", "<InputChannelGroup/>\n");
}

std::unique_ptr<ZXmlBuilderObject> ZXmlInputChannelGroup::Clone() const
{
    return std::make_unique<ZXmlInputChannelGroup>(*this);
}

ZXmlInputChannel* ZXmlInputChannelGroup::AddChannel(const std::string& device, int32_t number, const std::string& id)
{
    const size_t hash = HashOf(id);
    // When the id exists, device and number are ignored and the stored channel is returned as it
    // is.
    if (ZXmlChannel* found = FindChannel(id, hash)) return dynamic_cast<ZXmlInputChannel*>(found);
    return static_cast<ZXmlInputChannel*>(AppendChannel(std::make_unique<ZXmlInputChannel>(device, number, id, ""), hash));
}

void ZXmlOutputChannelGroup::AppendXml(std::string& out) const
{
    AppendGroup(out, "OutputChannelGroup", "<OutputChannelGroup/>");
}

std::unique_ptr<ZXmlBuilderObject> ZXmlOutputChannelGroup::Clone() const
{
    return std::make_unique<ZXmlOutputChannelGroup>(*this);
}

ZXmlOutputChannel* ZXmlOutputChannelGroup::AddChannel(const std::string& device, int32_t number, const std::string& id,
                                                      const std::string& source)
{
    const size_t hash = HashOf(id);
    // An existing channel also keeps its old source; use SetSource on the result to change it.
    if (ZXmlChannel* found = FindChannel(id, hash)) return dynamic_cast<ZXmlOutputChannel*>(found);
    return static_cast<ZXmlOutputChannel*>(
        AppendChannel(std::make_unique<ZXmlOutputChannel>(device, number, id, source, ""), hash));
}

void ZXmlFeedbackChannelGroup::AppendXml(std::string& out) const
{
    AppendGroup(out, "FeedbackChannelGroup", "<FeedbackChannelGroup/>\n");
}

std::unique_ptr<ZXmlBuilderObject> ZXmlFeedbackChannelGroup::Clone() const
{
    return std::make_unique<ZXmlFeedbackChannelGroup>(*this);
}

ZXmlFeedbackChannel* ZXmlFeedbackChannelGroup::AddChannel(const std::string& device, int32_t number,
                                                          const std::string& id)
{
    const size_t hash = HashOf(id);
    // The checked cast gives null if the channel found is of another class. The cast below can be
    // static, as the object was just made with that class.
    if (ZXmlChannel* found = FindChannel(id, hash)) return dynamic_cast<ZXmlFeedbackChannel*>(found);
    return static_cast<ZXmlFeedbackChannel*>(
        AppendChannel(std::make_unique<ZXmlFeedbackChannel>(device, number, id, ""), hash));
}
