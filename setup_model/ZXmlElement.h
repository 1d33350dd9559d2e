#pragma once
// The named data an engine computes with. Variables hold intermediate results
// from cycle to cycle (a standard variable of a length, or one initialised
// with values); constants hold fixed values. Both carry an id, a label and a
// source reference; functions read them through operands.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "setup_model/ZXmlValue.h"

class ZXmlElement : public ZXmlBuilderObject {
public:
    ZXmlElement(std::string id, std::string source, std::string label)
        : m_id(std::move(id)), m_label(std::move(label)), m_source(std::move(source))
    {
    }

    void SetId(const std::string& id) { m_id = id; }
    std::string GetId() const { return m_id; }
    void SetSource(const std::string& source) { m_source = source; }
    std::string GetSource() const { return m_source; }
    void SetLabel(const std::string& label) { m_label = label; }
    std::string GetLabel() const { return m_label; }

    void AppendXml(std::string&) const override {}
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlElement>(*this); }

protected:
    // "<tag id=...>", the label block and the source line.
    void AppendHead(std::string& out, const char* tag) const;

private:
    std::string m_id;
    std::string m_label;
    std::string m_source;
};

enum : uint32_t { XVT_STANDARD = 0 };

enum : int {
    ZXMLVARIABLE_SETLENGTH_LENGTHSMALLERTHANONE = 1120700,
    ZXMLVARIABLE_SETLENGTH_LENGTHOFNONSTANDARDVARIABLECANNOTBESET = 1120701,
    ZXMLVARIABLE_ADDVALUE_NOVALUESCANBEADDTOSTANDARDVARIABLES = 1120702,
    ZXMLVARIBALE_ADDVALUE_CONFLICTINGTYPES = 1120703,
    ZXMLCONSTANT_ADDVALUE_CONFLICTINGTYPES = 1120800,
};

class ZXmlVariable : public ZXmlElement {
public:
    ZXmlVariable(std::string id, std::string source, uint32_t valueType, uint32_t kind);
    ZXmlVariable(const ZXmlVariable& other);
    ZXmlVariable& operator=(const ZXmlVariable&) = delete;

    // 0, 1120701 for a variable that is not standard, 1120700 for a length of 0.
    [[nodiscard]] int SetLength(uint32_t length);
    // 0 (null is ignored), 1120702 for a standard variable, 1120703 for a
    // value of another type than the variable's.
    [[nodiscard]] int AddValue(const ZXmlValue* value);
    uint32_t GetValueType() const { return m_valueType; }
    uint32_t GetKind() const { return m_kind; }

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlVariable>(*this); }

private:
    uint32_t m_kind;
    uint32_t m_valueType;
    uint32_t m_length;
    std::vector<std::unique_ptr<ZXmlValue>> m_values;
};

class ZXmlConstant : public ZXmlElement {
public:
    // Takes its value type from the first value (null: type 0, no value).
    ZXmlConstant(std::string id, std::string source, const ZXmlValue* firstValue);
    ZXmlConstant(const ZXmlConstant& other);
    ZXmlConstant& operator=(const ZXmlConstant&) = delete;

    // 0 (null is ignored), or 1120800 for a value of another type.
    [[nodiscard]] int AddValue(const ZXmlValue* value);
    size_t GetNumberOfValues() const { return m_values.size(); }
    uint32_t GetValueType() const { return m_valueType; }

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlConstant>(*this); }

private:
    uint32_t m_valueType = 0;
    std::vector<std::unique_ptr<ZXmlValue>> m_values;
};
