/*
 * Turns the exchange with the service into calls on handler objects. A request takes a number, is
 * put in one of two pending queues and is sent through m_client; its answer comes back through
 * OnResult or OnResultDocument and is matched to the front of that queue. State, event, cycle and
 * feedback deliveries walk handler lists instead, and new registrations are held apart until
 * HandleEvents merges them. m_dispatching marks a walk in progress, during which the lists must
 * keep their shape. m_measurementHandle holds the current run, or -1 for none.
 */
#include "link/ZPyloConnection.h"

#include <algorithm>

#include "core/ZErrorReport.h"
#include "core/ZLogger.h"
#include "link/internal/LinkErrorTexts.h"
#include "link/internal/LinkReport.h"

namespace {

constexpr int kConnectionClass = 1349;
constexpr const char* kClientVersion = "3.1.3";

// Timing point numbers for the log. RegisterConnectionNames repeats them as plain numbers, so a
// point added or renumbered here needs the same change there, or its entries would carry a wrong
// name or none. 44 and 45 are taken in that table, so a new point must not use them.
enum Point : int {
    kConnectToPylo = 2,
    kDisconnectFromPylo = 3,
    kVerifyConnection = 4,
    kRegisterStateChangeHandler = 5,
    kUnregisterStateChangeHandler = 6,
    kRegisterEventNotificationHandler = 7,
    kUnregisterEventNotificationHandler = 8,
    kRegisterCycleHandler = 9,
    kUnregisterCycleHandler = 10,
    kRegisterFeedbackMessageHandler = 11,
    kUnregisterFeedbackMessageHandler = 12,
    kSubscribeToOutputChannelGroup = 13,
    kUnsubscribeFromOutputChannelGroup = 14,
    kSubscribeToFeedbackChannel = 15,
    kUnsubscribeFromFeedbackChannel = 16,
    kSubscribeToNotifications = 17,
    kOnCoreStateChange = 18,
    kOnEventNotification = 19,
    kOnResult = 20,
    kOnResultDocument = 21,
    kOnCycle = 22,
    kOnFeedbackMessage = 23,
    kOnGrantMeasurementHandle = 24,
    kOnRevokeMeasurementHandle = 25,
    kJoinCurrentMeasurementRun = 26,
    kCreateMeasurementHandle = 27,
    kQueueEnumerate = 28,
    kQueueDescribe = 29,
    kQueueInitialise = 30,
    kQueueResume = 31,
    kQueueDisable = 32,
    kQueueShutdown = 33,
    kEmitMessage = 34,
    kQueueInputArm = 35,
    kQueueInputStart = 36,
    kQueueInputSample = 37,
    kQueueInputStop = 38,
    kQueueInputDisarm = 39,
    kQueueOutputStart = 40,
    kQueueOutputSample = 41,
    kQueueOutputStop = 42,
    kDumpCoreLogs = 43,
    kQueueKill = 46,
    kQueueRemoteUpdate = 47,
};

void RegisterConnectionNames()
{
    ZLogger* logger = ZLogger::GetInstance();
    logger->RegisterClassName(kConnectionClass, "ZPyloConnection");
    const std::pair<int, const char*> points[] = {
        {2, "ConnectToPylo()"}, {3, "DisconnectFromPylo()"}, {4, "VerifyConnection()"},
        {5, "RegisterStateChangeHandler()"}, {6, "UnregisterStateChangeHandler()"},
        {7, "RegisterEventNotificationHandler()"}, {8, "UnregisterEventNotificationHandler()"},
        {9, "RegisterCycleHandler()"}, {10, "UnregisterCycleHandler()"}, {11, "RegisterFeedbackMessageHandler()"},
        {12, "UnregisterFeedbackMessageHandler()"}, {13, "SubscribeToOutputChannelGroup()"},
        {14, "UnsubscribeFromOutputChannelGroup()"}, {15, "SubscribeToFeedbackChannel()"},
        {16, "UnsubscribeFromFeedbackChannel()"}, {17, "SubscribeToNotifications()"}, {18, "OnCoreStateChange()"},
        {19, "OnEventNotification()"}, {20, "OnResult()"}, {21, "OnResultDocument()"}, {22, "OnCycle()"},
        {23, "OnFeedbackMessage()"}, {24, "OnGrantMeasurementHandle()"}, {25, "OnRevokeMeasurementHandle()"},
        {26, "JoinCurrentMeasurementRun()"}, {27, "CreateMeasurementHandle()"}, {28, "QueueEnumerate()"},
        {29, "QueueDescribe()"}, {30, "QueueInitialise()"}, {31, "QueueResume()"}, {32, "QueueDisable()"},
        {33, "QueueShutdown()"}, {34, "EmitMessage()"}, {35, "QueueInputArm()"}, {36, "QueueInputStart()"},
        {37, "QueueInputSample()"}, {38, "QueueInputStop()"}, {39, "QueueInputDisarm()"},
        {40, "QueueOutputStart()"}, {41, "QueueOutputSample()"}, {42, "QueueOutputStop()"},
        {43, "DumpCoreLogs()"}, {44, "MergeHandlerLists()"}, {45, "CleanUpHandlerLists()"}, {46, "QueueKill()"},
        {47, "QueueRemoteUpdate()"},
    };
    for (const auto& [point, name] : points) logger->RegisterTimingPointName(kConnectionClass, point, name);
}

// The handler's address is logged besides the connection's, so that a registration and its removal
// can be paired in the log. The code is the run handle for cycle and feedback handlers and 0 for
// the others.
void LogRegistration(int point, int32_t code, const void* object, const void* handler)
{
    ZLogger::GetInstance()->Log(kLogTimingPoint, code, kConnectionClass, point, object, handler);
}

// Ordered merge on the handler address (null lowest): the call order of several
// handlers of one kind follows their addresses, as it always has.
template <class Handler>
void MergeByAddress(std::vector<Handler*>& active, std::vector<Handler*>& added)
{
    // Most passes add nothing, and a pass must not allocate for that.
    if (added.empty()) return;
    // Built apart, because active is still being read while the result grows. With active {0x10,
    // 0x30} and added {0x20} the loop writes 0x10, then 0x20 ahead of 0x30.
    std::vector<Handler*> merged;
    merged.reserve(active.size() + added.size());
    auto next = added.begin();
    // std::less gives a total order even for pointers to unrelated objects, which the plain <
    // operator does not promise. On equal addresses the active entry goes first, as only strictly
    // lower added entries are taken ahead of it.
    for (Handler* entry : active) {
        while (next != added.end() && std::less<Handler*>()(*next, entry)) merged.push_back(*next++);
        merged.push_back(entry);
    }
    merged.insert(merged.end(), next, added.end());
    active = std::move(merged);
    // The entries must not stay here as well, or the next pass would merge them a second time.
    added.clear();
}

template <class Handler>
bool Holds(const std::vector<Handler*>& list, Handler* handler)
{
    // An entry set to null by Clear no longer matches, so a handler that was unregistered can be
    // registered again before its old place is removed.
    return std::find(list.begin(), list.end(), handler) != list.end();
}

// Sets the first entry equal to the handler to null; false when none.
template <class Handler>
bool Clear(std::vector<Handler*>& list, Handler* handler)
{
    auto found = std::find(list.begin(), list.end(), handler);
    // A search for a null handler would stop at an entry cleared earlier. That counts as not
    // found, so the caller goes on to the other list.
    if (found == list.end() || *found == nullptr) return false;
    *found = nullptr;
    return true;
}

template <class Handler>
void DropNulls(std::vector<Handler*>& list)
{
    // Entries behind a removed one move down, so this may run only while no delivery walks the
    // list by index; the walk would otherwise skip a handler.
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
}

}  // namespace

