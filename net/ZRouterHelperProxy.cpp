/*
 * Runs each client operation along one path: build the request, make sure the sockets are open,
 * let the request send itself and wait, and put the operation's own code on top of the error tree
 * if a step fails. While a request waits, received messages come back through ReactToEvent, where
 * an answer writes the network status or the gateway address into the proxy. The caller reads the
 * result from there after the operation has returned 0. The connection, its handler and
 * m_socketsOpen change together, in OpenSockets and CloseSockets.
 */
#include "net/ZRouterHelperProxy.h"

#include <sstream>

#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "net/ZNetObjectEthernetUDP.h"
#include "net/ZRouterHelperMessages.h"
#include "net/internal/ConnectionRegistration.h"
#include "net/internal/NetTrace.h"

namespace {
constexpr int kProxyClass = 933;
constexpr int kErrAddRoute = 93300;
constexpr int kErrDeleteRoute = 93301;
constexpr int kErrTestNetworkConnection = 93302;
constexpr int kErrNetworkDown = 93303;
constexpr int kErrWaitForReply = 93304;
constexpr int kErrProxyUpdateGateway = 93305;
// This code and kErrOpenSockets are defined in the header because callers look for them in the
// error tree.
constexpr int kErrReactToEvent = kErrRouterHelperReactToEvent;
constexpr int kErrReactToAllPending = 93307;
constexpr int kErrOpenSockets = kErrRouterHelperOpenSockets;
constexpr int kErrProxySetLANname = 93310;
constexpr int kErrProxyDeleteRoutes = 93312;

// The service's frames are small; nothing larger is sent or read.
constexpr uint32_t kFrameBytes = 256;

// Numbers that identify the proxy's steps in the trace. Each has its name in RegisterProxyNames,
// so a new point needs an entry there too.
enum ProxyTimingPoint {
    kOpenSockets = 1, kCloseSockets = 2, kSetLANname = 3, kUpdateGateway = 4, kSetNetworkStatus = 5,
    kAddRoute = 6, kDeleteRoute = 7, kTestNetworkConnection = 8, kWaitForReply = 9, kReactToAllPending = 10,
    kReactToEvent = 11, kDeleteRoutes = 13, kAddRouteWithInterface = 14,
};

// Runs for every proxy constructed and registers the same ids and names each time.
void RegisterProxyNames()
{
    nettrace::RegisterClassName(kProxyClass, "ZRouterHelperProxy");
    const std::pair<int, const char*> points[] = {
        {kOpenSockets, "OpenSockets()"},
        {kCloseSockets, "CloseSockets()"},
        {kSetLANname, "SetLANname()"},
        {kUpdateGateway, "UpdateLANnetworkGateway()"},
        {kSetNetworkStatus, "SetNetworkStatus()"},
        {kAddRoute, "AddRoute()"},
        {kDeleteRoute, "DeleteRoute()"},
        {kTestNetworkConnection, "TestNetworkConnection()"},
        {kWaitForReply, "WaitForReplyOnNetworkConnection()"},
        {kReactToAllPending, "ReactToAllPendingEventsOnNetworkConnection()"},
        {kReactToEvent, "ReactToEvent()"},
        {kDeleteRoutes, "DeleteRoutes()"},
        {kAddRouteWithInterface, "AddRoute(): with destination and interface"},
    };
    for (const auto& [point, name] : points) nettrace::RegisterTimingPointName(kProxyClass, point, name);
    const std::pair<int, const char*> messages[] = {
        {934, "ZMessage2RouterGetNetworkStatus"},      {935, "ZMessageFromRouter_NetworkStatus"},
        {936, "ZMessageFromRouter_acknowledgement"},   {937, "ZMessage2RouterAddIPAddress"},
        {938, "ZMessage2RouterDeleteIPAddress"},       {939, "ZMessage2RouterSetLANname"},
        {940, "ZMessageFromRouter_gatewayIPaddress"},  {941, "ZMessage2RouterUpdateLANnetworkGateway"},
        {942, "ZMessage2RouterDeleteRoutes"},          {943, "ZMessageFromRouter_Error"},
    };
    for (const auto& [id, name] : messages) nettrace::RegisterClassName(id, name);
}

std::string PointerText(const void* pointer)
{
    std::ostringstream out;
    out << pointer;
    return out.str();
}

bool IsLoopback(const std::string& address)
{
    return address.rfind("127.", 0) == 0;
}
}  // namespace

