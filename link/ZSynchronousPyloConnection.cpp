/*
 * Turns the asynchronous connection's requests into blocking calls. A request makes an Answer on
 * the stack, hands it to the matching Queue method as callback, and Wait() then runs
 * HandleEvents() until the answer is in, an event pass fails or the time is up. Calls that have no
 * answer are passed straight on. Failures that come back through Forward(), the request templates
 * or the handle-making calls get this layer's own code added to the thread's error tree.
 * ZMeasurementHandle puts a run's number in front of the run's calls. Other handlers may run while
 * a call blocks.
 */
#include "link/ZSynchronousPyloConnection.h"

#include <algorithm>
#include <climits>

#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "core/ZLogger.h"
#include "link/internal/LinkErrorTexts.h"
#include "link/internal/LinkReport.h"

namespace {

// Keys this class's name and timing points in the logger, so it has to differ from the numbers of
// other classes, such as the connector's 1353.
constexpr int kSyncConnectionClass = 1352;

// The numbers passed to LogTimingPoint(). The name table below repeats them as plain numbers, so a
// value changed here has to change there too, or the log shows one call under another's name. 48
// and 49 stand for the two kinds of waiting and not for a public method.
enum SyncPoint : int {
    kSyncConnectToPylo = 2,
    kSyncDisconnectFromPylo = 3,
    kSyncVerifyConnection = 4,
    kSyncRegisterStateChangeHandler = 5,
    kSyncUnregisterStateChangeHandler = 6,
    kSyncRegisterEventNotificationHandler = 7,
    kSyncUnregisterEventNotificationHandler = 8,
    kSyncRegisterCycleHandler = 9,
    kSyncUnregisterCycleHandler = 10,
    kSyncRegisterFeedbackMessageHandler = 11,
    kSyncUnregisterFeedbackMessageHandler = 12,
    kSyncSubscribeToOutputChannelGroup = 13,
    kSyncUnsubscribeFromOutputChannelGroup = 14,
    kSyncSubscribeToFeedbackChannel = 15,
    kSyncUnsubscribeFromFeedbackChannel = 16,
    kSyncSubscribeToNotifications = 17,
    kSyncJoinCurrentMeasurementRun = 26,
    kSyncCreateMeasurementHandle = 27,
    kSyncEnumerate = 28,
    kSyncDescribe = 29,
    kSyncInitialise = 30,
    kSyncResume = 31,
    kSyncDisable = 32,
    kSyncShutdown = 33,
    kSyncEmitMessage = 34,
    kSyncInputArm = 35,
    kSyncInputStart = 36,
    kSyncInputSample = 37,
    kSyncInputStop = 38,
    kSyncInputDisarm = 39,
    kSyncOutputStart = 40,
    kSyncOutputSample = 41,
    kSyncOutputStop = 42,
    kSyncDumpCoreLogs = 43,
    kSyncKill = 46,
    kSyncLaunchRemoteUpdate = 47,
    kSyncWaitForResultLoop = 48,
    kSyncWaitForResultDocumentLoop = 49,
};

// Gives the logger a readable name for the class and for each timing point. The constructor calls
// it every time, before it logs anything under these numbers.
void RegisterSyncConnectionNames()
{
    ZLogger* logger = ZLogger::GetInstance();
    logger->RegisterClassName(kSyncConnectionClass, "ZSynchronousPyloConnection");
    const std::pair<int, const char*> points[] = {
        {2, "ConnectToPylo()"}, {3, "DisconnectFromPylo()"}, {4, "VerifyConnection()"},
        {5, "RegisterStateChangeHandler()"}, {6, "UnregisterStateChangeHandler()"},
        {7, "RegisterEventNotificationHandler()"}, {8, "UnregisterEventNotificationHandler()"},
        {9, "RegisterCycleHandler()"}, {10, "UnregisterCycleHandler()"}, {11, "RegisterFeedbackMessageHandler()"},
        {12, "UnregisterFeedbackMessageHandler()"}, {13, "SubscribeToOutputChannelGroup()"},
        {14, "UnsubscribeFromOutputChannelGroup()"}, {15, "SubscribeToFeedbackChannel()"},
        {16, "UnsubscribeFromFeedbackChannel()"}, {17, "SubscribeToNotifications()"},
        {26, "JoinCurrentMeasurementRun()"}, {27, "CreateMeasurementHandle()"}, {28, "Enumerate()"},
        {29, "Describe()"}, {30, "Initialise()"}, {31, "Resume()"}, {32, "Disable()"}, {33, "Shutdown()"},
        {34, "EmitMessage()"}, {35, "InputArm()"}, {36, "InputStart()"}, {37, "InputSample()"},
        {38, "InputStop()"}, {39, "InputDisarm()"}, {40, "OutputStart()"}, {41, "OutputSample()"},
        {42, "OutputStop()"}, {43, "DumpCoreLogs()"}, {45, "CleanUpHandlerLists()"}, {46, "Kill()"},
        {47, "LaunchRemoteUpdate()"}, {48, "WaitForResult() loop"}, {49, "WaitForResultDocument() loop"},
    };
    for (const auto& [point, name] : points) logger->RegisterTimingPointName(kSyncConnectionClass, point, name);
}

// Lets the constructor that takes only a budget delegate to the one that takes options; everything
// else, the wait timeout included, keeps its default.
ZSynchronousPyloConnection::Options WithBudget(uint32_t eventBudgetMs)
{
    ZSynchronousPyloConnection::Options options;
    options.client.eventBudgetMs = eventBudgetMs;
    return options;
}

}  // namespace

