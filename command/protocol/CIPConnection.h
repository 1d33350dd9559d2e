#pragma once
// The TCP connection of the output protocol: the bytes a script sends go to
// one host, either because we connect to it (client) or because it connects
// to us (server, one host at a time). The protocol thread owns the object and
// is the only thread that calls it.
//
// There is no message loop to deliver socket events: the owner calls Poll
// once a cycle, which looks at the socket without waiting and runs what has
// happened (a host accepted, a connection completed, bytes received, queued
// bytes sent, the host gone). Each event whose kind has a message id set with
// SetNotification is handed back to the owner as (kind, message id). An event
// raised outside Poll (a send refused while the script runs) is held and
// handed back by the next Poll, before what that Poll finds.
//
//   CIPConnection connection;
//   if (connection.ListenOnPort(port) != 0) return ...;   // error tree holds why
//   connection.SetNotification(kNotifyError, kMyErrorMessage);
//   for (;;) {
//       BestEffort(connection.Poll(nullptr));
//       if (connection.IsConnected()) connection.SendData("hello", -1);
//   }
//
// Errors. A socket failure goes through OnError: when the owner asked for
// error messages (the table reaches kNotifyError), the text becomes the last
// error text and an error notification is posted, or dropped when its message
// id is 0; otherwise it is kept as a pending CIPConnectionException, which
// the failing call's status and TakeException hand to the owner. The error
// codes are those the connection has always reported (10035 would block,
// 10061 refused ...), whatever the system's own numbers are.
//
// A client whose connection fails (a connect, a receive or a send; not a
// refusal) closes it, as it does when the host closes its side.
//
// A failure that repeats without the user (a send refused, a write, an
// accept, a connect or a receive that failed) is reported as above the first
// time in the connection's life, and again only after minutes without that
// kind of failure (RepeatedFailureGate, on the clock given at construction);
// in between it does to the connection what a reported one does (a server
// drops its host, a client closes), without a word. A host that falls behind
// and catches up again, or leaves and comes back, is told once. The owner
// makes a new connection for each run of the protocol, and renews the gates
// (GetFailureGates) when the user acts. Told or not, every such failure goes
// to the log that SetFailureLog names, with the send, accept, connection or
// receive that works again after it.
//
// A server whose host goes away listens again on the same socket: a host
// waiting in the backlog is accepted next. Packets still waiting in the send
// queue go to the next host whole; the unsent rest of a packet the old host
// got part of goes with the old host, so that every host reads from a packet
// boundary.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "command/protocol/ProtocolSharedState.h"
#include "command/protocol/RepeatedFailureGate.h"
#include "core/Clock.h"

// What the connection raises when nobody takes its error messages.
struct CIPConnectionException {
    int code = 0;          // the socket error code
    std::string message;   // "Socket error <code> : <text>", at most 255 characters

    CIPConnectionException() = default;
    // Without a text, the code's description stands in the message; a code
    // of 0 takes the calling thread's last socket error.
    CIPConnectionException(int errorCode, const std::string& text);
    // The description of the error, for the user.
    std::string GetErrorMessage() const;
};

// The description of a socket error code; "Unknown error in TCP
// communication" for a code that has none.
const char* GetSocketErrorDescription(int code);
// The socket error code of a system errno value (ECONNREFUSED gives 10061).
int SocketErrorFromErrno(int error);

enum CIPNotificationKind : int {
    kNotifyAccept = 0,
    kNotifyClose = 1,
    kNotifyConnect = 2,
    kNotifyOutOfBand = 3,
    kNotifyReceive = 4,
    kNotifySend = 5,
    kNotifyError = 6,
};

struct CIPNotification {
    int kind = 0;
    uint32_t message = 0;
    std::string text;   // an error's text as it was reported; empty for other kinds
};

// The socket error code for "would block".
constexpr int kSocketWouldBlock = 10035;

class CIPConnection : public ScriptHostPort {
public:
    enum Mode : int {
        kModeClosed = 0,
        kModeDatagram = 1,   // kept for older callers; this version opens none
        kModeClient = 2,
        kModeListening = 3,
        kModeServing = 4,    // a host accepted; the listening socket is parked
    };
    static constexpr size_t kMaxSendQueue = 32;
    // While listening, what the last host left in the send queue waits for
    // the next one. The protocol's send commands never send while no host
    // is connected (they are refused), so only that rest waits; the bound
    // guards a caller that sends while listening: past it, its bytes are
    // dropped.
    static constexpr size_t kMaxListeningBytes = 16 * 1024 * 1024;
    // Notifications held for the next Poll; an owner that never polls does
    // not make the list grow without end: later ones are dropped.
    static constexpr size_t kMaxHeldNotifications = 64;
    static constexpr size_t kReceiveChunk = 4096;

    // clock: the quiet spell after which a repeated failure is told again.
    explicit CIPConnection(Clock clock = {});
    ~CIPConnection() override;
    CIPConnection(const CIPConnection&) = delete;
    CIPConnection& operator=(const CIPConnection&) = delete;

