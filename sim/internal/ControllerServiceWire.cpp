/*
 * Drives the network side of a simulated controller service: each turn of the loop waits on the
 * descriptors, takes new connections, moves handshakes on, reads the sessions and sends what is
 * due. A client needs two TCP connections. Its command connection gets a token in answer to a
 * manifest, and the data connection that brings this token back is joined with it into a session.
 * Closing a session marks it and drops its connections, but the object stays in m_sessions until
 * the end of the turn, so loops over the list stay valid. Open must succeed before Run.
 */
#include "sim/internal/ControllerServiceLoop.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/ZDoubleConnectionMessages.h"
#include "sim/ControllerServiceMessages.h"
#include "sim/internal/WireFrame.h"

// The service's side of the wire: waiting, the double connections and their
// handshake, discovery, the sessions and what is sent on them.

namespace vornsim {
namespace {

// The largest total length that the u16 length field of a frame can state.
constexpr uint32_t kControllerServiceBufferSize = 65535;
// The rest of a frame whose first bytes came; a peer that stops in the middle
// of a frame holds the other clients back no longer than this, then is dropped.
constexpr uint32_t kPartialFrameMs = 200;
// Discovery has no socket handle to wait on, so the loop looks at it this often.
constexpr auto kDiscoveryPoll = std::chrono::milliseconds(10);

}  // namespace

bool ControllerServiceLoop::Open(std::string& error)
{
    // Non-blocking, so that the read at the end of Wait returns at once when no wake is pending.
    m_wakeFd = UniqueFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!m_wakeFd.IsValid()) {
        error = "cannot make the wake-up descriptor";
        return false;
    }
    if (m_commandServer.OpenServerSocket(m_settings.commandPort, 16) != 0) {
        error = "cannot listen on command port " + std::to_string(m_settings.commandPort);
        return false;
    }
    if (m_dataServer.OpenServerSocket(m_settings.dataPort, 16) != 0) {
        error = "cannot listen on data port " + std::to_string(m_settings.dataPort);
        return false;
    }
    if (m_settings.discovery) {
        m_discovery = std::make_unique<ZNetObjectEthernetUDP>(256, 256, nullptr, 0, m_settings.discoveryPort,
                                                              true, false, 0, 0);
        if (!m_discovery->IsValid()) {
            error = "cannot open discovery port " + std::to_string(m_settings.discoveryPort);
            return false;
        }
        if (!m_settings.discoveryGroup.empty() &&
            m_discovery->JoinMulticastGroup(m_settings.discoveryGroup, "") != 0) {
            // Machines without a multicast route still answer requests sent to them directly.
            Log("discovery: cannot join group " + m_settings.discoveryGroup + "; answering direct requests only");
        }
    }
    return true;
}

// Adds one to the eventfd counter, which makes the descriptor readable and ends the ppoll in Wait.
// The counter keeps its value until it is read, so a wake that comes while the loop is busy ends
// the next wait at once.
void ControllerServiceLoop::Wake()
{
    const uint64_t one = 1;
    static_cast<void>(::write(m_wakeFd.Get(), &one, sizeof one));
}

void ControllerServiceLoop::RequestStop()
{
    // The flag must be set before the wake. In the other order the loop could wake, still find it
    // false, and wait again for up to a second.
    m_stop = true;
    Wake();
}

void ControllerServiceLoop::Run()
{
    Log("listening: command port " + std::to_string(CommandPort()) + ", data port " +
        std::to_string(DataPort()) +
        (m_discovery ? ", discovery port " + std::to_string(DiscoveryPort()) : std::string()));
    while (!m_stop) {
        Wait();
        // A stop that came during the wait skips the rest of the turn, so nothing more is accepted
        // or sent before the sessions are closed.
        if (m_stop) break;
        RunImmediateFaults();
        // Accepting comes before the handshakes, so a connection taken in this turn can have its
        // first message read in the same turn.
        AcceptConnections();
        ReadDiscovery();
        AdvanceHandshakes();
        for (auto& session : m_sessions) ReadSession(*session);
        SendDueMessages();
        FollowCycleHold();
        SendCycles();
        // Kept last: the steps above work with references to sessions that one of them may have
        // closed.
        RemoveClosedSessions();
    }
    for (auto& session : m_sessions) CloseSession(*session, "service stopping");
    RemoveClosedSessions();
}