// The answer of one request. Each call waits on its own answer, and a call
// that gives up abandons its request: with one flag shared by all requests,
// the late answer of a timed-out request would complete the next call, and
// every later call would read the answer of the one before.
struct ZSynchronousPyloConnection::Answer : ZResultCallbackHandler, ZResultDocumentCallbackHandler {
    void OnResult(uint32_t errorCode) override { Arrive(errorCode); }
    void OnResultDocument(uint32_t errorCode, const std::string& text) override
    {
        // Kept whatever the error code says, because Initialise() hands out the document of a
        // failed request too. It is stored before Arrive(), so a document is complete once arrived
        // is true.
        document = text;
        Arrive(errorCode);
    }
    // The common end of both callbacks. It only records the outcome; Wait() turns a failure into
    // an error after the event pass has returned.
    void Arrive(uint32_t errorCode)
    {
        // A failure brings the service's tree into the thread's handler.
        failureText = errorCode != 0 ? GetThreadErrorHandler()->GetErrorCodeList() : std::string();
        failed = errorCode != 0;
        arrived = true;
    }

    // Handed in by the queueing itself: a handler that makes a blocking call
    // while this request waits for its acknowledgement moves the connection's
    // last id on, and a wait that gave up then abandoned the other request.
    uint16_t requestId = 0;
    // Wait() loops on this. It never goes back to false, as each request has an Answer of its own.
    bool arrived = false;
    // Says something only once arrived is true; before that, false does not mean success.
    bool failed = false;
    // The code list of the error tree as it stood when the answer came; empty for a success.
    std::string failureText;
    // Stays empty when the answer carried no document or none came, which DocumentRequest() tests
    // for Initialise().
    std::string document;
};

ZSynchronousPyloConnection::ZSynchronousPyloConnection(uint32_t applicationIdentifier,
                                                       const std::string& applicationDisplayName,
                                                       const std::string& applicationVersion,
                                                       uint32_t applicationIntent, uint32_t eventBudgetMs)
    : ZSynchronousPyloConnection(applicationIdentifier, applicationDisplayName, applicationVersion,
                                 applicationIntent, WithBudget(eventBudgetMs))
{
}

ZSynchronousPyloConnection::ZSynchronousPyloConnection(uint32_t applicationIdentifier,
                                                       const std::string& applicationDisplayName,
                                                       const std::string& applicationVersion,
                                                       uint32_t applicationIntent, Options options)
    : m_options(std::move(options))
{
    // Before the first log call, so that the entries below can already be shown by name.
    RegisterSyncConnectionNames();
    linkreport::LogConstruction(kSyncConnectionClass, this);
    // Reads the client options from m_options, since the parameter was moved from in the
    // initialiser list. The asynchronous connection is owned here and lives as long as this
    // object.
    m_connection = std::make_unique<ZPyloConnection>(applicationIdentifier, applicationDisplayName,
                                                     applicationVersion, applicationIntent, m_options.client);
}

ZSynchronousPyloConnection::~ZSynchronousPyloConnection()
{
    // Ended here and not by the member's own destructor, so that the connection is gone before the
    // destruction is logged, and m_options still exists while it goes.
    m_connection.reset();
    linkreport::LogDestruction(kSyncConnectionClass, this);
}

// The common end of the calls that wait for no answer. A result other than 0 means that the layer
// below has already reported its error, so failureCode is added to that tree and no new one is
// started.
int ZSynchronousPyloConnection::Forward(int point, int32_t code, int failureCode, int result)
{
    (void)point;
    (void)code;
    if (result != 0) return AddCascadedError(failureCode, this);
    return 0;
}

// Blocks until the answer is in. It returns 0 only for an answer without an error code; a failed
// event pass, a timeout and a refusal by the service each report an error. On the first two the
// request is abandoned, because the Answer lives on the caller's stack and a late callback would
// otherwise write to an object that is gone.
int ZSynchronousPyloConnection::Wait(Answer& answer, bool document)
{
    const Clock& clock = m_options.clock;
    const int point = document ? kSyncWaitForResultDocumentLoop : kSyncWaitForResultLoop;
    const int failureCode = document ? ZSYNCHRONOUSPYLOCONNECTION_WAITFORRESULTDOCUEMNT
                                     : ZSYNCHRONOUSPYLOCONNECTION_WAITFRORESULT;
    // The time counts from here, after the acknowledgement, so the time spent queueing the request
    // is not taken from the timeout.
    const auto start = clock.Now();
    linkreport::LogTimingPoint(kSyncConnectionClass, point, 0, this);
    // Tested before the time: an answer that came in while the request was being queued is
    // accepted without any event pass, even with a timeout of 0.
    while (!answer.arrived) {
        // Computed in signed 64 bits, so an overrun goes below zero instead of wrapping round: a
        // timeout of 5000 with 5200 ms gone gives -200 and ends the loop.
        const int64_t remainingMs = int64_t{m_options.waitTimeoutMs} - clock.ElapsedMs(start);
        if (remainingMs <= 0) break;
        if (m_connection->HandleEvents() != 0) {
            // Uses the id kept in the answer. The connection's last id may belong to another
            // request by now, if a handler made a call during the event pass.
            m_connection->AbandonRequest(answer.requestId);
            return AddCascadedError(failureCode, this);
        }
        // The pass may just have delivered the answer; without this test the thread would go to
        // sleep although it has what it waits for.
        if (answer.arrived) break;
        // The wait sleeps on the sockets, so an answer is taken in as soon as
        // it arrives, without looking again every millisecond. Without a
        // connection nothing can arrive: the rest of the time passes.
        const int boundMs = static_cast<int>(std::min<int64_t>(remainingMs, INT32_MAX));
        if (!m_connection->GetConnectionClient().WaitForTraffic(boundMs)) {
            // The whole remaining time is slept in one go, so the next turn finds nothing left and
            // the call ends as a timeout.
            clock.SleepMs(static_cast<uint32_t>(boundMs));
        }
    }
    // Reached with the answer in or the time used up; only the second case is a timeout. Nothing
    // below has failed then, so the error starts a new tree instead of being added to an old one.
    if (!answer.arrived) {
        m_connection->AbandonRequest(answer.requestId);
        return SetRootErrorFromMap(document ? ZSYNCHRONOUSPYLOCONNECTION_WAITFORRESULTDOCUMENT_TIMEOUT
                                            : ZSYNCHRONOUSPYLOCONNECTION_WAITFORRESULT_TIMEOUT,
                                   this);
    }
    // The service's own errors are in the thread's tree already, so this code goes on top of them
    // and the caller can still read the cause.
    if (answer.failed) return AddCascadedError(failureCode, this);
    // The end point is logged for a success only; a wait that failed leaves its start point
    // without a partner.
    linkreport::LogTimingPoint(kSyncConnectionClass, point, 1, this);
    return 0;
}

