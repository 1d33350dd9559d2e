#pragma once
// Channels: one data stream of a device. Input channels deliver a device's
// values into an engine, output channels send an engine's value to a device,
// feedback channels carry feedback messages to a feedback device. Channel
// groups (ZXmlChannelGroup.h) own them and find them by id.

#include <cstdint>
#include <memory>
#include <string>

#include "setup_model/ZXmlBuilderObject.h"

class ZXmlChannelGroup;

enum ZXmlChannelType : int32_t {
    XCT_NONE = 0,
    XCT_INPUTCHANNEL = 1,
    XCT_OUTPUTCHANNEL = 2,
    XCT_FEEDBACKCHANNEL = 3,
};

enum : int {
    ZXMLCHANNEL_SETSOURCE_ONLYOUTPUTCHANNELSHAVESOURCES = 1120900,
};

class ZXmlChannel : public ZXmlBuilderObject {
public:
    // The source is kept for output channels only.
    ZXmlChannel(int32_t type, std::string device, int32_t number, std::string id, std::string source,
                std::string label);
    // A copy belongs to no group.
    ZXmlChannel(const ZXmlChannel& other);
    ZXmlChannel& operator=(const ZXmlChannel&) = delete;

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return nullptr; }

    // The text by which others refer to the channel: its id (output channels:
    // their source).
    virtual std::string GetReference() const { return m_id; }

    void SetType(int32_t type) { m_type = type; }
    int32_t GetType() const { return m_type; }
    void SetDevice(const std::string& device) { m_device = device; }
    std::string GetDevice() const { return m_device; }
    void SetNumber(int32_t number) { m_number = number; }
    int32_t GetNumber() const { return m_number; }
    void SetId(const std::string& id);
    std::string GetId() const { return m_id; }
    void SetLabel(const std::string& label) { m_label = label; }
    std::string GetLabel() const { return m_label; }
    // 0, or 1120900 (root error, channel unchanged) unless this is an output
    // channel.
    [[nodiscard]] int SetSource(const std::string& source);

    const std::string& IdText() const { return m_id; }

protected:
    std::string m_source;

private:
    friend class ZXmlChannelGroup;

    int32_t m_type;
    std::string m_device;
    int32_t m_number;
    std::string m_id;
    std::string m_label;
    // The group that owns this channel and indexes it by id; it outlives the
    // channel. Told when the id changes.
    ZXmlChannelGroup* m_group = nullptr;
};

class ZXmlInputChannel : public ZXmlChannel {
public:
    ZXmlInputChannel(std::string device, int32_t number, std::string id, std::string label)
        : ZXmlChannel(XCT_INPUTCHANNEL, std::move(device), number, std::move(id), "", std::move(label))
    {
    }
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlInputChannel>(*this); }
};

class ZXmlOutputChannel : public ZXmlChannel {
public:
    ZXmlOutputChannel(std::string device, int32_t number, std::string id, std::string source, std::string label)
        : ZXmlChannel(XCT_OUTPUTCHANNEL, std::move(device), number, std::move(id), std::move(source), std::move(label))
    {
    }
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlOutputChannel>(*this); }
    std::string GetReference() const override { return m_source; }
};

class ZXmlFeedbackChannel : public ZXmlChannel {
public:
    ZXmlFeedbackChannel(std::string device, int32_t number, std::string id, std::string label)
        : ZXmlChannel(XCT_FEEDBACKCHANNEL, std::move(device), number, std::move(id), "", std::move(label))
    {
    }
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlFeedbackChannel>(*this); }
};
