/*
 * Forwards the trace records of the handler template to nettrace under one class number, whatever
 * the owner type.
 */
#include "net/ZMessageEventHandler.h"

#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "net/internal/NetTrace.h"

namespace message_event_handler {

void RegisterNames()
{
    // Every handler's constructor comes through here; the static initialiser runs once per
    // process, so later handlers register nothing again.
    static const bool registered = [] {
        nettrace::RegisterClassName(kClassNumber, "ZMessageEventHandler");
        nettrace::RegisterTimingPointName(kClassNumber, 1, "ReactToPendingEvent()");
        nettrace::RegisterTimingPointName(kClassNumber, 2, "WaitForReply()");
        return true;
    }();
    (void)registered;
}


// The point must be one of the numbers registered above; WaitForReply passes its time-out as the
// code.
void LogTimingPoint(int point, int32_t code, const void* handler)
{
    nettrace::LogTimingPoint(kClassNumber, point, code, handler);
}

void LogConstruction(const void* handler)
{
    nettrace::LogConstruction(kClassNumber, handler);
}

// The owner registers a display name for its handler; it goes with it.
void LogDestruction(const void* handler)
{
    nettrace::LogDestruction(kClassNumber, handler);
    nettrace::UnregisterObjectName(handler);
}

}  // namespace message_event_handler
