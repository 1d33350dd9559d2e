#pragma once
// Small graphs that several builder operations add to a set-up: counters that
// fire every so many updates, a trigger on travelled distance, the jump
// correction of a pose and the workpiece temperature compensation about a
// centre point. They take the document root, use no builder state, check
// nothing and return nothing; every id they make derives from the names the
// caller gives, so pieces with different names never share a node.
//
//   AddTimer(root, "time-in", "Trigger Buffer", 8, 0, "Sample");   // every 8th cycle
//   AddJumpTransform(root, tip, "Camera C1 Jump Transformation", postJumpTip, 0);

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
// Sends `message` to the group `name` each time the pose `source` has moved
// `step` mm or more from the pose kept at the last firing (at first `startPoint`).
void Add6DDistanceTrigger(ZXmlInitialisation* root, std::string source, std::string name, double step,
                          const Vector& startPoint, uint32_t engine, std::string message);

// "Jump <position>": `position` transformed by `transformation` into `result`.
void AddJumpTransform(ZXmlInitialisation* root, const std::string& position, const std::string& transformation,
                      const std::string& result, uint32_t engine);
// `position` scaled by `scaleFactor` about the workpiece `centre` into `result`.
void AddWorkpieceTemperatureCompensation(ZXmlInitialisation* root, const std::string& position,
                                         const std::string& constantSource, const std::string& scaleFactor,
                                         const std::string& result, const Vector& centre, uint32_t engine);
