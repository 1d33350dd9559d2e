/*
 * Exercises datagram sockets on the local host: delivery with the sender's address, oversized
 * datagrams, would-block, refused addresses and multicast membership. Receiving goes through
 * ReceiveSoon, which polls, so those sockets are made non-blocking first. Multicast is tested on
 * the machine's real interfaces, skipping where there are none, and again with a subclass that
 * lists no interface, so that the loopback path is covered on every host.
 */
#include "net/ZSocketUDP.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "core/ZTiming.h"
#include "core/testsupport/ThreadErrors.h"
#include "net/testsupport/TestTransports.h"

namespace {

// Receives one datagram, waiting up to two seconds for it.
uint32_t ReceiveSoon(ZSocketUDP& socket, std::string& bytes, std::string& sender, uint32_t& port)
{
    // Must stay smaller than the 100-byte datagram of the too-long test, or that datagram would
    // fit.
    char buffer[64];
    int received = 0;
    int result = Z740_EWOULDBLOCK;
    // Needs a non-blocking socket, since a blocking Receive would hang instead of returning
    // would-block. 2000 tries with 1 ms of sleep give the two seconds; any other result ends the
    // loop at once.
    for (int attempt = 0; attempt < 2000 && result == Z740_EWOULDBLOCK; ++attempt) {
        result = socket.Receive(buffer, sizeof buffer, sender, port, received);
        if (result == Z740_EWOULDBLOCK) SleepMs(1);
    }
    // Receive sets received to 0 on failure, so bytes comes back empty and never shows leftover
    // buffer content.
    bytes.assign(buffer, static_cast<size_t>(received));
    return result;
}

// A host whose only IPv4 interface is loopback, whatever this machine has.
class LoopbackOnlyUdpSocket : public ZSocketUDP {
protected:
    // Success with nothing appended is what makes MulticastInterfaces fall back to 127.0.0.1.
    int ListLocalInterfaces(std::vector<std::string>&) override { return 0; }
};

TEST(ZSocketUDP, RecognisesMulticastGroups)
{
    for (const char* address : {"224.0.0.1", "225.0.0.39", "239.255.255.255"}) EXPECT_TRUE(ZSocketUDP::IsMulticastAddress(address)) << address;
    // 223 and 240 lie just outside the range 224 to 239, and the empty text reads as 0.
    for (const char* address : {"223.255.255.255", "240.0.0.1", "", "127.0.0.1"}) EXPECT_FALSE(ZSocketUDP::IsMulticastAddress(address)) << address;
}

TEST(ZSocketUDP, CarriesDatagramsWithTheirSender)
{
    ZSocketUDP receiver;
    ZSocketUDP sender;
    ASSERT_EQ(receiver.Open(0), 0u);
    ASSERT_EQ(sender.Open(0), 0u);
    ASSERT_EQ(receiver.SetNonBlocking(), 0u);
    // The refused second Open must keep the binding, because the datagram below is sent to that
    // same port.
    EXPECT_EQ(receiver.Open(0), ZSOCKETUDP_OPEN_ALREADYOPEN);
    EXPECT_FALSE(receiver.IsClosed());

    int sent = 0;
    ASSERT_EQ(sender.Send("hello", 5, "127.0.0.1", receiver.GetLocalPort(), sent), 0u);
    EXPECT_EQ(sent, 5);
    std::string bytes;
    std::string address;
    uint32_t port = 0;
    ASSERT_EQ(ReceiveSoon(receiver, bytes, address, port), 0u);
    EXPECT_EQ(bytes, "hello");
    EXPECT_EQ(address, "127.0.0.1");
    // Both ports are in host order; a missing byte swap in Receive would show up here.
    EXPECT_EQ(port, sender.GetLocalPort());
}

TEST(ZSocketUDP, DropsADatagramTooLongForTheBufferWhole)
{
    ZSocketUDP receiver;
    ZSocketUDP sender;
    ASSERT_EQ(receiver.Open(0), 0u);
    ASSERT_EQ(sender.Open(0), 0u);
    ASSERT_EQ(receiver.SetNonBlocking(), 0u);
    int sent = 0;
    const std::string large(100, 'L');
    ASSERT_EQ(sender.Send(large.data(), 100, "127.0.0.1", receiver.GetLocalPort(), sent), 0u);
    // Queued behind the long datagram, to show that one failed Receive removes the long one whole
    // and the next call gets this one intact.
    ASSERT_EQ(sender.Send("small", 5, "127.0.0.1", receiver.GetLocalPort(), sent), 0u);
    std::string bytes;
    std::string address;
    uint32_t port = 0;
    EXPECT_EQ(ReceiveSoon(receiver, bytes, address, port), ZSOCKETUDP_RECEIVE);
    EXPECT_EQ(ErrorCodeList(), "4010:4303");
    EXPECT_EQ(bytes, "");
    ASSERT_EQ(ReceiveSoon(receiver, bytes, address, port), 0u);
    EXPECT_EQ(bytes, "small");
}

TEST(ZSocketUDP, NothingWaitingWouldBlock)
{
    ZSocketUDP socket;
    ASSERT_EQ(socket.Open(0), 0u);
    ASSERT_EQ(socket.SetNonBlocking(), 0u);
    char buffer[8];
    std::string address;
    uint32_t port = 0;
    int received = 0;
    // The socket is bound but nobody has sent to it, so the non-blocking call returns at once.
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer, address, port, received), Z740_EWOULDBLOCK);
}

