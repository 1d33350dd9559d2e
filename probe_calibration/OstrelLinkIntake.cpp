#include "probe_calibration/OstrelLinkIntake.h"

#include <system_error>

#include "core/Status.h"
#include "math/VectorArray.h"
#include "reference/ZOstrelCommunication.h"

namespace {
// What Vorn sends that waits behind a pending confirm: the points and presses
// of the user. Live samples and life ticks are taken at once; an abort ends
// the program whatever waits.
bool WaitsBehindConfirm(int code, int trigger)
{
    return (code == SharedMemoryCode::NewData && trigger != 0) || code == SharedMemoryCode::Delete ||
           code == SharedMemoryCode::Confirm;
}
}  // namespace

OstrelLinkIntake::OstrelLinkIntake(CalibrationShared& shared, CCalibrationExchange& dialogRecord,
                                   OstrelLinkSink& sink, std::string baseName)
    : m_shared(shared), m_dialogRecord(dialogRecord), m_sink(sink), m_baseName(std::move(baseName))
{
}

OstrelLinkIntake::~OstrelLinkIntake()
{
    Stop();
}

bool OstrelLinkIntake::Start()
{
    if (m_thread.joinable()) return false;
    {
        std::lock_guard lock(m_openedMutex);
        m_opened = Opened::Pending;
    }
    m_running = true;
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        m_running = false;
        return false;
    }
    std::unique_lock lock(m_openedMutex);
    m_openedChanged.wait(lock, [this] { return m_opened != Opened::Pending; });
    if (m_opened == Opened::Yes) return true;
    lock.unlock();
    m_thread.join();
    return false;
}

void OstrelLinkIntake::Stop()
{
    m_running = false;
    if (m_thread.joinable()) m_thread.join();
}

void OstrelLinkIntake::Run()
{
    ZOstrelCommunication link(m_baseName);
    // Ostrel writes no backup; Vorn keeps the record of what it sent.
    const bool opened = link.Open(true, false);
    if (!opened) {
        m_running = false;
        m_sink.OnLinkFailed();
    }
    {
        std::lock_guard lock(m_openedMutex);
        m_opened = opened ? Opened::Yes : Opened::No;
        m_openedChanged.notify_all();
    }
    if (!opened) return;
    m_held.clear();
    m_shared.confirmPending = false;
    while (m_running) {
        int code = SharedMemoryCode::None;
        // Waits up to the channel's receive time (250 ms), so a stop is seen
        // soon and what waited for a confirm's action goes on soon after the
        // action. A block that failed its check (1) is ignored and publishes
        // nothing.
        if (link.Receive(code) != 0) {
            TakeHeld();
            continue;
        }
        Take(code, link.GetPoints(), link.GetGroupFlag());
    }
    m_held.clear();
    // Vorn may already be gone; it is told if it still listens.
    BestEffort(link.Send(SharedMemoryCode::Complete));
    link.Close();
}

void OstrelLinkIntake::Take(int code, const VectorArray& points, int trigger)
{
    TakeHeld();
    // A press while the last press's action asks the user something: the
    // user cannot see where the walk through the button bar stands.
    if (code == SharedMemoryCode::Confirm && m_shared.confirmAsking) return;
    if (WaitsBehindConfirm(code, trigger) && (!m_held.empty() || m_shared.confirmPending)) {
        if (m_held.size() < kMaxHeldCodes) m_held.push_back({code, points, trigger});
        return;
    }
    TakeNow(code, points, trigger);
}

void OstrelLinkIntake::TakeHeld()
{
    while (!m_held.empty() && !m_shared.confirmPending) {
        const HeldCode next = std::move(m_held.front());
        m_held.pop_front();
        TakeNow(next.code, next.points, next.trigger);
    }
}

void OstrelLinkIntake::TakeNow(int code, const VectorArray& points, int trigger)
{
    // The command in force when the code came, taken after the wait: taken
    // before, the first samples after the user started a command would be
    // dropped and the point come out short.
    m_record.Exchange(&m_dialogRecord, CCalibrationExchange::kTakeCommandForLink);
    Handle(code, points, trigger);
    m_record.Exchange(&m_dialogRecord, CCalibrationExchange::kPublishFrame);
}

void OstrelLinkIntake::Handle(int code, const VectorArray& points, int trigger)
{
    switch (code) {
    case SharedMemoryCode::NewData: TakeSample(points, trigger); break;
    case SharedMemoryCode::Delete:
        // A point under way loses its samples and the complete ones stay
        // (those a pass took already are dropped by a pass of their own);
        // with none under way the last complete point goes.
        if (m_shared.DeletePoint()) m_shared.RequestPass();
        break;
    case SharedMemoryCode::Confirm:
        // Set before the sink hears of it: the action may end at once.
        m_shared.confirmPending = true;
        m_sink.OnConfirm();
        break;
    case SharedMemoryCode::Abort:
        // The abort stays signalled until Vorn withdraws it: take it once and
        // end, as the program does.
        m_running = false;
        m_sink.OnAbort();
        break;
    default: break;   // life ticks
    }
}

void OstrelLinkIntake::TakeSample(const VectorArray& points, int trigger)
{
    m_shared.markerCount = points.GetCount();
    if (trigger == 0) {
        m_record.frame.SetFromPoints(points);
        return;
    }
    // A sample taken under no command still counts: the rest of its
    // position stays out of a collection begun meanwhile.
    if (!CalibrationCommand::Collects(m_record.command)) {
        m_shared.SkipFrame();
        return;
    }
    CFrame sample;
    sample.SetFromPoints(points);
    if (m_shared.PushFrame(sample)) m_shared.RequestPass();
}
