#include "net/ZDoubleConnectionAcceptor.h"

#include <algorithm>
#include <random>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/random.h>

#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "net/ZDoubleConnectionMessages.h"
#include "net/ZNetObjectEthernetTCP.h"
#include "net/ZSocketTCP.h"
#include "net/internal/ConnectionRegistration.h"
#include "net/internal/NetTrace.h"

namespace {
constexpr int kAcceptorClass = 1420;
constexpr int kErrGo = 142000;
constexpr int kErrGoMetaprotocol = 142001;
constexpr int kErrChangeState = 142002;
constexpr int kErrChangeStateBadTransition = 142003;
constexpr int kErrAccept = 142004;
constexpr int kErrOpenControl = 142005;
constexpr int kErrOpenData = 142006;

enum AcceptorTimingPoint { kStart = 3, kStop = 4, kOpenServerSockets = 5, kCloseServerSockets = 6, kAcceptPrimary = 8,
                   kAcceptSecondary = 9 };

void RegisterAcceptorNames()
{
    nettrace::RegisterClassName(kAcceptorClass, "ZDoubleConnectionAcceptor");
    const char* const states[] = {"IDLE", "OPENING", "LISTENINGPRIMARY", "NEGOTIATINGPRIMARY", "LISTENINGSECONDARY",
                                  "NEGOTIATINGSECONDARY"};
    for (int i = 0; i < 6; ++i) nettrace::RegisterStateName(kAcceptorClass, i, states[i]);
    nettrace::RegisterTimingPointName(kAcceptorClass, kStart, "Start()");
    nettrace::RegisterTimingPointName(kAcceptorClass, kStop, "Stop()");
    nettrace::RegisterTimingPointName(kAcceptorClass, kOpenServerSockets, "OpenServerSockets()");
    nettrace::RegisterTimingPointName(kAcceptorClass, kCloseServerSockets, "CloseServerSockets()");
    nettrace::RegisterTimingPointName(kAcceptorClass, kAcceptPrimary, "AcceptPrimary()");
    nettrace::RegisterTimingPointName(kAcceptorClass, kAcceptSecondary, "AcceptSecondary()");
    nettrace::RegisterClassName(1422, "ZMessageConnector2Acceptor_manifest");
    nettrace::RegisterClassName(1423, "ZMessageAcceptor2Connector_accept");
    nettrace::RegisterClassName(1424, "ZMessageConnector2Acceptor_token");
}

// The token is random and never 0: one derived from anything a client can
// foresee or repeat (an object's address) could be matched by a stale data
// connection of an earlier client.
uint16_t NewToken()
{
    uint16_t token = 0;
    while (token == 0) {
        if (getrandom(&token, sizeof token, 0) != static_cast<ssize_t>(sizeof token)) {
            static thread_local std::mt19937 fallback{std::random_device{}()};
            token = static_cast<uint16_t>(fallback());
        }
    }
    return token;
}

bool IsPermitted(uint32_t from, uint32_t to)
{
    using A = ZDoubleConnectionAcceptor;
    switch (from) {
    case A::IDLE: return to == A::IDLE || to == A::OPENING;
    case A::OPENING: return to == A::IDLE || to == A::LISTENINGPRIMARY;
    case A::LISTENINGPRIMARY: return to == A::IDLE || to == A::OPENING || to == A::NEGOTIATINGPRIMARY;
    case A::NEGOTIATINGPRIMARY:
        return to == A::IDLE || to == A::OPENING || to == A::LISTENINGPRIMARY || to == A::LISTENINGSECONDARY;
    case A::LISTENINGSECONDARY:
        return to == A::IDLE || to == A::OPENING || to == A::LISTENINGPRIMARY || to == A::NEGOTIATINGSECONDARY;
    case A::NEGOTIATINGSECONDARY:
        return to == A::IDLE || to == A::OPENING || to == A::LISTENINGPRIMARY || to == A::LISTENINGSECONDARY;
    default: return false;
    }
}
}  // namespace

