/*
 * Implements the option setters, address helpers and error translation on which the concrete
 * sockets build. A failing setter goes through RecordPlatformFailure, which turns errno into a
 * socket code by way of one table, keeps it as the socket's last error, closes the handle if asked
 * and puts the operation's code above it in the error tree. The static look-ups belong to no
 * socket, so they use the quiet recording functions and leave no last error. The handle and the
 * last error are the shared state, and IsClosed depends on both. Since errno is the only input to
 * the translation, it has to be read before any other call can change it.
 */
#include "net/ZSocket.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/ZErrorReport.h"
#include "net/internal/NetErrorTexts.h"
#include "net/internal/NetTrace.h"
#include "net/internal/SocketSupport.h"

using namespace nettrace;
using namespace net_internal;

namespace {

// Timing points are identified by class and point number. Class 41 covers the calls made on a
// socket, class 40 the platform errors that have no translation.
constexpr int kSocketClass = 41;
constexpr int kSocketErrorClass = 40;
// In bytes. Linux caps a larger request at the system limit without failing the call, so success
// does not prove that the full size was granted.
constexpr int kBigReceiveBuffer = 131070;

struct ErrnoCode {
    int platformError;
    int code;
};

// One table from errno to the socket error codes, keyed by meaning. Errors
// outside the established list (EAFNOSUPPORT, ELOOP, ...) keep the codes
// their names give them.
constexpr ErrnoCode kErrnoCodes[] = {
    {EINTR, Z740_EINTR}, {EBADF, Z740_EBADF}, {EACCES, Z740_EACCES}, {EFAULT, Z740_EFAULT},
    {EINVAL, Z740_EINVAL}, {EMFILE, Z740_EMFILE}, {EINPROGRESS, Z740_EINPROGRESS},
    {EALREADY, Z740_EALREADY}, {ENOTSOCK, Z740_ENOTSOCK}, {EDESTADDRREQ, Z740_EDESTADDRREQ},
    {EMSGSIZE, Z740_EMSGSIZE}, {EPROTOTYPE, Z740_EPROTOTYPE}, {ENOPROTOOPT, Z740_ENOPROTOOPT},
    {EPROTONOSUPPORT, Z740_EPROTONOSUPPORT}, {ESOCKTNOSUPPORT, Z740_ESOCKTNOSUPPORT},
    {EOPNOTSUPP, Z740_EOPNOTSUPP}, {EPFNOSUPPORT, Z740_EPFNOSUPPORT}, {EADDRINUSE, Z740_EADDRINUSE},
    {EADDRNOTAVAIL, Z740_EADDRNOTAVAIL}, {ENETDOWN, Z740_ENETDOWN}, {ENETUNREACH, Z740_ENETUNREACH},
    {ENETRESET, Z740_ENETRESET}, {ECONNABORTED, Z740_ECONNABORTED}, {ECONNRESET, Z740_ECONNRESET},
    {ENOBUFS, Z740_ENOBUFS}, {EISCONN, Z740_EISCONN}, {ENOTCONN, Z740_ENOTCONN},
    {ESHUTDOWN, Z740_ESHUTDOWN}, {ETOOMANYREFS, Z740_ETOOMANYREFS}, {ETIMEDOUT, Z740_ETIMEDOUT},
    {ECONNREFUSED, Z740_ECONNREFUSED}, {ENAMETOOLONG, Z740_ENAMETOOLONG}, {EHOSTDOWN, Z740_EHOSTDOWN},
    {EHOSTUNREACH, Z740_EHOSTUNREACH}, {ENOTEMPTY, Z740_ENOTEMPTY}, {EUSERS, Z740_EUSERS},
    {EDQUOT, Z740_EDQUOT}, {ESTALE, Z740_ESTALE}, {EREMOTE, Z740_EREMOTE}, {ECANCELED, Z740_ECANCELLED},
    {EAGAIN, Z740_EWOULDBLOCK}, {EWOULDBLOCK, Z740_EWOULDBLOCK}, {EPIPE, Z740_EPIPE},
    {ENFILE, Z740_ENFILE}, {ENOENT, Z740_ENOENT}, {EAFNOSUPPORT, Z740_EAFNOSUPPORT},
    {EBUSY, Z740_EBUSY}, {ELOOP, Z740_ELOOP}, {ENOTDIR, Z740_ENOTDIR}, {EPERM, Z740_EPERM},
    {EROFS, Z740_EROFS},
};

// Decides when a socket that still has a handle counts as closed. Would-block (4051), a timeout
// (4030) and a refused connection (4031) are not listed, so after those IsClosed goes by the
// handle alone.
constexpr int kConnectionLostCodes[] = {
    Z740_EBADF, Z740_ENOTSOCK, Z740_ENETDOWN, Z740_ENETUNREACH, Z740_ENETRESET, Z740_ECONNABORTED,
    Z740_ECONNRESET, Z740_ENOTCONN, Z740_EHOSTDOWN, Z740_EHOSTUNREACH, Z740_EPIPE,
};

// errno comes in as a value, taken by the caller right after the look-up, so nothing done here can
// disturb it. It counts only for EAI_SYSTEM: with EMFILE the tree is 4005 then 4112, while for
// other resolver errors it is 4048 then 4112.
int RecordResolverFailure(int resolverError, int savedErrno)
{
    // Resolver errors have no socket code of their own: an unknown host reads
    // as 4048 like every other unnamed error; a system error keeps its errno.
    const int code = resolverError == EAI_SYSTEM ? ZSocket::SocketErrorToZ740Error(savedErrno)
                                                      : Z740_SOMESOCKETERROR;
    static_cast<void>(SetRootErrorQuietly(code));
    return AddCascadedErrorQuietly(ZSOCKET_GETHOSTBYNAME);
}

// atoi's reading of one number: leading blanks, an optional sign, digits up
// to the first other character. Only the low 8 bits are kept, so the sum is
// allowed to wrap.
uint8_t ReadByteLikeAtoi(const char* text)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    // One sign at most is consumed, whichever it is; a second one ends the number, so "--5" reads
    // as 0.
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    // Unsigned, because overflow of a signed sum would be undefined. Wrapping at 32 bits leaves
    // the low 8 bits correct.
    uint32_t value = 0;
    while (*text >= '0' && *text <= '9') value = value * 10 + static_cast<uint32_t>(*text++ - '0');
    // "300" gives 44 (300 - 256), "-1" gives 255, and a text without leading digits gives 0.
    return static_cast<uint8_t>(negative ? 0u - value : value);
}

}  // namespace

