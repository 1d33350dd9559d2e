/*
 * Plays the service end of the link on one background thread, which polls a UDP echo socket, two
 * listeners and the accepted command and data streams. Incoming stream bytes are cut into frames,
 * recorded, and answered according to a copy of the script. Test threads share the script, the
 * received frames, the outbox and the drop request with that thread under m_mutex; descriptors,
 * stream buffers, token and sequence counter are used by the service thread without the lock. A
 * connection counts as made once the token issued on the command stream comes back on the data
 * stream.
 */
#include "link/testsupport/FakePyloService.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <poll.h>

#include <zlib.h>

#include "core/Status.h"
#include "net/testsupport/LoopbackSocket.h"

namespace linktest {

namespace {

void PutU16(std::string& out, uint16_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

// Reads low byte first, so 50 05 gives 0x0550, which is 1360. An offset past the end yields 0, so
// handlers can read fields of a short payload without a length check.
uint16_t GetU16(const std::string& bytes, size_t offset)
{
    if (offset + 2 > bytes.size()) return 0;
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) | static_cast<uint8_t>(bytes[offset + 1]) << 8);
}

void PutText(std::string& out, const std::string& text)
{
    PutU16(out, static_cast<uint16_t>(text.size()));
    out += text;
}

std::string FrameBytes(uint16_t classId, uint16_t sequence, uint16_t reference, const std::string& payload)
{
    std::string bytes;
    // The length field counts the 8 header bytes too: a 5-byte payload gives 13. ReadStream relies
    // on the same convention when it cuts frames.
    PutU16(bytes, static_cast<uint16_t>(8 + payload.size()));
    PutU16(bytes, classId);
    PutU16(bytes, sequence);
    PutU16(bytes, reference);
    return bytes + payload;
}

// u32 plain length, then zlib's own stream.
std::string CompressedBlock(const std::string& plain)
{
    // compressBound gives the worst-case size, so the output always has room; compress2 then
    // overwrites size with the real length, and the resize trims the tail.
    uLongf size = compressBound(plain.size());
    std::string stream(size, '\0');
    compress2(reinterpret_cast<Bytef*>(stream.data()), &size, reinterpret_cast<const Bytef*>(plain.data()),
              plain.size(), 9);
    stream.resize(size);
    std::string block;
    const uint32_t length = static_cast<uint32_t>(plain.size());
    for (int i = 0; i < 4; ++i) block += static_cast<char>((length >> (8 * i)) & 0xFF);
    return block + stream;
}

int ListenLoopback(uint16_t& port)
{
    const int fd = loopback::BindLoopback(SOCK_STREAM, 0);
    if (fd < 0 || ::listen(fd, 4) != 0) return -1;
    port = loopback::BoundPort(fd);
    return fd;
}

// Resetting to -1 makes a second close harmless and lets poll skip the descriptor.
void CloseFd(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

FakePyloService::FakePyloService(Script script) : m_script(std::move(script))
{
    m_echo = loopback::BindLoopback(SOCK_DGRAM, 0);
    m_echoPort = loopback::BoundPort(m_echo);
    m_commandListener = ListenLoopback(m_commandPort);
    m_dataListener = ListenLoopback(m_dataPort);
    // The thread starts last because it uses the sockets at once, and because the port getters
    // read without a lock what was stored before it.
    m_thread = std::thread([this] { Run(); });
}

FakePyloService::~FakePyloService()
{
    // The thread must be joined before anything is closed, since it uses these descriptors without
    // a lock. Its 5 ms poll timeout lets it notice the flag even when no traffic arrives.
    m_stop = true;
    m_thread.join();
    CloseConnections();
    CloseFd(m_echo);
    CloseFd(m_commandListener);
    CloseFd(m_dataListener);
}

ZPyloConnectionClient::Options FakePyloService::ClientOptions() const
{
    ZPyloConnectionClient::Options options;
    options.connectTimeoutMs = 5000;
    options.connectStepMs = 5;
    ZDoubleConnectionConnector::Options& connector = options.connector;
    connector.scanAddress = "127.0.0.1";
    connector.scanPort = m_echoPort;
    connector.replyGroup.clear();
    connector.primaryPort = m_commandPort;
    connector.secondaryPort = m_dataPort;
    connector.openingHoldOffMs = 0;
    connector.scanPeriodMs = 200;
    connector.acceptTimeoutMs = 1000;
    connector.routerHelperEnabled = false;
    return options;
}

void FakePyloService::SetScript(const Script& script)
{
    std::lock_guard lock(m_mutex);
    m_script = script;
}

void FakePyloService::SendOnCommand(uint16_t classId, uint16_t reference, const std::string& payload)
{
    std::lock_guard lock(m_mutex);
    // The sequence number 0 is a placeholder; Send assigns the real one when the service thread
    // empties the outbox.
    m_outbox.push_back({true, {classId, 0, reference, payload}});
}

void FakePyloService::SendOnData(uint16_t classId, uint16_t reference, const std::string& payload)
{
    std::lock_guard lock(m_mutex);
    m_outbox.push_back({false, {classId, 0, reference, payload}});
}

void FakePyloService::DropConnections()
{
    std::lock_guard lock(m_mutex);
    m_dropRequested = true;
}

bool FakePyloService::WaitForReceived(uint16_t classId, std::chrono::milliseconds deadline)
{
    std::unique_lock lock(m_mutex);
    // The whole history is searched, so a frame that came before the call satisfies the wait at
    // once. Waiting twice for one class does not wait for a second frame.
    return m_changed.wait_for(lock, deadline, [&] {
        for (const Frame& frame : m_received)
            if (frame.classId == classId) return true;
        return false;
    });
}

std::vector<uint16_t> FakePyloService::Received() const
{
    std::lock_guard lock(m_mutex);
    std::vector<uint16_t> ids;
    for (const Frame& frame : m_received) ids.push_back(frame.classId);
    return ids;
}

std::string FakePyloService::LastPayload(uint16_t classId) const
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_received.rbegin(); it != m_received.rend(); ++it)
        if (it->classId == classId) return it->payload;
    // An empty result means either that no such frame came or that its payload was empty.
    return {};
}

