#pragma once
// A framed message connection over one TCP socket.
//
// Made as a client that connects to a host and port, around a socket that a
// server has just accepted, or as a one-client server that listens and
// becomes the connection of its first client. After any failure of a
// constructor the object holds no socket: IsValid is false, and the caller
// deletes it. Used by one thread at a time.
//
//   auto control = std::make_unique<ZNetObjectEthernetTCP>(
//       "127.0.0.1", 50040, TcpConnectionOptions{.sendBufferSize = 40000, .maximumMessageSize = 40000});
//   if (!control->IsValid()) { /* the error tree says why */ }

#include <cstdint>
#include <memory>
#include <string>

#include "net/ZNetObject.h"

class ZSocketTCP;

// The settings of a client or accepted TCP connection; the defaults are those
// of the controller link's control connection.
struct TcpConnectionOptions {
    uint32_t sendBufferSize = 65535;      // the largest frame this side sends
    uint32_t maximumMessageSize = 65535;  // the largest frame it receives
    bool nonBlocking = true;
    bool minimumLatency = false;          // no send delay (TCP_NODELAY)
    // WaitForIncomingData's time-out (blocking mode).
    uint32_t waitSeconds = 0;
    uint32_t waitMicroseconds = 0;
    // The client's connect time-out; an accepted socket has none.
    uint32_t connectSeconds = 0;
    uint32_t connectMicroseconds = 250000;
    // The client constructor only starts the connect and returns at once;
    // the owner finishes it with ContinueConnect, timing it itself.
    bool connectInSteps = false;
    // Non-blocking mode: the wait for the rest of a begun frame, and for a
    // blocked send.
    uint32_t receiveTimeoutMs = 2000;
    uint32_t sendTimeoutMs = 1000;
};

class ZNetObjectEthernetTCP : public ZNetObjectEthernet {
public:
    // Client: connects within the connect time-out (2201 above the socket's
    // error on failure).
    ZNetObjectEthernetTCP(const char* address, uint32_t port, const TcpConnectionOptions& options);
    // The same with the settings in the order older code passes them.
    ZNetObjectEthernetTCP(const char* address, uint32_t port, uint32_t sendBufferSize, uint32_t maximumMessageSize,
                          bool nonBlocking, bool minimumLatency, uint32_t waitSeconds, uint32_t waitMicroseconds,
                          uint32_t connectSeconds, uint32_t connectMicroseconds, uint32_t receiveTimeoutMs,
                          uint32_t sendTimeoutMs);
    // Around an accepted socket, which the connection takes over (2204 when
    // there is none, 2203 when its options cannot be set). The connect
    // time-out of the options is not used.
    ZNetObjectEthernetTCP(std::unique_ptr<ZSocketTCP> socket, const TcpConnectionOptions& options);
    ZNetObjectEthernetTCP(std::unique_ptr<ZSocketTCP> socket, uint32_t sendBufferSize, uint32_t maximumMessageSize,
                          bool nonBlocking, bool minimumLatency, uint32_t waitSeconds, uint32_t waitMicroseconds,
                          uint32_t receiveTimeoutMs, uint32_t sendTimeoutMs);
    // One-client server: listens on the local port and waits for one client
    // within the accept time-out (2205 for port 0, 2200 on failure).
    ZNetObjectEthernetTCP(uint16_t localPort, uint32_t sendBufferSize, uint32_t maximumMessageSize, bool nonBlocking,
                          bool minimumLatency, uint32_t waitSeconds, uint32_t waitMicroseconds,
                          uint32_t acceptSeconds, uint32_t acceptMicroseconds);
    ~ZNetObjectEthernetTCP() override;

    // A client made with connectInSteps: one look at the connect, without
    // waiting. connected tells when it has succeeded; a refused or failed
    // connect drops the socket (2201 above the socket's error). Nothing to
    // do, and connected, for a connection that is not connecting.
    [[nodiscard]] int ContinueConnect(bool& connected);
    // Ends a connect that took too long: 2201 above 4210, no socket left.
    [[nodiscard]] int AbandonConnect();
    bool IsConnecting() const { return m_connecting; }

    bool IsValid() override;
    bool IsClosed() override;
    void Close() override;
    [[nodiscard]] int WaitForIncomingData(bool& dataAvailable) override;
    [[nodiscard]] int Send_interfaceFunction(const uint8_t* bytes, uint32_t length, uint32_t& sent) override;
    [[nodiscard]] int Receive_interfaceFunction(uint8_t* buffer, uint32_t capacity, uint32_t& received) override;
    bool WaitReadable(int timeoutMs) override;
    bool WaitWritable(int timeoutMs) override;
    int GetPollHandle() override;
    // What has been read into the buffer and what waits in the socket.
    uint64_t GetArrivedPlace() override;

private:
    [[nodiscard]] int ApplyOptions(bool nonBlocking, bool minimumLatency);

    std::unique_ptr<ZSocketTCP> m_socket;
    bool m_connecting = false;   // a client connect started but not yet finished
};
