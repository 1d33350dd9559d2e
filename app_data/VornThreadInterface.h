#pragma once
// The data that the measurement worker, the output-protocol thread, the
// camera-jump thread and the application hand each other: the latest probe
// pose, the camera-jump transformation and file, and the values the protocol
// script may change; and beside it the process-wide buffer of probe frames.
//
// The application owns one instance, the hub. Every other thread owns a
// private instance, reads and writes only that one, and copies a group of
// fields between it and the hub with exchange, chosen by the code:
//
//   VornThreadInterface mine;                         // the protocol thread's
//   mine.exchange(hub, FETCH_PROBE_DATA);             // start of a cycle
//   ... the script reads mine.Origin, sets mine.ScaleFactor ...
//   mine.exchange(hub, PUBLISH_SCRIPT_SETTINGS);      // end of a cycle
//
// The hub is touched only inside exchange, under one process-wide lock. The
// probe-frame buffer has its own lock; the two are never held together.
//
// The buffer is a first-in first-out list of frames that the worker fills with
// every probe pose and single-LED point; the script, the camera-jump thread and
// the application empty it. While nobody empties it, it keeps the newest
// kDefaultProbeFrameCapacity frames: a push into a full buffer drops the
// oldest frame, counts it and notes it on the debug output.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/Clock.h"
#include "math/Frame.h"

// A point or direction: x, y, z.
class CVector {
public:
    CVector() = default;
    CVector(double x, double y, double z) : m_xyz{x, y, z} {}

    double& operator[](int index) { return m_xyz[index]; }
    double operator[](int index) const { return m_xyz[index]; }
    bool operator==(const CVector& other) const = default;

private:
    double m_xyz[3] = {0.0, 0.0, 0.0};
};

// One probe measurement.
struct CProbeFrame {
    CVector Origin;             // the probe tip, or the LED of a single-LED point
    CVector Gradient;           // direction of the probe
    CVector RotationEulerZYZ;   // orientation as Z-Y-Z Euler angles
    double Button = 0.0;        // bit i set while button i + 1 is held
    int32_t LedNumber = 0;      // the LED of a single-LED point; 0 for a probe pose

    bool operator==(const CProbeFrame& other) const = default;
};

enum ThreadInterfaceExchangeCode : int {
    FETCH_PROBE_DATA = 0,          // protocol thread ← hub
    PUBLISH_SCRIPT_SETTINGS = 1,   // protocol thread → hub
    FETCH_SCRIPT_SETTINGS = 2,     // worker ← hub
    PUBLISH_PROBE_DATA = 3,        // worker → hub
    FETCH_JUMP_FILE = 4,           // camera-jump thread ← hub
    JUMP_UPDATE = 5,               // camera-jump thread → hub
    CLEAR_JUMP_UPDATE = 6,         // worker → hub
    CLEAR_JUMP_FILE_CHANGED = 7,   // camera-jump thread → hub, while the hub still names its JumpFile
};

class VornThreadInterface {
public:
    // The fields keep the names the protocol script's variables are bound to.
    // The current frame:
    CVector Origin;
    CVector Gradient;
    CVector RotationEulerZYZ;
    double Button = 0.0;
    int32_t LedNumber = 0;

    int32_t BufferEnable = 1;            // set by the script, used by the worker
    int32_t Scanning = 0;                // nonzero while the probe data comes from a scan
    Frame JumpTransformation;            // the camera-jump transformation; identity
    // hub: a new transformation the worker has not taken. Atomic, as the
    // camera-jump thread watches it outside the lock.
    std::atomic<int32_t> JumpUpdatePending = 0;
    int32_t JumpFileChanged = 0;         // hub: the worker published another jump file
    double ScaleFactor = 1.0;            // set by the script, used by the worker
    int8_t JumpActive = 0;               // travels with JumpTransformation
    CProbeFrame LastQueuedFrame;         // origin of the last frame queued while scanning
    double TipRadius = 5.0;
    int32_t ImageModeSendInvisibles = 1;
    double ImageModeInvisibleValue = -99999.0;
    int32_t AerotipActive = 1;
    std::string JumpFile;                // the selected camera's jump file, as the worker published it