    // Starts connecting to address (dotted IPv4 or a host name) at port; the
    // connection completes in a later Poll. 0, or the code of the error
    // report (raised as CIPCONNECTION_SOCKET when it became an exception).
    [[nodiscard]] int ConnectToServer(int port, const std::string& address);
    // Listens on port (0: a free one, see GetLocalPort) of every interface
    // with a backlog of 5.
    [[nodiscard]] int ListenOnPort(int port);
    // The port the socket is bound to locally; 0 when there is none.
    int GetLocalPort() const;

    // Sends at once while connected and nothing waits in the send queue;
    // otherwise the bytes join the queue behind what waits (refused with
    // 10035 once kMaxSendQueue packets wait while connected); while listening
    // they wait there for a host. length -1: up to the first zero byte.
    // A refusal is reported as a repeated failure (see above). While
    // listening, bytes past kMaxListeningBytes waiting are dropped without a
    // word: no host is there to be told, and those that waited first stay
    // for the host that comes.
    void SendData(const char* bytes, int length);
    bool HasReceivedData() const;
    // Copies at most maximum bytes of the oldest packet; the rest of a longer
    // packet stays first. 0 while listening or when nothing waits.
    size_t ReceiveData(char* buffer, size_t maximum);
    // At most 5000 bytes as text; the count.
    size_t ReceiveString(std::string& text);
    void FlushReceivedData();

    void SetNotification(int kind, uint32_t message);
    void ClearNotification(int kind);
    // Runs the handlers of whatever happened on the socket, without waiting;
    // appends to posted, when it is given, the notifications held since the
    // last Poll and then those posted now (without it, both are dropped). 0,
    // or the code of an error that became an exception.
    [[nodiscard]] int Poll(std::vector<CIPNotification>* posted);

    // Reports a socket error as described above; returns the code when it
    // became an exception, else 0.
    int OnError(int code, const std::string& text);
    // Hands out and clears the pending exception; false when there is none.
    bool TakeException(CIPConnectionException& exception);
    // Where the repeated failures' lines go (RepeatedFailureGate); empty: nowhere.
    void SetFailureLog(const RepeatedFailureGate::LogLine& log);
    // The gates of the repeated failures, one per kind.
    std::span<RepeatedFailureGate> GetFailureGates() { return m_failureGates; }

    // Closes every socket; the object ends closed (mode 0).
    void Close();
    bool IsOpen() const { return m_mode != kModeClosed; }
    // Client: once the connection completed; server: while a host is served.
    bool IsConnected() const override;
    int GetMode() const { return m_mode; }
    const std::string& GetLastErrorText() const { return m_lastErrorText; }
    size_t GetSendQueueSize() const { return m_sendQueue.size(); }
    size_t GetReceiveQueuePackets() const { return m_receiveQueue.size(); }

    // The script's side: send commands write, receive events read.
    [[nodiscard]] bool Write(const std::string& bytes) override;
    [[nodiscard]] bool ReadAvailable(std::string& received, size_t maxBytes) override;

private:
    void DoAsyncSendBuff(const char* bytes, size_t length, bool requeue);
    // Appends bytes a fresh send could not pass on to the send queue; with
    // kMaxSendQueue packets waiting they are refused (would block) instead.
    void QueueFreshBytes(std::string bytes);
    // The kinds of failure that may repeat without the user, each with its
    // own gate.
    enum Failure : int { kRefused, kWriteFailed, kAcceptFailed, kConnectFailed, kReceiveFailed, kFailureKinds };
    // OnError for a failure of the kind when its gate lets it be told;
    // otherwise only what it does to the connection. As OnError.
    int OnRepeatedFailure(Failure kind, int code, const std::string& text);
    // What a failure of the kind kept from working worked.
    void NoteWorked(Failure kind);
    // What a failure does to the connection: a server drops its host, a
    // client's connection that failed (not a refusal) is closed.
    void LeaveAfterFailure(int code);
    void OnAccept();
    void OnConnect(int error);
    void OnReceive();
    void OnSend();
    void OnClose();
    void DropHost();
    // Listens from here on, counting the bytes that wait for a host.
    void EnterListening();
    // Drops the first queued packet when it is the rest of one the socket
    // being left got part of.
    void DropUnsentRest();
    void Post(int kind);
    int Raise(int code, const std::string& text);

    int m_mode = kModeClosed;
    int m_port = 5050;
    std::string m_address;
    int m_socket = -1;         // the client's, the listening or the accepted host's
    int m_parkedListener = -1; // while serving: the listening socket
    bool m_connected = false;
    bool m_connectPending = false;
    std::deque<std::string> m_receiveQueue;
    std::deque<std::string> m_sendQueue;
    size_t m_listeningBytes = 0;  // while listening: the bytes waiting in the send queue
    bool m_frontIsRest = false;  // the first queued packet lacks the head the host got
    Clock m_clock;
    RepeatedFailureGate m_failureGates[kFailureKinds];
    std::vector<uint32_t> m_notifications;
    std::string m_lastErrorText;
    bool m_hasException = false;
    CIPConnectionException m_exception;
    std::vector<CIPNotification>* m_posted = nullptr;  // during Poll
    std::vector<CIPNotification> m_held;               // posted outside Poll
};
