#pragma once
// The program's own socket wrappers share this base: it owns one platform
// socket, sets the options that the framed connections ask for, offers the
// address helpers (local addresses, subnet test) and translates platform
// errors into the socket error codes 4000 to 4060 that every peer and log of
// the system knows.
//
// A failing platform call becomes the root of the calling thread's error tree
// as one of those codes, and the operation adds its own code above it:
//
//   ZSocketTCP socket;
//   if (socket.OpenClientSocket("127.0.0.1", port, 1, 0) != 0)
//       ... GetThreadErrorHandler() holds e.g. 4031 (refused) then 4202
//
// A socket object is used by one thread at a time; it holds no lock. The
// derived classes (TCP, UDP, local datagram) open the handle; this base closes
// it. Sends never raise SIGPIPE: a lost peer is the error 4052 or 4024.

#include <cstdint>
#include <string>
#include <vector>

#include "core/UniqueFd.h"
#include "core/ZErrorReport.h"

// Socket error codes: platform errors translated by meaning.
enum : int {
    Z740_EINTR = 4000, Z740_EBADF = 4001, Z740_EACCES = 4002, Z740_EFAULT = 4003, Z740_EINVAL = 4004,
    Z740_EMFILE = 4005, Z740_EINPROGRESS = 4006, Z740_EALREADY = 4007, Z740_ENOTSOCK = 4008,
    Z740_EDESTADDRREQ = 4009, Z740_EMSGSIZE = 4010, Z740_EPROTOTYPE = 4011, Z740_ENOPROTOOPT = 4012,
    Z740_EPROTONOSUPPORT = 4013, Z740_ESOCKTNOSUPPORT = 4014, Z740_EOPNOTSUPP = 4015,
    Z740_EPFNOSUPPORT = 4016, Z740_EADDRINUSE = 4018, Z740_EADDRNOTAVAIL = 4019, Z740_ENETDOWN = 4020,
    Z740_ENETUNREACH = 4021, Z740_ENETRESET = 4022, Z740_ECONNABORTED = 4023, Z740_ECONNRESET = 4024,
    Z740_ENOBUFS = 4025, Z740_EISCONN = 4026, Z740_ENOTCONN = 4027, Z740_ESHUTDOWN = 4028,
    Z740_ETOOMANYREFS = 4029, Z740_ETIMEDOUT = 4030, Z740_ECONNREFUSED = 4031, Z740_ENAMETOOLONG = 4032,
    Z740_EHOSTDOWN = 4033, Z740_EHOSTUNREACH = 4034, Z740_ENOTEMPTY = 4035, Z740_EPROCLIM = 4036,
    Z740_EUSERS = 4037, Z740_EDQUOT = 4038, Z740_ESTALE = 4039, Z740_EREMOTE = 4040, Z740_EDISCON = 4041,
    Z740_ENOMORE = 4042, Z740_ECANCELLED = 4043, Z740_EINVALIDPROCTABLE = 4044,
    Z740_EINVALIDPROVIDER = 4045, Z740_EPROVIDERFAILEDINIT = 4046, Z740_EREFUSED = 4047,
    Z740_SOMESOCKETERROR = 4048, Z740_WSANOTINITIALISED = 4049, Z740_EWOULDBLOCK = 4051,
    Z740_EPIPE = 4052, Z740_ENFILE = 4053, Z740_ENOENT = 4054, Z740_EAFNOSUPPORT = 4055,
    Z740_EBUSY = 4056, Z740_ELOOP = 4057, Z740_ENOTDIR = 4058, Z740_EPERM = 4059, Z740_EROFS = 4060,
};

// Codes of the socket base.
enum : int {
    ZSOCKET_ACQUIRESOCKETLIBRARY_NOTREADY = 4100,
    ZSOCKET_ACQUIRESOCKETLIBRARY_NOTSUPPORTED = 4101,
    ZSOCKET_ACQUIRESOCKETLIBRARY_INPROGRESS = 4102,
    ZSOCKET_ACQUIRESOCKETLIBRARY_PROCLIM = 4103,
    ZSOCKET_ACQUIRESOCKETLIBRARY_INVALID = 4104,
    ZSOCKET_ACQUIRESOCKETLIBRARY_UNKNOWN = 4105,
    ZSOCKET_ACQUIRESOCKETLIBRARY_WRONGVERSION = 4106,
    ZSOCKET_ACQUIRESOCKETLIBRARY_IGNORESIGNAL = 4107,
    ZSOCKET_CLOSE = 4108,
    ZSOCKET_SETNONBLOCKING = 4109,
    ZSOCKET_SETMINIMUMLATENCY = 4110,
    ZSOCKET_SETBIGRECEIVEBUFFER = 4111,
    ZSOCKET_GETHOSTBYNAME = 4112,
    ZSOCKET_GETLOCALIPADDRESSES_ERRORQUERYINGINTERFACES = 4113,
    ZSOCKET_GETLOCALIPADDRESSES_ERRORQUERYINGADDRESS = 4114,
    ZSOCKET_GETIPADDRESSOFINTERFACE_ERRORQUERYINGINTERFACES = 4115,
    ZSOCKET_GETIPADDRESSOFINTERFACE_ERRORQUERYINGADDRESS = 4116,
    ZSOCKET_GETIPADDRESSOFINTERFACE_NOADDRESSFOUND = 4117,
    ZSOCKET_ISVALIDIPADDRESS_INVALID = 4118,
    ZSOCKET_SETKEEPALIVE = 4119,
    ZSOCKET_SETBLOCKINGMODE = 4120,
    ZSOCKET_SETBLOCKING = 4121,
    ZSOCKET_SETGRACEFULSHUTDOWN = 4122,
    ZSOCKET_SETABORTIVESHUTDOWN = 4123,
    ZSOCKET_SETLINGEROPTIONS = 4124,
};

