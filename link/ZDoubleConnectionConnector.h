#pragma once
// The client side of the double connection, as a step machine: it finds a
// service by a UDP scan, checks the service's echo reply (asking the local
// router helper for a route when the service is on another machine), opens
// the primary connection, sends the manifest, waits for the accept, opens the
// secondary connection with the token and hands both connections to its
// subclass. Every Go does at most one step and returns at once; the owner
// polls it.
//
//   class Finder : public ZDoubleConnectionConnector { ... IsSuitable, TransferDoubleConnection ... };
//   Finder finder(options);
//   finder.Open();
//   while (...) finder.Go();        // the subclass receives the connections
//
// Every address, port and time of the search is a setting (Options), with
// the controller service's values as defaults, so that tests run on loopback
// with free ports and a clock they move by hand. A connector and everything
// it owns (the scan socket, the primary connection during the handshake, the
// router helper client) belong to the thread that drives it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "net/ZNetObjectEthernetTCP.h"

class ZMessage;
class ZNetObject;
class ZNetObjectEthernetUDP;
class ZRouterHelperProxy;

enum : int {
    ZDOUBLECONNECTIONCONNECTOR_GO = 142100,
    ZDOUBLECONNECTIONCONNECTOR_GO_METAPROTOCOL = 142101,
    ZDOUBLECONNECTIONCONNECTOR_CHANGESTATE = 142102,
    ZDOUBLECONNECTIONCONNECTOR_CHANGESTATE_BADTRANSITION = 142103,
    ZDOUBLECONNECTIONCONNECTOR_SCAN = 142104,
    ZDOUBLECONNECTIONCONNECTOR_OPENUDPSOCKET = 142105,
    ZDOUBLECONNECTIONCONNECTOR_OPENUDPSOCKET_ALREADYOPEN = 142106,
    ZDOUBLECONNECTIONCONNECTOR_CONNECTPRIMARY = 142107,
    ZDOUBLECONNECTIONCONNECTOR_CONNECTSECONDARY = 142108,
    ZDOUBLECONNECTIONCONNECTOR_ONECHOREPLYVERSION2 = 142109,
    ZDOUBLECONNECTIONCONNECTOR_ONECHOREPLYVERSION2_MALFORMEDXML = 142110,
    ZDOUBLECONNECTIONCONNECTOR_ONECHOREPLY = 142111,
    ZDOUBLECONNECTIONCONNECTOR_ONECHOREPLY_MALFORMEDECHOREPLY = 142112,
    ZDOUBLECONNECTIONCONNECTOR_ONECHOREPLY_UNSUPPORTEDVERSION = 142113,
    ZDOUBLECONNECTIONCONNECTOR_ADDROUTE = 142114,
    ZDOUBLECONNECTIONCONNECTOR_ONECHOREPLY_INVALIDSERIALNUMBER = 142115,
    // Ours: the router helper is switched on but its service did not take the request.
    ZDOUBLECONNECTIONCONNECTOR_ADDROUTE_NOROUTERHELPER = 142116,
};


class ZDoubleConnectionConnector {
public:
    enum State : int { IDLE = 0, OPENING = 1, SCANNING = 2, CONNECTINGPRIMARY = 3, CONNECTINGSECONDARY = 4 };

    static constexpr uint32_t kHandshakeVersion = 2;

    struct Options {
        std::string scanAddress = "225.0.0.39";   // where echo requests go
        uint32_t scanPort = 10002;
        std::string replyGroup = "225.0.0.40";    // joined before each scan; empty: none
        uint32_t primaryPort = 50020;
        uint32_t secondaryPort = 50021;
        uint32_t openingHoldOffMs = 3218;         // least time between two departures from OPENING
        uint32_t scanPeriodMs = 3013;             // from one echo request to the next
        uint32_t acceptTimeoutMs = 1092;          // longest wait for the accept
        uint32_t scanBufferSize = 256;
        uint32_t primaryBufferSize = 40000;
        uint32_t secondarySendBufferSize = 65535;
        uint32_t secondaryReceiveBufferSize = 65535;
        uint32_t primaryReceiveTimeoutMs = 1000;
        uint32_t primarySendTimeoutMs = 1000;
        uint32_t secondaryReceiveTimeoutMs = 1000;
        uint32_t secondarySendTimeoutMs = 1000;
        // A service on another machine needs a route through the local router
        // helper service. Off: no route is asked for (a logged note says so).
        // The program takes these from its installation's settings
        // (RouterHelperEnabled, RouterHelperAddress, RouterHelperPort).
        bool routerHelperEnabled = true;
        std::string routerHelperAddress = "127.0.0.1";
        uint16_t routerHelperPort = 22022;
        int32_t routerHelperReplyTimeoutMs = 2003;
        Clock clock;
        // This machine's addresses (a service at one of them needs no route);
        // empty: the interfaces' addresses. Tests give a list of their own.
        std::function<int(std::vector<std::string>&)> localAddresses;
    };

