/*
 * Writes operand references and operand lists as XML. A list owns clones of what it is given, so
 * copying or writing a list that holds other lists works its way down through the same virtual
 * Clone and AppendXml calls.
 */
#include "setup_model/ZXmlOperand.h"

#include "setup_model/internal/XmlText.h"

void ZXmlOperand::AppendXml(std::string& out) const
{
    out += "<Operand ref=\"";
    setup_text::AppendAttribute(out, m_ref);
    out += "\"/>\n";
}

ZXmlOperandList::ZXmlOperandList(const ZXmlOperandList& other) : ZXmlAbstractOperand(other)
{
    for (const auto& operand : other.m_operands) AddOperand(operand.get());
}

void ZXmlOperandList::AddOperand(const ZXmlAbstractOperand* operand)
{
    if (operand == nullptr) return;
    // The caller keeps its own object; without a clone nothing is stored, so m_operands holds no
    // null.
    if (auto copy = CloneAs(*operand)) m_operands.push_back(std::move(copy));
}

std::vector<ZXmlAbstractOperand*> ZXmlOperandList::GetOperands() const
{
    std::vector<ZXmlAbstractOperand*> operands;
    operands.reserve(m_operands.size());
    for (const auto& operand : m_operands) operands.push_back(operand.get());
    return operands;
}

void ZXmlOperandList::AppendXml(std::string& out) const
{
    out += "<OperandList>\n";
    for (const auto& operand : m_operands) operand->AppendXml(out);
    out += "</OperandList>\n";
}
