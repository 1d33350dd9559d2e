#include "probe_calibration/OstrelLinkIntake.h"

#include <system_error>

#include "core/Status.h"
#include "math/VectorArray.h"
#include "reference/ZOstrelCommunication.h"

namespace {
// Triggered samples that make one point.
constexpr int kSamplesPerPoint = 10;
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
    m_pointSamples = 0;
    while (m_running) {
        int code = SharedMemoryCode::None;
        // Waits up to the channel's receive time (250 ms), so a stop is seen
        // soon. A block that failed its check (1) is ignored and publishes
        // nothing.
        if (link.Receive(code) != 0) continue;
        Take(code, link.GetPoints(), link.GetGroupFlag());
    }
    // Vorn may already be gone; it is told if it still listens.
    BestEffort(link.Send(SharedMemoryCode::Complete));
    link.Close();
}

void OstrelLinkIntake::Take(int code, const VectorArray& points, int trigger)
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
        if (m_pointSamples > 0) {
            // A point under way: forget its samples, keep the complete ones.
            // Those a pass took already are dropped by a pass of their own.
            if (m_shared.DropPointUnderWay(m_pointSamples)) m_shared.RequestPass();
            m_pointSamples = 0;
        } else {
            m_shared.PushRemovePoint();
            m_shared.RequestPass();
        }
        break;
    case SharedMemoryCode::Confirm: m_sink.OnConfirm(); break;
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
    if (!CalibrationCommand::Collects(m_record.command)) return;
    CFrame sample;
    sample.SetFromPoints(points);
    m_shared.PushFrame(sample);
    if (++m_pointSamples == kSamplesPerPoint) {
        m_shared.RequestPass();
        m_pointSamples = 0;
    }
}
