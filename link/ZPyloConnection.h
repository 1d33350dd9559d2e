#pragma once
// The asynchronous client interface of the controller link. It owns the
// connection client, numbers every request that the service answers with a
// result or a result document, keeps the request with the handler that wants
// the answer and hands the answer over when it comes, keeps the measurement
// handle that the service granted, renews the caller's notification
// subscription on every connection, and keeps the registries of the
// state-change, event, cycle and feedback handlers that notifications reach.
//
//   ZPyloConnection connection(2600, "Vorn", "3.1.0", 0, 0);
//   connection.ConnectToPylo("127.0.0.1", "255.255.255.255", &found, "0.0.0.0", "255.255.255.255");
//   connection.QueueDescribe(&documentHandler);        // returns once acknowledged
//   while (...) connection.HandleEvents();            // the answer reaches documentHandler
//
// It never waits for an answer itself; ZSynchronousPyloConnection builds the
// blocking calls on HandleEvents. Answers and notifications are delivered in
// HandleEvents and inside every request while the client waits for its
// acknowledgement. No thread and no lock: everything runs on the owner's
// thread. Handlers are borrowed and must unregister before they die; a
// request's handler must outlive its answer or be abandoned (AbandonRequest).
//
// Every operation that can fail returns 0 or one of the codes below after
// recording it in the calling thread's error tree.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "link/PyloConnectionOwner.h"
#include "link/ZPyloClientInfo.h"
#include "link/ZPyloConnectionClient.h"
#include "link/ZPyloMeasurementHandle.h"

class ZCoreEvent;
class ZValue;
struct PyloCompressedText;

enum : int {
    ZPYLOCONNECTION_HANDLEEVENTS = 134900,
    ZPYLOCONNECTION_CONNECTTOPYLO = 134902,
    ZPYLOCONNECTION_DISCONNECTFROMPYLO = 134903,
    ZPYLOCONNECTION_REGISTERSTATECHANGEHANDLER_ALREADYREGISTERED = 134904,
    ZPYLOCONNECTION_UNREGISTERSTATECHANGEHANDLER_NOTFOUND = 134905,
    ZPYLOCONNECTION_REGISTEREVENTNOTIFICATIONHANDLER_ALREADYREGISTERED = 134906,
    ZPYLOCONNECTION_UNREGISTEREVENTNOTIFICATIONHANDLER_NOTFOUND = 134907,
    ZPYLOCONNECTION_REGISTERFEEDBACKMESSAGEHANDLER_ALREADYREGISTERED = 134908,
    ZPYLOCONNECTION_UNREGISTERFEEDBACKMESSAGEHANDLER_NOTFOUND = 134909,
    ZPYLOCONNECTION_REGISTERCYCLEHANDLER_ALREADYREGISTERED = 134910,
    ZPYLOCONNECTION_UNREGISTERCYCLEHANDLER_NOTFOUND = 134911,
    ZPYLOCONNECTION_SUBSCRIBETONOTIFICATIONS = 134912,
    ZPYLOCONNECTION_QUEUEENUMERATE = 134913,
    ZPYLOCONNECTION_QUEUEDESCRIBE = 134914,
    ZPYLOCONNECTION_QUEUEINITIALISE = 134915,
    ZPYLOCONNECTION_QUEUERESUME = 134916,
    ZPYLOCONNECTION_QUEUEDISABLE = 134917,
    ZPYLOCONNECTION_QUEUESHUTDOWN = 134918,
    ZPYLOCONNECTION_QUEUEINPUTARM = 134919,
    ZPYLOCONNECTION_QUEUEINPUTSTART = 134920,
    ZPYLOCONNECTION_QUEUEINPUTSAMPLE = 134921,
    ZPYLOCONNECTION_QUEUEINPUTSTOP = 134922,
    ZPYLOCONNECTION_QUEUEINPUTDISARM = 134923,
    ZPYLOCONNECTION_QUEUEOUTPUTSTART = 134924,
    ZPYLOCONNECTION_QUEUEOUTPUTSAMPLE = 134925,
    ZPYLOCONNECTION_QUEUEOUTPUTSTOP = 134926,
    ZPYLOCONNECTION_ONRESULT_NOPENDINGREQUESTS = 134927,
    ZPYLOCONNECTION_ONRESULT_UNEXPECTED = 134928,
    ZPYLOCONNECTION_ONRESULTDOCUMENT_NOPENDINGREQUESTS = 134929,
    ZPYLOCONNECTION_ONRESULTDOCUMENT_UNEXPECTED = 134930,
    ZPYLOCONNECTION_JOINCURRENTMEASUREMENTRUN = 134931,
    ZPYLOCONNECTION_JOINCURRENTMEASUREMENTRUN_ALREADYJOINED = 134932,
    ZPYLOCONNECTION_EMITMESSAGE = 134933,
    ZPYLOCONNECTION_CREATEMEASUREMENTHANDLE_NOMEASUREMENT = 134934,
    ZPYLOCONNECTION_SUBSCRIBETOOUTPUTCHANNELGROUP = 134935,
    ZPYLOCONNECTION_UNSUBSCRIBEFROMOUTPUTCHANNELGROUP = 134936,
    ZPYLOCONNECTION_SUBSCRIBETOFEEDBACKCHANNEL = 134937,
    ZPYLOCONNECTION_UNSUBSCRIBEFROMFEEDBACKCHANNEL = 134938,
    ZPYLOCONNECTION_DUMPCORELOGS = 134939,
    ZPYLOCONNECTION_QUEUEKILL = 134940,
    PYLOCONNECTION_QUEUEREMOTEUPDATE = 134941,
    ZPYLOCONNECTION_CONNECTTOPYLO_ALREADYCONNECTED = 134942,
};

