#pragma once
// Trace records of the link's classes, each under its own class number.

#include <cstdint>

namespace linkreport {

void LogConstruction(int classNumber, const void* object);
void LogDestruction(int classNumber, const void* object);
void LogTimingPoint(int classNumber, int point, int32_t code, const void* object);
void LogStateChange(int classNumber, int state, const void* object);

}  // namespace linkreport
