#pragma once
// What Ostrel's three threads share: the user interface (a timer and the
// command handlers), the calibration thread and the thread that takes Vorn's
// samples over the companion channel. They meet through
//   - CFrame, one sample of the probe (marker positions with a visibility flag
//     each),
//   - CCalibrationExchange, records copied into and out of the user
//     interface's shared one by mode under that record's lock,
//   - CalibrationShared: the queue of the samples that belong to measured
//     points and of Vorn's deletes between them, the count of Vorn's
//     position under way and whether it joins the collection, the reset
//     flag beside them, the wake-up "Calibrate", the state of Vorn's
//     confirm, the marker count of the latest sample and the changed flag.
//
//   CalibrationShared shared;                 // lives as long as the threads
//   if (shared.PushFrame(frame)) shared.RequestPass();   // link thread: a point's tenth sample
//   CalibrationEntry next;
//   while (shared.PopEntry(next)) ...;        // calibration thread
//
// Every member may be used from any thread. A record's exchange lock is taken
// inside the queue lock (RequestReset), never the other way round.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

class VectorArray;

// The active calibration command, passed between the threads: the menu
// command ids of the main dialog.
namespace CalibrationCommand {
constexpr int32_t None = 0;
constexpr int32_t Origin = 1067;
constexpr int32_t XDirection = 1068;
constexpr int32_t YDirection = 1069;
constexpr int32_t ZDirection = 1070;
// True for the four commands that collect points.
constexpr bool Collects(int32_t command) { return command >= Origin && command <= ZDirection; }
}  // namespace CalibrationCommand

// One sample of the probe: x, y, z (mm, camera coordinates) of each marker in
// marker order, and 1 in visible where that marker's position is valid.
class CFrame {
public:
    int GetCount() const { return static_cast<int>(m_visible.size()); }
    const std::vector<double>& GetMarkers() const { return m_markers; }
    const std::vector<int32_t>& GetVisible() const { return m_visible; }
    // From homogeneous points: a point is invisible when it is invalid (all of
    // x, y, z exactly 0 or all at least 99999 in size, or w not 1).
    void SetFromPoints(const VectorArray& points);

private:
    std::vector<double> m_markers;   // 3 per marker
    std::vector<int32_t> m_visible;  // 1 per marker
};

// A sample with the results and the active command. The user interface holds
// the shared record; every other holder copies into or out of it with
// Exchange.
class CCalibrationExchange {
public:
    CCalibrationExchange() = default;
    CCalibrationExchange(const CCalibrationExchange&) = delete;
    CCalibrationExchange& operator=(const CCalibrationExchange&) = delete;

    enum Mode : int {
        kTakeCommand = 0,         // this.command = other.command (calibration thread)
        kPublishResults = 1,      // other's results and points = this's
        kTakeCommandForLink = 2,  // as 0 (link thread, before each receive)
        kPublishFrame = 3,        // other.frame = this.frame
        kTakeAll = 4,             // this's results and points = other's, then this.frame = other.frame
        kPublishCommand = 5,      // other.command = this.command
    };
    // Copies by mode under other's exchange lock. A null other or an unknown
    // mode does nothing (and takes no lock).
    void Exchange(CCalibrationExchange* other, int mode);

    CFrame frame;
    double residual = 0.0;     // mm², spread of the fitted tip positions
    double frontAngle = 0.0;   // degrees
    double sideAngle = 0.0;    // degrees
    int32_t points = 0;        // points collected for the active command
    int32_t command = CalibrationCommand::None;

private:
    friend class CalibrationShared;   // RequestReset clears the results under this lock too
    std::mutex m_exchangeLock;   // taken only in the record others exchange with
};

// An event that wakes one waiter and clears itself when taken; several Sets
// before a wait count as one.
class AutoResetEvent {
public:
    void Set();
    void Reset();
    void Wait();
    // Takes the event if it is set, without waiting.
    bool TryTake();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_set = false;
};

// One entry of the sample queue: a sample of a point, or a delete Vorn sent
// between samples. The calibration thread applies the entries in the order
// the link thread queued them, so that a delete removes the point the user
// deleted however many samples and deletes came before or after it.
struct CalibrationEntry {
    enum class Kind {
        Sample,        // frame is a sample of a point
        RemovePoint,   // remove the last complete point (none was under way)
        DropSamples,   // drop the latest samples taken: a point under way was deleted
    };
    Kind kind = Kind::Sample;
    CFrame frame;          // Sample
    int32_t samples = 0;   // DropSamples: how many, 1 to 9
};

