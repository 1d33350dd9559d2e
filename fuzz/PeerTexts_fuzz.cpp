// Texts that peers send inside messages whose frames other targets fuzz: the
// echo requests and route requests that reach the configuration service
// over UDP, the configuration service's echo reply as the controller link's
// connector takes it, and the Quenlo application's commands. Input: one byte
// whose value modulo 3 picks the reader, then the text.
//
// Checks: a request is queued exactly when it names a version; a route
// request reaches the router only with two addresses that read back as
// themselves through inet_pton and inet_ntop; the connector answers a reply
// of another reference number as such, and any other with success (an empty
// reply), or one of its own codes, which is then in its thread's error tree;
// a Quenlo command is the keyword spelled in any case, or an image mode with
// the text between its first "(" and ")".

#include <arpa/inet.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "command/ZLegacyQuenloClient.h"
#include "command/testsupport/QuenloClientTestAccess.h"
#include "command/remote/RemoteRegistration.h"
#include "command/remote/VornConfiguration.h"
#include "core/ZErrorHandler.h"
#include "fuzz/FuzzSupport.h"
#include "link/LinkRegistration.h"
#include "link/ZDoubleConnectionConnector.h"
#include "link/ZPyloConfigMessages.h"
#include "net/ZRouterHelperProxy.h"

namespace {

// Records the routes it is asked for; every request succeeds.
class RecordingRouter final : public ZRouterHelperBase {
public:
    int UpdateLANnetworkGateway(uint32_t) override { return 0; }
    int TestNetworkConnection() override { return 0; }
    int AddRoute(const std::string& destination, const std::string& interfaceAddress) override
    {
        routes.push_back({destination, interfaceAddress});
        return 0;
    }
    int AddRoute(std::string) override { return 0; }
    int DeleteRoute(std::string) override { return 0; }
    int DeleteRoutes() override { return 0; }
    std::vector<std::vector<std::string>> routes;
};

// A dotted IPv4 address that the C library reads and writes back unchanged.
bool IsCanonicalIpv4(const std::string& text)
{
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1) return false;
    char written[INET_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET, &address, written, sizeof written) != nullptr && text == written;
}

void CheckConfigurationRequest(const std::string& text)
{
    ConfigurationServiceOptions options;
    options.allowRouteRequests = true;
    auto router = std::make_unique<RecordingRouter>();
    RecordingRouter* routes = router.get();   // owned by the service below
    VornConfiguration service(options, Clock{}, std::move(router));

    const int version = VornConfiguration::GetRequestVersion(text);
    if (text.empty()) FUZZ_CHECK(version == 1);
    const int queued = service.OnEchoRequest("192.0.2.1", 4000, 7, text);
    FUZZ_CHECK((queued == 0) == (version != 0));

    const int routed = service.OnEchoRoute(text);
    if (routed == 0) {
        FUZZ_CHECK(version == 2);
        FUZZ_CHECK(routes->routes.size() == 1);
    }
    for (const std::vector<std::string>& route : routes->routes) {
        for (const std::string& address : route) {
            FUZZ_CHECK(VornConfiguration::IsDottedIpv4(address));
            FUZZ_CHECK(IsCanonicalIpv4(address));
        }
    }
    // The address check alone, on the text itself.
    if (VornConfiguration::IsDottedIpv4(text)) FUZZ_CHECK(IsCanonicalIpv4(text));
}

// The connector's own side, without a network: no search runs and this
// machine has one address.
class QuietConnector final : public ZDoubleConnectionConnector {
public:
    QuietConnector(ZMessage* scan, Options options) : ZDoubleConnectionConnector(scan, std::move(options)) {}

protected:
    int IsSuitable(const std::string&, bool& suitable, uint32_t&, std::string&, std::string&) override
    {
        suitable = false;
        return 0;
    }
    int TransferDoubleConnection(const std::string&, const std::string&, std::unique_ptr<ZNetObject>&,
                                 std::unique_ptr<ZNetObject>&) override
    {
        return 0;
    }
};

void CheckEchoReply(const std::string& text)
{
    static ZMessageRemote2PyloConfig_echoRequest scan;
    ZDoubleConnectionConnector::Options options;
    options.routerHelperEnabled = false;
    options.localAddresses = [](std::vector<std::string>& list) {
        list = {"192.0.2.10"};
        return 0;
    };
    QuietConnector connector(&scan, options);
    const uint16_t reference = scan.GetSequenceNumber();

    FUZZ_CHECK(connector.OnEchoReply(static_cast<uint16_t>(reference + 1), text) ==
               ZDOUBLECONNECTIONCONNECTOR_ONECHOREPLY_INVALIDSERIALNUMBER);

    const int result = connector.OnEchoReply(reference, text);
    if (text.empty()) FUZZ_CHECK(result == 0);
    FUZZ_CHECK(result == 0 || result == ZDOUBLECONNECTIONCONNECTOR_ONECHOREPLY_MALFORMEDECHOREPLY ||
               result == ZDOUBLECONNECTIONCONNECTOR_ONECHOREPLY_UNSUPPORTEDVERSION ||
               result == ZDOUBLECONNECTIONCONNECTOR_ONECHOREPLY);
    if (result != 0) FUZZ_CHECK(GetThreadErrorHandler()->ContainsErrorCode(result));
}

std::string Lowered(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

void CheckQuenloCommand(const std::string& command)
{
    std::string parameter = "stale";
    const ZLegacyQuenloClient::QuenloCommand parsed = QuenloClientTestAccess::ParseCommand(command, parameter);
    const std::string lowered = Lowered(command);
    static const char* const kKeywords[] = {"start", "stop", "quit", "show", "hide"};
    for (int i = 0; i < 5; ++i) {
        if (lowered == kKeywords[i]) {
            FUZZ_CHECK(parsed == static_cast<ZLegacyQuenloClient::QuenloCommand>(i + 1));
            FUZZ_CHECK(parameter.empty());
            return;
        }
    }
    const size_t open = command.find('(');
    const size_t close = command.find(')');
    if (lowered.compare(0, 9, "imagemode") != 0 || open == std::string::npos || close == std::string::npos) {
        FUZZ_CHECK(parsed == ZLegacyQuenloClient::kUnknown);
        FUZZ_CHECK(parameter.empty());
        return;
    }
    FUZZ_CHECK(parsed == ZLegacyQuenloClient::kImageMode);
    FUZZ_CHECK(parameter == (close > open ? command.substr(open + 1, close - open - 1) : std::string()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RegisterLibraries();
    static const bool registered = (RegisterLinkLibrary(), RegisterRemoteLibrary(), true);
    FUZZ_CHECK(registered);
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0: CheckConfigurationRequest(text); break;
    case 1: CheckEchoReply(text); break;
    default: CheckQuenloCommand(text); break;
    }
    return 0;
}
