/*
 * Holds one terminal device through a non-blocking descriptor, m_fd, where a negative value means
 * closed. Open advances m_failedStep before each stage of the set-up, so an early return leaves
 * the failing stage on record. Write and ReadAvailable refuse a closed port with EBADF, and both
 * take EAGAIN as a normal answer: the writer then waits within its time budget, while the reader
 * stops with what it has.
 */
#include "platform/SerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace {

// The write time-outs the protocol has always set: 10 ms a byte plus 10 ms.
constexpr int kSerialWriteMsPerByte = 10;
constexpr int kSerialWriteConstantMs = 10;

}  // namespace

SerialPort::~SerialPort()
{
    Close();
}

void SerialPort::Close()
{
    if (m_fd < 0) return;
    ::close(m_fd);
    m_fd = -1;
}

int SerialPort::Open(const std::string& devicePath)
{
    Close();
    m_failedStep = Step::kOpen;
    // c_str() would end at an embedded zero, and open would then act on a shorter path than the
    // caller gave.
    if (devicePath.empty() || devicePath.find('\0') != std::string::npos) return EINVAL;
    // Non-blocking: a modem line without carrier must not hang the open, and
    // reads must return at once with what has arrived.
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode) || !::isatty(fd)) {
        ::close(fd);
        return ENOTTY;
    }
    // Not shared: a second opener is refused while we hold the line.
    if (::ioctl(fd, TIOCEXCL) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        return error;
    }
    // From here the object owns the descriptor, so the failures below go through Close, which also
    // resets m_fd.
    m_fd = fd;
    m_failedStep = Step::kGetState;
    struct termios line {};
    if (::tcgetattr(m_fd, &line) != 0) {
        const int error = errno;
        Close();
        return error;
    }
    m_failedStep = Step::kSetState;
    ::cfmakeraw(&line);
    line.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    line.c_cflag |= CS8 | CLOCAL | CREAD;
    line.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // With both at zero, a read on an idle line may return 0, which ReadAvailable therefore takes
    // as "nothing yet".
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    if (::cfsetispeed(&line, B9600) != 0 || ::cfsetospeed(&line, B9600) != 0 ||
        ::tcsetattr(m_fd, TCSANOW, &line) != 0) {
        const int error = errno;
        Close();
        return error;
    }
    m_failedStep = Step::kNone;
    return 0;
}

int SerialPort::Write(const void* bytes, size_t count, size_t& written)
{
    written = 0;
    if (m_fd < 0) return EBADF;
    // Eight bytes get 10 + 10 * 8 = 90 ms. Capping count at 1048576 keeps the budget at 10485770
    // ms, which fits the int that poll takes.
    const auto budget = std::chrono::milliseconds(
        kSerialWriteConstantMs + kSerialWriteMsPerByte * static_cast<int64_t>(std::min<size_t>(count, 1u << 20)));
    // One deadline covers the whole call; partial writes do not extend it.
    const auto deadline = std::chrono::steady_clock::now() + budget;
    const char* data = static_cast<const char*>(bytes);
    while (written < count) {
        const ssize_t sent = ::write(m_fd, data + written, count - written);
        if (sent > 0) {
            written += static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && errno != EAGAIN) return errno;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        // Less than a whole millisecond left counts as none; written still tells how much went
        // out.
        if (left <= 0) return ETIMEDOUT;
        struct pollfd wait {m_fd, POLLOUT, 0};
        // A time-out, a wake-up and EINTR all lead back to write, which decides what happens next.
        if (::poll(&wait, 1, static_cast<int>(left)) < 0 && errno != EINTR) return errno;
    }
    return 0;
}

int SerialPort::ReadAvailable(std::string& received, size_t maxBytes)
{
    if (m_fd < 0) return EBADF;
    char buffer[512];
    while (maxBytes > 0) {
        const ssize_t count = ::read(m_fd, buffer, std::min(sizeof buffer, maxBytes));
        if (count > 0) {
            received.append(buffer, static_cast<size_t>(count));
            maxBytes -= static_cast<size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        // A count of 0 is tested first because read sets errno only when it fails.
        if (count == 0 || errno == EAGAIN) return 0;
        return errno;
    }
    return 0;
}