// Opens nothing; it only names the timing points. The point numbers must match those in the
// LogTimingPoint calls below, or records would appear under the wrong method name.
ZSocket::ZSocket()
{
    RegisterClassName(kSocketClass, "ZSocket");
    RegisterTimingPointName(kSocketClass, 1, "SetBlockingMode()");
    RegisterTimingPointName(kSocketClass, 2, "SetMinimumLatency()");
    RegisterTimingPointName(kSocketClass, 3, "SetBigReceiveBuffer()");
    RegisterTimingPointName(kSocketErrorClass, 1, "SocketErrorToZ740Error() -- unknown socket error");
}

ZSocket::~ZSocket()
{
    Close();
}

// The texts for 4100 to 4107 are in the table at the end, but this function raises none of them.
int ZSocket::AcquireSocketLibrary()
{
    return 0;
}

// The last error is left in place, so the reason for a close can still be read from GetLastError
// afterwards.
void ZSocket::Close()
{
    m_handle.Reset();
}

// With a valid handle and a last error of 4024 the answer is true; with 4051 it is false. Nothing
// in this class sets the last error back to 0, so code that puts a new handle into the same object
// has to do so, or a lost connection would keep it reading as closed.
bool ZSocket::IsClosed() const
{
    return !m_handle.IsValid() || IsConnectionLostError(m_lastError);
}

