#pragma once
// The three connection states of the connection client: Idle (nothing to
// do), Connecting (one discovery step per pass; owns the connector) and
// Connected (takes in what the service sends). Each state decides which
// changes it allows and what leaving it tears down:
//
//   current \ target   Idle                  Connecting            Connected
//   Idle               allowed               allowed               refused (134500)
//   Connecting         connector closed      allowed               allowed
//   Connected          connections closed    connections closed    allowed
//
// The client's ChangeState asks the target's TransitionFrom with the current
// state, which calls the current state's TransitionTo for the target's kind
// (double dispatch). The states live as long as the client and run on its
// thread.

#include <memory>

#include "link/ZPyloConnector.h"
#include "net/ZMessage.h"

class ZPyloConnectionClient;
class ZPyloConnectionClientStateIdle;
class ZPyloConnectionClientStateConnecting;
class ZPyloConnectionClientStateConnected;

enum : int {
    ZPYLOCONNECTIONCLIENTSTATE_ILLEGALTRANSITION = 134500,
    ZPYLOCONNECTIONCLIENTSTATE_OPENCONFIGURATIONCONNECTION = 134501,
    ZPYLOCONNECTIONCLIENTSTATE_OPENCLIENTSERVERCONNECTION = 134502,
    ZPYLOCONNECTIONCLIENTSTATE_REACTTOALLPENDINGEVENTSONCLIENTSERVERCONNECTION = 134503,
    ZPYLOCONNECTIONCLIENTSTATECONNECTING_HANDLEEVENTS = 134700,
    ZPYLOCONNECTIONCLIENTSTATECONNECTED_HANDLEEVENTS = 134800,
};

class ZPyloConnectionClientState {
public:
    // client outlives the state.
    explicit ZPyloConnectionClientState(ZPyloConnectionClient* client) : m_client(client) {}
    virtual ~ZPyloConnectionClientState() = default;
    ZPyloConnectionClientState(const ZPyloConnectionClientState&) = delete;
    ZPyloConnectionClientState& operator=(const ZPyloConnectionClientState&) = delete;

    // One pass of event handling; 0 or an error code.
    [[nodiscard]] virtual int HandleEvents() = 0;
    // Asks current to change to this state.
    [[nodiscard]] virtual int TransitionFrom(ZPyloConnectionClientState& current) = 0;
    // 0 when this state may be left for the target (after tearing down what
    // leaving requires), else 134500.
    [[nodiscard]] virtual int TransitionTo(ZPyloConnectionClientStateConnected& target);
    [[nodiscard]] virtual int TransitionTo(ZPyloConnectionClientStateConnecting& target);
    [[nodiscard]] virtual int TransitionTo(ZPyloConnectionClientStateIdle& target);

protected:
    // The messages waiting on the data connection, then those on the command
    // connection within the client's event budget, each after the data
    // connection has been read since it came in (no further than the place
    // noted for it, ZPyloConnectionClient::NoteArrivals); 134503 above a
    // failure.
    [[nodiscard]] int ReactToAllPendingEventsOnClientServerConnection();
    // The data connection's frames that had come before the next message of
    // the command connection still to act
    // (ZPyloConnectionClient::DataPlaceBeforeNextCommand); 134503 above a
    // failure.
    [[nodiscard]] int ReactToAllPendingEventsOnDataConnection();

    ZPyloConnectionClient* m_client;

private:
    // The last cycle message, which the next cycle is decoded into.
    std::unique_ptr<ZMessage> m_spareCycle;
};

class ZPyloConnectionClientStateIdle : public ZPyloConnectionClientState {
public:
    explicit ZPyloConnectionClientStateIdle(ZPyloConnectionClient* client);
    [[nodiscard]] int HandleEvents() override { return 0; }
    [[nodiscard]] int TransitionFrom(ZPyloConnectionClientState& current) override { return current.TransitionTo(*this); }
    [[nodiscard]] int TransitionTo(ZPyloConnectionClientStateConnecting&) override { return 0; }
    [[nodiscard]] int TransitionTo(ZPyloConnectionClientStateIdle&) override { return 0; }
    using ZPyloConnectionClientState::TransitionTo;
};

class ZPyloConnectionClientStateConnecting : public ZPyloConnectionClientState {
public:
    ZPyloConnectionClientStateConnecting(ZPyloConnectionClient* client, const ZPyloClientInfo& clientInfo,
                                         ZDoubleConnectionConnector::Options options);
    // Opens the connector (a search starts when it is idle) and lets it take
    // one step; a failed step is logged and the search goes on next pass.
    [[nodiscard]] int HandleEvents() override;
    [[nodiscard]] int TransitionFrom(ZPyloConnectionClientState& current) override { return current.TransitionTo(*this); }
    [[nodiscard]] int TransitionTo(ZPyloConnectionClientStateConnected&) override { return 0; }
    [[nodiscard]] int TransitionTo(ZPyloConnectionClientStateConnecting&) override { return 0; }
    [[nodiscard]] int TransitionTo(ZPyloConnectionClientStateIdle&) override;

    ZPyloConnector& GetConnector() { return m_connector; }

private:
    ZPyloConnector m_connector;
};

class ZPyloConnectionClientStateConnected : public ZPyloConnectionClientState {
public:
    explicit ZPyloConnectionClientStateConnected(ZPyloConnectionClient* client);
    [[nodiscard]] int HandleEvents() override;
    [[nodiscard]] int TransitionFrom(ZPyloConnectionClientState& current) override { return current.TransitionTo(*this); }
    [[nodiscard]] int TransitionTo(ZPyloConnectionClientStateConnected&) override { return 0; }
    [[nodiscard]] int TransitionTo(ZPyloConnectionClientStateConnecting&) override;
    [[nodiscard]] int TransitionTo(ZPyloConnectionClientStateIdle&) override;
};
