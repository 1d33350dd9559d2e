/*
 * Runs the client end of a Pylo link as a state machine of IDLE, CONNECTING and CONNECTED over one
 * command and one data connection. A connection attempt is begun and then stepped until
 * OnConnectionEstablished takes over both transports, builds the message handler and enters
 * CONNECTED. Requests go out as message objects through Request, which blocks until the handler
 * sees the reply with the same sequence number. Incoming messages end in the On...Message methods,
 * most of which pass straight to the owner. Handlers can close the link while a wait is still
 * running, so closed objects are kept until the last InUse guard has gone.
 */
#include "link/ZPyloConnectionClient.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include <poll.h>

#include "core/Status.h"
#include "core/ZAnyObject.h"
#include "core/ZErrorReport.h"
#include "core/ZLogger.h"
#include "link/PyloConnectionOwner.h"
#include "link/ZMessagePyloClient2PyloServer.h"
#include "link/ZMessagePyloServer2PyloClient.h"
#include "link/ZPyloConnectionClientState.h"
#include "link/internal/LinkErrorTexts.h"
#include "link/internal/LinkReport.h"
#include "link/internal/NetworkAddress.h"
#include "net/ZNetObject.h"

// Scope guard that counts the calls still working through the connections or the handler. While
// the count is above zero, CloseConnections parks the objects in m_retired instead of freeing
// them.
class ZPyloConnectionClient::InUse {
public:
    explicit InUse(ZPyloConnectionClient& client) : m_client(client) { ++m_client.m_inUseDepth; }
    ~InUse()
    {
        // Only the outermost guard frees. If HandleEvents (depth 1) leads to a Request (depth 2)
        // during which the link closes, the end of Request brings the depth to 1 and frees
        // nothing; the end of HandleEvents brings it to 0 and clears the list.
        if (--m_client.m_inUseDepth == 0) m_client.m_retired.clear();
    }
    // A copy would count down twice for one count up and free the objects under a wait that still
    // uses them.
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;

private:
    // The destructor writes through this reference, so the client must outlive every guard on it;
    // it must not be destroyed from within a handler.
    ZPyloConnectionClient& m_client;
};

namespace {

// Number under which the logger knows this class; names, states and timing points are all
// registered against it.
constexpr int kClientClass = 1344;

// Numbers of the timing points in the log. They are set explicitly and have gaps (2, 27, 29 and 41
// are not used here). A new one also needs an entry in the table in RegisterClientNames, or it is
// logged without a registered name.
enum ClientPoint : int {
    kClientChangeState = 1,
    kClientConnectToServer = 3,
    kClientVerifyConnection = 4,
    kClientDisconnectFromServer = 5,
    kClientSubscribeToNotifications = 6,
    kClientSubscribeToOutputChannelGroup = 7,
    kClientUnsubscribeFromOutputChannelGroup = 8,
    kClientSubscribeToFeedbackChannel = 9,
    kClientUnsubscribeFromFeedbackChannel = 10,
    kClientEmitMessage = 11,
    kClientQueueGlobalActionEnumerate = 12,
    kClientQueueGlobalActionDescribe = 13,
    kClientQueueGlobalActionInitialise = 14,
    kClientQueueGlobalActionResume = 15,
    kClientQueueGlobalActionDisable = 16,
    kClientQueueGlobalActionShutdown = 17,
    kClientJoinMeasurementRun = 18,
    kClientQueueInputActionArm = 19,
    kClientQueueInputActionStart = 20,
    kClientQueueInputActionSample = 21,
    kClientQueueInputActionStop = 22,
    kClientQueueInputActionDisarm = 23,
    kClientQueueOutputActionStart = 24,
    kClientQueueOutputActionSample = 25,
    kClientQueueOutputActionStop = 26,
    kClientReactToEvent = 28,
    kClientOnDisconnectMessage = 30,
    kClientOnCoreStateChangeMessage = 31,
    kClientOnEventNotificationMessage = 32,
    kClientOnResultMessage = 33,
    kClientOnResultStringMessage = 34,
    kClientOnCycleMessage = 35,
    kClientOnFeedbackMessage = 36,
    kClientOnGrantMeasurementHandleMessage = 37,
    kClientOnRevokeMeasurementHandleMessage = 38,
    kClientDumpCoreLogs = 39,
    kClientQueueGlobalActionKill = 40,
    kClientQueueGlobalActionRemoteUpdate = 42,
};

// Gives the logger readable names for the numbers logged by the client, its states and the
// messages. It runs for every client constructed, so the same names are registered again each
// time.
void RegisterClientNames()
{
    ZLogger* logger = ZLogger::GetInstance();
    logger->RegisterClassName(kClientClass, "ZPyloConnectionClient");
    // These numbers must equal the values of IDLE, CONNECTING and CONNECTED, since LogStateChange
    // is given m_state itself.
    logger->RegisterStateName(kClientClass, 0, "IDLE");
    logger->RegisterStateName(kClientClass, 1, "CONNECTING");
    logger->RegisterStateName(kClientClass, 2, "CONNECTED");
    logger->RegisterClassName(1345, "ZPyloConnectionClientState");
    logger->RegisterClassName(1346, "ZPyloConnectionClientStateIdle");
    logger->RegisterClassName(1347, "ZPyloConnectionClientStateConnecting");
    logger->RegisterClassName(1348, "ZPyloConnectionClientStateConnected");
    // Both ends of the range are included, which makes 45 numbers. A number with no class info is
    // skipped, so gaps in the range do no harm.
    for (int classId = 1360; classId <= 1404; ++classId) {
        if (const ZClassInfo* info = ZAnyObject::FindClassInfo(classId)) logger->RegisterClassName(classId, info->m_className);
    }
    // Pairs each enumerator with the text shown for it; the order of the entries has no effect, as
    // the number travels with the name.
    const std::pair<int, const char*> points[] = {
        {kClientChangeState, "ChangeState()"},
        {kClientConnectToServer, "ConnectToServer()"},
        {kClientVerifyConnection, "VerifyConnection()"},
        {kClientDisconnectFromServer, "DisconnectFromServer()"},
        {kClientSubscribeToNotifications, "SubscribeToNotifications()"},
        {kClientSubscribeToOutputChannelGroup, "SubscribeToOutputChannelGroup()"},
        {kClientUnsubscribeFromOutputChannelGroup, "UnsubscribeFromOutputChannelGroup()"},
        {kClientSubscribeToFeedbackChannel, "SubscribeToFeedbackChannel()"},
        {kClientUnsubscribeFromFeedbackChannel, "UnsubscribeFromFeedbackChannel()"},
        {kClientEmitMessage, "EmitMessage()"},
        {kClientQueueGlobalActionEnumerate, "QueueGlobalActionEnumerate()"},
        {kClientQueueGlobalActionDescribe, "QueueGlobalActionDescribe()"},
        {kClientQueueGlobalActionInitialise, "QueueGlobalActionInitialise()"},
        {kClientQueueGlobalActionResume, "QueueGlobalActionResume()"},
        {kClientQueueGlobalActionDisable, "QueueGlobalActionDisable()"},
        {kClientQueueGlobalActionShutdown, "QueueGlobalActionShutdown()"},
        {kClientJoinMeasurementRun, "JoinMeasurementRun()"},
        {kClientQueueInputActionArm, "QueueInputActionArm()"},
        {kClientQueueInputActionStart, "QueueInputActionStart()"},
        {kClientQueueInputActionSample, "QueueInputActionSample()"},
        {kClientQueueInputActionStop, "QueueInputActionStop()"},
        {kClientQueueInputActionDisarm, "QueueInputActionDisarm()"},
        {kClientQueueOutputActionStart, "QueueOutputActionStart()"},
        {kClientQueueOutputActionSample, "QueueOutputActionSample()"},
        {kClientQueueOutputActionStop, "QueueOutputActionStop()"},
        {kClientReactToEvent, "ReactToEvent()"},
        {kClientOnDisconnectMessage, "OnDisconnectMessage()"},
        {kClientOnCoreStateChangeMessage, "OnCoreStateChangeMessage()"},
        {kClientOnEventNotificationMessage, "OnEventNotificationMessage()"},
        {kClientOnResultMessage, "OnResultMessage()"},
        {kClientOnResultStringMessage, "OnResultStringMessage()"},
        {kClientOnCycleMessage, "OnCycleMessage()"},
        {kClientOnFeedbackMessage, "OnFeedbackMessage()"},
        {kClientOnGrantMeasurementHandleMessage, "OnGrantMeasurementHandleMessage()"},
        {kClientOnRevokeMeasurementHandleMessage, "OnRevokeMeasurementHandleMessage()"},
        {kClientDumpCoreLogs, "DumpCoreLogs()"},
        {kClientQueueGlobalActionKill, "QueueGlobalActionKill()"},
        {kClientQueueGlobalActionRemoteUpdate, "QueueGlobalActionRemoteUpdate()"},
    };
    for (const auto& [point, name] : points) logger->RegisterTimingPointName(kClientClass, point, name);
}

// Sets the event budget alone and leaves the other options at their defaults, so that the short
// constructor can delegate to the full one.
ZPyloConnectionClient::Options OptionsWithBudget(uint32_t eventBudgetMs)
{
    ZPyloConnectionClient::Options options;
    options.eventBudgetMs = eventBudgetMs;
    return options;
}

}  // namespace

