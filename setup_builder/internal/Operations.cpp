/*
 * Makes operand lists in the order of the given ids, and standard variables for engine 0 whose
 * ownership passes to the root.
 */
#include "setup_builder/internal/Operations.h"

#include <memory>

#include "core/Status.h"
#include "setup_builder/internal/SetupConstants.h"

ZXmlOperandList Operands(const std::vector<std::string>& ids)
{
    ZXmlOperandList list;
    for (const std::string& id : ids) {
        const ZXmlOperand operand(id);
        list.AddOperand(&operand);
    }
    return list;
}

void AddVariable(ZXmlInitialisation& root, const std::string& id, const std::string& source, uint32_t valueType,
                 uint32_t debugMask, uint32_t length)
{
    // Made where the root keeps it: a set-up of hundreds of LEDs has thousands.
    auto variable = std::make_unique<ZXmlVariable>(id, source, valueType, kStandard);
    // SetLength is called only for a length other than 1, so a variable with one value carries no
    // explicit length from here.
    if (length != 1) BestEffort(variable->SetLength(length));
    root.AddVariable(kEngine, std::move(variable), debugMask);
}
