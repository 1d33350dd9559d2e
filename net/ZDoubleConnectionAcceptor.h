#pragma once
// The server side of the double connection: a control and a data connection
// from the same client, paired by the manifest, accept and token messages.
//
// The acceptor listens on two TCP ports, takes a control connection, reads its
// manifest, asks the owner (CheckAcceptable) whether to admit the client,
// answers with an accept that carries a token, takes the data connections that
// come and pairs the one whose first message carries that token; then it
// hands both framed connections to the owner (TransferDoubleConnection) and
// listens again. It
// serves one handshake at a time, any number of clients in turn. A control
// connection that has sent nothing yet is set aside as soon as a waiting one
// has, so that a silent connection never holds real clients back; it is
// taken up again when its manifest comes, within its own negotiation time.
// Both listen queues are emptied on every step: control connections wait for
// their turn here, each within its own negotiation time, so that a burst of
// clients is answered one after the other. Data connections of the admitted
// client's handshake are all read side by side: one that stays silent, sends
// a wrong token or something else is closed without holding the client's own
// back, and those still silent go when the handshake ends; one that comes
// while no client waits for its data connection is closed at once.
//
// The owner derives from it, calls Start once and Go on every pass of its own
// loop; Go does one non-blocking step. Start, Go, Stop and the owner's two
// operations all run on the owner's thread; the acceptor takes no lock.
//
//   class ServerAcceptor : public ZDoubleConnectionAcceptor { ... };
//   ServerAcceptor acceptor;   // ports 50040 and 50041
//   acceptor.Start();
//   for (;;) { acceptor.Go(); ... }

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"

class ZMessage;
class ZNetObject;
class ZSocketTCP;

// The settings of an acceptor; the defaults are the remote-control server's.
struct DoubleConnectionAcceptorOptions {
    static constexpr uint32_t kReopenIntervalMs = 3493;
    static constexpr uint32_t kNegotiationTimeoutMs = 964;

    uint32_t controlPort = 50040;
    uint32_t dataPort = 50041;
    // The dotted IPv4 address both ports listen on; empty: every local address.
    std::string bindAddress;
    // In OPENING the ports are opened only when more than this has passed
    // since Start or since the previous attempt.
    uint32_t reopenIntervalMs = kReopenIntervalMs;
    // The whole pairing, from taking the control connection to the token.
    uint32_t negotiationTimeoutMs = kNegotiationTimeoutMs;
    uint32_t listenBacklog = 5;
    // Send buffer and maximum message size of every control connection.
    uint32_t controlBufferSize = 40000;
    uint32_t dataSendBufferSize = 65535;
    uint32_t dataMaximumMessageSize = 65535;
    // Both connections: WaitForIncomingData's time-out, the wait for the rest
    // of a begun message, and for a blocked send.
    uint32_t waitSeconds = 0;
    uint32_t waitMicroseconds = 0;
    uint32_t receiveTimeoutMs = 100;
    uint32_t sendTimeoutMs = 10;
    // How many control connections wait for their turn at most, each within
    // its own negotiation time; beyond that further clients wait in the
    // listen queue.
    uint32_t maximumSilentConnections = 64;
    // How many data connections wait for their token at most; beyond that the
    // oldest goes.
    uint32_t maximumPendingDataConnections = 8;
};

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

    // The clock is the time base of the reopen interval and the negotiation
    // time-out; tests hand in a clock they move by hand.
    explicit ZDoubleConnectionAcceptor(const DoubleConnectionAcceptorOptions& options = {}, Clock clock = {});
    // The twelve settings in the order older code passes them.
    ZDoubleConnectionAcceptor(uint32_t controlPort, uint32_t dataPort, uint32_t reopenIntervalMs,
                              uint32_t negotiationTimeoutMs, uint32_t listenBacklog, uint32_t controlBufferSize,
                              uint32_t dataSendBufferSize, uint32_t dataMaximumMessageSize, uint32_t waitSeconds,
                              uint32_t waitMicroseconds, uint32_t receiveTimeoutMs, uint32_t sendTimeoutMs,
                              Clock clock = {});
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

    // The dotted IPv4 address of the peer whose control connection is being
    // negotiated (during CheckAcceptable and TransferDoubleConnection); empty
    // when there is none or the platform cannot tell.
    std::string GetControlPeerAddress() const;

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
    // Takes every connection waiting on either port: control connections
    // into the set-aside list, data connections into the pool (closed at once
    // while no client waits for its data connection).
    [[nodiscard]] int AcceptWaiting();
    [[nodiscard]] int AcceptPendingData();
    bool NegotiationTimedOut() const;
    bool HasTimedOut(Clock::TimePoint start) const;
    void DropControl();
    void DropData();
    // Sets the current control connection aside when it has sent nothing and
    // a waiting one has; true when it did.
    bool SetAsideWhenSilent();
    // Takes up the oldest waiting connection that has something to read, else
    // the oldest; drops those whose negotiation time has passed. False when
    // none waits.
    bool TakeUpSetAside();

    // A control connection waiting for its turn, and when it was accepted.
    struct SilentConnection {
        std::unique_ptr<ZNetObject> connection;
        Clock::TimePoint accepted;
    };

    State m_state = IDLE;
    DoubleConnectionAcceptorOptions m_options;
    Clock m_clock;

    std::unique_ptr<ZSocketTCP> m_controlServer;
    std::unique_ptr<ZSocketTCP> m_dataServer;
    Clock::TimePoint m_openStart;
    Clock::TimePoint m_negotiationStart;
    std::string m_clientText;
    uint16_t m_token = 0;  // the token of the accept being answered; 0 outside a handshake
    std::unique_ptr<ZNetObject> m_control;
    // The data connections of the handshake that have not sent a token yet,
    // oldest first; held only in NEGOTIATINGSECONDARY.
    std::vector<std::unique_ptr<ZNetObject>> m_pendingData;
    std::vector<SilentConnection> m_setAside;  // oldest first
};