ZPyloConnectionClient::ZPyloConnectionClient(PyloConnectionOwner* owner, uint32_t eventBudgetMs)
    : ZPyloConnectionClient(owner, OptionsWithBudget(eventBudgetMs))
{
}

// The owner is asked for its client info while this constructor runs, so it must be non-null and
// already able to answer. The pointer is kept for the callbacks and not owned, so the owner must
// stay valid while messages can arrive.
ZPyloConnectionClient::ZPyloConnectionClient(PyloConnectionOwner* owner, Options options)
    : m_options(std::move(options)), m_owner(owner)
{
    // Comes before the first log line so that the construction is already logged under a known
    // class name.
    RegisterClientNames();
    linkreport::LogConstruction(kClientClass, this);
    m_states[IDLE] = std::make_unique<ZPyloConnectionClientStateIdle>(this);
    // Takes the connector settings from m_options, because the parameter has been moved from by
    // now.
    m_states[CONNECTING] =
        std::make_unique<ZPyloConnectionClientStateConnecting>(this, owner->GetClientInfo(), m_options.connector);
    m_states[CONNECTED] = std::make_unique<ZPyloConnectionClientStateConnected>(this);
}

// Returns to IDLE while all three state objects still exist, since a transition needs both the
// state left and the state entered. A failure can only be logged, as a destructor has no way to
// return it.
ZPyloConnectionClient::~ZPyloConnectionClient()
{
    if (const int result = ChangeState(IDLE); result != 0) LogDismissedError(result, this);
    // The states hold a pointer back to this client, so they are released here, while its other
    // members are still alive, and not left to member destruction.
    m_states[CONNECTED].reset();
    m_states[CONNECTING].reset();
    m_states[IDLE].reset();
    linkreport::LogDestruction(kClientClass, this);
}

// Uses the state's value as the index into m_states. The client keeps ownership of the object
// returned.
ZPyloConnectionClientState* ZPyloConnectionClient::StateObject(State state) const
{
    return m_states[state].get();
}

// One closed connection of the pair is enough to count as lost. A missing connection does not
// count, so the answer is false when there are none.
bool ZPyloConnectionClient::IsConnectionLost() const
{
    return (m_dataConnection && m_dataConnection->IsClosed()) ||
           (m_commandConnection && m_commandConnection->IsClosed());
}

// The object of the target state carries out the transition and is told which state is being left.
// During that call m_state still names the old state.
int ZPyloConnectionClient::ChangeState(State target)
{
    linkreport::LogTimingPoint(kClientClass, kClientChangeState, target, this);
    // On failure m_state stays as it was, so a caller that gets an error must not assume that the
    // target was reached.
    if (StateObject(target)->TransitionFrom(*StateObject(m_state)) != 0) {
        return AddCascadedError(ZPYLOCONNECTIONCLIENT_CHANGESTATE, this);
    }
    m_state = target;
    linkreport::LogStateChange(kClientClass, m_state, this);
    return 0;
}

