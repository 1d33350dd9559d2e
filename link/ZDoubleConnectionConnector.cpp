/*
 * Finds a service by a UDP scan and sets up two TCP connections to it, as a state machine that
 * moves on with each call of Go(). OPENING opens the UDP socket, SCANNING sends the scan message,
 * CONNECTINGPRIMARY waits for a suitable reply, connects and sends the manifest, and
 * CONNECTINGSECONDARY waits for the accept, connects again and sends the token. Both connections
 * then go to TransferDoubleConnection and the machine returns to IDLE, where Go() does nothing
 * until Open() or Restart(). ChangeState does the clean-up between states; m_connecting carries an
 * unfinished connect from one step to the next.
 */
#include "link/ZDoubleConnectionConnector.h"

#include <charconv>
#include <vector>

#include <pugixml.hpp>

#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "core/ZLogger.h"
#include "link/ZPyloConfigMessages.h"
#include "link/internal/LinkErrorTexts.h"
#include "link/internal/LinkReport.h"
#include "link/internal/NetworkAddress.h"
#include "net/ZDoubleConnectionMessages.h"
#include "net/ZNetObject.h"
#include "net/ZNetObjectEthernetTCP.h"
#include "net/ZNetObjectEthernetUDP.h"
#include "net/ZRouterHelperProxy.h"
#include "net/ZSocket.h"

namespace {

constexpr int kConnectorClass = 1421;
constexpr int kPointAddRoute = 1;
constexpr int kPointUnsupportedVersion = 2;
constexpr int kPointRouteSkipped = 3;
// Counts connects begun for one accepted reply; GoConnectingPrimary sets the counter back to 0 for
// the next reply.
constexpr int kPrimaryAttempts = 4;

void RegisterConnectorNames()
{
    ZLogger* logger = ZLogger::GetInstance();
    logger->RegisterClassName(kConnectorClass, "ZDoubleConnectionConnector");
    // The position in this array is registered as the state's number, so the order must match the
    // State values that ChangeState logs.
    const char* states[] = {"IDLE", "OPENING", "SCANNING", "CONNECTINGPRIMARY", "CONNECTINGSECONDARY"};
    for (int state = 0; state < 5; ++state) logger->RegisterStateName(kConnectorClass, state, states[state]);
    logger->RegisterClassName(1422, "ZMessageConnector2Acceptor_manifest");
    logger->RegisterClassName(1423, "ZMessageAcceptor2Connector_accept");
    logger->RegisterClassName(1424, "ZMessageConnector2Acceptor_token");
    logger->RegisterTimingPointName(kConnectorClass, kPointAddRoute, "AddRoute()");
    logger->RegisterTimingPointName(kConnectorClass, kPointUnsupportedVersion,
                                    "OnEchoReply(): ignored unsupported version");
    logger->RegisterTimingPointName(kConnectorClass, kPointRouteSkipped, "AddRoute(): router helper off, no route asked");
}

// Whether a failed router helper request's tree shows that the service did
// not answer: the socket did not open, the wait ran out, or a receive failed.
// A service that answered with its own error leaves a failed reaction above
// the receive instead.
bool RouterHelperDidNotAnswer(const ZErrorHandler& errors)
{
    using message_event_handler::kErrWaitForReply;
    using message_event_handler::kErrWaitForReplyTimeout;
    // Either of these codes is enough by itself: the wait ran out or the socket never opened, so
    // no answer can have come.
    if (errors.ContainsErrorCode(kErrWaitForReplyTimeout) || errors.ContainsErrorCode(kErrRouterHelperOpenSockets)) {
        return true;
    }
    // A failed wait counts as silence only without a failed reaction. With both codes in the tree
    // the service did answer, and its own error is the one worth showing.
    return errors.ContainsErrorCode(kErrWaitForReply) && !errors.ContainsErrorCode(kErrRouterHelperReactToEvent);
}

// The text of the root element's child, "" when the text is no XML or has none.
std::string ChildText(const std::string& xml, const char* child)
{
    pugi::xml_document document;
    if (!document.load_buffer(xml.data(), xml.size())) return {};
    // No check for a missing root or child is needed: pugixml returns empty nodes for them, and
    // the text of an empty node is "".
    return document.document_element().child(child).text().get();
}

}  // namespace

