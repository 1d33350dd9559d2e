#pragma once
// Framed connections over socketpairs for the tests: the peer end is a plain
// handle that a test writes hostile bytes into or reads frames from.

#include <cstdint>
#include <string>

#include "core/UniqueFd.h"
#include "core/testsupport/TempFolder.h"
#include "net/ZNetObject.h"
#include "net/ZSocketLocalDGram.h"

// Two connected handles, closed when it goes.
class SocketPair {
public:
    explicit SocketPair(int type);
    SocketPair(const SocketPair&) = delete;
    SocketPair& operator=(const SocketPair&) = delete;

    // Hands the first handle to a connection, which closes it from then on.
    int TakeOwn();
    int Peer() const { return m_peer.Get(); }
    // Writes all bytes to the peer end.
    void WriteToPeer(const std::string& bytes) const;
    // Reads what the peer end has now, waiting up to firstByteWaitMs for the
    // first byte.
    std::string ReadFromPeer(int firstByteWaitMs = 1000) const;
    void ClosePeer();

private:
    UniqueFd m_own;
    UniqueFd m_peer;
};

// A stream connection over one handle.
class StreamPairConnection : public ZNetObjectEthernet {
public:
    StreamPairConnection(int handle, bool nonBlocking, uint32_t sendBufferSize = 65535,
                         uint32_t maximumMessageSize = 65535, uint32_t receiveTimeoutMs = 2000,
                         uint32_t waitMicroseconds = 200000, uint32_t sendTimeoutMs = 1000);
    ~StreamPairConnection() override;

    bool IsValid() override { return true; }
    bool IsClosed() override { return !m_handle; }
    void Close() override;
    [[nodiscard]] int WaitForIncomingData(bool& dataAvailable) override;
    [[nodiscard]] int Send_interfaceFunction(const uint8_t* bytes, uint32_t length, uint32_t& sent) override;
    [[nodiscard]] int Receive_interfaceFunction(uint8_t* buffer, uint32_t capacity, uint32_t& received) override;

    // How many times the transport was asked for bytes.
    int ReceiveCalls() const { return m_receiveCalls; }

private:
    UniqueFd m_handle;
    int m_receiveCalls = 0;
};

// A datagram connection over one handle of a local datagram socketpair.
class DatagramPairConnection : public ZNetObjectEthernet {
public:
    DatagramPairConnection(int handle, uint32_t maximumMessageSize = 256);

    bool IsValid() override { return true; }
    bool IsClosed() override { return m_socket.IsClosed(); }
    void Close() override { m_socket.Close(); }
    [[nodiscard]] int WaitForIncomingData(bool& dataAvailable) override;
    [[nodiscard]] int Send_interfaceFunction(const uint8_t* bytes, uint32_t length, uint32_t& sent) override;
    [[nodiscard]] int Receive_interfaceFunction(uint8_t* buffer, uint32_t capacity, uint32_t& received) override;

protected:
    bool IsDatagramTransport() const override { return true; }

private:
    ZSocketLocalDGramConnected m_socket;
};

// Bytes from text such as "0D 00 99 00".
std::string FromHex(const std::string& hex);
std::string ToHex(const std::string& bytes);