ZDoubleConnectionAcceptor::ZDoubleConnectionAcceptor(uint32_t controlPort, uint32_t dataPort,
                                                     uint32_t reopenIntervalMs, uint32_t negotiationTimeoutMs,
                                                     uint32_t listenBacklog, uint32_t controlBufferSize,
                                                     uint32_t dataSendBufferSize, uint32_t dataMaximumMessageSize,
                                                     uint32_t waitSeconds, uint32_t waitMicroseconds,
                                                     uint32_t receiveTimeoutMs, uint32_t sendTimeoutMs, Clock clock)
    : ZDoubleConnectionAcceptor(
          DoubleConnectionAcceptorOptions{.controlPort = controlPort,
                                          .dataPort = dataPort,
                                          .bindAddress = {},
                                          .reopenIntervalMs = reopenIntervalMs,
                                          .negotiationTimeoutMs = negotiationTimeoutMs,
                                          .listenBacklog = listenBacklog,
                                          .controlBufferSize = controlBufferSize,
                                          .dataSendBufferSize = dataSendBufferSize,
                                          .dataMaximumMessageSize = dataMaximumMessageSize,
                                          .waitSeconds = waitSeconds,
                                          .waitMicroseconds = waitMicroseconds,
                                          .receiveTimeoutMs = receiveTimeoutMs,
                                          .sendTimeoutMs = sendTimeoutMs},
          std::move(clock))
{
}

ZDoubleConnectionAcceptor::ZDoubleConnectionAcceptor(const DoubleConnectionAcceptorOptions& options, Clock clock)
    : m_options(options),
      m_clock(std::move(clock)),
      m_controlServer(std::make_unique<ZSocketTCP>()),
      m_dataServer(std::make_unique<ZSocketTCP>())
{
    RegisterConnectionLayer();
    RegisterAcceptorNames();
    nettrace::LogConstruction(kAcceptorClass, this);
}

ZDoubleConnectionAcceptor::~ZDoubleConnectionAcceptor()
{
    Stop();
    nettrace::LogDestruction(kAcceptorClass, this);
    m_dataServer.reset();
    m_controlServer.reset();
}

int ZDoubleConnectionAcceptor::Start()
{
    nettrace::LogTimingPoint(kAcceptorClass, kStart, 0, this);
    if (m_state != IDLE) return 0;
    m_openStart = m_clock.Now();
    return ChangeState(OPENING);
}

void ZDoubleConnectionAcceptor::Stop()
{
    nettrace::LogTimingPoint(kAcceptorClass, kStop, 0, this);
    if (const int result = ChangeState(IDLE); result != 0) {
        LogDismissedError(result, this);
    }
}

bool ZDoubleConnectionAcceptor::HasTimedOut(Clock::TimePoint start) const
{
    return m_clock.Now() - start > std::chrono::milliseconds(m_options.negotiationTimeoutMs);
}

bool ZDoubleConnectionAcceptor::NegotiationTimedOut() const
{
    return HasTimedOut(m_negotiationStart);
}

// A control connection that stays silent while another has spoken is set
// aside, so that a connection that never speaks cannot keep real clients out
// for a whole negotiation time.
bool ZDoubleConnectionAcceptor::SetAsideWhenSilent()
{
    if (!m_control || m_control->HasBufferedBytes()) return false;
    const bool anotherSpoke = std::any_of(m_setAside.begin(), m_setAside.end(), [](const WaitingConnection& entry) {
        return entry.connection->WaitReadable(0);
    });
    if (!anotherSpoke) return false;
    m_setAside.push_back({std::move(m_control), m_negotiationStart, m_negotiationStart});
    return true;
}

// A waiting client's negotiation time starts with its turn, not when it left
// the listen queue: behind a client that was admitted and never opened its
// data connection, the clients that came meanwhile would otherwise use up
// their time before their turn and be closed without a byte. Only a
// connection that has not spoken within one negotiation time of its accept
// goes before its turn.
bool ZDoubleConnectionAcceptor::HasHadItsTime(const WaitingConnection& entry) const
{
    if (entry.turnStart) return HasTimedOut(*entry.turnStart);
    return HasTimedOut(entry.accepted) && !entry.connection->HasBufferedBytes() && !entry.connection->WaitReadable(0);
}

bool ZDoubleConnectionAcceptor::TakeUpSetAside()
{
    std::erase_if(m_setAside, [this](const WaitingConnection& entry) { return HasHadItsTime(entry); });
    if (m_setAside.empty()) return false;
    // The oldest that has spoken; else the oldest of all, which waits as
    // the current one until another speaks.
    auto chosen = std::find_if(m_setAside.begin(), m_setAside.end(),
                               [](const WaitingConnection& entry) { return entry.connection->WaitReadable(0); });
    if (chosen == m_setAside.end()) chosen = m_setAside.begin();
    m_control = std::move(chosen->connection);
    m_negotiationStart = chosen->turnStart.value_or(m_clock.Now());
    m_setAside.erase(chosen);
    return true;
}