// The answer to a request answered by a result: 0 for success, else the
// failure code with the service's error tree in the thread's error handler.
class ZResultCallbackHandler {
public:
    virtual ~ZResultCallbackHandler() = default;
    virtual void OnResult(uint32_t errorCode) = 0;
};

// The answer to a request answered by a result document; the text is lent for the call.
class ZResultDocumentCallbackHandler {
public:
    virtual ~ZResultDocumentCallbackHandler() = default;
    virtual void OnResultDocument(uint32_t errorCode, const std::string& document) = 0;
};

class ZStateChangeHandler {
public:
    virtual ~ZStateChangeHandler() = default;
    virtual void OnStateChange(uint32_t state) = 0;
};

class ZEventNotificationHandler {
public:
    virtual ~ZEventNotificationHandler() = default;
    // The event is lent for the call.
    virtual void OnEventNotification(ZCoreEvent* event) = 0;
};

class ZCycleHandler {
public:
    virtual ~ZCycleHandler() = default;
    // One sample of the group; the values are lent for the call (keep copies).
    virtual void OnCycle(uint32_t outputChannelGroup, const std::vector<ZValue*>& values) = 0;
};

class ZFeedbackMessageHandler {
public:
    virtual ~ZFeedbackMessageHandler() = default;
    virtual void OnFeedbackMessage(uint32_t feedbackChannel, const std::string& message) = 0;
};

class ZPyloConnection : public PyloConnectionOwner {
public:
    ZPyloConnection(uint32_t applicationIdentifier, const std::string& applicationDisplayName,
                    const std::string& applicationVersion, uint32_t applicationIntent, uint32_t eventBudgetMs);
    // The same with every setting of the connection client (tests aim it at a
    // service on loopback); options.eventBudgetMs is the fifth argument above.
    ZPyloConnection(uint32_t applicationIdentifier, const std::string& applicationDisplayName,
                    const std::string& applicationVersion, uint32_t applicationIntent,
                    ZPyloConnectionClient::Options options);
    ~ZPyloConnection() override;
    ZPyloConnection(const ZPyloConnection&) = delete;
    ZPyloConnection& operator=(const ZPyloConnection&) = delete;

    // Connection. ConnectToPylo forgets the run and every pending request
    // first, then renews the notification subscription.
    [[nodiscard]] int ConnectToPylo(const std::string& address, const std::string& mask,
                                    std::string* connectedAddress, const std::string& excludedAddress,
                                    const std::string& excludedMask);
    // The same in steps that never wait (the client's Begin and Continue):
    // connected is set on the pass that connected, after the subscription.
    [[nodiscard]] int BeginConnectToPylo(const std::string& address, const std::string& mask,
                                         const std::string& excludedAddress, const std::string& excludedMask);
    [[nodiscard]] int ContinueConnectToPylo(bool& connected, std::string* connectedAddress);
    [[nodiscard]] int DisconnectFromPylo();
    // The client's ping, its code unchanged.
    [[nodiscard]] int VerifyConnection();
    uint32_t GetPyloState() const;
    bool IsConnectionLost() const;
    // One pass: merge registrations, let the client read, clean up.
    [[nodiscard]] int HandleEvents();
    [[nodiscard]] int SubscribeToNotifications(bool subscribe, uint32_t parameter);