bool ZSocket::IsConnectionLostError(int code)
{
    for (int lost : kConnectionLostCodes) {
        if (code == lost) return true;
    }
    return false;
}

int ZSocket::SocketErrorToZ740Error(int platformError)
{
    // The first matching row wins. EAGAIN and EWOULDBLOCK are the same number on Linux, which does
    // no harm because both rows give 4051. There is no row for 0, so translating errno when
    // nothing has failed ends in 4048.
    for (const ErrnoCode& entry : kErrnoCodes) {
        if (entry.platformError == platformError) return entry.code;
    }
    // The raw number goes into the record because 4048 no longer tells which error it was.
    LogTimingPoint(kSocketErrorClass, 1, platformError, nullptr);
    return Z740_SOMESOCKETERROR;
}

int ZSocket::GetLastSocketError()
{
    return SocketErrorToZ740Error(errno);
}

int ZSocket::UpdateLastError()
{
    m_lastError = GetLastSocketError();
    return m_lastError;
}

// The common end of every failing option call. If setsockopt fails with EBADF in SetKeepAlive, the
// last error and the root become 4001, 4119 goes above it, and 4119 is what the caller gets.
int ZSocket::RecordPlatformFailure(int code, bool close, ErrorSite where)
{
    // Has to come first: closing the handle or writing a record may overwrite errno.
    const int platformCode = UpdateLastError();
    if (close) Close();
    static_cast<void>(SetRootErrorFromMap(platformCode, this, {}, where));
    return AddCascadedError(code, this, where);
}

// No platform call has failed here, so errno is not consulted. Handle and last error stay as they
// were, and a refused address text therefore never makes the socket read as closed.
int ZSocket::RecordBadAddress(int code, ErrorSite where)
{
    static_cast<void>(SetRootErrorFromMap(Z740_EINVAL, this, {}, where));
    return AddCascadedError(code, this, where);
}

int ZSocket::SetBlockingMode(bool blocking)
{
    LogTimingPoint(kSocketClass, 1, blocking ? 1 : 0, this);
    // The current flags are read first so that only O_NONBLOCK changes and the other status flags
    // survive the write.
    const int flags = m_handle.IsValid() ? ::fcntl(m_handle.Get(), F_GETFL) : -1;
    // Without a handle no system call ran and errno may hold anything; setting it makes the
    // failure translate to 4001 (Z740_EBADF).
    if (!m_handle.IsValid()) errno = EBADF;
    // A failed read stops the condition before F_SETFL, which would otherwise be given flags
    // computed from -1.
    if (flags < 0 ||
        ::fcntl(m_handle.Get(), F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) < 0) {
        return RecordPlatformFailure(ZSOCKET_SETBLOCKINGMODE, true);
    }
    return 0;
}

// The inner call has already recorded the failure and closed the socket, so only this method's
// code is added. Without a handle the tree reads 4001, 4120, 4109.
int ZSocket::SetNonBlocking()
{
    if (SetBlockingMode(false) != 0) return AddCascadedError(ZSOCKET_SETNONBLOCKING, this);
    return 0;
}

int ZSocket::SetBlocking()
{
    if (SetBlockingMode(true) != 0) return AddCascadedError(ZSOCKET_SETBLOCKING, this);
    return 0;
}