    // scanMessage: sent by every scan; the subclass owns it and it outlives
    // the connector.
    ZDoubleConnectionConnector(ZMessage* scanMessage, Options options);
    virtual ~ZDoubleConnectionConnector();
    ZDoubleConnectionConnector(const ZDoubleConnectionConnector&) = delete;
    ZDoubleConnectionConnector& operator=(const ZDoubleConnectionConnector&) = delete;

    // In IDLE starts a search (OPENING); elsewhere nothing. 0 or the change's code.
    [[nodiscard]] int Open();
    // Close when not IDLE, then OPENING.
    [[nodiscard]] int Restart();
    // Back to IDLE, closing every socket; a failure is logged and returned.
    [[nodiscard]] int Close();
    // One step; 0 or an error code, the connector left where the next Go retries.
    [[nodiscard]] int Go();

    State GetState() const { return m_state; }
    const Options& GetOptions() const { return m_options; }
    // The scan socket's local port, 0 without one (tests aim replies at it).
    uint16_t GetScanPort() const;
    // Whether a primary or secondary connect is under way.
    bool IsConnecting() const { return m_connecting != nullptr; }

    // Called by the echo reply when it reacts to the connector.
    [[nodiscard]] int OnEchoReply(uint16_t replyReference, const std::string& replyText);

protected:
    // Whether the service that answered from this dotted address is wanted;
    // when it is, the three values of the manifest. 0 or an error code.
    [[nodiscard]] virtual int IsSuitable(const std::string& address, bool& suitable, uint32_t& protocolVersion,
                           std::string& protocolRevision, std::string& description) = 0;
    // Takes both connections over (out of the pointers); 0 or an error code.
    [[nodiscard]] virtual int TransferDoubleConnection(const std::string& address, const std::string& acceptorDescription,
                                         std::unique_ptr<ZNetObject>& primary,
                                         std::unique_ptr<ZNetObject>& secondary) = 0;
    // The acceptor refused; the default logs the code as dismissed and returns 0.
    [[nodiscard]] virtual int OnConnectionRefused(int code, const std::string& acceptorDescription);

    [[nodiscard]] int ChangeState(State target);
    // Asks the router helper to reach the configuration address through the
    // interface that has the remote address; with the helper off, notes in the
    // log that no route was asked for and returns 0. When the helper is on and
    // its service does not answer: 142116, which names the setting that
    // switches it off, then 142114; when the service answers with its own
    // error, or the request fails otherwise: the helper's tree, then 142114.
    [[nodiscard]] int AddRoute(const std::string& configAddress, const std::string& remoteAddress);
    // A version-2 echo reply from configAddress: a route, unless the service
    // runs on this machine.
    [[nodiscard]] int OnEchoReplyVersion2(const std::string& configAddress, uint16_t configPort, uint16_t replyReference,
                            const std::string& replyText);

private:
    [[nodiscard]] int GoOpening();
    [[nodiscard]] int GoScanning();
    [[nodiscard]] int GoConnectingPrimary();
    [[nodiscard]] int GoConnectingSecondary();
    [[nodiscard]] int OpenUDPSocket();
    void CloseUDPSocket();
    [[nodiscard]] int Scan();
    int GetEchoReplyVersion(const std::string& replyText);
    [[nodiscard]] int OnEchoReplyVersion1();
    [[nodiscard]] int ConnectPrimary();
    [[nodiscard]] int ConnectSecondary();
    [[nodiscard]] int StepConnect(uint32_t port, const TcpConnectionOptions& options, bool& connected);
    TcpConnectionOptions PrimaryOptions() const;
    TcpConnectionOptions SecondaryOptions() const;

    State m_state = IDLE;
    Options m_options;
    ZMessage* m_scanMessage;                          // the subclass's
    std::unique_ptr<ZNetObjectEthernetUDP> m_scan;    // from SCANNING until the scan states are left
    Clock::TimePoint m_openingStart;
    Clock::TimePoint m_scanStart;
    Clock::TimePoint m_acceptStart;
    std::unique_ptr<ZNetObjectEthernetTCP> m_primary; // while CONNECTINGSECONDARY
    // The connect under way: the primary's in CONNECTINGPRIMARY, the
    // secondary's in CONNECTINGSECONDARY; it runs across steps, timed on the
    // clock, so that no step waits for the service.
    std::unique_ptr<ZNetObjectEthernetTCP> m_connecting;
    Clock::TimePoint m_connectStart;
    int m_primaryAttempts = 0;
    // What the handshake sends once its connection is made.
    uint32_t m_protocolVersion = 0;
    std::string m_protocolRevision;
    std::string m_description;
    uint16_t m_token = 0;
    std::string m_acceptorDescription;
    std::string m_serviceAddress;                      // sender of the reply being followed
    uint16_t m_servicePort = 0;
    std::unique_ptr<ZRouterHelperProxy> m_routerHelper;
};
