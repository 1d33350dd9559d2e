#include "net/ZRouterHelperProxy.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "core/ZErrorMap.h"
#include "core/testsupport/ThreadErrors.h"
#include "net/ZNetObjectEthernetUDP.h"
#include "sim/RouterHelperService.h"

namespace {

using Service = vornsim::RouterHelperService;
// Silent and late cases have to run into this wait, so a larger value slows the suite, while a
// very small one could make normal answers count as late.
constexpr int32_t kShortWaitMs = 150;

struct ScenarioCase {
    const char* name;
    std::vector<Service::Step> script;
    uint8_t networkStatus;
    std::function<uint32_t(ZRouterHelperProxy&)> operation;
    int expected;
    std::vector<int> codes;  // the whole error tree when the operation fails
};

class ProxyScenario : public testing::TestWithParam<ScenarioCase> {};

TEST_P(ProxyScenario, ReportsAsExpected)
{
    const ScenarioCase& c = GetParam();
    Service service;
    ASSERT_TRUE(service.IsRunning());
    service.Script(c.script);
    service.SetNetworkStatus(c.networkStatus);
    // The literals are split after each \xA7 because a hex escape swallows every hex digit that
    // follows it, and both "f" and "5" are hex digits. The text holds code and text in turn, and
    // its 5001 and 5002 open the tree expected by ServiceError.
    service.SetErrorTree("5001\xA7" "first\xA7" "5002\xA7" "second");
    ZRouterHelperProxy proxy("127.0.0.1", service.GetPort(), kShortWaitMs);
    // The tree belongs to the thread, and earlier cases ran on this one, so it is reset before the
    // operation.
    GetThreadErrorHandler()->SetRootError(0, "");

    EXPECT_EQ(c.operation(proxy), c.expected);
    if (c.expected != 0) {
        EXPECT_EQ(ErrorCodeSequence(), c.codes);
    }
    // Exactly one request also holds for the silent and noisy cases: the proxy neither repeats a
    // request nor answers a dropped datagram with a new one.
    EXPECT_EQ(service.GetRequests().size(), 1u);
}

uint32_t TestNetwork(ZRouterHelperProxy& proxy) { return proxy.TestNetworkConnection(); }
uint32_t AddRouteThroughInterface(ZRouterHelperProxy& proxy) { return proxy.AddRoute("10.0.0.7", "192.168.1.20"); }
uint32_t DeleteAllRoutes(ZRouterHelperProxy& proxy) { return proxy.DeleteRoutes(); }

using N = Service::Noise;
using A = Service::Answer;

// Each step names the noise first and then the answer; an empty script gets normal answers. In a
// failing case the codes run from the root to the operation's own code, so the last one equals the
// expected result. A foreign answer followed by silence ends in the same 17003 root as plain
// silence, which shows that it was ignored rather than rejected.
INSTANTIATE_TEST_SUITE_P(
    Service, ProxyScenario,
    testing::Values(
        ScenarioCase{"NetworkUp", {}, 1, TestNetwork, 0, {}},
        ScenarioCase{"NetworkDown", {}, 0, TestNetwork, 93303, {93303}},
        ScenarioCase{"Silent", {{N::None, A::Silent}}, 1, TestNetwork, 93302, {17003, 93304, 93401, 93302}},
        ScenarioCase{"ServiceError",
                     {{N::None, A::Error}},
                     1,
                     AddRouteThroughInterface,
                     93300,
                     {5001, 5002, 94301, 93306, 17001, 93304, 94401, 93300}},
        ScenarioCase{"AnswerFromForeignPortIsIgnored",
                     {{N::Foreign, A::Silent}},
                     1,
                     AddRouteThroughInterface,
                     93300,
                     {17003, 93304, 94401, 93300}},
        ScenarioCase{"ForeignThenRealAnswer", {{N::Foreign, A::Normal}}, 1, AddRouteThroughInterface, 0, {}},
        ScenarioCase{"EmptyDatagramDropped", {{N::Empty, A::Normal}}, 1, TestNetwork, 0, {}},
        ScenarioCase{"ShortDatagramDropped", {{N::Short, A::Normal}}, 1, TestNetwork, 0, {}},
        ScenarioCase{"OversizedDatagramDropped", {{N::Oversized, A::Normal}}, 1, TestNetwork, 0, {}},
        ScenarioCase{"DeleteRoutesWithoutAnswer",
                     {{N::None, A::Silent}},
                     1,
                     DeleteAllRoutes,
                     93312,
                     {17003, 93304, 94201, 93312}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZRouterHelperProxy, SendsTheRequestsAsFramed)
{
    Service service;
    ZRouterHelperProxy proxy("127.0.0.1", service.GetPort(), kShortWaitMs);
    EXPECT_EQ(proxy.GetNetworkConnection(), nullptr);  // nothing opened before the first request
    ASSERT_EQ(proxy.AddRoute("10.0.0.7", "192.168.1.20"), 0u);
    ASSERT_EQ(proxy.AddRoute("10.0.0.7"), 0u);
    ASSERT_EQ(proxy.DeleteRoute("10.0.0.7"), 0u);
    ASSERT_EQ(proxy.SetLANname("Z-Network"), 0u);
    ASSERT_EQ(proxy.DeleteRoutes(), 0u);
    const std::vector<vornsim::WireFrame> requests = service.GetRequests();
    ASSERT_EQ(requests.size(), 5u);
    // In the order of the calls above: AddRoute with an interface is 944 and without one 937, then
    // DeleteRoute, SetLANname and DeleteRoutes.
    const uint16_t classes[] = {944, 937, 938, 939, 942};
    for (size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(requests[i].classId, classes[i]);
        // The first request on a new proxy carries number 2, so the five requests run from 2 to 6.
        EXPECT_EQ(requests[i].sequenceNumber, i + 2);
        EXPECT_EQ(requests[i].referenceNumber, 0);
    }
    // Each text follows its two-byte length, low byte first: 2 + 8 + 2 + 12 = 24 bytes. The size
    // is passed explicitly because the zero bytes would otherwise end the string early.
    EXPECT_EQ(requests[0].payload, std::string("\x08\x00" "10.0.0.7\x0C\x00" "192.168.1.20", 24));
    EXPECT_EQ(proxy.GetLANname(), "Z-Network");
}

TEST(ZRouterHelperProxy, GatewayComesFromTheAnswer)
{
    Service service;
    service.SetGateway("172.16.0.1");
    ZRouterHelperProxy proxy("127.0.0.1", service.GetPort(), kShortWaitMs);
    EXPECT_EQ(proxy.GetGatewayIPaddress(), "0.0.0.0");
    ASSERT_EQ(proxy.UpdateLANnetworkGateway(5000), 0u);
    EXPECT_EQ(proxy.GetGatewayIPaddress(), "172.16.0.1");
}

// An answer that misses its own wait is not lost: the next operation's wait reads it first and
// still takes the gateway from it.
TEST(ZRouterHelperProxy, LateAnswerActsDuringTheNextWait)
{
    Service service;
    service.SetGateway("172.16.0.1");
    service.Script({{N::None, A::Late}, {N::None, A::Normal}});
    ZRouterHelperProxy proxy("127.0.0.1", service.GetPort(), kShortWaitMs);

    EXPECT_EQ(proxy.UpdateLANnetworkGateway(kShortWaitMs), 93305u);
    EXPECT_EQ(ErrorCodeSequence(), (std::vector<int>{17003, 93304, 94101, 93305}));
    EXPECT_EQ(proxy.GetGatewayIPaddress(), "0.0.0.0");

    EXPECT_EQ(proxy.TestNetworkConnection(), 0u);
    EXPECT_EQ(proxy.GetGatewayIPaddress(), "172.16.0.1");
}

// DeleteRoutes succeeds on the acknowledgement, but only that: the network status keeps its
// initial false.
TEST(ZRouterHelperProxy, AcknowledgementAloneLeavesTheStatusAsItWas)
{
    Service service;
    ZRouterHelperProxy proxy("127.0.0.1", service.GetPort(), kShortWaitMs);
    ASSERT_EQ(proxy.DeleteRoutes(), 0u);
    EXPECT_FALSE(proxy.GetNetworkStatus());
}

TEST(ZRouterHelperProxy, ReopensAClosedConnection)
{
    Service service;
    ZRouterHelperProxy proxy("127.0.0.1", service.GetPort(), kShortWaitMs);
    ASSERT_EQ(proxy.TestNetworkConnection(), 0u);
    proxy.GetNetworkConnection()->Close();  // as a receiving failure leaves it
    EXPECT_EQ(proxy.TestNetworkConnection(), 0u);
    EXPECT_EQ(service.GetRequests().size(), 2u);
}

// A missing answer fails the call with 93310, yet the name is kept; when the socket cannot open,
// as in the next test, the name stays empty.
TEST(ZRouterHelperProxy, StoresTheLanNameEvenWhenTheServiceIsSilent)
{
    Service service;
    service.Script({{N::None, A::Silent}});
    ZRouterHelperProxy proxy("127.0.0.1", service.GetPort(), kShortWaitMs);
    EXPECT_EQ(proxy.SetLANname("Z-Network"), 93310u);
    EXPECT_EQ(proxy.GetLANname(), "Z-Network");
}

TEST(ZRouterHelperProxy, SocketThatCannotOpenFailsEachOperationAndIsTriedAgain)
{
    ZRouterHelperProxy proxy("127.0.0.300", 22022, kShortWaitMs);  // no address to bind to
    EXPECT_EQ(proxy.SetLANname("Z-Network"), 93310u);
    EXPECT_EQ(ErrorCodeSequence(), (std::vector<int>{4004, 4300, 2300, 93308, 93310}));
    EXPECT_EQ(proxy.GetLANname(), "");
    EXPECT_EQ(proxy.TestNetworkConnection(), 93302u);
    // The second call yields the full tree again, from the root up to its own 93302, so the open
    // was really repeated and not answered from a remembered failure.
    EXPECT_EQ(ErrorCodeSequence(), (std::vector<int>{4004, 4300, 2300, 93308, 93302}));
    EXPECT_EQ(proxy.GetNetworkConnection(), nullptr);
}

TEST(ZRouterHelperProxy, NetworkDownTextNamesTheNetwork)
{
    EXPECT_EQ(ZErrorMap::GetInstance().GetErrorText(93303),
              "ZRouterHelperProxy::TestNetworkConnection(): Error. \n \t The Z-Network is down. "
              "(ZROUTERHELPERPROXY_TESTNETWORKCONNECTION_NOK)");
}

}  // namespace
