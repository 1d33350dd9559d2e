#include "net/ZMessageEventHandler.h"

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

}  // namespace message_event_handler
