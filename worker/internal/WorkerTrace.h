#pragma once
// Trace records of the worker's classes: their names for the log's dumps and
// the construction, destruction and timing-point records every operation
// writes. The class number is also the module number of the class's error
// codes.

#include <cstdint>
#include <initializer_list>

namespace workertrace {

// Registers the class name and its timing points, numbered from 1 in order.
void RegisterClass(int classNumber, const char* className, std::initializer_list<const char*> points);
void LogConstruction(int classNumber, const void* object);
void LogDestruction(int classNumber, const void* object);
void LogPoint(int classNumber, int point, int32_t code, const void* object);
void LogStateChange(int classNumber, int state, const void* object);

}  // namespace workertrace