// Sets the event budget and leaves the other client options at their defaults. The lambda runs at
// once, and its result goes to the constructor below, which does the work.
ZPyloConnection::ZPyloConnection(uint32_t applicationIdentifier, const std::string& applicationDisplayName,
                                 const std::string& applicationVersion, uint32_t applicationIntent,
                                 uint32_t eventBudgetMs)
    : ZPyloConnection(applicationIdentifier, applicationDisplayName, applicationVersion, applicationIntent,
                      [eventBudgetMs] {
                          ZPyloConnectionClient::Options options;
                          options.eventBudgetMs = eventBudgetMs;
                          return options;
                      }())
{
}

ZPyloConnection::ZPyloConnection(uint32_t applicationIdentifier, const std::string& applicationDisplayName,
                                 const std::string& applicationVersion, uint32_t applicationIntent,
                                 ZPyloConnectionClient::Options options)
    : m_clientInfo(static_cast<int32_t>(applicationIdentifier), applicationDisplayName, applicationVersion,
                   static_cast<int32_t>(applicationIntent), kClientVersion, "")
{
    RegisterConnectionNames();
    linkreport::LogConstruction(kConnectionClass, this);
    // Created last and given this object as its receiver, so that the members used by its
    // callbacks are already constructed.
    m_client = std::make_unique<ZPyloConnectionClient>(this, std::move(options));
}

ZPyloConnection::~ZPyloConnection()
{
    // Destroyed ahead of the other members, so that a callback made during its teardown would
    // still find the queues and handler lists alive.
    m_client.reset();
    linkreport::LogDestruction(kConnectionClass, this);
}

uint16_t ZPyloConnection::NextRequestId()
{
    // One counter serves both pending queues, so that a number tells requests apart whichever
    // queue holds them; AbandonRequest relies on this. The number handed out is 16 bits wide, so
    // values come round again in a long session.
    m_lastRequestId = m_nextRequestId++;
    return m_lastRequestId;
}

// Drops the run and all unanswered requests. The handlers of those requests are not called, so
// code that waits for one must notice the disconnect or the new connection by itself. An answer
// that still came in for one would be logged and dropped by Deliver.
void ZPyloConnection::ForgetRun()
{
    m_measurementHandle = -1;
    m_pendingResults.clear();
    m_pendingDocuments.clear();
}

// Cycle and feedback handlers are registered under run numbers, which the
// service hands out anew in every session: one started again numbers its runs
// from 1. A registration left from the session before (by a state that ended
// with the link lost) then met the next run of its number: the same handler
// was refused as already registered, and another one received that run's
// cycles. A new session starts without them. The entries are emptied rather
// than removed, so that a list being walked stays sound; the next pass
// outside a delivery removes them.
void ZPyloConnection::ForgetRunRegistrations()
{
    auto empty = [](auto& map) {
        for (auto& [key, handlers] : map) std::fill(handlers.begin(), handlers.end(), nullptr);
    };
    empty(m_cycleHandlers);
    empty(m_feedbackHandlers);
    // Deliveries do not walk the added side, so it can be cleared outright. This also drops cycle
    // and feedback handlers registered before the connection was started: they have to be
    // registered after that.
    m_addedCycleHandlers.clear();
    m_addedFeedbackHandlers.clear();
}

int ZPyloConnection::ConnectToPylo(const std::string& address, const std::string& mask,
                                   std::string* connectedAddress, const std::string& excludedAddress,
                                   const std::string& excludedMask)
{
    linkreport::LogTimingPoint(kConnectionClass, kConnectToPylo, 0, this);
    // Done before the attempt and not after it, so that a run granted while the client is
    // connecting would not be wiped out. State change and event handlers are kept, as they are not
    // bound to a run.
    ForgetRun();
    ForgetRunRegistrations();
    if (m_client->ConnectToServer(address, mask, connectedAddress, excludedAddress, excludedMask) != 0) {
        return AddCascadedError(ZPYLOCONNECTION_CONNECTTOPYLO, this);
    }
    // Sent also when not subscribed: the service then knows this client wants nothing.
    if (m_client->SubscribeToNotifications(m_subscribe, static_cast<uint16_t>(m_notificationParameter)) != 0) {
        return AddCascadedError(ZPYLOCONNECTION_CONNECTTOPYLO, this);
    }
    return 0;
}

int ZPyloConnection::BeginConnectToPylo(const std::string& address, const std::string& mask,
                                        const std::string& excludedAddress, const std::string& excludedMask)
{
    linkreport::LogTimingPoint(kConnectionClass, kConnectToPylo, 0, this);
    // The cleanup belongs to this first step. ContinueConnectToPylo can run several times for one
    // connection, and clearing there would erase what had arrived in between.
    ForgetRun();
    ForgetRunRegistrations();
    if (m_client->BeginConnectToServer(address, mask, excludedAddress, excludedMask) != 0) {
        return AddCascadedError(ZPYLOCONNECTION_CONNECTTOPYLO, this);
    }
    return 0;
}

// A return of 0 with connected false means that the connection is not up yet. The stored
// subscription is sent in the call that sees it come up, so a caller that gets true has both steps
// behind it.
int ZPyloConnection::ContinueConnectToPylo(bool& connected, std::string* connectedAddress)
{
    if (m_client->ContinueConnectToServer(connected, connectedAddress) != 0) {
        return AddCascadedError(ZPYLOCONNECTION_CONNECTTOPYLO, this);
    }
    if (connected &&
        m_client->SubscribeToNotifications(m_subscribe, static_cast<uint16_t>(m_notificationParameter)) != 0) {
        // Takes back the flag set by the client, so that a failed call does not look like a
        // finished connection.
        connected = false;
        return AddCascadedError(ZPYLOCONNECTION_CONNECTTOPYLO, this);
    }
    return 0;
}