ZDoubleConnectionConnector::ZDoubleConnectionConnector(ZMessage* scanMessage, Options options)
    : m_options(std::move(options)), m_scanMessage(scanMessage)
{
    RegisterConnectorNames();
    linkreport::LogConstruction(kConnectorClass, this);
    // All the timers start at construction, not at Open(). An Open() soon after construction still
    // waits out the rest of the hold-off, while a late one lets the first Go() open the socket at
    // once.
    m_openingStart = m_options.clock.Now();
    m_scanStart = m_openingStart;
    m_acceptStart = m_openingStart;
    // With the setting off the pointer stays null, which AddRoute takes as "no route wanted" and
    // reports as success.
    if (m_options.routerHelperEnabled) {
        m_routerHelper = std::make_unique<ZRouterHelperProxy>(m_options.routerHelperAddress, m_options.routerHelperPort,
                                                              m_options.routerHelperReplyTimeoutMs);
    }
}

ZDoubleConnectionConnector::~ZDoubleConnectionConnector()
{
    BestEffort(Close());   // on the way out; Close logs what went wrong
    linkreport::LogDestruction(kConnectorClass, this);
}

int ZDoubleConnectionConnector::Open()
{
    if (m_state != IDLE) return 0;
    return ChangeState(OPENING);
}

int ZDoubleConnectionConnector::Restart()
{
    // Goes through IDLE because ChangeState refuses OPENING to OPENING. Close also releases the
    // sockets of the search that was running.
    if (m_state != IDLE) {
        if (const int result = Close(); result != 0) return result;
    }
    return ChangeState(OPENING);
}

int ZDoubleConnectionConnector::Close()
{
    // IDLE can be reached from every state, IDLE included, so closing twice is no error.
    const int result = ChangeState(IDLE);
    if (result != 0) LogDismissedError(result, this);
    return result;
}

uint16_t ZDoubleConnectionConnector::GetScanPort() const
{
    return m_scan ? m_scan->GetLocalPort() : 0;
}

// Tests whether the move is allowed and releases what the old state leaves behind, before m_state
// changes. When it fails, the state stays as it was. The moves form a ring from IDLE through the
// four working states, with ways back to OPENING, SCANNING or CONNECTINGPRIMARY for a new try.
int ZDoubleConnectionConnector::ChangeState(State target)
{
    bool allowed = false;
    switch (m_state) {
    case IDLE: allowed = target == IDLE || target == OPENING; break;
    case OPENING:
        allowed = target == IDLE || target == SCANNING;
        // The socket must be open before the state changes, since SCANNING uses m_scan without a
        // check. If opening fails the machine stays in OPENING and tries again after the next
        // hold-off.
        if (target == SCANNING && OpenUDPSocket() != 0) return AddCascadedError(ZDOUBLECONNECTIONCONNECTOR_CHANGESTATE, this);
        break;
    case SCANNING:
        allowed = target == IDLE || target == OPENING || target == CONNECTINGPRIMARY;
        // On the way to CONNECTINGPRIMARY the socket stays open, because the replies to the scan
        // arrive on it.
        if (target == IDLE || target == OPENING) CloseUDPSocket();
        break;
    case CONNECTINGPRIMARY:
        // Includes the way back to SCANNING, taken when no reply came; the same socket then sends
        // the next scan.
        allowed = target != CONNECTINGPRIMARY;
        if (target == IDLE || target == OPENING) CloseUDPSocket();
        break;
    case CONNECTINGSECONDARY:
        allowed = target == IDLE || target == OPENING || target == CONNECTINGPRIMARY;
        // Every way out of this state drops the primary connection. After a successful transfer
        // m_primary has already been moved out, so there is nothing left to drop here.
        if (allowed) m_primary.reset();
        if (target == IDLE || target == OPENING) CloseUDPSocket();
        break;
    }
    if (!allowed) return SetRootErrorFromMap(ZDOUBLECONNECTIONCONNECTOR_CHANGESTATE_BADTRANSITION, this);
    m_connecting.reset();   // a connect belongs to the state that began it
    m_state = target;
    linkreport::LogStateChange(kConnectorClass, m_state, this);
    return 0;
}

