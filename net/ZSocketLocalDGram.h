#pragma once
// Local datagram sockets: opened with a path instead of an address and port,
// over AF_UNIX datagram sockets. A send that reports success has handed the
// whole datagram to the peer's socket.
//
//   ZSocketLocalDGram receiver, sender;
//   receiver.Open(dir + "/rx");  sender.Open(dir + "/tx");
//   int sent = 0;
//   sender.Send(bytes, size, dir + "/rx", sent);
//
// ZSocketLocalDGramConnected is bound to one peer: after Open (or with a
// handle handed to AttachSocket) it sends to and receives from that peer
// only. The path bound by Open is removed again when the socket is closed.
// One thread at a time.

#include <cstdint>
#include <string>

#include "net/ZSocket.h"

enum : int {
    ZSOCKETLOCALDGRAM_OPEN = 4500,
    ZSOCKETLOCALDGRAM_OPEN_ALREADYOPEN = 4501,
    ZSOCKETLOCALDGRAM_CLOSE = 4502,
    ZSOCKETLOCALDGRAM_SEND = 4503,
    ZSOCKETLOCALDGRAM_RECEIVE = 4504,
    ZSOCKETLOCALDGRAMCONNECTED_OPEN = 4600,
    ZSOCKETLOCALDGRAMCONNECTED_OPEN_TIMEOUT = 4601,
    ZSOCKETLOCALDGRAMCONNECTED_SEND = 4602,
    ZSOCKETLOCALDGRAMCONNECTED_RECEIVE = 4603,
};

class ZSocketLocalDGram : public ZSocket {
public:
    ZSocketLocalDGram();
    ~ZSocketLocalDGram() override;

    // Creates the socket and binds it to path (an empty path leaves it
    // unbound, for sending only). 4501 when already open; a path that is too
    // long, taken or not writable: the platform's code, then 4500.
    [[nodiscard]] int Open(const std::string& path);
    // Closes the socket and removes the path that Open bound.
    void Close();
    // One datagram to the socket bound at destinationPath. Would-block: 4051
    // unrecorded; other failures 4503.
    [[nodiscard]] int Send(const void* data, int length, const std::string& destinationPath, int& sent);
    // One datagram and the path of its sender (empty for an unbound sender).
    // Would-block: 4051 unrecorded. A datagram longer than length is dropped
    // whole: 4010 then 4504.
    [[nodiscard]] int Receive(void* buffer, int length, std::string& senderPath, int& received);

    const std::string& GetPath() const { return m_path; }

protected:
    [[nodiscard]] int ReceiveFrom(void* buffer, int length, std::string* senderPath, int& received, int failureCode);

private:
    std::string m_path;
    bool m_boundPath = false;
};

class ZSocketLocalDGramConnected : public ZSocketLocalDGram {
public:
    ZSocketLocalDGramConnected();
    ~ZSocketLocalDGramConnected() override = default;

    // Opens at path and connects to the socket at peerPath, retrying while the
    // peer is not there yet until the time-out (then 4601). Other failures:
    // the platform's code, then 4600.
    [[nodiscard]] int Open(const std::string& path, const std::string& peerPath, int32_t timeoutSeconds,
                  int32_t timeoutMicroseconds);
    // Takes over a connected local datagram handle (e.g. one end of a
    // socketpair); a handle held before is closed. Always 0.
    [[nodiscard]] int AttachSocket(int handle);
    // One datagram to the peer. Would-block: 4051 unrecorded; others 4602.
    [[nodiscard]] int Send(const void* data, int length, int& sent);
    // One datagram from the peer; too long for length: 4010 then 4603.
    [[nodiscard]] int Receive(void* buffer, int length, int& received);
};
