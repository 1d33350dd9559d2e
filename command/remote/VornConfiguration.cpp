/*
 * Answers remote clients' echo requests over one UDP socket and passes permitted route requests to
 * a router helper. A pass of ReactToAllPendingEvents has two halves: it first reads the waiting
 * datagrams, where an echo request is only noted in m_pending and a route request is carried out
 * at once, and then HandleClientRequests sends the replies. Bad input is logged and dropped, while
 * a missing or broken socket or a failed reply fails the pass. The socket has to be opened before
 * a pass, and m_pending outlives its closing.
 */
#include "command/remote/VornConfiguration.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <utility>

#include <pugixml.hpp>

#include "core/LeadingNumber.h"
#include "core/Status.h"
#include "core/ZErrorReport.h"
#include "core/ZLogger.h"
#include "link/ZPyloConfigMessages.h"
#include "net/ZNetObjectEthernetUDP.h"
#include "net/ZRouterHelperProxy.h"

namespace {

// A request whose reply could not be sent, and the route request's failure on
// the way out; none has a text of its own.
constexpr int kConfigurationReplyFailed = 153414;
constexpr int kConfigurationRouteFailed = 153412;

// The encoding is fixed to UTF-8 instead of being detected. pugixml parses its own copy here, so
// text stays unchanged; an empty or malformed text gives false.
bool ReadConfigurationDocument(const std::string& text, pugi::xml_document& document)
{
    return static_cast<bool>(document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8));
}

}  // namespace

VornConfiguration::VornConfiguration(ConfigurationServiceOptions options, Clock clock,
                                     std::unique_ptr<ZRouterHelperBase> router)
    : m_options(std::move(options)), m_clock(std::move(clock)), m_router(std::move(router))
{
    ZLogger* logger = ZLogger::GetInstance();
    logger->RegisterClassName(kClassNumber, "VornConfiguration");
    logger->Log(kLogConstruction, 0, kClassNumber, 0, this, nullptr);
}

VornConfiguration::~VornConfiguration()
{
    CloseSockets();
    ZLogger::GetInstance()->Log(kLogDestruction, 0, kClassNumber, 0, this, nullptr);
}

uint16_t VornConfiguration::GetLocalPort() const
{
    return m_connection ? m_connection->GetLocalPort() : 0;
}

