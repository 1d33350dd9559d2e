#pragma once
// The controller link: the devices of the controller service's link drivers
// through which it takes commands from this program (control), acts on its
// feedback (feedback) and streams computed values back (output).
//
//   ZXmlPyloOutputDevice output("PyloOut", 2, 100, 0);
//   uint32_t number = 0;
//   output.CreateOutputChannel(3, number, 1);   // a 6D channel in group 1
//
// The output device's channels are numbered over the whole device, 0, 1,
// 2 ... in order of creation whatever group they land in. Its settings text
// is rebuilt after every change.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "setup_model/ZXmlDevice.h"

class ZXmlPyloControlDevice : public ZXmlControlDevice {
public:
    explicit ZXmlPyloControlDevice(std::string id)
        : ZXmlControlDevice(std::move(id), "Pylo control driver", "", "", false, false)
    {
    }
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlPyloControlDevice>(*this); }
};

class ZXmlPyloFeedbackDevice : public ZXmlFeedbackDevice {
public:
    explicit ZXmlPyloFeedbackDevice(std::string id)
        : ZXmlFeedbackDevice(std::move(id), "Pylo feedback driver", "", "", false, false)
    {
    }
    std::unique_ptr<ZXmlBuilderObject> Clone() const override
    {
        return std::make_unique<ZXmlPyloFeedbackDevice>(*this);
    }
};

// One value the service streams: its device-wide number and value type
// (1 1D, 2 3D, 3 6D, 4 time).
class ZXmlPyloOutputChannel : public ZXmlBuilderObject {
public:
    ZXmlPyloOutputChannel(uint32_t channelNumber, uint32_t valueType)
        : m_channelNumber(channelNumber), m_valueType(valueType)
    {
    }

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlPyloOutputChannel>(*this); }

private:
    uint32_t m_channelNumber;
    uint32_t m_valueType;
};

// Channels sent together, every cycle period (0: no period of its own).
class ZXmlPyloOutputChannelGroup : public ZXmlBuilderObject {
public:
    explicit ZXmlPyloOutputChannelGroup(uint32_t cyclePeriod) : m_cyclePeriod(cyclePeriod) {}
    ZXmlPyloOutputChannelGroup(const ZXmlPyloOutputChannelGroup& other);
    ZXmlPyloOutputChannelGroup& operator=(const ZXmlPyloOutputChannelGroup&) = delete;
    ~ZXmlPyloOutputChannelGroup() override;

    void AddChannel(uint32_t channelNumber, uint32_t valueType);
    uint32_t GetNumberOfChannels() const { return static_cast<uint32_t>(m_channels.size()); }

    // Ends with "</ChannelGroup>" without a line feed.
    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override
    {
        return std::make_unique<ZXmlPyloOutputChannelGroup>(*this);
    }

private:
    uint32_t m_cyclePeriod;
    std::vector<std::unique_ptr<ZXmlPyloOutputChannel>> m_channels;
};

class ZXmlPyloOutputDevice : public ZXmlOutputDevice {
public:
    // numberOfChannelGroups empty groups without a cycle period. A buffer
    // size below 1 is written as 1; a diagnostic block size of 0 is not written.
    ZXmlPyloOutputDevice(std::string id, uint32_t numberOfChannelGroups, uint32_t bufferSize,
                         uint32_t diagnosticBlockSize);
    ZXmlPyloOutputDevice(const ZXmlPyloOutputDevice& other);
    ~ZXmlPyloOutputDevice() override;

    void AddChannelGroup(uint32_t cyclePeriod);
    uint32_t GetNumberOfChannelGroups() const { return static_cast<uint32_t>(m_groups.size()); }
    // channelNumber receives the device's channel count in every case; false
    // (nothing added, nothing recorded) when groupIndex names no group.
    bool CreateOutputChannel(uint32_t valueType, uint32_t& channelNumber, uint32_t groupIndex);

    virtual std::string MakeSettings() const;

    // The settings follow the channel groups (MakeSettings) from the last
    // channel or group added on, until a text of the caller's replaces them.
    void SetSettings(const std::string& settings) override;
    std::string GetSettings() const override;

    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlPyloOutputDevice>(*this); }

private:
    uint32_t m_bufferSize;
    uint32_t m_diagnosticBlockSize;
    std::vector<std::unique_ptr<ZXmlPyloOutputChannelGroup>> m_groups;
    // Made when asked for, not on every channel: an image-mode set-up adds
    // hundreds, and each text would hold all the channels before it.
    bool m_settingsFollowGroups = true;
};
