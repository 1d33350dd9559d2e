#pragma once
// The data path an engine runs on: engine 0 runs unbuffered, every other
// engine buffered. The number is also the engine's key in the set-up root.

#include <cstdint>
#include <memory>
#include <string>

#include "setup_model/ZXmlBuilderObject.h"

class ZXmlPath : public ZXmlBuilderObject {
public:
    explicit ZXmlPath(uint32_t number) : m_number(number) {}

    void SetNumber(uint32_t number) { m_number = number; }
    uint32_t GetNumber() const { return m_number; }

    void AppendXml(std::string& out) const override
    {
        out += m_number == 0 ? "<Path>unbuffered</Path>\n" : "<Path>buffered</Path>\n";
    }
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlPath>(*this); }

private:
    uint32_t m_number;
};
