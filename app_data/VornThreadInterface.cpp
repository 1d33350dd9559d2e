#include "app_data/VornThreadInterface.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/NoDestructor.h"
#include "core/ZCriticalSection.h"
#include "math/InvalidPoint.h"

namespace {

// Process-wide state. The hub and the probe-frame buffer are shared by the
// worker, the output-protocol and camera-jump threads and the application,
// which reach the buffer through static calls: one of each per program.
//
// Lock order: the exchange section and the buffer's section are never held
// together, and nothing outside this file is called under either (the debug
// output runs after the buffer's section is let go).

// Taken by every exchange; guards every hub field. Never destroyed, so a
// thread still exchanging during shut-down finds it.
constinit NoDestructor<ZCriticalSection> g_exchangeSection;

// The frames sit in a ring of at most capacity slots, so that a buffer that
// runs full, or is emptied as it fills, reuses its storage instead of
// allocating for every few frames: the worker pushes several frames a cycle.
// The slots are made with the first frame (up to the default bound), all of
// them at once: slots only reserved would take their memory page by page as
// frames fill them, and the program's resident memory would grow for as long
// as nobody takes the frames (100 s at 1000 cycles a second, 1000 s at 100).
// A bound above the default gets its further slots as the frames reach them;
// once every slot is written the ring wraps.
struct ProbeFrameBuffer {
    ZCriticalSection section;              // guards everything below but the atomics' writes
    std::vector<CProbeFrame> ring;         // its size grows up to capacity
    size_t head = 0;                       // the oldest frame's slot
    size_t count = 0;                      // frames held
    size_t capacity = VornThreadInterface::kDefaultProbeFrameCapacity;
    // Read without the lock by the script and the dialogs, written under it.
    std::atomic<double> bufferSize{0.0};
    std::atomic<int32_t> bufferFilled{0};
    std::atomic<uint64_t> dropped{0};
    uint64_t droppedSinceEmpty = 0;        // drops since the buffer was last empty
};

// Appends a frame to a buffer that has room. Under its section.
void Append(ProbeFrameBuffer& buffer, const CProbeFrame& frame)
{
    if (buffer.ring.empty()) buffer.ring.resize(std::min(buffer.capacity, VornThreadInterface::kDefaultProbeFrameCapacity));
    size_t tail = buffer.head + buffer.count;
    if (tail >= buffer.capacity) tail -= buffer.capacity;
    // The slots past the made ones are reached in order: a missing slot is the next one.
    if (tail == buffer.ring.size()) {
        buffer.ring.push_back(frame);
    } else {
        buffer.ring[tail] = frame;
    }
    ++buffer.count;
}

// Lets go of the oldest frame. Under its section.
void DropOldest(ProbeFrameBuffer& buffer)
{
    buffer.head = buffer.head + 1 == buffer.capacity ? 0 : buffer.head + 1;
    --buffer.count;
}

// Takes the oldest frame: 1, or 0 for an empty buffer. Under its section.
int PopOldest(ProbeFrameBuffer& buffer, CProbeFrame& frame)
{
    if (buffer.count == 0) return 0;
    frame = buffer.ring[buffer.head];
    DropOldest(buffer);
    buffer.bufferSize = double(buffer.count);
    buffer.bufferFilled = buffer.count == 0 ? 0 : 1;
    if (buffer.count == 0) buffer.droppedSinceEmpty = 0;
    return 1;
}

ProbeFrameBuffer& Buffer()
{
    // Built on first use, also when threads ask at the same time; never destroyed.
    static NoDestructor<ProbeFrameBuffer> buffer;
    return *buffer;
}

// Read without a lock; written under the buffer's section, so that a taker
// that looks at it under the section sees it agree with the frames.
std::atomic<int32_t> g_dialogReservation{0};

void WriteToStderr(const char* line)
{
    std::fputs(line, stderr);
}

// Replaced whole by a test; a thread that loaded the old function may still
// finish one line with it.
using DebugLineOutput = void (*)(const char* line);
std::atomic<DebugLineOutput> g_debugOutput{&WriteToStderr};

void DebugLine(const char* line)
{
    g_debugOutput.load()(line);
}

}  // namespace