// Runs a request whose answer is just an error code. The queue argument sends it with the Answer
// as handler and as the place for the request's id. Both steps fail with the same failureCode, so
// the cause has to be read from the codes below it in the tree.
template <class Queue>
int ZSynchronousPyloConnection::ResultRequest(int point, int32_t code, int failureCode, Queue queue)
{
    linkreport::LogTimingPoint(kSyncConnectionClass, point, code, this);
    // Has to live until Wait() returns. By then the answer has arrived or the request was
    // abandoned, so no callback is left that could reach it.
    Answer answer;
    // A request that could not be queued gets no answer, so waiting for one would only use up the
    // timeout.
    if (queue(&answer) != 0) return AddCascadedError(failureCode, this);
    if (Wait(answer, false) != 0) return AddCascadedError(failureCode, this);
    return 0;
}

// Like ResultRequest(), but for answers that carry a text, which adds the question of when the
// caller's string is written. Where neither branch below applies, the string keeps its old
// content.
template <class Queue>
int ZSynchronousPyloConnection::DocumentRequest(int point, int failureCode, Queue queue, std::string& document)
{
    linkreport::LogTimingPoint(kSyncConnectionClass, point, 0, this);
    Answer answer;
    if (queue(&answer) != 0) return AddCascadedError(failureCode, this);
    // Kept instead of returned at once, because Initialise() may still have a document to hand
    // over after a failure.
    const int result = Wait(answer, true);
    if (point == kSyncInitialise) {
        // Handed over even when the request failed, so the caller can see what the service said
        // about its setup. An empty text is skipped: after a timeout, say, the caller's string
        // stays as it was.
        if (!answer.document.empty()) document = answer.document;
    } else if (result == 0) {
        // The other requests write the string only after a success, and then even with an empty
        // text.
        document = answer.document;
    }
    if (result != 0) return AddCascadedError(failureCode, this);
    return 0;
}

// Blocks until the asynchronous connection has connected or failed; no Answer is involved, as this
// is not a numbered request. The caller that must not block uses BeginConnectToPylo() and
// ContinueConnectToPylo() instead.
int ZSynchronousPyloConnection::ConnectToPylo(const std::string& address, const std::string& mask,
                                              std::string* connectedAddress, const std::string& excludedAddress,
                                              const std::string& excludedMask)
{
    linkreport::LogTimingPoint(kSyncConnectionClass, kSyncConnectToPylo, 0, this);
    return Forward(kSyncConnectToPylo, 0, ZSYNCHRONOUSPYLOCONNECTION_CONNECTTOPYLO,
                   m_connection->ConnectToPylo(address, mask, connectedAddress, excludedAddress, excludedMask));
}

// First half of connecting in steps. It is logged under the same timing point and fails with the
// same code as ConnectToPylo(), so the two ways look alike in the log and in the error tree.
int ZSynchronousPyloConnection::BeginConnectToPylo(const std::string& address, const std::string& mask,
                                                   const std::string& excludedAddress, const std::string& excludedMask)
{
    linkreport::LogTimingPoint(kSyncConnectionClass, kSyncConnectToPylo, 0, this);
    return Forward(kSyncConnectToPylo, 0, ZSYNCHRONOUSPYLOCONNECTION_CONNECTTOPYLO,
                   m_connection->BeginConnectToPylo(address, mask, excludedAddress, excludedMask));
}

// Second half, to be called after BeginConnectToPylo(). A return of 0 says only that no error
// occurred; whether the connection stands is told by connected. No timing point is logged for it.
int ZSynchronousPyloConnection::ContinueConnectToPylo(bool& connected, std::string* connectedAddress)
{
    return Forward(kSyncConnectToPylo, 0, ZSYNCHRONOUSPYLOCONNECTION_CONNECTTOPYLO,
                   m_connection->ContinueConnectToPylo(connected, connectedAddress));
}

int ZSynchronousPyloConnection::DisconnectFromPylo()
{
    linkreport::LogTimingPoint(kSyncConnectionClass, kSyncDisconnectFromPylo, 0, this);
    return Forward(kSyncDisconnectFromPylo, 0, ZSYNCHRONOUSPYLOCONNECTION_DISCONNECTFROMPYLO,
                   m_connection->DisconnectFromPylo());
}

int ZSynchronousPyloConnection::VerifyConnection()
{
    linkreport::LogTimingPoint(kSyncConnectionClass, kSyncVerifyConnection, 0, this);
    // The result is passed on as it is, without Forward(), so no code of this layer is added to
    // the error tree.
    return m_connection->VerifyConnection();
}

// Lets the caller take in deliveries between blocking calls. The point passed is 0, as no timing
// point is logged for an event pass.
int ZSynchronousPyloConnection::HandleEvents()
{
    return Forward(0, 0, ZSYNCHRONOUSPYLOCONNECTION_HANDLEEVENTS, m_connection->HandleEvents());
}

uint32_t ZSynchronousPyloConnection::GetPyloState() const
{
    return m_connection->GetPyloState();
}

