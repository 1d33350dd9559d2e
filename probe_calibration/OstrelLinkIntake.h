#pragma once
// Ostrel's side of the companion channel to Vorn: a thread that creates the
// channel, turns Vorn's samples into points for the calibration thread and
// passes Vorn's confirm and abort to the user interface; as it ends it tells
// Vorn that Ostrel is complete.
//
// Vorn sends a measured point as ten triggered samples in a row and, between
// points, live samples at least 200 ms apart. While a calibration command is
// active the thread queues the triggered samples of the positions begun in
// the collection in force and wakes the calibration thread ("Calibrate")
// after every tenth; a live sample is published in the shared record's frame
// for the dialog's live view. A delete from Vorn drops the point under way,
// or, with none under way, has the calibration thread remove the last
// complete point.
//
// Vorn's confirm runs the probe button's action on the user interface's
// thread. The thread takes what Vorn sends after a confirm (samples of
// points, deletes and confirms) only once that action ended, in the order
// sent, and under the command the action left in force: the action works on
// exactly what came before the confirm, and a press or a point after it
// belongs to what comes after it. Meanwhile the thread goes on answering
// Vorn and showing the live samples.
//
//   OstrelLinkIntake intake(shared, dialogRecord, sink);
//   if (!intake.Start()) ...;      // no channel: the sink was told, nothing runs
//   intake.Stop();                 // sends complete, closes, joins
//
// The sink is called on the link thread and never waits for the user
// interface: the thread goes on answering Vorn (its life tick above all)
// while a box of the user interface is open, and the user interface may
// wait for it to end. Start, Stop and the destructor from one thread.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "math/VectorArray.h"
#include "probe_calibration/CalibrationState.h"
#include "reference/ZSharedMemoryCommunication.h"

class OstrelLinkSink {
public:
    virtual ~OstrelLinkSink() = default;
    // Vorn confirmed (code 2): the probe button's action is to run. Returns
    // at once; the action runs on the user interface's thread, which clears
    // the shared confirmPending when it ended (run or not run).
    virtual void OnConfirm() = 0;
    // Vorn aborted (code 5): the program is to end. The thread then ends.
    virtual void OnAbort() = 0;
    // The channel could not be created; the thread has ended.
    virtual void OnLinkFailed() = 0;
};

class OstrelLinkIntake {
public:
    // shared and dialogRecord (the user interface's record) and the sink
    // outlive the intake. baseName names the channel's shared objects (tests
    // use their own).
    OstrelLinkIntake(CalibrationShared& shared, CCalibrationExchange& dialogRecord, OstrelLinkSink& sink,
                     std::string baseName = ZSharedMemoryCommunication::kDefaultBaseName);
    ~OstrelLinkIntake();   // Stop
    OstrelLinkIntake(const OstrelLinkIntake&) = delete;
    OstrelLinkIntake& operator=(const OstrelLinkIntake&) = delete;

    // Starts the thread and waits until it has created the channel: true then;
    // false when it runs already, cannot start, or the channel could not be
    // created (the sink's OnLinkFailed has run and the thread has ended).
    [[nodiscard]] bool Start();
    // Ends the thread and waits for it: the current receive (at most 250 ms)
    // finishes, Vorn is told complete (waiting at most the channel's
    // acknowledgement time) and the channel is closed. Nothing when it does
    // not run.
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }

    // One code from Vorn with what came with it, as the thread takes each:
    // first what waited for a confirm's action that ended since; then the
    // code, held while a confirm's action is pending or others wait, else
    // under the command in force, publishing the live sample after it.
    // From the thread, or from a test while the thread does not run.
    void Take(int code, const VectorArray& points, int trigger);

    // Codes held behind a confirm at most: more than a collection takes (999
    // points of ten samples). Later ones are dropped until the action ends.
    static constexpr size_t kMaxHeldCodes = 10000;

private:
    enum class Opened { Pending, Yes, No };
    // A code that came after a confirm whose action was pending.
    struct HeldCode {
        int code = 0;
        VectorArray points;
        int trigger = 0;
    };
    void Run();
    // The held codes, in their order, as long as no confirm's action is pending.
    void TakeHeld();
    // One code under the command in force.
    void TakeNow(int code, const VectorArray& points, int trigger);
    void Handle(int code, const VectorArray& points, int trigger);
    void TakeSample(const VectorArray& points, int trigger);

    CalibrationShared& m_shared;
    CCalibrationExchange& m_dialogRecord;
    OstrelLinkSink& m_sink;
    std::string m_baseName;
    std::atomic<bool> m_running{false};
    std::thread m_thread;

    // Start waits here for the thread's word on the channel.
    std::mutex m_openedMutex;
    std::condition_variable m_openedChanged;
    Opened m_opened = Opened::Pending;

    // The link thread's own context.
    CCalibrationExchange m_record;   // frame: latest live sample; command: a copy of the dialog's
    std::deque<HeldCode> m_held;     // what came after a pending confirm, in order
};