void ControllerServiceLoop::Log(const std::string& line)
{
    if (m_log) m_log(line);
}

// Builds the descriptor list afresh, sleeps until one is ready or the nearest due time comes, and
// leaves in m_sawWritable whether a blocked data connection has room again. Which descriptor
// became readable is not kept, because the reading steps go through the connections themselves.
void ControllerServiceLoop::Wait()
{
    std::vector<pollfd> fds;
    fds.push_back({m_wakeFd.Get(), POLLIN, 0});
    fds.push_back({m_commandServer.GetHandle(), POLLIN, 0});
    fds.push_back({m_dataServer.GetHandle(), POLLIN, 0});
    for (const auto& handshake : m_handshakes) fds.push_back({handshake.command.fd, POLLIN, 0});
    for (const auto& pending : m_pendingData) fds.push_back({pending.data.fd, POLLIN, 0});
    for (const auto& session : m_sessions) {
        fds.push_back({session->command.fd, POLLIN, 0});
        // Room is asked for only while a send waits for it. A socket with space in its send buffer
        // is always ready to write, so asking each time would end every wait at once.
        const bool blocked = m_awaitWritable && Subscribed(*session);
        fds.push_back({session->data.fd, static_cast<short>(blocked ? POLLIN | POLLOUT : POLLIN), 0});
    }

    const SteadyClock::time_point now = SteadyClock::now();
    SteadyClock::time_point until = now + std::chrono::seconds(1);
    if (m_discovery) until = std::min(until, now + kDiscoveryPoll);
    // Open handshakes shorten the wait as well, so that their time limits are noticed soon after
    // they pass.
    if (!m_handshakes.empty() || !m_pendingData.empty()) until = std::min(until, now + kDiscoveryPoll);
    // The front entry is the earliest, because SendOrQueue keeps the due times in order.
    if (!m_delayed.empty()) until = std::min(until, m_delayed.front().due);
    // While a data connection is waited on for room, the cycle time is left out: a cycle already
    // due would make the wait zero and the loop would spin.
    if (CyclesGo() && !m_awaitWritable) {
        until = std::min(until, std::max(m_retryAt, BackToBack() ? now : m_nextCycle));
    }
    // The wait ends on time to the microsecond: a poll in whole
    // milliseconds waited 0 ms for any rest under one, and so spun on a
    // core for most of every cycle at 1000 Hz, taking the processor from
    // the threads of the program under test.
    const auto wait = std::clamp<SteadyClock::duration>(until - now, SteadyClock::duration::zero(),
                                                        std::chrono::seconds(1));
    // A timespec takes whole seconds apart from nanoseconds below one billion: a wait of 400
    // microseconds becomes {0, 400000}, a full second {1, 0}. The clamp above turns a due time
    // already past into zero, since ppoll refuses a negative time.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
    const timespec timeout{static_cast<time_t>(seconds.count()),
                           static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(wait - seconds).count())};
    static_cast<void>(::ppoll(fds.data(), fds.size(), &timeout, nullptr));
    m_sawWritable = m_awaitWritable && std::any_of(fds.begin(), fds.end(),
                                                   [](const pollfd& p) { return (p.revents & POLLOUT) != 0; });
    // A request for room holds for one wait only, and is cleared after m_sawWritable has been
    // worked out from it.
    m_awaitWritable = false;
    uint64_t drained = 0;
    // Reading sets the counter back to zero, so several wakes count as one. Without it the
    // descriptor would stay readable and each later wait would return at once.
    static_cast<void>(::read(m_wakeFd.Get(), &drained, sizeof drained));
}

// Hands the socket over to a message connection and keeps its descriptor beside it for polling and
// direct sends. When the connection is not valid the result is empty, with a null net, which
// callers must test.
ControllerServiceLoop::Connection ControllerServiceLoop::Wrap(std::unique_ptr<ZSocketTCP> socket)
{
    Connection connection;
    // Read before the move below, which leaves socket null.
    connection.fd = socket->GetHandle();
    TcpConnectionOptions options;
    options.sendBufferSize = kControllerServiceBufferSize;
    options.maximumMessageSize = kControllerServiceBufferSize;
    options.minimumLatency = true;
    options.receiveTimeoutMs = kPartialFrameMs;
    options.sendTimeoutMs = static_cast<uint32_t>(m_settings.sendTimeout.count());
    connection.net = std::make_unique<ZNetObjectEthernetTCP>(std::move(socket), options);
    if (!connection.net->IsValid()) connection = Connection();
    return connection;
}