// Blocking form of the connection attempt: begins it, then repeats single steps until one connects
// or fails. The loop needs no limit of its own, because ContinueConnectToServer turns an overrun
// into an error.
int ZPyloConnectionClient::ConnectToServer(const std::string& networkAddress, const std::string& networkMask,
                                           std::string* foundAddress, const std::string& excludedAddress,
                                           const std::string& excludedMask)
{
    if (const int result = BeginConnectToServer(networkAddress, networkMask, excludedAddress, excludedMask);
        result != 0) {
        return result;
    }
    bool connected = false;
    for (;;) {
        if (const int result = ContinueConnectToServer(connected, foundAddress); result != 0) return result;
        if (connected) return 0;
        // The pause comes after a step that neither connected nor failed, so the first step runs
        // at once and a success is returned without delay.
        GetClock().SleepMs(m_options.connectStepMs);
    }
}

// Starts an attempt without waiting for it; the caller then calls ContinueConnectToServer
// repeatedly. Starting from any state but IDLE is refused and leaves the present link alone.
int ZPyloConnectionClient::BeginConnectToServer(const std::string& networkAddress, const std::string& networkMask,
                                                const std::string& excludedAddress, const std::string& excludedMask)
{
    linkreport::LogTimingPoint(kClientClass, kClientConnectToServer, 0, this);
    if (m_state != IDLE) return SetRootErrorFromMap(ZPYLOCONNECTIONCLIENT_CONNECTTOSERVER_ALREADYCONNECTED, this);
    if (ChangeState(CONNECTING) != 0) return AddCascadedError(ZPYLOCONNECTIONCLIENT_CONNECTTOSERVER, this);
    // IsSuitable judges addresses by these four values. They are stored only after the change to
    // CONNECTING has succeeded, so a failed start leaves the earlier ones untouched.
    m_serviceAddress = networkAddress;
    m_networkMask = networkMask;
    m_excludedAddress = excludedAddress;
    m_excludedMask = excludedMask;
    // The connect timeout runs from this moment, not from the first step.
    m_connectStart = GetClock().Now();
    return 0;
}

// One step of an attempt, with three outcomes: an error, after which the client has been sent back
// to IDLE; success with connected true; or success with connected false, which means call again.
// foundAddress may be null.
int ZPyloConnectionClient::ContinueConnectToServer(bool& connected, std::string* foundAddress)
{
    // Cleared first so that the early error returns also leave it false.
    connected = false;
    // This pass can move the client to CONNECTED through OnConnectionEstablished, which is why
    // m_state is read afresh below.
    if (m_state == CONNECTING && StateObject(m_state)->HandleEvents() != 0) {
        BestEffort(ChangeState(IDLE));
        return AddCascadedError(ZPYLOCONNECTIONCLIENT_CONNECTTOSERVER, this);
    }
    // Tested before the time limit, so a connection made in the last step counts even if the limit
    // has passed meanwhile.
    if (m_state == CONNECTED) {
        connected = true;
        if (foundAddress != nullptr) *foundAddress = m_serviceAddress;
        return 0;
    }
    // The comparison is strict: with a limit of 5000 ms, a step at exactly 5000 goes on and one at
    // 5001 gives up. A call with no attempt under way also ends here with the timeout error.
    if (m_state != CONNECTING || GetClock().ElapsedMs(m_connectStart) > m_options.connectTimeoutMs) {
        BestEffort(ChangeState(IDLE));
        return SetRootErrorFromMap(ZPYLOCONNECTIONCLIENT_CONNECTTOSERVER_TIMEOUT, this);
    }
    return 0;
}

// Checks the link with a ping and its reply. Any failure, a late reply included, drops the client
// to IDLE, whereas a failed Request leaves the state as it is.
int ZPyloConnectionClient::VerifyConnection()
{
    linkreport::LogTimingPoint(kClientClass, kClientVerifyConnection, 0, this);
    if (m_state == IDLE) return SetRootErrorFromMap(ZPYLOCONNECTIONCLIENT_VERIFYCONNECTION_NOCONNECTION, this);
    // Held across the wait and the change to IDLE, so the handler that is being waited on is not
    // freed beneath it.
    const InUse inUse(*this);
    ZMessagePyloClient2PyloServer_ping ping;
    int result = static_cast<int>(ping.GenerateEvent(this));
    // The handler exists only once a connection has been established. Without one, the result of
    // sending the ping decides alone.
    if (result == 0 && m_handler) result = static_cast<int>(m_handler->WaitForReply(ping.GetSequenceNumber(), m_options.replyTimeoutMs));
    if (result != 0) {
        BestEffort(ChangeState(IDLE));
        return AddCascadedError(ZPYLOCONNECTIONCLIENT_VERIFYCONNECTION, this);
    }
    return 0;
}

// Tells the server goodbye and goes to IDLE without waiting for a reply. Calling it when already
// idle is a success that sends nothing.
int ZPyloConnectionClient::DisconnectFromServer()
{
    linkreport::LogTimingPoint(kClientClass, kClientDisconnectFromServer, 0, this);
    if (m_state == IDLE) return 0;
    ZMessagePyloClient2PyloServer_disconnect message;
    // A goodbye that cannot be sent is only logged, because the local side has to be closed
    // whether or not the server hears of it.
    if (const int result = message.GenerateEvent(this); result != 0) {
        LogDismissedError(static_cast<int>(result), this);
    }
    if (ChangeState(IDLE) != 0) return AddCascadedError(ZPYLOCONNECTIONCLIENT_DISCONNECTFROMSERVER, this);
    return 0;
}