// Does at most one state's work per call, so the owner has to call it again and again. A result of
// 0 means that nothing failed, not that a connection exists.
int ZDoubleConnectionConnector::Go()
{
    switch (m_state) {
    case IDLE: return 0;
    case OPENING: return GoOpening();
    case SCANNING: return GoScanning();
    case CONNECTINGPRIMARY: return GoConnectingPrimary();
    case CONNECTINGSECONDARY: return GoConnectingSecondary();
    }
    return 0;
}

int ZDoubleConnectionConnector::GoOpening()
{
    if (m_options.clock.ElapsedMs(m_openingStart) <= m_options.openingHoldOffMs) return 0;
    // Restarted before the attempt, so a failed opening waits the full hold-off again and is not
    // repeated on every step.
    m_openingStart = m_options.clock.Now();
    return ChangeState(SCANNING);
}

int ZDoubleConnectionConnector::GoScanning()
{
    if (m_options.clock.ElapsedMs(m_scanStart) <= m_options.scanPeriodMs) return 0;
    // This moment also serves GoConnectingPrimary, which measures its wait for replies from it.
    m_scanStart = m_options.clock.Now();
    if (Scan() != 0) {
        // Going back to OPENING closes the UDP socket, so the next scan begins on a new one.
        BestEffort(ChangeState(OPENING));   // already failing; the step reports why
        return AddCascadedError(ZDOUBLECONNECTIONCONNECTOR_GO, this);
    }
    return ChangeState(CONNECTINGPRIMARY);
}

int ZDoubleConnectionConnector::GoConnectingPrimary()
{
    // While a connect is under way no further replies are read; they wait until it has succeeded
    // or failed.
    if (m_connecting) return ConnectPrimary();

    std::unique_ptr<ZMessage> message;
    const int receiveResult = m_scan->Receive(message);
    // A timeout is the normal case of no reply yet. Any other failure gives up the socket and
    // starts again from OPENING.
    if (receiveResult != 0 && receiveResult != ZNETOBJECT_WAITFORINCOMINGDATA_TIMEOUT) {
        BestEffort(ChangeState(OPENING));   // already failing; the step reports why
        return AddCascadedError(ZDOUBLECONNECTIONCONNECTOR_GO, this);
    }
    if (!message) {
        const int64_t elapsed = m_options.clock.ElapsedMs(m_scanStart);
        // The wait must exceed the scan period as well as the accept timeout. The SCANNING step
        // that follows measures from the same start and can therefore send at once.
        if (elapsed > m_options.acceptTimeoutMs && elapsed > m_options.scanPeriodMs) return ChangeState(SCANNING);
        return 0;
    }
    // A reply to an earlier scan, or to another client's.
    if (message->GetReferenceNumber() != m_scanMessage->GetSequenceNumber()) return 0;

    // Recorded before the checks, because IsSuitable is given the address, OnEchoReply reads both
    // members and the TCP connects later go to this address.
    m_serviceAddress = m_scan->GetSenderAddress();
    m_servicePort = static_cast<uint16_t>(m_scan->GetSenderPort());
    bool suitable = false;
    // Besides the verdict this call receives the protocol version, revision and description
    // members, which ConnectPrimary later puts into the manifest.
    if (IsSuitable(m_serviceAddress, suitable, m_protocolVersion, m_protocolRevision, m_description) != 0) {
        return AddCascadedError(ZDOUBLECONNECTIONCONNECTOR_GO, this);
    }
    if (!suitable) return 0;   // other services may still answer
    if (message->ReactToEvent(this) != 0) return AddCascadedError(ZDOUBLECONNECTIONCONNECTOR_GO, this);
    message.reset();
    // Each accepted reply gets the full number of connect attempts, whatever an earlier one used
    // up.
    m_primaryAttempts = 0;
    return ConnectPrimary();
}

