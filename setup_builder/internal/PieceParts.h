#pragma once
// Small parts the builder's operations make their pieces of: operand lists
// and the actions of an event.
//
//   const ZXmlOperandList leds = Operands({led1, led2, led3});
//   AddFeedback(event, "RED", serial + " TriColor Led Feedback");
//   AddOutput(ready, "Start", group);

#include <string>
#include <vector>

#include "setup_model/ZXmlElement.h"
#include "setup_model/ZXmlEngine.h"
#include "setup_model/ZXmlFunctionCatalogue.h"
#include "setup_model/ZXmlInitialisation.h"
#include "setup_model/ZXmlOperand.h"

class ZXmlEvent;

// An operand list naming the ids in order.
ZXmlOperandList Operands(const std::vector<std::string>& ids);
// Adds a feedback action (message to a feedback channel) to the event.
void AddFeedback(ZXmlEvent& event, const std::string& message, const std::string& channel);
// Adds an output action (Start, Stop, Sample ... of an evaluation group) to the event.
void AddOutput(ZXmlEvent& event, const std::string& message, const std::string& group);
// The four events of one probe button (pressed, released, long pressed,
// long released) on "Probe Control"; each sends its number, `firstCode` and
// the next three, on "Vorn Button Feedback".
void AddButtonNumberEvents(ZXmlInitialisation& root, const std::string& serial, int button, int firstCode);

// The operation `id` of engine 0 that transforms `value` (a position with
// ZXmlTransform3D, a pose with ZXmlTransform6D) by the pose `transformation`,
// and its result, the variable `result` of `valueType` and `debugMask`.
template <class Transform>
void AddTransformed(ZXmlInitialisation& root, const std::string& id, const std::string& value,
                    const std::string& transformation, const std::string& result, uint32_t valueType,
                    uint32_t debugMask)
{
    Transform transform(XFK_OPERATION, id);
    const ZXmlOperand valueOperand(value);
    const ZXmlOperand transformationOperand(transformation);
    transform.SetOperands(&valueOperand, &transformationOperand);
    (void)root.AddOperation(0, &transform);
    const ZXmlVariable variable(result, id, valueType, XVT_STANDARD);
    root.AddVariable(0, &variable, debugMask);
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
    (void)verification.SetSwitchType(1);
    (void)verification.SetNumberOfInputs(2);
    const ZXmlOperandList select = Operands({limit, measured});
    const ZXmlOperandList values = Operands({value, invalid});
    verification.SetOperands(&select, &values);
    (void)root.AddOperation(0, &verification);
}
