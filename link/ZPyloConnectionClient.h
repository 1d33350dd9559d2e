#pragma once
// The link to one controller service: runs the discovery until a service is
// connected, holds the command and data connections, sends every request of
// the Pylo message set and waits for the service's acknowledgment, and hands
// what the service sends to its owner (PyloConnectionOwner).
//
//   ZPyloConnectionClient client(&owner, 0);
//   if (client.ConnectToServer("127.0.0.1", "255.255.255.255", &found, "0.0.0.0", "255.255.255.255") != 0) ...
//   client.QueueInputActionArm(handle, requestId);   // returns once acknowledged
//   for (;;) client.HandleEvents();                  // results, cycles, events reach the owner
//
// Its connection state is one of three state objects (Idle, Connecting,
// Connected; ZPyloConnectionClientState.h). Requests need Connected (134422
// otherwise, nothing sent); each waits up to the reply time-out for the
// acknowledgment. Every message that arrives meanwhile acts at once, except
// a feedback text (a press of the probe's buttons): that is held, and acts
// in the next pass of HandleEvents, after the cycles sent before it.
// A failing request leaves the state as it was; only VerifyConnection,
// HandleEvents (connection lost, or the service's disconnect) and a failed
// ConnectToServer fall back to Idle.
//
// No thread or lock of its own: everything runs on the thread that calls it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "link/ZDoubleConnectionConnector.h"
#include "link/ZPyloConnector.h"
#include "net/ZMessageEventHandler.h"

class PyloConnectionOwner;
struct PyloCompressedText;
class ZCoreEvent;
class ZMessage;
class ZNetObject;
class ZPyloConnectionClientState;
class ZValue;

enum : int {
    ZPYLOCONNECTIONCLIENT_CHANGESTATE = 134400,
    ZPYLOCONNECTIONCLIENT_HANDLEEVENTS = 134401,
    ZPYLOCONNECTIONCLIENT_CONNECTTOSERVER = 134404,
    ZPYLOCONNECTIONCLIENT_CONNECTTOSERVER_ALREADYCONNECTED = 134405,
    ZPYLOCONNECTIONCLIENT_VERIFYCONNECTION = 134406,
    ZPYLOCONNECTIONCLIENT_VERIFYCONNECTION_NOCONNECTION = 134407,
    ZPYLOCONNECTIONCLIENT_DISCONNECTFROMSERVER = 134408,
    ZPYLOCONNECTIONCLIENT_WAITFORREPLYONCONFIGCONNECTION = 134409,
    ZPYLOCONNECTIONCLIENT_WAITFORREPLYONCONFIGCONNECTION_TIMEOUT = 134410,
    ZPYLOCONNECTIONCLIENT_REACTTOEVENT = 134411,
    ZPYLOCONNECTIONCLIENT_SUBSCRIBETONOTIFICATIONS = 134413,
    ZPYLOCONNECTIONCLIENT_EMITMESSAGE = 134414,
    ZPYLOCONNECTIONCLIENT_QUEUEACTION = 134415,
    ZPYLOCONNECTIONCLIENT_JOINMEASUREMENTRUN = 134416,
    ZPYLOCONNECTIONCLIENT_SUBSCRIBETOOUTPUTCHANNELGROUP = 134417,
    ZPYLOCONNECTIONCLIENT_UNSUBSCRIBEFROMOUTPUTCHANNELGROUP = 134418,
    ZPYLOCONNECTIONCLIENT_SUBSCRIBETOFEEDBACKCHANNEL = 134419,
    ZPYLOCONNECTIONCLIENT_UNSUBSCRIBEFROMFEEDBACKCHANNEL = 134420,
    ZPYLOCONNECTIONCLIENT_DUMPCORELOGS = 134421,
    ZPYLOCONNECTIONCLIENT_NOTCONNECTED = 134422,
    ZPYLOCONNECTIONCLIENT_NOTCONNECTING = 134423,
    ZPYLOCONNECTIONCLIENT_NEGOTIATECONNECTION = 134424,
    ZPYLOCONNECTIONCLIENT_ONCONNECTIONESTABLISHED = 134425,
    ZPYLOCONNECTIONCLIENT_CONNECTTOSERVER_TIMEOUT = 134426,
    ZPYLOCONNECTIONCLIENT_QUEUEGLOBALACTIONINITIALISE_SETUPTOOLARGE = 134427,
};