int ZPyloConnection::DisconnectFromPylo()
{
    linkreport::LogTimingPoint(kConnectionClass, kDisconnectFromPylo, 0, this);
    // The run and the pending requests are forgotten only after a successful disconnect; on
    // failure they stay, and answers can still be matched. Cycle and feedback registrations stay
    // in both cases until the next connect.
    if (m_client->DisconnectFromServer() != 0) return AddCascadedError(ZPYLOCONNECTION_DISCONNECTFROMPYLO, this);
    ForgetRun();
    return 0;
}

int ZPyloConnection::VerifyConnection()
{
    linkreport::LogTimingPoint(kConnectionClass, kVerifyConnection, 0, this);
    return m_client->VerifyConnection();
}

uint32_t ZPyloConnection::GetPyloState() const
{
    return m_client->GetPyloState();
}

bool ZPyloConnection::IsConnectionLost() const
{
    return m_client->IsConnectionLost();
}

int ZPyloConnection::HandleEvents()
{
    // Registrations made since the last merge take effect here, before the client delivers
    // anything in this pass. A call from inside a state, event, cycle or feedback handler skips
    // both this step and the cleanup, since an outer walk still holds its position in a list. A
    // handler registered during such a delivery therefore waits for the next pass outside one.
    if (!m_dispatching) MergeHandlerLists();
    if (m_client->HandleEvents() != 0) return AddCascadedError(ZPYLOCONNECTION_HANDLEEVENTS, this);
    // Not reached when the client fails. The null entries then remain until a later pass succeeds,
    // and the walks skip them meanwhile.
    if (!m_dispatching) CleanUpHandlerLists();
    return 0;
}

int ZPyloConnection::SubscribeToNotifications(bool subscribe, uint32_t parameter)
{
    linkreport::LogTimingPoint(kConnectionClass, kSubscribeToNotifications, subscribe ? 1 : 0, this);
    // Remembered even without a connection, since both ways of connecting send the stored values
    // once the connection is up. A setting whose sending fails below is kept too and goes out with
    // the next connect.
    m_subscribe = subscribe ? 1 : 0;
    m_notificationParameter = parameter;
    if (m_client->GetState() != ZPyloConnectionClient::CONNECTED) return 0;
    if (m_client->SubscribeToNotifications(m_subscribe, static_cast<uint16_t>(parameter)) != 0) {
        return AddCascadedError(ZPYLOCONNECTION_SUBSCRIBETONOTIFICATIONS, this);
    }
    return 0;
}

// The shared path of the numbered requests: log, take a number, queue the handler, send. The send
// callable runs inside this call and is not stored, which is why the lambdas may capture their
// caller's arguments by reference. The handler may be null; Deliver then only logs a nonzero
// result.
template <class Handler, class Send>
int ZPyloConnection::Numbered(std::deque<PendingRequest<Handler>>& queue, int point, int32_t code, int failureCode,
                              Handler* handler, uint16_t* requestIdOut, Send send)
{
    linkreport::LogTimingPoint(kConnectionClass, point, code, this);
    const uint16_t requestId = NextRequestId();
    // Written before sending, because the answer may be delivered while send is still running, and
    // the handler can then already compare the number. It stays written when sending fails.
    if (requestIdOut != nullptr) *requestIdOut = requestId;
    // Queued before sending: the service may answer while the client still
    // waits for the acknowledgement; that answer is taken, or the client
    // would wait for one that never comes.
    queue.push_back({requestId, handler});
    if (send(requestId) != 0) {
        // The entry may be gone, if its answer came during the send, or may have newer requests
        // behind it, queued by a handler. It is therefore looked up by number from the back
        // instead of simply popped.
        auto entry = std::find_if(queue.rbegin(), queue.rend(), [&](const auto& e) { return e.requestId == requestId; });
        // std::next(entry).base() is the forward iterator to the same element: with 5, 6 and 7
        // queued and entry on 7, entry.base() is the end of the queue and the whole expression
        // points to 7.
        if (entry != queue.rend()) queue.erase(std::next(entry).base());
        return AddCascadedError(failureCode, this);
    }
    return 0;
}

int ZPyloConnection::QueueEnumerate(ZResultDocumentCallbackHandler* handler, uint16_t* requestId)
{
    // Requests answered with a document wait in m_pendingDocuments, those answered with a code
    // alone in m_pendingResults. A new request must use the queue that fits its answer, since
    // OnResultDocument looks only in the first and OnResult only in the second.
    return Numbered(m_pendingDocuments, kQueueEnumerate, 0, ZPYLOCONNECTION_QUEUEENUMERATE, handler, requestId,
                    [&](uint16_t id) { return m_client->QueueGlobalActionEnumerate(id); });
}

int ZPyloConnection::QueueDescribe(ZResultDocumentCallbackHandler* handler, uint16_t* requestId)
{
    return Numbered(m_pendingDocuments, kQueueDescribe, 0, ZPYLOCONNECTION_QUEUEDESCRIBE, handler, requestId,
                    [&](uint16_t id) { return m_client->QueueGlobalActionDescribe(id); });
}

int ZPyloConnection::QueueInitialise(const std::string& setup, ZResultDocumentCallbackHandler* handler,
                                     uint16_t* requestId)
{
    return Numbered(m_pendingDocuments, kQueueInitialise, 0, ZPYLOCONNECTION_QUEUEINITIALISE, handler, requestId,
                    [&](uint16_t id) { return m_client->QueueGlobalActionInitialise(setup, id); });
}

int ZPyloConnection::QueueInitialise(const PyloCompressedText& setup, ZResultDocumentCallbackHandler* handler,
                                     uint16_t* requestId)
{
    return Numbered(m_pendingDocuments, kQueueInitialise, 0, ZPYLOCONNECTION_QUEUEINITIALISE, handler, requestId,
                    [&](uint16_t id) { return m_client->QueueGlobalActionInitialise(setup, id); });
}

int ZPyloConnection::QueueResume(ZResultCallbackHandler* handler, uint16_t* requestId)
{
    return Numbered(m_pendingResults, kQueueResume, 0, ZPYLOCONNECTION_QUEUERESUME, handler, requestId,
                    [&](uint16_t id) { return m_client->QueueGlobalActionResume(id); });
}

int ZPyloConnection::QueueDisable(ZResultCallbackHandler* handler, uint16_t* requestId)
{
    return Numbered(m_pendingResults, kQueueDisable, 0, ZPYLOCONNECTION_QUEUEDISABLE, handler, requestId,
                    [&](uint16_t id) { return m_client->QueueGlobalActionDisable(id); });
}

