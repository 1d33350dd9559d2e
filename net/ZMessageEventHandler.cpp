#include "net/ZMessageEventHandler.h"

#include "net/internal/ConnectionReport.h"

namespace message_event_handler {

void RegisterNames()
{
    static const bool registered = [] {
        connreport::RegisterClassName(kClassNumber, "ZMessageEventHandler");
        connreport::RegisterTimingPointName(kClassNumber, 1, "ReactToPendingEvent()");
        connreport::RegisterTimingPointName(kClassNumber, 2, "WaitForReply()");
        return true;
    }();
    (void)registered;
}

uint32_t RaiseRoot(uint32_t code, const void* handler)
{
    return connreport::RaiseRoot(code, handler);
}

uint32_t RaiseCascade(uint32_t code, const void* handler)
{
    return connreport::RaiseCascade(code, handler);
}

void LogTimingPoint(int point, int32_t code, const void* handler)
{
    connreport::LogTimingPoint(kClassNumber, point, code, handler);
}

void LogConstruction(const void* handler)
{
    connreport::LogConstruction(kClassNumber, handler);
}

// The owner registers a display name for its handler; it goes with it.
void LogDestruction(const void* handler)
{
    connreport::LogDestruction(kClassNumber, handler);
    connreport::UnregisterObjectName(handler);
}

bool WaitReadable(ZNetObject* connection, int timeoutMs)
{
    return connreport::WaitReadable(connection, timeoutMs);
}

}  // namespace message_event_handler