// Runs one pass of the current state's event handling, then acts on a disconnect requested during
// it. Passes can nest, for instance when a handler calls back into the client, and m_handlingDepth
// tells the outermost one.
int ZPyloConnectionClient::HandleEvents()
{
    const InUse inUse(*this);
    ++m_handlingDepth;
    int result = StateObject(m_state)->HandleEvents();
    if (result == 0) {
        // A disconnect taken in by a nested pass is acted on by the outermost one.
        if (m_disconnectRequested && m_handlingDepth == 1) {
            // Cleared before the change, so a failed change to IDLE is reported once and not tried
            // again by the next pass.
            m_disconnectRequested = false;
            if (ChangeState(IDLE) != 0) result = AddCascadedError(ZPYLOCONNECTIONCLIENT_HANDLEEVENTS, this);
        }
    } else {
        // An error alone does not end the link: the client goes to IDLE only if a connection is
        // really closed. Otherwise the state is kept and the caller gets the error.
        if (IsConnectionLost()) BestEffort(ChangeState(IDLE));
        result = AddCascadedError(ZPYLOCONNECTIONCLIENT_HANDLEEVENTS, this);
    }
    // Both branches must come through here. An early return above would leave the depth raised,
    // and no later pass would count as the outermost.
    --m_handlingDepth;
    return result;
}

// Sleeps until either connection has something to read or the time is up. False means that there
// was no connection to wait on, and then it returns at once; true does not say that anything
// arrived. A negative timeout is treated as zero, where poll itself would wait without end.
bool ZPyloConnectionClient::WaitForTraffic(int timeoutMs)
{
    // Room for one entry per connection. Only the first count entries are filled, because missing
    // or closed connections are left out.
    pollfd entries[2];
    nfds_t count = 0;
    bool any = false;
    for (ZNetObject* connection : {m_commandConnection.get(), m_dataConnection.get()}) {
        if (connection == nullptr) continue;
        any = true;
        // A pass within the event budget may leave whole frames in the buffer,
        // where no poll can see them.
        if (connection->HasBufferedBytes()) timeoutMs = std::min(timeoutMs, 1);
        // A valid handle is watched for input only. With a timeout of 20 ms, one closed connection
        // brings the wait to 0, so the other is merely looked at.
        if (const int handle = connection->GetPollHandle(); handle >= 0) {
            entries[count++] = {handle, POLLIN, 0};
        } else {
            timeoutMs = 0;   // closed under us: the next pass finds the connection lost
        }
    }
    if (!any) return false;
    // Messages held while a reply was awaited act in the next pass.
    if (m_handler && m_handler->HasHeldEvents()) timeoutMs = 0;
    // EINTR and the rest end the wait early; the caller looks again and waits anew.
    static_cast<void>(::poll(entries, count, std::max(timeoutMs, 0)));
    return true;
}

// The message's own type chooses the reaction, and the client is passed in for it to work on. The
// message must not be null, as its class number is logged first.
int ZPyloConnectionClient::ReactToEvent(ZMessage* message)
{
    linkreport::LogTimingPoint(kClientClass, kClientReactToEvent, message->GetClassID(), this);
    if (message->ReactToEvent(this) != 0) return AddCascadedError(ZPYLOCONNECTIONCLIENT_REACTTOEVENT, this);
    return 0;
}

// Picks the messages that must not act in the middle of a wait for a reply: feedback messages and
// types derived from them. Everything else may act during the wait.
bool ZPyloConnectionClient::HoldsWhileAwaitingReply(const ZMessage& message) const
{
    return dynamic_cast<const ZMessagePyloServer2PyloClient_feedbackMessage*>(&message) != nullptr;
}

// Notes how far the data connection had got when new command bytes came in, so that a command can
// later be placed in the data stream. After a note of command 100 and data 5000, a call at command
// 100 adds nothing, while one at command 140 and data 5600 adds a second note. The list is changed
// from a const method, so it has to be mutable.
void ZPyloConnectionClient::NoteArrivals() const
{
    if (!m_commandConnection || !m_dataConnection) return;
    // Read before the data place, so the data place noted with it is never the older of the two
    // readings.
    const uint64_t commandPlace = m_commandConnection->GetArrivedPlace();
    if (commandPlace == ZNetObject::kUnknownPlace) return;
    // Keeps the command places strictly rising, which lets DataPlaceBeforeNextCommand drop notes
    // from the front and stop at the first that reaches far enough.
    if (!m_arrivalNotes.empty() && m_arrivalNotes.back().command >= commandPlace) return;
    const uint64_t dataPlace = m_dataConnection->GetArrivedPlace();
    if (dataPlace == ZNetObject::kUnknownPlace) return;
    // Presses are few: a full list means nobody takes them in; the newest
    // notes are the ones still to be used.
    if (m_arrivalNotes.size() >= kMaxArrivalNotes) m_arrivalNotes.pop_front();
    m_arrivalNotes.push_back({commandPlace, dataPlace});
}

// Finds the data place noted when the next command message had arrived, and drops the notes that
// lie before it. With notes (100, 5000) and (140, 5600) and 100 command bytes consumed, the end
// sought is 101, the first note goes and the answer is 5600. For a held message ending at 100 the
// first note stays and the answer is 5000.
uint64_t ZPyloConnectionClient::DataPlaceBeforeNextCommand() const
{
    if (m_arrivalNotes.empty() || !m_commandConnection || !m_handler) return ZNetObject::kUnknownPlace;
    // A held message has come up to its end; an unread one at least one
    // byte past what was handed out.
    const uint64_t commandEnd = m_handler->HasHeldEvents() ? m_handler->GetOldestHeldEnd()
                                                           : m_commandConnection->GetConsumedPlace() + 1;
    while (!m_arrivalNotes.empty() && m_arrivalNotes.front().command < commandEnd) m_arrivalNotes.pop_front();
    // The loop can empty the list, when no note reaches the end sought; the place is then unknown.
    return m_arrivalNotes.empty() ? ZNetObject::kUnknownPlace : m_arrivalNotes.front().data;
}

// Accepts an address inside the network searched and outside the excluded one. It is meant for the
// time of the search, while m_serviceAddress still holds the network given by the caller.
bool ZPyloConnectionClient::IsSuitable(const std::string& address)
{
    return linkaddress::IsInNetwork(m_serviceAddress, m_networkMask, address) &&
           !linkaddress::IsInNetwork(m_excludedAddress, m_excludedMask, address);
}

