#pragma once
// The status snapshot through which the worker thread shows itself to the
// GUI thread. The worker and its states write into it (reported state,
// status and message indications, progress, the enabled toolbar commands,
// requests to start a program or to open or close a dialog); the windows
// read it through VornGuiInterface when they refresh.
//
// The document never calls a window. A request is queued here and announced
// by one message through the port (worker/VornGuiMessagePort.h), posted after
// the document's lock is released; the window then takes the request.
//
//   VornGuiMessageQueue port(wake);
//   VornGuiDocument document(&port);
//   document.ShowMessageIndication(5);                  // worker thread
//   int shown = 0; document.GetCurrentMessageIndication(shown);   // GUI thread
//
// The indications are timed LEDs on the document's clock, updated only when
// read or set. Indication numbers outside their range (negative ones too) are
// ignored. Every operation takes the document's one lock for its whole
// length; any thread may call any of them. The application owns the document
// for the program's whole run.

#include <bitset>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/Clock.h"
#include "core/ZCriticalSection.h"
#include "worker/VornGuiInterface.h"

class VornGuiMessagePort;
class ZProbeFeedbackLed;

// The toolbar's commands, by their bit in the enable set.
enum VornToolbarCommand : int {
    kToolbarCommandStart = 0,         // start measuring
    kToolbarCommandOstrel = 1,        // probe calibration
    kToolbarCommandDovan = 2,         // reference verification
    kToolbarCommandInitMarkers = 3,   // initialise the dynamic reference's markers
    kToolbarCommandJump = 4,          // camera jump
    kToolbarCommandPreTouch = 5,
    kToolbarCommandDynRef = 6,        // dynamic reference
    kToolbarCommandWorkPiece = 7,     // workpiece temperature
    kToolbarCommandImageMode = 8,
    kToolbarCommandSettings = 9,
    kToolbarCommandAssistant = 10,
    kToolbarCommandAlwaysSet = 11,    // no command of its own; set whenever the toolbar is
    kToolbarCommandExit = 12,
};

// The enabled toolbar commands, one bit per VornToolbarCommand.
using VornToolbarEnableSet = std::bitset<13>;

class VornGuiDocument : public VornGuiInterface {
public:
    static constexpr int kNumberOfGuiFeedbacks = 7;
    static constexpr int kNumberOfMessageIndications = 46;
    static constexpr int kNumberOfToolbarCommands = 13;

    // Borrows the port, which outlives the document. Message indication 0
    // is on without end; every other indication is off.
    explicit VornGuiDocument(VornGuiMessagePort* port, Clock clock = {});
    ~VornGuiDocument() override;
    VornGuiDocument(const VornGuiDocument&) = delete;
    VornGuiDocument& operator=(const VornGuiDocument&) = delete;

    // ---- read by the GUI ----
    int GetReportedState() override;
    void GetGuiFeedback2(bool& active) override;
    void GetGuiFeedback0(bool& active) override;
    void GetGuiFeedback6(bool& active, bool& imageModeTrigger) override;
    void GetGuiFeedback5(bool& active) override;
    void GetGuiFeedback1(bool& active) override;
    void GetProgressValue(int& value) override;
    void GetGuiFeedback3(bool& active, bool& estimateFromDynRef, float& workpieceTemperature) override;
    void GetCurrentMessageIndication(int& number) override;
    void IsToolbarCommandEnabled(int bit, bool& enabled) override;
    void TakeLaunchRequest(std::string& programPath, std::string& arguments) override;
    // The launch request TakeLaunchRequest would take next, left queued: the
    // windows take it once they have served it (ended the companions still
    // running and started the new one). Empty when none waits.
    void PeekLaunchRequest(std::string& programPath, std::string& arguments);
    void TakeEndRequest(std::string& programPath) override;
    void TakeOpenDialogRequest(int& dialog) override;
    void TakeCloseDialogRequest(int& dialog) override;
    void IsToolbarShown(bool& shown) override;
    [[nodiscard]] bool TakeNotification(int& code, std::string& text) override;
    void SetProbeButtonCapture(bool capture) override;