class ZPyloConnectionClient : public ZPyloConnectorClient {
public:
    enum State : int { IDLE = 0, CONNECTING = 1, CONNECTED = 2 };

    struct Options {
        uint32_t eventBudgetMs = 0;          // per pass on the command connection; 0: until none is pending
        uint32_t connectTimeoutMs = 5000;    // ConnectToServer gives up after this
        uint32_t connectStepMs = 100;        // sleep between two discovery steps
        int32_t replyTimeoutMs = 5000;       // longest wait for an acknowledgment
        ZDoubleConnectionConnector::Options connector;   // its clock is the client's too
    };

    // owner outlives the client.
    ZPyloConnectionClient(PyloConnectionOwner* owner, uint32_t eventBudgetMs);
    ZPyloConnectionClient(PyloConnectionOwner* owner, Options options);
    ~ZPyloConnectionClient() override;
    ZPyloConnectionClient(const ZPyloConnectionClient&) = delete;
    ZPyloConnectionClient& operator=(const ZPyloConnectionClient&) = delete;

    State GetState() const { return m_state; }
    uint16_t GetPyloState() const { return m_pyloState; }
    // Absent while not connected.
    ZNetObject* GetCommandConnection() const { return m_commandConnection.get(); }
    ZNetObject* GetDataConnection() const { return m_dataConnection.get(); }
    const std::string& GetServiceAddress() const { return m_serviceAddress; }
    const Options& GetOptions() const { return m_options; }
    PyloConnectionOwner* GetOwner() const { return m_owner; }
    // Either connection reports itself lost.
    bool IsConnectionLost() const;

    // Searches until a service in (address, mask) and not in (excluded
    // address, excluded mask) is connected, for at most the connect time-out:
    // 134405 when not Idle; 134426 (back to Idle) when none was found.
    [[nodiscard]] int ConnectToServer(const std::string& networkAddress, const std::string& networkMask,
                                      std::string* foundAddress, const std::string& excludedAddress,
                                      const std::string& excludedMask);
    // The same search in steps, for a caller that must not wait in it (the
    // worker's cycle): Begin starts it (134405 when not Idle); each Continue
    // does one pass of the search without sleeping and sets connected once a
    // service is connected; 134426 (back to Idle) when the connect time-out
    // has passed since Begin without one, 134404 (back to Idle) when a pass failed.
    [[nodiscard]] int BeginConnectToServer(const std::string& networkAddress, const std::string& networkMask,
                                           const std::string& excludedAddress, const std::string& excludedMask);
    [[nodiscard]] int ContinueConnectToServer(bool& connected, std::string* foundAddress);
    // A ping and its acknowledgment; a failure falls back to Idle (134406).
    [[nodiscard]] int VerifyConnection();
    // Sends the disconnect message (not waiting) and falls back to Idle.
    [[nodiscard]] int DisconnectFromServer();
    // One pass of the current state's event handling.
    [[nodiscard]] int HandleEvents();
    // Sleeps in poll on both connections until either has something to read
    // (or has closed) or the time has passed; returns at once when a
    // connection's transport is closed, and soon when bytes that no pass has
    // handled wait in a connection's buffer, and at once when messages held
    // during a request's wait are still to act. False when there is nothing to
    // wait on (not connected): the caller then measures the time itself.
    [[nodiscard]] bool WaitForTraffic(int timeoutMs);
    [[nodiscard]] int ChangeState(State target);
    // Lets a received message act on the client; 134411 above its failure.
    [[nodiscard]] int ReactToEvent(ZMessage* message);
    // A feedback text, the user's press, waits while a request awaits its
    // acknowledgment: it belongs after the cycles that the service sent
    // before it on the data connection, which only a pass takes in.
    bool HoldsWhileAwaitingReply(const ZMessage& message) const;