void VornThreadInterface::exchange(VornThreadInterface* hub, ThreadInterfaceExchangeCode code)
{
    if (hub == nullptr) return;
    ZScopedLock lock(*g_exchangeSection);
    switch (code) {
    case FETCH_PROBE_DATA:
        Scanning = hub->Scanning;
        TipRadius = hub->TipRadius;
        Button = hub->Button;
        LedNumber = hub->LedNumber;
        AerotipActive = hub->AerotipActive;
        // The script keeps showing the last valid pose while the probe is not seen.
        if (!IsInvalidPoint(hub->Origin[0], hub->Origin[1], hub->Origin[2])) {
            Origin = hub->Origin;
            Gradient = hub->Gradient;
            RotationEulerZYZ = hub->RotationEulerZYZ;
        }
        break;
    case PUBLISH_SCRIPT_SETTINGS:
        hub->BufferEnable = BufferEnable;
        hub->ScaleFactor = ScaleFactor;
        hub->ImageModeSendInvisibles = ImageModeSendInvisibles;
        hub->ImageModeInvisibleValue = ImageModeInvisibleValue;
        break;
    case FETCH_SCRIPT_SETTINGS:
        ImageModeSendInvisibles = hub->ImageModeSendInvisibles;
        ImageModeInvisibleValue = hub->ImageModeInvisibleValue;
        ScaleFactor = hub->ScaleFactor;
        BufferEnable = hub->BufferEnable;
        JumpFileChanged = hub->JumpFileChanged;
        JumpUpdatePending = hub->JumpUpdatePending.load();
        if (hub->JumpUpdatePending != 0) {
            JumpActive = hub->JumpActive;
            JumpTransformation = hub->JumpTransformation;
        }
        break;
    case PUBLISH_PROBE_DATA:
        hub->Scanning = Scanning;
        hub->Origin = Origin;
        hub->Gradient = Gradient;
        hub->RotationEulerZYZ = RotationEulerZYZ;
        hub->Button = Button;
        hub->LedNumber = LedNumber;
        hub->TipRadius = TipRadius;
        hub->AerotipActive = AerotipActive;
        // Set here, cleared only by the camera-jump thread once it loaded the file.
        if (JumpFile != hub->JumpFile) hub->JumpFileChanged = 1;
        hub->JumpFile = JumpFile;
        break;
    case FETCH_JUMP_FILE:
        JumpFile = hub->JumpFile;
        break;
    case JUMP_UPDATE:
        hub->JumpTransformation = JumpTransformation;
        hub->JumpUpdatePending = 1;
        hub->JumpActive = JumpActive;
        break;
    case CLEAR_JUMP_UPDATE:
        hub->JumpUpdatePending = 0;
        break;
    case CLEAR_JUMP_FILE_CHANGED:
        // Only for the file taken: a file the worker named since then is
        // still to be taken, and the worker waits for it.
        if (JumpFile == hub->JumpFile) hub->JumpFileChanged = 0;
        break;
    }
}

void VornThreadInterface::exchangeClosedLoop(VornThreadInterface* hub, ThreadInterfaceExchangeCode code,
                                             unsigned timeoutMs, const Clock& clock,
                                             const std::function<bool()>& giveUp)
{
    constexpr uint32_t kPauseMs = 10;
    const Clock::TimePoint start = clock.Now();
    exchange(hub, code);
    bool done = false;
    while (!done) {
        // The time-out is looked at before the flag: a time-out of 0 always ends here.
        if (clock.ElapsedMs(start) >= int64_t{timeoutMs}) {
            DebugLine("VornThreadInterface::exchangeClosedLoop - timeout\n");
            return;
        }
        if (giveUp && giveUp()) return;
        if (code != JUMP_UPDATE) {
            done = true;
        } else if (hub == nullptr || hub->JumpUpdatePending.load() == 0) {
            done = true;
            char line[96];
            std::snprintf(line, sizeof line, "VornThreadInterface.exchangeClosedLoop JUMP_UPDATE - JumpActive = %d\n",
                          int(JumpActive));
            DebugLine(line);
        }
        clock.SleepMs(kPauseMs);
    }
}

void VornThreadInterface::PushProbeFrame(const CProbeFrame& frame, bool force)
{
    ProbeFrameBuffer& buffer = Buffer();
    uint64_t droppedToNote = 0;
    {
        ZScopedLock lock(buffer.section);
        if (Scanning != 0 && !force && frame.Origin == LastQueuedFrame.Origin) {
            LastQueuedFrame.Origin = frame.Origin;
            return;
        }
        // Nobody takes frames while no script runs; the buffer keeps the newest.
        if (buffer.count >= buffer.capacity) {
            DropOldest(buffer);
            ++buffer.dropped;
            const uint64_t dropped = ++buffer.droppedSinceEmpty;
            // Noted at the 1st, 2nd, 4th, 8th ... drop since the buffer was last
            // empty: each overflow is seen without flooding the output.
            if ((dropped & (dropped - 1)) == 0) droppedToNote = dropped;
        }
        Append(buffer, frame);
        buffer.bufferSize = double(buffer.count);
        buffer.bufferFilled = 1;
        if (Scanning != 0) LastQueuedFrame.Origin = frame.Origin;
    }
    // Outside the section: the debug output is the application's code and may
    // wait for a thread that is waiting for this buffer.
    if (droppedToNote != 0) {
        char line[128];
        std::snprintf(line, sizeof line,
                      "VornThreadInterface::PushProbeFrame - buffer full, %llu oldest frames dropped\n",
                      static_cast<unsigned long long>(droppedToNote));
        DebugLine(line);
    }
}