void ControllerServiceLoop::AcceptConnections()
{
    for (;;) {
        std::unique_ptr<ZSocketTCP> socket;
        if (m_commandServer.AcceptConnection(socket, 0, 0) != 0 || !socket) break;
        Connection command = Wrap(std::move(socket));
        // Token 0 marks a manifest not yet answered. The time limit set here also covers the wait
        // for the token; answering the manifest does not extend it.
        if (command.net) m_handshakes.push_back({std::move(command), SteadyClock::now() + m_settings.handshakeTimeout, 0});
    }
    for (;;) {
        std::unique_ptr<ZSocketTCP> socket;
        if (m_dataServer.AcceptConnection(socket, 0, 0) != 0 || !socket) break;
        const int bytes = m_settings.dataSendBufferBytes;
        // A setting of zero or less leaves the system's own buffer size. A failure costs this one
        // connection, and the loop goes on to the next.
        if (bytes > 0 && ::setsockopt(socket->GetHandle(), SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) != 0) {
            Log("accept: cannot set the data connection's send buffer");
            continue;
        }
        Connection data = Wrap(std::move(socket));
        if (data.net) m_pendingData.push_back({std::move(data), SteadyClock::now() + m_settings.handshakeTimeout});
    }
}

// Reads at most one message. True with a message means one came; true without one means that
// nothing came or that an unreadable frame was dropped, and skipped tells these apart. False means
// the connection has ended and the caller must drop it.
bool ControllerServiceLoop::ReceiveOne(Connection& connection, std::unique_ptr<ZMessage>& message, const std::string& who,
                bool* skipped)
{
    if (skipped != nullptr) *skipped = false;
    const int result = connection.net->Receive(message);
    if (result == 0) return true;
    message.reset();
    if (result == ZNETOBJECT_WAITFORINCOMINGDATA_TIMEOUT) return true;
    if (!connection.net->IsClosed()) {
        Log(who + ": dropped a frame it cannot read (" + std::to_string(result) + ")");
        if (skipped != nullptr) *skipped = true;
        return true;
    }
    Log(who + ": connection ended (" + std::to_string(result) + ")");
    return false;
}