// TCP_NODELAY switches off Nagle's algorithm, so small writes go out without waiting for earlier
// data to be acknowledged. It exists only for TCP: on a handle of another kind the call fails, and
// that closes the socket.
int ZSocket::SetMinimumLatency()
{
    LogTimingPoint(kSocketClass, 2, 0, this);
    const int on = 1;
    if (::setsockopt(m_handle.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
        return RecordPlatformFailure(ZSOCKET_SETMINIMUMLATENCY, true);
    }
    return 0;
}

// A failure leaves the socket open, since it still works with its present buffer. The failure is
// nevertheless stored as the last error, so a code from the connection-lost list would still make
// IsClosed true.
int ZSocket::SetBigReceiveBuffer()
{
    LogTimingPoint(kSocketClass, 3, 0, this);
    const int size = kBigReceiveBuffer;
    if (::setsockopt(m_handle.Get(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0) {
        return RecordPlatformFailure(ZSOCKET_SETBIGRECEIVEBUFFER, false);
    }
    return 0;
}

// Lets the system probe an idle connection and so notice a peer that vanished silently. Only the
// switch is set; the probe intervals remain those of the system.
int ZSocket::SetKeepAlive()
{
    const int on = 1;
    if (::setsockopt(m_handle.Get(), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) {
        return RecordPlatformFailure(ZSOCKET_SETKEEPALIVE, true);
    }
    return 0;
}

// When disabled, close returns at once and the system goes on sending what is queued. When enabled
// with 0 seconds, a TCP close discards unsent data and resets the connection; with more, close may
// block for up to that many seconds.
int ZSocket::SetLingerOptions(bool enable, uint16_t seconds)
{
    linger option{};
    option.l_onoff = enable ? 1 : 0;
    option.l_linger = seconds;
    if (::setsockopt(m_handle.Get(), SOL_SOCKET, SO_LINGER, &option, sizeof option) != 0) {
        return RecordPlatformFailure(ZSOCKET_SETLINGEROPTIONS, true);
    }
    return 0;
}

// Linger off is also the system default, so this matters mainly for undoing an earlier
// SetAbortiveShutdown. On failure 4122 stands above 4124.
int ZSocket::SetGracefulShutdown()
{
    if (SetLingerOptions(false, 0) != 0) return AddCascadedError(ZSOCKET_SETGRACEFULSHUTDOWN, this);
    return 0;
}

// Only 0 seconds gives an immediate reset; with a larger value close first waits that long for
// queued data to be delivered.
int ZSocket::SetAbortiveShutdown(uint16_t seconds)
{
    if (SetLingerOptions(true, seconds) != 0) {
        return AddCascadedError(ZSOCKET_SETABORTIVESHUTDOWN, this);
    }
    return 0;
}

// The caller's record is replaced as a whole on success and left untouched on every failure.
int ZSocket::GetHostByName(const char* name, ZHostRecord& record)
{
    // Zero-filled and copied one short of its size, so a name of 255 characters or more still ends
    // in a zero byte.
    char host[256] = {};
    if (name) {
        std::strncpy(host, name, sizeof host - 1);
    } else if (::gethostname(host, sizeof host) != 0) {
        static_cast<void>(SetRootErrorQuietly(GetLastSocketError()));
        return AddCascadedErrorQuietly(ZSOCKET_GETHOSTBYNAME);
    }
    // gethostname need not terminate a name that it had to cut off, so the last byte is set here
    // for both branches.
    host[sizeof host - 1] = '\0';

    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type the resolver would list each address once per type, and the record
    // would hold duplicates.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(host, nullptr, &hints, &found);
    if (result != 0) return RecordResolverFailure(result, errno);

    ZHostRecord fresh;
    // The resolver puts the canonical name on the first entry only; if there is none, the name
    // that was looked up stands in.
    fresh.officialName = found && found->ai_canonname ? found->ai_canonname : host;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || !entry->ai_addr) continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        fresh.addresses.push_back(FormatIPv4(address->sin_addr));
    }
    ::freeaddrinfo(found);
    record = std::move(fresh);
    return 0;
}

// Walks one entry per address, not per interface, so an interface with two IPv4 addresses
// contributes both. A host with no matching interface adds nothing and still returns 0.
int ZSocket::GetLocalIpAddresses(std::vector<std::string>& addresses)
{
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0) {
        // 4112 twice on purpose: the tree is that of a host look-up, which
        // adds its 4112 above the platform error, with this function's own
        // on top. Peers and logs read that tree.
        static_cast<void>(SetRootErrorQuietly(GetLastSocketError()));
        static_cast<void>(AddCascadedErrorQuietly(ZSOCKET_GETHOSTBYNAME));
        return AddCascadedErrorQuietly(ZSOCKET_GETHOSTBYNAME);
    }
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        // An interface without an address is listed with a null pointer, so this test has to come
        // before the family is read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK)) continue;
        addresses.push_back(FormatIPv4(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr));
    }
    ::freeifaddrs(interfaces);
    return 0;
}