int VornThreadInterface::PopProbeFrame(CProbeFrame& frame)
{
    ProbeFrameBuffer& buffer = Buffer();
    ZScopedLock lock(buffer.section);
    return PopOldest(buffer, frame);
}

int VornThreadInterface::PopReservedProbeFrame(CProbeFrame& frame)
{
    ProbeFrameBuffer& buffer = Buffer();
    ZScopedLock lock(buffer.section);
    if (g_dialogReservation.load() == 0) return 0;
    return PopOldest(buffer, frame);
}

void VornThreadInterface::ReserveProbeFramesForDialog()
{
    ProbeFrameBuffer& buffer = Buffer();
    ZScopedLock lock(buffer.section);
    buffer.head = 0;
    buffer.count = 0;
    buffer.bufferSize = 0.0;
    buffer.bufferFilled = 0;
    buffer.droppedSinceEmpty = 0;
    g_dialogReservation = 1;
}

void VornThreadInterface::ClearProbeFrames()
{
    ProbeFrameBuffer& buffer = Buffer();
    ZScopedLock lock(buffer.section);
    std::vector<CProbeFrame>().swap(buffer.ring);   // frees the storage too
    buffer.head = 0;
    buffer.count = 0;
    buffer.bufferSize = 0.0;
    buffer.bufferFilled = 0;
    buffer.droppedSinceEmpty = 0;
}

void VornThreadInterface::PrepareProbeFrames()
{
    ProbeFrameBuffer& buffer = Buffer();
    size_t slots = 0;
    {
        ZScopedLock lock(buffer.section);
        if (!buffer.ring.empty()) return;
        slots = std::min(buffer.capacity, VornThreadInterface::kDefaultProbeFrameCapacity);
    }
    // Made outside the section, so that nobody who takes frames waits for it.
    std::vector<CProbeFrame> ring(slots);
    ZScopedLock lock(buffer.section);
    // Unless a frame or a new bound came meanwhile: the ring is then theirs.
    if (buffer.ring.empty() && slots == std::min(buffer.capacity, VornThreadInterface::kDefaultProbeFrameCapacity)) {
        buffer.ring.swap(ring);
    }
}

size_t VornThreadInterface::GetProbeFrameSlots()
{
    ProbeFrameBuffer& buffer = Buffer();
    ZScopedLock lock(buffer.section);
    return buffer.ring.size();
}

double VornThreadInterface::GetBufferSize()
{
    return Buffer().bufferSize.load();
}

int32_t VornThreadInterface::GetBufferFilled()
{
    return Buffer().bufferFilled.load();
}

void VornThreadInterface::SetBufferSize(double size)
{
    ProbeFrameBuffer& buffer = Buffer();
    ZScopedLock lock(buffer.section);
    buffer.bufferSize = size;
}

void VornThreadInterface::SetBufferFilled(int32_t filled)
{
    ProbeFrameBuffer& buffer = Buffer();
    ZScopedLock lock(buffer.section);
    buffer.bufferFilled = filled;
}

int32_t VornThreadInterface::GetDialogReservation()
{
    return g_dialogReservation.load();
}

void VornThreadInterface::SetDialogReservation(int32_t reserved)
{
    ProbeFrameBuffer& buffer = Buffer();
    ZScopedLock lock(buffer.section);
    g_dialogReservation = reserved;
}

size_t VornThreadInterface::GetProbeFrameCapacity()
{
    ProbeFrameBuffer& buffer = Buffer();
    ZScopedLock lock(buffer.section);
    return buffer.capacity;
}

void VornThreadInterface::SetProbeFrameCapacity(size_t frames)
{
    ProbeFrameBuffer& buffer = Buffer();
    ZScopedLock lock(buffer.section);
    const size_t capacity = frames < 1 ? 1 : frames;
    // The newest frames that fit move to a ring of the new bound, oldest first.
    const size_t kept = std::min(buffer.count, capacity);
    buffer.dropped += buffer.count - kept;
    while (buffer.count > kept) DropOldest(buffer);
    // The kept frames and the default's slots, never beyond the new bound.
    const size_t slots = std::min(capacity, std::max(kept, VornThreadInterface::kDefaultProbeFrameCapacity));
    std::vector<CProbeFrame> ring;
    ring.reserve(slots);
    for (size_t i = 0; i < kept; ++i) {
        ring.push_back(buffer.ring[buffer.head]);
        DropOldest(buffer);
    }
    // Every slot made now, as with the first frame (an empty ring makes them then).
    if (!ring.empty()) ring.resize(slots);
    buffer.ring.swap(ring);
    buffer.head = 0;
    buffer.count = kept;
    buffer.capacity = capacity;
    buffer.bufferSize = double(buffer.count);
}

uint64_t VornThreadInterface::GetDroppedProbeFrames()
{
    return Buffer().dropped.load();
}

void VornThreadInterface::SetDebugOutput(DebugLineOutput output)
{
    g_debugOutput = output != nullptr ? output : &WriteToStderr;
}