// Both listen queues are emptied on every step, and each control connection
// waits here for its turn with its own negotiation time: a queue read one
// connection per handshake (backlog 5) overflows in a burst of clients, and
// a data port read only while a client negotiates fills up with connections
// that never speak, until the system drops the client's own data connection.
int ZDoubleConnectionAcceptor::AcceptWaiting()
{
    const size_t most = std::max<uint32_t>(m_options.maximumSilentConnections, 1);
    while (m_setAside.size() < most) {
        std::unique_ptr<ZNetObject> accepted;
        bool listenerFailed = false;
        if (AcceptPrimary(accepted, listenerFailed) != 0) {
            // Only a failing listener takes the ports offline; a client whose
            // connection could not be set up is simply gone.
            if (listenerFailed) static_cast<void>(ChangeState(OPENING));
            return AddCascadedError(kErrGo, this);
        }
        if (!accepted) break;
        m_setAside.push_back({std::move(accepted), m_clock.Now(), std::nullopt});
    }
    return AcceptPendingData();
}

int ZDoubleConnectionAcceptor::Go()
{
    switch (m_state) {
    case IDLE: return 0;
    case OPENING:
        if (m_clock.Now() - m_openStart > std::chrono::milliseconds(m_options.reopenIntervalMs)) {
            m_openStart = m_clock.Now();
            return ChangeState(LISTENINGPRIMARY);
        }
        return 0;
    default: break;
    }
    if (const int result = AcceptWaiting(); result != 0) return result;
    switch (m_state) {
    case LISTENINGPRIMARY:
        if (!TakeUpSetAside()) return 0;
        return ChangeState(NEGOTIATINGPRIMARY);
    case NEGOTIATINGPRIMARY: return GoNegotiatingPrimary();
    case LISTENINGSECONDARY:
        if (NegotiationTimedOut()) return ChangeState(LISTENINGPRIMARY);
        if (m_pendingData.empty()) return 0;
        return ChangeState(NEGOTIATINGSECONDARY);
    case NEGOTIATINGSECONDARY: return GoNegotiatingSecondary();
    default: return 0;
    }
}

int ZDoubleConnectionAcceptor::ReceiveFirst(ZNetObject& connection, short classId, State onFailure,
                                                 std::unique_ptr<ZMessage>& message)
{
    const int result = connection.Receive(message);
    if (result == ZNETOBJECT_WAITFORINCOMINGDATA_TIMEOUT || (result == 0 && !message)) {
        message.reset();
        return 0;
    }
    if (result != 0) {
        message.reset();
        static_cast<void>(ChangeState(onFailure));
        return AddCascadedError(kErrGo, this);
    }
    if (message->GetClassID() != classId) {
        message.reset();
        static_cast<void>(ChangeState(LISTENINGPRIMARY));
        return SetRootErrorFromMap(kErrGoMetaprotocol, this);
    }
    return 0;
}

int ZDoubleConnectionAcceptor::GoNegotiatingPrimary()
{
    if (NegotiationTimedOut()) return ChangeState(LISTENINGPRIMARY);
    std::unique_ptr<ZMessage> message;
    const int result = ReceiveFirst(*m_control, ZMessageConnector2Acceptor_manifest::ClassInfo().m_classId,
                                         LISTENINGPRIMARY, message);
    if (!message) {
        if (result == 0 && SetAsideWhenSilent()) return ChangeState(LISTENINGPRIMARY);
        return result;
    }
    auto* manifest = static_cast<ZMessageConnector2Acceptor_manifest*>(message.get());

    m_clientText = manifest->GetClientText();
    std::string replyText;
    const int verdict =
        CheckAcceptable(manifest->GetProtocolNumber(), manifest->GetProtocolText(), m_clientText, replyText);
    const std::string errorText = verdict == 0 ? std::string() : GetThreadErrorHandler()->EncodeToString();
    m_token = NewToken();
    ZMessageAcceptor2Connector_accept accept(errorText, replyText, m_token, manifest->GetReferenceNumber());
    message.reset();
    const int sent = m_control->Send(accept);

    if (verdict == 0 && sent == 0) return ChangeState(LISTENINGSECONDARY);
    if (verdict != 0 && sent == 0) return ChangeState(LISTENINGPRIMARY);
    // The client went away before it could read its answer: only its
    // connection is dropped, the listening ports stay open for the others.
    static_cast<void>(ChangeState(LISTENINGPRIMARY));
    return AddCascadedError(kErrGo, this);
}

