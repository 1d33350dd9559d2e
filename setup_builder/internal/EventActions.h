#pragma once
// The actions and events the builder's operations hang on the event mapping:
// feedback and output actions, the events of a probe button, and the adding
// of an event to the document.
//
//   AddFeedback(event, "RED", serial + " TriColor Led Feedback");
//   AddOutput(ready, "Start", group);
//   AddEvent(root, ready);

#include <string>

class ZXmlEvent;
class ZXmlInitialisation;

// Adds a feedback action (message to a feedback channel) to the event.
void AddFeedback(ZXmlEvent& event, const std::string& message, const std::string& channel);
// Adds an output action (Start, Stop, Sample ... of an evaluation group) to the event.
void AddOutput(ZXmlEvent& event, const std::string& message, const std::string& group);
// Adds a copy of the event to the event mapping of `root`.
void AddEvent(ZXmlInitialisation& root, const ZXmlEvent& event);
// The four events of one probe button (pressed, released, long pressed,
// long released) on "Probe Control"; each sends its number, `firstCode` and
// the next three, on "Vorn Button Feedback".
void AddButtonNumberEvents(ZXmlInitialisation& root, const std::string& serial, int button, int firstCode);