int ZPyloConnection::QueueShutdown(ZResultCallbackHandler* handler, uint16_t* requestId)
{
    return Numbered(m_pendingResults, kQueueShutdown, 0, ZPYLOCONNECTION_QUEUESHUTDOWN, handler, requestId,
                    [&](uint16_t id) { return m_client->QueueGlobalActionShutdown(id); });
}

int ZPyloConnection::QueueKill(ZResultCallbackHandler* handler, uint16_t* requestId)
{
    return Numbered(m_pendingResults, kQueueKill, 0, ZPYLOCONNECTION_QUEUEKILL, handler, requestId,
                    [&](uint16_t id) { return m_client->QueueGlobalActionKill(id); });
}

int ZPyloConnection::QueueInputArm(uint16_t handle, ZResultCallbackHandler* handler, uint16_t* requestId)
{
    // For requests on a run the logged code is the run handle; for the global ones it is 0. The
    // handle is passed on as given, and IsValidMeasurementHandle tells a caller whether it still
    // names the current run.
    return Numbered(m_pendingResults, kQueueInputArm, handle, ZPYLOCONNECTION_QUEUEINPUTARM, handler, requestId,
                    [&](uint16_t id) { return m_client->QueueInputActionArm(handle, id); });
}

int ZPyloConnection::QueueInputStart(uint16_t handle, ZResultCallbackHandler* handler, uint16_t* requestId)
{
    return Numbered(m_pendingResults, kQueueInputStart, handle, ZPYLOCONNECTION_QUEUEINPUTSTART, handler, requestId,
                    [&](uint16_t id) { return m_client->QueueInputActionStart(handle, id); });
}

int ZPyloConnection::QueueInputSample(uint16_t handle, ZResultCallbackHandler* handler, uint16_t* requestId)
{
    return Numbered(m_pendingResults, kQueueInputSample, handle, ZPYLOCONNECTION_QUEUEINPUTSAMPLE, handler, requestId,
                    [&](uint16_t id) { return m_client->QueueInputActionSample(handle, id); });
}

int ZPyloConnection::QueueInputStop(uint16_t handle, ZResultCallbackHandler* handler, uint16_t* requestId)
{
    return Numbered(m_pendingResults, kQueueInputStop, handle, ZPYLOCONNECTION_QUEUEINPUTSTOP, handler, requestId,
                    [&](uint16_t id) { return m_client->QueueInputActionStop(handle, id); });
}

int ZPyloConnection::QueueInputDisarm(uint16_t handle, ZResultCallbackHandler* handler, uint16_t* requestId)
{
    return Numbered(m_pendingResults, kQueueInputDisarm, handle, ZPYLOCONNECTION_QUEUEINPUTDISARM, handler, requestId,
                    [&](uint16_t id) { return m_client->QueueInputActionDisarm(handle, id); });
}

int ZPyloConnection::QueueOutputStart(uint16_t handle, uint16_t argument, const std::string& text,
                                      ZResultCallbackHandler* handler, uint16_t* requestId)
{
    // The handle, argument and text are passed on without a check here, so a refusal can come only
    // from the client or in the service's answer.
    return Numbered(m_pendingResults, kQueueOutputStart, handle, ZPYLOCONNECTION_QUEUEOUTPUTSTART, handler, requestId,
                    [&](uint16_t id) { return m_client->QueueOutputActionStart(handle, argument, text, id); });
}

int ZPyloConnection::QueueOutputSample(uint16_t handle, uint16_t argument, const std::string& text,
                                       ZResultCallbackHandler* handler, uint16_t* requestId)
{
    return Numbered(m_pendingResults, kQueueOutputSample, handle, ZPYLOCONNECTION_QUEUEOUTPUTSAMPLE, handler, requestId,
                    [&](uint16_t id) { return m_client->QueueOutputActionSample(handle, argument, text, id); });
}

int ZPyloConnection::QueueOutputStop(uint16_t handle, uint16_t argument, const std::string& text,
                                     ZResultCallbackHandler* handler, uint16_t* requestId)
{
    return Numbered(m_pendingResults, kQueueOutputStop, handle, ZPYLOCONNECTION_QUEUEOUTPUTSTOP, handler, requestId,
                    [&](uint16_t id) { return m_client->QueueOutputActionStop(handle, argument, text, id); });
}

int ZPyloConnection::QueueRemoteUpdate(ZResultCallbackHandler* handler, std::string deviceId,
                                       std::string serialNumber, std::string parameters,
                                       uint16_t* requestId)
{
    return Numbered(m_pendingResults, kQueueRemoteUpdate, 0, PYLOCONNECTION_QUEUEREMOTEUPDATE, handler, requestId,
                    [&](uint16_t id) {
                        // The strings are this call's own copies. Capturing them by reference is
                        // enough, as the send ends before the function returns.
                        return m_client->QueueGlobalActionRemoteUpdate(id, deviceId, serialNumber, parameters);
                    });
}

void ZPyloConnection::AbandonRequest(uint16_t requestId)
{
    // The entry stays queued without its handler, because Deliver needs it either to take the
    // answer or to recognise a request that it may pass over. From then on the queue no longer
    // points to the handler.
    auto abandon = [&](auto& queue) {
        for (auto& entry : queue) {
            // Entries already abandoned are skipped, so that a newer request with the same number,
            // after the numbers have come round, is still found. The return leaves only the
            // lambda, so the other queue is searched too; an unknown number changes nothing.
            if (entry.requestId == requestId && !entry.abandoned) {
                entry.handler = nullptr;
                entry.abandoned = true;
                return;
            }
        }
    };
    abandon(m_pendingResults);
    abandon(m_pendingDocuments);
}

int ZPyloConnection::EmitMessage(uint16_t handle, const std::string& message)
{
    linkreport::LogTimingPoint(kConnectionClass, kEmitMessage, 0, this);
    // Sent without a request number, as DumpCoreLogs is, so no pending entry is made and the
    // return value is all the caller learns.
    if (m_client->EmitMessage(handle, message) != 0) return AddCascadedError(ZPYLOCONNECTION_EMITMESSAGE, this);
    return 0;
}

int ZPyloConnection::DumpCoreLogs(const std::string& text)
{
    linkreport::LogTimingPoint(kConnectionClass, kDumpCoreLogs, 0, this);
    if (m_client->DumpCoreLogs(text) != 0) return AddCascadedError(ZPYLOCONNECTION_DUMPCORELOGS, this);
    return 0;
}