bool ZSynchronousPyloConnection::IsConnectionLost() const
{
    return m_connection->IsConnectionLost();
}

// The body of a call that is only passed on: a log entry, then Forward(). It expands to two
// statements, the second being the return, so it has to stand alone in a function body and not
// under an if without braces. The last argument is the call as written after m_connection->, with
// its arguments.
#define VORN_FORWARD(point, code, failure, call)                 \
    linkreport::LogTimingPoint(kSyncConnectionClass, point, code, this); \
    return Forward(point, code, failure, m_connection->call)

int ZSynchronousPyloConnection::RegisterStateChangeHandler(ZStateChangeHandler* handler)
{
    VORN_FORWARD(kSyncRegisterStateChangeHandler, 0, ZSYNCHRONOUSPYLOCONNECTION_REGISTERSTATECHANGEHANDLER,
                 RegisterStateChangeHandler(handler));
}

int ZSynchronousPyloConnection::UnregisterStateChangeHandler(ZStateChangeHandler* handler)
{
    VORN_FORWARD(kSyncUnregisterStateChangeHandler, 0, ZSYNCHRONOUSPYLOCONNECTION_UNREGISTERSTATECHANGEHANDLER,
                 UnregisterStateChangeHandler(handler));
}

int ZSynchronousPyloConnection::RegisterEventNotificationHandler(ZEventNotificationHandler* handler)
{
    VORN_FORWARD(kSyncRegisterEventNotificationHandler, 0, ZSYNCHRONOUSPYLOCONNECTION_REGISTEREVENTNOTIFICATIONHANDLER,
                 RegisterEventNotificationHandler(handler));
}

int ZSynchronousPyloConnection::UnregisterEventNotificationHandler(ZEventNotificationHandler* handler)
{
    VORN_FORWARD(kSyncUnregisterEventNotificationHandler, 0,
                 ZSYNCHRONOUSPYLOCONNECTION_UNREGISTEREVENTNOTIFICATIONHANDLER,
                 UnregisterEventNotificationHandler(handler));
}

int ZSynchronousPyloConnection::SubscribeToNotifications(bool subscribe, uint32_t parameter)
{
    // Logs 1 for subscribing and 0 for unsubscribing, so that the two can be told apart under
    // their one timing point.
    VORN_FORWARD(kSyncSubscribeToNotifications, subscribe ? 1 : 0, ZSYNCHRONOUSPYLOCONNECTION_SUBSCRIBETONOTIFICATIONS,
                 SubscribeToNotifications(subscribe, parameter));
}

int ZSynchronousPyloConnection::DumpCoreLogs(const std::string& text)
{
    VORN_FORWARD(kSyncDumpCoreLogs, 0, ZSYNCHRONOUSPYLOCONNECTION_DUMPCORELOGS, DumpCoreLogs(text));
}

// Registers at once and waits for nothing. As in the asynchronous connection, the handler gets
// cycles only after the next event pass, which may also be one run inside a blocking call.
int ZSynchronousPyloConnection::RegisterCycleHandler(uint16_t handle, uint32_t group, ZCycleHandler* handler)
{
    // The run's number goes into the log as the code of the timing point, as in the other calls
    // that take a handle; the group is not logged.
    VORN_FORWARD(kSyncRegisterCycleHandler, handle, ZSYNCHRONOUSPYLOCONNECTION_REGISTERCYCLEHANDLER,
                 RegisterCycleHandler(handle, group, handler));
}

int ZSynchronousPyloConnection::UnregisterCycleHandler(uint16_t handle, uint32_t group, ZCycleHandler* handler)
{
    // Has to get the same handle, group and handler as the registration. A combination that is not
    // registered counts as done and returns 0.
    VORN_FORWARD(kSyncUnregisterCycleHandler, handle, ZSYNCHRONOUSPYLOCONNECTION_UNREGISTERCYCLEHANDLER,
                 UnregisterCycleHandler(handle, group, handler));
}

int ZSynchronousPyloConnection::RegisterFeedbackMessageHandler(uint16_t handle, uint32_t channel,
                                                               ZFeedbackMessageHandler* handler)
{
    VORN_FORWARD(kSyncRegisterFeedbackMessageHandler, handle, ZSYNCHRONOUSPYLOCONNECTION_REGISTERFEEDBACKMESSAGEHANDLER,
                 RegisterFeedbackMessageHandler(handle, channel, handler));
}

int ZSynchronousPyloConnection::UnregisterFeedbackMessageHandler(uint16_t handle, uint32_t channel,
                                                                 ZFeedbackMessageHandler* handler)
{
    VORN_FORWARD(kSyncUnregisterFeedbackMessageHandler, handle,
                 ZSYNCHRONOUSPYLOCONNECTION_UNREGISTERFEEDBACKMESSAGEHANDLER,
                 UnregisterFeedbackMessageHandler(handle, channel, handler));
}

// Passed on without an Answer: what comes back is the result of sending the subscription. Without
// a connection it fails, and it is not kept for a later one, so it has to be made again after
// connecting.
int ZSynchronousPyloConnection::SubscribeToOutputChannelGroup(uint16_t handle, uint32_t group)
{
    VORN_FORWARD(kSyncSubscribeToOutputChannelGroup, handle, ZSYNCHRONOUSPYLOCONNECTION_SUBSCRIBETOOUTPUTCHANNELGROUP,
                 SubscribeToOutputChannelGroup(handle, group));
}

int ZSynchronousPyloConnection::UnsubscribeFromOutputChannelGroup(uint16_t handle, uint32_t group)
{
    VORN_FORWARD(kSyncUnsubscribeFromOutputChannelGroup, handle,
                 ZSYNCHRONOUSPYLOCONNECTION_UNSUBSCRIBEFROMOUTPUTCHANNELGROUP,
                 UnsubscribeFromOutputChannelGroup(handle, group));
}

