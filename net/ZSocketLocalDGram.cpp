/*
 * Sends and receives whole datagrams over AF_UNIX sockets named by file paths. An unconnected
 * socket names a destination with each send and learns the sender's path with each receive; the
 * connected kind shares the open and receive code but fixes its peer once with connect. m_handle
 * tells whether a socket is open, and m_boundPath whether closing must also delete the file at
 * m_path. Platform failures are recorded under the calling method's code, while would-block comes
 * back as a plain result so that callers can try again.
 */
#include "net/ZSocketLocalDGram.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/ZErrorReport.h"
#include "net/internal/NetErrorTexts.h"
#include "net/internal/NetTrace.h"

using namespace nettrace;

namespace {

constexpr int kLocalClass = 45;

// Fills a local address; false (errno ENAMETOOLONG) for a path that does not
// fit, which is refused rather than cut to a different path.
bool MakeLocalAddress(const std::string& path, sockaddr_un& address, socklen_t& size)
{
    // Clearing the whole struct also supplies the zero byte that ends the copied path.
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    // The terminator needs a byte of its own, hence >= and not >. With the 108-byte sun_path of
    // Linux, 107 characters fit and 108 are refused.
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    // Counts the bytes before sun_path, the path and its terminator: with a two-byte family field,
    // "/tmp/rx" gives 2 + 7 + 1 = 10.
    size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

}  // namespace

ZSocketLocalDGram::ZSocketLocalDGram()
{
    RegisterClassName(kLocalClass, "ZSocketLocalDGram");
    LogConstruction(kLocalClass, this);
    // The numbers 1 and 2 must match those that Open and Close pass to LogTimingPoint.
    RegisterTimingPointName(kLocalClass, 1, "Open()");
    RegisterTimingPointName(kLocalClass, 2, "Close()");
}

ZSocketLocalDGram::~ZSocketLocalDGram()
{
    Close();
    LogDestruction(kLocalClass, this);
}

int ZSocketLocalDGram::Open(const std::string& path)
{
    LogTimingPoint(kLocalClass, 1, 0, this);
    // Checked before anything changes, so a refused second Open leaves the socket and its path in
    // use.
    if (m_handle.IsValid()) return SetRootErrorFromMap(ZSOCKETLOCALDGRAM_OPEN_ALREADYOPEN, this);
    sockaddr_un address;
    socklen_t size = 0;
    // The address is built before the socket exists, so a path that is too long costs no
    // descriptor. For an empty path address stays unfilled, and the same test skips the bind
    // below.
    if (!path.empty() && !MakeLocalAddress(path, address, size)) {
        return RecordPlatformFailure(ZSOCKETLOCALDGRAM_OPEN, true);
    }
    m_handle.Reset(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!m_handle.IsValid()) return RecordPlatformFailure(ZSOCKETLOCALDGRAM_OPEN, true);
    if (!path.empty()) {
        if (::bind(m_handle.Get(), reinterpret_cast<const sockaddr*>(&address), size) != 0) {
            return RecordPlatformFailure(ZSOCKETLOCALDGRAM_OPEN, true);
        }
        // Set only once bind has succeeded: if the path was already taken, the file belongs to
        // someone else and Close must not delete it.
        m_boundPath = true;
    }
    m_path = path;
    return 0;
}

void ZSocketLocalDGram::Close()
{
    LogTimingPoint(kLocalClass, 2, 0, this);
    ZSocket::Close();
    if (m_boundPath) {
        ::unlink(m_path.c_str());
        // Without this reset a second Close could delete a file that another socket has since
        // bound at the same path. m_path itself is kept, so GetPath still names it.
        m_boundPath = false;
    }
}

int ZSocketLocalDGram::Send(const void* data, int length, const std::string& destinationPath, int& sent)
{
    sent = 0;
    sockaddr_un address;
    socklen_t size = 0;
    if (!MakeLocalAddress(destinationPath, address, size)) {
        return RecordPlatformFailure(ZSOCKETLOCALDGRAM_SEND, false);
    }
    // A negative length counts as 0 and sends an empty datagram; cast directly, it would become a
    // huge size.
    const ssize_t result = ::sendto(m_handle.Get(), data, length > 0 ? static_cast<size_t>(length) : 0, MSG_NOSIGNAL,
                                    reinterpret_cast<const sockaddr*>(&address), size);
    if (result >= 0) {
        sent = static_cast<int>(result);
        return 0;
    }
    if (UpdateLastError() == Z740_EWOULDBLOCK) return Z740_EWOULDBLOCK;
    return RecordPlatformFailure(ZSOCKETLOCALDGRAM_SEND, false);
}

int ZSocketLocalDGram::Receive(void* buffer, int length, std::string& senderPath, int& received)
{
    return ReceiveFrom(buffer, length, &senderPath, received, ZSOCKETLOCALDGRAM_RECEIVE);
}

// Both Receive methods end here; they differ in the failure code and in whether they want the
// sender, a null senderPath skipping that step. On failure received stays 0 and senderPath keeps
// its old value.
int ZSocketLocalDGram::ReceiveFrom(void* buffer, int length, std::string* senderPath, int& received,
                                        int failureCode)
{
    received = 0;
    const size_t room = length > 0 ? static_cast<size_t>(length) : 0;
    sockaddr_un sender{};
    socklen_t senderSize = sizeof sender;
    // MSG_TRUNC makes recvfrom return the datagram's full length even when fewer bytes were
    // copied: 32 bytes read into room for 8 return 32, which the check below catches.
    const ssize_t result = ::recvfrom(m_handle.Get(), buffer, room, MSG_TRUNC, reinterpret_cast<sockaddr*>(&sender),
                                      &senderSize);
    if (result < 0) {
        if (UpdateLastError() == Z740_EWOULDBLOCK) return Z740_EWOULDBLOCK;
        return RecordPlatformFailure(failureCode, false);
    }
    if (static_cast<size_t>(result) > room) {
        // recvfrom itself succeeded, so the cause is set by hand. The datagram has already left
        // the queue, and the next call gets the one after it.
        errno = EMSGSIZE;
        return RecordPlatformFailure(failureCode, false);
    }
    if (senderPath) {
        const size_t offset = offsetof(sockaddr_un, sun_path);
        // For an unbound sender the returned size does not go past the family field, so pathBytes
        // is 0 and the path comes out empty.
        const size_t pathBytes = senderSize > offset ? senderSize - offset : 0;
        senderPath->assign(sender.sun_path, ::strnlen(sender.sun_path, pathBytes));
    }
    received = static_cast<int>(result);
    return 0;
}

ZSocketLocalDGramConnected::ZSocketLocalDGramConnected() = default;

int ZSocketLocalDGramConnected::Open(const std::string& path, const std::string& peerPath,
                                          int32_t timeoutSeconds, int32_t timeoutMicroseconds)
{
    // Binding before connecting gives the peer a path to answer to from the first datagram on. On
    // a socket already open this fails, with 4600 above 4501.
    if (ZSocketLocalDGram::Open(path) != 0) {
        return AddCascadedError(ZSOCKETLOCALDGRAMCONNECTED_OPEN, this);
    }
    sockaddr_un address;
    socklen_t size = 0;
    if (!MakeLocalAddress(peerPath, address, size)) {
        return RecordPlatformFailure(ZSOCKETLOCALDGRAMCONNECTED_OPEN, false);
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds < 0 ? 0 : timeoutSeconds) +
                          std::chrono::microseconds(timeoutMicroseconds < 0 ? 0 : timeoutMicroseconds);
    for (;;) {
        // Tried before the clock is read, so even a zero time-out makes one attempt.
        if (::connect(m_handle.Get(), reinterpret_cast<const sockaddr*>(&address), size) == 0) return 0;
        // A peer that has not bound its path yet may still come.
        const bool peerMissing = errno == ENOENT || errno == ECONNREFUSED;
        if (!peerMissing) return RecordPlatformFailure(ZSOCKETLOCALDGRAMCONNECTED_OPEN, false);
        // This way out does not call Close: the socket stays open and bound, and another Open is
        // refused until the caller closes it.
        if (Clock::now() >= deadline) {
            UpdateLastError();
            return SetRootErrorFromMap(ZSOCKETLOCALDGRAMCONNECTED_OPEN_TIMEOUT, this);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int ZSocketLocalDGramConnected::AttachSocket(int handle)
{
    // Unlinks a path bound earlier and clears m_boundPath, so that closing the attached handle
    // later deletes no file.
    Close();
    m_handle.Reset(handle);
    return 0;
}

int ZSocketLocalDGramConnected::Send(const void* data, int length, int& sent)
{
    sent = 0;
    const ssize_t result = ::send(m_handle.Get(), data, length > 0 ? static_cast<size_t>(length) : 0, MSG_NOSIGNAL);
    if (result >= 0) {
        sent = static_cast<int>(result);
        return 0;
    }
    if (UpdateLastError() == Z740_EWOULDBLOCK) return Z740_EWOULDBLOCK;
    return RecordPlatformFailure(ZSOCKETLOCALDGRAMCONNECTED_SEND, false);
}

int ZSocketLocalDGramConnected::Receive(void* buffer, int length, int& received)
{
    return ReceiveFrom(buffer, length, nullptr, received, ZSOCKETLOCALDGRAMCONNECTED_RECEIVE);
}

std::span<const ErrorText> SocketLocalDGramErrorTexts()
{
    // Codes repeat the header's enum values and must change with them. The flag is true for the
    // two codes raised through SetRootErrorFromMap, 4501 and 4601. Static storage keeps the
    // returned span valid.
    static constexpr ErrorText kTexts[] = {
        {4500, false, "ZSocketLocalDGram::Open() Error  \n\t (ZSOCKETLOCALDGRAM_OPEN)"},
        {4501, true, "ZSocketLocalDGram::Open() Error  \n\t Socket is already open. (ZSOCKETLOCALDGRAM_OPEN_ALREADYOPEN)"},
        {4502, false, "ZSocketLocalDGram::Close() Error  \n\t (ZSOCKETLOCALDGRAM_CLOSE)"},
        {4503, false, "ZSocketLocalDGram::Send() Error  \n\t (ZSOCKETLOCALDGRAM_SEND)"},
        {4504, false, "ZSocketLocalDGram::Receive() Error  \n\t (ZSOCKETLOCALDGRAM_RECEIVE)"},
        {4600, false, "ZSocketLocalDGramConnected::Open() Error  \n\t (ZSOCKETLOCALDGRAMCONNECTED_OPEN)"},
        {4601, true, "ZSocketLocalDGram::Open() Error  \n\t Failed to connect before timeout. (ZSOCKETLOCALDGRAMCONNECTED_OPEN_TIMEOUT)"},
        {4602, false, "ZSocketLocalDGramConnected::Send() Error  \n\t (ZSOCKETLOCALDGRAMCONNECTED_SEND)"},
        {4603, false, "ZSocketLocalDGramConnected::Receive() Error  \n\t (ZSOCKETLOCALDGRAMCONNECTED_RECEIVE)"},
    };
    return kTexts;
}