    // Numbered requests: each returns once the service has acknowledged it;
    // the handler (may be null) hears the answer later. requestId (may be
    // null) receives the id given to this request before it is sent, also
    // when the send fails: a handler that makes requests of its own while
    // this one waits for its acknowledgement moves GetLastRequestId on.
    [[nodiscard]] int QueueEnumerate(ZResultDocumentCallbackHandler* handler, uint16_t* requestId = nullptr);
    [[nodiscard]] int QueueDescribe(ZResultDocumentCallbackHandler* handler, uint16_t* requestId = nullptr);
    [[nodiscard]] int QueueInitialise(const std::string& setup, ZResultDocumentCallbackHandler* handler,
                                      uint16_t* requestId = nullptr);
    // The same with the set-up compressed already (PyloCompressedText::CompressBlock).
    [[nodiscard]] int QueueInitialise(const PyloCompressedText& setup, ZResultDocumentCallbackHandler* handler,
                                      uint16_t* requestId = nullptr);
    [[nodiscard]] int QueueResume(ZResultCallbackHandler* handler, uint16_t* requestId = nullptr);
    [[nodiscard]] int QueueDisable(ZResultCallbackHandler* handler, uint16_t* requestId = nullptr);
    [[nodiscard]] int QueueShutdown(ZResultCallbackHandler* handler, uint16_t* requestId = nullptr);
    [[nodiscard]] int QueueKill(ZResultCallbackHandler* handler, uint16_t* requestId = nullptr);
    [[nodiscard]] int QueueInputArm(uint16_t handle, ZResultCallbackHandler* handler, uint16_t* requestId = nullptr);
    [[nodiscard]] int QueueInputStart(uint16_t handle, ZResultCallbackHandler* handler, uint16_t* requestId = nullptr);
    [[nodiscard]] int QueueInputSample(uint16_t handle, ZResultCallbackHandler* handler, uint16_t* requestId = nullptr);
    [[nodiscard]] int QueueInputStop(uint16_t handle, ZResultCallbackHandler* handler, uint16_t* requestId = nullptr);
    [[nodiscard]] int QueueInputDisarm(uint16_t handle, ZResultCallbackHandler* handler, uint16_t* requestId = nullptr);
    [[nodiscard]] int QueueOutputStart(uint16_t handle, uint16_t argument, const std::string& text,
                                       ZResultCallbackHandler* handler, uint16_t* requestId = nullptr);
    [[nodiscard]] int QueueOutputSample(uint16_t handle, uint16_t argument, const std::string& text,
                                        ZResultCallbackHandler* handler, uint16_t* requestId = nullptr);
    [[nodiscard]] int QueueOutputStop(uint16_t handle, uint16_t argument, const std::string& text,
                                      ZResultCallbackHandler* handler, uint16_t* requestId = nullptr);
    [[nodiscard]] int QueueRemoteUpdate(ZResultCallbackHandler* handler, std::string deviceId,
                                        std::string serialNumber, std::string parameters,
                                        uint16_t* requestId = nullptr);
    // The id given to the last numbered request (also one that failed).
    uint16_t GetLastRequestId() const { return m_lastRequestId; }
    // Forgets the handler of a request still waiting for its answer: the
    // answer, if it ever comes, is dropped, and an answer to a later request
    // passes over it. Unknown ids are ignored.
    void AbandonRequest(uint16_t requestId);

    [[nodiscard]] int EmitMessage(uint16_t handle, const std::string& message);
    [[nodiscard]] int DumpCoreLogs(const std::string& text);

    // Measurement run. Join works only without a held handle (134932), Create
    // only with one (134934); both hand the caller a new handle, and leave the
    // out handle empty on failure.
    [[nodiscard]] int JoinCurrentMeasurementRun(std::unique_ptr<ZPyloMeasurementHandle>& handle,
                                                ZResultDocumentCallbackHandler* handler, uint16_t* requestId = nullptr);
    [[nodiscard]] int CreateMeasurementHandle(std::unique_ptr<ZPyloMeasurementHandle>& handle);
    bool IsValidMeasurementHandle(uint16_t handle) const;
    // -1 while no run is granted.
    int32_t GetMeasurementHandle() const { return m_measurementHandle; }