// A data connection that comes before its client has read the accept waits
// for its token like any other, for one negotiation time: closed at once, the
// client's token on it would never be read.
int ZDoubleConnectionAcceptor::AcceptPendingData()
{
    const size_t most = std::max<uint32_t>(m_options.maximumPendingDataConnections, 1);
    std::erase_if(m_pendingData, [this](const PendingData& entry) { return HasTimedOut(entry.accepted); });
    // At most one round of the pool per pass, so that a flood of connections
    // cannot keep the owner's loop here.
    for (size_t taken = 0; taken < most; ++taken) {
        std::unique_ptr<ZNetObject> accepted;
        bool listenerFailed = false;
        if (AcceptSecondary(accepted, listenerFailed) != 0) {
            if (listenerFailed) static_cast<void>(ChangeState(OPENING));
            return AddCascadedError(kErrGo, this);
        }
        if (!accepted) return 0;
        if (m_pendingData.size() >= most) m_pendingData.erase(m_pendingData.begin());
        m_pendingData.push_back({std::move(accepted), m_clock.Now()});
    }
    return 0;
}

// Every data connection waits in the pool, each is read without waiting, and
// the one with the client's token is paired: waiting for the oldest one's
// token alone, one connection that never spoke would keep the real client's
// token unread until its negotiation time ran out. The silent ones wait on
// for their own time, as one may belong to the client whose turn comes next.
int ZDoubleConnectionAcceptor::GoNegotiatingSecondary()
{
    if (NegotiationTimedOut()) return ChangeState(LISTENINGPRIMARY);
    if (m_pendingData.empty()) return ChangeState(LISTENINGSECONDARY);
    const short tokenClass = ZMessageConnector2Acceptor_token::ClassInfo().m_classId;
    for (auto entry = m_pendingData.begin(); entry != m_pendingData.end(); ++entry) {
        std::unique_ptr<ZMessage> message;
        const int received = entry->connection->Receive(message);
        if (received == ZNETOBJECT_WAITFORINCOMINGDATA_TIMEOUT || (received == 0 && !message)) continue;

        std::unique_ptr<ZNetObject> data = std::move(entry->connection);
        m_pendingData.erase(entry);
        int result = 0;
        if (received != 0) {
            result = AddCascadedError(kErrGo, this);
        } else if (message->GetClassID() != tokenClass) {
            // Whoever sent it, it is not this client's: only that connection goes.
            result = SetRootErrorFromMap(kErrGoMetaprotocol, this);
        } else if (static_cast<ZMessageConnector2Acceptor_token*>(message.get())->GetToken() == m_token) {
            // The owner moves what it takes over out of the two pointers;
            // whatever is left in them (everything, when it refused) is
            // destroyed here.
            message.reset();
            static_cast<void>(TransferDoubleConnection(m_clientText, m_control, data));
            return ChangeState(LISTENINGPRIMARY);
        }
        // A failed or wrong data connection is closed; the client may still
        // open the right one within its negotiation time.
        if (m_pendingData.empty()) static_cast<void>(ChangeState(LISTENINGSECONDARY));
        return result;
    }
    return 0;
}

int ZDoubleConnectionAcceptor::ChangeState(uint32_t newState)
{
    if (!IsPermitted(m_state, newState)) {
        return SetRootErrorFromMap(kErrChangeStateBadTransition, this);
    }
    const State from = m_state;
    if (from == OPENING && newState == LISTENINGPRIMARY) {
        if (OpenServerSockets() != 0) return AddCascadedError(kErrChangeState, this);
    }
    const bool leaving = newState == IDLE || newState == OPENING;
    if (from >= NEGOTIATINGPRIMARY && (leaving || newState == LISTENINGPRIMARY)) DropControl();
    if (from >= LISTENINGPRIMARY && leaving) {
        CloseServerSockets();
        m_setAside.clear();
        DropData();
    }
    m_state = static_cast<State>(newState);
    nettrace::LogStateChange(kAcceptorClass, static_cast<int>(newState), this);
    return 0;
}

std::string ZDoubleConnectionAcceptor::GetControlPeerAddress() const
{
    if (!m_control) return std::string();
    const int handle = m_control->GetPollHandle();
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (handle < 0 || ::getpeername(handle, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
        peer.sin_family != AF_INET) {
        return std::string();
    }
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text) == nullptr) return std::string();
    return text;
}

void ZDoubleConnectionAcceptor::DropControl()
{
    m_control.reset();
    m_clientText.clear();
    m_token = 0;
}

void ZDoubleConnectionAcceptor::DropData()
{
    m_pendingData.clear();
}

