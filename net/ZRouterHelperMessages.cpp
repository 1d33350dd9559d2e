/*
 * Implements the messages exchanged through a ZRouterHelperProxy: requests that go out and block
 * until they are answered, and incoming messages that act on the proxy or on the thread's error
 * handler. The GenerateEvent methods all end in SendAndWait, which sends the request on the
 * proxy's connection and then waits on its sequence number. In the other direction, ReactToEvent
 * stores a received network status or gateway address in the proxy, takes an acknowledgement
 * without further action, and turns a received error into a failure of the client. The class
 * definitions, their registration and the error texts have to be kept in step when a message is
 * added.
 */
#include "net/ZRouterHelperMessages.h"

#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "net/ZNetObjectEthernetUDP.h"
#include "net/ZRouterHelperProxy.h"
#include "net/internal/ConnectionRegistration.h"
#include "net/internal/NetTrace.h"

namespace {
// Each code is the number of the message class followed by 01: class 934 gives 93401 and class 944
// gives 94401. Classes 935, 936 and 940 have none, because their ReactToEvent returns 0 in every
// case.
constexpr int kErrGetNetworkStatus = 93401;
constexpr int kErrAddIPAddress = 93701;
constexpr int kErrDeleteIPAddress = 93801;
constexpr int kErrSetLANname = 93901;
constexpr int kErrUpdateGateway = 94101;
constexpr int kErrDeleteRoutes = 94201;
constexpr int kErrErrorReceived = 94301;
constexpr int kErrAddIPAddressWithInterface = 94401;
// Has to equal the number given to ZMessageFromRouter_Error in its VORN_DEFINE_CLASS line, since
// the timing points are registered and logged under it.
constexpr int kErrorClassId = 943;
constexpr uint8_t kNetworkUp = 1;

// Sends the request through the proxy's connection and waits for its answer;
// on failure adds the request's own code above the cause.
uint32_t SendAndWait(ZMessage& request, ZRouterHelperProxy* proxy, int32_t timeoutMs, int failureCode)
{
    ZNetObjectEthernetUDP* connection = proxy->GetNetworkConnection();
    // The null test comes first, so Send is not reached without a connection. A missing connection
    // and a failed send both end the request here, before any waiting.
    if (connection == nullptr || connection->Send(request) != 0) return AddCascadedError(failureCode, &request);
    // The sequence number is read after Send because the connection stamps it on the request while
    // sending; a value taken earlier could belong to no sent message and the wait would look for
    // the wrong reply.
    if (proxy->WaitForReplyOnNetworkConnection(request.GetSequenceNumber(), timeoutMs) != 0) {
        return AddCascadedError(failureCode, &request);
    }
    return 0;
}

// Takes the class number from the object itself, so the same call serves every constructor below.
void LogConstructed(const ZMessage* message)
{
    nettrace::LogConstruction(message->GetClassID(), message);
}
}  // namespace

// The third argument is the class number that the error codes above are built on. Changing one
// here means changing its code, its entry in the error texts and, for 943, kErrorClassId too.
VORN_DEFINE_CLASS(ZMessage2RouterGetNetworkStatus, ZMessageEmpty, 934)
VORN_DEFINE_CLASS(ZMessageFromRouter_NetworkStatus, ZMessageByte, 935)
VORN_DEFINE_CLASS(ZMessageFromRouter_acknowledgement, ZMessageAcknowledgement, 936)
VORN_DEFINE_CLASS(ZMessage2RouterAddIPAddress, ZMessageString, 937)
VORN_DEFINE_CLASS(ZMessage2RouterDeleteIPAddress, ZMessageString, 938)
VORN_DEFINE_CLASS(ZMessage2RouterSetLANname, ZMessageString, 939)
VORN_DEFINE_CLASS(ZMessageFromRouter_gatewayIPaddress, ZMessageString, 940)
VORN_DEFINE_CLASS(ZMessage2RouterUpdateLANnetworkGateway, ZMessageEmpty, 941)
VORN_DEFINE_CLASS(ZMessage2RouterDeleteRoutes, ZMessageEmpty, 942)
VORN_DEFINE_CLASS(ZMessageFromRouter_Error, ZMessageString, 943)
VORN_DEFINE_CLASS(ZMessage2RouterAddIPAddressWithInterface, ZMessageEmpty, 944)