int ZDoubleConnectionConnector::GoConnectingSecondary()
{
    // The accept has come; only the secondary connect is left.
    if (m_connecting) return ConnectSecondary();
    // The acceptor took the connection but did not answer in time. The change of state drops the
    // primary, and the UDP socket is still open for other replies.
    if (m_options.clock.ElapsedMs(m_acceptStart) > m_options.acceptTimeoutMs) return ChangeState(CONNECTINGPRIMARY);

    std::unique_ptr<ZMessage> message;
    const int receiveResult = m_primary->Receive(message);
    if (receiveResult == ZNETOBJECT_WAITFORINCOMINGDATA_TIMEOUT) return 0;
    if (receiveResult != 0) {
        BestEffort(ChangeState(CONNECTINGPRIMARY));   // already failing; the step reports why
        return AddCascadedError(ZDOUBLECONNECTIONCONNECTOR_GO, this);
    }
    if (!message) return 0;
    // At this point the protocol allows nothing but an accept message; any other type ends the
    // attempt as a violation.
    auto* accept = dynamic_cast<ZMessageAcceptor2Connector_accept*>(message.get());
    if (accept == nullptr) {
        BestEffort(ChangeState(CONNECTINGPRIMARY));   // already failing; the step reports why
        return SetRootErrorFromMap(ZDOUBLECONNECTIONCONNECTOR_GO_METAPROTOCOL, this);
    }
    // Kept before the error text is looked at, since a refusal passes this description to
    // OnConnectionRefused.
    m_acceptorDescription = accept->GetReplyText();
    if (!accept->GetErrorText().empty()) {
        BestEffort(ChangeState(CONNECTINGPRIMARY));   // already failing; the step reports why
        // The refusal carries the acceptor's error tree as text. It is loaded into the thread
        // after the state change, so that the errors added below stand on the acceptor's reasons.
        GetThreadErrorHandler()->DecodeFromString(accept->GetErrorText());
        const int code = AddCascadedError(ZDOUBLECONNECTIONCONNECTOR_GO, this);
        // The hook decides whether a refusal counts as a failure: 0 makes this step succeed and
        // the search goes on from CONNECTINGPRIMARY.
        if (OnConnectionRefused(code, m_acceptorDescription) == 0) return 0;
        return AddCascadedError(ZDOUBLECONNECTIONCONNECTOR_GO, this);
    }
    // The token must be read before the message is released, because accept points into it.
    m_token = accept->GetToken();
    message.reset();
    return ConnectSecondary();
}

// Default reaction to a refusal: it is logged and treated as dealt with, so Go() returns 0 and
// other services can still be found. An override that returns another value makes Go() fail.
int ZDoubleConnectionConnector::OnConnectionRefused(int code, const std::string&)
{
    LogDismissedError(code, this);
    return 0;
}

int ZDoubleConnectionConnector::OpenUDPSocket()
{
    if (m_scan) return SetRootErrorFromMap(ZDOUBLECONNECTIONCONNECTOR_OPENUDPSOCKET_ALREADYOPEN, this);
    UdpConnectionOptions scanOptions;
    scanOptions.sendBufferSize = m_options.scanBufferSize;
    scanOptions.maximumMessageSize = m_options.scanBufferSize;
    auto scan = std::make_unique<ZNetObjectEthernetUDP>(m_options.scanAddress.c_str(),
                                                        static_cast<uint16_t>(m_options.scanPort), scanOptions);
    // A constructor cannot return a code, so failure shows in IsValid. The object reaches m_scan
    // only when valid; a failed one is destroyed here and the next try finds m_scan empty.
    if (!scan->IsValid()) return AddCascadedError(ZDOUBLECONNECTIONCONNECTOR_OPENUDPSOCKET, this);
    m_scan = std::move(scan);
    return 0;
}

void ZDoubleConnectionConnector::CloseUDPSocket()
{
    if (!m_scan) return;
    // A failure to leave the group is logged and no more, as the socket is given up in any case.
    if (!m_options.replyGroup.empty() && m_scan->LeaveMulticastGroup(m_options.replyGroup) != 0) {
        LogDismissedError(static_cast<int>(GetThreadErrorHandler()->GetErrorCode()), this);
    }
    m_scan.reset();
}

int ZDoubleConnectionConnector::Scan()
{
    if (!m_options.replyGroup.empty()) {
        // Leaves the group before joining it, so that repeated scans on one socket do not join
        // twice. A failed leave is just logged, while a failed join ends the scan because replies
        // to the group would not arrive.
        if (m_scan->LeaveMulticastGroup(m_options.replyGroup) != 0) {
            LogDismissedError(static_cast<int>(GetThreadErrorHandler()->GetErrorCode()), this);
        }
        if (m_scan->JoinMulticastGroup(m_options.replyGroup, "") != 0) {
            return AddCascadedError(ZDOUBLECONNECTIONCONNECTOR_SCAN, this);
        }
    }
    if (m_scan->Send(*m_scanMessage) != 0) return AddCascadedError(ZDOUBLECONNECTIONCONNECTOR_SCAN, this);
    return 0;
}

