#pragma once
// The corrections a tracked pose or position goes through before it is
// used: the jump correction of a pose, and the workpiece temperature
// compensation of a pose (6D) or a position (3D) about a centre point. They
// take the document root, use no builder state, check nothing and return
// nothing; every id derives from the names the caller gives.
//
//   AddJumpTransform(root, tip, "Camera C1 Jump Transformation", postJumpTip, 0);
//   DefineWorkpieceCenterCompensation3D(root, led, "Trigger Led", factor, compensated, centre, 0);

#include <cstdint>
#include <string>

class Vector;
class ZXmlInitialisation;

// "Jump <position>": `position` transformed by `transformation` into `result`.
void AddJumpTransform(ZXmlInitialisation* root, const std::string& position, const std::string& transformation,
                      const std::string& result, uint32_t engine);

// The pose `position` scaled by `scaleFactor` about the workpiece `centre` into `result`.
void AddWorkpieceTemperatureCompensation(ZXmlInitialisation* root, const std::string& position,
                                         const std::string& constantSource, const std::string& scaleFactor,
                                         const std::string& result, const Vector& centre, uint32_t engine);

// The 3D position `input` scaled by `scaleFactor` about the workpiece centre
// into `output`. Each call makes its own centre constant
// "<input> Workpiece Center Point".
void DefineWorkpieceCenterCompensation3D(ZXmlInitialisation* root, const std::string& input,
                                         const std::string& constantSource, const std::string& scaleFactor,
                                         const std::string& output, const Vector& workpieceCenter, uint32_t engine);
