#include "sim/ControllerService.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <ctime>
#include <optional>
#include <random>
#include <set>
#include <utility>

#include <poll.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "archive/ZValue.h"
#include "core/UniqueFd.h"
#include "net/ZDoubleConnectionMessages.h"
#include "net/ZMessage.h"
#include "net/ZNetObjectEthernetTCP.h"
#include "net/ZNetObjectEthernetUDP.h"
#include "net/ZSocketTCP.h"
#include "sim/ControllerServiceMessages.h"
#include "sim/ControllerServiceSetup.h"
#include "sim/internal/WireFrame.h"

namespace vornsim {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr uint16_t kFieldMask = 1 | 4 | 8;  // payload, status, time stamp
constexpr uint32_t kBufferSize = 65535;
// The controller's own output groups: the tracked LEDs as each camera sees
// them (the reference bar's six per camera) and each camera's status block
// (eight values, its temperatures at 5 to 7, in degrees Celsius).
constexpr uint32_t kLedsPerCameraGroup = static_cast<uint32_t>(-1);
constexpr uint32_t kCameraStatusGroup = static_cast<uint32_t>(-3);
constexpr size_t kBarLedsPerCamera = 6;
constexpr size_t kCameraStatusValues = 8;
constexpr size_t kCameraFirstTemperature = 5;
constexpr double kCameraTemperature = 24.0;
// The rest of a frame whose first bytes came; a peer that stops in the middle
// of a frame holds the other clients back no longer than this, then is dropped.
constexpr uint32_t kPartialFrameMs = 200;
// Discovery has no socket handle to wait on, so the loop looks at it this often.
constexpr auto kDiscoveryPoll = std::chrono::milliseconds(10);

// Error trees of the service's own refusals (code, 0xA7, text).
const std::string kWrongState = "990002\xA7Simulated controller: the request is not allowed in the current state.";
const std::string kBadSetup = "990003\xA7Simulated controller: the measurement set-up cannot be read: ";
const std::string kBadHandle = "990004\xA7Simulated controller: the measurement handle is not the current one.";

const char* const kStateNames[] = {"Idle", "Initialised", "Ready", "Armed", "Measuring", "Error"};

bool AnswersRequest(ControllerServiceFault fault)
{
    return fault == ControllerServiceFault::WithholdAcknowledgement || fault == ControllerServiceFault::LateAnswer ||
           fault == ControllerServiceFault::EarlyAnswer || fault == ControllerServiceFault::FailAnswer;
}

// The probe's button channel and the button codes its trigger fires on: the
// short release of button 0 (1) and its long release (3), which Vorn takes as
// a confirming press, and the short releases of buttons 1 to 4 (5, 9, 13, 17),
// which trigger a point. Presses (4b), long presses (4b + 2) and the long
// releases of buttons 1 to 4 (7, 11, 15, 19: Vorn deletes with them) fire none.
constexpr uint32_t kProbeButtonChannel = 2;
constexpr int kTriggerButtonCodes[] = {1, 3, 5, 9, 13, 17};

bool FiresTrigger(uint32_t channel, const std::string& text)
{
    if (channel != kProbeButtonChannel) return false;
    int code = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), code);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    return std::find(std::begin(kTriggerButtonCodes), std::end(kTriggerButtonCodes), code) !=
           std::end(kTriggerButtonCodes);
}

bool AnsweredByDocument(uint16_t classId)
{
    return classId == kQueueGlobalActionEnumerate || classId == kQueueGlobalActionDescribe ||
           classId == kQueueGlobalActionInitialise || classId == kJoinMeasurementRun;
}

}  // namespace

class ControllerServiceLoop {
public:
    ControllerServiceLoop(ControllerService& owner, ControllerServiceScenario scenario,
                          ControllerServiceSettings settings)
        : m_owner(owner), m_scenario(std::move(scenario)), m_settings(std::move(settings))
    {
    }

    void SetLog(ControllerService::LogSink sink) { m_log = std::move(sink); }

