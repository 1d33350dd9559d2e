#pragma once
// The file output device: a driver of the controller service that writes the
// values of its channels to a file on the service's side. Its settings name
// the file, say what happens when it exists, how the driver buffers and
// checks free disk space, list the recorded channels and tell which program
// made the set-up (the agent description of ZXmlDevice).
//
// The set-up root uses it for debug output: it adds the device to the output
// device group first and then adds channels to the group's copy.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "setup_model/ZXmlDevice.h"

class ZXmlFileOutputChannel : public ZXmlBuilderObject {
public:
    ZXmlFileOutputChannel(uint32_t number, std::string name, int32_t dataType, int32_t rotationConvention,
                          bool writeData, bool writeQuality, bool writeStatus, bool writeTimestamp, std::string label,
                          std::string quantity, std::string unit, std::string rotationUnit, int32_t nanCodeMode,
                          uint32_t invalidStatusThreshold, double nanCodeValue);

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override;

private:
    uint32_t m_number;
    std::string m_name;
    std::string m_label;
    std::string m_quantity;
    int32_t m_dataType;             // 1 1D, 2 3D, 3 6D, 4 time
    std::string m_unit;
    std::string m_rotationUnit;     // 6D only
    int32_t m_rotationConvention;   // 6D only, written by its name
    int32_t m_nanCodeMode;          // 1 the text NaN, 2 the NaN code value, else none
    double m_nanCodeValue;
    uint32_t m_invalidStatusThreshold;
    bool m_writeData;
    bool m_writeQuality;
    bool m_writeStatus;
    bool m_writeTimestamp;
};

class ZXmlFileOutputDevice : public ZXmlOutputDevice {
public:
    // existingFile: 0 fail, 1 overwrite, 2 increment.
    ZXmlFileOutputDevice(std::string id, std::string fileName, int32_t existingFile, bool cyclic, uint32_t bufferSize,
                         uint32_t blockSize, bool mergeOnClose, float percentDiskFullError, bool ignoreDiskFullError,
                         uint32_t checkDiskSpacePeriodMs);
    ZXmlFileOutputDevice(const ZXmlFileOutputDevice& other);
    std::unique_ptr<ZXmlBuilderObject> Clone() const override;

    // Appends a channel numbered by its place in the list; returns that number.
    uint32_t AddChannel(std::string name, int32_t dataType, int32_t rotationConvention, bool writeData,
                        bool writeQuality, bool writeStatus, bool writeTimestamp, std::string label,
                        std::string quantity, std::string unit, std::string rotationUnit, int32_t nanCodeMode,
                        uint32_t invalidStatusThreshold, double nanCodeValue);

    virtual std::string WriteSettings() const;

private:
    std::string m_fileName;
    int32_t m_existingFile;
    bool m_cyclic;
    uint32_t m_bufferSize;
    uint32_t m_blockSize;
    bool m_mergeOnClose;
    float m_percentDiskFullError;
    bool m_ignoreDiskFullError;
    uint32_t m_checkDiskSpacePeriodMs;
    std::vector<std::unique_ptr<ZXmlFileOutputChannel>> m_channels;
};
