#pragma once
// The router helper protocol: the requests that the router helper client
// sends to the router helper service (ZMessage2Router..., class ids 934, 937,
// 938, 939, 941, 942, 944) and the service's answers (ZMessageFromRouter_...,
// 935, 936, 940, 943). Every message is one UDP datagram of at most 256 bytes.
//
// A request's GenerateEvent, given the client, sends the request through the
// client's connection and waits for the answer; an answer's ReactToEvent,
// given the client, applies its content to it. Every other issuer or
// destination fails as for any message.

#include <cstdint>
#include <string>

#include "net/WireCursor.h"
#include "net/WireFields.h"
#include "net/ZMessageAcknowledgement.h"
#include "net/ZMessageByte.h"
#include "net/ZMessageEmpty.h"
#include "net/ZMessageString.h"

class ZRouterHelperProxy;

namespace router_helper_messages {
constexpr int32_t kReplyTimeoutMs = 2003;          // how long every request but 941 waits
constexpr uint32_t kDefaultGatewayTimeoutMs = 20000;  // 941 as the class registry makes it
}  // namespace router_helper_messages

// Enters the eleven classes into the class registry.
void RegisterRouterHelperMessageClasses();

// 934: asks whether the camera network is up; answered by 935.
class ZMessage2RouterGetNetworkStatus : public ZMessageEmpty {
    VORN_DECLARE_CLASS(ZMessage2RouterGetNetworkStatus)
public:
    explicit ZMessage2RouterGetNetworkStatus(uint16_t referenceNumber = 0);
    using ZMessage::GenerateEvent;
    [[nodiscard]] int GenerateEvent(ZRouterHelperProxy* issuer) override;
};

// 935: the network status, 1 = up, anything else = down.
class ZMessageFromRouter_NetworkStatus : public ZMessageByte {
    VORN_DECLARE_CLASS(ZMessageFromRouter_NetworkStatus)
public:
    ZMessageFromRouter_NetworkStatus(uint8_t status = 0, uint16_t referenceNumber = 0);
    using ZMessage::ReactToEvent;
    [[nodiscard]] int ReactToEvent(ZRouterHelperProxy* destination) override;
};

// 936: the service has done what it was asked.
class ZMessageFromRouter_acknowledgement : public ZMessageAcknowledgement {
    VORN_DECLARE_CLASS(ZMessageFromRouter_acknowledgement)
public:
    explicit ZMessageFromRouter_acknowledgement(uint16_t referenceNumber = 0);
    using ZMessage::ReactToEvent;
    [[nodiscard]] int ReactToEvent(ZRouterHelperProxy* destination) override;
};

// 937: add a route to an IP address.
class ZMessage2RouterAddIPAddress : public ZMessageString {
    VORN_DECLARE_CLASS(ZMessage2RouterAddIPAddress)
public:
    explicit ZMessage2RouterAddIPAddress(uint16_t referenceNumber = 0);
    ZMessage2RouterAddIPAddress(const std::string& address, uint16_t referenceNumber);
    using ZMessage::GenerateEvent;
    [[nodiscard]] int GenerateEvent(ZRouterHelperProxy* issuer) override;
};

// 938: delete the route to an IP address.
class ZMessage2RouterDeleteIPAddress : public ZMessageString {
    VORN_DECLARE_CLASS(ZMessage2RouterDeleteIPAddress)
public:
    explicit ZMessage2RouterDeleteIPAddress(uint16_t referenceNumber = 0);
    ZMessage2RouterDeleteIPAddress(const std::string& address, uint16_t referenceNumber);
    using ZMessage::GenerateEvent;
    [[nodiscard]] int GenerateEvent(ZRouterHelperProxy* issuer) override;
};

// 939: set the LAN name.
class ZMessage2RouterSetLANname : public ZMessageString {
    VORN_DECLARE_CLASS(ZMessage2RouterSetLANname)
public:
    explicit ZMessage2RouterSetLANname(uint16_t referenceNumber = 0);
    ZMessage2RouterSetLANname(const std::string& name, uint16_t referenceNumber);
    using ZMessage::GenerateEvent;
    [[nodiscard]] int GenerateEvent(ZRouterHelperProxy* issuer) override;
};

// 940: the address of the LAN's network gateway; answers 941.
class ZMessageFromRouter_gatewayIPaddress : public ZMessageString {
    VORN_DECLARE_CLASS(ZMessageFromRouter_gatewayIPaddress)
public:
    explicit ZMessageFromRouter_gatewayIPaddress(uint16_t referenceNumber = 0);
    ZMessageFromRouter_gatewayIPaddress(const std::string& address, uint16_t referenceNumber);
    using ZMessage::ReactToEvent;
    [[nodiscard]] int ReactToEvent(ZRouterHelperProxy* destination) override;
};

// 941: asks for the gateway address; waits its own time-out, which does not
// travel.
class ZMessage2RouterUpdateLANnetworkGateway : public ZMessageEmpty {
    VORN_DECLARE_CLASS(ZMessage2RouterUpdateLANnetworkGateway)
public:
    explicit ZMessage2RouterUpdateLANnetworkGateway(
        uint16_t referenceNumber = 0, uint32_t timeoutMs = router_helper_messages::kDefaultGatewayTimeoutMs);
    using ZMessage::GenerateEvent;
    [[nodiscard]] int GenerateEvent(ZRouterHelperProxy* issuer) override;
    uint32_t GetTimeout() const { return m_timeoutMs; }

private:
    uint32_t m_timeoutMs;
};

// 942: delete every route.
class ZMessage2RouterDeleteRoutes : public ZMessageEmpty {
    VORN_DECLARE_CLASS(ZMessage2RouterDeleteRoutes)
public:
    explicit ZMessage2RouterDeleteRoutes(uint16_t referenceNumber = 0);
    using ZMessage::GenerateEvent;
    [[nodiscard]] int GenerateEvent(ZRouterHelperProxy* issuer) override;
};

// 943: the service failed; the text is its error tree.
class ZMessageFromRouter_Error : public ZMessageString {
    VORN_DECLARE_CLASS(ZMessageFromRouter_Error)
public:
    explicit ZMessageFromRouter_Error(uint16_t referenceNumber = 0);
    ZMessageFromRouter_Error(const std::string& errorTree, uint16_t referenceNumber);
    using ZMessage::ReactToEvent;
    [[nodiscard]] int ReactToEvent(ZRouterHelperProxy* destination) override;
};

// 944: add a route to a destination through a given interface address.
class ZMessage2RouterAddIPAddressWithInterface : public ZMessageEmpty {
    VORN_DECLARE_CLASS(ZMessage2RouterAddIPAddressWithInterface)
public:
    explicit ZMessage2RouterAddIPAddressWithInterface(uint16_t referenceNumber = 0);
    ZMessage2RouterAddIPAddressWithInterface(const std::string& destination, const std::string& interfaceAddress,
                                             uint16_t referenceNumber);
    using ZMessage::GenerateEvent;
    [[nodiscard]] int GenerateEvent(ZRouterHelperProxy* issuer) override;

    // Two texts, each a u16 count and its bytes; the size is not cut to 16
    // bits, so that texts too long for a frame are refused before sending.
    VORN_MESSAGE_FIELDS(ZMessageEmpty, m_destination, m_interface)

private:
    std::string m_destination;
    std::string m_interface;
};