    bool Open(std::string& error)
    {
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

    uint16_t CommandPort() const { return m_commandServer.GetLocalPort(); }
    uint16_t DataPort() const { return m_dataServer.GetLocalPort(); }
    uint16_t DiscoveryPort() const { return m_discovery ? m_discovery->GetLocalPort() : 0; }

    void Wake()
    {
        const uint64_t one = 1;
        static_cast<void>(::write(m_wakeFd.Get(), &one, sizeof one));
    }

    void RequestStop()
    {
        m_stop = true;
        Wake();
    }

    void Run()
    {
        Log("listening: command port " + std::to_string(CommandPort()) + ", data port " +
            std::to_string(DataPort()) +
            (m_discovery ? ", discovery port " + std::to_string(DiscoveryPort()) : std::string()));
        while (!m_stop) {
            Wait();
            if (m_stop) break;
            RunImmediateFaults();
            AcceptConnections();
            ReadDiscovery();
            AdvanceHandshakes();
            for (auto& session : m_sessions) ReadSession(*session);
            SendDueMessages();
            SendCycles();
            RemoveClosedSessions();
        }
        for (auto& session : m_sessions) CloseSession(*session, "service stopping");
        RemoveClosedSessions();
    }

private:
    struct Connection {
        std::unique_ptr<ZNetObjectEthernetTCP> net;
        int fd = -1;
    };

    struct Handshake {
        Connection command;
        SteadyClock::time_point deadline;
        uint16_t token = 0;  // 0 until the manifest was answered
    };

    struct PendingData {
        Connection data;
        SteadyClock::time_point deadline;
    };

    struct Session {
        uint32_t id = 0;
        Connection command;
        Connection data;
        bool notifications = false;
        std::set<std::pair<uint16_t, uint32_t>> groups;    // (handle, output channel group)
        std::set<std::pair<uint16_t, uint32_t>> feedback;  // (handle, feedback channel)
        bool closed = false;
        // Since when its data connection has had no room for the next cycle
        // (on the settings' clock); empty while it has room.
        std::optional<SteadyClock::time_point> withoutRoomSince;
    };

    // A message waiting to go out; client 0 stands for every client subscribed
    // to notifications.
    struct Outgoing {
        uint32_t client = 0;
        std::unique_ptr<ZMessage> message;
    };

    struct Delayed {
        SteadyClock::time_point due;
        Outgoing outgoing;
    };

    void Log(const std::string& line)
    {
        if (m_log) m_log(line);
    }

    // ---- waiting -------------------------------------------------------

    void Wait()
    {
        std::vector<pollfd> fds;
        fds.push_back({m_wakeFd.Get(), POLLIN, 0});
        fds.push_back({m_commandServer.GetHandle(), POLLIN, 0});
        fds.push_back({m_dataServer.GetHandle(), POLLIN, 0});
        for (const auto& handshake : m_handshakes) fds.push_back({handshake.command.fd, POLLIN, 0});
        for (const auto& pending : m_pendingData) fds.push_back({pending.data.fd, POLLIN, 0});
        for (const auto& session : m_sessions) {
            fds.push_back({session->command.fd, POLLIN, 0});
            const bool blocked = m_awaitWritable && Subscribed(*session);
            fds.push_back({session->data.fd, static_cast<short>(blocked ? POLLIN | POLLOUT : POLLIN), 0});
        }

        const SteadyClock::time_point now = SteadyClock::now();
        SteadyClock::time_point until = now + std::chrono::seconds(1);
        if (m_discovery) until = std::min(until, now + kDiscoveryPoll);
        if (!m_handshakes.empty() || !m_pendingData.empty()) until = std::min(until, now + kDiscoveryPoll);
        if (!m_delayed.empty()) until = std::min(until, m_delayed.front().due);
        if (m_state == 4 && !m_awaitWritable) {
            until = std::min(until, std::max(m_retryAt, BackToBack() ? now : m_nextCycle));
        }
        // The wait ends on time to the microsecond: a poll in whole
        // milliseconds waited 0 ms for any rest under one, and so spun on a
        // core for most of every cycle at 1000 Hz, taking the processor from
        // the threads of the program under test.
        const auto wait = std::clamp<SteadyClock::duration>(until - now, SteadyClock::duration::zero(),
                                                            std::chrono::seconds(1));
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
        const timespec timeout{static_cast<time_t>(seconds.count()),
                               static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(wait - seconds).count())};
        static_cast<void>(::ppoll(fds.data(), fds.size(), &timeout, nullptr));
        m_sawWritable = m_awaitWritable && std::any_of(fds.begin(), fds.end(),
                                                       [](const pollfd& p) { return (p.revents & POLLOUT) != 0; });
        m_awaitWritable = false;
        uint64_t drained = 0;
        static_cast<void>(::read(m_wakeFd.Get(), &drained, sizeof drained));
    }

    // ---- accepting and the handshake ---------------------------------------

    Connection Wrap(std::unique_ptr<ZSocketTCP> socket)
    {
        Connection connection;
        connection.fd = socket->GetHandle();
        TcpConnectionOptions options;
        options.sendBufferSize = kBufferSize;
        options.maximumMessageSize = kBufferSize;
        options.minimumLatency = true;
        options.receiveTimeoutMs = kPartialFrameMs;
        options.sendTimeoutMs = static_cast<uint32_t>(m_settings.sendTimeout.count());
        connection.net = std::make_unique<ZNetObjectEthernetTCP>(std::move(socket), options);
        if (!connection.net->IsValid()) connection = Connection();
        return connection;
    }

    void AcceptConnections()
    {
        for (;;) {
            std::unique_ptr<ZSocketTCP> socket;
            if (m_commandServer.AcceptConnection(socket, 0, 0) != 0 || !socket) break;
            Connection command = Wrap(std::move(socket));
            if (command.net) m_handshakes.push_back({std::move(command), SteadyClock::now() + m_settings.handshakeTimeout, 0});
        }
        for (;;) {
            std::unique_ptr<ZSocketTCP> socket;
            if (m_dataServer.AcceptConnection(socket, 0, 0) != 0 || !socket) break;
            Connection data = Wrap(std::move(socket));
            if (data.net) m_pendingData.push_back({std::move(data), SteadyClock::now() + m_settings.handshakeTimeout});
        }
    }

    // Receives one message; false when the connection is finished with (closed
    // by the peer or broken). A frame that cannot be read (a class the service
    // does not know, a payload that does not decode, a block that does not
    // inflate, a wrong length) is logged and skipped, as the framing layer
    // already left the connection open: the peer's later frames still count.
    // skipped tells such a frame from nothing waiting.
    bool ReceiveOne(Connection& connection, std::unique_ptr<ZMessage>& message, const std::string& who,
                    bool* skipped = nullptr)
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

    void AdvanceHandshakes()
    {
        const SteadyClock::time_point now = SteadyClock::now();
        for (auto it = m_handshakes.begin(); it != m_handshakes.end();) {
            bool drop = now > it->deadline;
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
            bool drop = now > it->deadline;
            bool done = false;
            if (!drop) {
                std::unique_ptr<ZMessage> message;
                if (!ReceiveOne(it->data, message, "handshake")) {
                    drop = true;
                } else if (message) {
                    done = PairData(*it, *message);
                    drop = !done;
                }
            }
            if (drop) Log("handshake: dropped a data connection");
            it = drop || done ? m_pendingData.erase(it) : std::next(it);
        }
    }

    bool AnswerManifest(Handshake& handshake, ZMessage& message)
    {
        auto* manifest = dynamic_cast<ZMessageConnector2Acceptor_manifest*>(&message);
        if (!manifest) {
            Log("handshake: the first message is no manifest (class " + std::to_string(message.GetClassID()) + ")");
            return false;
        }
        Log("handshake: manifest, protocol " + std::to_string(manifest->GetProtocolNumber()) + " \"" +
            manifest->GetProtocolText() + "\"");
        uint16_t token = 0;
        do {
            token = static_cast<uint16_t>(m_random());
        } while (token == 0 || UsedToken(token));
        ZMessageAcceptor2Connector_accept accept("", m_settings.description, token, manifest->GetReferenceNumber());
        if (handshake.command.net->Send(accept) != 0) return false;
        handshake.token = token;
        Log("handshake: accepted, token " + std::to_string(token));
        return true;
    }