// Takes ownership of both transports and sets everything up before entering CONNECTED, so code
// that finds that state can rely on the connections and the handler being there.
int ZPyloConnectionClient::OnConnectionEstablished(const std::string& address, std::unique_ptr<ZNetObject> command,
                                                   std::unique_ptr<ZNetObject> data)
{
    // Replaces the network searched by the address of the server found, which
    // ContinueConnectToServer then hands out through foundAddress.
    m_serviceAddress = address;
    m_commandConnection = std::move(command);
    m_dataConnection = std::move(data);
    // Places count from each connection's start: nothing noted on another
    // pair holds for these.
    m_arrivalNotes.clear();
    ZLogger* logger = ZLogger::GetInstance();
    logger->RegisterObjectName(m_commandConnection.get(), "Pylo command connection");
    logger->RegisterObjectName(m_dataConnection.get(), "Pylo data connection");
    // The handler reads the command connection alone and holds it by raw pointer, so it must never
    // outlive that connection.
    m_handler = std::make_unique<ZMessageEventHandler<ZPyloConnectionClient>>(this, m_commandConnection.get());
    logger->RegisterObjectName(m_handler.get(), "Message handler for Pylo command connection");
    if (ChangeState(CONNECTED) != 0) return AddCascadedError(ZPYLOCONNECTIONCLIENT_ONCONNECTIONESTABLISHED, this);
    return 0;
}

// Drops both connections and the handler, at once if nobody is using them and otherwise later, by
// way of m_retired. Either way the members are null on return.
void ZPyloConnectionClient::CloseConnections()
{
    ZLogger* logger = ZLogger::GetInstance();
    // The logger knows the objects by address, so the names go before the memory can be freed and
    // used again for something else.
    logger->UnregisterObjectName(m_handler.get());
    logger->UnregisterObjectName(m_commandConnection.get());
    logger->UnregisterObjectName(m_dataConnection.get());
    if (m_inUseDepth > 0) {
        // A handler closes while a wait further up still reads through the
        // handler: end the transports now (that wait then fails at once),
        // free the objects once it has returned.
        for (ZNetObject* connection : {m_commandConnection.get(), m_dataConnection.get()}) {
            // The cast gives null for a missing connection or another kind of transport, and both
            // are passed over.
            if (auto* ethernet = dynamic_cast<ZNetObjectEthernet*>(connection)) ethernet->Close();
        }
        // Moving the pointers out leaves the members null, so the resets below then have nothing
        // to free.
        m_retired.push_back({std::move(m_commandConnection), std::move(m_dataConnection), std::move(m_handler)});
    }
    // The handler goes first because it points at the command connection.
    m_handler.reset();
    m_commandConnection.reset();
    m_dataConnection.reset();
    // What was last heard from the server says nothing about the next link.
    m_pyloState = kPyloStateUnknown;
}

// Shared path of the requests: log the timing point, require CONNECTED, send, and block until the
// reply or the timeout. A failure is reported under failureCode and leaves the state unchanged, so
// it is for the caller to verify or close the link.
int ZPyloConnectionClient::Request(ZMessage& message, int point, int failureCode)
{
    linkreport::LogTimingPoint(kClientClass, point, 0, this);
    // Also what allows m_handler to be used below without a null test, since CONNECTED is entered
    // only after the handler has been made.
    if (m_state != CONNECTED) return SetRootErrorFromMap(ZPYLOCONNECTIONCLIENT_NOTCONNECTED, this);
    // Messages taken in during the wait can close the link; the guard keeps the handler alive
    // until the wait has returned.
    const InUse inUse(*this);
    if (message.GenerateEvent(this) != 0) return AddCascadedError(failureCode, this);
    // The reply is matched by the message's sequence number, which is read only after the message
    // has been sent.
    if (m_handler->WaitForReply(message.GetSequenceNumber(), m_options.replyTimeoutMs) != 0) {
        return AddCascadedError(failureCode, this);
    }
    return 0;
}

// The message can live on the stack here and in the methods below, because Request does not return
// before the exchange has ended.
int ZPyloConnectionClient::SubscribeToNotifications(uint32_t subscribe, uint16_t parameter)
{
    ZMessagePyloClient2PyloServer_subscribeToNotifications message(subscribe, parameter);
    return Request(message, kClientSubscribeToNotifications, ZPYLOCONNECTIONCLIENT_SUBSCRIBETONOTIFICATIONS);
}

// Subscribing and unsubscribing use the same message type; the last argument tells them apart, 1
// here and 0 in UnsubscribeFromOutputChannelGroup.
int ZPyloConnectionClient::SubscribeToOutputChannelGroup(uint16_t handle, uint32_t group)
{
    ZMessagePyloClient2PyloServer_subscribeToOutputChannelGroup message(handle, group, 1);
    return Request(message, kClientSubscribeToOutputChannelGroup, ZPYLOCONNECTIONCLIENT_SUBSCRIBETOOUTPUTCHANNELGROUP);
}

int ZPyloConnectionClient::UnsubscribeFromOutputChannelGroup(uint16_t handle, uint32_t group)
{
    ZMessagePyloClient2PyloServer_subscribeToOutputChannelGroup message(handle, group, 0);
    return Request(message, kClientUnsubscribeFromOutputChannelGroup, ZPYLOCONNECTIONCLIENT_UNSUBSCRIBEFROMOUTPUTCHANNELGROUP);
}

// As with the output groups, one message type serves both directions, with true to subscribe and
// false to unsubscribe.
int ZPyloConnectionClient::SubscribeToFeedbackChannel(uint16_t handle, uint32_t channel)
{
    ZMessagePyloClient2PyloServer_subscribeToFeedbackChannel message(handle, channel, true);
    return Request(message, kClientSubscribeToFeedbackChannel, ZPYLOCONNECTIONCLIENT_SUBSCRIBETOFEEDBACKCHANNEL);
}

int ZPyloConnectionClient::UnsubscribeFromFeedbackChannel(uint16_t handle, uint32_t channel)
{
    ZMessagePyloClient2PyloServer_subscribeToFeedbackChannel message(handle, channel, false);
    return Request(message, kClientUnsubscribeFromFeedbackChannel, ZPYLOCONNECTIONCLIENT_UNSUBSCRIBEFROMFEEDBACKCHANNEL);
}