uint16_t FakePyloService::LastSequence(uint16_t classId) const
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_received.rbegin(); it != m_received.rend(); ++it)
        if (it->classId == classId) return it->sequence;
    return 0;
}

void FakePyloService::Record(const Frame& frame)
{
    {
        std::lock_guard lock(m_mutex);
        m_received.push_back(frame);
    }
    m_changed.notify_all();
}

void FakePyloService::Send(int fd, uint16_t classId, uint16_t reference, const std::string& payload)
{
    if (fd < 0) return;
    // Both streams share this counter. It starts at 1, so the first frame sent carries 2, and
    // after 65535 it returns to 1, skipping 0. A frame for a closed connection uses up no number.
    m_sequence = static_cast<uint16_t>(m_sequence == 65535 ? 1 : m_sequence + 1);
    // A client that has gone away is the test's to notice, not the service's.
    BestEffort(loopback::SendAll(fd, FrameBytes(classId, m_sequence, reference, payload)));
}

// Both streams fall together, and clearing the buffers keeps half a frame from being joined to the
// next connection's bytes. The listeners stay open, so a client can connect again.
void FakePyloService::CloseConnections()
{
    CloseFd(m_command);
    CloseFd(m_data);
    m_commandBuffer.clear();
    m_dataBuffer.clear();
    m_connected = false;
}

void FakePyloService::Run()
{
    while (!m_stop) {
        std::vector<pollfd> fds;
        fds.push_back({m_echo, POLLIN, 0});
        // A listener is polled only while its stream is absent; poll ignores negative descriptors
        // and reports no events for them. The positions in fds must match the checks below.
        fds.push_back({m_command < 0 ? m_commandListener : -1, POLLIN, 0});
        fds.push_back({m_data < 0 ? m_dataListener : -1, POLLIN, 0});
        fds.push_back({m_command, POLLIN, 0});
        fds.push_back({m_data, POLLIN, 0});
        (void)::poll(fds.data(), fds.size(), 5);
        if (fds[0].revents & POLLIN) ServeEcho();
        if (fds[1].revents & POLLIN) AcceptCommand();
        if (fds[2].revents & POLLIN) AcceptData();
        if (fds[3].revents & (POLLIN | POLLHUP | POLLERR)) ReadStream(m_command, m_commandBuffer, true);
        if (fds[4].revents & (POLLIN | POLLHUP | POLLERR)) ReadStream(m_data, m_dataBuffer, false);

        std::vector<std::pair<bool, Frame>> outbox;
        bool drop = false;
        {
            std::lock_guard lock(m_mutex);
            // Swapping the queue out lets the sends run without the lock, so test threads are not
            // held up by a slow socket.
            outbox.swap(m_outbox);
            drop = std::exchange(m_dropRequested, false);
        }
        // Queued frames go out before a requested drop, so a test can send a last frame and then
        // cut the connection.
        for (const auto& [onCommand, frame] : outbox)
            Send(onCommand ? m_command : m_data, frame.classId, frame.reference, frame.payload);
        if (drop) CloseConnections();
    }
}