int ZDoubleConnectionConnector::OnEchoReply(uint16_t replyReference, const std::string& replyText)
{
    // GoConnectingPrimary has compared the reference already; the check here keeps the rule for a
    // direct call too.
    if (replyReference != m_scanMessage->GetSequenceNumber()) {
        return SetRootErrorFromMap(ZDOUBLECONNECTIONCONNECTOR_ONECHOREPLY_INVALIDSERIALNUMBER, this);
    }
    switch (GetEchoReplyVersion(replyText)) {
    case 0: return SetRootErrorFromMap(ZDOUBLECONNECTIONCONNECTOR_ONECHOREPLY_MALFORMEDECHOREPLY, this);
    case 1: return OnEchoReplyVersion1();
    case 2:
        if (OnEchoReplyVersion2(m_serviceAddress, m_servicePort, replyReference, replyText) != 0) {
            return AddCascadedError(ZDOUBLECONNECTIONCONNECTOR_ONECHOREPLY, this);
        }
        return 0;
    // Any number other than 0, 1 or 2 ends here, negative ones included.
    default:
        linkreport::LogTimingPoint(kConnectorClass, kPointUnsupportedVersion, 0, this);
        return SetRootErrorFromMap(ZDOUBLECONNECTIONCONNECTOR_ONECHOREPLY_UNSUPPORTEDVERSION, this);
    }
}

// Gives 1 for an empty text, the number in the Version element otherwise, and 0 when that is
// missing or not a plain whole number. A version written as 0 is therefore reported as malformed
// as well.
int ZDoubleConnectionConnector::GetEchoReplyVersion(const std::string& replyText)
{
    if (replyText.empty()) return 1;
    const std::string text = ChildText(replyText, "Version");
    int version = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), version);
    // The number must fill the whole text: "2" gives 2, while "2a", " 2" and an empty element give
    // 0.
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return version;
}

// A version 1 reply brings no addresses, so there is no route to set up and the connect can follow
// directly.
int ZDoubleConnectionConnector::OnEchoReplyVersion1()
{
    return 0;
}

// Sets up the route that a version 2 reply asks for and tells the service about it. The steps are
// ordered: check the remote address, return early when the service is on this machine, add the
// route, and only then send the route message.
int ZDoubleConnectionConnector::OnEchoReplyVersion2(const std::string& configAddress, uint16_t configPort,
                                                    uint16_t replyReference, const std::string& replyText)
{
    const std::string remoteAddress = ChildText(replyText, "IpAddressRemote");
    // The address goes to the router helper, which hands it to the system's
    // routing: anything but plain dotted IPv4 text is refused here.
    if (remoteAddress.empty() || !linkaddress::IsStrictIpv4(remoteAddress)) {
        return SetRootErrorFromMap(ZDOUBLECONNECTIONCONNECTOR_ONECHOREPLYVERSION2_MALFORMEDXML, this);
    }
    std::vector<std::string> localAddresses;
    // A function given in the options replaces the system's own list of addresses.
    const int listed = m_options.localAddresses ? m_options.localAddresses(localAddresses)
                                                : ZSocket::GetLocalIpAddresses(localAddresses);
    if (listed != 0) {
        return AddCascadedError(ZDOUBLECONNECTIONCONNECTOR_ONECHOREPLYVERSION2, this);
    }
    // A service on this machine is reached without a route, so neither the router helper nor the
    // route message is needed.
    if (linkaddress::IsLoopback(configAddress)) return 0;
    for (const std::string& local : localAddresses) {
        if (local == configAddress) return 0;   // the service runs on this machine
    }
    if (!m_scan) return SetRootErrorFromMap(ZDOUBLECONNECTIONCONNECTOR_ONECHOREPLYVERSION2, this);   // no search running
    // The remote address can go into the XML unescaped because the check above let nothing but
    // dotted IPv4 text through.
    const std::string route = "<Route><Version>2</Version><IpAddressRemote>" + remoteAddress +
                              "</IpAddressRemote><IpAddressConfig>" + configAddress + "</IpAddressConfig></Route>";
    // The route has to exist before the message is sent; if it fails, the service is not told of a
    // route that is not there.
    if (AddRoute(configAddress, remoteAddress) != 0) {
        return AddCascadedError(ZDOUBLECONNECTIONCONNECTOR_ONECHOREPLYVERSION2, this);
    }
    // Address and port belong to the socket, not to the Send call, so both have to be set first.
    m_scan->SetDestinationAddress(configAddress);
    m_scan->SetDestinationPort(configPort);
    ZMessageRemote2PyloConfig_echoRoute message(route, replyReference);
    if (m_scan->Send(message) != 0) return AddCascadedError(ZDOUBLECONNECTIONCONNECTOR_ONECHOREPLYVERSION2, this);
    return 0;
}

