/*
 * Holds the state that the worker writes and the GUI polls, and first-in first-out queues for
 * requests. Plain values are copied in and out under m_section; timed indications are LED objects
 * asked for their state at each read, so nothing has to run here when a phase ends. A request goes
 * in two steps: it is queued under the lock, then announced through the port, and the reader takes
 * it from the front. The reported state's listener has a lock of its own, so it can read the
 * document while it runs.
 */
#include "worker/VornGuiDocument.h"

#include <utility>

#include "worker/VornGuiMessagePort.h"
#include "worker/ZProbeFeedbackLed.h"

namespace {

constexpr int32_t kGuiDocumentUnlimited = -1;
constexpr int32_t kGuiFeedbackFlashMs = 500;

// Guards the array subscripts and the bitset test: with a count of 46, numbers 0 to 45 pass, -1
// and 46 do not.
bool IsGuiDocumentIndex(int number, int count)
{
    return number >= 0 && number < count;
}

// The on phase of a shown message: the longer ones are the messages the
// user has to read rather than just notice.
int32_t MessageIndicationOnPhaseMs(int number)
{
    switch (number) {
    case 1: return 1000;
    case 5:
    case 11:
    case 40:
    case 41:
    case 43: return 2000;
    default: return 500;
    }
}

}  // namespace

// The loops switch every LED off, message 0 included, so message 0 has to be activated after them.
VornGuiDocument::VornGuiDocument(VornGuiMessagePort* port, Clock clock) : m_port(port)
{
    for (auto& led : m_guiFeedback) {
        led = std::make_unique<ZProbeFeedbackLed>(clock);
        led->Deactivate();
    }
    for (auto& led : m_messageIndication) {
        led = std::make_unique<ZProbeFeedbackLed>(clock);
        led->Deactivate();
    }
    // Message 0 stands for "no message" and stays in its on phase.
    m_messageIndication[0]->Activate(kGuiDocumentUnlimited, kGuiDocumentUnlimited, kGuiDocumentUnlimited);
}

// Defined here, where ZProbeFeedbackLed is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete the LEDs.
VornGuiDocument::~VornGuiDocument() = default;

// ---- read by the GUI ------------------------------------------------------------

bool VornGuiDocument::IsGuiFeedbackActive(int number)
{
    // No range check: the getters pass fixed numbers within the array.
    return m_guiFeedback[number]->GetState() != ZProbeFeedbackLed::NOTACTIVE;
}

int VornGuiDocument::GetReportedState()
{
    ZScopedLock lock(m_section);
    return m_reportedState;
}

void VornGuiDocument::GetGuiFeedback2(bool& active)
{
    ZScopedLock lock(m_section);
    active = IsGuiFeedbackActive(2);
}

void VornGuiDocument::GetGuiFeedback0(bool& active)
{
    ZScopedLock lock(m_section);
    active = IsGuiFeedbackActive(0);
}

void VornGuiDocument::GetGuiFeedback6(bool& active, bool& imageModeTrigger)
{
    ZScopedLock lock(m_section);
    active = IsGuiFeedbackActive(6);
    imageModeTrigger = m_imageModeTrigger;
}

void VornGuiDocument::GetGuiFeedback5(bool& active)
{
    ZScopedLock lock(m_section);
    active = IsGuiFeedbackActive(5);
}

void VornGuiDocument::GetGuiFeedback1(bool& active)
{
    ZScopedLock lock(m_section);
    active = IsGuiFeedbackActive(1);
}

void VornGuiDocument::GetProgressValue(int& value)
{
    ZScopedLock lock(m_section);
    value = m_progressValue;
}

void VornGuiDocument::GetGuiFeedback3(bool& active, bool& estimateFromDynRef, float& workpieceTemperature)
{
    ZScopedLock lock(m_section);
    active = IsGuiFeedbackActive(3);
    // Written together by SetWorkpieceTemperatureStatus and read here under the same lock, so the
    // flag and the temperature belong to the same update.
    estimateFromDynRef = m_estimateFromDynRef;
    workpieceTemperature = m_workpieceTemperature;
}

void VornGuiDocument::GetCurrentMessageIndication(int& number)
{
    ZScopedLock lock(m_section);
    number = 0;
    // Counting down makes the highest number win: with message 5 shown and 12 held, the result is
    // 12. Unlike the status indications, an LED in its off phase does not count here; only the on
    // phase or a hold does.
    for (int candidate = kNumberOfMessageIndications - 1; candidate >= 0; --candidate) {
        if (m_messageIndication[candidate]->GetState() == ZProbeFeedbackLed::ACTIVEON ||
            m_messageHoldCount[candidate] > 0) {
            number = candidate;
            return;
        }
    }
}