int ZPyloConnection::JoinCurrentMeasurementRun(std::unique_ptr<ZPyloMeasurementHandle>& handle,
                                               ZResultDocumentCallbackHandler* handler, uint16_t* requestId)
{
    linkreport::LogTimingPoint(kConnectionClass, kJoinCurrentMeasurementRun, 0, this);
    // Cleared first, so that the caller holds a null pointer after each failure below and not a
    // handle of an earlier run.
    handle.reset();
    // A connection holds one granted run at a time. That run has to be revoked, or the connection
    // ended or started anew, before another join is accepted.
    if (m_measurementHandle != -1) {
        return SetRootErrorFromMap(ZPYLOCONNECTION_JOINCURRENTMEASUREMENTRUN_ALREADYJOINED, this);
    }
    // The service grants the handle while the client waits for the
    // acknowledgement, or later; a grant that comes later is taken up by the
    // handle object when it is first used.
    const int result = Numbered(m_pendingDocuments, kJoinCurrentMeasurementRun, 0,
                                ZPYLOCONNECTION_JOINCURRENTMEASUREMENTRUN, handler, requestId,
                                [&](uint16_t id) { return m_client->JoinMeasurementRun(id); });
    if (result != 0) return result;
    // If handle 7 was granted during the send, the object is built on 7. If m_measurementHandle is
    // still -1, a cast to uint16_t would give 65535, which looks like a real handle; an object
    // that awaits the grant is made instead.
    handle = std::make_unique<ZPyloMeasurementHandle>(
        m_measurementHandle >= 0 ? ZPyloMeasurementHandle(this, static_cast<uint16_t>(m_measurementHandle))
                                 : ZPyloMeasurementHandle::AwaitingGrant(this));
    return 0;
}

int ZPyloConnection::CreateMeasurementHandle(std::unique_ptr<ZPyloMeasurementHandle>& handle)
{
    linkreport::LogTimingPoint(kConnectionClass, kCreateMeasurementHandle, m_measurementHandle, this);
    handle.reset();
    // Uses only the handle held here and asks the service nothing, so it can be called again for
    // further objects on the same run.
    if (m_measurementHandle == -1) {
        return SetRootErrorFromMap(ZPYLOCONNECTION_CREATEMEASUREMENTHANDLE_NOMEASUREMENT, this);
    }
    handle = std::make_unique<ZPyloMeasurementHandle>(this, static_cast<uint16_t>(m_measurementHandle));
    return 0;
}

bool ZPyloConnection::IsValidMeasurementHandle(uint16_t handle) const
{
    // A handle of an earlier run fails here once it was revoked or the connection was ended or
    // started again: after run 3 is revoked, m_measurementHandle is -1 and 3 is refused.
    return m_measurementHandle != -1 && m_measurementHandle == handle;
}

int ZPyloConnection::OnGrantMeasurementHandle(uint16_t handle)
{
    linkreport::LogTimingPoint(kConnectionClass, kOnGrantMeasurementHandle, handle, this);
    m_measurementHandle = handle;
    return 0;
}

int ZPyloConnection::OnRevokeMeasurementHandle(uint16_t handle)
{
    linkreport::LogTimingPoint(kConnectionClass, kOnRevokeMeasurementHandle, handle, this);
    // A late revoke must not end a newer run: when 8 was granted after 7, revoking 7 leaves 8 in
    // place.
    if (m_measurementHandle == handle) m_measurementHandle = -1;
    return 0;
}

// Matches one answer to its request, for both queues. A stray answer is logged and dropped, and
// the callers return 0, so it does not count as a failure of the delivery. m_dispatching is left
// alone because no handler list is walked here.
template <class Handler, class DeliverTo>
void ZPyloConnection::Deliver(std::deque<PendingRequest<Handler>>& queue, uint16_t requestId, int resultCode,
                              int point, int emptyCode, int unexpectedCode, DeliverTo deliver)
{
    linkreport::LogTimingPoint(kConnectionClass, point, requestId, this);
    // The service answers in the order of the requests, so an abandoned
    // request ahead of this answer will never be answered: pass over it.
    while (!queue.empty() && queue.front().abandoned && queue.front().requestId != requestId) queue.pop_front();
    if (queue.empty()) {
        LogDismissedError(SetRootErrorFromMap(emptyCode, this), this);
        return;
    }
    // The front entry stays queued, as its own answer may still come: with 6 at the front, an
    // answer for 7 is logged and 6 goes on waiting.
    if (queue.front().requestId != requestId) {
        LogDismissedError(SetRootErrorFromMap(unexpectedCode, this), this);
        return;
    }
    // Taken off before the handler runs: a handler that makes a blocking call
    // pumps the connection again, and the next answer must find its own entry
    // at the front.
    Handler* handler = queue.front().handler;
    queue.pop_front();
    // There is no handler when none was given or the request was abandoned. A failure would then
    // go unnoticed, so it is logged, while a success needs no trace.
    if (handler != nullptr) {
        deliver(handler);
    } else if (resultCode != 0) {
        LogDismissedError(resultCode, this);
    }
}

int ZPyloConnection::OnResult(uint16_t requestId, int resultCode)
{
    Deliver(m_pendingResults, requestId, resultCode, kOnResult, ZPYLOCONNECTION_ONRESULT_NOPENDINGREQUESTS,
            ZPYLOCONNECTION_ONRESULT_UNEXPECTED,
            [&](ZResultCallbackHandler* handler) { handler->OnResult(static_cast<uint32_t>(resultCode)); });
    return 0;
}

int ZPyloConnection::OnResultDocument(uint16_t requestId, int resultCode, const std::string& document)
{
    Deliver(m_pendingDocuments, requestId, resultCode, kOnResultDocument,
            ZPYLOCONNECTION_ONRESULTDOCUMENT_NOPENDINGREQUESTS, ZPYLOCONNECTION_ONRESULTDOCUMENT_UNEXPECTED,
            [&](ZResultDocumentCallbackHandler* handler) {
                // The document is handed over whatever the code is, so the handler has to look at
                // the code before it uses the text.
                handler->OnResultDocument(static_cast<uint32_t>(resultCode), document);
            });
    return 0;
}

// Handler registries. Deliveries walk only the active side; registrations go
// to the added side and are merged in by the next pass that runs outside any
// delivery, so that no list changes while it is walked.

int ZPyloConnection::RegisterStateChangeHandler(ZStateChangeHandler* handler)
{
    LogRegistration(kRegisterStateChangeHandler, 0, this, handler);
    // Both sides are searched, because a handler registered since the last merge is on the added
    // side only.
    if (Holds(m_stateChangeHandlers, handler) || Holds(m_addedStateChangeHandlers, handler)) {
        return AddCascadedError(ZPYLOCONNECTION_REGISTERSTATECHANGEHANDLER_ALREADYREGISTERED, this);
    }
    m_addedStateChangeHandlers.push_back(handler);
    return 0;
}