TEST(ZSocketUDP, BadDestinationIsRefusedNotBroadcast)
{
    ZSocketUDP socket;
    ASSERT_EQ(socket.Open(0), 0u);
    int sent = 0;
    // The first number, 255, is outside the multicast range, so the text takes the
    // single-interface path. The trailing "x" makes parsing fail there with 4004, and 4309 and
    // 4302 are added on the way out.
    EXPECT_EQ(socket.Send("x", 1, "255.255.255.255x", 9, sent), ZSOCKETUDP_SEND);
    EXPECT_EQ(ErrorCodeList(), "4004:4309:4302");
}

TEST(ZSocketUDP, RefusesGroupsThatAreNotMulticast)
{
    ZSocketUDP socket;
    ASSERT_EQ(socket.Open(0), 0u);
    // 192 is below 224, so both calls stop at the range check and the socket stays open.
    EXPECT_EQ(socket.JoinMulticastGroup("192.168.0.1", ""), ZSOCKETUDP_JOINMULTICASTGROUP_INVALIDADDRESS);
    EXPECT_EQ(socket.LeaveMulticastGroup("192.168.0.1"), ZSOCKETUDP_LEAVEMULTICASTGROUP_INVALIDADDRESS);
    EXPECT_FALSE(socket.IsClosed());
}

TEST(ZSocketUDP, JoiningThroughAForeignInterfaceCloses)
{
    std::vector<std::string> local;
    ASSERT_EQ(ZSocket::GetLocalIpAddresses(local), 0u);
    // Comes from a block reserved for documentation, so a host is unlikely to own it; the loop
    // skips the test if this one does.
    const std::string foreign = "198.51.100.77";
    for (const std::string& address : local) {
        if (address == foreign) GTEST_SKIP() << "the test address is local here";
    }
    ZSocketUDP socket;
    ASSERT_EQ(socket.Open(0), 0u);
    // The group itself is valid, so the call gets past the range check, finds no listed address
    // equal to the foreign one and closes the socket.
    EXPECT_EQ(socket.JoinMulticastGroup("225.0.0.39", foreign), ZSOCKETUDP_JOINMULTICASTGROUP_GATEWAY);
    EXPECT_TRUE(socket.IsClosed());
}

TEST(ZSocketUDP, JoinsSendsAndLeavesOnEveryInterface)
{
    std::vector<std::string> local;
    ASSERT_EQ(ZSocket::GetLocalIpAddresses(local), 0u);
    if (local.empty()) GTEST_SKIP() << "no multicast-capable interface besides loopback";
    ZSocketUDP member;
    ASSERT_EQ(member.Open(0), 0u);
    // An empty interface name joins on every listed address. Some hosts refuse membership, which
    // says nothing about the class, hence a skip and not a failure.
    if (member.JoinMulticastGroup("225.0.0.39", "") != 0) GTEST_SKIP() << "the interfaces take no group membership";
    // The join above already covers this interface, and the system refuses a second membership for
    // the same group and interface. The socket must survive that.
    ASSERT_EQ(member.JoinMulticastGroup("225.0.0.39", local.front()), ZSOCKETUDP_JOINMULTICASTGROUP);
    EXPECT_EQ(ErrorCodeList(), "4018:4304");   // already a member there
    EXPECT_FALSE(member.IsClosed());
    ZSocketUDP sender;
    ASSERT_EQ(sender.Open(0), 0u);
    int sent = 0;
    EXPECT_EQ(sender.Send("group", 5, "225.0.0.39", member.GetLocalPort(), sent), 0u);
    // The count belongs to the last interface served, so it is 5 however many there are.
    EXPECT_EQ(sent, 5);
    EXPECT_EQ(member.LeaveMulticastGroup("225.0.0.39"), 0u);
}

// On a host with no interface but loopback a multicast datagram goes through
// loopback, so the configuration service's replies do not fail with
// "nothing has been sent".
TEST(ZSocketUDP, MulticastGoesThroughLoopbackWhenItIsTheOnlyInterface)
{
    LoopbackOnlyUdpSocket member;
    ASSERT_EQ(member.Open(0), 0u);
    ASSERT_EQ(member.SetNonBlocking(), 0u);
    ASSERT_EQ(member.JoinMulticastGroup("225.0.0.40", ""), 0u);
    // The sender needs no membership, since only receiving depends on it. It uses the subclass
    // too, so that its datagram leaves through loopback, where the member has joined.
    LoopbackOnlyUdpSocket sender;
    ASSERT_EQ(sender.Open(0), 0u);
    int sent = 0;
    ASSERT_EQ(sender.Send("reply", 5, "225.0.0.40", member.GetLocalPort(), sent), 0u);
    EXPECT_EQ(sent, 5);

    std::string bytes;
    std::string address;
    uint32_t port = 0;
    ASSERT_EQ(ReceiveSoon(member, bytes, address, port), 0u);
    EXPECT_EQ(bytes, "reply");
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_EQ(port, sender.GetLocalPort());
    EXPECT_EQ(member.LeaveMulticastGroup("225.0.0.40"), 0u);
}


}  // namespace