void VornGuiDocument::IsToolbarCommandEnabled(int bit, bool& enabled)
{
    ZScopedLock lock(m_section);
    // The range check must come first: bitset::test throws std::out_of_range for a bit past the
    // end, and a negative bit would become a huge index.
    enabled = IsGuiDocumentIndex(bit, kNumberOfToolbarCommands) && m_toolbarEnableSet.test(static_cast<size_t>(bit));
}

void VornGuiDocument::TakeLaunchRequest(std::string& programPath, std::string& arguments)
{
    ZScopedLock lock(m_section);
    // Cleared before the empty check, so that a caller reusing its strings does not mistake the
    // previous request for a new one.
    programPath.clear();
    arguments.clear();
    if (m_launchRequests.empty()) return;
    programPath = std::move(m_launchRequests.front().first);
    arguments = std::move(m_launchRequests.front().second);
    m_launchRequests.pop_front();
}

void VornGuiDocument::PeekLaunchRequest(std::string& programPath, std::string& arguments)
{
    ZScopedLock lock(m_section);
    programPath.clear();
    arguments.clear();
    if (m_launchRequests.empty()) return;
    programPath = m_launchRequests.front().first;
    arguments = m_launchRequests.front().second;
}

bool VornGuiDocument::HasLaunchRequest()
{
    ZScopedLock lock(m_section);
    return !m_launchRequests.empty();
}

void VornGuiDocument::TakeEndRequest(std::string& programPath)
{
    ZScopedLock lock(m_section);
    programPath.clear();
    if (m_endRequests.empty()) return;
    programPath = std::move(m_endRequests.front());
    m_endRequests.pop_front();
}

void VornGuiDocument::TakeOpenDialogRequest(int& dialog)
{
    dialog = TakeDialogRequest(m_openDialogRequests);
}

void VornGuiDocument::TakeCloseDialogRequest(int& dialog)
{
    dialog = TakeDialogRequest(m_closeDialogRequests);
}

// Takes the lock itself, so the callers only pass the list on and do not touch its contents. Since
// 0 means that nothing waits, a queued dialog number 0 could not be told from an empty list.
int VornGuiDocument::TakeDialogRequest(std::deque<int>& requests)
{
    ZScopedLock lock(m_section);
    if (requests.empty()) return 0;
    const int dialog = requests.front();
    requests.pop_front();
    return dialog;
}

void VornGuiDocument::IsToolbarShown(bool& shown)
{
    ZScopedLock lock(m_section);
    shown = m_toolbarShown;
}

bool VornGuiDocument::TakeNotification(int& code, std::string& text)
{
    ZScopedLock lock(m_section);
    // Leaves both outputs as they were, unlike the other Take functions; here the return value
    // tells that nothing waits.
    if (m_notifications.empty()) return false;
    code = m_notifications.front().first;
    text = std::move(m_notifications.front().second);
    m_notifications.pop_front();
    return true;
}

void VornGuiDocument::SetProbeButtonCapture(bool capture)
{
    ZScopedLock lock(m_section);
    m_probeButtonCapture = capture;
}

// ---- written by the worker ------------------------------------------------------

void VornGuiDocument::SetReportedStateListener(std::function<void()> listener)
{
    ZScopedLock lock(m_listenerSection);
    m_reportedStateListener = std::move(listener);
}

// The two locks are taken one after the other, never nested, which lets the listener call
// GetReportedState. Another thread may change the state between the two blocks, so the listener
// may read a newer state than the one that caused its call.
void VornGuiDocument::SetReportedState(int state)
{
    {
        ZScopedLock lock(m_section);
        // The state starts at 0, so setting 0 on a new document calls no listener.
        if (m_reportedState == state) return;
        m_reportedState = state;
    }
    ZScopedLock lock(m_listenerSection);
    if (m_reportedStateListener) m_reportedStateListener();
}

void VornGuiDocument::SetGuiFeedback(int number, bool on)
{
    ZScopedLock lock(m_section);
    if (!IsGuiDocumentIndex(number, kNumberOfGuiFeedbacks)) return;
    if (on) {
        // An on phase of 0 ms and an off phase without end: active until switched off.
        m_guiFeedback[number]->Activate(kGuiDocumentUnlimited, kGuiDocumentUnlimited, 0);
    } else {
        m_guiFeedback[number]->Deactivate();
    }
}