int ZPyloConnection::UnregisterStateChangeHandler(ZStateChangeHandler* handler)
{
    LogRegistration(kUnregisterStateChangeHandler, 0, this, handler);
    // Set to null and not erased, as the call may come from a handler while the list is walked. An
    // entry cleared on the added side is carried over by the merge as a null and dropped by the
    // next cleanup.
    if (!Clear(m_stateChangeHandlers, handler)) Clear(m_addedStateChangeHandlers, handler);
    return 0;
}

int ZPyloConnection::RegisterEventNotificationHandler(ZEventNotificationHandler* handler)
{
    LogRegistration(kRegisterEventNotificationHandler, 0, this, handler);
    if (Holds(m_eventHandlers, handler) || Holds(m_addedEventHandlers, handler)) {
        return AddCascadedError(ZPYLOCONNECTION_REGISTEREVENTNOTIFICATIONHANDLER_ALREADYREGISTERED, this);
    }
    m_addedEventHandlers.push_back(handler);
    return 0;
}

int ZPyloConnection::UnregisterEventNotificationHandler(ZEventNotificationHandler* handler)
{
    LogRegistration(kUnregisterEventNotificationHandler, 0, this, handler);
    // A handler unregistered by an earlier one in the same walk no longer gets that event, as its
    // entry is null by the time the walk reaches it.
    if (!Clear(m_eventHandlers, handler)) Clear(m_addedEventHandlers, handler);
    return 0;
}

int ZPyloConnection::RegisterCycleHandler(uint16_t handle, uint32_t outputChannelGroup, ZCycleHandler* handler)
{
    LogRegistration(kRegisterCycleHandler, handle, this, handler);
    const HandlerKey key{handle, outputChannelGroup};
    // operator[] creates an empty list for a key not seen before, on both sides. The merge clears
    // the added map, and CleanUpHandlerLists erases empty lists from the active one.
    if (Holds(m_cycleHandlers[key], handler) || Holds(m_addedCycleHandlers[key], handler)) {
        return SetRootErrorFromMap(ZPYLOCONNECTION_REGISTERCYCLEHANDLER_ALREADYREGISTERED, this);
    }
    m_addedCycleHandlers[key].push_back(handler);
    return 0;
}

int ZPyloConnection::UnregisterCycleHandler(uint16_t handle, uint32_t outputChannelGroup, ZCycleHandler* handler)
{
    LogRegistration(kUnregisterCycleHandler, handle, this, handler);
    const HandlerKey key{handle, outputChannelGroup};
    if (!Clear(m_cycleHandlers[key], handler)) Clear(m_addedCycleHandlers[key], handler);
    return 0;
}

int ZPyloConnection::RegisterFeedbackMessageHandler(uint16_t handle, uint32_t feedbackChannel,
                                                    ZFeedbackMessageHandler* handler)
{
    LogRegistration(kRegisterFeedbackMessageHandler, handle, this, handler);
    // Handlers are kept for each pair of run handle and channel, so one handler may be registered
    // for two channels of a run and is then called for both.
    const HandlerKey key{handle, feedbackChannel};
    if (Holds(m_feedbackHandlers[key], handler) || Holds(m_addedFeedbackHandlers[key], handler)) {
        return SetRootErrorFromMap(ZPYLOCONNECTION_REGISTERFEEDBACKMESSAGEHANDLER_ALREADYREGISTERED, this);
    }
    m_addedFeedbackHandlers[key].push_back(handler);
    return 0;
}

int ZPyloConnection::UnregisterFeedbackMessageHandler(uint16_t handle, uint32_t feedbackChannel,
                                                      ZFeedbackMessageHandler* handler)
{
    LogRegistration(kUnregisterFeedbackMessageHandler, handle, this, handler);
    const HandlerKey key{handle, feedbackChannel};
    if (!Clear(m_feedbackHandlers[key], handler)) Clear(m_addedFeedbackHandlers[key], handler);
    return 0;
}

int ZPyloConnection::SubscribeToOutputChannelGroup(uint16_t handle, uint32_t outputChannelGroup)
{
    linkreport::LogTimingPoint(kConnectionClass, kSubscribeToOutputChannelGroup, handle, this);
    // Subscribing and registering are separate steps: this passes the wish for the group's data to
    // the client, while RegisterCycleHandler names who receives it. A cycle without a registered
    // handler reaches nobody.
    if (m_client->SubscribeToOutputChannelGroup(handle, outputChannelGroup) != 0) {
        return AddCascadedError(ZPYLOCONNECTION_SUBSCRIBETOOUTPUTCHANNELGROUP, this);
    }
    return 0;
}

int ZPyloConnection::UnsubscribeFromOutputChannelGroup(uint16_t handle, uint32_t outputChannelGroup)
{
    linkreport::LogTimingPoint(kConnectionClass, kUnsubscribeFromOutputChannelGroup, handle, this);
    if (m_client->UnsubscribeFromOutputChannelGroup(handle, outputChannelGroup) != 0) {
        return AddCascadedError(ZPYLOCONNECTION_UNSUBSCRIBEFROMOUTPUTCHANNELGROUP, this);
    }
    return 0;
}

int ZPyloConnection::SubscribeToFeedbackChannel(uint16_t handle, uint32_t feedbackChannel)
{
    linkreport::LogTimingPoint(kConnectionClass, kSubscribeToFeedbackChannel, handle, this);
    if (m_client->SubscribeToFeedbackChannel(handle, feedbackChannel) != 0) {
        return AddCascadedError(ZPYLOCONNECTION_SUBSCRIBETOFEEDBACKCHANNEL, this);
    }
    return 0;
}

int ZPyloConnection::UnsubscribeFromFeedbackChannel(uint16_t handle, uint32_t feedbackChannel)
{
    linkreport::LogTimingPoint(kConnectionClass, kUnsubscribeFromFeedbackChannel, handle, this);
    // The registered feedback handlers stay in place, so a message that still arrives for this
    // channel is delivered to them.
    if (m_client->UnsubscribeFromFeedbackChannel(handle, feedbackChannel) != 0) {
        return AddCascadedError(ZPYLOCONNECTION_UNSUBSCRIBEFROMFEEDBACKCHANNEL, this);
    }
    return 0;
}

