#pragma once
// Short forms of the trace records that the connection classes write into the
// process-wide logger, each under the class number of the writing class.
// Errors are raised through core/ZErrorReport.h, not here.

#include <cstdint>
#include <string>

#include "core/ZLogger.h"

namespace nettrace {

inline void LogTimingPoint(int classNumber, int point, int32_t code, const void* object)
{
    ZLogger::GetInstance()->Log(kLogTimingPoint, code, classNumber, point, object, nullptr);
}

inline void LogConstruction(int classNumber, const void* object)
{
    ZLogger::GetInstance()->Log(kLogConstruction, 0, classNumber, 0, object, nullptr);
}

inline void LogDestruction(int classNumber, const void* object)
{
    ZLogger::GetInstance()->Log(kLogDestruction, 0, classNumber, 0, object, nullptr);
}

inline void LogStateChange(int classNumber, int state, const void* object)
{
    ZLogger::GetInstance()->Log(kLogStateChange, state, classNumber, 0, object, nullptr);
}

inline void RegisterClassName(int classNumber, const char* name)
{
    ZLogger::GetInstance()->RegisterClassName(classNumber, name);
}

inline void RegisterStateName(int classNumber, int state, const char* name)
{
    ZLogger::GetInstance()->RegisterStateName(classNumber, state, name);
}

inline void RegisterTimingPointName(int classNumber, int point, const char* name)
{
    ZLogger::GetInstance()->RegisterTimingPointName(classNumber, point, name);
}

inline void RegisterObjectName(const void* object, const std::string& name)
{
    ZLogger::GetInstance()->RegisterObjectName(object, name);
}

inline void UnregisterObjectName(const void* object)
{
    ZLogger::GetInstance()->UnregisterObjectName(object);
}

}  // namespace nettrace
