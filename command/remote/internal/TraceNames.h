#pragma once
// The trace names of a remote-control class: its class number's name and
// the names of its timing points, registered with the logger.

#include <span>

#include "core/ZLogger.h"

namespace remote_internal {

struct TracePointName {
    int point;
    const char* name;
};

inline void RegisterTraceNames(int classNumber, const char* className, std::span<const TracePointName> points)
{
    ZLogger* logger = ZLogger::GetInstance();
    logger->RegisterClassName(classNumber, className);
    for (const TracePointName& entry : points) logger->RegisterTimingPointName(classNumber, entry.point, entry.name);
}

}  // namespace remote_internal
