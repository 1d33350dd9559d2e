/*
 * Answers UDP requests on a background thread according to a script, with optional disturbances
 * before the answer. The thread sleeps in poll on the request socket and an eventfd that ends it.
 * For each datagram that decodes, one locked section takes the next step, builds the answer, lists
 * what to send and records the request; sending follows after the lock is released. The setters
 * and the request queries take the same lock, so a test can change the answers while the thread
 * runs.
 */
#include "sim/RouterHelperService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/testsupport/LoopbackSocket.h"

namespace vornsim {

namespace {
constexpr uint16_t kGetNetworkStatus = 934;
constexpr uint16_t kNetworkStatus = 935;
constexpr uint16_t kAcknowledgement = 936;
constexpr uint16_t kGatewayAddress = 940;
constexpr uint16_t kUpdateGateway = 941;
constexpr uint16_t kError = 943;
constexpr size_t kOversizedBytes = 300;
}  // namespace

RouterHelperService::RouterHelperService(uint16_t port)
{
    m_fd.Reset(loopback::BindLoopback(SOCK_DGRAM, port));
    m_foreignFd.Reset(loopback::BindLoopback(SOCK_DGRAM, 0));
    m_wakeFd.Reset(eventfd(0, EFD_CLOEXEC));
    if (!m_fd.Get() || !m_foreignFd.Get() || !m_wakeFd.Get()) {
        m_fd.Reset();
        m_foreignFd.Reset();
        m_wakeFd.Reset();
        return;
    }
    m_port = loopback::BoundPort(m_fd.Get());
    // Started last, because Run uses the descriptors without a lock.
    m_thread = std::thread([this] { Run(); });
}

RouterHelperService::~RouterHelperService()
{
    if (m_thread.joinable()) {
        const uint64_t one = 1;
        // An eventfd takes an eight-byte integer; a non-zero one makes it readable and wakes the
        // poll, which has no timeout. The join then keeps the members alive until Run has
        // returned.
        [[maybe_unused]] const ssize_t written = write(m_wakeFd.Get(), &one, sizeof one);
        m_thread.join();
    }
}

void RouterHelperService::Script(std::vector<Step> steps)
{
    std::lock_guard lock(m_mutex);
    // Replaces whatever steps were left instead of adding to them.
    m_script.assign(steps.begin(), steps.end());
}

void RouterHelperService::SetNetworkStatus(uint8_t status)
{
    std::lock_guard lock(m_mutex);
    m_networkStatus = status;
}

void RouterHelperService::SetGateway(const std::string& address)
{
    std::lock_guard lock(m_mutex);
    m_gateway = address;
}

void RouterHelperService::SetErrorTree(const std::string& encodedTree)
{
    std::lock_guard lock(m_mutex);
    m_errorTree = encodedTree;
}

std::vector<WireFrame> RouterHelperService::GetRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool RouterHelperService::WaitForRequests(size_t count, std::chrono::milliseconds deadline) const
{
    std::unique_lock lock(m_mutex);
    // The count covers all requests since construction, not those since this call: to wait for a
    // second request, pass 2.
    return m_received.wait_for(lock, deadline, [&] { return m_requests.size() >= count; });
}

void RouterHelperService::Run()
{
    // Larger than any UDP payload, so a datagram is never cut short.
    std::string buffer(64 * 1024, '\0');
    for (;;) {
        pollfd fds[2] = {{m_fd.Get(), POLLIN, 0}, {m_wakeFd.Get(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        // Looked at before the request socket, so shutdown wins over requests still waiting.
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        sockaddr_in sender{};
        socklen_t senderLength = sizeof sender;
        const ssize_t got = recvfrom(m_fd.Get(), buffer.data(), buffer.size(), 0,
                                     reinterpret_cast<sockaddr*>(&sender), &senderLength);
        if (got < 0) continue;
        Handle(buffer.substr(0, static_cast<size_t>(got)), &sender, senderLength);
    }
}

// Reads the status and the gateway without locking, because Handle calls it with m_mutex held;
// locking that mutex again here would deadlock.
WireFrame RouterHelperService::AnswerFor(const WireFrame& request) const
{
    WireFrame answer;
    answer.referenceNumber = request.sequenceNumber;
    // The service numbers its answers apart from the client's requests; 0 is
    // never a sequence number on the wire.
    answer.sequenceNumber = static_cast<uint16_t>(request.sequenceNumber + 1000);
    // The sum wraps at 16 bits: a request numbered 64536 gives 65536, which becomes 0 and is then
    // replaced by 1.
    if (answer.sequenceNumber == 0) answer.sequenceNumber = 1;
    if (request.classId == kGetNetworkStatus) {
        answer.classId = kNetworkStatus;
        answer.payload.push_back(static_cast<char>(m_networkStatus));
    } else if (request.classId == kUpdateGateway) {
        answer.classId = kGatewayAddress;
        AppendText(answer.payload, m_gateway);
    } else {
        answer.classId = kAcknowledgement;
    }
    return answer;
}

void RouterHelperService::Handle(const std::string& datagram, const void* sender, unsigned senderLength)
{
    const std::optional<WireFrame> request = DecodeFrame(datagram);
    if (!request) return;  // a malformed datagram is dropped; the service keeps listening

    std::vector<std::pair<int, std::string>> out;  // socket, datagram, in sending order
    {
        std::lock_guard lock(m_mutex);
        const Step step = m_script.empty() ? Step{} : m_script.front();
        if (!m_script.empty()) m_script.pop_front();

        WireFrame answer = AnswerFor(*request);
        // Only the class and the payload change; the numbers set by AnswerFor stay, so the error
        // still refers to its request.
        if (step.answer == Answer::Error) {
            answer.classId = kError;
            answer.payload.clear();
            AppendText(answer.payload, m_errorTree);
        }
        const std::string answerBytes = EncodeFrame(answer);

        // The held answer goes ahead of this request's noise and answer. If this step is Late too,
        // the old answer is sent and the new one takes its place.
        if (!m_heldAnswer.empty()) {
            out.emplace_back(m_fd.Get(), m_heldAnswer);
            m_heldAnswer.clear();
        }
        switch (step.noise) {
        case Noise::None: break;
        case Noise::Empty: out.emplace_back(m_fd.Get(), std::string()); break;
        case Noise::Short: out.emplace_back(m_fd.Get(), answerBytes.substr(0, 5)); break;
        case Noise::Oversized: {
            WireFrame big = answer;
            // The eight bytes taken off are the header's: 292 bytes of payload make a datagram of
            // 300.
            big.payload.assign(kOversizedBytes - 8, 'x');
            out.emplace_back(m_fd.Get(), EncodeFrame(big));
            break;
        }
        case Noise::Foreign: out.emplace_back(m_foreignFd.Get(), answerBytes); break;
        }
        switch (step.answer) {
        case Answer::Normal:
        case Answer::Error: out.emplace_back(m_fd.Get(), answerBytes); break;
        case Answer::Silent: break;
        case Answer::Late: m_heldAnswer = answerBytes; break;
        }
        // The request is recorded before anything is sent, so that a test that
        // has its answer also sees the request.
        m_requests.push_back(*request);
    }
    m_received.notify_all();
    for (const auto& [fd, bytes] : out) {
        sendto(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL, static_cast<const sockaddr*>(sender),
               static_cast<socklen_t>(senderLength));
    }
}

}  // namespace vornsim