    // Called after each change of the reported state, on the thread that
    // changed it, outside the document's lock; empty for none. For a window
    // that waits for the worker's state: the listener only wakes the waiter
    // (a queued event), it never waits itself. Any thread; once this returns,
    // the listener given before is no longer running nor called.
    void SetReportedStateListener(std::function<void()> listener);

    // ---- written by the worker ----
    void SetReportedState(int state);
    // Status indication 0 to 6: on stays on until switched off.
    void SetGuiFeedback(int number, bool on);
    // Status indication 0 to 6: a 500 ms on phase, then active (off phase)
    // until switched off.
    void FlashGuiFeedback(int number);
    void SetImageModeTrigger(bool trigger);
    void SetProgressValue(int value);
    void SetToolbarShown(bool shown);
    // Message 0 to 45: an on phase of 1000 ms for message 1, 2000 ms for
    // messages 5, 11, 40, 41 and 43, 500 ms for every other one.
    void ShowMessageIndication(int number);
    // Message 0 to 45: a held message stays current while its count is above 0.
    void HoldMessageIndication(int number);
    void ReleaseMessageIndication(int number);
    void SetWorkpieceTemperatureStatus(bool estimateFromDynRef, float workpieceTemperature);
    void SetToolbarEnableSet(VornToolbarEnableSet enableSet);
    // Queue the request, then post its message (parameters 0, 0).
    void RequestLaunchApplication(const std::string& programPath, const std::string& arguments);
    // A launch request waits for the windows: until they have taken it, a
    // companion channel found may be that of a companion they still end.
    bool HasLaunchRequest();
    // The companion of the latest launch, started from programPath, missed
    // its launch (its channel did not open in time): the windows tell it to
    // end, so that one that comes up late does not stay without a
    // calibration. Queued behind the launch request, it is taken after it.
    void RequestEndApplication(const std::string& programPath);
    void RequestOpenDialog(int dialog);
    void RequestCloseDialog(int dialog);
    // Posts the probe button message: the button number, and 1 or 0.
    void PostProbeButtonEvent(int wParam, bool flag);
    bool IsProbeButtonCapture();

private:
    // Whether the status indication is on or in its off phase; under the lock.
    bool IsGuiFeedbackActive(int number);
    // The oldest dialog number of the list, removed; 0 for none.
    int TakeDialogRequest(std::deque<int>& requests);
    // Queues the dialog number, then posts the message outside the lock.
    void RequestDialog(std::deque<int>& requests, int dialog, uint32_t message);

    VornGuiMessagePort* m_port;   // borrowed: outlives the document
    ZCriticalSection m_section;   // guards everything below
    int m_reportedState = 0;
    bool m_probeButtonCapture = false;
    bool m_imageModeTrigger = false;
    int m_progressValue = 0;
    bool m_toolbarShown = true;
    bool m_estimateFromDynRef = false;
    float m_workpieceTemperature = 20.0f;
    std::unique_ptr<ZProbeFeedbackLed> m_guiFeedback[kNumberOfGuiFeedbacks];
    std::unique_ptr<ZProbeFeedbackLed> m_messageIndication[kNumberOfMessageIndications];
    int m_messageHoldCount[kNumberOfMessageIndications] = {};
    VornToolbarEnableSet m_toolbarEnableSet;
    std::deque<std::pair<std::string, std::string>> m_launchRequests;
    std::deque<std::string> m_endRequests;
    std::deque<int> m_openDialogRequests;
    std::deque<int> m_closeDialogRequests;
    // Nothing adds to it yet; the GUI's reader is in place for when something does.
    std::deque<std::pair<int, std::string>> m_notifications;
    // Held while the listener runs, so that replacing it waits for a call in hand.
    ZCriticalSection m_listenerSection;
    std::function<void()> m_reportedStateListener;   // guarded by m_listenerSection
};
