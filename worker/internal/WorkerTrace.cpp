/*
 * Writes the trace records of the worker's classes through the shared ZLogger. The log functions
 * differ only in the event type and in what they put into the code and point fields, and
 * RegisterClass supplies the names that belong to the numbers.
 */
#include "worker/internal/WorkerTrace.h"

#include "core/ZLogger.h"

namespace workertrace {

void RegisterClass(int classNumber, const char* className, std::initializer_list<const char*> points)
{
    ZLogger* logger = ZLogger::GetInstance();
    logger->RegisterClassName(classNumber, className);
    // Numbers follow the list order, so LogPoint's point 2 is the second name given here.
    int number = 1;
    for (const char* point : points) logger->RegisterTimingPointName(classNumber, number++, point);
}

void LogConstruction(int classNumber, const void* object)
{
    ZLogger::GetInstance()->Log(kLogConstruction, 0, classNumber, 0, object, nullptr);
}

void LogDestruction(int classNumber, const void* object)
{
    ZLogger::GetInstance()->Log(kLogDestruction, 0, classNumber, 0, object, nullptr);
}

void LogPoint(int classNumber, int point, int32_t code, const void* object)
{
    ZLogger::GetInstance()->Log(kLogTimingPoint, code, classNumber, point, object, nullptr);
}

void LogStateChange(int classNumber, int state, const void* object)
{
    // The state travels in the field that holds the code in LogPoint.
    ZLogger::GetInstance()->Log(kLogStateChange, state, classNumber, 0, object, nullptr);
}

}  // namespace workertrace