// Sends the text as a control message for the given handle and waits for the reply like any other
// request.
int ZPyloConnectionClient::EmitMessage(uint16_t handle, const std::string& text)
{
    ZMessagePyloClient2PyloServer_controlMessage message(handle, text);
    return Request(message, kClientEmitMessage, ZPYLOCONNECTIONCLIENT_EMITMESSAGE);
}

// The queue methods share one failure code, so it is the timing point in the log that shows which
// action was asked for. Success means that the reply to this message came; result codes reach the
// owner separately, with a requestId, through OnResultMessage.
int ZPyloConnectionClient::QueueGlobalActionEnumerate(uint16_t requestId)
{
    ZMessagePyloClient2PyloServer_queueGlobalActionEnumerate message(requestId);
    return Request(message, kClientQueueGlobalActionEnumerate, ZPYLOCONNECTIONCLIENT_QUEUEACTION);
}

int ZPyloConnectionClient::QueueGlobalActionDescribe(uint16_t requestId)
{
    ZMessagePyloClient2PyloServer_queueGlobalActionDescribe message(requestId);
    return Request(message, kClientQueueGlobalActionDescribe, ZPYLOCONNECTIONCLIENT_QUEUEACTION);
}

// Compresses the plain text and goes on with the overload below. The compression result can be
// dropped here because the block carries its own status into the message.
int ZPyloConnectionClient::QueueGlobalActionInitialise(const std::string& setup, uint16_t requestId)
{
    PyloCompressedText compressed;
    BestEffort(compressed.CompressBlock(setup));   // the message refuses to go out with a failed block
    return QueueGlobalActionInitialise(compressed, requestId);
}

// Checks the size of the whole frame, header included, before anything is sent. A frame of exactly
// the limit still goes; one byte more is refused. The sum is made in 64 bits so that it cannot
// wrap. As Request comes last, a set-up that is too large is reported even when not connected, and
// no timing point is logged for it.
int ZPyloConnectionClient::QueueGlobalActionInitialise(const PyloCompressedText& setup, uint16_t requestId)
{
    ZMessagePyloClient2PyloServer_queueGlobalActionInitialise message(requestId, setup);
    // The send would refuse the frame with the connection's own error, which
    // tells the user nothing: the set-up grows with the LEDs measured (image
    // mode's above all), so say that it is the set-up that met the limit.
    const uint64_t frame = uint64_t{message.GetEncodedSize()} + ZNetObject::kHeaderSize;
    const uint32_t limit = m_options.connector.primaryBufferSize;
    // The size of a block that failed to compress means nothing, so such a message skips this test
    // and fails in Request.
    if (message.GetCompressionStatus() == 0 && frame > limit) {
        // The two parameters fill the placeholders setupBytes and limitBytes in the error text;
        // their names must match those in the table at the end.
        return SetRootErrorFromMap(ZPYLOCONNECTIONCLIENT_QUEUEGLOBALACTIONINITIALISE_SETUPTOOLARGE, this,
                                   ErrorParameter("$setupBytes", std::to_string(frame)) + "," +
                                       ErrorParameter("$limitBytes", std::to_string(limit)));
    }
    return Request(message, kClientQueueGlobalActionInitialise, ZPYLOCONNECTIONCLIENT_QUEUEACTION);
}

int ZPyloConnectionClient::QueueGlobalActionResume(uint16_t requestId)
{
    ZMessagePyloClient2PyloServer_queueGlobalActionResume message(requestId);
    return Request(message, kClientQueueGlobalActionResume, ZPYLOCONNECTIONCLIENT_QUEUEACTION);
}

int ZPyloConnectionClient::QueueGlobalActionDisable(uint16_t requestId)
{
    ZMessagePyloClient2PyloServer_queueGlobalActionDisable message(requestId);
    return Request(message, kClientQueueGlobalActionDisable, ZPYLOCONNECTIONCLIENT_QUEUEACTION);
}

int ZPyloConnectionClient::QueueGlobalActionShutdown(uint16_t requestId)
{
    ZMessagePyloClient2PyloServer_queueGlobalActionShutdown message(requestId);
    return Request(message, kClientQueueGlobalActionShutdown, ZPYLOCONNECTIONCLIENT_QUEUEACTION);
}

// Waits for a reply like the other actions, so a server that goes down without answering shows up
// here as a failure.
int ZPyloConnectionClient::QueueGlobalActionKill(uint16_t requestId)
{
    ZMessagePyloClient2PyloServer_queueGlobalActionKill message(requestId);
    return Request(message, kClientQueueGlobalActionKill, ZPYLOCONNECTIONCLIENT_QUEUEACTION);
}

// Besides the request number, the message carries the device, its serial number and the parameters
// as three strings. They share one type, so a swapped pair would compile unnoticed.
int ZPyloConnectionClient::QueueGlobalActionRemoteUpdate(uint16_t requestId, const std::string& deviceId,
                                                         const std::string& serialNumber, const std::string& parameters)
{
    ZMessagePyloClient2PyloServer_queueGlobalActionRemoteUpdate message(requestId, deviceId, serialNumber, parameters);
    return Request(message, kClientQueueGlobalActionRemoteUpdate, ZPYLOCONNECTIONCLIENT_QUEUEACTION);
}

// Has a failure code of its own, unlike the queued actions around it.
int ZPyloConnectionClient::JoinMeasurementRun(uint16_t requestId)
{
    ZMessagePyloClient2PyloServer_joinMeasurementRun message(requestId);
    return Request(message, kClientJoinMeasurementRun, ZPYLOCONNECTIONCLIENT_JOINMEASUREMENTRUN);
}

// For the input actions the handle comes before the requestId. Both are uint16_t, so the compiler
// does not notice if they are exchanged.
int ZPyloConnectionClient::QueueInputActionArm(uint16_t handle, uint16_t requestId)
{
    ZMessagePyloClient2PyloServer_queueInputActionArm message(handle, requestId);
    return Request(message, kClientQueueInputActionArm, ZPYLOCONNECTIONCLIENT_QUEUEACTION);
}