    // Handler registries (see the header comment of each kind above).
    [[nodiscard]] int RegisterStateChangeHandler(ZStateChangeHandler* handler);
    [[nodiscard]] int UnregisterStateChangeHandler(ZStateChangeHandler* handler);
    [[nodiscard]] int RegisterEventNotificationHandler(ZEventNotificationHandler* handler);
    [[nodiscard]] int UnregisterEventNotificationHandler(ZEventNotificationHandler* handler);
    [[nodiscard]] int RegisterCycleHandler(uint16_t handle, uint32_t outputChannelGroup, ZCycleHandler* handler);
    [[nodiscard]] int UnregisterCycleHandler(uint16_t handle, uint32_t outputChannelGroup, ZCycleHandler* handler);
    [[nodiscard]] int RegisterFeedbackMessageHandler(uint16_t handle, uint32_t feedbackChannel,
                                                     ZFeedbackMessageHandler* handler);
    [[nodiscard]] int UnregisterFeedbackMessageHandler(uint16_t handle, uint32_t feedbackChannel,
                                                       ZFeedbackMessageHandler* handler);
    [[nodiscard]] int SubscribeToOutputChannelGroup(uint16_t handle, uint32_t outputChannelGroup);
    [[nodiscard]] int UnsubscribeFromOutputChannelGroup(uint16_t handle, uint32_t outputChannelGroup);
    [[nodiscard]] int SubscribeToFeedbackChannel(uint16_t handle, uint32_t feedbackChannel);
    [[nodiscard]] int UnsubscribeFromFeedbackChannel(uint16_t handle, uint32_t feedbackChannel);

    // PyloConnectionOwner: the connection client's deliveries; all return 0.
    const ZPyloClientInfo& GetClientInfo() const override { return m_clientInfo; }
    [[nodiscard]] int OnCoreStateChange(uint16_t state) override;
    [[nodiscard]] int OnEventNotification(ZCoreEvent& event) override;
    [[nodiscard]] int OnResult(uint16_t requestId, int resultCode) override;
    [[nodiscard]] int OnResultDocument(uint16_t requestId, int resultCode, const std::string& document) override;
    [[nodiscard]] int OnCycle(uint16_t handle, uint32_t outputChannelGroup,
                              std::span<const std::unique_ptr<ZValue>> values) override;
    [[nodiscard]] int OnFeedbackMessage(uint16_t handle, uint32_t feedbackChannel, const std::string& text) override;
    [[nodiscard]] int OnGrantMeasurementHandle(uint16_t handle) override;
    [[nodiscard]] int OnRevokeMeasurementHandle(uint16_t handle) override;

    ZPyloConnectionClient& GetConnectionClient() { return *m_client; }

private:
    template <class Handler>
    struct PendingRequest {
        uint16_t requestId;
        Handler* handler;          // borrowed; null when none was given or it was abandoned
        bool abandoned = false;
    };
    // Keys order by handle, then by index compared as signed.
    struct HandlerKey {
        uint16_t handle;
        uint32_t index;
        bool operator<(const HandlerKey& other) const
        {
            if (handle != other.handle) return handle < other.handle;
            return static_cast<int32_t>(index) < static_cast<int32_t>(other.index);
        }
    };
    template <class Handler>
    using HandlerMap = std::map<HandlerKey, std::vector<Handler*>>;

    uint16_t NextRequestId();
    template <class Handler, class Send>
    [[nodiscard]] int Numbered(std::deque<PendingRequest<Handler>>& queue, int point, int32_t code, int failureCode,
                               Handler* handler, uint16_t* requestIdOut, Send send);
    template <class Handler, class Deliver>
    void Deliver(std::deque<PendingRequest<Handler>>& queue, uint16_t requestId, int resultCode, int point,
                 int emptyCode, int unexpectedCode, Deliver deliver);
    void ForgetRun();
    // Drops the cycle and feedback handlers of the runs of the session before.
    void ForgetRunRegistrations();
    void MergeHandlerLists();
    void CleanUpHandlerLists();

    std::unique_ptr<ZPyloConnectionClient> m_client;   // made last, deleted first
    bool m_dispatching = false;
    std::vector<ZStateChangeHandler*> m_stateChangeHandlers;
    std::vector<ZStateChangeHandler*> m_addedStateChangeHandlers;
    std::vector<ZEventNotificationHandler*> m_eventHandlers;
    std::vector<ZEventNotificationHandler*> m_addedEventHandlers;
    HandlerMap<ZCycleHandler> m_cycleHandlers;
    HandlerMap<ZCycleHandler> m_addedCycleHandlers;
    HandlerMap<ZFeedbackMessageHandler> m_feedbackHandlers;
    HandlerMap<ZFeedbackMessageHandler> m_addedFeedbackHandlers;
    std::vector<ZValue*> m_cycleValues;   // the values OnCycle hands its handlers, kept for the next cycle
    uint32_t m_subscribe = 0;
    uint32_t m_notificationParameter = 0;
    uint16_t m_nextRequestId = 0;
    uint16_t m_lastRequestId = 0;
    std::deque<PendingRequest<ZResultCallbackHandler>> m_pendingResults;
    std::deque<PendingRequest<ZResultDocumentCallbackHandler>> m_pendingDocuments;
    int32_t m_measurementHandle = -1;
    ZPyloClientInfo m_clientInfo;
};