    VornThreadInterface() = default;
    VornThreadInterface(const VornThreadInterface&) = delete;
    VornThreadInterface& operator=(const VornThreadInterface&) = delete;

    // Copies the code's group of fields between this private instance and the
    // hub under the exchange lock. A null hub does nothing; codes 8 and above
    // copy nothing.
    void exchange(VornThreadInterface* hub, ThreadInterfaceExchangeCode code);
    // Exchanges, then for JUMP_UPDATE waits until the worker has taken the
    // update (the hub's JumpUpdatePending is cleared) or timeoutMs passed; for
    // other codes waits one pause. A pause is 10 ms on the clock (the steady
    // clock unless a test hands in its own). A time-out of 0 ends at once;
    // without a hub there is nothing to wait for and it ends after one pause.
    // The wait also ends, before its next pause, once giveUp (when given)
    // answers true: its thread is asked to end.
    void exchangeClosedLoop(VornThreadInterface* hub, ThreadInterfaceExchangeCode code, unsigned timeoutMs,
                            const Clock& clock = {}, const std::function<bool()>& giveUp = {});

    // Queues a copy of the frame. While this instance is scanning, a frame
    // without force whose origin equals the last queued one is skipped.
    void PushProbeFrame(const CProbeFrame& frame, bool force);
    // Takes the oldest frame: 1, or 0 with the frame untouched when the
    // buffer is empty.
    [[nodiscard]] static int PopProbeFrame(CProbeFrame& frame);
    // Empties the buffer and frees its slots.
    static void ClearProbeFrames();
    // Makes the buffer's slots (up to the default bound) now, as its first
    // frame would: a measurement does it in its set-up, so that its first
    // cycle does not wait for them. Nothing when they are made.
    static void PrepareProbeFrames();

    // The number of queued frames, as the script sees it.
    static double GetBufferSize();
    // 1 after a push or a pop that leaves frames, 0 once emptied.
    static int32_t GetBufferFilled();
    // What the protocol script assigns to #BufferSize and #BufferFilled: the
    // counters take the value until the next push, pop or clear; the frames
    // stay as they are.
    static void SetBufferSize(double size);
    static void SetBufferFilled(int32_t filled);
    // While 1, the buffer belongs to the camera-jump dialog. Set under the
    // buffer's lock: once it is 0, PopReservedProbeFrame takes nothing.
    static int32_t GetDialogReservation();
    static void SetDialogReservation(int32_t reserved);
    // Empties the buffer (its slots kept) and reserves it for the camera-jump
    // dialog in one step under the buffer's lock, so that the dialog's taker
    // never finds a frame pushed before.
    static void ReserveProbeFramesForDialog();
    // PopProbeFrame for the camera-jump dialog: 0 also while the buffer is not
    // reserved for it, looked at under the buffer's lock.
    [[nodiscard]] static int PopReservedProbeFrame(CProbeFrame& frame);

    // The buffer's bound.
    static constexpr size_t kDefaultProbeFrameCapacity = 100000;

private:
    // app_data/testsupport: the buffer's slots, bound, drops and debug lines.
    friend class VornThreadInterfaceTestAccess;

    // The slots made so far: 0 until the first frame or PrepareProbeFrames.
    static size_t GetProbeFrameSlots();
    // The buffer's bound (at least 1) and the frames dropped for it since start.
    static size_t GetProbeFrameCapacity();
    static void SetProbeFrameCapacity(size_t frames);
    static uint64_t GetDroppedProbeFrames();
    // Where the debug lines go (stderr unless set); null restores stderr.
    static void SetDebugOutput(void (*output)(const char* line));
};