void RegisterRouterHelperMessageClasses()
{
    // Lists the same eleven classes as the definitions above; a new message class needs a line in
    // both places.
    RegisterClass<ZMessage2RouterGetNetworkStatus>();
    RegisterClass<ZMessageFromRouter_NetworkStatus>();
    RegisterClass<ZMessageFromRouter_acknowledgement>();
    RegisterClass<ZMessage2RouterAddIPAddress>();
    RegisterClass<ZMessage2RouterDeleteIPAddress>();
    RegisterClass<ZMessage2RouterSetLANname>();
    RegisterClass<ZMessageFromRouter_gatewayIPaddress>();
    RegisterClass<ZMessage2RouterUpdateLANnetworkGateway>();
    RegisterClass<ZMessage2RouterDeleteRoutes>();
    RegisterClass<ZMessageFromRouter_Error>();
    RegisterClass<ZMessage2RouterAddIPAddressWithInterface>();
}

ZMessage2RouterGetNetworkStatus::ZMessage2RouterGetNetworkStatus(uint16_t referenceNumber)
    : ZMessageEmpty(referenceNumber)
{
    LogConstructed(this);
}

// A result of 0 says only that the send and the wait succeeded. The status itself travels in a
// ZMessageFromRouter_NetworkStatus, whose ReactToEvent puts it into the proxy.
int ZMessage2RouterGetNetworkStatus::GenerateEvent(ZRouterHelperProxy* issuer)
{
    return SendAndWait(*this, issuer, issuer->GetReplyTimeout(), kErrGetNetworkStatus);
}

ZMessageFromRouter_NetworkStatus::ZMessageFromRouter_NetworkStatus(uint8_t status, uint16_t referenceNumber)
    : ZMessageByte(status, referenceNumber)
{
    LogConstructed(this);
}

int ZMessageFromRouter_NetworkStatus::ReactToEvent(ZRouterHelperProxy* destination)
{
    // Only the value 1 counts as up: a status of 0 and a status of 2 both store false.
    destination->SetNetworkStatus(GetValue() == kNetworkUp);
    return 0;
}

ZMessageFromRouter_acknowledgement::ZMessageFromRouter_acknowledgement(uint16_t referenceNumber)
    : ZMessageAcknowledgement(referenceNumber)
{
    LogConstructed(this);
}

// Takes nothing from the message and leaves the proxy untouched, so handling an acknowledgement
// cannot fail.
int ZMessageFromRouter_acknowledgement::ReactToEvent(ZRouterHelperProxy*)
{
    return 0;
}

ZMessage2RouterAddIPAddress::ZMessage2RouterAddIPAddress(uint16_t referenceNumber) : ZMessageString(referenceNumber)
{
    LogConstructed(this);
}

ZMessage2RouterAddIPAddress::ZMessage2RouterAddIPAddress(const std::string& address, uint16_t referenceNumber)
    : ZMessageString(address, referenceNumber)
{
    LogConstructed(this);
}

// Waits as long as the proxy's own reply time-out allows. A failed send and a missed reply both
// give 93701; the cause recorded beneath it tells them apart.
int ZMessage2RouterAddIPAddress::GenerateEvent(ZRouterHelperProxy* issuer)
{
    return SendAndWait(*this, issuer, issuer->GetReplyTimeout(), kErrAddIPAddress);
}

ZMessage2RouterDeleteIPAddress::ZMessage2RouterDeleteIPAddress(uint16_t referenceNumber)
    : ZMessageString(referenceNumber)
{
    LogConstructed(this);
}