int ZSynchronousPyloConnection::SubscribeToFeedbackChannel(uint16_t handle, uint32_t channel)
{
    VORN_FORWARD(kSyncSubscribeToFeedbackChannel, handle, ZSYNCHRONOUSPYLOCONNECTION_SUBSCRIBETOFEEDBACKCHANNEL,
                 SubscribeToFeedbackChannel(handle, channel));
}

int ZSynchronousPyloConnection::UnsubscribeFromFeedbackChannel(uint16_t handle, uint32_t channel)
{
    VORN_FORWARD(kSyncUnsubscribeFromFeedbackChannel, handle, ZSYNCHRONOUSPYLOCONNECTION_UNSUBSCRIBEFROMFEEDBACKCHANNEL,
                 UnsubscribeFromFeedbackChannel(handle, channel));
}

// Sends the text without an Answer, so a return of 0 does not tell what the run did with it.
int ZSynchronousPyloConnection::EmitMessage(uint16_t handle, const std::string& message)
{
    VORN_FORWARD(kSyncEmitMessage, handle, ZSYNCHRONOUSPYLOCONNECTION_EMITMESSAGE, EmitMessage(handle, message));
}

#undef VORN_FORWARD

// The lambda shows the pattern of all requests below: the Answer is passed as the handler, and its
// requestId as the place where the queueing writes the number, so that Wait() can abandon exactly
// this request.
int ZSynchronousPyloConnection::Enumerate(std::string& document)
{
    return DocumentRequest(kSyncEnumerate, ZSYNCHRONOUSPYLOCONNECTION_ENUMERATE, [&](Answer* answer) {
        return m_connection->QueueEnumerate(answer, &answer->requestId);
    }, document);
}

int ZSynchronousPyloConnection::Describe(std::string& document)
{
    return DocumentRequest(kSyncDescribe, ZSYNCHRONOUSPYLOCONNECTION_DESCRIBE, [&](Answer* answer) {
        return m_connection->QueueDescribe(answer, &answer->requestId);
    }, document);
}

// Unlike Enumerate() and Describe(), this can fill document and still fail, so the caller should
// look at it after an error as well. The rule is in DocumentRequest() and hangs on the timing
// point passed here.
int ZSynchronousPyloConnection::Initialise(const std::string& setup, std::string& document)
{
    return DocumentRequest(kSyncInitialise, ZSYNCHRONOUSPYLOCONNECTION_INITIALISE, [&](Answer* answer) {
        return m_connection->QueueInitialise(setup, answer, &answer->requestId);
    }, document);
}

// The same request with the setup already compressed. It uses the same timing point, and needs to,
// as that point is what makes the document come back after a failure.
int ZSynchronousPyloConnection::Initialise(const PyloCompressedText& setup, std::string& document)
{
    return DocumentRequest(kSyncInitialise, ZSYNCHRONOUSPYLOCONNECTION_INITIALISE, [&](Answer* answer) {
        return m_connection->QueueInitialise(setup, answer, &answer->requestId);
    }, document);
}

// Returns once the service has answered the request, not when it has merely acknowledged it. The
// same holds for the other calls built on ResultRequest().
int ZSynchronousPyloConnection::Resume()
{
    return ResultRequest(kSyncResume, 0, ZSYNCHRONOUSPYLOCONNECTION_RESUME,
                         [&](Answer* answer) { return m_connection->QueueResume(answer, &answer->requestId); });
}

int ZSynchronousPyloConnection::Disable()
{
    return ResultRequest(kSyncDisable, 0, ZSYNCHRONOUSPYLOCONNECTION_DISABLE,
                         [&](Answer* answer) { return m_connection->QueueDisable(answer, &answer->requestId); });
}

int ZSynchronousPyloConnection::Shutdown()
{
    return ResultRequest(kSyncShutdown, 0, ZSYNCHRONOUSPYLOCONNECTION_SHUTDOWN,
                         [&](Answer* answer) { return m_connection->QueueShutdown(answer, &answer->requestId); });
}

int ZSynchronousPyloConnection::Kill()
{
    return ResultRequest(kSyncKill, 0, ZSYNCHRONOUSPYLOCONNECTION_KILL,
                         [&](Answer* answer) { return m_connection->QueueKill(answer, &answer->requestId); });
}

// The three texts are captured by reference, which is enough because the lambda runs before this
// call returns.
int ZSynchronousPyloConnection::LaunchRemoteUpdate(const std::string& deviceId, const std::string& serialNumber,
                                                   const std::string& parameters)
{
    return ResultRequest(kSyncLaunchRemoteUpdate, 0, ZSYNCHRONOUSPYLOCONNECTION_LAUNCHREMOTEUPDATE, [&](Answer* answer) {
        // Here the handler comes first and the texts follow, the other way round than in the run
        // calls below.
        return m_connection->QueueRemoteUpdate(answer, deviceId, serialNumber, parameters, &answer->requestId);
    });
}

// The run's number is passed to the service and also logged with the timing point. This and the
// run calls that follow differ only in the Queue method, the point and the failure code, which
// have to be changed together.
int ZSynchronousPyloConnection::InputArm(uint16_t handle)
{
    return ResultRequest(kSyncInputArm, handle, ZSYNCHRONOUSPYLOCONNECTION_INPUTARM, [&](Answer* answer) {
        return m_connection->QueueInputArm(handle, answer, &answer->requestId);
    });
}

int ZSynchronousPyloConnection::InputStart(uint16_t handle)
{
    return ResultRequest(kSyncInputStart, handle, ZSYNCHRONOUSPYLOCONNECTION_INPUTSTART, [&](Answer* answer) {
        return m_connection->QueueInputStart(handle, answer, &answer->requestId);
    });
}

