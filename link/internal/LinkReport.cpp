/*
 * Each function turns one kind of trace record into a single call on the ZLogger singleton. A code
 * or state travels in the second argument, a timing point in the fourth, and zero fills whichever
 * is absent.
 */
#include "link/internal/LinkReport.h"

#include "core/ZLogger.h"

namespace linkreport {

void LogConstruction(int classNumber, const void* object)
{
    ZLogger::GetInstance()->Log(kLogConstruction, 0, classNumber, 0, object, nullptr);
}

void LogDestruction(int classNumber, const void* object)
{
    ZLogger::GetInstance()->Log(kLogDestruction, 0, classNumber, 0, object, nullptr);
}

void LogTimingPoint(int classNumber, int point, int32_t code, const void* object)
{
    ZLogger::GetInstance()->Log(kLogTimingPoint, code, classNumber, point, object, nullptr);
}

void LogStateChange(int classNumber, int state, const void* object)
{
    ZLogger::GetInstance()->Log(kLogStateChange, state, classNumber, 0, object, nullptr);
}

}  // namespace linkreport