ZMessage2RouterDeleteIPAddress::ZMessage2RouterDeleteIPAddress(const std::string& address, uint16_t referenceNumber)
    : ZMessageString(address, referenceNumber)
{
    LogConstructed(this);
}

// Follows the same path as adding an address, but under 93801, so the error tree shows which of
// the two requests failed.
int ZMessage2RouterDeleteIPAddress::GenerateEvent(ZRouterHelperProxy* issuer)
{
    return SendAndWait(*this, issuer, issuer->GetReplyTimeout(), kErrDeleteIPAddress);
}

ZMessage2RouterSetLANname::ZMessage2RouterSetLANname(uint16_t referenceNumber) : ZMessageString(referenceNumber)
{
    LogConstructed(this);
}

ZMessage2RouterSetLANname::ZMessage2RouterSetLANname(const std::string& name, uint16_t referenceNumber)
    : ZMessageString(name, referenceNumber)
{
    LogConstructed(this);
}

int ZMessage2RouterSetLANname::GenerateEvent(ZRouterHelperProxy* issuer)
{
    return SendAndWait(*this, issuer, issuer->GetReplyTimeout(), kErrSetLANname);
}

ZMessageFromRouter_gatewayIPaddress::ZMessageFromRouter_gatewayIPaddress(uint16_t referenceNumber)
    : ZMessageString(referenceNumber)
{
    LogConstructed(this);
}

ZMessageFromRouter_gatewayIPaddress::ZMessageFromRouter_gatewayIPaddress(const std::string& address,
                                                                         uint16_t referenceNumber)
    : ZMessageString(address, referenceNumber)
{
    LogConstructed(this);
}

// Hands the received text to the proxy as it stands and returns 0 whatever it holds.
int ZMessageFromRouter_gatewayIPaddress::ReactToEvent(ZRouterHelperProxy* destination)
{
    destination->SetGatewayIPaddress(GetValue());
    return 0;
}

// Unlike the other requests, this one brings its own time-out instead of using the proxy's. It is
// stored unsigned as given and narrowed only in GenerateEvent.
ZMessage2RouterUpdateLANnetworkGateway::ZMessage2RouterUpdateLANnetworkGateway(uint16_t referenceNumber,
                                                                               uint32_t timeoutMs)
    : ZMessageEmpty(referenceNumber), m_timeoutMs(timeoutMs)
{
    LogConstructed(this);
}

// A time-out of 5000 passes through unchanged, while 3000000000 becomes 2147483647, nearly 25
// days; a plain cast would have made it -1294967296.
int ZMessage2RouterUpdateLANnetworkGateway::GenerateEvent(ZRouterHelperProxy* issuer)
{
    // The wait compares signed milliseconds; a time-out beyond their range
    // waits as long as they allow instead of ending at once.
    const int32_t timeoutMs = m_timeoutMs > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX
                                                                             : static_cast<int32_t>(m_timeoutMs);
    return SendAndWait(*this, issuer, timeoutMs, kErrUpdateGateway);
}

ZMessage2RouterDeleteRoutes::ZMessage2RouterDeleteRoutes(uint16_t referenceNumber) : ZMessageEmpty(referenceNumber)
{
    LogConstructed(this);
}

int ZMessage2RouterDeleteRoutes::GenerateEvent(ZRouterHelperProxy* issuer)
{
    return SendAndWait(*this, issuer, issuer->GetReplyTimeout(), kErrDeleteRoutes);
}

ZMessageFromRouter_Error::ZMessageFromRouter_Error(uint16_t referenceNumber) : ZMessageString(referenceNumber)
{
    // Gives names to timing points 1 and 2 of class 943; ReactToEvent below logs under point 2.
    nettrace::RegisterTimingPointName(kErrorClassId, 1, "GenerateEvent()");
    nettrace::RegisterTimingPointName(kErrorClassId, 2, "ReactToEvent()");
    LogConstructed(this);
}