int ZDoubleConnectionConnector::AddRoute(const std::string& configAddress, const std::string& remoteAddress)
{
    // Success without a route: with the helper switched off the connect goes ahead over the routes
    // the machine already has.
    if (!m_routerHelper) {
        linkreport::LogTimingPoint(kConnectorClass, kPointRouteSkipped, 0, this);
        return 0;
    }
    linkreport::LogTimingPoint(kConnectorClass, kPointAddRoute, 0, this);
    if (m_routerHelper->AddRoute(configAddress, remoteAddress) != 0) {
        // A service that answered with its own error ("route table is full")
        // is told as it answered.
        if (!RouterHelperDidNotAnswer(*GetThreadErrorHandler())) {
            return AddCascadedError(ZDOUBLECONNECTIONCONNECTOR_ADDROUTE, this);
        }
        // Machines without the helper service are common: say which setting
        // to change rather than leave a bare route failure.
        LogDismissedError(static_cast<int>(GetThreadErrorHandler()->GetErrorCode()), this);
        // Starts a new tree, which would replace the helper's errors; that is why they are logged
        // just before.
        SetRootErrorFromMap(
            ZDOUBLECONNECTIONCONNECTOR_ADDROUTE_NOROUTERHELPER, this,
            ErrorParameter("$address", m_options.routerHelperAddress) + "," +
                ErrorParameter("$port", std::to_string(m_options.routerHelperPort)));
        return AddCascadedError(ZDOUBLECONNECTIONCONNECTOR_ADDROUTE, this);
    }
    return 0;
}

TcpConnectionOptions ZDoubleConnectionConnector::PrimaryOptions() const
{
    TcpConnectionOptions primaryOptions;
    primaryOptions.sendBufferSize = m_options.primaryBufferSize;
    primaryOptions.maximumMessageSize = m_options.primaryBufferSize;
    // 0 s and 250000 us give each attempt 250 ms. With connecting in steps, Go() does not block
    // for that time; StepConnect compares it with the clock.
    primaryOptions.connectSeconds = 0;
    primaryOptions.connectMicroseconds = 250000;
    primaryOptions.connectInSteps = true;
    primaryOptions.receiveTimeoutMs = m_options.primaryReceiveTimeoutMs;
    primaryOptions.sendTimeoutMs = m_options.primarySendTimeoutMs;
    return primaryOptions;
}

TcpConnectionOptions ZDoubleConnectionConnector::SecondaryOptions() const
{
    TcpConnectionOptions secondaryOptions;
    secondaryOptions.sendBufferSize = m_options.secondarySendBufferSize;
    secondaryOptions.maximumMessageSize = m_options.secondaryReceiveBufferSize;
    secondaryOptions.minimumLatency = true;
    // One second, four times as long as for the primary, but there is one attempt only: a failure
    // here goes back to CONNECTINGPRIMARY.
    secondaryOptions.connectSeconds = 1;
    secondaryOptions.connectMicroseconds = 0;
    secondaryOptions.connectInSteps = true;
    secondaryOptions.receiveTimeoutMs = m_options.secondaryReceiveTimeoutMs;
    secondaryOptions.sendTimeoutMs = m_options.secondarySendTimeoutMs;
    return secondaryOptions;
}

