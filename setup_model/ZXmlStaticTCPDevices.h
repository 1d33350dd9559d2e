#pragma once
// The static TCP interface: the controller service exchanges data with a
// third device over a fixed TCP connection, writing chosen values to it as
// formatted text lines (the output device) and acting on what it sends back
// (the feedback device). Each output channel carries one value with a format
// for valid and one for invalid values; the service applies the formats, we
// pass them on as given. The output device's settings text is rebuilt after
// every channel added.
//
//   ZXmlStaticTCPOutputDevice output("ScannerOut", 0, -1);
//   output.AddChannel(3, "%f %f %f", "invalid", 3);   // channel 0, roll-pitch-yaw

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "setup_model/ZXmlDevice.h"

class ZXmlStaticTCPFeedbackDevice : public ZXmlFeedbackDevice {
public:
    explicit ZXmlStaticTCPFeedbackDevice(std::string id)
        : ZXmlFeedbackDevice(std::move(id), "Static TCP interface feedback driver", "", "", false, false)
    {
    }
    std::unique_ptr<ZXmlBuilderObject> Clone() const override
    {
        return std::make_unique<ZXmlStaticTCPFeedbackDevice>(*this);
    }
};

class ZXmlStaticTCPOutputChannel : public ZXmlBuilderObject {
public:
    // valueType 1 1D, 2 3D, 3 6D, 4 time; rotationRepresentation 0 to 12,
    // written for 6D values only.
    ZXmlStaticTCPOutputChannel(uint32_t channelNumber, uint32_t valueType, std::string validFormatString,
                               std::string invalidFormatString, int32_t rotationRepresentation);

    // Ends with "</InvalidFormatString></Channel>" without a line feed.
    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override
    {
        return std::make_unique<ZXmlStaticTCPOutputChannel>(*this);
    }

private:
    uint32_t m_channelNumber;
    uint32_t m_valueType;
    int32_t m_rotationRepresentation;
    std::string m_validFormatString;
    std::string m_invalidFormatString;
};

class ZXmlStaticTCPOutputDevice : public ZXmlOutputDevice {
public:
    // A buffer size of 0 is not written; the threshold always is.
    ZXmlStaticTCPOutputDevice(std::string id, uint32_t bufferSize, int32_t invalidThreshold);
    ZXmlStaticTCPOutputDevice(const ZXmlStaticTCPOutputDevice& other);
    ~ZXmlStaticTCPOutputDevice() override;

    // Appends a channel numbered by the channels before it; returns that number.
    uint32_t AddChannel(uint32_t valueType, const std::string& validFormatString,
                        const std::string& invalidFormatString, int32_t rotationRepresentation);

    virtual std::string MakeSettings() const;

    std::unique_ptr<ZXmlBuilderObject> Clone() const override
    {
        return std::make_unique<ZXmlStaticTCPOutputDevice>(*this);
    }

private:
    uint32_t m_bufferSize;
    std::vector<std::unique_ptr<ZXmlStaticTCPOutputChannel>> m_channels;
    int32_t m_invalidThreshold;
};