int ZDoubleConnectionAcceptor::OpenServerSockets()
{
    nettrace::LogTimingPoint(kAcceptorClass, kOpenServerSockets, 0, this);
    if (m_controlServer->OpenServerSocket(static_cast<uint16_t>(m_options.controlPort),
                                          static_cast<int>(m_options.listenBacklog), m_options.bindAddress) != 0) {
        return AddCascadedError(kErrOpenControl, this);
    }
    if (m_dataServer->OpenServerSocket(static_cast<uint16_t>(m_options.dataPort),
                                       static_cast<int>(m_options.listenBacklog), m_options.bindAddress) != 0) {
        m_controlServer->Close();
        return AddCascadedError(kErrOpenData, this);
    }
    return 0;
}

void ZDoubleConnectionAcceptor::CloseServerSockets()
{
    nettrace::LogTimingPoint(kAcceptorClass, kCloseServerSockets, 0, this);
    m_controlServer->Close();
    m_dataServer->Close();
}

int ZDoubleConnectionAcceptor::AcceptPrimary(std::unique_ptr<ZNetObject>& connection, bool& listenerFailed)
{
    return Accept(*m_controlServer, true, connection, listenerFailed);
}

int ZDoubleConnectionAcceptor::AcceptSecondary(std::unique_ptr<ZNetObject>& connection, bool& listenerFailed)
{
    return Accept(*m_dataServer, false, connection, listenerFailed);
}

int ZDoubleConnectionAcceptor::Accept(ZSocketTCP& server, bool control, std::unique_ptr<ZNetObject>& connection,
                                           bool& listenerFailed)
{
    connection.reset();
    listenerFailed = false;
    std::unique_ptr<ZSocketTCP> accepted;
    if (server.AcceptConnection(accepted, 0, 0) != 0) {
        // A connection that its client reset before we took it fails in
        // accept without harming the listener.
        listenerFailed =
            server.GetHandle() < 0 || !ZSocket::IsConnectionLostError(GetThreadErrorHandler()->GetErrorCode());
        return AddCascadedError(kErrAccept, this);
    }
    if (!accepted) return 0;
    nettrace::LogTimingPoint(kAcceptorClass, control ? kAcceptPrimary : kAcceptSecondary, 0, this);
    auto made = std::make_unique<ZNetObjectEthernetTCP>(
        std::move(accepted),
        TcpConnectionOptions{
            .sendBufferSize = control ? m_options.controlBufferSize : m_options.dataSendBufferSize,
            .maximumMessageSize = control ? m_options.controlBufferSize : m_options.dataMaximumMessageSize,
            .nonBlocking = true,
            .minimumLatency = !control,
            .waitSeconds = m_options.waitSeconds,
            .waitMicroseconds = m_options.waitMicroseconds,
            .receiveTimeoutMs = m_options.receiveTimeoutMs,
            .sendTimeoutMs = m_options.sendTimeoutMs});
    if (!made->IsValid()) return AddCascadedError(kErrAccept, this);
    connection = std::move(made);
    return 0;
}

std::span<const ErrorText> DoubleConnectionAcceptorErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {142000, false, "ZDoubleConnectionAcceptor::Go() Error  \n\t (ZDOUBLECONNECTIONACCEPTOR_GO)"},
        {142001, true,
         "ZDoubleConnectionAcceptor::Go() Error  \n\t Violation of metaprotocol. "
         "(ZDOUBLECONNECTIONACCEPTOR_GO_METAPROTOCOL)"},
        {142002, false, "ZDoubleConnectionAcceptor::ChangeState() Error  \n\t (ZDOUBLECONNECTIONACCEPTOR_CHANGESTATE)"},
        {142003, true,
         "ZDoubleConnectionAcceptor::ChangeState() Error  \n\t Bug. "
         "(ZDOUBLECONNECTIONACCEPTOR_CHANGESTATE_BADTRANSITION)"},
        {142004, false, "ZDoubleConnectionAcceptor::Accept(): Error \n \t (ZDOUBLECONNECTIONACCEPTOR_ACCEPT)"},
        {142005, true,
         "ZDoubleConnectionAcceptor::OpenServerSockets() Error  \n\t Cannot open server socket for control "
         "connection. (ZDOUBLECONNECTIONACCEPTOR_OPENSERVERSOCKETS_CONTROL)"},
        {142006, true,
         "ZDoubleConnectionAcceptor::OpenServerSockets() Error  \n\t Cannot open server socket for data "
         "connection. (ZDOUBLECONNECTIONACCEPTOR_OPENSERVERSOCKETS_DATA)"},
    };
    return kTexts;
}