ZRouterHelperBase::ZRouterHelperBase() : m_gatewayIpAddress("0.0.0.0") {}

ZRouterHelperBase::~ZRouterHelperBase() = default;

int ZRouterHelperBase::SetLANname(std::string name)
{
    m_lanName = std::move(name);
    return 0;
}

// Opens no socket, so a missing service or a busy port shows only at the first operation, as that
// operation's error.
ZRouterHelperProxy::ZRouterHelperProxy(std::string serviceAddress, uint16_t servicePort, int32_t replyTimeoutMs)
    : m_serviceAddress(std::move(serviceAddress)), m_servicePort(servicePort), m_replyTimeoutMs(replyTimeoutMs)
{
    RegisterConnectionLayer();
    RegisterProxyNames();
    nettrace::LogConstruction(kProxyClass, this);
}

ZRouterHelperProxy::~ZRouterHelperProxy()
{
    // The members would also be freed without this call, but their names would stay registered for
    // addresses that no longer hold these objects.
    if (m_socketsOpen) CloseSockets();
    nettrace::LogDestruction(kProxyClass, this);
}

// Expects the sockets to be closed; the callers in this file check m_socketsOpen first. The flag
// is set last, so a failure leaves the proxy closed and the next operation tries again.
int ZRouterHelperProxy::OpenSockets()
{
    nettrace::LogTimingPoint(kProxyClass, kOpenSockets, 0, this);
    // Bound to the loopback address when the service is local, so that no
    // other machine can reach the socket at all.
    m_connection = std::make_unique<ZNetObjectEthernetUDP>(
        m_serviceAddress.c_str(), m_servicePort,
        UdpConnectionOptions{.sendBufferSize = kFrameBytes,
                             .maximumMessageSize = kFrameBytes,
                             .localAddress = IsLoopback(m_serviceAddress) ? m_serviceAddress : std::string()});
    // The constructor reports failure through IsValid. Dropping the object keeps
    // GetNetworkConnection null, and since its name is registered only afterwards, there is none
    // to take back.
    if (!m_connection->IsValid()) {
        m_connection.reset();
        return AddCascadedError(kErrOpenSockets, this);
    }
    nettrace::RegisterObjectName(m_connection.get(), "Connection for router helper proxy " + PointerText(this));
    // Answers come only from the service; anything else on the port is
    // dropped unread rather than taken for an answer.
    m_connection->SetAcceptedSender(m_serviceAddress, m_servicePort);
    // The handler is given plain pointers to the proxy and the connection, so both must outlive
    // it.
    m_handler = std::make_unique<ZMessageEventHandler<ZRouterHelperProxy>>(this, m_connection.get());
    nettrace::RegisterObjectName(m_handler.get(),
                                   "Message handler for router helper proxy " + PointerText(m_connection.get()));
    m_socketsOpen = true;
    return 0;
}

void ZRouterHelperProxy::CloseSockets()
{
    nettrace::LogTimingPoint(kProxyClass, kCloseSockets, 0, this);
    // The handler goes before the connection it uses. Each name is removed while its object still
    // exists, because a later object may get the same address. The null checks make a second call
    // harmless.
    if (m_handler) {
        nettrace::UnregisterObjectName(m_handler.get());
        m_handler.reset();
    }
    if (m_connection) {
        nettrace::UnregisterObjectName(m_connection.get());
        m_connection.reset();
    }
    m_socketsOpen = false;
}

// m_socketsOpen tells that the connection and handler objects exist, while IsClosed tells that the
// socket beneath them has gone. The flag is tested first because m_connection is null when it is
// false. Reopening leaves the stored gateway, status and LAN name as they were.
int ZRouterHelperProxy::EnsureOpen()
{
    // An earlier receiving failure closes the connection's socket; it opens
    // afresh, or every later request would fail.
    if (m_socketsOpen && m_connection->IsClosed()) CloseSockets();
    if (m_socketsOpen) return 0;
    return OpenSockets();
}