int ZSocket::GetIpAddressOfInterface(const std::string& name, std::string& address)
{
    // Emptied before anything can fail, so the caller never sees an old address beside an error
    // code.
    address.clear();
    ZHostRecord record;
    // The look-up has already put 4112 above its root; this adds a second 4112 on top, as in
    // GetLocalIpAddresses.
    if (GetHostByName(nullptr, record) != 0) return AddCascadedErrorQuietly(ZSOCKET_GETHOSTBYNAME);
    return AddressOfNamedHost(record, name, address);
}

// Moves from dot to dot and reads one number after each. In "10..5" the second number is empty and
// reads as 0, giving 10 0 5 0. Whatever follows the fourth number is ignored.
void ZSocket::ParseIpAddress(const std::string& text, uint8_t bytes[4])
{
    const char* at = text.c_str();
    for (int i = 0; i < 4; ++i) {
        if (!at) {
            bytes[i] = 0;
            continue;
        }
        bytes[i] = ReadByteLikeAtoi(at);
        // The search starts at the number just read, so trailing characters such as the "x" in
        // "10x.1" are skipped. When no dot is left the pointer becomes null, and the remaining
        // bytes are filled with 0.
        at = std::strchr(at, '.');
        if (at) ++at;
    }
}

// Answers true as soon as one candidate matches. Malformed texts are not rejected, because
// ParseIpAddress turns any text into four bytes.
bool ZSocket::IsInSameSubnet(const std::string& localAddress, const std::string& subnetMask,
                             const std::string& address)
{
    std::vector<std::string> candidates;
    if (localAddress == "127.0.0.1") {
        // A failed enumeration looks like "not in the subnet" to the caller; only the thread's
        // error tree tells the two apart.
        if (GetLocalIpAddresses(candidates) != 0) return false;
    } else {
        candidates.push_back(localAddress);
    }
    uint8_t mask[4];
    uint8_t target[4];
    ParseIpAddress(subnetMask, mask);
    ParseIpAddress(address, target);
    for (const std::string& candidate : candidates) {
        uint8_t local[4];
        ParseIpAddress(candidate, local);
        bool match = true;
        for (int i = 0; i < 4; ++i) match = match && (local[i] & mask[i]) == (target[i] & mask[i]);
        if (match) return true;
    }
    return false;
}

// 0 stands for every failure, and none of them is recorded as an error. An unbound IPv4 socket
// gives 0 as well.
uint16_t ZSocket::GetLocalPort() const
{
    sockaddr_in local{};
    socklen_t size = sizeof local;
    if (!m_handle.IsValid() || ::getsockname(m_handle.Get(), reinterpret_cast<sockaddr*>(&local), &size) != 0) return 0;
    // A local datagram socket has no port; its address is of another family, and the bytes at the
    // port's place would be part of a path.
    if (local.sin_family != AF_INET) return 0;
    return ntohs(local.sin_port);
}