int VornConfiguration::GetRequestVersion(const std::string& text)
{
    // An empty text is how version 1 asks; it has to be caught before the parser, which would
    // refuse it.
    if (text.empty()) return 1;
    pugi::xml_document document;
    if (!ReadConfigurationDocument(text, document)) return 0;
    const pugi::xml_node version = document.document_element().child("Version");
    if (!version) return 0;
    // atoi's reading, without its undefined overflow: the nearest limit instead.
    int64_t read = 0;
    if (ReadLeadingNumber(version.text().get(), read) == 0) return 0;
    // The clamp keeps a large number from wrapping into a valid version: 4294967298 becomes
    // 2147483647 and not 2. A written 0 comes out as 0 too, which callers treat like an unreadable
    // version.
    return static_cast<int>(std::clamp<int64_t>(read, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool VornConfiguration::IsDottedIpv4(const std::string& text)
{
    if (text.empty() || text.size() > 15) return false;
    int parts = 0;
    size_t start = 0;
    // With <= a trailing dot still gives one more, empty part, so "1.2.3." is refused. After the
    // last part start is size + 1, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('.', start);
        if (end == std::string::npos) end = text.size();
        const std::string part = text.substr(start, end - start);
        // A leading zero is refused because some address parsers read such a part as octal, "010"
        // as 8.
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
        for (char c : part) {
            if (c < '0' || c > '9') return false;
        }
        if (std::atoi(part.c_str()) > 255) return false;   // three digits at most: atoi cannot overflow
        ++parts;
        start = end + 1;
    }
    in_addr parsed{};
    // The number of parts is checked only here: "10.0.5" arrives with 3 and "1.2.3.4.5" with 5,
    // and both fail.
    return parts == 4 && inet_pton(AF_INET, text.c_str(), &parsed) == 1;
}

int VornConfiguration::Initialise(const std::string&)
{
    return 0;
}

int VornConfiguration::OpenSockets()
{
    if (m_connection) return SetRootErrorFromMap(VORNCONFIGURATION_OPENSOCKETS_ALREADYOPEN, this);
    UdpConnectionOptions udp;
    udp.sendBufferSize = m_options.maximumFrameBytes;
    udp.maximumMessageSize = m_options.maximumFrameBytes;
    udp.localPort = m_options.port;
    udp.localAddress = m_options.localAddress;
    // ReactToAllPendingEvents relies on Receive returning without a message once nothing waits,
    // and it runs on the server's thread, so neither direction may wait long.
    udp.receiveTimeoutMs = 0;
    udp.sendTimeoutMs = 10;
    auto connection = std::make_unique<ZNetObjectEthernetUDP>(nullptr, 0, udp);
    if (!connection->IsValid()) return AddCascadedError(VORNCONFIGURATION_OPENSOCKETS_CONFIGCONNECTION_NOK, this);
    if (!m_options.multicastGroup.empty() && connection->JoinMulticastGroup(m_options.multicastGroup, "") != 0) {
        return AddCascadedError(VORNCONFIGURATION_OPENSOCKETS_CONFIGCONNECTION_NOK, this);
    }
    // The member is set only after the socket is valid and the group joined, so a failure leaves
    // the service closed and OpenSockets can be called again.
    m_connection = std::move(connection);
    return 0;
}

void VornConfiguration::CloseSockets()
{
    if (m_connection && !m_options.multicastGroup.empty()) {
        BestEffort(m_connection->LeaveMulticastGroup(m_options.multicastGroup));   // the socket closes anyway
    }
    m_connection.reset();
}

// No pause between closing and opening: it would hold the thread that serves
// the clients, and the datagrams of the gap are lost either way.
int VornConfiguration::TestNetworkConnection()
{
    CloseSockets();
    if (OpenSockets() != 0) return AddCascadedError(VORNCONFIGURATION_TESTNETWORKCONNECTION, this);
    return 0;
}

bool VornConfiguration::IsConnectionBroken()
{
    return !m_connection || m_connection->IsClosed() || !m_connection->IsValid();
}

int VornConfiguration::HandleConnectionReset(uint32_t)
{
    CloseSockets();
    if (OpenSockets() != 0) return AddCascadedError(VORNCONFIGURATION_HANDLECONNECTIONRESET, this);
    return 0;
}

int VornConfiguration::ReactToAllPendingEvents()
{
    if (!m_connection) return SetRootErrorFromMap(VORNCONFIGURATION_REACTTOALLPENDINGEVENTS_NOCONNECTION, this);
    // Every datagram waiting now, but no more: a flood cannot hold the pass.
    for (int read = 0; read < 1000 && m_connection; ++read) {
        std::unique_ptr<ZMessage> message;
        if (m_connection->Receive(message) != 0) {
            // No frame, a frame of no known class, or one that did not decode:
            // dropped; the socket stays.
            LogDismissedError(VORNCONFIGURATION_ERROR_REACTTOALLPENDINGEVENTS, this);
            if (m_connection->IsClosed()) break;
            continue;
        }
        // Status 0 without a message means that nothing more waits.
        if (!message) break;
        if (ReactToEvent(*message) != 0) LogDismissedError(VORNCONFIGURATION_REACTTOEVENT, this);
    }
    // A socket that broke while it was read fails the pass, so that the
    // state machine reopens it.
    if (IsConnectionBroken() || HandleClientRequests() != 0) {
        // If the socket broke, HandleClientRequests was not called, and the queued requests wait
        // for the next opening.
        return AddCascadedError(VORNCONFIGURATION_ERROR_REACTTOALLPENDINGEVENTS, this);
    }
    return 0;
}

int VornConfiguration::ReactToEvent(ZMessage& message)
{
    ZLogger::GetInstance()->Log(kLogTimingPoint, message.GetClassID(), kClassNumber, 1, this, nullptr);
    if (const auto* request = dynamic_cast<ZMessageRemote2PyloConfig_echoRequest*>(&message)) {
        // The sender is asked of the connection, so this has to run before the next Receive.
        if (OnEchoRequest(m_connection->GetSenderAddress(), m_connection->GetSenderPort(), request->GetSequenceNumber(),
                          request->GetValue()) != 0) {
            return AddCascadedError(VORNCONFIGURATION_REACTTOEVENT, this);
        }
        return 0;
    }
    if (const auto* route = dynamic_cast<ZMessageRemote2PyloConfig_echoRoute*>(&message)) {
        if (OnEchoRoute(route->GetValue()) != 0) return AddCascadedError(VORNCONFIGURATION_REACTTOEVENT, this);
        return 0;
    }
    return SetRootErrorFromMap(VORNCONFIGURATION_REACTTOEVENT, this);   // not a request of this service
}

int VornConfiguration::OnEchoRequest(const std::string& address, uint32_t port, uint16_t sequenceNumber,
                                     const std::string& text)
{
    const int version = GetRequestVersion(text);
    if (version == 0) return SetRootErrorFromMap(VORNCONFIGURATION_ECHOREQUEST_VERSION, this);
    // The assignment replaces an earlier request from the same address and port: if numbers 5 and
    // 6 come in one pass, only 6 is answered. Versions other than 1 and 2 are queued as well and
    // end without a reply.
    m_pending[{address, port}] = {sequenceNumber, version};
    return 0;
}

int VornConfiguration::OnEchoRoute(const std::string& text)
{
    // The permission is looked at before the text is parsed, so without it a route request ends
    // here whatever it holds.
    if (!m_options.allowRouteRequests) return SetRootErrorFromMap(VORNCONFIGURATION_ECHOROUTE_NOTALLOWED, this);
    const int version = GetRequestVersion(text);
    if (version == 0) return SetRootErrorFromMap(VORNCONFIGURATION_ECHOROUTE_VERSION, this);
    if (version != 2) return SetRootErrorFromMap(VORNCONFIGURATION_ECHOROUTE_NOTVERSION2, this);
    pugi::xml_document document;
    if (!ReadConfigurationDocument(text, document)) return SetRootErrorFromMap(VORNCONFIGURATION_ECHOROUTE_VERSION, this);
    const pugi::xml_node root = document.document_element();
    const pugi::xml_node remote = root.child("IpAddressRemote");
    // The search starts behind IpAddressRemote, so the order of the two elements matters. A
    // missing element gives a null node, whose text is empty in pugixml, and the address check
    // below refuses it.
    const pugi::xml_node config = remote.next_sibling("IpAddressConfig");
    const std::string remoteAddress = remote.text().get();
    const std::string configAddress = config.text().get();
    if (!IsDottedIpv4(remoteAddress) || !IsDottedIpv4(configAddress)) {
        return SetRootErrorFromMap(VORNCONFIGURATION_ECHOROUTE_ADDRESSES, this);
    }
    // Both addresses are plain dotted numbers by now, so no other text from the datagram reaches
    // the router helper.
    if (!m_router || m_router->AddRoute(remoteAddress, configAddress) != 0) {
        AddCascadedError(VORNCONFIGURATION_ADDROUTE, this);
        return AddCascadedError(kConfigurationRouteFailed, this);
    }
    return 0;
}

int VornConfiguration::HandleClientRequests()
{
    // Requests are taken in the map's order, by address text and then port, not by arrival. A
    // failed send leaves the loop: the rest stay queued for a later pass, the failed one is gone.
    while (!m_pending.empty() && m_connection) {
        const auto entry = m_pending.begin();
        // Address, port, number and version are copied out, as the erase below destroys the entry.
        const std::string address = entry->first.first;
        const uint32_t port = entry->first.second;
        const auto [sequenceNumber, version] = entry->second;
        m_pending.erase(entry);   // answered or lost, never twice
        int sent = 0;
        if (version == 1) {
            m_connection->SetDestinationAddress(address);
            m_connection->SetDestinationPort(port);
            ZMessagePyloConfig2Remote_echoReply reply("", sequenceNumber);
            sent = m_connection->Send(reply);
        } else if (version == 2) {
            const std::string text =
                "<Reply><Version>2</Version><IpAddressRemote>" + address + "</IpAddressRemote></Reply>";
            m_connection->SetDestinationAddress(m_options.replyGroup.empty() ? address : m_options.replyGroup);
            m_connection->SetDestinationPort(port);
            ZMessagePyloConfig2Remote_echoReply reply(text, sequenceNumber);
            sent = m_connection->Send(reply);
        } else {
            // Another version is only logged; sent stays 0, so the pass does not fail over it.
            ZLogger::GetInstance()->Log(kLogTimingPoint, version, kClassNumber, 2, this, nullptr);
        }
        if (sent != 0) {
            AddCascadedError(kConfigurationReplyFailed, this);
            return AddCascadedError(VORNCONFIGURATION_HANDLECLIENTREQUESTS, this);
        }
    }
    return 0;
}
