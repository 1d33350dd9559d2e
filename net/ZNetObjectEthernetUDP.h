#pragma once
// A framed message connection over one UDP socket: one frame per datagram.
//
// The socket is bound to a local port (0: the system chooses) and sends its
// frames to a destination that can be changed at any time. It remembers the
// sender of the last datagram it read, so that a service can answer there.
// A client that talks to one service only can have every datagram from
// anywhere else dropped unread (SetAcceptedSender). Used by one thread at a
// time; it works in non-blocking mode only.
//
//   ZNetObjectEthernetUDP connection("127.0.0.1", 22022, UdpConnectionOptions{.localAddress = "127.0.0.1"});
//   if (!connection.IsValid()) { /* the error tree says why */ }

#include <cstdint>
#include <memory>
#include <string>

#include "net/ZNetObject.h"

class ZSocketUDP;

// The settings of a UDP connection; the defaults are those of the router
// helper client.
struct UdpConnectionOptions {
    uint32_t sendBufferSize = 256;      // the largest frame this side sends
    uint32_t maximumMessageSize = 256;  // the largest datagram it reads
    uint16_t localPort = 0;             // 0: the system chooses
    std::string localAddress;           // empty: every local address
    bool nonBlocking = true;            // a UDP connection cannot wait blocking
    bool minimumLatency = false;
    uint32_t waitSeconds = 0;
    uint32_t waitMicroseconds = 0;
    // The longest one Receive takes while datagrams that are no frame for
    // this connection keep coming, and the wait for a blocked send.
    uint32_t receiveTimeoutMs = 2000;
    uint32_t sendTimeoutMs = 1000;
};

class ZNetObjectEthernetUDP : public ZNetObjectEthernet {
public:
    // destinationAddress null: "Undefined". localAddress empty: every local
    // address; a client of a local service passes "127.0.0.1". On failure
    // 2300 above the socket's error, and no socket is kept.
    ZNetObjectEthernetUDP(const char* destinationAddress, uint16_t destinationPort,
                          const UdpConnectionOptions& options = {});
    // The same with the settings in the order older code passes them.
    ZNetObjectEthernetUDP(uint32_t sendBufferSize, uint32_t maximumMessageSize, const char* destinationAddress,
                          uint16_t destinationPort, uint16_t localPort, bool nonBlocking, bool minimumLatency,
                          uint32_t waitSeconds, uint32_t waitMicroseconds, uint32_t receiveTimeoutMs = 2000,
                          uint32_t sendTimeoutMs = 1000, const std::string& localAddress = std::string());
    ~ZNetObjectEthernetUDP() override;

    bool IsValid() override;
    bool IsClosed() override;
    void Close() override;
    // Not supported on UDP: root error 1.
    [[nodiscard]] int WaitForIncomingData(bool& dataAvailable) override;
    [[nodiscard]] int Send_interfaceFunction(const uint8_t* bytes, uint32_t length, uint32_t& sent) override;
    [[nodiscard]] int Receive_interfaceFunction(uint8_t* buffer, uint32_t capacity, uint32_t& received) override;

    void SetDestinationAddress(const std::string& address);
    void SetDestinationPort(uint32_t port);
    const std::string& GetSenderAddress() const { return m_senderAddress; }
    uint32_t GetSenderPort() const { return m_senderPort; }

    // From now on only datagrams from this address and port are read; others
    // are dropped as if they had never come.
    void SetAcceptedSender(const std::string& address, uint32_t port);

    [[nodiscard]] int JoinMulticastGroup(const std::string& group, const std::string& interfaceAddress);
    [[nodiscard]] int LeaveMulticastGroup(const std::string& group);

    // The local port the socket is bound to; 0 without socket.
    uint16_t GetLocalPort() const;
    bool WaitReadable(int timeoutMs) override;
    int GetPollHandle() override;

protected:
    bool IsDatagramTransport() const override { return true; }

private:
    std::unique_ptr<ZSocketUDP> m_socket;
    std::string m_destinationAddress;
    uint32_t m_destinationPort;
    std::string m_senderAddress;
    uint32_t m_senderPort = 0;
    std::string m_acceptedAddress;  // empty: every sender
    uint32_t m_acceptedPort = 0;
};
