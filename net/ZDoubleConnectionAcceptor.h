#pragma once
// The server side of the double connection: a control and a data connection
// from the same client, paired by the manifest, accept and token messages.
//
// The acceptor listens on two TCP ports, takes a control connection, reads its
// manifest, asks the owner (CheckAcceptable) whether to admit the client,
// answers with an accept that carries a token, takes the data connections that
// come and pairs the one whose first message carries that token; then it
// hands both framed connections to the owner (TransferDoubleConnection) and
// listens again. It serves one handshake at a time, any number of clients in
// turn. Both listen queues are emptied on every step, and a client's
// negotiation time starts with its own turn, not when it left the listen
// queue: a client that waited behind one that stalled still gets its whole
// time. A control connection that has sent nothing yet is set aside as soon
// as a waiting one has, so that a silent connection never holds real clients
// back; it is taken up again when its manifest comes, within its own
// negotiation time. One that stays silent longer than a negotiation time
// while it waits for its turn goes without one. Data connections wait side
// by side, each for one negotiation time from when it left the listen queue,
// also when it came before its client read the accept; while a client waits
// for its data connection all are read, and one that sends a wrong token or
// something else is closed without holding the client's own back.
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
#include <optional>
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
    // The whole pairing of one client, from its turn to the token; also how
    // long a data connection waits for its token.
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
    // How many control connections wait for their turn at most; beyond that
    // further clients wait in the listen queue.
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
    // into the set-aside list, data connections into the pool.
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
    // the oldest, and starts its negotiation time unless its turn had begun
    // before; drops those that have had their time. False when none waits.
    bool TakeUpSetAside();

    // A control connection waiting for its turn: when it left the listen
    // queue, and when its turn began if it was set aside during it.
    struct WaitingConnection {
        std::unique_ptr<ZNetObject> connection;
        Clock::TimePoint accepted;
        std::optional<Clock::TimePoint> turnStart;
    };
    // A data connection waiting for its token, and when it left the listen queue.
    struct PendingData {
        std::unique_ptr<ZNetObject> connection;
        Clock::TimePoint accepted;
    };
    bool HasHadItsTime(const WaitingConnection& entry) const;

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
    // The data connections that have not sent a token yet, oldest first.
    std::vector<PendingData> m_pendingData;
    std::vector<WaitingConnection> m_setAside;  // oldest first
};