void ControllerServiceLoop::AdvanceHandshakes()
{
    // A token that has come pairs its client even when this thread looks at
    // it only after the time limit (a late pass on a busy machine): the client
    // has finished its handshake and takes itself for connected. A manifest
    // looked at after the limit is not answered.
    const SteadyClock::time_point now = SteadyClock::now();
    for (auto it = m_handshakes.begin(); it != m_handshakes.end();) {
        // Only unanswered handshakes run out here. Answered ones are left for the last loop, so
        // that a token read in between can still pair them.
        bool drop = it->token == 0 && now > it->deadline;
        // Once answered, the command connection is not read here any more; what the client sends
        // next waits for the session.
        if (!drop && it->token == 0) {
            std::unique_ptr<ZMessage> message;
            if (!ReceiveOne(it->command, message, "handshake")) {
                drop = true;
            } else if (message) {
                drop = !AnswerManifest(*it, *message);
            }
        }
        if (drop) {
            Log("handshake: dropped a command connection");
            it = m_handshakes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_pendingData.begin(); it != m_pendingData.end();) {
        std::unique_ptr<ZMessage> message;
        bool drop = !ReceiveOne(it->data, message, "handshake");
        bool done = false;
        // The first message decides: the token of an open handshake pairs the connection, and
        // anything else drops it.
        if (!drop && message) {
            done = PairData(*it, *message);
            drop = !done;
        }
        drop = drop || (!done && now > it->deadline);
        if (drop) Log("handshake: dropped a data connection");
        // A paired entry goes too, since its connection has been moved into the session.
        it = drop || done ? m_pendingData.erase(it) : std::next(it);
    }
    // Answered handshakes whose token has not come.
    for (auto it = m_handshakes.begin(); it != m_handshakes.end();) {
        if (now > it->deadline) {
            Log("handshake: dropped a command connection");
            it = m_handshakes.erase(it);
        } else {
            ++it;
        }
    }
}

// Answers a manifest with a fresh token that the client must send back on its data connection. The
// token is stored only once the answer has been sent; on false the caller drops the connection.
bool ControllerServiceLoop::AnswerManifest(Handshake& handshake, ZMessage& message)
{
    auto* manifest = dynamic_cast<ZMessageConnector2Acceptor_manifest*>(&message);
    if (!manifest) {
        Log("handshake: the first message is no manifest (class " + std::to_string(message.GetClassID()) + ")");
        return false;
    }
    Log("handshake: manifest, protocol " + std::to_string(manifest->GetProtocolNumber()) + " \"" +
        manifest->GetProtocolText() + "\"");
    uint16_t token = 0;
    // The random number is cut to 16 bits, so 65536 becomes 0 and is drawn again, because 0 stands
    // for unanswered. A token held by another open handshake is refused too, or PairData could
    // join the wrong connections.
    do {
        token = static_cast<uint16_t>(m_random());
    } while (token == 0 || UsedToken(token));
    ZMessageAcceptor2Connector_accept accept("", m_settings.description, token, manifest->GetReferenceNumber());
    if (handshake.command.net->Send(accept) != 0) return false;
    handshake.token = token;
    Log("handshake: accepted, token " + std::to_string(token));
    return true;
}

// Looks at open handshakes only: pairing or dropping one frees its token for use again.
bool ControllerServiceLoop::UsedToken(uint16_t token) const
{
    return std::any_of(m_handshakes.begin(), m_handshakes.end(),
                       [token](const Handshake& h) { return h.token == token; });
}

bool ControllerServiceLoop::PairData(PendingData& pending, ZMessage& message)
{
    auto* token = dynamic_cast<ZMessageConnector2Acceptor_token*>(&message);
    if (!token) {
        Log("handshake: the first data message is no token (class " + std::to_string(message.GetClassID()) + ")");
        return false;
    }
    // Without the test for 0, a client sending token 0 would match a handshake whose manifest has
    // not been answered.
    const auto match = std::find_if(m_handshakes.begin(), m_handshakes.end(),
                                    [&](const Handshake& h) { return h.token != 0 && h.token == token->GetToken(); });
    if (match == m_handshakes.end()) {
        Log("handshake: unknown token " + std::to_string(token->GetToken()));
        return false;
    }
    auto session = std::make_unique<Session>();
    session->id = ++m_lastSessionId;
    session->command = std::move(match->command);
    session->data = std::move(pending.data);
    // The caller is walking m_pendingData, not this list, so its iterator stays valid. It also
    // erases the pending entry itself, whose connection is now empty.
    m_handshakes.erase(match);
    Log("client " + std::to_string(session->id) + ": connected");
    m_sessions.push_back(std::move(session));
    {
        // These counters are shared with the owner, hence its mutex. The lock ends before the
        // notification, so a woken thread need not wait for it.
        std::lock_guard lock(m_owner.m_mutex);
        ++m_owner.m_clientsAccepted;
        ++m_owner.m_clientsConnected;
    }
    m_owner.m_changed.notify_all();
    return true;
}

void ControllerServiceLoop::ReadDiscovery()
{
    if (!m_discovery) return;
    // At most 16 messages a turn, so a burst of discovery traffic cannot keep the sessions
    // waiting; the rest are read in later turns.
    for (int i = 0; i < 16; ++i) {
        std::unique_ptr<ZMessage> message;
        if (m_discovery->Receive(message) != 0 || !message) return;
        std::string text;
        const std::string sender = m_discovery->GetSenderAddress();
        const uint32_t port = m_discovery->GetSenderPort();
        if (message->GetClassID() == kEchoRoute && ReadConfigText(*message, text)) {
            // A message of either class whose text cannot be read falls through to the last
            // branch, and is logged as ignored and not answered.
            Log("discovery: route from " + sender + ": " + text);
        } else if (message->GetClassID() == kEchoRequest && ReadConfigText(*message, text)) {
            Log("discovery: echo request " + std::to_string(message->GetSequenceNumber()) + " from " + sender +
                ":" + std::to_string(port));
            AnswerEcho(*message, sender, port);
        } else {
            Log("discovery: ignored class " + std::to_string(message->GetClassID()) + " from " + sender);
        }
    }
}

void ControllerServiceLoop::AnswerEcho(const ZMessage& request, const std::string& sender, uint32_t port)
{
    std::string text;
    if (m_settings.echoReplyVersion == 2) {
        text = "<Reply><Version>2</Version><IpAddressRemote>" + m_settings.advertisedAddress +
               "</IpAddressRemote></Reply>";
    }
    // The reply repeats the request's sequence number, which lets the asker match the two. It goes
    // to the port the request came from, even when a reply group replaces the sender's address.
    const std::unique_ptr<ZMessage> reply = MakeEchoReply(text, request.GetSequenceNumber());
    m_discovery->SetDestinationAddress(m_settings.replyGroup.empty() ? sender : m_settings.replyGroup);
    m_discovery->SetDestinationPort(port);
    if (m_discovery->Send(*reply) != 0) Log("discovery: the echo reply could not be sent");
}

// Skips closed sessions, which may still be in the list. The pointer holds only until
// RemoveClosedSessions runs.
ControllerServiceLoop::Session* ControllerServiceLoop::FindSession(uint32_t id)
{
    for (auto& session : m_sessions) {
        if (session->id == id && !session->closed) return session.get();
    }
    return nullptr;
}

// Only the first call for a session has an effect, so the first reason is the one logged.
// Afterwards both net pointers are null, and code holding the session must test closed before it
// uses them.
void ControllerServiceLoop::CloseSession(Session& session, const std::string& why)
{
    if (session.closed) return;
    session.closed = true;
    Log("client " + std::to_string(session.id) + ": closed (" + why + ")");
    session.command = Connection();
    session.data = Connection();
}

void ControllerServiceLoop::RemoveClosedSessions()
{
    const auto before = m_sessions.size();
    std::erase_if(m_sessions, [](const std::unique_ptr<Session>& s) { return s->closed; });
    if (m_sessions.size() == before) return;
    {
        std::lock_guard lock(m_owner.m_mutex);
        // Set from the list rather than counted down, so it is right however many sessions closed
        // in this turn.
        m_owner.m_clientsConnected = m_sessions.size();
    }
    m_owner.m_changed.notify_all();
}

void ControllerServiceLoop::ReadSession(Session& session)
{
    const std::string who = "client " + std::to_string(session.id);
    // At most 64 frames a turn, so a busy client cannot shut out the others. The test of closed is
    // needed because handling a request may close the session.
    for (int i = 0; i < 64 && !session.closed; ++i) {
        std::unique_ptr<ZMessage> message;
        bool skipped = false;
        if (!ReceiveOne(session.command, message, who, &skipped)) {
            CloseSession(session, "command connection ended");
            return;
        }
        if (skipped) continue;   // the frames behind it may already be buffered
        if (!message) break;
        HandleRequest(session, *message);
    }
    // No request is expected here: reading serves to notice the end of the connection and to clear
    // away what came.
    while (!session.closed) {
        std::unique_ptr<ZMessage> message;
        bool skipped = false;
        if (!ReceiveOne(session.data, message, who, &skipped)) {
            CloseSession(session, "data connection ended");
            return;
        }
        if (skipped) continue;
        if (!message) break;
        Log(who + ": ignored class " + std::to_string(message->GetClassID()) + " on the data connection");
    }
}

bool ControllerServiceLoop::SendTo(Session& session, ZMessage& message, bool onData)
{
    if (session.closed) return false;
    Connection& connection = onData ? session.data : session.command;
    if (connection.net->Send(message) != 0) {
        CloseSession(session, "send failed");
        return false;
    }
    if (!onData || message.GetClassID() != 1373) {
        Log("client " + std::to_string(session.id) + ": sent " + MessageName(message.GetClassID()) + " ref " +
            std::to_string(message.GetReferenceNumber()));
    }
    return true;
}

// Writes an encoded frame straight to the data socket, changing only its sequence number in place.
// The socket may take it in parts, and a frame once begun must be finished or the connection
// closed, or the reader would take the next header for the rest of this one.
bool ControllerServiceLoop::SendCycleFrame(Session& session, std::string& frame)
{
    if (session.closed) return false;
    // The header alone takes 8 bytes, and the sequence number is written into bytes 4 and 5.
    if (frame.size() < 8) {
        CloseSession(session, "the cycle makes no frame");
        return false;
    }
    const uint16_t sequence = session.data.net->NextSequenceNumber();
    // Low byte first: 0x0102 is stored as 02 01.
    frame[4] = static_cast<char>(sequence & 0xFF);
    frame[5] = static_cast<char>(sequence >> 8);
    std::optional<SteadyClock::time_point> blockedSince;
    size_t sent = 0;
    while (sent < frame.size()) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error; otherwise SIGPIPE would by
        // default end the whole process.
        const ssize_t count = ::send(session.data.fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (count > 0) {
            sent += static_cast<size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The room test lets a cycle wait here only in a rare moment: it
            // waits for room as long as the send time-out allows.
            const SteadyClock::time_point now = SteadyClock::now();
            // The clock starts at the first block and is not set back when some bytes get through,
            // so the limit covers the whole frame.
            if (!blockedSince) blockedSince = now;
            const auto left = m_settings.sendTimeout - (now - *blockedSince);
            if (left > SteadyClock::duration::zero()) {
                pollfd writable{session.data.fd, POLLOUT, 0};
                // Rounded up, because 0.4 ms left would be cut to 0 and poll would spin; it waits
                // 1 ms instead. The cap of 1000 keeps the value within an int, and the loop polls
                // again if time is left.
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1;
                static_cast<void>(::poll(&writable, 1, static_cast<int>(std::min<long long>(ms, 1000))));
                continue;
            }
        }
        CloseSession(session, "send failed");
        return false;
    }
    return true;
}

void ControllerServiceLoop::Deliver(Outgoing& outgoing)
{
    // Client 0 stands for all sessions that take notifications. A message for a client that has
    // gone is dropped.
    if (outgoing.client != 0) {
        if (Session* session = FindSession(outgoing.client)) SendTo(*session, *outgoing.message);
        return;
    }
    for (auto& session : m_sessions) {
        if (session->notifications && !session->closed) SendTo(*session, *outgoing.message);
    }
}

void ControllerServiceLoop::SendOrQueue(Outgoing outgoing, SteadyClock::duration delay)
{
    SteadyClock::time_point due = SteadyClock::now() + delay;
    // Sent at once only when nothing is queued; otherwise it would overtake messages handed in
    // earlier.
    if (m_delayed.empty() && delay == SteadyClock::duration::zero()) {
        Deliver(outgoing);
        return;
    }
    // A message is never due before the one ahead of it: with the last due in 50 ms, a new one
    // with a delay of 10 ms also waits 50. This keeps both the order and the sorted queue.
    if (!m_delayed.empty()) due = std::max(due, m_delayed.back().due);
    m_delayed.push_back({due, std::move(outgoing)});
}

void ControllerServiceLoop::SendDueMessages()
{
    // Read once, so a message that falls due during the sending waits for the next turn.
    const SteadyClock::time_point now = SteadyClock::now();
    while (!m_delayed.empty() && m_delayed.front().due <= now) {
        Outgoing outgoing = std::move(m_delayed.front().outgoing);
        m_delayed.pop_front();
        Deliver(outgoing);
    }
}

// Sends a hand-built frame past the connection's own Send. Its length field is true, 8 + 4 = 12
// bytes, so a reader can still find where it ends.
void ControllerServiceLoop::SendMalformedFrame(Session& session)
{
    WireFrame frame;
    frame.classId = 1371;
    AppendU16(frame.payload, static_cast<uint16_t>(m_state));
    AppendU16(frame.payload, 0);
    const std::string bytes = EncodeFrame(frame);
    // A short count is a failure too, since the client would be left with part of a frame.
    if (::send(session.command.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(bytes.size())) {
        CloseSession(session, "send failed");
        return;
    }
    Log("client " + std::to_string(session.id) + ": sent a malformed frame");
}

}  // namespace vornsim