// Begins a connect or carries on with the one in m_connecting. A result of 0 with connected false
// means it is still under way. With connected true, m_connecting holds the finished connection and
// the caller must move it out. On any other result m_connecting is empty again, so the next call
// begins a new connect.
int ZDoubleConnectionConnector::StepConnect(uint32_t port, const TcpConnectionOptions& options, bool& connected)
{
    connected = false;
    if (!m_connecting) {
        m_connecting = std::make_unique<ZNetObjectEthernetTCP>(m_serviceAddress.c_str(), port, options);
        m_connectStart = m_options.clock.Now();
        if (!m_connecting->IsValid()) {
            m_connecting.reset();
            // The failed constructor left its reason in the thread's error tree, and its code
            // becomes the result.
            return static_cast<int>(GetThreadErrorHandler()->GetErrorCode());
        }
    }
    if (const int result = m_connecting->ContinueConnect(connected); result != 0) {
        m_connecting.reset();
        return result;
    }
    if (connected) return 0;
    // Both parts of the limit in milliseconds: 0 x 1000 + 250000 / 1000 = 250 for the primary, 1 x
    // 1000 + 0 = 1000 for the secondary.
    const int64_t limitMs = int64_t{options.connectSeconds} * 1000 + options.connectMicroseconds / 1000;
    if (m_options.clock.ElapsedMs(m_connectStart) <= limitMs) return 0;   // still under way
    const int result = m_connecting->AbandonConnect();
    m_connecting.reset();
    return result;
}

int ZDoubleConnectionConnector::ConnectPrimary()
{
    // A refused attempt is followed by the next one at once; one that is
    // still under way waits for the next step.
    const TcpConnectionOptions primaryOptions = PrimaryOptions();
    bool connected = false;
    for (;;) {
        // Counts connects that begin here. A step that merely continues one finds m_connecting set
        // and does not use up an attempt.
        if (!m_connecting) ++m_primaryAttempts;
        if (StepConnect(m_options.primaryPort, primaryOptions, connected) == 0) {
            if (connected) break;
            return 0;
        }
        // After the fourth failure the step reports the error but stays in CONNECTINGPRIMARY,
        // where the next Go() listens for replies again.
        if (m_primaryAttempts >= kPrimaryAttempts) {
            AddCascadedError(ZDOUBLECONNECTIONCONNECTOR_CONNECTPRIMARY, this);
            return AddCascadedError(ZDOUBLECONNECTIONCONNECTOR_GO, this);
        }
    }
    // Taken out of m_connecting before the state changes, because ChangeState resets that member
    // and would close the new connection.
    std::unique_ptr<ZNetObjectEthernetTCP> primary = std::move(m_connecting);
    ZMessageConnector2Acceptor_manifest manifest(kHandshakeVersion, m_protocolVersion, m_protocolRevision,
                                                 m_description);
    if (primary->Send(manifest) != 0) {
        AddCascadedError(ZDOUBLECONNECTIONCONNECTOR_CONNECTPRIMARY, this);
        return AddCascadedError(ZDOUBLECONNECTIONCONNECTOR_GO, this);
    }
    // Stored only once the manifest is sent; if sending fails, the local pointer closes the
    // connection on return.
    m_primary = std::move(primary);
    // The time allowed for the acceptor's answer runs from here.
    m_acceptStart = m_options.clock.Now();
    return ChangeState(CONNECTINGSECONDARY);
}

int ZDoubleConnectionConnector::ConnectSecondary()
{
    bool connected = false;
    if (StepConnect(m_options.secondaryPort, SecondaryOptions(), connected) != 0) {
        // Returning to CONNECTINGPRIMARY also drops the primary connection: the two belong
        // together, and one without the other is of no use.
        BestEffort(ChangeState(CONNECTINGPRIMARY));   // already failing; the step reports why
        AddCascadedError(ZDOUBLECONNECTIONCONNECTOR_CONNECTSECONDARY, this);
        return AddCascadedError(ZDOUBLECONNECTIONCONNECTOR_GO, this);
    }
    if (!connected) return 0;
    std::unique_ptr<ZNetObject> secondary = std::move(m_connecting);
    // The token from the accept message goes out first on the second connection and refers it to
    // the accept given on the primary.
    ZMessageConnector2Acceptor_token message(m_token);
    if (secondary->Send(message) != 0) {
        BestEffort(ChangeState(CONNECTINGPRIMARY));   // already failing; the step reports why
        AddCascadedError(ZDOUBLECONNECTIONCONNECTOR_CONNECTSECONDARY, this);
        return AddCascadedError(ZDOUBLECONNECTIONCONNECTOR_GO, this);
    }
    std::unique_ptr<ZNetObject> primary = std::move(m_primary);
    // Both connections are handed over together. Whatever is left in the two local pointers
    // afterwards is closed on return, in success and in failure.
    if (TransferDoubleConnection(m_serviceAddress, m_acceptorDescription, primary, secondary) != 0) {
        BestEffort(ChangeState(CONNECTINGPRIMARY));   // already failing; the step reports why
        return AddCascadedError(ZDOUBLECONNECTIONCONNECTOR_GO, this);
    }
    // IDLE also closes the UDP socket, so the search ends here until Open() or Restart() begins
    // another.
    return ChangeState(IDLE);
}

