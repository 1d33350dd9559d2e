#pragma once
// Operands: how a function element names what it reads. A single operand
// refers by id to a variable, constant, channel or function result; an
// operand list holds operands (and nested lists) in order. A function keeps
// each of its operand groups as one of these.

#include <memory>
#include <string>
#include <vector>

#include "setup_model/ZXmlBuilderObject.h"

class ZXmlAbstractOperand : public ZXmlBuilderObject {
public:
    void AppendXml(std::string&) const override {}
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlAbstractOperand>(*this); }
};

class ZXmlOperand : public ZXmlAbstractOperand {
public:
    explicit ZXmlOperand(std::string ref) : m_ref(std::move(ref)) {}

    std::string GetRef() const { return m_ref; }

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlOperand>(*this); }

private:
    std::string m_ref;
};

class ZXmlOperandList : public ZXmlAbstractOperand {
public:
    ZXmlOperandList() = default;
    ZXmlOperandList(const ZXmlOperandList& other);
    ZXmlOperandList& operator=(const ZXmlOperandList&) = delete;

    // Appends a clone; null is ignored.
    void AddOperand(const ZXmlAbstractOperand* operand);
    // The operand at the index (owned by the list), or null.
    ZXmlAbstractOperand* GetOperand(size_t index) const
    {
        return index < m_operands.size() ? m_operands[index].get() : nullptr;
    }
    std::vector<ZXmlAbstractOperand*> GetOperands() const;

    void AppendXml(std::string& out) const override;
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlOperandList>(*this); }

private:
    std::vector<std::unique_ptr<ZXmlAbstractOperand>> m_operands;
};
