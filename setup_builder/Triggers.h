#pragma once
// The timers and distance triggers the builder's operations add to a set-up:
// counters that fire every so many updates, a one-shot delay timer, and
// triggers on the distance a pose (6D) or a position (3D) has travelled.
// They take the document root, use no builder state, check nothing and
// return nothing; every id they make derives from the names the caller
// gives, so triggers with different names never share a node.
//
//   AddTimer(root, "time-in", "Trigger Buffer", 8, 0, "Sample");   // every 8th cycle
//   DefineDelayTimer(root, "Trigger Pose", "time-in", "Averaging Group", 15, 0, "Sample");
//   DefineDistanceTrigger3D(root, "Led 3", "Capture Group", 1.0, origin, 0, "Sample");

#include <cstdint>
#include <string>

class Vector;
class ZXmlConditionEvent;
class ZXmlInitialisation;

// A counter on the updates of `source`, sending `message` to the group `name`
// once every `period` (at least 1) updates.
void AddTimer(ZXmlInitialisation* root, std::string source, std::string name, uint32_t period, uint32_t engine,
              std::string message);
// The same counter; the `count` caller events react to "<name> Timer" (their
// source is set here) and enter the event mapping first.
void AddTimerWithEvents(ZXmlInitialisation* root, std::string source, std::string name, uint32_t count,
                        ZXmlConditionEvent* events, uint32_t period, uint32_t engine);

// Once started by an update of `triggerSource`, counts `count` (at least 1;
// the callers check) updates of `clockSource`, then stops and sends `message`
// to `targetGroup`. Its nodes are "<targetGroup> Timer", "... Timer Counter"
// and "... Timer Counter Group": a periodic timer (AddTimer) with the same
// name must not share the document.
void DefineDelayTimer(ZXmlInitialisation* root, const std::string& triggerSource, const std::string& clockSource,
                      const std::string& targetGroup, uint32_t count, uint32_t engine, const std::string& message);

// Sends `message` to the group `name` each time the pose `source` has moved
// `step` mm or more from the pose kept at the last firing (at first `startPoint`).
void Add6DDistanceTrigger(ZXmlInitialisation* root, std::string source, std::string name, double step,
                          const Vector& startPoint, uint32_t engine, std::string message);

// Sends `message` to `targetGroup` each time the 3D position `position` has
// moved `distance_mm` or more from the position kept at the last firing (at
// first `startPoint`, until the first valid position arrives).
void DefineDistanceTrigger3D(ZXmlInitialisation* root, const std::string& position, const std::string& targetGroup,
                             double distance_mm, const Vector& startPoint, uint32_t engine,
                             const std::string& message);
