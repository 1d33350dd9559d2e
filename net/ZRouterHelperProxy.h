#pragma once
// The client of the router helper service, which on request changes the
// network set-up of the camera network: adds and deletes routes, sets the LAN
// name, reports the LAN's gateway and whether the network is up.
//
// ZRouterHelperBase is the interface together with what the answers fill in;
// ZRouterHelperProxy speaks the router helper protocol over UDP to the
// service (127.0.0.1:22022 by default). Every operation blocks until the
// answer has come or its time-out has passed and returns 0 or its own error
// code, with the details in the calling thread's error tree. A proxy is
// created, used and destroyed by one thread; it opens its socket on the first
// operation.
//
//   ZRouterHelperProxy proxy;
//   if (proxy.AddRoute(echoSender, remoteInterface) != 0) { /* add our code and give up */ }

#include <cstdint>
#include <memory>
#include <string>

#include "net/ZMessageEventHandler.h"

class ZMessage;
class ZNetObjectEthernetUDP;

// In a failed operation's error tree: the proxy's socket did not open, so no
// request went out.
constexpr int kErrRouterHelperOpenSockets = 93308;
// In a failed operation's error tree: an answer of the service came and its
// reaction failed, as the service's own error answer does.
constexpr int kErrRouterHelperReactToEvent = 93306;

class ZRouterHelperBase {
public:
    ZRouterHelperBase();
    virtual ~ZRouterHelperBase();

    // Stores the name and returns 0.
    [[nodiscard]] virtual int SetLANname(std::string name);
    std::string GetLANname() const { return m_lanName; }
    // "0.0.0.0" until the service has reported a gateway.
    std::string GetGatewayIPaddress() const { return m_gatewayIpAddress; }
    [[nodiscard]] virtual int UpdateLANnetworkGateway(uint32_t timeoutMs) = 0;
    [[nodiscard]] virtual int TestNetworkConnection() = 0;
    [[nodiscard]] virtual int AddRoute(const std::string& destination, const std::string& interfaceAddress) = 0;
    [[nodiscard]] virtual int AddRoute(std::string ipAddress) = 0;
    [[nodiscard]] virtual int DeleteRoute(std::string ipAddress) = 0;
    [[nodiscard]] virtual int DeleteRoutes() = 0;

protected:
    std::string m_lanName;
    std::string m_gatewayIpAddress;
};

class ZRouterHelperProxy : public ZRouterHelperBase {
public:
    static constexpr const char* kDefaultServiceAddress = "127.0.0.1";
    static constexpr uint16_t kDefaultServicePort = 22022;
    static constexpr int32_t kDefaultReplyTimeoutMs = 2003;

    // The service's address and port, and how long a request other than
    // UpdateLANnetworkGateway waits for its answer.
    explicit ZRouterHelperProxy(std::string serviceAddress = kDefaultServiceAddress,
                                uint16_t servicePort = kDefaultServicePort,
                                int32_t replyTimeoutMs = kDefaultReplyTimeoutMs);
    ~ZRouterHelperProxy() override;
    ZRouterHelperProxy(const ZRouterHelperProxy&) = delete;
    ZRouterHelperProxy& operator=(const ZRouterHelperProxy&) = delete;

    [[nodiscard]] int SetLANname(std::string name) override;                  // 93310
    [[nodiscard]] int UpdateLANnetworkGateway(uint32_t timeoutMs) override;    // 93305
    [[nodiscard]] int TestNetworkConnection() override;                        // 93302, 93303 when down
    [[nodiscard]] int AddRoute(const std::string& destination, const std::string& interfaceAddress) override;  // 93300
    [[nodiscard]] int AddRoute(std::string ipAddress) override;                // 93300
    [[nodiscard]] int DeleteRoute(std::string ipAddress) override;             // 93301
    [[nodiscard]] int DeleteRoutes() override;                                 // 93312

    // Opens the connection and its message handler; 0 or 93308.
    [[nodiscard]] int OpenSockets();
    void CloseSockets();
    // Waits for the answer to the request just sent; 0 or 93304.
    [[nodiscard]] int WaitForReplyOnNetworkConnection(uint16_t sequenceNumber, int32_t timeoutMs);
    // Lets a received message act on this proxy; 0 or 93306.
    [[nodiscard]] int ReactToEvent(ZMessage* message);
    // Takes in every message waiting on the connection; 0 or 93307.
    [[nodiscard]] int ReactToAllPendingEventsOnNetworkConnection();
    void SetNetworkStatus(bool up);
    void SetGatewayIPaddress(std::string address) { m_gatewayIpAddress = std::move(address); }
    // Null before the sockets are open.
    ZNetObjectEthernetUDP* GetNetworkConnection() const { return m_connection.get(); }
    int32_t GetReplyTimeout() const { return m_replyTimeoutMs; }
    bool GetNetworkStatus() const { return m_networkStatus; }

private:
    // Opens the sockets when needed (again after the connection has reported
    // itself closed); 0 or 93308.
    [[nodiscard]] int EnsureOpen();
    [[nodiscard]] int Request(ZMessage& request, int point, int failureCode);

    std::string m_serviceAddress;
    uint16_t m_servicePort;
    int32_t m_replyTimeoutMs;
    bool m_networkStatus = false;
    bool m_socketsOpen = false;
    std::unique_ptr<ZNetObjectEthernetUDP> m_connection;
    std::unique_ptr<ZMessageEventHandler<ZRouterHelperProxy>> m_handler;  // uses m_connection
};
