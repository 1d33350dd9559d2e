/*
 * Lets an application on the other end of a TCP connection drive the command processor with short
 * text commands, each closed by a semicolon. Repeated HandleEvents calls move a connection state
 * forward: read the settings, connect, take control, then read. Received bytes collect in a
 * buffer, complete commands are cut from it, and starts and stops are queued under request
 * numbers. Their answers go out later, when OnResult or OnError reports how the request ended.
 * What a command may do depends on the processor state last passed to OnVornStateChange.
 */
#include "command/ZLegacyQuenloClient.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "core/DebugOutput.h"
#include "command/VornCommandProcessorState.h"
#include "core/LeadingNumber.h"
#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "net/ZSocket.h"
#include "net/ZSocketTCP.h"
#include "settings/ZImageModeSettings.h"
#include "settings/ZMarkerList.h"
#include "settings/ZScriptSettings.h"

namespace {

constexpr std::chrono::milliseconds kQuenloRetryPeriod{500};
// These two waits bound how long one HandleEvents call blocks on the network: 10 ms for a connect
// and 0.1 ms for a look at incoming data.
constexpr int32_t kQuenloConnectMicroseconds = 10000;
constexpr int32_t kQuenloWaitMicroseconds = 100;

// Compares only the first length characters of text, so a caller can test a prefix. Only text is
// folded, and only A to Z, so keyword must be given in lower case.
bool EqualsIgnoringCase(const std::string& text, size_t length, const char* keyword)
{
    if (std::strlen(keyword) != length || text.size() < length) return false;
    for (size_t i = 0; i < length; ++i) {
        char a = text[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != keyword[i]) return false;
    }
    return true;
}

bool IsProcessorUpdating(int state)
{
    return state == ACTIVEUPDATING || state == INACTIVEUPDATING;
}

// The image-mode command's four numbers, "a,b,c,d" as the scanf form
// "%d,%d,%d,%d" reads them (blanks and a sign before each number, anything
// after the fourth), except that a number beyond an int is refused rather
// than wrapped (4294967301 is not 5), as is a negative LED count (a, b or c).
bool ReadImageModeNumbers(std::string_view text, int32_t (&numbers)[4])
{
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        // The bounds test must come before the read, which also steps past the comma. "1,2" fails
        // here at i = 2, because at is then 3, the size of the text.
        if (i > 0 && (at >= text.size() || text[at++] != ',')) return false;
        const int64_t low = i < 3 ? 0 : INT32_MIN;
        const size_t taken = ReadLeadingNumber(text.substr(at), low, INT32_MAX, numbers[i]);
        if (taken == 0) return false;
        at += taken;
    }
    return true;
}

}  // namespace

ZLegacyQuenloClient::ZLegacyQuenloClient(std::function<void()> quitApplication, Clock clock)
    : m_clock(std::move(clock)), m_quitApplication(std::move(quitApplication))
{
}

ZLegacyQuenloClient::~ZLegacyQuenloClient() = default;

int ZLegacyQuenloClient::OnVornStateChange(int processorState)
{
    // Only remembered here; TakeControl and the command handling consult it when they next run.
    m_lastProcessorState = processorState;
    return 0;
}

int ZLegacyQuenloClient::OnVornSettingsChange()
{
    ReadConnectionSettings();
    return 0;
}

int ZLegacyQuenloClient::GrantControl(VornSettings** settings)
{
    DebugLine("ZLegacyQuenloClient::GrantControl()\n");
    *settings = &m_settings;
    return 0;
}

// A changed port or address takes effect at the next Connect, since an open connection is left as
// it is. Only an unconfigured or disabled client moves to kConnecting; a connection type other
// than 0 or a port of -1 disables the client from whatever state it is in.
void ZLegacyQuenloClient::ReadConnectionSettings()
{
    VornSettings settings;
    GetCurrentSettings(settings);
    const ZScriptSettings& script = *settings.GetScript();
    m_port = script.GetQuenloCmdPort();
    m_address = script.GetIPAddress();
    if (script.GetConnectionType() == 0 && m_port != -1) {
        if (m_connectionState == kNotConfigured || m_connectionState == kDisabled) m_connectionState = kConnecting;
    } else {
        m_connectionState = kDisabled;
        m_socket.reset();
    }
}

