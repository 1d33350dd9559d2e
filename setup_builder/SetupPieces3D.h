#pragma once
// Small graphs on 3D positions that image mode adds to a set-up: a one-shot
// delay timer, a trigger on the distance a position has travelled, and the
// workpiece temperature compensation of a position about a centre point.
// Like the pieces in SetupPieces.h they take the document root, use no
// builder state, check nothing and return nothing; every id derives from the
// names the caller gives.
//
//   DefineDelayTimer(root, "Trigger Pose", "time-in", "Averaging Group", 15, 0, "Sample");
//   DefineDistanceTrigger3D(root, "Led 3", "Capture Group", 1.0, origin, 0, "Sample");

#include <cstdint>
#include <string>

class Vector;
class ZXmlInitialisation;

// Once started by an update of `triggerSource`, counts `count` (at least 1;
// the callers check) updates of `clockSource`, then stops and sends `message`
// to `targetGroup`. Its nodes are "<targetGroup> Timer", "... Timer Counter"
// and "... Timer Counter Group": a periodic timer (AddTimer) with the same
// name must not share the document.
void DefineDelayTimer(ZXmlInitialisation* root, const std::string& triggerSource, const std::string& clockSource,
                      const std::string& targetGroup, uint32_t count, uint32_t engine, const std::string& message);

// Sends `message` to `targetGroup` each time the 3D position `position` has
// moved `distance_mm` or more from the position kept at the last firing (at
// first `startPoint`, until the first valid position arrives).
void DefineDistanceTrigger3D(ZXmlInitialisation* root, const std::string& position, const std::string& targetGroup,
                             double distance_mm, const Vector& startPoint, uint32_t engine,
                             const std::string& message);

// `input` scaled by `scaleFactor` about the workpiece centre into `output`.
// Each call makes its own centre constant "<input> Workpiece Center Point".
void DefineWorkpieceCenterCompensation3D(ZXmlInitialisation* root, const std::string& input,
                                         const std::string& constantSource, const std::string& scaleFactor,
                                         const std::string& output, const Vector& workpieceCenter, uint32_t engine);
