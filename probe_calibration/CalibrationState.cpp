/*
 * Shared state through which the link, the user interface and the calibration thread cooperate.
 * Samples and deletes enter one queue in arrival order; the calibration thread pops them, while a
 * separate pair of counters lets a caller wait until the passes requested so far have been served.
 * A reset empties the queue and holds back popping until it is acknowledged, so a pass on the old
 * collection can't consume entries of the new one. Commands and results travel separately, by
 * copying chosen fields between exchange records.
 */
#include "probe_calibration/CalibrationState.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "math/InvalidPoint.h"
#include "math/Vector.h"
#include "math/VectorArray.h"

// Stores coordinates as x, y, z per marker, so marker 2 occupies elements 6 to 8. An invalid point
// keeps its place and its coordinates but is flagged 0, which keeps marker indices aligned.
void CFrame::SetFromPoints(const VectorArray& points)
{
    const int count = points.GetCount();
    m_markers.resize(static_cast<size_t>(count) * 3);
    m_visible.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const Vector point(points, i);
        m_visible[i] = IsInvalidVector(point) ? 0 : 1;
        for (int axis = 0; axis < 3; ++axis) m_markers[3 * i + axis] = point[axis];
    }
}

void CCalibrationExchange::Exchange(CCalibrationExchange* other, int mode)
{
    if (other == nullptr || other == this) return;
    if (mode < kTakeCommand || mode > kPublishCommand) return;
    // Only the other record is locked, so this one must belong to the calling thread.
    std::lock_guard lock(other->m_exchangeLock);
    switch (mode) {
    case kTakeCommand:
    case kTakeCommandForLink: command = other->command; break;
    case kPublishResults:
        other->residual = residual;
        other->frontAngle = frontAngle;
        other->sideAngle = sideAngle;
        other->points = points;
        break;
    case kPublishFrame: other->frame = frame; break;
    case kTakeAll:
        residual = other->residual;
        frontAngle = other->frontAngle;
        sideAngle = other->sideAngle;
        points = other->points;
        frame = other->frame;
        break;
    case kPublishCommand: other->command = command; break;
    default: break;
    }
}

void AutoResetEvent::Set()
{
    // The flag outlasts the call: a Set before Wait isn't lost, but two Sets before it wake only
    // once.
    std::lock_guard lock(m_mutex);
    m_set = true;
    m_changed.notify_one();
}

void AutoResetEvent::Reset()
{
    std::lock_guard lock(m_mutex);
    m_set = false;
}

void AutoResetEvent::Wait()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_set; });
    m_set = false;
}

bool AutoResetEvent::TryTake()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_set, false);
}

void CalibrationShared::RequestPass()
{
    {
        // Counted before the event is set, so the thread it wakes already sees this request.
        std::lock_guard lock(m_passLock);
        ++m_passesRequested;
    }
    calibrate.Set();
}

uint64_t CalibrationShared::PassesRequested()
{
    std::lock_guard lock(m_passLock);
    return m_passesRequested;
}

void CalibrationShared::PassesServed(uint64_t requested)
{
    std::lock_guard lock(m_passLock);
    // One pass may serve several requests, and a smaller number reported late can't take the count
    // back.
    m_passesServed = std::max(m_passesServed, requested);
    m_passServed.notify_all();
}

void CalibrationShared::SetServing(bool serving)
{
    std::lock_guard lock(m_passLock);
    m_serving = serving;
    m_passServed.notify_all();
}

bool CalibrationShared::WaitForPasses(uint64_t upTo, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_passLock);
    // Stopping the service ends the wait early; the second test then still tells served passes
    // from abandoned ones.
    return m_passServed.wait_for(lock, timeout, [&] { return !m_serving || m_passesServed >= upTo; }) &&
           m_passesServed >= upTo;
}

bool CalibrationShared::PushFrame(const CFrame& frame)
{
    std::lock_guard lock(m_queueLock);
    if (m_positionSamples == 0) m_positionJoined = true;
    // Samples of an unjoined position are counted but not queued. After a reset at 5 samples, the
    // next 5 are dropped and the one after them starts a joined position.
    if (m_positionJoined) {
        CalibrationEntry entry;
        entry.frame = frame;
        m_queue.push_back(std::move(entry));
    }
    if (++m_positionSamples < kSamplesPerPoint) return false;
    m_positionSamples = 0;
    return m_positionJoined;
}

void CalibrationShared::SkipFrame()
{
    std::lock_guard lock(m_queueLock);
    if (m_positionSamples == 0) m_positionJoined = false;
    if (++m_positionSamples == kSamplesPerPoint) m_positionSamples = 0;
}

bool CalibrationShared::DeletePoint()
{
    CalibrationEntry entry;
    std::lock_guard lock(m_queueLock);
    const int32_t samples = std::exchange(m_positionSamples, 0);
    if (samples == 0) {
        entry.kind = CalibrationEntry::Kind::RemovePoint;
        m_queue.push_back(std::move(entry));
        return true;
    }
    // A position begun before the collection in force: its samples went
    // with the collection before, or nowhere.
    if (!m_positionJoined) return false;
    // The calibration thread takes from the head: when it took some of the
    // point's samples, it took everything queued before them, and only the
    // rest of the point is left in the queue. Otherwise the whole point lies
    // at the tail, behind what came before it.
    const size_t queued = std::min(static_cast<size_t>(samples), m_queue.size());
    m_queue.erase(m_queue.end() - static_cast<std::ptrdiff_t>(queued), m_queue.end());
    // With 4 samples counted and 1 still queued, that one is erased here and the thread is told to
    // drop the 3 it took.
    const int32_t taken = samples - static_cast<int32_t>(queued);
    if (taken == 0) return false;
    entry.kind = CalibrationEntry::Kind::DropSamples;
    entry.samples = taken;
    m_queue.push_back(std::move(entry));
    return true;
}

bool CalibrationShared::PopEntry(CalibrationEntry& entry)
{
    std::lock_guard lock(m_queueLock);
    if (m_queue.empty() || m_resetRequested) return false;
    entry = std::move(m_queue.front());
    m_queue.pop_front();
    return true;
}

void CalibrationShared::RequestReset(CCalibrationExchange& record, bool acknowledge)
{
    std::lock_guard lock(m_queueLock);
    // Acknowledging leaves the queue alone, so samples queued since the request survive.
    m_resetRequested = !acknowledge;
    if (!acknowledge) {
        m_queue.clear();
        // Vorn still sends the rest of the position under way, or its
        // delete: neither reaches the new collection.
        m_positionJoined = false;
    }
    // The user interface resets its shared record while the calibration
    // thread may be publishing into it.
    std::lock_guard recordLock(record.m_exchangeLock);
    record.residual = 0.0;
    record.frontAngle = 0.0;
    record.sideAngle = 0.0;
    record.points = 0;
}

bool CalibrationShared::IsResetRequested()
{
    std::lock_guard lock(m_queueLock);
    return m_resetRequested;
}