ZMessageFromRouter_Error::ZMessageFromRouter_Error(const std::string& errorTree, uint16_t referenceNumber)
    : ZMessageString(errorTree, referenceNumber)
{
    LogConstructed(this);
}

int ZMessageFromRouter_Error::ReactToEvent(ZRouterHelperProxy*)
{
    // The service's own errors head the tree; the client's codes follow them.
    ZErrorHandler* handler = GetThreadErrorHandler();
    // Decoding has to come first: the timing point then logs the code that the service sent, and
    // the client's 94301 is added to a tree that already holds the service's errors.
    handler->DecodeFromString(GetValue());
    nettrace::LogTimingPoint(kErrorClassId, 2, handler->GetErrorCode(), this);
    // The other ReactToEvent methods here return 0; this one ends in an error, so that receiving
    // the message counts as a failure for the caller.
    return AddCascadedError(kErrErrorReceived, this);
}

ZMessage2RouterAddIPAddressWithInterface::ZMessage2RouterAddIPAddressWithInterface(uint16_t referenceNumber)
    : ZMessageEmpty(referenceNumber)
{
    LogConstructed(this);
}

// The base class receives only the reference number, so the two addresses are kept in members of
// this class.
ZMessage2RouterAddIPAddressWithInterface::ZMessage2RouterAddIPAddressWithInterface(
    const std::string& destination, const std::string& interfaceAddress, uint16_t referenceNumber)
    : ZMessageEmpty(referenceNumber), m_destination(destination), m_interface(interfaceAddress)
{
    LogConstructed(this);
}

int ZMessage2RouterAddIPAddressWithInterface::GenerateEvent(ZRouterHelperProxy* issuer)
{
    return SendAndWait(*this, issuer, issuer->GetReplyTimeout(), kErrAddIPAddressWithInterface);
}

std::span<const ErrorText> RouterHelperMessageErrorTexts()
{
    // The array is static because the returned span only points at it and must stay valid after
    // the call. The codes are written out again as literals, one entry for each of the eight
    // constants at the top, so a changed code has to be changed in both places.
    static constexpr ErrorText kTexts[] = {
        {93401, false,
         "ZMessage2RouterGetNetworkStatus::GenerateEvent(): Error. \n \t "
         "(ZMESSAGE2ROUTERGETNETWORKSTATUS_GENERATEEVENT)"},
        {93701, false,
         "ZMessage2RouterAddIPAddress::GenerateEvent(): Error. \n \t (ZMESSAGE2ROUTERADDIPADDRESS_GENERATEEVENT)"},
        {93801, false,
         "ZMessage2RouterDeleteIPAddress::GenerateEvent(): Error. \n \t "
         "(ZMESSAGE2ROUTERDELETEIPADDRESS_GENERATEEVENT)"},
        {93901, false,
         "ZMessage2RouterSetLANname::GenerateEvent(): Error. \n \t (ZMESSAGE2ROUTERSETLANNAME_GENERATEEVENT)"},
        {94101, false,
         "ZMessage2RouterUpdateLANnetworkGateway::GenerateEvent(): Error. \n \t "
         "(ZMESSAGE2ROUTERUPDATELANNETWORKGATEWAY_GENERATEEVENT)"},
        {94201, false,
         "ZMessage2RouterDeleteRoutes::GenerateEvent(): Error. \n \t (ZMESSAGE2ROUTERDELETEROUTES_GENERATEEVENT)"},
        {94301, false,
         "ZMessageFromRouter_Error::ReactToEvent(): Error. \n \t (ZMESSAGEFROMROUTER_ERROR_REACTTOEVENT_ERRORRECEIVED)"},
        {94401, false,
         "ZMessage2RouterAddIPAddressWithInterface::GenerateEvent(): Error. \n \t "
         "(ZMESSAGE2ROUTERADDIPADDRESSWITHINTERFACE_GENERATEEVENT)"},
    };
    return kTexts;
}