void FakePyloService::ServeEcho()
{
    char buffer[512];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n = ::recvfrom(m_echo, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 8) return;
    const std::string bytes(buffer, static_cast<size_t>(n));
    const Frame request{GetU16(bytes, 2), GetU16(bytes, 4), GetU16(bytes, 6), bytes.substr(8)};
    // Recorded before the script is consulted, so a test can wait for 1360 even when the service
    // is told to stay silent.
    Record(request);
    Script script;
    {
        std::lock_guard lock(m_mutex);
        script = m_script;
    }
    if (!script.answerEcho || request.classId != 1360) return;
    std::string payload;
    PutText(payload, script.echoReplyText);
    // With offset 0 a request numbered 7 is answered with reference 7; an offset of 1 gives 8,
    // which no longer matches the request.
    const std::string reply =
        FrameBytes(1361, 1, static_cast<uint16_t>(request.sequence + script.echoReferenceOffset), payload);
    (void)::sendto(m_echo, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&from), fromLength);
}

void FakePyloService::AcceptCommand()
{
    m_command = ::accept(m_commandListener, nullptr, nullptr);
}

void FakePyloService::AcceptData()
{
    m_data = ::accept(m_dataListener, nullptr, nullptr);
}

void FakePyloService::ReadStream(int& fd, std::string& buffer, bool command)
{
    char chunk[65536];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n <= 0) {
        // Having no data yet is not a failure; an orderly close by the peer or another error ends
        // both streams.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) CloseConnections();
        return;
    }
    buffer.append(chunk, static_cast<size_t>(n));
    // One read may hold several frames or part of one. With 20 bytes buffered and a first length
    // of 12, a frame with a 4-byte payload is taken and 8 bytes remain for the next turn.
    while (buffer.size() >= 8) {
        const uint16_t length = GetU16(buffer, 0);
        // A length below the header size would make the payload size underflow, and a length of 0
        // would never shorten the buffer.
        if (length < 8) {
            CloseConnections();
            return;
        }
        if (buffer.size() < length) return;
        const Frame frame{GetU16(buffer, 2), GetU16(buffer, 4), GetU16(buffer, 6), buffer.substr(8, length - 8u)};
        buffer.erase(0, length);
        if (command) {
            OnCommandFrame(frame);
        } else {
            Record(frame);
            // The check against 0 matters before a token is issued, when a short payload would
            // also read as 0 and match.
            if (frame.classId == 1424 && GetU16(frame.payload, 0) == m_token && m_token != 0) m_connected = true;
        }
        // fd refers to the member itself, so a close made inside OnCommandFrame shows here.
        if (fd < 0) return;   // closed while handling the frame
    }
}

void FakePyloService::OnCommandFrame(const Frame& frame)
{
    Record(frame);
    Script script;
    {
        std::lock_guard lock(m_mutex);
        script = m_script;
    }
    if (frame.classId == 1422) {   // manifest
        if (!script.sendAccept) return;
        // Tokens run 4711, 9422 and so on, differ from one manifest to the next, and stay within
        // 4711 to 64710, so they fit 16 bits and are never 0.
        m_token = static_cast<uint16_t>(m_token % 60000 + 4711);
        std::string payload;
        PutText(payload, script.refusal);
        PutText(payload, "Fake service");
        PutU16(payload, m_token);
        PutText(payload, "");
        Send(m_command, 1423, frame.sequence, payload);
        // The refusal is sent first, so the client can read the reason before the stream ends.
        if (!script.refusal.empty()) CloseConnections();
        return;
    }
    if (frame.classId < 1380 || frame.classId > 1404) return;
    // The acknowledgement refers to the request's sequence number, whereas the results below use
    // reference 0 and carry the first id from the request's payload.
    if (script.acknowledge) Send(m_command, 1365, frame.sequence, "");
    if (frame.classId == 1381) {
        CloseConnections();
        return;
    }
    if (!script.answerRequests) return;
    std::string payload;
    switch (frame.classId) {
    case 1384: case 1386: case 1387: case 1388:
        PutU16(payload, GetU16(frame.payload, 0));
        PutText(payload, CompressedBlock(script.resultDocument));
        Send(m_command, 1369, 0, payload);
        break;
    case 1389: case 1390: case 1391: case 1403:
    case 1392: case 1393: case 1394: case 1395: case 1396: case 1397: case 1398: case 1399:
        PutU16(payload, GetU16(frame.payload, 0));
        Send(m_command, 1367, 0, payload);
        break;
    case 1404:
        // Here the id follows a length-prefixed text: a text of 3 bytes puts it at offset 5.
        PutU16(payload, GetU16(frame.payload, 2u + GetU16(frame.payload, 0)));
        Send(m_command, 1367, 0, payload);
        break;
    case 1383:
        PutU16(payload, 2);   // Ready
        Send(m_command, 1371, 0, payload);
        break;
    default: break;
    }
}

}  // namespace linktest