int ZPyloConnectionClient::QueueInputActionStart(uint16_t handle, uint16_t requestId)
{
    ZMessagePyloClient2PyloServer_queueInputActionStart message(handle, requestId);
    return Request(message, kClientQueueInputActionStart, ZPYLOCONNECTIONCLIENT_QUEUEACTION);
}

int ZPyloConnectionClient::QueueInputActionSample(uint16_t handle, uint16_t requestId)
{
    ZMessagePyloClient2PyloServer_queueInputActionSample message(handle, requestId);
    return Request(message, kClientQueueInputActionSample, ZPYLOCONNECTIONCLIENT_QUEUEACTION);
}

int ZPyloConnectionClient::QueueInputActionStop(uint16_t handle, uint16_t requestId)
{
    ZMessagePyloClient2PyloServer_queueInputActionStop message(handle, requestId);
    return Request(message, kClientQueueInputActionStop, ZPYLOCONNECTIONCLIENT_QUEUEACTION);
}

int ZPyloConnectionClient::QueueInputActionDisarm(uint16_t handle, uint16_t requestId)
{
    ZMessagePyloClient2PyloServer_queueInputActionDisarm message(handle, requestId);
    return Request(message, kClientQueueInputActionDisarm, ZPYLOCONNECTIONCLIENT_QUEUEACTION);
}

// The output actions also carry an argument and a text. Handle, argument and requestId have the
// same type, so their order needs care at the call.
int ZPyloConnectionClient::QueueOutputActionStart(uint16_t handle, uint16_t argument, const std::string& text,
                                                  uint16_t requestId)
{
    ZMessagePyloClient2PyloServer_queueOutputActionStart message(handle, argument, text, requestId);
    return Request(message, kClientQueueOutputActionStart, ZPYLOCONNECTIONCLIENT_QUEUEACTION);
}

int ZPyloConnectionClient::QueueOutputActionSample(uint16_t handle, uint16_t argument, const std::string& text,
                                                   uint16_t requestId)
{
    ZMessagePyloClient2PyloServer_queueOutputActionSample message(handle, argument, text, requestId);
    return Request(message, kClientQueueOutputActionSample, ZPYLOCONNECTIONCLIENT_QUEUEACTION);
}

int ZPyloConnectionClient::QueueOutputActionStop(uint16_t handle, uint16_t argument, const std::string& text,
                                                 uint16_t requestId)
{
    ZMessagePyloClient2PyloServer_queueOutputActionStop message(handle, argument, text, requestId);
    return Request(message, kClientQueueOutputActionStop, ZPYLOCONNECTIONCLIENT_QUEUEACTION);
}

// Sends the message without going through Request: there is no check for CONNECTED and no wait for
// a reply. Success therefore means only that the message was sent.
int ZPyloConnectionClient::DumpCoreLogs(const std::string& text)
{
    linkreport::LogTimingPoint(kClientClass, kClientDumpCoreLogs, 0, this);
    ZMessagePyloClient2PyloServer_dumpLog message(text);
    if (message.GenerateEvent(this) != 0) return AddCascadedError(ZPYLOCONNECTIONCLIENT_DUMPCORELOGS, this);
    return 0;
}

// Only notes the wish. The message is being handled from inside a pass that still uses the
// connection, so HandleEvents does the closing once the outermost pass is done.
int ZPyloConnectionClient::OnDisconnectMessage()
{
    linkreport::LogTimingPoint(kClientClass, kClientOnDisconnectMessage, 0, this);
    m_disconnectRequested = true;
    return 0;
}

// Stores the state before telling the owner, so an owner that asks the client during the callback
// already sees the new value.
int ZPyloConnectionClient::OnCoreStateChangeMessage(uint16_t state)
{
    linkreport::LogTimingPoint(kClientClass, kClientOnCoreStateChangeMessage, state, this);
    m_pyloState = state;
    return m_owner->OnCoreStateChange(state);
}

// The owner gets the event by non-const reference and may change it. As in the callbacks below,
// its return value is passed back as the outcome of handling the message.
int ZPyloConnectionClient::OnEventNotificationMessage(ZCoreEvent& event)
{
    linkreport::LogTimingPoint(kClientClass, kClientOnEventNotificationMessage, 0, this);
    return m_owner->OnEventNotification(event);
}

int ZPyloConnectionClient::OnResultMessage(uint16_t requestId, int resultCode)
{
    linkreport::LogTimingPoint(kClientClass, kClientOnResultMessage, requestId, this);
    return m_owner->OnResult(requestId, resultCode);
}

// Like OnResultMessage, but with a document beside the result code; the requestId tells the owner
// which request it belongs to.
int ZPyloConnectionClient::OnResultStringMessage(uint16_t requestId, int resultCode, const std::string& document)
{
    linkreport::LogTimingPoint(kClientClass, kClientOnResultStringMessage, requestId, this);
    return m_owner->OnResultDocument(requestId, resultCode, document);
}

// The span only views the values and owns none of them. An owner that needs them after the call
// has to copy them.
int ZPyloConnectionClient::OnCycleMessage(uint16_t handle, uint32_t group,
                                          std::span<const std::unique_ptr<ZValue>> values)
{
    linkreport::LogTimingPoint(kClientClass, kClientOnCycleMessage, handle, this);
    return m_owner->OnCycle(handle, group, values);
}

// Feedback is the one kind held back while a reply is awaited, so it can reach the owner after
// messages that arrived behind it.
int ZPyloConnectionClient::OnFeedbackMessage(uint16_t handle, uint32_t channel, const std::string& text)
{
    linkreport::LogTimingPoint(kClientClass, kClientOnFeedbackMessage, handle, this);
    return m_owner->OnFeedbackMessage(handle, channel, text);
}

// The client keeps no record of the handles granted or revoked; following which ones are valid is
// left to the owner.
int ZPyloConnectionClient::OnGrantMeasurementHandleMessage(uint16_t handle)
{
    linkreport::LogTimingPoint(kClientClass, kClientOnGrantMeasurementHandleMessage, handle, this);
    return m_owner->OnGrantMeasurementHandle(handle);
}