    // Notes how much has come on each connection at this moment, when the
    // command connection has brought something since the last note: the
    // client's thread calls it every millisecond or so while it waits on
    // something else (a companion's acknowledgement), so that a press that
    // comes meanwhile is later taken after the cycles that came before it
    // and before those that came after it. Cheap: two queries of the
    // transports, no read.
    void NoteArrivals() const;
    // The place in the data stream up to which cycles had come when the
    // next message of the command connection still to act had come (the
    // oldest held one, else the next unread one): the first note at or past
    // its end; ZNetObject::kUnknownPlace without one. Notes before it are
    // dropped.
    uint64_t DataPlaceBeforeNextCommand() const;

    // ZPyloConnectorClient
    bool IsSuitable(const std::string& address) override;
    [[nodiscard]] int OnConnectionEstablished(const std::string& address, std::unique_ptr<ZNetObject> command,
                                              std::unique_ptr<ZNetObject> data) override;

    // Requests; each waits for its acknowledgment.
    [[nodiscard]] int SubscribeToNotifications(uint32_t subscribe, uint16_t parameter);
    [[nodiscard]] int SubscribeToOutputChannelGroup(uint16_t handle, uint32_t group);
    [[nodiscard]] int UnsubscribeFromOutputChannelGroup(uint16_t handle, uint32_t group);
    [[nodiscard]] int SubscribeToFeedbackChannel(uint16_t handle, uint32_t channel);
    [[nodiscard]] int UnsubscribeFromFeedbackChannel(uint16_t handle, uint32_t channel);
    [[nodiscard]] int EmitMessage(uint16_t handle, const std::string& text);
    [[nodiscard]] int QueueGlobalActionEnumerate(uint16_t requestId);
    [[nodiscard]] int QueueGlobalActionDescribe(uint16_t requestId);
    // 134427, nothing sent, when the compressed set-up does not fit one frame
    // of the command connection (Options::connector.primaryBufferSize); the
    // error names both sizes.
    [[nodiscard]] int QueueGlobalActionInitialise(const std::string& setup, uint16_t requestId);
    // The same with the set-up compressed already (PyloCompressedText::CompressBlock).
    [[nodiscard]] int QueueGlobalActionInitialise(const PyloCompressedText& setup, uint16_t requestId);
    [[nodiscard]] int QueueGlobalActionResume(uint16_t requestId);
    [[nodiscard]] int QueueGlobalActionDisable(uint16_t requestId);
    [[nodiscard]] int QueueGlobalActionShutdown(uint16_t requestId);
    [[nodiscard]] int QueueGlobalActionKill(uint16_t requestId);
    [[nodiscard]] int QueueGlobalActionRemoteUpdate(uint16_t requestId, const std::string& deviceId,
                                                    const std::string& serialNumber, const std::string& parameters);
    [[nodiscard]] int JoinMeasurementRun(uint16_t requestId);
    [[nodiscard]] int QueueInputActionArm(uint16_t handle, uint16_t requestId);
    [[nodiscard]] int QueueInputActionStart(uint16_t handle, uint16_t requestId);
    [[nodiscard]] int QueueInputActionSample(uint16_t handle, uint16_t requestId);
    [[nodiscard]] int QueueInputActionStop(uint16_t handle, uint16_t requestId);
    [[nodiscard]] int QueueInputActionDisarm(uint16_t handle, uint16_t requestId);
    [[nodiscard]] int QueueOutputActionStart(uint16_t handle, uint16_t argument, const std::string& text,
                                             uint16_t requestId);
    [[nodiscard]] int QueueOutputActionSample(uint16_t handle, uint16_t argument, const std::string& text,
                                              uint16_t requestId);
    [[nodiscard]] int QueueOutputActionStop(uint16_t handle, uint16_t argument, const std::string& text,
                                            uint16_t requestId);
    // Sent whatever the state, without waiting.
    [[nodiscard]] int DumpCoreLogs(const std::string& text);