void VornGuiDocument::FlashGuiFeedback(int number)
{
    ZScopedLock lock(m_section);
    if (!IsGuiDocumentIndex(number, kNumberOfGuiFeedbacks)) return;
    // When the 500 ms are over the LED enters its endless off phase, which IsGuiFeedbackActive
    // still counts as active; SetGuiFeedback with false is what ends it.
    m_guiFeedback[number]->Activate(kGuiDocumentUnlimited, kGuiDocumentUnlimited, kGuiFeedbackFlashMs);
}

void VornGuiDocument::SetImageModeTrigger(bool trigger)
{
    ZScopedLock lock(m_section);
    m_imageModeTrigger = trigger;
}

void VornGuiDocument::SetProgressValue(int value)
{
    ZScopedLock lock(m_section);
    m_progressValue = value;
}

void VornGuiDocument::SetToolbarShown(bool shown)
{
    ZScopedLock lock(m_section);
    m_toolbarShown = shown;
}

void VornGuiDocument::ShowMessageIndication(int number)
{
    ZScopedLock lock(m_section);
    if (!IsGuiDocumentIndex(number, kNumberOfMessageIndications)) return;
    // The LED is not deactivated afterwards. Once its on phase ends it is no longer ACTIVEON, and
    // GetCurrentMessageIndication passes over it unless it is held.
    m_messageIndication[number]->Activate(kGuiDocumentUnlimited, kGuiDocumentUnlimited,
                                          MessageIndicationOnPhaseMs(number));
}

void VornGuiDocument::HoldMessageIndication(int number)
{
    ZScopedLock lock(m_section);
    if (!IsGuiDocumentIndex(number, kNumberOfMessageIndications)) return;
    // A count rather than a flag: two holds need two releases before the message gives way.
    ++m_messageHoldCount[number];
}

void VornGuiDocument::ReleaseMessageIndication(int number)
{
    ZScopedLock lock(m_section);
    if (!IsGuiDocumentIndex(number, kNumberOfMessageIndications)) return;
    --m_messageHoldCount[number];
}

void VornGuiDocument::SetWorkpieceTemperatureStatus(bool estimateFromDynRef, float workpieceTemperature)
{
    ZScopedLock lock(m_section);
    m_estimateFromDynRef = estimateFromDynRef;
    m_workpieceTemperature = workpieceTemperature;
}

void VornGuiDocument::SetToolbarEnableSet(VornToolbarEnableSet enableSet)
{
    ZScopedLock lock(m_section);
    m_toolbarEnableSet = enableSet;
}

// Each request is queued before its message is posted, so that the window
// always finds it; the post comes after the lock is released, so that a port
// whose wake reaches into the GUI can never meet the document's lock.

void VornGuiDocument::RequestLaunchApplication(const std::string& programPath, const std::string& arguments)
{
    {
        ZScopedLock lock(m_section);
        m_launchRequests.emplace_back(programPath, arguments);
    }
    m_port->Post(kVornGuiMessageLaunchApplication, 0, 0);
}

void VornGuiDocument::RequestEndApplication(const std::string& programPath)
{
    {
        ZScopedLock lock(m_section);
        m_endRequests.push_back(programPath);
    }
    m_port->Post(kVornGuiMessageEndApplication, 0, 0);
}

void VornGuiDocument::RequestOpenDialog(int dialog)
{
    RequestDialog(m_openDialogRequests, dialog, kVornGuiMessageOpenDialog);
}

void VornGuiDocument::RequestCloseDialog(int dialog)
{
    RequestDialog(m_closeDialogRequests, dialog, kVornGuiMessageCloseDialog);
}

void VornGuiDocument::RequestDialog(std::deque<int>& requests, int dialog, uint32_t message)
{
    {
        ZScopedLock lock(m_section);
        requests.push_back(dialog);
    }
    m_port->Post(message, 0, 0);
}

void VornGuiDocument::PostProbeButtonEvent(int wParam, bool flag)
{
    // Nothing is queued in the document for this one: the message carries the button number and
    // the flag itself, so there is no request to take.
    m_port->Post(kVornGuiMessageProbeButtonEvent, wParam, flag ? 1 : 0);
}

bool VornGuiDocument::IsProbeButtonCapture()
{
    ZScopedLock lock(m_section);
    return m_probeButtonCapture;
}