int ZSynchronousPyloConnection::InputSample(uint16_t handle)
{
    return ResultRequest(kSyncInputSample, handle, ZSYNCHRONOUSPYLOCONNECTION_INPUTSAMPLE, [&](Answer* answer) {
        return m_connection->QueueInputSample(handle, answer, &answer->requestId);
    });
}

int ZSynchronousPyloConnection::InputStop(uint16_t handle)
{
    return ResultRequest(kSyncInputStop, handle, ZSYNCHRONOUSPYLOCONNECTION_INPUTSTOP, [&](Answer* answer) {
        return m_connection->QueueInputStop(handle, answer, &answer->requestId);
    });
}

int ZSynchronousPyloConnection::InputDisarm(uint16_t handle)
{
    return ResultRequest(kSyncInputDisarm, handle, ZSYNCHRONOUSPYLOCONNECTION_INPUTDISARM, [&](Answer* answer) {
        return m_connection->QueueInputDisarm(handle, answer, &answer->requestId);
    });
}

// The argument and the text go to the service unread; only the handle appears in the log.
int ZSynchronousPyloConnection::OutputStart(uint16_t handle, uint16_t argument, const std::string& text)
{
    return ResultRequest(kSyncOutputStart, handle, ZSYNCHRONOUSPYLOCONNECTION_OUTPUTSTART, [&](Answer* answer) {
        return m_connection->QueueOutputStart(handle, argument, text, answer, &answer->requestId);
    });
}

int ZSynchronousPyloConnection::OutputSample(uint16_t handle, uint16_t argument, const std::string& text)
{
    return ResultRequest(kSyncOutputSample, handle, ZSYNCHRONOUSPYLOCONNECTION_OUTPUTSAMPLE, [&](Answer* answer) {
        return m_connection->QueueOutputSample(handle, argument, text, answer, &answer->requestId);
    });
}

int ZSynchronousPyloConnection::OutputStop(uint16_t handle, uint16_t argument, const std::string& text)
{
    return ResultRequest(kSyncOutputStop, handle, ZSYNCHRONOUSPYLOCONNECTION_OUTPUTSTOP, [&](Answer* answer) {
        return m_connection->QueueOutputStop(handle, argument, text, answer, &answer->requestId);
    });
}

// Wraps the run the connection has been granted. Nothing is sent or waited for, so without a grant
// it fails at once.
int ZSynchronousPyloConnection::CreateMeasurementHandle(std::unique_ptr<ZMeasurementHandle>& handle)
{
    linkreport::LogTimingPoint(kSyncConnectionClass, kSyncCreateMeasurementHandle, 0, this);
    // Cleared first, so a failure leaves the caller with null and not with the handle of an
    // earlier run.
    handle.reset();
    std::unique_ptr<ZPyloMeasurementHandle> made;
    if (m_connection->CreateMeasurementHandle(made) != 0) {
        return AddCascadedError(ZSYNCHRONOUSPYLOCONNECTION_CREATEMEASUREMENTHANDLE, this);
    }
    // The new handle owns the asynchronous one but only borrows this connection, which has to
    // outlive it.
    handle = std::make_unique<ZMeasurementHandle>(this, std::move(made));
    return 0;
}

// Written out instead of using DocumentRequest(), because the queueing step also yields a handle
// that has to be kept until the answer is in. Only a run that was joined successfully gives the
// caller a handle and a document.
int ZSynchronousPyloConnection::JoinCurrentMeasurementRun(std::unique_ptr<ZMeasurementHandle>& handle,
                                                          std::string& document)
{
    linkreport::LogTimingPoint(kSyncConnectionClass, kSyncJoinCurrentMeasurementRun, 0, this);
    handle.reset();
    std::unique_ptr<ZPyloMeasurementHandle> joined;
    Answer answer;
    // Success here means the join was acknowledged, not that it was granted: the handle made may
    // still have no number, and the service may yet refuse.
    if (m_connection->JoinCurrentMeasurementRun(joined, &answer, &answer.requestId) != 0) {
        return AddCascadedError(ZSYNCHRONOUSPYLOCONNECTION_JOINCURRENTMEASUREMENTRUN, this);
    }
    // On a refusal or a timeout the handle made above is dropped with this scope, the caller's
    // pointer stays null and document keeps its old content.
    if (Wait(answer, true) != 0) return AddCascadedError(ZSYNCHRONOUSPYLOCONNECTION_JOINCURRENTMEASUREMENTRUN, this);
    document = answer.document;
    // If the grant has not come in yet, the number is 65535 for now; the inner handle takes it
    // over at the first call after the grant.
    handle = std::make_unique<ZMeasurementHandle>(this, std::move(joined));
    return 0;
}

// Compares with the connection's run of this moment, so the result can change with any event pass,
// also one inside a blocking call.
bool ZSynchronousPyloConnection::IsCurrentMeasurementHandle(uint16_t handle) const
{
    return m_connection->IsValidMeasurementHandle(handle);
}

// Takes the asynchronous handle over and uses it only to learn the number and its validity. It
// must not be null, as GetHandle() and IsValid() use it without a test.
ZMeasurementHandle::ZMeasurementHandle(ZSynchronousPyloConnection* connection,
                                       std::unique_ptr<ZPyloMeasurementHandle> handle)
    : m_connection(connection), m_asynchronousHandle(std::move(handle))
{
}

uint16_t ZMeasurementHandle::GetHandle()
{
    // Asked anew for each call and not stored here, so that a number granted after the join is
    // picked up.
    return m_asynchronousHandle->GetHandle();
}

bool ZMeasurementHandle::IsValid()
{
    return m_asynchronousHandle->IsValid();
}