int ZLegacyQuenloClient::HandleEvents()
{
    switch (m_connectionState) {
    case kNotConfigured:
        ReadConnectionSettings();
        return 0;
    case kDisabled:
        return 0;
    case kConnecting:
        return Connect();
    case kConnected:
        return TakeControl();
    case kReading:
        Read();
        return 0;
    // kEnded arrives here, so a lost connection quits the application on the HandleEvents call
    // after the loss.
    default:
        QuitApplication();
        return 0;
    }
}

int ZLegacyQuenloClient::Connect()
{
    const Clock::TimePoint now = m_clock.Now();
    // m_attempted lets the very first attempt through at once; later ones keep 500 ms between
    // them, however often HandleEvents runs.
    if (m_attempted && now - m_lastAttempt < kQuenloRetryPeriod) return 0;
    m_attempted = true;
    m_lastAttempt = now;
    // Without this check the cast to uint16_t below would wrap, and 65537 would connect to port 1.
    // The state stays kConnecting, so a corrected port is picked up later.
    if (m_port < 0 || m_port > 65535) return 0;
    m_socket = std::make_unique<ZSocketTCP>();
    // A Quenlo application that is not there yet is no error: try again later.
    if (m_socket->OpenClientSocket(m_address, static_cast<uint16_t>(m_port), 0, kQuenloConnectMicroseconds) != 0) {
        m_socket.reset();
        return 0;
    }
    if (m_socket->SetNonBlocking() != 0) {
        m_socket.reset();
        return AddCascadedError(ZLEGACYQUENLOCLIENT_HANDLEEVENTS, this);
    }
    // Set before TakeControl, which may return early while the processor is updating; the next
    // HandleEvents then retries control on the same socket.
    m_connectionState = kConnected;
    return TakeControl();
}

int ZLegacyQuenloClient::TakeControl()
{
    if (IsProcessorUpdating(m_lastProcessorState)) return 0;
    // GrantControl hands out a pointer to m_settings, so it is refreshed before control is
    // requested.
    GetCurrentSettings(m_settings);
    if (RequestControl() != 0) {
        // Starts over with a new socket, no sooner than the retry period allows.
        m_socket.reset();
        m_connectionState = kConnecting;
        return AddCascadedError(ZLEGACYQUENLOCLIENT_HANDLEEVENTS, this);
    }
    m_connectionState = kReading;
    Read();
    return 0;
}

void ZLegacyQuenloClient::Read()
{
    if (m_socket == nullptr) {
        m_connectionState = kEnded;
        return;
    }
    bool waiting = false;
    if (m_socket->WaitForIncomingData(waiting, 0, kQuenloWaitMicroseconds) != 0) {
        m_connectionState = kEnded;
        LogDismissedError(ZLEGACYQUENLOCLIENT_HANDLEEVENTS_WAITFORINCOMINGDATA, this);
        return;
    }
    if (!waiting) return;
    char buffer[kReceiveBufferBytes];
    int received = 0;
    const int status = m_socket->Receive(buffer, static_cast<int>(sizeof buffer), received);
    // Nothing to read after all is not a loss of the connection, so the state stays kReading.
    if (status == Z740_EWOULDBLOCK) return;
    if (status != 0) {
        m_connectionState = kEnded;
        LogDismissedError(ZLEGACYQUENLOCLIENT_HANDLEEVENTS, this);
        // Execution goes on with zero bytes, so complete commands still held in m_received get
        // their turn even though the connection has ended.
        received = 0;
    } else if (received == 0) {
        m_connectionState = kEnded;
        LogDismissedError(ZLEGACYQUENLOCLIENT_HANDLEEVENTS_CONNECTION_CLOSED, this);
    }
    // Exactly the bytes received, up to a zero byte: the buffer holds no
    // terminator of its own.
    const size_t length = received > 0 ? static_cast<size_t>(received) : 0;
    HandleReceivedText(buffer, ::strnlen(buffer, length));
}

