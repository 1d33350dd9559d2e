/*
 * Records errors in the calling thread's tree with the text the error map holds for the code, and
 * shortens calls to the trace logger. Both error functions return the code they were given, so a
 * caller can record and return in one statement.
 */
#include "net/internal/NetErrors.h"

#include "core/ZErrorHandler.h"
#include "core/ZErrorMap.h"
#include "core/ZLogger.h"

namespace net_internal {

uint32_t RootError(uint32_t code)
{
    const int value = static_cast<int>(code);
    // The text is looked up now, so the tables must be registered earlier; otherwise the entry
    // reads "Undocumented error code".
    GetThreadErrorHandler()->SetRootError(value, ZErrorMap::GetInstance().GetErrorText(value));
    return code;
}

uint32_t CascadeError(uint32_t code)
{
    const int value = static_cast<int>(code);
    // SetError adds to the existing tree, where SetRootError above begins a new one.
    GetThreadErrorHandler()->SetError(value, ZErrorMap::GetInstance().GetErrorText(value));
    return code;
}

void LogTimingPoint(int classNumber, int point, int code, const void* object)
{
    ZLogger::GetInstance()->Log(kLogTimingPoint, code, classNumber, point, object, nullptr);
}

void LogConstruction(int classNumber, const void* object)
{
    // The zeros fill the code and point arguments, which a construction record does not use.
    ZLogger::GetInstance()->Log(kLogConstruction, 0, classNumber, 0, object, nullptr);
}

void LogDestruction(int classNumber, const void* object)
{
    ZLogger::GetInstance()->Log(kLogDestruction, 0, classNumber, 0, object, nullptr);
}

void RegisterClassName(int classNumber, const char* name)
{
    ZLogger::GetInstance()->RegisterClassName(classNumber, name);
}

void RegisterTimingPointName(int classNumber, int point, const char* name)
{
    ZLogger::GetInstance()->RegisterTimingPointName(classNumber, point, name);
}

}  // namespace net_internal
