#pragma once
// The numbers of a constant or of a variable initialised with values: one
// value of kind 1D (a number), 3D (x, y, z and the homogeneous fourth
// coordinate) or 6D (a 4 x 4 pose, row by row), with its quality and status.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "setup_model/ZXmlBuilderObject.h"

class Frame;
class Vector;

class ZXmlValue : public ZXmlBuilderObject {
public:
    uint32_t GetValueType() const { return m_valueType; }

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlValue>(*this); }

protected:
    ZXmlValue(uint32_t valueType, std::vector<double> numbers, double quality, int32_t status)
        : m_valueType(valueType), m_numbers(std::move(numbers)), m_quality(quality), m_status(status)
    {
    }

private:
    uint32_t m_valueType;   // 1 1D, 2 3D, 3 6D
    std::vector<double> m_numbers;
    double m_quality;
    int32_t m_status;
};

class ZXmlValue1D : public ZXmlValue {
public:
    ZXmlValue1D(double value, double quality, int32_t status) : ZXmlValue(1, {value}, quality, status) {}
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlValue1D>(*this); }
};

class ZXmlValue3D : public ZXmlValue {
public:
    // Takes the vector's four elements; a vector of another size gives zeros
    // for the elements it lacks.
    ZXmlValue3D(const Vector& vector, double quality, int32_t status);
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlValue3D>(*this); }
};

class ZXmlValue6D : public ZXmlValue {
public:
    // Takes the 16 elements of the 4 x 4 frame, row by row.
    ZXmlValue6D(const Frame& pose, double quality, int32_t status);
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlValue6D>(*this); }
};