void ZPyloConnection::MergeHandlerLists()
{
    // Inserting entries would shift the list under an outer walk, whose index could then meet one
    // handler twice.
    if (m_dispatching) return;
    MergeByAddress(m_stateChangeHandlers, m_addedStateChangeHandlers);
    MergeByAddress(m_eventHandlers, m_addedEventHandlers);
    // MergeByAddress empties each added list but leaves its key, so the map is cleared afterwards.
    // New keys in the active map do not disturb the loop, which runs over the added one.
    for (auto& [key, added] : m_addedCycleHandlers) MergeByAddress(m_cycleHandlers[key], added);
    m_addedCycleHandlers.clear();
    for (auto& [key, added] : m_addedFeedbackHandlers) MergeByAddress(m_feedbackHandlers[key], added);
    m_addedFeedbackHandlers.clear();
}

void ZPyloConnection::CleanUpHandlerLists()
{
    // OnCycle and OnFeedbackMessage hold a reference to a list inside these maps while they walk
    // it; erasing its key would leave that reference dangling.
    if (m_dispatching) return;
    DropNulls(m_stateChangeHandlers);
    DropNulls(m_eventHandlers);
    auto cleanMap = [](auto& map) {
        for (auto entry = map.begin(); entry != map.end();) {
            DropNulls(entry->second);
            // Erasing invalidates the iterator to the erased entry, so the loop goes on from the
            // one that erase returns. Dropping empty keys also keeps those of past runs from
            // piling up.
            entry = entry->second.empty() ? map.erase(entry) : std::next(entry);
        }
    };
    cleanMap(m_cycleHandlers);
    cleanMap(m_feedbackHandlers);
}

// The walks index the list afresh after every call: a handler may unregister
// (setting an entry to null) or make a nested call, and registration only
// touches the added side, so the active list keeps its size while walked.

int ZPyloConnection::OnCoreStateChange(uint16_t state)
{
    linkreport::LogTimingPoint(kConnectionClass, kOnCoreStateChange, state, this);
    // The former value is restored, not false: a handler's nested call can cause another delivery
    // inside this one, and the outer walk must still count as running when the inner one ends.
    const bool wasDispatching = m_dispatching;
    m_dispatching = true;
    for (size_t i = 0; i < m_stateChangeHandlers.size(); ++i) {
        if (ZStateChangeHandler* handler = m_stateChangeHandlers[i]) handler->OnStateChange(state);
    }
    m_dispatching = wasDispatching;
    return 0;
}

int ZPyloConnection::OnEventNotification(ZCoreEvent& event)
{
    linkreport::LogTimingPoint(kConnectionClass, kOnEventNotification, 0, this);
    const bool wasDispatching = m_dispatching;
    m_dispatching = true;
    for (size_t i = 0; i < m_eventHandlers.size(); ++i) {
        if (ZEventNotificationHandler* handler = m_eventHandlers[i]) handler->OnEventNotification(&event);
    }
    m_dispatching = wasDispatching;
    return 0;
}

int ZPyloConnection::OnCycle(uint16_t handle, uint32_t outputChannelGroup,
                             std::span<const std::unique_ptr<ZValue>> values)
{
    linkreport::LogTimingPoint(kConnectionClass, kOnCycle, handle, this);
    // The list keeps its room from cycle to cycle; a handler that dispatches
    // again meanwhile finds it taken and builds one of its own.
    std::vector<ZValue*> list = std::move(m_cycleValues);
    list.clear();
    // The pointers are borrowed from the unique_ptrs in the span, so a handler must not delete
    // them or rely on them after the call.
    for (const auto& value : values) list.push_back(value.get());
    const bool wasDispatching = m_dispatching;
    m_dispatching = true;
    // std::map keeps the list where it is while other keys are added.
    std::vector<ZCycleHandler*>& handlers = m_cycleHandlers[HandlerKey{handle, outputChannelGroup}];
    // A key without registrations gives a list just created and empty, so nothing is called, and a
    // later cleanup erases it.
    for (size_t i = 0; i < handlers.size(); ++i) {
        if (ZCycleHandler* handler = handlers[i]) handler->OnCycle(outputChannelGroup, list);
    }
    m_dispatching = wasDispatching;
    // Given back with its capacity after the last handler. The outermost delivery ends last, so
    // its list is the one that remains.
    m_cycleValues = std::move(list);
    return 0;
}

int ZPyloConnection::OnFeedbackMessage(uint16_t handle, uint32_t feedbackChannel, const std::string& text)
{
    linkreport::LogTimingPoint(kConnectionClass, kOnFeedbackMessage, handle, this);
    const bool wasDispatching = m_dispatching;
    m_dispatching = true;
    // The reference stays good through nested calls, since keys are erased only outside a
    // delivery. Run handle and channel must both match the registration, so a message for run 3
    // does not reach a handler registered for run 4.
    std::vector<ZFeedbackMessageHandler*>& handlers = m_feedbackHandlers[HandlerKey{handle, feedbackChannel}];
    for (size_t i = 0; i < handlers.size(); ++i) {
        if (ZFeedbackMessageHandler* handler = handlers[i]) handler->OnFeedbackMessage(feedbackChannel, text);
    }
    m_dispatching = wasDispatching;
    return 0;
}