    // Reactions of the service's messages; all but the first hand their values
    // to the owner and return its result.
    [[nodiscard]] int OnDisconnectMessage();
    [[nodiscard]] int OnCoreStateChangeMessage(uint16_t state);
    [[nodiscard]] int OnEventNotificationMessage(ZCoreEvent& event);
    [[nodiscard]] int OnResultMessage(uint16_t requestId, int resultCode);
    [[nodiscard]] int OnResultStringMessage(uint16_t requestId, int resultCode, const std::string& document);
    [[nodiscard]] int OnCycleMessage(uint16_t handle, uint32_t group, std::span<const std::unique_ptr<ZValue>> values);
    [[nodiscard]] int OnFeedbackMessage(uint16_t handle, uint32_t channel, const std::string& text);
    [[nodiscard]] int OnGrantMeasurementHandleMessage(uint16_t handle);
    [[nodiscard]] int OnRevokeMeasurementHandleMessage(uint16_t handle);

    // For the states: the command connection's message handler (absent while
    // not connected), and closing both connections. A close made by a handler
    // while a pass or a request's wait of this client is still running further
    // up the stack shuts the transports at once but keeps the objects until
    // the outermost of them has returned, for that wait still runs in them.
    ZMessageEventHandler<ZPyloConnectionClient>* GetMessageEventHandler() const { return m_handler.get(); }
    void CloseConnections();
    uint32_t GetEventBudgetMs() const { return m_options.eventBudgetMs; }
    const Clock& GetClock() const { return m_options.connector.clock; }

private:
    // Marks the client busy for a pass or a wait (see CloseConnections).
    class InUse;
    // What a close inside a pass or a wait has taken away.
    struct Retired {
        std::unique_ptr<ZNetObject> commandConnection;
        std::unique_ptr<ZNetObject> dataConnection;
        std::unique_ptr<ZMessageEventHandler<ZPyloConnectionClient>> handler;   // freed before the connections
    };

    // Sends a request and waits for its acknowledgment; failureCode above a failure.
    [[nodiscard]] int Request(ZMessage& message, int point, int failureCode);
    ZPyloConnectionClientState* StateObject(State state) const;

    Options m_options;
    State m_state = IDLE;
    std::unique_ptr<ZPyloConnectionClientState> m_states[3];
    PyloConnectionOwner* m_owner;            // outlives the client
    bool m_disconnectRequested = false;
    uint32_t m_handlingDepth = 0;
    std::unique_ptr<ZNetObject> m_commandConnection;
    std::unique_ptr<ZMessageEventHandler<ZPyloConnectionClient>> m_handler;   // uses m_commandConnection
    std::unique_ptr<ZNetObject> m_dataConnection;
    uint32_t m_inUseDepth = 0;
    std::vector<Retired> m_retired;          // freed when m_inUseDepth is back at 0
    std::string m_serviceAddress;
    Clock::TimePoint m_connectStart{};   // when the running search began
    std::string m_networkMask;
    std::string m_excludedAddress;
    std::string m_excludedMask;
    uint16_t m_pyloState = 6;
    // NoteArrivals: the command stream's arrived place and the data stream's
    // at one moment, oldest first, for the connections of the moment (cleared
    // when a pair is established).
    struct ArrivalNote {
        uint64_t command;
        uint64_t data;
    };
    static constexpr size_t kMaxArrivalNotes = 1024;
    mutable std::deque<ArrivalNote> m_arrivalNotes;
};