class CalibrationShared {
public:
    // Triggered samples that make one point.
    static constexpr int kSamplesPerPoint = 10;

    CalibrationShared() = default;
    CalibrationShared(const CalibrationShared&) = delete;
    CalibrationShared& operator=(const CalibrationShared&) = delete;

    // Vorn sends each position the user took as ten samples in a row, and
    // after its first sample either the rest of them or a delete, whatever
    // Ostrel does meanwhile. A position joins the collection in force when
    // its first sample comes under a collecting command; its other samples
    // follow the first, so that a collection holds whole positions of its
    // own only.
    //
    // A sample taken under a collecting command: counts it towards the
    // position under way and, when that position joined the collection,
    // appends a copy at the tail. True when it was the tenth of a position
    // that joined (the point is complete and a pass must take it).
    bool PushFrame(const CFrame& frame);
    // A sample taken under no collecting command: counts it towards the
    // position under way only.
    void SkipFrame();
    // Vorn's delete. With a position under way, deletes it: when it joined
    // the collection, its samples still queued leave the queue, a drop of
    // those the calibration thread took already is appended, the samples
    // queued before them stay; when it did not, nothing of it is in the
    // collection. With none under way, appends a removal of the last
    // complete point. True when an entry was appended: a pass must serve it.
    bool DeletePoint();
    // Moves the head into entry; false when the queue is empty or a new
    // collection was asked for and has not begun: what is queued then
    // belongs to the new collection and waits for the pass that begins it.
    bool PopEntry(CalibrationEntry& entry);
    // The reset flag becomes !acknowledge, and the record's results and points
    // become 0 (its frame and command stay). The user interface asks for a new
    // collection with false: the queue starts empty and a position under way
    // stays out of it (the samples still owed of it are dropped as they
    // come, as its delete would), so that nothing taken before joins the new
    // collection. The calibration thread answers with true as it begins the
    // collection.
    void RequestReset(CCalibrationExchange& record, bool acknowledge);
    bool IsResetRequested();

    // Passes of the calibration thread. The link thread asks for one with
    // each point or delete it queues; a confirm that came after them waits
    // until they are served, as the probe button's action reads what they
    // computed. A pass serves every request made before it began.
    void RequestPass();                       // and sets calibrate
    uint64_t PassesRequested();
    void PassesServed(uint64_t requested);    // by the pass that began at that count
    // Whether a calibration thread serves the requests (between its start
    // and its end); nobody waits for passes when none does.
    void SetServing(bool serving);
    // Waits until the requests up to upTo were served, or nothing serves
    // them, at most timeout: true when they were.
    [[nodiscard]] bool WaitForPasses(uint64_t upTo, std::chrono::milliseconds timeout);

    AutoResetEvent calibrate;     // a point is complete, or one must be removed
    // Vorn's confirm runs the probe button's action on the user interface's
    // thread. The link thread sets confirmPending as it passes a confirm on
    // and holds what Vorn sends after it; the user interface clears it when
    // the action ended, run or not. So the action works on what Vorn sent
    // before the confirm, and what came after it belongs to what the action
    // left in force.
    std::atomic<bool> confirmPending{false};
    // The pending confirm's action shows the user a box: a confirm that
    // comes meanwhile is dropped (set by the user interface).
    std::atomic<bool> confirmAsking{false};
    std::atomic<int32_t> markerCount{0};   // markers of the latest sample
    std::atomic<int32_t> changed{0};       // the probe changed since it was last saved or imported

private:
    std::mutex m_passLock;   // guards the pass counts and m_serving
    std::condition_variable m_passServed;
    uint64_t m_passesRequested = 0;
    uint64_t m_passesServed = 0;
    bool m_serving = false;
    std::mutex m_queueLock;   // guards m_queue, the position under way and m_resetRequested
    std::deque<CalibrationEntry> m_queue;
    int32_t m_positionSamples = 0;    // Vorn's samples of the position under way, 0 to 9
    bool m_positionJoined = false;    // the position under way joined the collection in force
    bool m_resetRequested = false;
};
