/*
 * Gives the three discovery messages their class numbers and constructors, with the text and
 * reference number passed to the string message base. The echo reply alone overrides ReactToEvent
 * here, handing both values to the connector.
 */
#include "link/ZPyloConfigMessages.h"

#include "core/ZErrorReport.h"
#include "link/ZDoubleConnectionConnector.h"

VORN_DEFINE_CLASS(ZMessageRemote2PyloConfig_echoRequest, ZMessageString, 1360)
VORN_DEFINE_CLASS(ZMessagePyloConfig2Remote_echoReply, ZMessageString, 1361)
VORN_DEFINE_CLASS(ZMessageRemote2PyloConfig_echoRoute, ZMessageString, 1377)

ZMessageRemote2PyloConfig_echoRequest::ZMessageRemote2PyloConfig_echoRequest() : ZMessageString(kDefaultText, 0) {}

ZMessagePyloConfig2Remote_echoReply::ZMessagePyloConfig2Remote_echoReply(const std::string& text,
                                                                         uint16_t referenceNumber)
    : ZMessageString(text, referenceNumber)
{
}

int ZMessagePyloConfig2Remote_echoReply::ReactToEvent(ZDoubleConnectionConnector* destination)
{
    // The connector is used without a null check, so callers must pass a real one. Its failure
    // gets this message's own error added.
    if (destination->OnEchoReply(GetReferenceNumber(), GetValue()) == 0) return 0;
    return AddCascadedError(ZMESSAGEPYLOCONFIG2PYLOCLIENT_ECHOREPLY_REACTTOEVENT, this);
}

ZMessageRemote2PyloConfig_echoRoute::ZMessageRemote2PyloConfig_echoRoute(const std::string& text,
                                                                         uint16_t referenceNumber)
    : ZMessageString(text, referenceNumber)
{
}
