#pragma once
// The stream socket: a client connection with a connect time-out, a listening
// socket that hands out accepted connections, a listening socket that becomes
// the connection of its first client, and single send, receive and wait calls.
//
//   ZSocketTCP server;
//   server.OpenServerSocket(0, 5);                      // port 0: any free port
//   std::unique_ptr<ZSocketTCP> client;
//   server.AcceptConnection(client, 0, 0);              // polls; client stays null if none
//
// Time-outs are (seconds, microseconds); (0, 0) polls. Every wait is one
// poll() with the caller's time-out. Listening sockets are non-blocking; a
// connected socket is non-blocking after OpenClientSocket and keeps the
// platform's default (blocking) after an accept. One thread at a time.

#include <cstdint>
#include <memory>
#include <string>

#include "net/ZSocket.h"

enum : int {
    ZSOCKETTCP_OPENSERVERSOCKETANDCONNECT = 4200,
    ZSOCKETTCP_OPENSERVERSOCKETANDCONNECT_TIMEOUT = 4201,
    ZSOCKETTCP_OPENCLIENTSOCKET = 4202,
    ZSOCKETTCP_OPENCLIENTSOCKET_ALREADYOPEN = 4203,
    ZSOCKETTCP_OPENSERVERSOCKET = 4204,
    ZSOCKETTCP_OPENSERVERSOCKET_ALREADYOPEN = 4205,
    ZSOCKETTCP_ACCEPTCONNECTION = 4206,
    ZSOCKETTCP_SEND = 4207,
    ZSOCKETTCP_RECEIVE = 4208,
    ZSOCKETTCP_WAITFORINCOMINGDATA = 4209,
    ZSOCKETTCP_OPENCLIENTSOCKET_TIMEOUT = 4210,
};

class ZSocketTCP : public ZSocket {
public:
    ZSocketTCP();
    ~ZSocketTCP() override = default;

    // Connects to a dotted IPv4 address (no name look-up). A refused or failed
    // connection is reported as soon as the platform knows it (its error, then
    // 4202, socket closed); silence until the time-out gives 4210 with the
    // attempt still pending. A bad address text: 4004 then 4202. Already open:
    // 4203, the existing socket untouched.
    [[nodiscard]] int OpenClientSocket(const std::string& address, uint16_t port, int32_t timeoutSeconds,
                              int32_t timeoutMicroseconds);
    // The same in steps, for owners whose loop must not wait: Begin starts the
    // connect and returns at once (failures as above); each Continue waits up
    // to its time-out ((0, 0) only looks) and sets connected when the attempt
    // has succeeded. A refused or failed attempt gives the platform's error,
    // then 4202, socket closed; connected false with 0 means still under way.
    // GiveUpClientSocket ends an attempt the owner no longer waits for: 4210,
    // socket closed.
    [[nodiscard]] int BeginClientSocket(const std::string& address, uint16_t port);
    [[nodiscard]] int ContinueClientSocket(bool& connected, int32_t timeoutSeconds, int32_t timeoutMicroseconds);
    [[nodiscard]] int GiveUpClientSocket();
    // Listens on the dotted IPv4 bindAddress, or on every local address when
    // it is empty; 4205 when already open, 4204 above the platform's error
    // otherwise (socket closed), 4204 above 4004 for a bad address text.
    [[nodiscard]] int OpenServerSocket(uint16_t port, int backlog, const std::string& bindAddress = {});
    // Hands out the next waiting connection as a new socket owned by the
    // caller; connection stays null when none arrives within the time-out (0,
    // nothing recorded). Failures: 4206, never a half-made connection.
    [[nodiscard]] int AcceptConnection(std::unique_ptr<ZSocketTCP>& connection, int32_t timeoutSeconds,
                              int32_t timeoutMicroseconds);
    // Listens with backlog 1, waits for one client and becomes its connection;
    // nothing listens afterwards. Time-out: 4201 (still listening); a call on
    // an open socket closes it with 4200 above 4205.
    [[nodiscard]] int OpenServerSocketAndConnect(uint16_t port, int32_t timeoutSeconds, int32_t timeoutMicroseconds);

    // One send; sent may be less than length. Would-block: 4051 with nothing
    // recorded; other failures 4207. Never closes the socket.
    [[nodiscard]] int Send(const void* data, int length, int& sent);
    // One receive; received 0 with result 0 means the peer closed in order.
    // Would-block: 4051 unrecorded; other failures 4208.
    [[nodiscard]] int Receive(void* buffer, int length, int& received);
    // Whether data (or the peer's close) waits within the time-out; 4209 when
    // the wait itself fails (dataWaiting untouched).
    [[nodiscard]] int WaitForIncomingData(bool& dataWaiting, int32_t timeoutSeconds, int32_t timeoutMicroseconds);

private:
    [[nodiscard]] int CreateStreamSocket(int failureCode);
};
