#pragma once
// An output device for the analog output driver: each channel puts one value
// on an analog output, with an offset and a scale per component. The device
// keeps its settings text in step with its channels.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "math/FltMatrix.h"
#include "setup_model/ZXmlDevice.h"

class ZXmlAnalogOutputChannel : public ZXmlBuilderObject {
public:
    ZXmlAnalogOutputChannel(int32_t number, const FltArray& offset, const FltArray& scale, int32_t rotationConvention);

    virtual int32_t GetNumber() const { return m_number; }

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override;

private:
    int32_t m_number;
    int32_t m_rotationConvention;   // a rotation representation code, written by its name
    FltArray m_offset;
    FltArray m_scale;
};

class ZXmlAnalogOutputDevice : public ZXmlOutputDevice {
public:
    ZXmlAnalogOutputDevice(std::string id, int32_t invalidStatusThreshold);
    ZXmlAnalogOutputDevice(const ZXmlAnalogOutputDevice& other);
    std::unique_ptr<ZXmlBuilderObject> Clone() const override;

    // 0, or 1224000 (root error) when a channel with that number exists; then
    // nothing is added.
    [[nodiscard]] int CreateOutputChannel(int32_t number, const FltArray& offset, const FltArray& scale,
                                          int32_t rotationConvention);

    virtual std::string WriteSettings() const;

private:
    std::vector<std::unique_ptr<ZXmlAnalogOutputChannel>> m_channels;
    int32_t m_invalidStatusThreshold;
};

enum : int {
    ZXMLANALOGOUTPUTDEVICE_CREATEOUTPUTCHANNEL_NUMBERINUSE = 1224000,
};