// Goes through the blocking connection and not through the asynchronous handle, which has a method
// of the same name. That way the call is logged and its failure carries this layer's code. The
// other calls below do the same.
int ZMeasurementHandle::RegisterCycleHandler(uint32_t group, ZCycleHandler* handler)
{
    return m_connection->RegisterCycleHandler(GetHandle(), group, handler);
}

int ZMeasurementHandle::UnregisterCycleHandler(uint32_t group, ZCycleHandler* handler)
{
    return m_connection->UnregisterCycleHandler(GetHandle(), group, handler);
}

int ZMeasurementHandle::RegisterFeedbackMessageHandler(uint32_t channel, ZFeedbackMessageHandler* handler)
{
    return m_connection->RegisterFeedbackMessageHandler(GetHandle(), channel, handler);
}

int ZMeasurementHandle::UnregisterFeedbackMessageHandler(uint32_t channel, ZFeedbackMessageHandler* handler)
{
    return m_connection->UnregisterFeedbackMessageHandler(GetHandle(), channel, handler);
}

// The number is fetched now, so a subscription made before a late grant would go out with 65535;
// IsValid() tells whether the grant is there.
int ZMeasurementHandle::SubscribeToOutputChannelGroup(uint32_t group)
{
    return m_connection->SubscribeToOutputChannelGroup(GetHandle(), group);
}

int ZMeasurementHandle::UnsubscribeFromOutputChannelGroup(uint32_t group)
{
    return m_connection->UnsubscribeFromOutputChannelGroup(GetHandle(), group);
}

int ZMeasurementHandle::SubscribeToFeedbackChannel(uint32_t channel)
{
    return m_connection->SubscribeToFeedbackChannel(GetHandle(), channel);
}

int ZMeasurementHandle::UnsubscribeFromFeedbackChannel(uint32_t channel)
{
    return m_connection->UnsubscribeFromFeedbackChannel(GetHandle(), channel);
}

// Blocks until the service has answered, unlike QueueInputArm() of the asynchronous handle, which
// takes a handler and returns after the queueing.
int ZMeasurementHandle::InputArm()
{
    return m_connection->InputArm(GetHandle());
}

int ZMeasurementHandle::InputStart()
{
    return m_connection->InputStart(GetHandle());
}

int ZMeasurementHandle::InputSample()
{
    return m_connection->InputSample(GetHandle());
}

int ZMeasurementHandle::InputStop()
{
    return m_connection->InputStop(GetHandle());
}

int ZMeasurementHandle::InputDisarm()
{
    return m_connection->InputDisarm(GetHandle());
}

// Blocks like the input calls; the number is read once, before the request is queued, and does not
// change while the call waits.
int ZMeasurementHandle::OutputStart(uint16_t argument, const std::string& text)
{
    return m_connection->OutputStart(GetHandle(), argument, text);
}

int ZMeasurementHandle::OutputSample(uint16_t argument, const std::string& text)
{
    return m_connection->OutputSample(GetHandle(), argument, text);
}

int ZMeasurementHandle::OutputStop(uint16_t argument, const std::string& text)
{
    return m_connection->OutputStop(GetHandle(), argument, text);
}

int ZMeasurementHandle::EmitMessage(const std::string& message)
{
    return m_connection->EmitMessage(GetHandle(), message);
}

