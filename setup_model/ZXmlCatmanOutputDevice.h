#pragma once
// The output and control devices of the Catman data-acquisition driver. Each
// output channel occupies a run of Catman channel numbers: three for the
// position and as many as its rotation convention has values.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "setup_model/ZXmlDevice.h"

class ZXmlCatmanOutputChannel : public ZXmlBuilderObject {
public:
    ZXmlCatmanOutputChannel(int32_t number, std::string name, int32_t dataType, int32_t rotationConvention,
                            std::string unit);

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override;

private:
    int32_t m_number;             // the first Catman channel number the value occupies
    std::string m_name;
    int32_t m_dataType;           // 1 1D, 2 3D, 3 6D
    int32_t m_rotationConvention; // written for 6D values only
    std::string m_unit;
};

class ZXmlCatmanOutputDevice : public ZXmlOutputDevice {
public:
    ZXmlCatmanOutputDevice(std::string id, int32_t bufferSize, bool sendInvalidAsNaN, float invalidValue,
                           double maxFrequencyHz);
    ZXmlCatmanOutputDevice(const ZXmlCatmanOutputDevice& other);
    std::unique_ptr<ZXmlBuilderObject> Clone() const override;

    // Appends a channel; returns the first Catman number it occupies.
    int32_t AddChannel(std::string name, int32_t dataType, int32_t rotationConvention, std::string unit);

    virtual std::string WriteSettings() const;

private:
    bool m_sendInvalidAsNaN;
    float m_invalidValue;
    int32_t m_bufferSize;
    int32_t m_nextChannelNumber = 1;
    double m_maxFrequencyHz;
    std::vector<std::unique_ptr<ZXmlCatmanOutputChannel>> m_channels;
};

class ZXmlCatmanControlDevice : public ZXmlControlDevice {
public:
    explicit ZXmlCatmanControlDevice(std::string id);
    std::unique_ptr<ZXmlBuilderObject> Clone() const override;
};