// Shared path of the operations except SetLANname. It blocks until the request is answered or
// fails, so the caller's request object can live on the stack. If the socket does not open during
// DeleteRoute, for example, the tree holds 93308 with 93301 above it.
int ZRouterHelperProxy::Request(ZMessage& request, int point, int failureCode)
{
    nettrace::LogTimingPoint(kProxyClass, point, 0, this);
    if (EnsureOpen() != 0) return AddCascadedError(failureCode, this);
    // Zero means that the answer came and its reaction succeeded. An error answer from the service
    // makes its reaction fail and so ends here as well, with the service's codes deeper in the
    // tree.
    if (request.GenerateEvent(this) != 0) return AddCascadedError(failureCode, this);
    return 0;
}

int ZRouterHelperProxy::SetLANname(std::string name)
{
    nettrace::LogTimingPoint(kProxyClass, kSetLANname, 0, this);
    if (EnsureOpen() != 0) return AddCascadedError(kErrProxySetLANname, this);
    // Stored between opening and sending, a step that Request has no place for. If the socket does
    // not open, the old name stays; if the request is refused or times out, GetLANname already
    // returns the new one.
    m_lanName = name;
    ZMessage2RouterSetLANname request(name, 0);
    if (request.GenerateEvent(this) != 0) return AddCascadedError(kErrProxySetLANname, this);
    return 0;
}

int ZRouterHelperProxy::UpdateLANnetworkGateway(uint32_t timeoutMs)
{
    // The time-out is kept in the request object and replaces m_replyTimeoutMs for this wait. On
    // success the address is in GetGatewayIPaddress.
    ZMessage2RouterUpdateLANnetworkGateway request(0, timeoutMs);
    return Request(request, kUpdateGateway, kErrProxyUpdateGateway);
}

int ZRouterHelperProxy::TestNetworkConnection()
{
    ZMessage2RouterGetNetworkStatus request(0);
    // Returns before the status is read, because after a failed request m_networkStatus still
    // holds the value of an earlier answer, or the initial false.
    if (const int result = Request(request, kTestNetworkConnection, kErrTestNetworkConnection); result != 0) {
        return result;
    }
    // The exchange itself succeeded, so there is no lower error to add to and this code starts a
    // new tree. Status byte 1 gives 0 here; 0 or 2 gives 93303.
    if (!m_networkStatus) return SetRootErrorFromMap(kErrNetworkDown, this);
    return 0;
}

int ZRouterHelperProxy::AddRoute(const std::string& destination, const std::string& interfaceAddress)
{
    ZMessage2RouterAddIPAddressWithInterface request(destination, interfaceAddress, 0);
    return Request(request, kAddRouteWithInterface, kErrAddRoute);
}

int ZRouterHelperProxy::AddRoute(std::string ipAddress)
{
    ZMessage2RouterAddIPAddress request(ipAddress, 0);
    // Fails with the same code as the overload with an interface; the timing point tells the two
    // apart in the trace.
    return Request(request, kAddRoute, kErrAddRoute);
}

int ZRouterHelperProxy::DeleteRoute(std::string ipAddress)
{
    ZMessage2RouterDeleteIPAddress request(ipAddress, 0);
    return Request(request, kDeleteRoute, kErrDeleteRoute);
}

int ZRouterHelperProxy::DeleteRoutes()
{
    ZMessage2RouterDeleteRoutes request(0);
    return Request(request, kDeleteRoutes, kErrProxyDeleteRoutes);
}

// Called once a request has been sent, with that request's number to match the answer. m_handler
// is safe to use after the first condition, because a successful OpenSockets has set it.
int ZRouterHelperProxy::WaitForReplyOnNetworkConnection(uint16_t sequenceNumber, int32_t timeoutMs)
{
    nettrace::LogTimingPoint(kProxyClass, kWaitForReply, 0, this);
    // Opened only when it is not: reopening here would lose the answer to the
    // request that was just sent.
    if ((!m_socketsOpen && OpenSockets() != 0) || m_handler->WaitForReply(sequenceNumber, timeoutMs) != 0) {
        // A time-out and a failed reaction both give 93304; 93306 below it in the tree shows that
        // an answer did come.
        return AddCascadedError(kErrWaitForReply, this);
    }
    return 0;
}

