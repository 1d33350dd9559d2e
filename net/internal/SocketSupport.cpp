/*
 * Turns socket time-outs into poll() waits that carry on after a signal, converts IPv4 addresses
 * to and from dotted text, and answers a host name from a host record. The functions keep no state
 * between calls. TimeoutToMilliseconds never yields a negative number, which matters to PollOne
 * because poll() takes a negative time-out as endless.
 */
#include "net/internal/SocketSupport.h"

#include <cerrno>
#include <chrono>
#include <climits>

#include <arpa/inet.h>
#include <poll.h>

#include "core/ZErrorReport.h"
#include "net/ZSocket.h"

namespace net_internal {

int TimeoutToMilliseconds(int32_t seconds, int32_t microseconds)
{
    const int64_t s = seconds < 0 ? 0 : seconds;
    const int64_t us = microseconds < 0 ? 0 : microseconds;
    // 1 s and 1500 us give 1000 + 2499 / 1000 = 1002 ms. The sum is 64 bits wide, so it cannot
    // overflow before the clamp to INT_MAX.
    const int64_t ms = s * 1000 + (us + 999) / 1000;
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

int PollOne(int handle, short events, int timeoutMs, short& revents)
{
    using Clock = std::chrono::steady_clock;
    // Fixed once, so that repeated signals cannot stretch the wait.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (handle < 0) {
        // poll() would silently skip a negative handle and report a time-out.
        errno = EBADF;
        revents = 0;
        return -1;
    }
    pollfd entry{handle, events, 0};
    for (;;) {
        entry.revents = 0;
        const int result = ::poll(&entry, 1, timeoutMs);
        if (result >= 0 || errno != EINTR) {
            revents = entry.revents;
            return result;
        }
        // A signal cut the wait short: wait for what is left of it.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        timeoutMs = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
}

bool ParseIPv4(const std::string& text, in_addr& address)
{
    return ::inet_pton(AF_INET, text.c_str(), &address) == 1;
}

std::string FormatIPv4(const in_addr& address)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

int AddressOfNamedHost(const ZHostRecord& localHost, const std::string& name, std::string& address)
{
    address.clear();
    // front() needs a non-empty list, so a matching name without addresses takes the error path
    // too.
    if (!localHost.addresses.empty() && name == localHost.officialName) {
        address = localHost.addresses.front();
        return 0;
    }
    return SetRootErrorQuietly(ZSOCKET_GETIPADDRESSOFINTERFACE_NOADDRESSFOUND);
}

}  // namespace net_internal
