/*
 * Parses a whole recording into memory first, then feeds it to a queue from a separate thread at a
 * fixed pace. Load fills m_records through ParseLine, which also derives the bar pose from the LED
 * points; Replay then only waits, copies a stored record and pushes it. Load must not overlap a
 * replay, because the thread reads m_records and m_periodMs without a lock. The atomic m_running
 * is the flag by which Stop ends the loop.
 */
#include "app/shell/cOxdDataQueueSimulation.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string_view>
#include <utility>

#include "app/shell/internal/AppShellErrorTexts.h"
#include "core/LeadingNumber.h"
#include "core/RegularFile.h"
#include "core/Status.h"
#include "core/ZErrorReport.h"
#include "math/Frame.h"
#include "math/Vector.h"

namespace {

constexpr size_t kOxdSimulationFirstCoordinate = 17;
constexpr size_t kOxdSimulationMarker = 29;
constexpr size_t kOxdSimulationLedStride = 48;

// Three numbers separated by blanks within the LED's own field of the line;
// false when fewer scan there.
bool ScanOxdSimulationPoint(const std::string& text, size_t from, double point[3])
{
    // substr throws when the start lies past the end, so that case is refused first. The view is
    // cut at the stride so that a short field cannot borrow numbers from the next LED.
    if (from > text.size()) return false;
    std::string_view field = std::string_view(text).substr(from, kOxdSimulationLedStride);
    for (int i = 0; i < 3; ++i) {
        bool outOfRange = false;
        const size_t taken = ReadLeadingNumber(field, point[i], &outOfRange);
        if (taken == 0 || outOfRange) return false;
        field.remove_prefix(taken);
    }
    return true;
}

Vector NormalisedOxd(double x, double y, double z)
{
    // A zero vector comes back unchanged instead of being divided by zero. The fourth component is
    // 0 for directions, while points carry 1.
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length > 0.0) return Vector(x / length, y / length, z / length, 0.0);
    return Vector(x, y, z, 0.0);
}

Vector CrossOxd(const Vector& a, const Vector& b)
{
    return Vector(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0.0);
}

}  // namespace

cOxdDataQueueSimulation::cOxdDataQueueSimulation() : cOxdDataQueueSimulation(Options{}) {}

cOxdDataQueueSimulation::cOxdDataQueueSimulation(Options options) : m_options(std::move(options)) {}

cOxdDataQueueSimulation::~cOxdDataQueueSimulation()
{
    // The thread must be joined before the members it uses are destroyed, and destroying a
    // std::thread that is still joinable terminates the program.
    BestEffort(Stop());
    DovanCycleBlock record;
    while (m_queue.PopFront(record)) {
    }
}

