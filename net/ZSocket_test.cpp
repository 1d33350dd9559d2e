/*
 * Checks the helpers shared by the socket classes: translation of platform errors, address
 * parsing, subnet tests, host lookup and socket options. Most are static functions fed from tables
 * of cases, with SCOPED_TRACE naming the failing row. Only the option test needs an open socket,
 * and it borrows a datagram socket for that. Tests that depend on the machine's interfaces skip
 * when there is nothing but loopback.
 */
#include "net/ZSocket.h"

#include <cerrno>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "net/ZSocketUDP.h"
#include "net/internal/SocketSupport.h"
#include "net/testsupport/TestTransports.h"

namespace {

TEST(ZSocket, TranslatesPlatformErrorsByMeaning)
{
    struct Case {
        int platformError;
        int code;
        bool connectionLost;
    };
    // EAGAIN and EINPROGRESS are passing states and a refused connect never had a connection, so
    // none of them counts as lost. EBADF does, as the handle is unusable. EXDEV and 0 share the
    // general code for errors without a translation of their own.
    const Case cases[] = {
        {ECONNRESET, Z740_ECONNRESET, true},   {EPIPE, Z740_EPIPE, true},
        {EAGAIN, Z740_EWOULDBLOCK, false},     {ECONNREFUSED, Z740_ECONNREFUSED, false},
        {EINPROGRESS, Z740_EINPROGRESS, false}, {EBADF, Z740_EBADF, true},
        {EMSGSIZE, Z740_EMSGSIZE, false},      {ENOENT, Z740_ENOENT, false},
        {EXDEV, Z740_SOMESOCKETERROR, false},  {0, Z740_SOMESOCKETERROR, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platformError);
        EXPECT_EQ(ZSocket::SocketErrorToZ740Error(c.platformError), c.code);
        EXPECT_EQ(ZSocket::IsConnectionLostError(c.code), c.connectionLost);
    }
    EXPECT_FALSE(ZSocket::IsConnectionLostError(4101));
}

TEST(ZSocket, NewSocketIsClosed)
{
    ZSocket socket;
    EXPECT_TRUE(socket.IsClosed());
    // Closing a socket that was never opened must be harmless, and its local port reads as 0.
    socket.Close();
    EXPECT_TRUE(socket.IsClosed());
    EXPECT_EQ(socket.GetLocalPort(), 0);
}

TEST(ZSocket, ParsesDottedTextLikeOlderVersions)
{
    struct Case {
        const char* text;
        uint8_t bytes[4];
    };
    // The parser is lenient: missing parts become 0, a part without digits becomes 0, a leading
    // blank is skipped, and too large a number keeps its low byte, so 300 gives 300 - 256 = 44.
    const Case cases[] = {
        {"192.168.5", {192, 168, 5, 0}}, {"10.1", {10, 1, 0, 0}}, {"300.1.1.1", {44, 1, 1, 1}},
        {"255.255.255.0", {255, 255, 255, 0}}, {"", {0, 0, 0, 0}}, {" 7.x.3.4", {7, 0, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts as ones so that a byte the parser leaves unwritten fails where 0 is expected.
        uint8_t bytes[4] = {1, 1, 1, 1};
        ZSocket::ParseIpAddress(c.text, bytes);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(bytes[i], c.bytes[i]) << i;
    }
}

TEST(ZSocket, TestsSubnetMembership)
{
    EXPECT_TRUE(ZSocket::IsInSameSubnet("10.0.0.5", "255.255.255.0", "10.0.0.77"));
    EXPECT_FALSE(ZSocket::IsInSameSubnet("10.0.0.5", "255.255.255.0", "10.0.1.77"));
    EXPECT_TRUE(ZSocket::IsInSameSubnet("10.0.0.5", "0.0.0.0", "172.16.3.4"));

    std::vector<std::string> local;
    ASSERT_EQ(ZSocket::GetLocalIpAddresses(local), 0u);
    if (local.empty()) GTEST_SKIP() << "no network interface besides loopback";
    // A full mask would demand equal addresses, yet loopback must count as the same subnet as an
    // address of this very host.
    EXPECT_TRUE(ZSocket::IsInSameSubnet("127.0.0.1", "255.255.255.255", local.back()));
}

TEST(ZSocket, ListsLocalAddressesWithoutLoopback)
{
    // The entry already in the list shows that addresses are appended and the caller's content is
    // kept.
    std::vector<std::string> addresses = {"kept"};
    ASSERT_EQ(ZSocket::GetLocalIpAddresses(addresses), 0u);
    EXPECT_EQ(addresses.front(), "kept");
    // rfind with position 0 tests for a prefix: it returns 0 only when the text begins with
    // "127.".
    for (const std::string& address : addresses) EXPECT_NE(address.rfind("127.", 0), 0u) << address;
}

// Decided on a host record made here, so that the machine's own name (which
// need not resolve at all) plays no part.
TEST(ZSocket, NamedInterfaceMustBeTheHostsOwnName)
{
    const ZHostRecord host{"cmm-station", {"10.0.0.5", "192.168.1.5"}};
    struct Case {
        const char* name;
        ZHostRecord host;
        std::string interfaceName;
        int expected;
        std::string address;
    };
    // A match returns the first of the host's addresses. The name is compared with regard to case,
    // and a matching name without any address is still a failure.
    const Case cases[] = {
        {"OwnName", host, "cmm-station", 0, "10.0.0.5"},
        {"OtherName", host, "certainly-not-this-host", ZSOCKET_GETIPADDRESSOFINTERFACE_NOADDRESSFOUND, ""},
        {"CaseCounts", host, "CMM-Station", ZSOCKET_GETIPADDRESSOFINTERFACE_NOADDRESSFOUND, ""},
        {"NoAddresses", ZHostRecord{"cmm-station", {}}, "cmm-station",
         ZSOCKET_GETIPADDRESSOFINTERFACE_NOADDRESSFOUND, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old text must be gone even after a failure, so callers cannot go on with an earlier
        // address.
        std::string address = "stale";
        EXPECT_EQ(net_internal::AddressOfNamedHost(c.host, c.interfaceName, address), c.expected);
        EXPECT_EQ(address, c.address);
        if (c.expected != 0) {
            // The list holds 4117 alone in each failing row, so a new failure replaces the one
            // before it and does not pile up.
            EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "4117");
        }
    }
}

TEST(ZSocket, UnknownHostIsTheUnknownSocketError)
{
    ZHostRecord record;
    // The ending .invalid is reserved and never resolves, so the lookup fails on any properly set
    // up network.
    EXPECT_EQ(ZSocket::GetHostByName("no-such-host.invalid", record), ZSOCKET_GETHOSTBYNAME);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "4048:4112");
    ASSERT_EQ(ZSocket::GetHostByName("localhost", record), 0u);
    ASSERT_FALSE(record.addresses.empty());
    EXPECT_EQ(record.addresses.front(), "127.0.0.1");
}

TEST(ZSocket, OptionThatFailsClosesTheSocket)
{
    ZSocketUDP socket;
    ASSERT_EQ(socket.Open(0), 0u);
    EXPECT_EQ(socket.SetBigReceiveBuffer(), 0u);
    // A datagram socket has no send delay to switch off.
    EXPECT_EQ(socket.SetMinimumLatency(), ZSOCKET_SETMINIMUMLATENCY);
    EXPECT_TRUE(socket.IsClosed());
    // Entry 0 is the platform's cause, which is not pinned down here; entry 1 is the code of the
    // option call above it.
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeAt(1), static_cast<int>(ZSOCKET_SETMINIMUMLATENCY));
    // The failed option closed the socket, so the next option finds no handle and fails with a
    // cause of its own.
    EXPECT_EQ(socket.SetNonBlocking(), ZSOCKET_SETNONBLOCKING);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "4001:4120:4109");
}

}  // namespace
