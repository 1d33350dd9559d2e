/*
 * Puts framed connections on top of local socketpairs, so that a test can play the far end with
 * raw bytes. SocketPair makes both ends; TakeOwn passes one to a StreamPairConnection or
 * DatagramPairConnection, and the test writes and reads through the other. The two connections
 * supply the wait, send and receive steps of ZNetObjectEthernet, the first with direct platform
 * calls, the second through a ZSocketLocalDGramConnected. The hex helpers convert between frame
 * bytes and readable text.
 */
#include "net/testsupport/TestTransports.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/testsupport/HexText.h"
#include "core/ZErrorReport.h"
#include "net/NetRegistration.h"
#include "net/ZSocket.h"

namespace {

// Every test binary of the library registers its classes and texts first.
const bool kRegistered = (RegisterNetLibrary(), true);

// Call it straight after the failing platform call, before another call can replace the error
// code.
int PlatformFailure()
{
    const int code = ZSocket::GetLastSocketError();
    return SetRootErrorFromMap(code);
}

}  // namespace

SocketPair::SocketPair(int type)
{
    int handles[2] = {-1, -1};
    if (::socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, handles) != 0) throw std::runtime_error("socketpair");
    m_own.Reset(handles[0]);
    m_peer.Reset(handles[1]);
}

// Ownership moves to the caller; from then on this object closes only the peer end.
int SocketPair::TakeOwn()
{
    return m_own.Release();
}

void SocketPair::WriteToPeer(const std::string& bytes) const
{
    size_t done = 0;
    while (done < bytes.size()) {
        // Sent on the peer handle, so the bytes arrive at the connection's end. A stream may take
        // only part, hence the loop.
        const ssize_t n = ::send(m_peer.Get(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0) throw std::runtime_error("send to peer");
        done += static_cast<size_t>(n);
    }
}

std::string SocketPair::ReadFromPeer(int firstByteWaitMs) const
{
    std::string bytes;
    pollfd entry{m_peer.Get(), POLLIN, 0};
    int timeoutMs = firstByteWaitMs;
    while (::poll(&entry, 1, timeoutMs) > 0) {
        char chunk[70000];
        const ssize_t n = ::recv(m_peer.Get(), chunk, sizeof chunk, MSG_DONTWAIT);
        // A closed far end keeps poll() reporting ready while recv() returns 0, so the loop must
        // stop here.
        if (n <= 0) break;
        bytes.append(chunk, static_cast<size_t>(n));
        // Only the first wait may block; after it the loop just drains what has already arrived.
        // Datagrams are joined without a mark between them.
        timeoutMs = 0;
    }
    return bytes;
}

void SocketPair::ClosePeer()
{
    m_peer.Reset();
}

StreamPairConnection::StreamPairConnection(int handle, bool nonBlocking, uint32_t sendBufferSize,
                                           uint32_t maximumMessageSize, uint32_t receiveTimeoutMs,
                                           uint32_t waitMicroseconds, uint32_t sendTimeoutMs)
    : ZNetObjectEthernet(sendBufferSize, maximumMessageSize, nullptr, 0, nonBlocking, false, 0, waitMicroseconds,
                         receiveTimeoutMs, sendTimeoutMs),
      m_handle(handle)
{
    // Adds the flag to those already set, so the handle agrees with the mode given to the base
    // class.
    if (nonBlocking) ::fcntl(m_handle.Get(), F_SETFL, ::fcntl(m_handle.Get(), F_GETFL) | O_NONBLOCK);
}

StreamPairConnection::~StreamPairConnection()
{
    Close();
}

void StreamPairConnection::Close()
{
    m_handle.Reset();
}

int StreamPairConnection::WaitForIncomingData(bool& dataAvailable)
{
    pollfd entry{m_handle.Get(), POLLIN, 0};
    // Whole milliseconds only: the default 200000 gives 200 ms, and anything below 1000 checks
    // without waiting.
    const int ready = ::poll(&entry, 1, static_cast<int>(m_waitMicroseconds / 1000));
    if (ready < 0) return PlatformFailure();
    dataAvailable = ready > 0;
    return 0;
}

// Makes a single attempt and may send only part of the bytes; sent tells the caller how far it
// got. A full buffer on a non-blocking handle returns Z740_EWOULDBLOCK directly, without going
// through PlatformFailure.
int StreamPairConnection::Send_interfaceFunction(const uint8_t* bytes, uint32_t length, uint32_t& sent)
{
    sent = 0;
    const ssize_t n = ::send(m_handle.Get(), bytes, length, MSG_NOSIGNAL);
    if (n >= 0) {
        sent = static_cast<uint32_t>(n);
        return 0;
    }
    if (errno == EAGAIN) return Z740_EWOULDBLOCK;
    return PlatformFailure();
}

int StreamPairConnection::Receive_interfaceFunction(uint8_t* buffer, uint32_t capacity, uint32_t& received)
{
    // Counted before the read, so attempts that find nothing or fail count too.
    ++m_receiveCalls;
    received = 0;
    const ssize_t n = ::recv(m_handle.Get(), buffer, capacity, 0);
    if (n >= 0) {
        // On a stream, 0 bytes with result 0 means that the peer has closed.
        received = static_cast<uint32_t>(n);
        return 0;
    }
    if (errno == EAGAIN) return Z740_EWOULDBLOCK;
    return PlatformFailure();
}

// The send buffer is as large as the largest message. The base class is told that the transport is
// non-blocking, and the socket is switched to match.
DatagramPairConnection::DatagramPairConnection(int handle, uint32_t maximumMessageSize)
    : ZNetObjectEthernet(maximumMessageSize, maximumMessageSize, nullptr, 0, true, false, 0, 0, 2000, 1000)
{
    (void)m_socket.AttachSocket(handle);
    (void)m_socket.SetNonBlocking();
}

// Does not look at the socket: it reports no data and the non-zero result 1.
int DatagramPairConnection::WaitForIncomingData(bool& dataAvailable)
{
    dataAvailable = false;
    return 1;
}

int DatagramPairConnection::Send_interfaceFunction(const uint8_t* bytes, uint32_t length, uint32_t& sent)
{
    // Starts at 0 because sent is set from it whatever the result.
    int count = 0;
    const int result = m_socket.Send(bytes, static_cast<int>(length), count);
    sent = static_cast<uint32_t>(count);
    return result;
}

int DatagramPairConnection::Receive_interfaceFunction(uint8_t* buffer, uint32_t capacity, uint32_t& received)
{
    int count = 0;
    const int result = m_socket.Receive(buffer, static_cast<int>(capacity), count);
    received = static_cast<uint32_t>(count);
    return result;
}

std::string FromHex(const std::string& hex)
{
    return testsupport::BytesFromHex(hex);
}

std::string ToHex(const std::string& bytes)
{
    std::string hex;
    char part[4];
    // Unsigned, because a negative char would be widened and print as FFFFFF99 instead of 99.
    for (unsigned char c : bytes) {
        // The space goes before later bytes only, so 0D 00 becomes "0D 00" with no blank at either
        // end.
        std::snprintf(part, sizeof part, hex.empty() ? "%02X" : " %02X", c);
        hex += part;
    }
    return hex;
}