std::span<const ErrorText> DoubleConnectionConnectorErrorTexts()
{
    // Static, so the returned span stays valid after the call.
    static constexpr ErrorText kTexts[] = {
        {142100, false, "ZDoubleConnectionConnector::Go(): Error \n\t (ZDOUBLECONNECTIONCONNECTOR_GO)"},
        {142101, true, "ZDoubleConnectionConnector::Go(): Error \n\t Violation of metaprotocol. (ZDOUBLECONNECTIONCONNECTOR_GO_METAPROTOCOL)"},
        {142102, false, "ZDoubleConnectionConnector::ChangeState(): Error \n\t (ZDOUBLECONNECTIONCONNECTOR_CHANGESTATE)"},
        {142103, true, "ZDoubleConnectionConnector::ChangeState(): Error \n\t Bug. (ZDOUBLECONNECTIONCONNECTOR_CHANGESTATE_BADTRANSITION)"},
        {142104, false, "ZDoubleConnectionConnector::Scan(): Error \n\t (ZDOUBLECONNECTIONCONNECTOR_SCAN)"},
        {142105, false, "ZDoubleConnectionConnector::OpenUDPSocket(): Error \n\t (ZDOUBLECONNECTIONCONNECTOR_OPENUDPSOCKET)"},
        {142106, true, "ZDoubleConnectionConnector::OpenUDPSocket(): Error \n\t Socket is already open. (ZDOUBLECONNECTIONCONNECTOR_OPENUDPSOCKET_ALREADYOPEN)"},
        {142107, false, "ZDoubleConnectionConnector::ConnectPrimary(): Error \n\t (ZDOUBLECONNECTIONCONNECTOR_CONNECTPRIMARY)"},
        {142108, false, "ZDoubleConnectionConnector::ConnectSecondary(): Error \n\t (ZDOUBLECONNECTIONCONNECTOR_CONNECTSECONDARY)"},
        {142109, false, "ZDoubleConnectionConnector::OnEchoReplyVersion2(): Error \n\t (ZDOUBLECONNECTIONCONNECTOR_ONECHOREPLYVERSION2)"},
        {142110, true, "ZDoubleConnectionConnector::OnEchoReplyVersion2(): Error \n\t XML is incorrect. (ZDOUBLECONNECTIONCONNECTOR_ONECHOREPLYVERSION2_MALFORMEDXML)"},
        {142111, false, "ZDoubleConnectionConnector::OnEchoReply(): Error \n\t (ZDOUBLECONNECTIONCONNECTOR_ONECHOREPLY)"},
        {142112, true, "ZDoubleConnectionConnector::OnEchoReply(): Error \n\t The EchoReply message contains an incorrect XML. (ZDOUBLECONNECTIONCONNECTOR_ONECHOREPLY_MALFORMEDECHOREPLY)"},
        {142113, true, "ZDoubleConnectionConnector::OnEchoReply(): Error \n\t The version of the EchoReply is not supported. (ZDOUBLECONNECTIONCONNECTOR_ONECHOREPLY_UNSUPPORTEDVERSION)"},
        {142114, false, "ZDoubleConnectionConnector::AddRoute(): Error \n\t (ZDOUBLECONNECTIONCONNECTOR_ADDROUTE)"},
        {142115, true, "ZDoubleConnectionConnector::OnEchoReply(): Error \n\t The serial number of the EchoReply does not match the serial number from the scan message.. (ZDOUBLECONNECTIONCONNECTOR_ONECHOREPLY_INVALIDSERIALNUMBER)"},
        {142116, true, "ZDoubleConnectionConnector::AddRoute(): Error \n\t The router helper service does not answer. Start it, or switch the setting RouterHelperEnabled off when this machine needs no routes. (ZDOUBLECONNECTIONCONNECTOR_ADDROUTE_NOROUTERHELPER)"},
    };
    return kTexts;
}
