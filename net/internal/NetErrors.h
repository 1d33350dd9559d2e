#pragma once
// What the network classes add to core's error and trace helpers: the
// failures that older versions record without a log record (the codec, the
// static address helpers, the message dispatch defaults), and short forms of
// the trace records.

#include <cstdint>

namespace net_internal {

// Starts a new error tree with the code and its registered text; no log record.
uint32_t RootError(uint32_t code);
// Appends the code above the current tree; no log record.
uint32_t CascadeError(uint32_t code);

void LogTimingPoint(int classNumber, int point, int code, const void* object);
void LogConstruction(int classNumber, const void* object);
void LogDestruction(int classNumber, const void* object);
void RegisterClassName(int classNumber, const char* name);
void RegisterTimingPointName(int classNumber, int point, const char* name);

}  // namespace net_internal