    bool UsedToken(uint16_t token) const
    {
        return std::any_of(m_handshakes.begin(), m_handshakes.end(),
                           [token](const Handshake& h) { return h.token == token; });
    }

    bool PairData(PendingData& pending, ZMessage& message)
    {
        auto* token = dynamic_cast<ZMessageConnector2Acceptor_token*>(&message);
        if (!token) {
            Log("handshake: the first data message is no token (class " + std::to_string(message.GetClassID()) + ")");
            return false;
        }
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
        m_handshakes.erase(match);
        Log("client " + std::to_string(session->id) + ": connected");
        m_sessions.push_back(std::move(session));
        {
            std::lock_guard lock(m_owner.m_mutex);
            ++m_owner.m_clientsAccepted;
            ++m_owner.m_clientsConnected;
        }
        m_owner.m_changed.notify_all();
        return true;
    }

    // ---- discovery ---------------------------------------------------------

    void ReadDiscovery()
    {
        if (!m_discovery) return;
        for (int i = 0; i < 16; ++i) {
            std::unique_ptr<ZMessage> message;
            if (m_discovery->Receive(message) != 0 || !message) return;
            std::string text;
            const std::string sender = m_discovery->GetSenderAddress();
            const uint32_t port = m_discovery->GetSenderPort();
            if (message->GetClassID() == kEchoRoute && ReadConfigText(*message, text)) {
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

    void AnswerEcho(const ZMessage& request, const std::string& sender, uint32_t port)
    {
        std::string text;
        if (m_settings.echoReplyVersion == 2) {
            text = "<Reply><Version>2</Version><IpAddressRemote>" + m_settings.advertisedAddress +
                   "</IpAddressRemote></Reply>";
        }
        const std::unique_ptr<ZMessage> reply = MakeEchoReply(text, request.GetSequenceNumber());
        m_discovery->SetDestinationAddress(m_settings.replyGroup.empty() ? sender : m_settings.replyGroup);
        m_discovery->SetDestinationPort(port);
        if (m_discovery->Send(*reply) != 0) Log("discovery: the echo reply could not be sent");
    }

    // ---- sessions ------------------------------------------------------------

    Session* FindSession(uint32_t id)
    {
        for (auto& session : m_sessions) {
            if (session->id == id && !session->closed) return session.get();
        }
        return nullptr;
    }

    void CloseSession(Session& session, const std::string& why)
    {
        if (session.closed) return;
        session.closed = true;
        Log("client " + std::to_string(session.id) + ": closed (" + why + ")");
        session.command = Connection();
        session.data = Connection();
    }

    void RemoveClosedSessions()
    {
        const auto before = m_sessions.size();
        std::erase_if(m_sessions, [](const std::unique_ptr<Session>& s) { return s->closed; });
        if (m_sessions.size() == before) return;
        {
            std::lock_guard lock(m_owner.m_mutex);
            m_owner.m_clientsConnected = m_sessions.size();
        }
        m_owner.m_changed.notify_all();
    }

    void ReadSession(Session& session)
    {
        const std::string who = "client " + std::to_string(session.id);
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

    bool SendTo(Session& session, ZMessage& message, bool onData = false)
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

    void Deliver(Outgoing& outgoing)
    {
        if (outgoing.client != 0) {
            if (Session* session = FindSession(outgoing.client)) SendTo(*session, *outgoing.message);
            return;
        }
        for (auto& session : m_sessions) {
            if (session->notifications && !session->closed) SendTo(*session, *outgoing.message);
        }
    }

    // Sends now, unless messages are held back: then it queues behind them, so
    // that answers keep the order of their requests.
    void SendOrQueue(Outgoing outgoing, SteadyClock::duration delay = SteadyClock::duration::zero())
    {
        SteadyClock::time_point due = SteadyClock::now() + delay;
        if (m_delayed.empty() && delay == SteadyClock::duration::zero()) {
            Deliver(outgoing);
            return;
        }
        if (!m_delayed.empty()) due = std::max(due, m_delayed.back().due);
        m_delayed.push_back({due, std::move(outgoing)});
    }

    void SendDueMessages()
    {
        const SteadyClock::time_point now = SteadyClock::now();
        while (!m_delayed.empty() && m_delayed.front().due <= now) {
            Outgoing outgoing = std::move(m_delayed.front().outgoing);
            m_delayed.pop_front();
            Deliver(outgoing);
        }
    }

    // ---- faults ----------------------------------------------------------------

    // Takes the scripted steps that this request (or, for classId 0, the
    // present moment) triggers.
    std::vector<ControllerServiceFaultStep> TakeFaults(uint16_t classId)
    {
        std::vector<ControllerServiceFaultStep> taken;
        std::lock_guard lock(m_owner.m_mutex);
        auto& script = m_owner.m_script;
        for (auto it = script.begin(); it != script.end();) {
            const bool answers = AnswersRequest(it->fault);
            const bool now = classId == 0 && !answers && it->onRequest == 0;
            const bool onThis = classId != 0 && (it->onRequest == classId || (answers && it->onRequest == 0));
            if (now || onThis) {
                taken.push_back(*it);
                it = script.erase(it);
            } else {
                ++it;
            }
        }
        return taken;
    }

    void RunImmediateFaults()
    {
        for (const ControllerServiceFaultStep& step : TakeFaults(0)) {
            for (auto& session : m_sessions) Inflict(*session, step);
        }
    }

    void Inflict(Session& session, const ControllerServiceFaultStep& step)
    {
        if (session.closed) return;
        switch (step.fault) {
        case ControllerServiceFault::ErrorMessage: SendTo(session, *MakeErrorMessage(step.errorTree)); break;
        case ControllerServiceFault::DisconnectMessage: SendTo(session, *MakeDisconnect()); break;
        case ControllerServiceFault::HardwareAlarm:
            SendTo(session, *MakeHardwareAlarm(step.alarmCode, step.alarmDevice, step.alarmParameters));
            break;
        case ControllerServiceFault::DropConnection: CloseSession(session, "scripted drop"); break;
        case ControllerServiceFault::MalformedFrame: SendMalformedFrame(session); break;
        case ControllerServiceFault::FeedbackMessage:
            NoteButton(step.feedbackChannel, step.feedbackText);
            if (session.feedback.count({m_handle, step.feedbackChannel}) != 0)
                SendTo(session, *MakeFeedback(m_handle, step.feedbackChannel, step.feedbackText));
            break;
        default: break;
        }
    }

    // A press of the probe's button fires its trigger: the next cycle also
    // samples the groups that only the trigger's evaluations feed. Without a
    // measurement there is no cycle to sample, and none is kept for later.
    void NoteButton(uint32_t channel, const std::string& text)
    {
        if (m_state == 4 && FiresTrigger(channel, text)) m_triggered = true;
    }

    // A state change whose header claims two bytes more than the message
    // decodes: the receiver must skip it and go on with the next frame.
    void SendMalformedFrame(Session& session)
    {
        WireFrame frame;
        frame.classId = 1371;
        AppendU16(frame.payload, static_cast<uint16_t>(m_state));
        AppendU16(frame.payload, 0);
        const std::string bytes = EncodeFrame(frame);
        if (::send(session.command.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(bytes.size())) {
            CloseSession(session, "send failed");
            return;
        }
        Log("client " + std::to_string(session.id) + ": sent a malformed frame");
    }

    // ---- requests ----------------------------------------------------------------

    void Record(uint32_t client, const ZMessage& message)
    {
        {
            std::lock_guard lock(m_owner.m_mutex);
            m_owner.m_requests.push_back({client, static_cast<uint16_t>(message.GetClassID()),
                                          message.GetSequenceNumber()});
        }
        m_owner.m_changed.notify_all();
    }

    void SetState(int state, std::vector<Outgoing>& answer)
    {
        if (state == m_state) return;
        m_state = state;
        m_triggered = false;
        Log(std::string("state: ") + kStateNames[state]);
        {
            std::lock_guard lock(m_owner.m_mutex);
            m_owner.m_state = state;
        }
        m_owner.m_changed.notify_all();
        answer.push_back({0, MakeStateChange(static_cast<uint16_t>(state))});
        if (state == 4) StartMeasuringClock();
    }

    // A real controller's poses follow time, not the measurements a client
    // sets up: the scenario's clock starts with the first measurement, and a
    // measurement set up again (a client that rebuilds its measurement) picks
    // the path up where time has taken it, never at a cycle already sent.
    // Without a period there is no time to follow: the cycles count on. Stops
    // that restart (an operator who begins a sequence with the measurement)
    // are the exception: their pose follows m_measurementCycle instead, while
    // the time stamps go on with the clock.
    void StartMeasuringClock()
    {
        const SteadyClock::time_point now = SteadyClock::now();
        if (!m_clockStarted) {
            m_clockStarted = true;
            m_clockStart = now;
        } else if (!BackToBack()) {
            const auto period = std::chrono::microseconds(m_scenario.cyclePeriodUs);
            m_cycle = std::max(m_cycle, static_cast<uint64_t>((now - m_clockStart) / period));
        }
        m_measurementCycle = 0;
        m_nextCycle = now;
    }

    void Revoke(std::vector<Outgoing>& answer)
    {
        if (m_handle == 0) return;
        for (auto& session : m_sessions) {
            if (!session->closed) answer.push_back({session->id, MakeRevoke(m_handle)});
        }
        m_handle = 0;
        m_setup.clear();
        m_groups.clear();
        m_outputGroups = 0;
        m_cycleMessages.clear();
        m_cycleValues.clear();
    }

    void HandleRequest(Session& session, ZMessage& message)
    {
        const uint16_t classId = static_cast<uint16_t>(message.GetClassID());
        const std::string who = "client " + std::to_string(session.id);
        ControllerServiceRequestFields request;
        std::string readError;
        const bool readable = ReadRequest(message, request, readError);
        Log(who + ": received " + MessageName(classId) + " seq " + std::to_string(message.GetSequenceNumber()) +
            (request.hasRequestId ? " id " + std::to_string(request.requestId) : std::string()));
        Record(session.id, message);

        bool withhold = false, early = false, fail = false;
        SteadyClock::duration late = SteadyClock::duration::zero();
        std::string failTree;
        for (const ControllerServiceFaultStep& step : TakeFaults(classId)) {
            switch (step.fault) {
            case ControllerServiceFault::WithholdAcknowledgement: withhold = true; break;
            case ControllerServiceFault::EarlyAnswer: early = true; break;
            case ControllerServiceFault::LateAnswer: late = step.delay; break;
            case ControllerServiceFault::FailAnswer:
                fail = true;
                failTree = step.errorTree;
                break;
            default: Inflict(session, step); break;
            }
            if (session.closed) return;
        }

        std::vector<Outgoing> beforeAck;
        std::vector<Outgoing> answer;
        if (!readable) {
            Log(who + ": not a request of the link: " + readError);
            if (request.hasRequestId) {
                answer.push_back({session.id, AnsweredByDocument(classId)
                                                  ? MakeResultStringFailure(request.requestId, "", kBadSetup + readError)
                                                  : MakeResultFailure(request.requestId, kBadSetup + readError)});
            }
        } else if (fail && request.hasRequestId) {
            answer.push_back({session.id, AnsweredByDocument(classId)
                                              ? MakeResultStringFailure(request.requestId, "", failTree)
                                              : MakeResultFailure(request.requestId, failTree)});
        } else {
            Act(session, request, beforeAck, answer);
        }

        for (Outgoing& outgoing : beforeAck) SendOrQueue(std::move(outgoing));
        if (early) {
            for (Outgoing& outgoing : answer) SendOrQueue(std::move(outgoing));
            answer.clear();
        }
        if (!withhold) {
            const std::unique_ptr<ZMessage> ack = MakeAcknowledgment(message.GetSequenceNumber());
            SendTo(session, *ack);
        }
        for (Outgoing& outgoing : answer) {
            SendOrQueue(std::move(outgoing), late);
            late = SteadyClock::duration::zero();  // the rest queue behind the first
        }
        if (request.classId == kClientDisconnect) CloseSession(session, "the client disconnected");
    }

    // What a request does: messages before its acknowledgement, and its answer.
    void Act(Session& session, const ControllerServiceRequestFields& request, std::vector<Outgoing>& beforeAck,
             std::vector<Outgoing>& answer)
    {
        const uint32_t client = session.id;
        const uint16_t id = request.requestId;
        auto succeed = [&] { answer.push_back({client, MakeResultSuccess(id)}); };
        auto refuse = [&](const std::string& tree) { answer.push_back({client, MakeResultFailure(id, tree)}); };
        auto needs = [&](int state) {
            if (request.handle != m_handle || m_handle == 0) {
                refuse(kBadHandle);
                return false;
            }
            if (m_state != state) {
                refuse(kWrongState);
                return false;
            }
            return true;
        };

        switch (request.classId) {
        case kSubscribeToNotifications:
            session.notifications = request.flag == 1;
            break;
        case kSubscribeToOutputChannelGroup:
            if (request.flag != 0) {
                session.groups.insert({request.handle, request.index});
            } else {
                session.groups.erase({request.handle, request.index});
            }
            break;
        case kSubscribeToFeedbackChannel:
            if (request.flag != 0) {
                session.feedback.insert({request.handle, request.index});
            } else {
                session.feedback.erase({request.handle, request.index});
            }
            break;
        case kQueueGlobalActionEnumerate: answer.push_back({client, MakeResultStringSuccess(id, "")}); break;
        case kQueueGlobalActionDescribe:
            answer.push_back({client, MakeResultStringSuccess(id, m_scenario.DescribeHardware())});
            break;
        case kQueueGlobalActionInitialise: {
            if (m_state != 0) {
                answer.push_back({client, MakeResultStringFailure(id, "", kWrongState)});
                break;
            }
            std::vector<ControllerServiceChannelGroup> groups;
            std::string error;
            if (!ReadOutputChannelGroups(request.text, groups, error)) {
                answer.push_back({client, MakeResultStringFailure(id, "", kBadSetup + error)});
                break;
            }
            m_groups = std::move(groups);
            AddControllerGroups();
            m_cycleMessages.clear();
            m_cycleValues.clear();
            m_setup = request.text;
            m_handle = ++m_lastHandle == 0 ? ++m_lastHandle : m_lastHandle;
            SetState(1, answer);
            SetState(2, answer);
            answer.push_back({client, MakeGrant(m_handle)});
            answer.push_back({client, MakeResultStringSuccess(id, "")});
            break;
        }
        case kJoinMeasurementRun:
            if (m_handle == 0) {
                answer.push_back({client, MakeResultStringFailure(id, "", kWrongState)});
                break;
            }
            beforeAck.push_back({client, MakeGrant(m_handle)});
            answer.push_back({client, MakeResultStringSuccess(id, m_setup)});
            break;
        case kQueueInputActionArm:
            if (needs(2)) {
                SetState(3, answer);
                succeed();
            }
            break;
        case kQueueInputActionStart:
            if (needs(3)) {
                SetState(4, answer);
                succeed();
            }
            break;
        case kQueueInputActionStop:
            if (needs(4)) {
                SetState(3, answer);
                succeed();
            }
            break;
        case kQueueInputActionDisarm:
            if (needs(3)) {
                SetState(2, answer);
                succeed();
            }
            break;
        case kQueueInputActionSample:
        case kQueueOutputActionStart:
        case kQueueOutputActionSample:
        case kQueueOutputActionStop:
            if (request.handle != m_handle || m_handle == 0) {
                refuse(kBadHandle);
            } else {
                succeed();
            }
            break;
        case kQueueGlobalActionDisable:
        case kQueueGlobalActionKill:
            Revoke(answer);
            SetState(0, answer);
            succeed();
            break;
        default:
            if (request.hasRequestId) succeed();
            break;
        }
        // Every subscription is followed by the current state.
        if (request.classId == kSubscribeToNotifications || request.classId == kSubscribeToOutputChannelGroup ||
            request.classId == kSubscribeToFeedbackChannel) {
            if (session.notifications) answer.push_back({client, MakeStateChange(static_cast<uint16_t>(m_state))});
        }
    }

    // ---- measuring ---------------------------------------------------------------

    static std::unique_ptr<ZValue> NewValue(int type)
    {
        switch (type) {
        case 1: return std::make_unique<ZValue1D>();
        case 2: return std::make_unique<ZValue3D>();
        case 3: return std::make_unique<ZValue6D>();
        default: return std::make_unique<ZValueTime>();
        }
    }

    // The pose of the cycle being sent, worked out once for all its values.
    struct CyclePose {
        ControllerServicePose pose;
        double cosine = 1.0;
        double sine = 0.0;
    };

    // Writes a point of cycle m_cycle into a 3D value.
    void FillPoint(ZValue& value, double x, double y, double z, int32_t status) const
    {
        Vector& position = static_cast<ZValue3D&>(value).GetValue();
        position[0] = x;
        position[1] = y;
        position[2] = z;
        position[3] = 1.0;
        value.SetStatusAndTimestamp({status, static_cast<int32_t>(m_cycle)});
    }

    // The status of a point of a pose's probe or bar: a hidden one is not
    // seen whatever its LED's own status; a seen one keeps the LED's.
    static int32_t PointStatus(const ControllerServicePose& pose, int32_t own)
    {
        return pose.status != 0 ? pose.status : own;
    }

    // Writes fixed LED number led (counted round the scenario's LEDs), which
    // stands still whatever the probe does.
    void FillInputLed(ZValue& value, size_t led) const
    {
        const ControllerServiceMarker& fixed = m_scenario.leds[led % m_scenario.leds.size()];
        FillPoint(value, fixed.x, fixed.y, fixed.z, fixed.status);
    }

    // The controller's own groups, beside those the set-up's output device
    // names: the LEDs as each camera sees them (-1) and each camera's status
    // values (-3), after the output groups in m_groups.
    void AddControllerGroups()
    {
        m_outputGroups = m_groups.size();
        size_t cameras = 0;
        for (const ControllerServiceController& controller : m_scenario.controllers) cameras += controller.cameras.size();
        ControllerServiceChannelGroup leds;
        leds.valueTypes.assign(kBarLedsPerCamera * cameras, 2);
        ControllerServiceChannelGroup status;
        status.valueTypes.assign(kCameraStatusValues * cameras, 1);
        m_groups.push_back(std::move(leds));
        m_groups.push_back(std::move(status));
    }

    // Where a group's description and cycle message are kept; m_groups.size()
    // for a group the service does not send.
    size_t IndexOfServedGroup(uint32_t group) const
    {
        if (group < m_outputGroups) return group;
        // The LEDs per camera are the bar's: without a bar the service has none.
        if (group == kLedsPerCameraGroup && !m_scenario.barLeds.empty()) return m_outputGroups;
        if (group == kCameraStatusGroup && m_outputGroups + 1 < m_groups.size()) return m_outputGroups + 1;
        return m_groups.size();
    }

    // Cycle m_cycle of a controller group: the bar's LEDs as every camera sees
    // them (all cameras see the world alike here) with the bar's pose's time
    // stamp, or each camera's status block: zeros, then its temperatures.
    void FillControllerGroup(size_t slot, const std::vector<ZValue*>& values) const
    {
        if (slot == m_outputGroups) {
            const ControllerServicePose bar = m_scenario.BarPoseAt(m_cycle);
            const double cosine = std::cos(bar.angle);
            const double sine = std::sin(bar.angle);
            for (size_t i = 0; i < values.size(); ++i) {
                const size_t led = i % kBarLedsPerCamera;
                double x = 0, y = 0, z = 0;
                m_scenario.BarLedAt(bar, cosine, sine, led, x, y, z);
                FillPoint(*values[i], x, y, z,
                          PointStatus(bar, m_scenario.barLeds[led % m_scenario.barLeds.size()].status));
            }
            return;
        }
        for (size_t i = 0; i < values.size(); ++i) {
            const size_t place = i % kCameraStatusValues;
            const double value = place < kCameraFirstTemperature
                                     ? 0.0
                                     : kCameraTemperature + 0.5 * static_cast<double>(place - kCameraFirstTemperature);
            static_cast<ZValue1D&>(*values[i]).SetValue(value);
            values[i]->SetStatusAndTimestamp({0, static_cast<int32_t>(m_cycle)});
        }
    }

    // Writes cycle m_cycle's value into a value of the channel's type; point is
    // the number of the 3D channel within its group.
    void FillValue(ZValue& value, int type, size_t point, const CyclePose& at) const
    {
        int32_t status = 0;
        switch (type) {
        case 1: static_cast<ZValue1D&>(value).SetValue(static_cast<double>(m_cycle)); break;
        case 2: {
            double x = 0, y = 0, z = 0;
            m_scenario.MarkerAt(at.pose, at.cosine, at.sine, point, x, y, z);
            if (!m_scenario.markers.empty()) status = m_scenario.markers[point % m_scenario.markers.size()].status;
            FillPoint(value, x, y, z, PointStatus(at.pose, status));
            return;
        }
        case 3: {
            status = at.pose.status;
            // The rotation about the pose's axis k turns axes i = k + 1 and j = k + 2 (mod 3).
            const int axis = at.pose.axis >= 0 && at.pose.axis < 3 ? at.pose.axis : 2;
            const int i = (axis + 1) % 3;
            const int j = (axis + 2) % 3;
            double rows[3][4] = {{1.0, 0.0, 0.0, at.pose.x}, {0.0, 1.0, 0.0, at.pose.y}, {0.0, 0.0, 1.0, at.pose.z}};
            rows[i][i] = at.cosine;
            rows[i][j] = -at.sine;
            rows[j][i] = at.sine;
            rows[j][j] = at.cosine;
            Frame& frame = static_cast<ZValue6D&>(value).GetValue();
            for (int row = 0; row < 3; ++row) {
                for (int column = 0; column < 4; ++column) frame(row, column) = rows[row][column];
            }
            break;
        }
        default:
            static_cast<ZValueTime&>(value).SetValue(static_cast<int64_t>(m_cycle) * m_scenario.cyclePeriodUs);
            break;
        }
        value.SetStatusAndTimestamp({status, static_cast<int32_t>(m_cycle)});
    }

    // The cycle message of a group, made once per run and refilled for every
    // cycle, so that measuring allocates nothing.
    ZMessage& FillCycle(uint32_t group)
    {
        if (m_cycleMessages.size() < m_groups.size()) {
            m_cycleMessages.resize(m_groups.size());
            m_cycleValues.resize(m_groups.size());
        }
        const size_t slot = IndexOfServedGroup(group);
        std::unique_ptr<ZMessage>& message = m_cycleMessages[slot];
        const std::vector<int>& types = m_groups[slot].valueTypes;
        std::vector<ZValue*>& values = m_cycleValues[slot];
        if (!message) {
            std::vector<std::unique_ptr<ZValue>> owned;
            for (const int type : types) owned.push_back(NewValue(type));
            message = MakeCycle(m_handle, group, kFieldMask, std::move(owned));
            values.clear();
            for (size_t i = 0; i < types.size(); ++i) values.push_back(GetCycleValue(*message, i));
        }
        if (slot >= m_outputGroups) {
            FillControllerGroup(slot, values);
            return *message;
        }
        CyclePose at;
        at.pose = m_scenario.PoseAt(m_scenario.path.restart ? m_measurementCycle : m_cycle);
        at.cosine = std::cos(at.pose.angle);
        at.sine = std::sin(at.pose.angle);
        CyclePose bar;
        bar.pose = m_scenario.BarPoseAt(m_cycle);
        bar.cosine = std::cos(bar.pose.angle);
        bar.sine = std::sin(bar.pose.angle);
        // The probe's markers and the LEDs of the LED inputs are counted
        // apart: the image mode's LED k is the scenario's fixed LED k.
        const std::vector<bool>& inputLeds = m_groups[slot].inputLeds;
        const std::vector<bool>& barPose = m_groups[slot].barPose;
        size_t points = 0;
        size_t leds = 0;
        for (size_t i = 0; i < types.size(); ++i) {
            const bool inputLed = types[i] == 2 && !m_scenario.leds.empty() && i < inputLeds.size() && inputLeds[i];
            const bool ofTheBar = types[i] == 3 && !m_scenario.barLeds.empty() && i < barPose.size() && barPose[i];
            if (inputLed) {
                FillInputLed(*values[i], leds++);
            } else {
                FillValue(*values[i], types[i], types[i] == 2 ? points++ : 0, ofTheBar ? bar : at);
            }
        }
        return *message;
    }

    bool BackToBack() const { return m_scenario.cyclePeriodUs == 0; }

    // The group exists and a cycle updates it: a group that only sampled
    // evaluations feed (a trigger's output) only in the cycle after a press
    // of the probe's button fired the trigger.
    bool Updated(uint32_t group, bool triggered) const
    {
        const size_t slot = IndexOfServedGroup(group);
        return slot < m_groups.size() && (triggered || !m_groups[slot].sampledOnly);
    }

    bool Subscribed(const Session& session) const
    {
        return !session.closed && std::any_of(session.groups.begin(), session.groups.end(),
                                               [this](const auto& group) { return group.first == m_handle; });
    }

    SteadyClock::time_point SlowReaderNow() const { return m_settings.clock.Now(); }

    // How many more cycles, up to wanted, every subscribed client's data
    // connection takes without its send having to wait: half its send buffer
    // less what is still queued, over the bytes of one cycle for it. The
    // connection's send would otherwise wait out a full socket buffer in long
    // sleeps, and a fast reader would starve meanwhile. A subscriber that has
    // had no room for a whole send time-out stops reading: it is dropped, as
    // a real service drops it, so that it no longer holds the others back.
    int CyclesThatFit(int wanted)
    {
        int fit = wanted;
        std::vector<uint32_t> withoutRoom;
        const SteadyClock::time_point now = SlowReaderNow();
        for (const auto& session : m_sessions) {
            if (!Subscribed(*session)) continue;
            long perCycle = 0;
            for (const auto& [handle, group] : session->groups) {
                if (handle == m_handle && Updated(group, m_triggered)) perCycle += CycleBytes(group);
            }
            // Subscribed only to groups no cycle updates: it takes no bytes.
            if (perCycle == 0) continue;
            int queued = 0;
            int buffer = 0;
            socklen_t length = sizeof buffer;
            if (::ioctl(session->data.fd, SIOCOUTQ, &queued) != 0 ||
                ::getsockopt(session->data.fd, SOL_SOCKET, SO_SNDBUF, &buffer, &length) != 0) {
                continue;  // the send will find out what is wrong
            }
            const long room = static_cast<long>(buffer) / 2 - queued;
            const long cycles = room <= 0 || perCycle == 0 ? 0 : room / perCycle;
            if (cycles > 0) {
                session->withoutRoomSince.reset();
            } else if (!session->withoutRoomSince) {
                session->withoutRoomSince = now;
            } else if (now - *session->withoutRoomSince > m_settings.sendTimeout) {
                CloseSession(*session, "took no cycle within the send time-out");
                continue;
            }
            if (cycles == 0) withoutRoom.push_back(session->id);
            fit = std::min<long>(fit, cycles);
        }
        {
            std::lock_guard lock(m_owner.m_mutex);
            m_owner.m_readersWithoutRoom = std::move(withoutRoom);
        }
        m_owner.m_changed.notify_all();
        return fit;
    }

    // The frame bytes of a group's cycle, known once its message is made.
    long CycleBytes(uint32_t group)
    {
        const size_t slot = IndexOfServedGroup(group);
        if (slot >= m_cycleMessages.size() || !m_cycleMessages[slot]) FillCycle(group);
        return static_cast<long>(m_cycleMessages[slot]->GetEncodedSize()) + 8;
    }

    void SendCycles()
    {
        if (m_state != 4) return;
        const SteadyClock::time_point now = SteadyClock::now();
        if ((!BackToBack() && now < m_nextCycle) || now < m_retryAt) return;
        // Without a period the cycles go out back to back, a batch per pass so
        // that requests are still read in between.
        const int batch = CyclesThatFit(BackToBack() ? 64 : 1);
        if (batch == 0) {
            // poll() counts a connection writable a little earlier than the
            // room test does; rather than spin between the two, look again shortly.
            if (m_sawWritable) {
                m_retryAt = SteadyClock::now() + std::chrono::milliseconds(1);
            } else {
                m_awaitWritable = true;
            }
            return;
        }
        m_sawWritable = false;
        // A batch goes out in full segments rather than one small segment per
        // cycle; the last one leaves when the batch is complete.
        const bool cork = batch > 1;
        if (cork) SetCork(true);
        for (int i = 0; i < batch && m_state == 4; ++i) SendCycle();
        if (cork) SetCork(false);
    }

    void SetCork(bool on)
    {
        const int value = on ? 1 : 0;
        for (const auto& session : m_sessions) {
            if (Subscribed(*session)) {
                static_cast<void>(::setsockopt(session->data.fd, IPPROTO_TCP, TCP_CORK, &value, sizeof value));
            }
        }
    }

    void SendCycle()
    {
        const bool triggered = std::exchange(m_triggered, false);
        m_filled.assign(m_groups.size(), false);
        std::vector<bool>& filled = m_filled;
        bool writing = false;
        const auto send = [&](Session& session, uint32_t group) {
            const size_t slot = IndexOfServedGroup(group);
            ZMessage& cycle = filled[slot] ? *m_cycleMessages[slot] : FillCycle(group);
            filled[slot] = true;
            if (!writing && m_settings.onCycleSending) m_settings.onCycleSending(m_cycle, m_measurementCycle);
            writing = true;
            SendTo(session, cycle, true);
        };
        for (auto& session : m_sessions) {
            // The controller's own groups go first, the LEDs per camera before
            // the output groups: a pose is taken with the LEDs of its cycle.
            for (auto it = session->groups.rbegin(); it != session->groups.rend(); ++it) {
                if (session->closed || it->first != m_handle || it->second < m_outputGroups ||
                    !Updated(it->second, triggered)) {
                    continue;
                }
                send(*session, it->second);
            }
            for (const auto& [handle, group] : session->groups) {
                if (session->closed || handle != m_handle || group >= m_outputGroups || !Updated(group, triggered)) continue;
                send(*session, group);
            }
            for (const ControllerServiceFeedback& feedback : m_scenario.feedback) {
                if (feedback.cycle == m_measurementCycle && !session->closed &&
                    session->feedback.count({m_handle, feedback.channel}) != 0) {
                    SendTo(*session, *MakeFeedback(m_handle, feedback.channel, feedback.text));
                }
            }
        }
        for (const ControllerServiceFeedback& feedback : m_scenario.feedback) {
            if (feedback.cycle == m_measurementCycle) NoteButton(feedback.channel, feedback.text);
        }
        if (m_settings.onCycleSent) m_settings.onCycleSent(m_cycle);
        ++m_cycle;
        ++m_measurementCycle;
        if (!BackToBack()) {
            m_nextCycle += std::chrono::microseconds(m_scenario.cyclePeriodUs);
            // A service that fell far behind (a stalled reader) does not burst to catch up.
            if (m_nextCycle < SteadyClock::now() - std::chrono::milliseconds(100)) m_nextCycle = SteadyClock::now();
        }
    }

    ControllerService& m_owner;
    ControllerServiceScenario m_scenario;
    ControllerServiceSettings m_settings;
    ControllerService::LogSink m_log;
    std::atomic<bool> m_stop{false};
    UniqueFd m_wakeFd;  // written to wake the loop from other threads
    ZSocketTCP m_commandServer;
    ZSocketTCP m_dataServer;
    std::unique_ptr<ZNetObjectEthernetUDP> m_discovery;
    std::vector<Handshake> m_handshakes;
    std::vector<PendingData> m_pendingData;
    std::vector<std::unique_ptr<Session>> m_sessions;
    std::deque<Delayed> m_delayed;
    std::minstd_rand m_random{std::random_device{}()};
    uint32_t m_lastSessionId = 0;

    // The controller.
    int m_state = 0;
    uint16_t m_handle = 0;  // 0: none granted
    uint16_t m_lastHandle = 0;
    std::string m_setup;
    // The set-up's output groups, then the controller's own groups.
    std::vector<ControllerServiceChannelGroup> m_groups;
    size_t m_outputGroups = 0;
    std::vector<std::unique_ptr<ZMessage>> m_cycleMessages;  // by group, for the current handle
    std::vector<std::vector<ZValue*>> m_cycleValues;         // by group: the values inside those messages
    uint64_t m_cycle = 0;              // on the scenario's clock: the pose and time stamp it sends
    uint64_t m_measurementCycle = 0;   // since the measurement's start: when its feedback texts go,
                                       // and the pose of stops that restart
    bool m_triggered = false;          // the probe's button fired the trigger: the next cycle samples
    bool m_clockStarted = false;
    SteadyClock::time_point m_clockStart;   // cycle 0 of the scenario's clock
    SteadyClock::time_point m_nextCycle;
    bool m_awaitWritable = false;
    bool m_sawWritable = false;     // the last wait for room ended with a connection writable
    SteadyClock::time_point m_retryAt;    // no cycle before this: a reader's connection was full
    std::vector<bool> m_filled;  // groups whose cycle message holds the current cycle  // a reader's connection is full: wait until it takes more
};

ControllerService::ControllerService(ControllerServiceScenario scenario, ControllerServiceSettings settings)
    : m_loop(std::make_unique<ControllerServiceLoop>(*this, std::move(scenario), std::move(settings)))
{
    RegisterControllerServiceMessages();
}

ControllerService::~ControllerService() { Stop(); }

void ControllerService::SetLog(LogSink sink) { m_loop->SetLog(std::move(sink)); }

bool ControllerService::Start(std::string& error)
{
    if (m_thread.joinable()) return true;
    if (!m_loop->Open(error)) return false;
    m_commandPort = m_loop->CommandPort();
    m_dataPort = m_loop->DataPort();
    m_discoveryPort = m_loop->DiscoveryPort();
    m_thread = std::thread([this] { m_loop->Run(); });
    return true;
}

void ControllerService::Stop()
{
    if (!m_thread.joinable()) return;
    m_loop->RequestStop();
    m_thread.join();
}

void ControllerService::Script(ControllerServiceFaultStep step)
{
    {
        std::lock_guard lock(m_mutex);
        m_script.push_back(std::move(step));
    }
    if (m_thread.joinable()) m_loop->Wake();
}

void ControllerService::PressProbeButton()
{
    ControllerServiceFaultStep press;
    press.fault = ControllerServiceFault::FeedbackMessage;
    press.onRequest = 0;
    press.feedbackChannel = kProbeButtonChannel;
    press.feedbackText = "3";
    Script(std::move(press));
}

std::vector<ControllerServiceRequest> ControllerService::GetRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool ControllerService::WaitForRequest(uint16_t classId, size_t count, std::chrono::milliseconds deadline) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, deadline, [&] {
        return static_cast<size_t>(std::count_if(m_requests.begin(), m_requests.end(), [&](const auto& r) {
                   return classId == 0 || r.classId == classId;
               })) >= count;
    });
}

bool ControllerService::WaitForClients(size_t count, std::chrono::milliseconds deadline) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, deadline, [&] { return m_clientsAccepted >= count; });
}

bool ControllerService::WaitForNoClients(std::chrono::milliseconds deadline) const
{
    return WaitForConnectedClients(0, deadline);
}

bool ControllerService::WaitForConnectedClients(size_t count, std::chrono::milliseconds deadline) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, deadline, [&] { return m_clientsConnected == count; });
}

bool ControllerService::WaitForReadersWithoutRoom(const std::vector<uint32_t>& clients,
                                                  std::chrono::milliseconds deadline) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, deadline, [&] { return m_readersWithoutRoom == clients; });
}

int ControllerService::GetState() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

}  // namespace vornsim
