#pragma once
// Channel groups: the ordered, owning lists of channels that an engine reads
// (input groups) and writes (output groups), and that the event mapping
// holds (feedback groups). A group has no id; an engine numbers its groups
// by their place in its lists.
//
//   ZXmlOutputChannelGroup group("");
//   ZXmlOutputChannel* x = group.AddChannel("Pylo", 0, "ProbeX", "PoseX");
//   // a second AddChannel with id "ProbeX" returns the same channel, unchanged
//
// Channels are found by id, exactly (byte for byte, case-sensitive); the
// look-up is indexed, so filling a group is linear in its size.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "setup_model/ZXmlChannel.h"

class ZXmlChannelGroup : public ZXmlBuilderObject {
public:
    explicit ZXmlChannelGroup(std::string label) : m_label(std::move(label)) {}
    ZXmlChannelGroup(const ZXmlChannelGroup& other);
    ZXmlChannelGroup& operator=(const ZXmlChannelGroup&) = delete;
    ~ZXmlChannelGroup() override;

    void AppendXml(std::string&) const override {}
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return nullptr; }

    // The group's inner text: its label element, then every channel.
    std::string WriteContent() const;
    void AppendContent(std::string& out) const;

    std::string GetLabel() const { return m_label; }
    size_t GetChannelCount() const { return m_channels.size(); }
    // The channel at a place in the list, or null; owned by the group.
    ZXmlChannel* GetChannelAt(size_t index) const
    {
        return index < m_channels.size() ? m_channels[index].get() : nullptr;
    }

protected:
    // The channel with that id, or null.
    ZXmlChannel* FindChannel(const std::string& id) { return FindChannel(id, HashOf(id)); }
    ZXmlChannel* FindChannel(const std::string& id, size_t hash);
    // Appends a channel the group now owns; returns it. hash: HashOf its id.
    ZXmlChannel* AppendChannel(std::unique_ptr<ZXmlChannel> channel, size_t hash);
    ZXmlChannel* AppendChannel(std::unique_ptr<ZXmlChannel> channel)
    {
        const size_t hash = HashOf(channel->IdText());
        return AppendChannel(std::move(channel), hash);
    }
    static size_t HashOf(const std::string& id);
    // Writes "<tag>\n" content "</tag>\n", or the empty form when there is no content.
    void AppendGroup(std::string& out, const char* tag, const char* emptyForm) const;

private:
    friend class ZXmlChannel;
    void OnChannelIdChanged() { m_indexStale = true; }

    std::vector<std::unique_ptr<ZXmlChannel>> m_channels;
    std::string m_label;
    // Open-addressed index: id hash -> first channel with that id, at most
    // half full. A renamed channel marks it stale; it is rebuilt before use.
    struct IndexSlot {
        size_t hash = 0;
        ZXmlChannel* channel = nullptr;
    };
    // The slot holding the channel with that id, or the empty slot where it would go.
    size_t ProbeFor(std::string_view id, size_t hash) const;
    void IndexChannel(ZXmlChannel* channel, size_t hash);
    void RebuildIndex();
    std::vector<IndexSlot> m_index;
    bool m_indexStale = false;
};

class ZXmlInputChannelGroup : public ZXmlChannelGroup {
public:
    explicit ZXmlInputChannelGroup(std::string label) : ZXmlChannelGroup(std::move(label)) {}
    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override;

    // The input channel with that id, created first when there is none.
    ZXmlInputChannel* AddChannel(const std::string& device, int32_t number, const std::string& id);
};

class ZXmlOutputChannelGroup : public ZXmlChannelGroup {
public:
    explicit ZXmlOutputChannelGroup(std::string label) : ZXmlChannelGroup(std::move(label)) {}
    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override;

    // The output channel with that id, created with the source when there is none.
    ZXmlOutputChannel* AddChannel(const std::string& device, int32_t number, const std::string& id,
                                  const std::string& source);
};

class ZXmlFeedbackChannelGroup : public ZXmlChannelGroup {
public:
    explicit ZXmlFeedbackChannelGroup(std::string label) : ZXmlChannelGroup(std::move(label)) {}
    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override;

    // The feedback channel with that id, created first when there is none.
    ZXmlFeedbackChannel* AddChannel(const std::string& device, int32_t number, const std::string& id);
};
