#include "setup_builder/internal/Operations.h"

ZXmlOperandList Operands(const std::vector<std::string>& ids)
{
    ZXmlOperandList list;
    for (const std::string& id : ids) {
        const ZXmlOperand operand(id);
        list.AddOperand(&operand);
    }
    return list;
}