// The result of a host look-up, copied out of the resolver at once.
struct ZHostRecord {
    std::string officialName;
    std::vector<std::string> addresses;   // dotted IPv4 texts, in the resolver's order
};

class ZSocket {
public:
    ZSocket();
    // Closes the handle; safe through a base pointer.
    virtual ~ZSocket();
    ZSocket(const ZSocket&) = delete;
    ZSocket& operator=(const ZSocket&) = delete;

    // Nothing to start on this platform: always 0.
    [[nodiscard]] static int AcquireSocketLibrary();

    // Closes the handle when there is one; may be called any number of times.
    void Close();
    // True without a handle, or when the last recorded error ended the connection.
    bool IsClosed() const;
    // True for the codes 4000-4099 that mean the connection is gone.
    static bool IsConnectionLostError(int code);
    // The socket error code for a platform error number (errno); an error
    // without a counterpart gives 4048 and a Timing_point record (class 40).
    static int SocketErrorToZ740Error(int platformError);
    // The translation of the calling thread's errno.
    static int GetLastSocketError();
    // Stores the translation of errno as this socket's last error and returns it.
    int UpdateLastError();
    // The last recorded failure of this socket; kept until the next one.
    int GetLastError() const { return m_lastError; }

    // Options. All but SetBigReceiveBuffer close the socket when they fail;
    // each returns 0 or its own code above the platform's.
    [[nodiscard]] int SetBlockingMode(bool blocking);
    [[nodiscard]] int SetNonBlocking();
    [[nodiscard]] int SetBlocking();
    [[nodiscard]] int SetMinimumLatency();
    [[nodiscard]] int SetBigReceiveBuffer();
    [[nodiscard]] int SetKeepAlive();
    [[nodiscard]] int SetLingerOptions(bool enable, uint16_t seconds);
    [[nodiscard]] int SetGracefulShutdown();
    [[nodiscard]] int SetAbortiveShutdown(uint16_t seconds);

    // Looks a host up by name (the local host's own name when name is null);
    // only the first 255 characters of a name are used. Failure: the
    // translated resolver error (4048 for an unknown host), then 4112.
    [[nodiscard]] static int GetHostByName(const char* name, ZHostRecord& record);
    // Appends the IPv4 address of every local interface that is up, loopback
    // excepted, in interface order; the list is not emptied first. These are
    // the interfaces of every multicast operation. Failure: 4112.
    [[nodiscard]] static int GetLocalIpAddresses(std::vector<std::string>& addresses);
    // The local host's first address when name is its official name; else 4117
    // with address left empty.
    [[nodiscard]] static int GetIpAddressOfInterface(const std::string& name, std::string& address);
    // Reads up to four decimal numbers separated by '.', keeping the low 8 bits
    // of each; missing numbers are 0 ("10.1" gives 10 1 0 0). Never fails.
    static void ParseIpAddress(const std::string& text, uint8_t bytes[4]);
    // Whether address lies in the subnet of local under mask; a local address
    // of exactly "127.0.0.1" stands for every local address.
    static bool IsInSameSubnet(const std::string& localAddress, const std::string& subnetMask,
                               const std::string& address);

    // The platform handle, -1 when there is none. For waiting on several
    // sockets at once; the socket keeps owning it.
    int GetHandle() const { return m_handle.Get(); }
    // The local port the socket is bound to (useful after binding port 0), 0
    // without a handle.
    uint16_t GetLocalPort() const;

protected:
    // Records a failed platform call made on this socket: errno becomes the
    // last error and the root of the thread's tree (with a Root_error record),
    // the handle is closed first when close is set, and code is added above it
    // with a Cascade_error record. Returns code.
    [[nodiscard]] int RecordPlatformFailure(int code, bool close,
                                   ErrorSite where = ErrorSite::Current());
    // Records a refused address text (4004 as root), then code above it.
    [[nodiscard]] int RecordBadAddress(int code, ErrorSite where = ErrorSite::Current());

    UniqueFd m_handle;
    int m_lastError = 0;
};
