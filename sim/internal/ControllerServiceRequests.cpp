/*
 * Answers client requests for a simulated controller: HandleRequest reads and records a request,
 * takes the scripted faults that apply to it, lets Act change the state and collect the replies,
 * then sends those around the acknowledgement. Act pushes replies into two lists instead of
 * sending them, so their order on the wire is settled in one place. A run lasts from the grant of
 * a handle until Revoke, and group and feedback subscriptions are keyed by that handle. The fault
 * script, the request log and a copy of the state belong to m_owner and are touched here under its
 * mutex.
 */
#include "sim/internal/ControllerServiceLoop.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "net/ZCodec.h"
#include "sim/ControllerServiceMessages.h"

// The clients' requests as a controller answers them, its states, and the
// faults a test scripts into its answers.

namespace vornsim {
namespace {

// Error trees of the service's own refusals (code, 0xA7, text).
const std::string kWrongState = "990002\xA7Simulated controller: the request is not allowed in the current state.";
// The text ends in a colon because the reader's own error is appended to it.
const std::string kBadSetup = "990003\xA7Simulated controller: the measurement set-up cannot be read: ";
const std::string kBadHandle = "990004\xA7Simulated controller: the measurement handle is not the current one.";

// Indexed by the state number that SetState stores and sends, so the order is part of the
// protocol: 2 is Ready, 4 is Measuring.
const char* const kStateNames[] = {"Idle", "Initialised", "Ready", "Armed", "Measuring", "Error"};

// These faults change how a request is answered, so they need a request to act on. TakeFaults
// holds them back until one comes, and HandleRequest applies them itself instead of passing them
// to Inflict.
bool AnswersRequest(ControllerServiceFault fault)
{
    return fault == ControllerServiceFault::WithholdAcknowledgement || fault == ControllerServiceFault::LateAnswer ||
           fault == ControllerServiceFault::EarlyAnswer || fault == ControllerServiceFault::FailAnswer;
}

// The button codes the probe's trigger fires on: the short release of button 0 (1) and its long release (3), which Vorn takes as
// a confirming press, and the short releases of buttons 1 to 4 (5, 9, 13, 17),
// which trigger a point. Presses (4b), long presses (4b + 2) and the long
// releases of buttons 1 to 4 (7, 11, 15, 19: Vorn deletes with them) fire none.
constexpr int kTriggerButtonCodes[] = {1, 3, 5, 9, 13, 17};

bool FiresTrigger(uint32_t channel, const std::string& text)
{
    // The same text on another feedback channel is no button code.
    if (channel != kProbeButtonChannel) return false;
    int code = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), code);
    // The whole text must be one number: "5" fires, while "5x" stops short of the end and an empty
    // text gives an error.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    return std::find(std::begin(kTriggerButtonCodes), std::end(kTriggerButtonCodes), code) !=
           std::end(kTriggerButtonCodes);
}

// The results of these requests carry a string beside the error tree. The list must match the
// cases in Act that answer with MakeResultString..., since HandleRequest uses it to give its own
// failures the same message type.
bool AnsweredByDocument(uint16_t classId)
{
    return classId == kQueueGlobalActionEnumerate || classId == kQueueGlobalActionDescribe ||
           classId == kQueueGlobalActionInitialise || classId == kJoinMeasurementRun;
}

}  // namespace

