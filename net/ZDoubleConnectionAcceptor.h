#pragma once
// The server side of the double connection: a control and a data connection
// from the same client, paired by the manifest, accept and token messages.
//
// The acceptor listens on two TCP ports, takes a control connection, reads its
// manifest, asks the owner (CheckAcceptable) whether to admit the client,
// answers with an accept that carries a token, takes a data connection and
// checks that its first message carries that token; then it hands both framed
// connections to the owner (TransferDoubleConnection) and listens again. It
// serves one handshake at a time, any number of clients in turn.
//
// The owner derives from it, calls Start once and Go on every pass of its own
// loop; Go does one non-blocking step. Start, Go, Stop and the owner's two
// operations all run on the owner's thread; the acceptor takes no lock.
//
//   class ServerAcceptor : public ZDoubleConnectionAcceptor { ... };
//   ServerAcceptor acceptor;   // ports 50040 and 50041
//   acceptor.Start();
//   for (;;) { acceptor.Go(); ... }

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class ZMessage;
class ZNetObject;
class ZSocketTCP;

class ZDoubleConnectionAcceptor {
public:
    enum State : uint32_t {
        IDLE = 0,
        OPENING = 1,
        LISTENINGPRIMARY = 2,
        NEGOTIATINGPRIMARY = 3,
        LISTENINGSECONDARY = 4,
        NEGOTIATINGSECONDARY = 5,
    };

    // The time base of the reopen interval and the negotiation time-out; tests
    // hand in a clock they move by hand.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Defaults are those of the remote-control server.
    explicit ZDoubleConnectionAcceptor(uint32_t controlPort = 50040, uint32_t dataPort = 50041,
                                       uint32_t reopenIntervalMs = 3493, uint32_t negotiationTimeoutMs = 964,
                                       uint32_t listenBacklog = 5, uint32_t controlBufferSize = 40000,
                                       uint32_t dataSendBufferSize = 65535, uint32_t dataMaximumMessageSize = 65535,
                                       uint32_t waitSeconds = 0, uint32_t waitMicroseconds = 0,
                                       uint32_t receiveTimeoutMs = 100, uint32_t sendTimeoutMs = 10,
                                       Clock clock = nullptr);
    virtual ~ZDoubleConnectionAcceptor();
    ZDoubleConnectionAcceptor(const ZDoubleConnectionAcceptor&) = delete;
    ZDoubleConnectionAcceptor& operator=(const ZDoubleConnectionAcceptor&) = delete;

    // In IDLE: starts the reopen interval and changes to OPENING; elsewhere 0.
    [[nodiscard]] int Start();
    // One step of the handshake; 0, or the code of a failure (the acceptor
    // stays ready for the next call whatever happened).
    [[nodiscard]] int Go();
    // Back to IDLE from any state, closing the server sockets and every
    // connection still held.
    void Stop();

    State GetState() const { return m_state; }

protected:
    // 0 admits the client; anything else refuses it, and the calling thread's
    // error tree goes to the client as the reason. replyText reaches the
    // client either way.
    [[nodiscard]] virtual int CheckAcceptable(uint32_t protocolNumber, const std::string& protocolText,
                                     const std::string& clientText, std::string& replyText) = 0;
    // The owner takes both connections over by moving them out of the two
    // pointers, and returns 0; what it leaves in them the acceptor destroys.
    [[nodiscard]] virtual int TransferDoubleConnection(const std::string& clientText, std::unique_ptr<ZNetObject>& control,
                                              std::unique_ptr<ZNetObject>& data) = 0;

    [[nodiscard]] int ChangeState(uint32_t newState);
    [[nodiscard]] int OpenServerSockets();
    void CloseServerSockets();
    [[nodiscard]] int AcceptPrimary(std::unique_ptr<ZNetObject>& connection, bool& listenerFailed);
    [[nodiscard]] int AcceptSecondary(std::unique_ptr<ZNetObject>& connection, bool& listenerFailed);

private:
    [[nodiscard]] int Accept(ZSocketTCP& server, bool control, std::unique_ptr<ZNetObject>& connection, bool& listenerFailed);
    // The first message on a connection of the handshake: message set when it
    // is of the expected class; else none and the code for Go to return (0 when
    // nothing has come yet).
    [[nodiscard]] int ReceiveFirst(ZNetObject& connection, short classId, State onFailure, std::unique_ptr<ZMessage>& message);
    [[nodiscard]] int GoNegotiatingPrimary();
    [[nodiscard]] int GoNegotiatingSecondary();
    bool NegotiationTimedOut() const;
    void DropControl();
    void DropData();

    State m_state = IDLE;
    uint32_t m_controlPort;
    uint32_t m_dataPort;
    uint32_t m_reopenIntervalMs;
    uint32_t m_negotiationTimeoutMs;
    uint32_t m_listenBacklog;
    uint32_t m_controlBufferSize;
    uint32_t m_dataSendBufferSize;
    uint32_t m_dataMaximumMessageSize;
    uint32_t m_waitSeconds;
    uint32_t m_waitMicroseconds;
    uint32_t m_receiveTimeoutMs;
    uint32_t m_sendTimeoutMs;
    Clock m_clock;

    std::unique_ptr<ZSocketTCP> m_controlServer;
    std::unique_ptr<ZSocketTCP> m_dataServer;
    std::chrono::steady_clock::time_point m_openStart;
    std::chrono::steady_clock::time_point m_negotiationStart;
    std::string m_clientText;
    uint16_t m_token = 0;  // the token of the accept being answered; 0 outside a handshake
    std::unique_ptr<ZNetObject> m_control;
    std::unique_ptr<ZNetObject> m_data;
};
