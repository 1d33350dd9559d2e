#pragma once
// The operations of engine 0 that several builder operations make: operand
// lists, the transform of a value by a pose, and the switch that lets a
// value through only while a measure keeps to its limit.
//
//   const ZXmlOperandList leds = Operands({led1, led2, led3});
//   AddTransformed<ZXmlTransform6D>(root, id, tip, transformation, result, k6D, 0x14);

#include <memory>
#include <string>
#include <vector>

#include "core/Status.h"
#include "setup_model/ZXmlElement.h"
#include "setup_model/ZXmlEngine.h"
#include "setup_model/ZXmlFunctionCatalogue.h"
#include "setup_model/ZXmlInitialisation.h"
#include "setup_model/ZXmlOperand.h"

// An operand list naming the ids in order.
ZXmlOperandList Operands(const std::vector<std::string>& ids);
// A standard variable of engine 0 holding `length` values (at least 1; the
// callers check).
void AddVariable(ZXmlInitialisation& root, const std::string& id, const std::string& source, uint32_t valueType,
                 uint32_t debugMask, uint32_t length = 1);

// The operation `id` of engine 0 that transforms `value` (a position with
// ZXmlTransform3D, a pose with ZXmlTransform6D) by the pose `transformation`,
// and its result, the variable `result` of `valueType` and `debugMask`.
template <class Transform>
void AddTransformed(ZXmlInitialisation& root, const std::string& id, const std::string& value,
                    const std::string& transformation, const std::string& result, uint32_t valueType,
                    uint32_t debugMask)
{
    auto transform = std::make_unique<Transform>(XFK_OPERATION, id);
    const ZXmlOperand valueOperand(value);
    const ZXmlOperand transformationOperand(transformation);
    transform->SetOperands(&valueOperand, &transformationOperand);
    BestEffort(root.AddOperation(0, std::move(transform)));
    root.AddVariable(0, std::make_unique<ZXmlVariable>(result, id, valueType, XVT_STANDARD), debugMask);
}

// The operation `id` of engine 0, a switch (ZXmlSwitch3D or ZXmlSwitch6D)
// that passes `value` on while `measured` keeps to `limit` and puts
// `invalid` in its place otherwise.
template <class Switch>
void AddLimitSwitch(ZXmlInitialisation& root, const std::string& id, const std::string& limit,
                    const std::string& measured, const std::string& value, const std::string& invalid)
{
    Switch verification(XFK_OPERATION, id);
    // Two inputs and the type 1: values every switch takes.
    BestEffort(verification.SetSwitchType(1));
    BestEffort(verification.SetNumberOfInputs(2));
    const ZXmlOperandList select = Operands({limit, measured});
    const ZXmlOperandList values = Operands({value, invalid});
    verification.SetOperands(&select, &values);
    BestEffort(root.AddOperation(0, &verification));
}