// Commands may be split or joined by the network: "sta" followed by "rt;stop;" runs start, then
// stop. The unfinished rest stays in m_received for the next call.
void ZLegacyQuenloClient::HandleReceivedText(const char* text, size_t length)
{
    m_received.append(text, length);
    while (!m_received.empty()) {
        const size_t end = m_received.find(';');
        // Until a first processor state is known, even complete commands are kept rather than
        // judged against a state nobody reported.
        if (end == std::string::npos || m_lastProcessorState == kNoProcessorState) break;
        const std::string command = m_received.substr(0, end);
        m_received.erase(0, end + 1);
        if (!command.empty()) DebugLine("IP message received: " + command + "\n");
        if (IsProcessorUpdating(m_lastProcessorState)) {
            // The command was already taken out of m_received, so it is dropped with this answer,
            // while those behind it stay queued.
            Send(kQuenloSettingsLockedText);
            break;
        }
        if (m_lastProcessorState == ERROR) BestEffort(QueueResume(0));
        HandleCommand(command);
    }
    // Measured after the loop, so commands already handled do not count towards the limit. Beyond
    // it everything held is discarded.
    if (m_received.size() > kMaxPendingBytes) {
        DebugLine("ZLegacyQuenloClient: dropped " + std::to_string(m_received.size()) +
                         " bytes without a complete command\n");
        LogDismissedError(ZLEGACYQUENLOCLIENT_COMMAND_TOO_LONG, this);
        m_received.clear();
    }
}

void ZLegacyQuenloClient::HandleCommand(const std::string& command)
{
    std::string parameter;
    switch (ParseCommand(command, parameter)) {
    case kStart:
        // A plain start must not inherit the image mode left on by an earlier command, so this
        // precedes queuing the start.
        SwitchImageModeOff();
        if (m_lastProcessorState == INACTIVE) {
            QueueStartWithAnswer();
        } else {
            Send("ready;");
        }
        break;
    case kStop:
        // AwaitAnswer runs only when a stop is really queued; otherwise a number would wait for a
        // result that never comes.
        if (m_lastProcessorState == ACTIVE) BestEffort(QueueStop(AwaitAnswer()));
        break;
    case kQuit:
        QuitApplication();
        break;
    case kImageMode:
        // Answered once, with the result of the start that follows.
        if (m_lastProcessorState == ACTIVE) BestEffort(QueueStop(0));
        SetImageMode(parameter);
        break;
    default:
        break;
    }
}

ZLegacyQuenloClient::QuenloCommand ZLegacyQuenloClient::ParseCommand(const std::string& command, std::string& parameter)
{
    parameter.clear();
    static constexpr const char* kKeywords[] = {"start", "stop", "quit", "show", "hide"};
    for (int i = 0; i < 5; ++i) {
        // The cast ties the table's order to the values of QuenloCommand: "start" at index 0
        // becomes 1. The whole command must match, so "start " with a trailing blank does not.
        if (EqualsIgnoringCase(command, command.size(), kKeywords[i])) return static_cast<QuenloCommand>(i + 1);
    }
    const size_t open = command.find('(');
    const size_t close = command.find(')');
    if (command.size() < 9 || !EqualsIgnoringCase(command, 9, "imagemode") || open == std::string::npos ||
        close == std::string::npos) {
        return kUnknown;
    }
    // For "imagemode(1,2,3,4)" open is 9 and close is 17, so 7 characters from position 10 are
    // taken. Brackets in the wrong order leave the parameter empty, which SetImageMode refuses.
    if (close > open) parameter = command.substr(open + 1, close - open - 1);
    return kImageMode;
}

void ZLegacyQuenloClient::SetImageMode(const std::string& parameter)
{
    if (AcquireCurrentSettings() != 0) {
        SendUserMessage();
        return;
    }
    // Markers 0, 3 and 4 (0-based) of the Quenlo application's target get
    // the first three numbers; the fourth has never been used. Counts whose
    // sum the list cannot hold are refused as a bad number is.
    int32_t numbers[4] = {};
    ZMarkerList markers;
    if (!ReadImageModeNumbers(parameter, numbers) || !markers.Add(0, numbers[0]) || !markers.Add(3, numbers[1]) ||
        !markers.Add(4, numbers[2])) {
        // The markers are built before the settings are touched, so a refusal has nothing to undo;
        // the acquired settings must still be released, here as unchanged.
        BestEffort(ReleaseCurrentSettings(false, 0));
        return;
    }
    ZImageModeSettings& imageMode = *m_acquiredSettings->GetImageMode();
    imageMode.SetImageModeActive(true);
    imageMode.SetAllowAveraging(false);
    imageMode.SetAllowProbeInImagemode(false);
    imageMode.SetTriggerType(2);
    imageMode.SetTriggerTime_ms(50);
    imageMode.SetMarkerList(std::move(markers));
    // Released before the start is queued, so that the start follows the change.
    BestEffort(ReleaseCurrentSettings(true, 0));
    QueueStartWithAnswer();
}

