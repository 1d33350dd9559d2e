#pragma once
// The UDP service through which remote-control clients find the program:
// it answers echo requests (an empty reply for version 1, for version 2 a
// reply that tells the requester the address it was seen under) and, when
// the installation allows it, passes a client's route request to the local
// router helper service.
//
//   ZZNetworkStateMachine machine("VORN", std::make_unique<VornConfiguration>(options, clock),
//                                 options.reopenIntervalMs, options.reopenIntervalMs, [] {}, clock);
//   machine.Start();
//   for (;;) { if (machine.Go() != 0) ...; }   // once per pass of the server
//
// The state machine opens the socket, reopens it after a failure and at
// regular intervals, and hands every pass to ReactToAllPendingEvents: every
// waiting datagram is read in one pass; one that is no frame, no echo
// message, or carries a text that cannot be read is dropped with a log
// record and the pass goes on with the next. Requests of one requester
// (address and port) within a pass are answered once, for the last one; a
// reply that cannot be sent fails the pass. Everything runs on the thread of
// the remote-control server.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/Clock.h"
#include "net/ZNetworkConnection.h"

class ZMessage;
class ZNetObjectEthernetUDP;
class ZRouterHelperBase;

enum : int {
    VORNCONFIGURATION_REACTTOEVENT = 153400,
    VORNCONFIGURATION_ERROR_REACTTOALLPENDINGEVENTS = 153402,
    VORNCONFIGURATION_TESTNETWORKCONNECTION = 153403,
    VORNCONFIGURATION_HANDLECONNECTIONRESET = 153404,
    VORNCONFIGURATION_OPENSOCKETS_ALREADYOPEN = 153406,
    VORNCONFIGURATION_OPENSOCKETS_CONFIGCONNECTION_NOK = 153407,
    VORNCONFIGURATION_REACTTOALLPENDINGEVENTS_NOCONNECTION = 153408,
    VORNCONFIGURATION_ECHOREQUEST_VERSION = 153409,
    VORNCONFIGURATION_ECHOROUTE_VERSION = 153411,
    VORNCONFIGURATION_ECHOROUTE_NOTVERSION2 = 153413,
    VORNCONFIGURATION_ECHOROUTE_ADDRESSES = 153416,
    VORNCONFIGURATION_HANDLECLIENTREQUESTS = 153418,
    VORNCONFIGURATION_ADDROUTE = 153419,
    VORNCONFIGURATION_ECHOROUTE_NOTALLOWED = 153421,
};

struct ConfigurationServiceOptions {
    uint16_t port = 10006;                       // 0: the system chooses (tests)
    std::string localAddress;                    // empty: every local address
    std::string multicastGroup = "225.0.0.39";   // joined on every interface; empty: none
    // Where version-2 replies go (with the requester's port); empty: to the
    // requester itself.
    std::string replyGroup = "225.0.0.40";
    // Route requests change the machine's routing table: off unless the
    // installation allows them.
    bool allowRouteRequests = false;
    // The state machine's connect and network-test periods: the first opening
    // comes this long after the start, a failed one is tried again this long
    // after, and the socket is reopened this often.
    uint32_t reopenIntervalMs = 3107;
    uint32_t maximumFrameBytes = 1000;
};

class VornConfiguration : public ZNetworkConnection {
public:
    static constexpr int kClassNumber = 1534;

    // router: where route requests go (null: none can be carried out).
    explicit VornConfiguration(ConfigurationServiceOptions options, Clock clock = {},
                               std::unique_ptr<ZRouterHelperBase> router = nullptr);
    ~VornConfiguration() override;
    VornConfiguration(const VornConfiguration&) = delete;
    VornConfiguration& operator=(const VornConfiguration&) = delete;

    // Nothing to prepare: 0.
    [[nodiscard]] int Initialise(const std::string& name) override;
    // 153406 when open already; 153407 when the socket cannot be bound or the
    // group not joined.
    [[nodiscard]] int OpenSockets() override;
    // The queued requests stay for the next opening.
    void CloseSockets() override;
    // Close and open again at once (153403 when the opening fails).
    [[nodiscard]] int TestNetworkConnection() override;
    bool IsConnectionBroken() override;
    // Close and open again at once (153404 when the opening fails); nothing
    // waits on the server's thread, whatever delay is allowed.
    [[nodiscard]] int HandleConnectionReset(uint32_t delayMs) override;
    // Reads every waiting datagram and answers the queued requests. 153408
    // without a socket; 153402 above the failure of a reply that could not be
    // sent. Dropped datagrams are no failure.
    [[nodiscard]] int ReactToAllPendingEvents() override;

    bool IsOpen() const { return m_connection != nullptr; }
    // The bound port; 0 while closed.
    uint16_t GetLocalPort() const;

    // The messages' reactions: queue an echo request for the requester; carry
    // out a route request.
    [[nodiscard]] int OnEchoRequest(const std::string& address, uint32_t port, uint16_t sequenceNumber,
                                    const std::string& text);
    [[nodiscard]] int OnEchoRoute(const std::string& text);

    // The version of a request text: 1 for an empty text, else the decimal
    // value of the root's child "Version" (0 when it cannot be read).
    static int GetRequestVersion(const std::string& text);
    // Four decimal numbers 0..255 without leading zeros, joined by dots.
    static bool IsDottedIpv4(const std::string& text);

private:
    [[nodiscard]] int ReactToEvent(ZMessage& message);
    [[nodiscard]] int HandleClientRequests();

    ConfigurationServiceOptions m_options;
    Clock m_clock;
    std::unique_ptr<ZRouterHelperBase> m_router;
    std::unique_ptr<ZNetObjectEthernetUDP> m_connection;
    // requester (address, port) -> (request sequence number, version)
    std::map<std::pair<std::string, uint32_t>, std::pair<uint16_t, int>> m_pending;
};