// The texts for the codes this layer reports. The flag is true for the two timeouts, which start a
// new error tree in Wait(), and false for the codes that are added to a tree from below. A new
// failure code needs an entry here with the flag that fits the way it is raised.
std::span<const ErrorText> SynchronousPyloConnectionErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {135200, false, "ZSynchronousPyloConnection::HandleEvents() Error  \n\t (ZSYNCHRONOUSPYLOCONNECTION_HANDLEEVENTS)"},
        {135202, false, "ZSynchronousPyloConnection::ConnectToPylo() Error  \n\t (ZSYNCHRONOUSPYLOCONNECTION_CONNECTTOPYLO)"},
        {135203, false, "ZSynchronousPyloConnection::DisconnectFromPylo() Error  \n\t (ZSYNCHRONOUSPYLOCONNECTION_DISCONNECTFROMPYLO)"},
        {135204, false, "ZSynchronousPyloConnection::RegisterStateChangeHandler() Error \n\t (ZSYNCHRONOUSPYLOCONNECTION_REGISTERSTATECHANGEHANDLER)"},
        {135205, false, "ZSynchronousPyloConnection::UnregisterStateChangeHandler() Error  \n\t (ZSYNCHRONOUSPYLOCONNECTION_UNREGISTERSTATECHANGEHANDLER)"},
        {135206, false, "ZSynchronousPyloConnection::RegisterEventNotificationHandler() Error  \n\t (ZSYNCHRONOUSPYLOCONNECTION_REGISTEREVENTNOTIFICATIONHANDLER)"},
        {135207, false, "ZSynchronousPyloConnection::UnregisterEventNotificationHandler() Error  \n\t (ZSYNCHRONOUSPYLOCONNECTION_UNREGISTEREVENTNOTIFICATIONHANDLER)"},
        {135208, false, "ZSynchronousPyloConnection::SubscribeToNotifications() Error  \n\t (ZSYNCHRONOUSPYLOCONNECTION_SUBSCRIBETONOTIFICATIONS)"},
        {135209, false, "ZSynchronousPyloConnection::Enumerate() Error  \n\t (ZSYNCHRONOUSPYLOCONNECTION_ENUMERATE)"},
        {135210, false, "ZSynchronousPyloConnection::Describe() Error  \n\t (ZSYNCHRONOUSPYLOCONNECTION_DESCRIBE)"},
        {135211, false, "ZSynchronousPyloConnection::Initialise() Error  \n\t (ZSYNCHRONOUSPYLOCONNECTION_INITIALISE)"},
        {135212, false, "ZSynchronousPyloConnection::Resume() Error  \n\t (ZSYNCHRONOUSPYLOCONNECTION_RESUME)"},
        {135213, false, "ZSynchronousPyloConnection::Disable() Error  \n\t (ZSYNCHRONOUSPYLOCONNECTION_DISABLE)"},
        {135214, false, "ZSynchronousPyloConnection::Shutdown() Error  \n\t (ZSYNCHRONOUSPYLOCONNECTION_SHUTDOWN)"},
        {135215, false, "ZSynchronousPyloConnection::JoinCurrentMeasurementRun() Error  \n\t (ZSYNCHRONOUSPYLOCONNECTION_JOINCURRENTMEASUREMENTRUN)"},
        {135217, false, "ZSynchronousPyloConnection::CreateMeasurementHandle() Error  \n\t (ZSYNCHRONOUSPYLOCONNECTION_CREATEMEASUREMENTHANDLE)"},
        {135218, false, "ZSynchronousPyloConnection::DumpCoreLogs() Error  \n\t (ZSYNCHRONOUSPYLOCONNECTION_DUMPCORELOGS)"},
        {135219, false, "ZSynchronousPyloConnection::Kill() Error  \n\t (ZSYNCHRONOUSPYLOCONNECTION_KILL)"},
        {135220, false, "ZSynchronousPyloConnection::LaunchRemoteUpdate() Error \n\t (ZSYNCHRONOUSPYLOCONNECTION_LAUNCHREMOTEUPDATE)"},
        {135221, false, "ZSynchronousPyloConnection::WaitForResult() Error \n\t (ZSYNCHRONOUSPYLOCONNECTION_WAITFRORESULT)"},
        {135222, false, "ZSynchronousPyloConnection::WaitForResultDocument() \n\t (ZSYNCHRONOUSPYLOCONNECTION_WAITFORRESULTDOCUEMNT)"},
        {135223, true, "ZSynchronousPyloConnection::WaitForResult() Error \n\t Waiting for result timed out (ZSYNCHRONOUSPYLOCONNECTION_WAITFORRESULT_TIMEOUT)"},
        {135224, true, "ZSynchronousPyloConnection::WaitForResultDocument() Error \n\t Waiting for result-document timed out (ZSYNCHRONOUSPYLOCONNECTION_WAITFORRESULTDOCUMENT_TIMEOUT)"},
        {135225, false, "ZSynchronousPyloConnection::EmitMessage() Error \n\t (ZSYNCHRONOUSPYLOCONNECTION_EMITMESSAGE)"},
        {135226, false, "ZSynchronousPyloConnection::OutputStart() Error  \n\t (ZSYNCHRONOUSPYLOCONNECTION_OUTPUTSTART)"},
        {135227, false, "ZSynchronousPyloConnection::OutputStop() Error  \n\t (ZSYNCHRONOUSPYLOCONNECTION_OUTPUTSTOP)"},
        {135228, false, "ZSynchronousPyloConnection::OutputSample() Error  \n\t (ZSYNCHRONOUSPYLOCONNECTION_OUTPUTSAMPLE)"},
        {135229, false, "ZSynchronousPyloConnection::InputStart() Error  \n\t (ZSYNCHRONOUSPYLOCONNECTION_INPUTSTART)"},
        {135230, false, "ZSynchronousPyloConnection::InputSample() Error  \n\t (ZSYNCHRONOUSPYLOCONNECTION_INPUTSAMPLE)"},
        {135231, false, "ZSynchronousPyloConnection::InputStop() Error  \n\t (ZSYNCHRONOUSPYLOCONNECTION_INPUTSTOP)"},
        {135232, false, "ZSynchronousPyloConnection::InputArm() Error  \n\t (ZSYNCHRONOUSPYLOCONNECTION_INPUTARM)"},
        {135233, false, "ZSynchronousPyloConnection::InputDisarm() Error  \n\t (ZSYNCHRONOUSPYLOCONNECTION_INPUTDISARM)"},
        {135234, false, "ZSynchronousPyloConnection::SubscribeToFeedbackChannel() Error \n\t (ZSYNCHRONOUSPYLOCONNECTION_SUBSCRIBETOFEEDBACKCHANNEL)"},
        {135235, false, "ZSynchronousPyloConnection::UnsubscribeFromFeedbackChannel() Error \n\t (ZSYNCHRONOUSPYLOCONNECTION_UNSUBSCRIBEFROMFEEDBACKCHANNEL)"},
        {135236, false, "ZSynchronousPyloConnection::SubscribeToOutputChannelGroup() Error \n\t (ZSYNCHRONOUSPYLOCONNECTION_SUBSCRIBETOOUTPUTCHANNELGROUP)"},
        {135237, false, "ZSynchronousPyloConnection::UnsubscribeFromOutputChannelGroup() Error \n\t (ZSYNCHRONOUSPYLOCONNECTION_UNSUBSCRIBEFROMOUTPUTCHANNELGROUP)"},
        {135238, false, "ZSynchronousPyloConnection::RegisterFeedbackMessageHandler() Error \n\t (ZSYNCHRONOUSPYLOCONNECTION_REGISTERFEEDBACKMESSAGEHANDLER)"},
        {135239, false, "ZSynchronousPyloConnection::UnregisterFeedbackMessageHandler() Error \n\t (ZSYNCHRONOUSPYLOCONNECTION_UNREGISTERFEEDBACKMESSAGEHANDLER)"},
        {135240, false, "ZSynchronousPyloConnection::RegisterCycleHandler() Error \n\t (ZSYNCHRONOUSPYLOCONNECTION_REGISTERCYCLEHANDLER)"},
        {135241, false, "ZSynchronousPyloConnection::UnregisterCycleHandler() Error \n\t (ZSYNCHRONOUSPYLOCONNECTION_UNREGISTERCYCLEHANDLER)"},
    };
    // The span only refers to the table, which is static and so still exists after the return.
    return kTexts;
}
