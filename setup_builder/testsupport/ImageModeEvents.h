#pragma once
// Reading back the events and output channels that the probe and image-mode
// operations add, one line each, so a test can compare them with a table.
//
//   "Transition Initialised>Ready | Start>Some Group"
//   "Message Probe Control A1,0,SHORTPRESSED | 0>Vorn Button Feedback"
//   "Condition Some Variable | Stop>Copy Group; Sample>Average Group"

#include <cstdint>
#include <string>
#include <vector>

#include "setup_builder/testsupport/DocumentText.h"

class ZXmlInitialisation;
class ZVornXmlBuilder;

// The events of the document's event mapping from index `first` on, in the
// order they were added: kind, source (or states, or source and message),
// then " | " and the actions as message>target joined by "; ".
std::vector<std::string> EventLines(ZXmlInitialisation& root, uint32_t first = 0);
// The XML of the condition of the condition event at that index ("" when
// the event there is no condition event), line feeds included.
std::string ConditionXml(ZXmlInitialisation& root, uint32_t index);
// The channels of engine 0's output channel group `group` as
// "number id <- source", in order.
std::vector<std::string> OutputChannelLines(ZXmlInitialisation& root, uint32_t group);
// The number of events in the document's event mapping.
uint32_t EventCount(ZXmlInitialisation& root);
