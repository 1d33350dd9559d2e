#pragma once
// Small platform helpers shared by the socket classes.

#include <cstdint>
#include <string>

#include <netinet/in.h>

struct ZHostRecord;

namespace net_internal {

// A time-out of seconds and microseconds as milliseconds for poll(),
// rounded up so that a short wait never becomes a pure poll; negative parts
// count as 0.
int TimeoutToMilliseconds(int32_t seconds, int32_t microseconds);

// Waits up to timeoutMs for events on one handle. Returns poll()'s result
// (1 ready, 0 time-out, -1 failure with errno set) and the events seen.
int PollOne(int handle, short events, int timeoutMs, short& revents);

// Reads a dotted IPv4 text. A bad text is refused rather than read as the
// broadcast address.
bool ParseIPv4(const std::string& text, in_addr& address);

// Dotted text of an address in network order.
std::string FormatIPv4(const in_addr& address);

// The part of ZSocket::GetIpAddressOfInterface that follows the look-up of
// the local host: its first address when name is its official name, else
// root error 4117 (no log record) with address empty.
int AddressOfNamedHost(const ZHostRecord& localHost, const std::string& name, std::string& address);

}  // namespace net_internal