// The message's own type decides what happens: the proxy passes itself and the matching
// ReactToEvent override changes it. A message without such an override, such as a request, fails.
// The pointer must not be null, as the class id is read for the trace first.
int ZRouterHelperProxy::ReactToEvent(ZMessage* message)
{
    nettrace::LogTimingPoint(kProxyClass, kReactToEvent, static_cast<int32_t>(message->GetClassID()), this);
    if (message->ReactToEvent(this) != 0) return AddCascadedError(kErrReactToEvent, this);
    return 0;
}

// With nothing waiting this returns 0, having opened the sockets if needed. A message whose
// reaction fails ends the run, but what earlier messages changed stays in place.
int ZRouterHelperProxy::ReactToAllPendingEventsOnNetworkConnection()
{
    nettrace::LogTimingPoint(kProxyClass, kReactToAllPending, 0, this);
    if (EnsureOpen() != 0 || m_handler->ReactToAllPendingEvents() != 0) {
        return AddCascadedError(kErrReactToAllPending, this);
    }
    return 0;
}

void ZRouterHelperProxy::SetNetworkStatus(bool up)
{
    nettrace::LogTimingPoint(kProxyClass, kSetNetworkStatus, up ? 1 : 0, this);
    m_networkStatus = up;
}

std::span<const ErrorText> RouterHelperProxyErrorTexts()
{
    // The flag is true for codes that start an error tree, such as 93303, and false for those
    // added on top of another error. The array is static, so the returned span stays valid after
    // the call.
    static constexpr ErrorText kTexts[] = {
        {93300, false, "ZRouterHelperProxy::AddRoute(): Error. \n \t (ZROUTERHELPERPROXY_ADDROUTE)"},
        {93301, false, "ZRouterHelperProxy::DeleteRoute(): Error. \n \t (ZROUTERHELPERPROXY_DELETEROUTE)"},
        {93302, false,
         "ZRouterHelperProxy::TestNetworkConnection(): Error. \n \t (ZROUTERHELPERPROXY_TESTNETWORKCONNECTION)"},
        {93303, true,
         "ZRouterHelperProxy::TestNetworkConnection(): Error. \n \t The Z-Network is down. "
         "(ZROUTERHELPERPROXY_TESTNETWORKCONNECTION_NOK)"},
        {93304, false,
         "ZRouterHelperProxy::WaitForReplyOnNetworkConnection(): Error. \n \t "
         "(ZROUTERHELPERPROXY_WAITFORREPLYONNETWORKCONNECTION)"},
        {93305, false,
         "ZRouterHelperProxy::UpdateLANnetworkGateway(): Error. \n \t (ZROUTERHELPERPROXY_UPDATELANNETWORKGATEWAY)"},
        {93306, false, "ZRouterHelperProxy::ReactToEvent(): Error. \n \t (ZROUTERHELPERPROXY_REACTTOEVENT)"},
        {93307, false,
         "ZRouterHelperProxy::ReactToAllPendingEventsOnNetworkConnection(): Error. \n \t "
         "(ZROUTERHELPERPROXY_REACTTOALLPENDINGEVENTSONNETWORKCONNECTION)"},
        {93308, false, "ZRouterHelperProxy::OpenSockets(): Error. \n \t (ZROUTERHELPERPROXY_OPENSOCKETS)"},
        {93309, true,
         "ZRouterHelperProxy::OpenSockets(): Error. \n \t Failed to create MessageEventHandler. "
         "(ZROUTERHELPERPROXY_OPENSOCKETS_MSGEVENTHANDLER)"},
        {93310, false, "ZRouterHelperProxy::SetLANname(): Error. \n \t (ZROUTERHELPERPROXY_SETLANNAME)"},
        {93311, true,
         "ZRouterHelperProxy: Error. \n \t The Z-Router Service is not responding. Verify if the service is "
         "installed and started. (ZROUTERHELPERPROXY_ZROUTERSERVICE_NOTRESPONDING)"},
    };
    return kTexts;
}