// Removes the due steps from the script and returns copies in script order, so the caller acts on
// them after the lock is released. A classId of 0 means that no request is at hand. All matching
// steps go at once: two steps waiting for the same class both land on one request.
std::vector<ControllerServiceFaultStep> ControllerServiceLoop::TakeFaults(uint16_t classId)
{
    std::vector<ControllerServiceFaultStep> taken;
    std::lock_guard lock(m_owner.m_mutex);
    auto& script = m_owner.m_script;
    for (auto it = script.begin(); it != script.end();) {
        const bool answers = AnswersRequest(it->fault);
        const bool now = classId == 0 && !answers && it->onRequest == 0;
        // An answer fault with onRequest 0 takes the next request of any class. A LateAnswer
        // scripted that way survives each TakeFaults(0) and is spent on the first request that
        // follows.
        const bool onThis = classId != 0 && (it->onRequest == classId || (answers && it->onRequest == 0));
        if (now || onThis) {
            taken.push_back(*it);
            it = script.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

// A step taken here is spent even when no client is connected to receive it.
void ControllerServiceLoop::RunImmediateFaults()
{
    for (const ControllerServiceFaultStep& step : TakeFaults(0)) {
        // Also without a client: the next one's description names them.
        if (step.fault == ControllerServiceFault::ProbesConnected) m_scenario.probes = step.probes;
        for (auto& session : m_sessions) Inflict(*session, step);
    }
}

void ControllerServiceLoop::Inflict(Session& session, const ControllerServiceFaultStep& step)
{
    if (session.closed) return;
    switch (step.fault) {
    case ControllerServiceFault::ErrorMessage: SendTo(session, *MakeErrorMessage(step.errorTree)); break;
    case ControllerServiceFault::DisconnectMessage: SendTo(session, *MakeDisconnect()); break;
    case ControllerServiceFault::HardwareAlarm:
        SendTo(session, *MakeHardwareAlarm(step.alarmCode, step.alarmDevice, step.alarmParameters));
        break;
    case ControllerServiceFault::ProbesConnected:
        // Set here as well because a step tied to a request comes through HandleRequest and does
        // not pass RunImmediateFaults.
        m_scenario.probes = step.probes;
        if (session.notifications) {
            SendTo(session, *MakeHardwareConfigurationChange("Probe feedback driver", m_scenario.DescribeProbes()));
        }
        break;
    case ControllerServiceFault::DropConnection: CloseSession(session, "scripted drop"); break;
    case ControllerServiceFault::MalformedFrame: SendMalformedFrame(session); break;
    case ControllerServiceFault::FeedbackMessage:
        // Noted before the subscription is looked up, so a button fires the trigger even if this
        // client does not listen to the channel. Repeating it for several sessions does no harm,
        // as it can only set the flag.
        NoteButton(step.feedbackChannel, step.feedbackText);
        if (session.feedback.count({m_handle, step.feedbackChannel}) != 0)
            SendTo(session, *MakeFeedback(m_handle, step.feedbackChannel, step.feedbackText));
        break;
    // The faults that shape an answer end here without effect; HandleRequest deals with them.
    default: break;
    }
}

// A button counts only while measuring (state 4). SetState clears the flag at each change of
// state, so a press cannot carry over into the next measurement.
void ControllerServiceLoop::NoteButton(uint32_t channel, const std::string& text)
{
    if (m_state == 4 && FiresTrigger(channel, text)) m_triggered = true;
}

void ControllerServiceLoop::Record(uint32_t client, const ZMessage& message)
{
    {
        std::lock_guard lock(m_owner.m_mutex);
        const auto classId = static_cast<uint16_t>(message.GetClassID());
        m_owner.m_requests.push_back({client, classId, message.GetSequenceNumber()});
        while (m_owner.m_requests.size() > m_settings.requestsKept) m_owner.m_requests.pop_front();
        // The counts keep growing when the log is trimmed: with requestsKept at 2, three requests
        // leave two entries but a total of 3.
        ++m_owner.m_requestCounts[classId];
        ++m_owner.m_requestTotal;
    }
    // Notified after the block has released the mutex, so a woken waiter does not run straight
    // into it.
    m_owner.m_changed.notify_all();
}

void ControllerServiceLoop::SetState(int state, std::vector<Outgoing>& answer)
{
    // Setting the current state again sends nothing, keeps the trigger flag and does not restart
    // the clock. A kill in Idle is thus answered without a state change.
    if (state == m_state) return;
    m_state = state;
    m_triggered = false;
    Log(std::string("state: ") + kStateNames[state]);
    {
        std::lock_guard lock(m_owner.m_mutex);
        // A copy for readers that hold the owner's mutex; the loop itself works with m_state
        // without locking.
        m_owner.m_state = state;
    }
    m_owner.m_changed.notify_all();
    answer.push_back({0, MakeStateChange(static_cast<uint16_t>(state))});
    // Each start sets the measurement cycle back to 0, while m_cycle runs on from the first start.
    // Unless cycles run back to back, it is moved up to the time elapsed: 5 s after the first
    // start with a period of 1000 us, it becomes at least 5000.
    if (state == 4) StartMeasuringClock();
}

// A revoked handle takes its subscriptions with it: nothing is sent for it
// any more, a client that stays connected across many runs must not pile
// them up, and handles count round in 16 bits, so a kept one would later
// subscribe the client to another run's groups unasked.
void ControllerServiceLoop::Revoke(std::vector<Outgoing>& answer)
{
    if (m_handle == 0) return;
    const auto ofRevoked = [this](const std::pair<uint16_t, uint32_t>& subscription) {
        return subscription.first == m_handle;
    };
    for (auto& session : m_sessions) {
        // Only queued here; the caller sends it with the rest of the answer.
        if (!session->closed) answer.push_back({session->id, MakeRevoke(m_handle)});
        std::erase_if(session->groups, ofRevoked);
        std::erase_if(session->feedback, ofRevoked);
    }
    // Cleared after the loop, because the revoke messages and ofRevoked both read m_handle. From
    // here on 0 means that there is no run.
    m_handle = 0;
    m_setupBlock.clear();
    m_groups.clear();
    m_outputGroups = 0;
    m_cycles.clear();
}

void ControllerServiceLoop::HandleRequest(Session& session, ZMessage& message)
{
    const uint16_t classId = static_cast<uint16_t>(message.GetClassID());
    const std::string who = "client " + std::to_string(session.id);
    ControllerServiceRequestFields request;
    std::string readError;
    const bool readable = ReadRequest(message, request, readError);
    Log(who + ": received " + MessageName(classId) + " seq " + std::to_string(message.GetSequenceNumber()) +
        (request.hasRequestId ? " id " + std::to_string(request.requestId) : std::string()));
    // Recorded before the faults are taken, so a request counts even if a fault drops the
    // connection or it cannot be read.
    Record(session.id, message);

    bool withhold = false, early = false, fail = false;
    SteadyClock::duration late = SteadyClock::duration::zero();
    std::string failTree;
    for (const ControllerServiceFaultStep& step : TakeFaults(classId)) {
        switch (step.fault) {
        case ControllerServiceFault::WithholdAcknowledgement: withhold = true; break;
        case ControllerServiceFault::EarlyAnswer: early = true; break;
        case ControllerServiceFault::LateAnswer: late = step.delay; break;
        case ControllerServiceFault::FailAnswer:
            fail = true;
            failTree = step.errorTree;
            break;
        default: Inflict(session, step); break;
        }
        // A scripted drop ends the handling: no acknowledgement or answer follows, and Act is not
        // reached. The remaining steps are lost, since TakeFaults has already removed them from
        // the script.
        if (session.closed) return;
    }

    std::vector<Outgoing> beforeAck;
    std::vector<Outgoing> answer;
    if (!readable) {
        Log(who + ": not a request of the link: " + readError);
        // Without a request id there is nothing a failure could refer to, so the client gets just
        // the acknowledgement.
        if (request.hasRequestId) {
            answer.push_back({session.id, AnsweredByDocument(classId)
                                              ? MakeResultStringFailure(request.requestId, "", kBadSetup + readError)
                                              : MakeResultFailure(request.requestId, kBadSetup + readError)});
        }
    } else if (fail && request.hasRequestId) {
        // Act is skipped, so a scripted failure leaves the state, handle and subscriptions as they
        // were. A request without an id cannot be failed this way and is carried out as usual.
        answer.push_back({session.id, AnsweredByDocument(classId)
                                          ? MakeResultStringFailure(request.requestId, "", failTree)
                                          : MakeResultFailure(request.requestId, failTree)});
    } else {
        Act(session, request, beforeAck, answer);
    }

    // Sent even when the acknowledgement is withheld.
    for (Outgoing& outgoing : beforeAck) SendOrQueue(std::move(outgoing));
    if (early) {
        for (Outgoing& outgoing : answer) SendOrQueue(std::move(outgoing));
        // Emptied so that the loop below does not send the answer twice. It also means that a
        // LateAnswer delay has no effect together with EarlyAnswer.
        answer.clear();
    }
    if (!withhold) {
        const std::unique_ptr<ZMessage> ack = MakeAcknowledgment(message.GetSequenceNumber());
        SendTo(session, *ack);
    }
    for (Outgoing& outgoing : answer) {
        SendOrQueue(std::move(outgoing), late);
        late = SteadyClock::duration::zero();  // the rest queue behind the first
    }
    // Closing comes last, so that the acknowledgement is sent first.
    if (request.classId == kClientDisconnect) CloseSession(session, "the client disconnected");
}

// Carries out a request that could be read. The request is not const because initialising moves
// the text and the set-up block out of it.
void ControllerServiceLoop::Act(Session& session, ControllerServiceRequestFields& request, std::vector<Outgoing>& beforeAck,
         std::vector<Outgoing>& answer)
{
    const uint32_t client = session.id;
    const uint16_t id = request.requestId;
    auto succeed = [&] { answer.push_back({client, MakeResultSuccess(id)}); };
    auto refuse = [&](const std::string& tree) { answer.push_back({client, MakeResultFailure(id, tree)}); };
    const bool currentHandle = request.handle == m_handle && m_handle != 0;
    // Checks the handle before the state, so a request under an old handle gets kBadHandle
    // whatever the state is. The refusal is already queued when this returns false, and the caller
    // has only to leave.
    auto needs = [&](int state) {
        if (!currentHandle) {
            refuse(kBadHandle);
            return false;
        }
        if (m_state != state) {
            refuse(kWrongState);
            return false;
        }
        return true;
    };

    // A subscription is for the current run only: under any other handle it
    // is refused, with an error message since it carries no request id. Kept,
    // it would pile up while the client stays connected, and serve a later
    // run that is granted the same handle (handles count round in 16 bits)
    // unasked. Ending one holds nothing and is accepted under any handle.
    const bool subscribing =
        (request.classId == kSubscribeToOutputChannelGroup || request.classId == kSubscribeToFeedbackChannel) &&
        request.flag != 0;
    if (subscribing && !currentHandle) {
        answer.push_back({client, MakeErrorMessage(kBadHandle)});
        return;
    }

    switch (request.classId) {
    case kSubscribeToNotifications:
        // Needs no handle, so a client can ask for notifications before any run exists.
        session.notifications = request.flag == 1;
        break;
    case kSubscribeToOutputChannelGroup:
        if (request.flag != 0) {
            session.groups.insert({request.handle, request.index});
        } else {
            session.groups.erase({request.handle, request.index});
        }
        break;
    case kSubscribeToFeedbackChannel:
        if (request.flag != 0) {
            session.feedback.insert({request.handle, request.index});
        } else {
            session.feedback.erase({request.handle, request.index});
        }
        break;
    case kQueueGlobalActionEnumerate: answer.push_back({client, MakeResultStringSuccess(id, "")}); break;
    case kQueueGlobalActionDescribe:
        answer.push_back({client, MakeResultStringSuccess(id, m_scenario.DescribeHardware())});
        break;
    case kQueueGlobalActionInitialise: {
        if (m_state != 0) {
            answer.push_back({client, MakeResultStringFailure(id, "", kWrongState)});
            break;
        }
        std::vector<ControllerServiceChannelGroup> groups;
        std::string error;
        // The text is read in place: what the service keeps is the block it came in.
        if (!ReadOutputChannelGroups(std::move(request.text), groups, error)) {
            // The groups were read into a local list, so a bad set-up leaves the controller Idle
            // with its members unchanged.
            answer.push_back({client, MakeResultStringFailure(id, "", kBadSetup + error)});
            break;
        }
        m_groups = std::move(groups);
        AddControllerGroups();
        m_cycles.clear();
        m_setupBlock = std::move(request.setupBlock);
        // Handle 0 stands for no run and must not be granted: after 65535 the count wraps to 0,
        // and the second increment makes it 1.
        m_handle = ++m_lastHandle == 0 ? ++m_lastHandle : m_lastHandle;
        SetState(1, answer);
        // Both steps are reported, so the client sees Initialised, Ready, the grant and then the
        // result, in that order.
        SetState(2, answer);
        answer.push_back({client, MakeGrant(m_handle)});
        answer.push_back({client, MakeResultStringSuccess(id, "")});
        break;
    }
    case kJoinMeasurementRun: {
        if (m_handle == 0) {
            answer.push_back({client, MakeResultStringFailure(id, "", kWrongState)});
            break;
        }
        // The block inflated once already when the set-up came.
        std::string setup;
        ZCodecZLib codec(-1);
        if (codec.Decode(setup, m_setupBlock) != 0) {
            answer.push_back({client, MakeResultStringFailure(id, "", kBadSetup + "the kept set-up does not inflate")});
            break;
        }
        // The grant of a join goes out ahead of the acknowledgement, unlike that of an initialise.
        // It is queued only once the set-up has inflated, so a failed join grants nothing.
        beforeAck.push_back({client, MakeGrant(m_handle)});
        answer.push_back({client, MakeResultStringSuccess(id, setup)});
        break;
    }
    // Arm and start lead from 2 over 3 to 4, stop and disarm back the same way. No step can be
    // skipped: a disarm while measuring is refused until a stop has come. The state change is
    // queued before the result.
    case kQueueInputActionArm:
        if (needs(2)) {
            SetState(3, answer);
            succeed();
        }
        break;
    case kQueueInputActionStart:
        if (needs(3)) {
            SetState(4, answer);
            succeed();
        }
        break;
    case kQueueInputActionStop:
        if (needs(4)) {
            SetState(3, answer);
            succeed();
        }
        break;
    case kQueueInputActionDisarm:
        if (needs(3)) {
            SetState(2, answer);
            succeed();
        }
        break;
    case kQueueInputActionSample:
    case kQueueOutputActionStart:
    case kQueueOutputActionSample:
    case kQueueOutputActionStop:
        // Only the handle is checked; these succeed in any state and change nothing here.
        if (!currentHandle) {
            refuse(kBadHandle);
        } else {
            succeed();
        }
        break;
    case kQueueGlobalActionDisable:
    case kQueueGlobalActionKill:
        // Accepted under any handle and in any state. Clients get the revoke before the change to
        // Idle, and repeating the request just succeeds again.
        Revoke(answer);
        SetState(0, answer);
        succeed();
        break;
    default:
        // Other requests that carry an id are answered with success, so that a client waiting for
        // a result is not left hanging.
        if (request.hasRequestId) succeed();
        break;
    }
    // Every subscription is followed by the current state.
    if (request.classId == kSubscribeToNotifications || request.classId == kSubscribeToOutputChannelGroup ||
        request.classId == kSubscribeToFeedbackChannel) {
        // Reads the flag as this request has just left it: turning notifications on brings the
        // state at once, turning them off brings nothing. Ending a channel subscription also
        // reports the state.
        if (session.notifications) answer.push_back({client, MakeStateChange(static_cast<uint16_t>(m_state))});
    }
}

}  // namespace vornsim