ZAutoDovanData cOxdDataQueueSimulation::ParseLine(const std::string& whole)
{
    const std::string line = whole.substr(0, kOxdSimulationLineLength);
    ZAutoDovanData record;
    int missing = 0;
    for (size_t k = 0; k < 6; ++k) {
        ZValue3D& led = record.m_ledValues[k];
        // The marker column lies inside the coordinate field: for k = 2 the field starts at 113
        // and the marker is at 125. It is therefore tested before any number is scanned.
        const size_t marker = kOxdSimulationMarker + kOxdSimulationLedStride * k;
        const size_t first = kOxdSimulationFirstCoordinate + kOxdSimulationLedStride * k;
        double point[3];
        const bool seen = !(marker < line.size() && line[marker] == 'N') && first < line.size() &&
                          ScanOxdSimulationPoint(line, first, point);
        if (!seen) {
            led.SetStatus(kValueStatusUnset);
            ++missing;
            continue;
        }
        led.SetValue(Vector(point[0], point[1], point[2], 1.0));
        led.SetStatus(0);
    }
    record.m_barValue.SetStatus(kValueStatusUnset);
    // With four or more LEDs missing no pose is tried, even if the remaining two form a pair. With
    // three missing, a pair may still be whole.
    if (missing > 3) return record;
    // The pairs are LEDs 0-1, 2-3 and 4-5; the first with both ends seen gives the pose, and
    // without one the bar stays unset.
    for (int p = 0; p < 3; ++p) {
        const ZValue3D& a = record.m_ledValues[2 * p];
        const ZValue3D& b = record.m_ledValues[2 * p + 1];
        if (a.GetStatus() != 0 || b.GetStatus() != 0) continue;
        const Vector& pa = a.GetValue();
        const Vector& pb = b.GetValue();
        const Vector origin((pa[0] + pb[0]) / 2, (pa[1] + pb[1]) / 2, (pa[2] + pb[2]) / 2, 1.0);
        const Vector x = NormalisedOxd(pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]);
        // The helper h is x with its components rotated by one place, which is parallel to x only
        // when all three are equal; that case takes another vector so the cross product does not
        // vanish. For x = (1, 0, 0), h = (0, 1, 0), giving y = (0, 0, 1) and z = (0, -1, 0).
        const Vector h = x[0] == x[1] && x[1] == x[2] ? NormalisedOxd(x[0] + x[1] + 1, x[1] + x[2] - 1, x[0] + x[2])
                                                      : Vector(x[2], x[0], x[1], 0.0);
        const Vector yRaw = CrossOxd(x, h);
        const Vector y = NormalisedOxd(yRaw[0], yRaw[1], yRaw[2]);
        const Vector zRaw = CrossOxd(x, y);
        const Vector z = NormalisedOxd(zRaw[0], zRaw[1], zRaw[2]);
        record.m_barValue.SetValue(Frame(x, y, z, origin));
        record.m_barValue.SetStatus(0);
        break;
    }
    return record;
}

int cOxdDataQueueSimulation::Load(const std::string& fileName, uint32_t periodMs, ChannelDataQueue** queue)
{
    m_fileName = fileName;
    m_periodMs = periodMs;
    std::string bytes;
    if (ReadRegularFile(fileName, bytes) != 0) {
        return SetRootErrorFromMap(OXDSIMULATION_LOAD_CANNOT_OPEN, this, ErrorParameter("$file", fileName));
    }
    std::istringstream file(bytes);
    // Cleared only after a successful read, so a failed Load keeps the earlier records.
    m_records.clear();
    std::string line;
    // An empty line also becomes a record, with every value unset, and so keeps its place in the
    // timing.
    while (m_records.size() < kOxdSimulationMaxRecords && std::getline(file, line)) {
        m_records.push_back(ParseLine(line));
    }
    if (queue) *queue = &m_queue;
    return 0;
}

bool cOxdDataQueueSimulation::Start()
{
    // A replay that ran to its end still leaves the thread joinable, so Stop is needed before
    // another Start.
    if (m_thread.joinable()) return false;
    // Set before the thread exists; otherwise the new thread could read false and leave after its
    // first pause.
    m_running = true;
    try {
        m_thread = std::thread([this] { Replay(); });
    } catch (...) {
        m_running = false;
        return false;
    }
    return true;
}

bool cOxdDataQueueSimulation::Stop()
{
    m_running = false;
    // The join can last as long as the current pause, since the flag is read only after it.
    if (m_thread.joinable()) m_thread.join();
    return true;
}

void cOxdDataQueueSimulation::Replay()
{
    for (const ZAutoDovanData& record : m_records) {
        if (m_options.pause) {
            m_options.pause();
        } else {
            m_options.clock.SleepMs(m_periodMs);
        }
        // Checked between pause and push, so a stop seen after the pause queues no further record.
        if (!m_running) return;
        std::vector<std::unique_ptr<ZValue>> values;
        // The queue gets clones, which leaves m_records intact for another Start.
        for (const ZValue3D& led : record.m_ledValues) values.push_back(led.Clone());
        values.push_back(record.m_barValue.Clone());
        BestEffort(m_queue.PushBack(DovanCycleBlock(4, std::move(values))));
    }
}

std::span<const ErrorText> OxdSimulationErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {OXDSIMULATION_LOAD_CANNOT_OPEN, true,
         "cOxdDataQueueSimulation::Load() \t Error - can not open the recording ${file}. "
         "(OXDSIMULATION_LOAD_CANNOT_OPEN)"},
    };
    return kTexts;
}