// Supplies the texts for the codes declared in the header. The numbers are written out here, so a
// new or changed code needs its row adjusted by hand. 4017 and 4050 have no row, just as they have
// no enumerator.
std::span<const ErrorText> SocketErrorTexts()
{
    // Static, because the returned span only points at the rows and must stay valid after the
    // return. Among the codes raised in this file, the flag is true for those set as the root and
    // false for those added above it.
    static constexpr ErrorText kTexts[] = {
        {4000, true, "Socket error  \n\t  (Z740_EINTR)"},
        {4001, true, "Socket error  \n\t  (Z740_EBADF)"},
        {4002, true, "Socket error  \n\t Permission to create a socket of the specified type and/or protocol is denied. For file sockets, search permission is denied for a component of the path prefix, or write permission is denied on the directory containing the directory entry. (Z740_EACCES)"},
        {4003, true, "Socket error  \n\t  (Z740_EFAULT)"},
        {4004, true, "Socket error  \n\t  (Z740_EINVAL)"},
        {4005, true, "Socket error  \n\t Cannot create another socket: the per-process descriptor table is full. (Z740_EMFILE)"},
        {4006, true, "Socket error  \n\t Operation now in progress. (Z740_EINPROGRESS)"},
        {4007, true, "Socket error  \n\t Operation already in progress. (Z740_EALREADY)"},
        {4008, true, "Socket error  \n\t Socket operation on non-socket. (Z740_ENOTSOCK)"},
        {4009, true, "Socket error  \n\t Destination address required. (Z740_EDESTADDRREQ)"},
        {4010, true, "Socket error  \n\t Message too long. (Z740_EMSGSIZE)"},
        {4011, true, "Socket error  \n\t Protocol wrong type for socket. (Z740_EPROTOTYPE)"},
        {4012, true, "Socket error  \n\t Protocol not available. (Z740_ENOPROTOOPT)"},
        {4013, true, "Socket error  \n\t Protocol not supported. (Z740_EPROTONOSUPPORT)"},
        {4014, true, "Socket error  \n\t Socket type not supported. (Z740_ESOCKTNOSUPPORT)"},
        {4015, true, "Socket error  \n\t Operation not supported on socket. (Z740_EOPNOTSUPP)"},
        {4016, true, "Socket error  \n\t Protocol family not supported. (Z740_EPFNOSUPPORT)"},
        {4018, true, "Socket error  \n\t Address is already in use. Port has already been allocated. (Z740_EADDRINUSE)"},
        {4019, true, "Socket error  \n\t Cannot assign requested address while creating socket. No network interface exists for the requested address. (Z740_EADDRNOTAVAIL)"},
        {4020, true, "Socket error  \n\t Network is down. Communication services indicate that the network or the remote host is down. (Z740_ENETDOWN)"},
        {4021, true, "Socket error  \n\t Network is unreachable. (Z740_ENETUNREACH)"},
        {4022, true, "Socket error  \n\t Network dropped connection on reset. (Z740_ENETRESET)"},
        {4023, true, "Socket error  \n\t Software on this host caused connection abort. (Z740_ECONNABORTED)"},
        {4024, true, "Socket error  \n\t Connection reset by peer. The remote peer forced the session to be closed. (Z740_ECONNRESET)"},
        {4025, true, "Socket error  \n\t Insufficient buffer space available. The system lacks sufficient memory. (Z740_ENOBUFS)"},
        {4026, true, "Socket error  \n\t Socket is already connected. An attempt was made to establish a connection on a socket that already has one or an attempt was made to send a datagram with the destination address specified and the socket is already connected. (Z740_EISCONN)"},
        {4027, true, "Socket error  \n\t Socket is not connected. An attempt was made to send a datagram, but no destination address is specified, and the socket has not been connected. (Z740_ENOTCONN)"},
        {4028, true, "Socket error  \n\t Cannot send after socket shutdown. (Z740_ESHUTDOWN)"},
        {4029, true, "Socket error  \n\t  (Z740_ETOOMANYREFS)"},
        {4030, true, "Socket error  \n\t Timeout connecting internet domain socket. Remote host down or network losing transmissions. (Z740_ETIMEDOUT)"},
        {4031, true, "Socket error  \n\t Connection refused. (Z740_ECONNREFUSED)"},
        {4032, true, "Socket error  \n\t The length of the path argument or a pathname component is longer than allowed. (Z740_ENAMETOOLONG)"},
        {4033, true, "Socket error  \n\t Host is down. Communication services indicate that the network or the remote host is down. (Z740_EHOSTDOWN)"},
        {4034, true, "Socket error  \n\t No route to host. Network or host is unknown. (Z740_EHOSTUNREACH)"},
        {4035, true, "Socket error  \n\t  (Z740_ENOTEMPTY)"},
        {4036, true, "Socket error  \n\t  (Z740_EPROCLIM)"},
        {4037, true, "Socket error  \n\t  (Z740_EUSERS)"},
        {4038, true, "Socket error  \n\t  (Z740_EDQUOT)"},
        {4039, true, "Socket error  \n\t  (Z740_ESTALE)"},
        {4040, true, "Socket error  \n\t  (Z740_EREMOTE)"},
        {4041, true, "Socket error  \n\t  (Z740_EDISCON)"},
        {4042, true, "Socket error  \n\t  (Z740_ENOMORE)"},
        {4043, true, "Socket error  \n\t  (Z740_ECANCELLED)"},
        {4044, true, "Socket error  \n\t  (Z740_EINVALIDPROCTABLE)"},
        {4045, true, "Socket error  \n\t  (Z740_EINVALIDPROVIDER)"},
        {4046, true, "Socket error  \n\t  (Z740_EPROVIDERFAILEDINIT)"},
        {4047, true, "Socket error  \n\t  (Z740_EREFUSED)"},
        {4048, true, "Socket error  \n\t Unknown socket error. (Z740_SOMESOCKETERROR)"},
        {4049, true, "Socket error  \n\t  (Z740_WSANOTINITIALISED)"},
        {4051, true, "Socket error  \n\t  (Z740_EWOULDBLOCK)"},
        {4052, true, "Socket error  \n\t Broken pipe. (Z740_EPIPE)"},
        {4053, true, "Socket error  \n\t Cannot create another socket: the system file table is full. (Z740_ENFILE)"},
        {4054, true, "Socket error  \n\t No such file or directory. A component of path does not name an existing file or path is an empty string. (Z740_ENOENT)"},
        {4055, true, "Socket error  \n\t Address family not supported by protocol family. (Z740_EAFNOSUPPORT)"},
        {4056, true, "Socket error  \n\t The file named by the path argument cannot be unlinked because it is being used by the system or another process and the implementation considers this an error. (Z740_EBUSY)"},
        {4057, true, "Socket error  \n\t A loop exists in symbolic links encountered during resolution of the path argument. (Z740_ELOOP)"},
        {4058, true, "Socket error  \n\t A component of the path prefix is not a directory. (Z740_ENOTDIR)"},
        {4059, true, "Socket error  \n\t The calling process does not have appropriate privileges. (Z740_EPERM)"},
        {4060, true, "Socket error  \n\t The directory entry is part of a read-only file system. (Z740_EROFS)"},
        {4100, true, "ZSocket::AcquireSocketLibrary() Error  \n\t Windows networking is not ready. (ZSOCKET_ACQUIRESOCKETLIBRARY_NOTREADY)"},
        {4101, true, "ZSocket::AcquireSocketLibrary() Error  \n\t Windows socket library does not support requested version. (ZSOCKET_ACQUIRESOCKETLIBRARY_NOTSUPPORTED)"},
        {4102, true, "ZSocket::AcquireSocketLibrary() Error  \n\t Windows socket library 1.1 is busy. (ZSOCKET_ACQUIRESOCKETLIBRARY_INPROGRESS)"},
        {4103, true, "ZSocket::AcquireSocketLibrary() Error  \n\t Windows socket library task limit exceeded. (ZSOCKET_ACQUIRESOCKETLIBRARY_PROCLIM)"},
        {4104, true, "ZSocket::AcquireSocketLibrary() Error  \n\t Invalid pointer starting Windows socket library. (ZSOCKET_ACQUIRESOCKETLIBRARY_INVALID)"},
        {4105, true, "ZSocket::AcquireSocketLibrary() Error  \n\t Unrecognised error code starting Windows socket library. (ZSOCKET_ACQUIRESOCKETLIBRARY_UNKNOWN)"},
        {4106, true, "ZSocket::AcquireSocketLibrary() Error  \n\t Windows socket library reports wrong version. (ZSOCKET_ACQUIRESOCKETLIBRARY_WRONGVERSION)"},
        {4107, true, "ZSocket::AcquireSocketLibrary() Error  \n\t Failed to ignore SIG_PIPE signals. (ZSOCKET_ACQUIRESOCKETLIBRARY_IGNORESIGNAL)"},
        {4108, false, "ZSocket::Close() Error  \n\t (ZSOCKET_CLOSE)"},
        {4109, false, "ZSocket::SetNonBlocking() Error  \n\t (ZSOCKET_SETNONBLOCKING)"},
        {4110, false, "ZSocket::SetMinimumLatency() Error  \n\t (ZSOCKET_SETMINIMUMLATENCY)"},
        {4111, false, "ZSocket::SetBigReceiveBuffer() Error  \n\t (ZSOCKET_SETBIGRECEIVEBUFFER)"},
        {4112, false, "ZSocket::GetHostByName() Error  \n\t (ZSOCKET_GETHOSTBYNAME)"},
        {4113, true, "ZSocket::GetLocalIpAddresses() Error \n\t Failed to enumerate the internet interfaces. (ZSOCKET_GETLOCALIPADDRESSES_ERRORQUERYINGINTERFACES)"},
        {4114, true, "ZSocket::GetLocalIpAddresses() Error \n\t Failed to get the ip address from the interface. (ZSOCKET_GETLOCALIPADDRESSES_ERRORQUERYINGADDRESS)"},
        {4115, true, "ZSocket::GetIpAddressOfInterface() Error \n\t Failed to enumerate the internet interfaces. (ZSOCKET_GETIPADDRESSOFINTERFACE_ERRORQUERYINGINTERFACES)"},
        {4116, true, "ZSocket::GetIpAddresOfInterface() Error \n\t Failed to get the ip address from the interface. (ZSOCKET_GETIPADDRESSOFINTERFACE_ERRORQUERYINGADDRESS)"},
        {4117, true, "ZSocket::GetIpAddressOfInterface() Error \n\t Failed to retrieve the ip address for the provided interface. (ZSOCKET_GETIPADDRESSOFINTERFACE_NOADDRESSFOUND)"},
        {4118, true, "ZSocket::IsValidIpAddress() Error \n\t The IP address is not valid. (ZSOCKET_ISVALIDIPADDRESS_INVALID)"},
        {4119, false, "ZSocket::SetKeepAlive() Error  \n\t (ZSOCKET_SETKEEPALIVE)"},
        {4120, false, "ZSocket::SetBlockingMode() Error  \n\t (ZSOCKET_SETBLOCKINGMODE)"},
        {4121, false, "ZSocket::SetBlocking() Error  \n\t (ZSOCKET_SETBLOCKING)"},
        {4122, false, "ZSocket::SetGracefulShutdown() Error  \n\t (ZSOCKET_SETGRACEFULSHUTDOWN)"},
        {4123, false, "ZSocket::SetAbortiveShutdown() Error  \n\t (ZSOCKET_SETABORTIVESHUTDOWN)"},
        {4124, false, "ZSocket::SetLingerOptions() Error  \n\t (ZSOCKET_SETLINGEROPTIONS)"},
    };
    return kTexts;
}