std::span<const ErrorText> PyloConnectionErrorTexts()
{
    // Static, because the returned span points into the table and must stay valid after the call.
    // The flag is true for the codes that this file passes to SetRootErrorFromMap and false for
    // those it gives to AddCascadedError, so a new row has to follow the way its code is raised.
    static constexpr ErrorText kTexts[] = {
        {134900, false, "ZPyloConnection::HandleEvents() Error  \n\t (ZPYLOCONNECTION_HANDLEEVENTS)"},
        {134902, false, "ZPyloConnection::ConnectToPylo() Error  \n\t (ZPYLOCONNECTION_CONNECTTOPYLO)"},
        {134903, false, "ZPyloConnection::DisconnectFromPylo() Error  \n\t (ZPYLOCONNECTION_DISCONNECTFROMPYLO)"},
        {134904, false, "ZPyloConnection::RegisterStateChangeHandler() Error  \n\t Function pointer is already registered. (ZPYLOCONNECTION_REGISTERSTATECHANGEHANDLER_ALREADYREGISTERED)"},
        {134905, false, "ZPyloConnection::UnregisterStateChangeHandler() Error  \n\t Function pointer is not registered. (ZPYLOCONNECTION_UNREGISTERSTATECHANGEHANDLER_NOTFOUND)"},
        {134906, false, "ZPyloConnection::RegisterEventNotificationHandler() Error  \n\t Function pointer is already registered. (ZPYLOCONNECTION_REGISTEREVENTNOTIFICATIONHANDLER_ALREADYREGISTERED)"},
        {134907, false, "ZPyloConnection::UnregisterEventNotificationHandler() Error  \n\t Function pointer is not registered. (ZPYLOCONNECTION_UNREGISTEREVENTNOTIFICATIONHANDLER_NOTFOUND)"},
        {134908, true, "ZPyloConnection::RegisterFeedbackMessageHandler() Error  \n\t Function pointer is already registered. (ZPYLOCONNECTION_REGISTERFEEDBACKMESSAGEHANDLER_ALREADYREGISTERED)"},
        {134909, false, "ZPyloConnection::UnregisterFeedbackMessageHandler() Error  \n\t Function pointer is not registered. (ZPYLOCONNECTION_UNREGISTERFEEDBACKMESSAGEHANDLER_NOTFOUND)"},
        {134910, true, "ZPyloConnection::RegisterCycleHandler() Error  \n\t Function pointer is already registered. (ZPYLOCONNECTION_REGISTERCYCLEHANDLER_ALREADYREGISTERED)"},
        {134911, false, "ZPyloConnection::UnregisterCycleHandler() Error  \n\t Function pointer is not registered. (ZPYLOCONNECTION_UNREGISTERCYCLEHANDLER_NOTFOUND)"},
        {134912, false, "ZPyloConnection::SubscribeToNotifications() Error  \n\t (ZPYLOCONNECTION_SUBSCRIBETONOTIFICATIONS)"},
        {134913, false, "ZPyloConnection::QueueEnumerate() Error  \n\t (ZPYLOCONNECTION_QUEUEENUMERATE)"},
        {134914, false, "ZPyloConnection::QueueDescribe() Error  \n\t (ZPYLOCONNECTION_QUEUEDESCRIBE)"},
        {134915, false, "ZPyloConnection::QueueInitialise() Error  \n\t (ZPYLOCONNECTION_QUEUEINITIALISE)"},
        {134916, false, "ZPyloConnection::QueueResume() Error  \n\t (ZPYLOCONNECTION_QUEUERESUME)"},
        {134917, false, "ZPyloConnection::QueueDisable() Error  \n\t (ZPYLOCONNECTION_QUEUEDISABLE)"},
        {134918, false, "ZPyloConnection::QueueShutdown() Error  \n\t (ZPYLOCONNECTION_QUEUESHUTDOWN)"},
        {134919, false, "ZPyloConnection::QueueInputArm() Error  \n\t (ZPYLOCONNECTION_QUEUEINPUTARM)"},
        {134920, false, "ZPyloConnection::QueueInputStart() Error  \n\t (ZPYLOCONNECTION_QUEUEINPUTSTART)"},
        {134921, false, "ZPyloConnection::QueueInputSample() Error  \n\t (ZPYLOCONNECTION_QUEUEINPUTSAMPLE)"},
        {134922, false, "ZPyloConnection::QueueInputStop() Error  \n\t (ZPYLOCONNECTION_QUEUEINPUTSTOP)"},
        {134923, false, "ZPyloConnection::QueueInputDisarm() Error  \n\t (ZPYLOCONNECTION_QUEUEINPUTDISARM)"},
        {134924, false, "ZPyloConnection::QueueOutputStart() Error  \n\t (ZPYLOCONNECTION_QUEUEOUTPUTSTART)"},
        {134925, false, "ZPyloConnection::QueueOutputSample() Error  \n\t (ZPYLOCONNECTION_QUEUEOUTPUTSAMPLE)"},
        {134926, false, "ZPyloConnection::QueueOutputStop() Error  \n\t (ZPYLOCONNECTION_QUEUEOUTPUTSTOP)"},
        {134927, true, "ZPyloConnection::OnResult() Error  \n\t No requests are currently pending. (ZPYLOCONNECTION_ONRESULT_NOPENDINGREQUESTS)"},
        {134928, true, "ZPyloConnection::OnResult() Error  \n\t Received result does not have the expected request id. (ZPYLOCONNECTION_ONRESULT_UNEXPECTED)"},
        {134929, true, "ZPyloConnection::OnResultDocument() Error  \n\t No requests are currently pending. (ZPYLOCONNECTION_ONRESULTDOCUMENT_NOPENDINGREQUESTS)"},
        {134930, true, "ZPyloConnection::OnResultDocument() Error  \n\t Received result does not have the expected request id. (ZPYLOCONNECTION_ONRESULTDOCUMENT_UNEXPECTED)"},
        {134931, false, "ZPyloConnection::JoinCurrentMeasurementRun() Error  \n\t (ZPYLOCONNECTION_JOINCURRENTMEASUREMENTRUN)"},
        {134932, true, "ZPyloConnection::JoinCurrentMeasurementRun() Error  \n\t Connection already has a valid measurement handle. (ZPYLOCONNECTION_JOINCURRENTMEASUREMENTRUN_ALREADYJOINED)"},
        {134933, false, "ZPyloConnection::EmitMessage() Error  \n\t (ZPYLOCONNECTION_EMITMESSAGE)"},
        {134934, true, "ZPyloConnection::CreateMeasurementHandle() Error  \n\t No measurement run in progress. (ZPYLOCONNECTION_CREATEMEASUREMENTHANDLE_NOMEASUREMENT)"},
        {134935, false, "ZPyloConnection::SubscribeToOutputChannelGroup() Error  \n\t (ZPYLOCONNECTION_SUBSCRIBETOOUTPUTCHANNELGROUP)"},
        {134936, false, "ZPyloConnection::UnsubscribeFromOutputChannelGroup() Error  \n\t (ZPYLOCONNECTION_UNSUBSCRIBEFROMOUTPUTCHANNELGROUP)"},
        {134937, false, "ZPyloConnection::SubscribeToFeedbackChannel() Error  \n\t (ZPYLOCONNECTION_SUBSCRIBETOFEEDBACKCHANNEL)"},
        {134938, false, "ZPyloConnection::UnsubscribeFromFeedbackChannel() Error  \n\t (ZPYLOCONNECTION_UNSUBSCRIBEFROMFEEDBACKCHANNEL)"},
        {134939, false, "ZPyloConnection::DumpCoreLogs() Error  \n\t (ZPYLOCONNECTION_DUMPCORELOGS)"},
        {134940, false, "ZPyloConnection::QueueKill() Error  \n\t (ZPYLOCONNECTION_QUEUEKILL)"},
        {134941, false, "ZPyloConnection::QueueRemoteUpdate() Error \n\t (PYLOCONNECTION_QUEUEREMOTEUPDATE)"},
        {134942, true, "ZPyloConnection::ConnectToPylo() Error  \n\t Already connected. (ZPYLOCONNECTION_CONNECTTOPYLO_ALREADYCONNECTED)"},
    };
    return kTexts;
}