void ZLegacyQuenloClient::SwitchImageModeOff()
{
    if (AcquireCurrentSettings() != 0) return;
    ZImageModeSettings& imageMode = *m_acquiredSettings->GetImageMode();
    const bool wasOn = imageMode.GetImageModeActive();
    if (wasOn) imageMode.SetImageModeActive(false);
    // Passing wasOn reports a change only if there was one.
    BestEffort(ReleaseCurrentSettings(wasOn, 0));
}

uint16_t ZLegacyQuenloClient::AwaitAnswer()
{
    // At the limit the oldest number gives way; its result then finds no match in OnResult and
    // stays unanswered.
    if (m_awaitedAnswers.size() >= kMaxAwaitedAnswers) m_awaitedAnswers.erase(m_awaitedAnswers.begin());
    m_awaitedAnswers.push_back(NextRequestId());
    return m_awaitedAnswers.back();
}

void ZLegacyQuenloClient::QueueStartWithAnswer()
{
    const uint16_t requestNumber = AwaitAnswer();
    // Until answers are open, the latest start is the one that opens them. With starts 7 and 8
    // queued, the result of 7 is dropped silently and that of 8 is answered.
    if (!m_answering) m_startRequestNumber = requestNumber;
    BestEffort(QueueStart(requestNumber));
}

void ZLegacyQuenloClient::Send(const std::string& text)
{
    if (m_socket == nullptr) return;
    DebugLine("Sending message to Quenlo: '" + text + "' \n");
    int sent = 0;
    // A partly sent text counts as a failure too, since the receiver could not make sense of the
    // remainder.
    if (m_socket->Send(text.data(), static_cast<int>(text.size()), sent) != 0 || sent < static_cast<int>(text.size())) {
        m_connectionState = kEnded;
    }
}

void ZLegacyQuenloClient::SendUserMessage()
{
    // Reads this thread's error handler, so callers decode or raise the error there first.
    Send(GetThreadErrorHandler()->GetUserMessage(-1));
}

void ZLegacyQuenloClient::QuitApplication()
{
    if (m_quitApplication) m_quitApplication();
}

int ZLegacyQuenloClient::OnResult(uint32_t requestNumber, const std::string& result)
{
    // The Quenlo application hears of its own starts and stops only, once
    // each: a RESUME or a settings change (request number 0) never answers,
    // and nothing answers before the result of the start that opens the
    // answers, so that "ready;" never comes before a start has run.
    const auto awaited = std::find(m_awaitedAnswers.begin(), m_awaitedAnswers.end(), requestNumber);
    if (requestNumber == 0 || awaited == m_awaitedAnswers.end()) return 0;
    // Removed before the checks below, so a result that comes too early uses up its number without
    // an answer.
    m_awaitedAnswers.erase(awaited);
    if (!m_answering) {
        if (requestNumber != m_startRequestNumber) return 0;
        m_answering = true;
        m_startRequestNumber = 0;
    }
    if (result.empty()) {
        Send("ready;");
    } else {
        GetThreadErrorHandler()->DecodeFromString(result);
        SendUserMessage();
    }
    return 0;
}

int ZLegacyQuenloClient::OnError(const std::string& errorTree)
{
    DebugLine("ZLegacyQuenloClient::OnError()\n");
    // An error ends the answers until the next start: its user message
    // answers the command that failed, whose own result then stays unanswered.
    if (m_answering || m_startRequestNumber != 0) {
        m_answering = false;
        m_startRequestNumber = 0;
        // Numbers still waiting are forgotten, so late results of earlier requests cannot send a
        // second answer.
        m_awaitedAnswers.clear();
        GetThreadErrorHandler()->DecodeFromString(errorTree);
        SendUserMessage();
    }
    // Queued whether or not a message was sent, with request number 0 so that its own result stays
    // silent.
    return QueueResume(0);
}