int ZPyloConnectionClient::OnRevokeMeasurementHandleMessage(uint16_t handle)
{
    linkreport::LogTimingPoint(kClientClass, kClientOnRevokeMeasurementHandleMessage, handle, this);
    return m_owner->OnRevokeMeasurementHandle(handle);
}

// Error texts for this class. The codes are the class number times 100 plus a running number, so
// 1344 gives 134400 onwards, with some numbers left out. The flag is true for the entries that
// state a cause of their own and false for those that only name the method an error passed
// through.
std::span<const ErrorText> PyloConnectionClientErrorTexts()
{
    // Static storage is needed because the span returned points into this table and is used after
    // the function has returned.
    static constexpr ErrorText kTexts[] = {
        {134400, false, "ZPyloConnectionClient::ChangeState() Error  \n\t (ZPYLOCONNECTIONCLIENT_CHANGESTATE)"},
        {134401, false, "ZPyloConnectionClient::HandleEvents() Error  \n\t (ZPYLOCONNECTIONCLIENT_HANDLEEVENTS)"},
        {134404, false, "ZPyloConnectionClient::ConnectToServer() Error  \n\t (ZPYLOCONNECTIONCLIENT_CONNECTTOSERVER)"},
        {134405, true, "ZPyloConnectionClient::ConnectToServer() Error  \n\t Already connected. (ZPYLOCONNECTIONCLIENT_CONNECTTOSERVER_ALREADYCONNECTED)"},
        {134406, false, "ZPyloConnectionClient::VerifyConnection() Error  \n\t (ZPYLOCONNECTIONCLIENT_VERIFYCONNECTION)"},
        {134407, true, "ZPyloConnectionClient::VerifyConnection() Error  \n\t Not connected to a Pylo server. (ZPYLOCONNECTIONCLIENT_VERIFYCONNECTION_NOCONNECTION)"},
        {134408, false, "ZPyloConnectionClient::DisconnectFromServer() Error  \n\t (ZPYLOCONNECTIONCLIENT_DISCONNECTFROMSERVER)"},
        {134409, false, "ZPyloConnectionClient::WaitForReplyOnConfigConnection() Error  \n\t (ZPYLOCONNECTIONCLIENT_WAITFORREPLYONCONFIGCONNECTION)"},
        {134410, true, "ZPyloConnectionClient::WaitForReplyOnConfigConnection() Error  \n\t Timeout waiting for reply from Pylo connection server. (ZPYLOCONNECTIONCLIENT_WAITFORREPLYONCONFIGCONNECTION_TIMEOUT)"},
        {134411, false, "ZPyloConnectionClient::ReactToEvent() Error  \n\t (ZPYLOCONNECTIONCLIENT_REACTTOEVENT)"},
        {134413, false, "ZPyloConnectionClient::SubscribeToNotifications() Error  \n\t (ZPYLOCONNECTIONCLIENT_SUBSCRIBETONOTIFICATIONS)"},
        {134414, false, "ZPyloConnectionClient::EmitMessage() Error  \n\t (ZPYLOCONNECTIONCLIENT_EMITMESSAGE)"},
        {134415, false, "ZPyloConnectionClient::QueueAction*() Error  \n\t (ZPYLOCONNECTIONCLIENT_QUEUEACTION)"},
        {134416, false, "ZPyloConnectionClient::JoinMeasurementRun() Error  \n\t (ZPYLOCONNECTIONCLIENT_JOINMEASUREMENTRUN)"},
        {134417, false, "ZPyloConnectionClient::SubscribeToOutputChannelGroup() Error  \n\t (ZPYLOCONNECTIONCLIENT_SUBSCRIBETOOUTPUTCHANNELGROUP)"},
        {134418, false, "ZPyloConnectionClient::UnsubscribeFromOutputChannelGroup() Error  \n\t (ZPYLOCONNECTIONCLIENT_UNSUBSCRIBEFROMOUTPUTCHANNELGROUP)"},
        {134419, false, "ZPyloConnectionClient::SubscribeToFeedbackChannel() Error  \n\t (ZPYLOCONNECTIONCLIENT_SUBSCRIBETOFEEDBACKCHANNEL)"},
        {134420, false, "ZPyloConnectionClient::UnsubscribeFromFeedbackChannel() Error  \n\t (ZPYLOCONNECTIONCLIENT_UNSUBSCRIBEFROMFEEDBACKCHANNEL)"},
        {134421, false, "ZPyloConnectionClient::DumpCoreLogs() Error  \n\t (ZPYLOCONNECTIONCLIENT_DUMPCORELOGS)"},
        {134422, true, "ZPyloConnectionClient::*() Error  \n\t Not connected to a Pylo server. (ZPYLOCONNECTIONCLIENT_NOTCONNECTED)"},
        {134423, true, "ZPyloConnectionClient::*() Error  \n\t Not connected to the Pylo configuration connection. (ZPYLOCONNECTIONCLIENT_NOTCONNECTING)"},
        {134424, false, "ZPyloConnectionClient::NegotiateConnection() Error  \n\t (ZPYLOCONNECTIONCLIENT_NEGOTIATECONNECTION)"},
        {134425, false, "ZPyloConnectionClient::OnConnectionEstablished() Error  \n\t (ZPYLOCONNECTIONCLIENT_ONCONNECTIONESTABLISHED)"},
        {134426, true, "ZPyloConnectionClient::ConnectToServer() Error  \n\t Timeout connecting to server. (ZPYLOCONNECTIONCLIENT_CONNECTTOSERVER_TIMEOUT)"},
        {134427, true, "ZPyloConnectionClient::QueueGlobalActionInitialise() Error  \n\t The measurement's set-up is too large to be sent to the controller: it takes ${setupBytes} bytes, and one message to the controller holds at most ${limitBytes}. Measure fewer LEDs, for instance fewer image-mode LEDs. (ZPYLOCONNECTIONCLIENT_QUEUEGLOBALACTIONINITIALISE_SETUPTOOLARGE)"},
    };
    return kTexts;
}
