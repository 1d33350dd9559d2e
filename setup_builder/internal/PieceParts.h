#pragma once
// Small parts the builder's operations make their pieces of: operand lists
// and the actions of an event.
//
//   const ZXmlOperandList leds = Operands({led1, led2, led3});
//   AddFeedback(event, "RED", serial + " TriColor Led Feedback");
//   AddOutput(ready, "Start", group);

#include <string>
#include <vector>

#include "setup_model/ZXmlOperand.h"

class ZXmlEvent;

// An operand list naming the ids in order.
ZXmlOperandList Operands(const std::vector<std::string>& ids);
// Adds a feedback action (message to a feedback channel) to the event.
void AddFeedback(ZXmlEvent& event, const std::string& message, const std::string& channel);
// Adds an output action (Start, Stop, Sample ... of an evaluation group) to the event.
void AddOutput(ZXmlEvent& event, const std::string& message, const std::string& group);
