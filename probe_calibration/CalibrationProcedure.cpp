#include "probe_calibration/CalibrationProcedure.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "core/Status.h"
#include "math/BestFitFrame.h"
#include "math/Vector.h"
#include "probe_calibration/T6DProbe.h"

namespace {
// 360 / pi: turns the half angle atan2(travel, 2d) into the full opening
// angle of the cone, in degrees.
constexpr double kFullConeDegrees = 114.59155902616465;
// The spread of the tip positions is rated as if the first LED sat at most
// this far from the tip.
constexpr double kRatedTipDistance = 300.0;
// What a marker a sample does not hold counts as: unseen.
constexpr double kUnseen = -99999.0;
}  // namespace

CalibrationProcedure::CalibrationProcedure(CalibrationShared& shared, CCalibrationExchange& dialogRecord,
                                           T6DProbe& probe, std::mutex& probeLock, AxisCalibration& axes)
    : m_shared(shared), m_dialogRecord(dialogRecord), m_probe(probe), m_probeLock(probeLock), m_axes(axes)
{
}

CalibrationProcedure::~CalibrationProcedure()
{
    Stop();
}

bool CalibrationProcedure::Start()
{
    if (m_thread.joinable()) return false;
    m_shared.calibrate.Reset();
    m_running = true;
    m_shared.SetServing(true);
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        m_running = false;
        m_shared.SetServing(false);
        return false;
    }
    return true;
}

void CalibrationProcedure::Stop()
{
    if (!m_thread.joinable()) return;
    m_running = false;
    m_shared.calibrate.Set();
    m_thread.join();
    m_shared.SetServing(false);
}

void CalibrationProcedure::Run()
{
    while (true) {
        m_shared.calibrate.Wait();
        if (!m_running) break;
        const uint64_t requested = m_shared.PassesRequested();
        RunPass();
        m_shared.PassesServed(requested);
    }
}

void CalibrationProcedure::RunPass()
{
    std::lock_guard probeLock(m_probeLock);
    m_record.Exchange(&m_dialogRecord, CCalibrationExchange::kTakeCommand);
    if (m_shared.IsResetRequested() || m_samples.GetColumns() != kSampleColumns) StartCollection();
    TakeEntries();

    const int command = m_record.command;
    if (command == CalibrationCommand::Origin) {
        CalibrateOrigin();
    } else if (CalibrationCommand::Collects(command)) {
        CalibrateDirection(command - CalibrationCommand::XDirection);
    }
    m_record.Exchange(&m_dialogRecord, CCalibrationExchange::kPublishResults);
    // "Calibrate" is not cleared here: a point completed while this pass ran
    // gets a pass of its own instead of waiting for the next point.
}

void CalibrationProcedure::StartCollection()
{
    m_markers = std::max(0, static_cast<int>(m_shared.markerCount));
    m_samples.SetSize(3 * m_markers, kSampleColumns);
    if (m_samples.GetColumns() != kSampleColumns) {
        // No markers yet: keep the full width so that counting stays in range.
        m_markers = 0;
        m_samples.SetSize(1, kSampleColumns);
    }
    m_samples.SetToZero();
    m_sampleCount = 0;
    m_pointSamples = 0;
    m_shared.RequestReset(m_record, true);
    m_savedModel = m_probe.GetMarkerLocation();
}

void CalibrationProcedure::TakeEntries()
{
    // In the order the link thread queued them: a paused Ostrel takes the
    // samples and deletes it missed at once, and each delete removes the
    // point that came last before it, whatever follows it in the queue.
    for (CalibrationEntry entry; m_shared.PopEntry(entry);) {
        switch (entry.kind) {
        case CalibrationEntry::Kind::Sample: TakeSample(entry.frame); break;
        case CalibrationEntry::Kind::RemovePoint:
            // Never below nothing.
            m_sampleCount = std::max(0, m_sampleCount - kSamplesPerPoint);
            m_record.points = std::max(0, m_record.points - 1);
            break;
        case CalibrationEntry::Kind::DropSamples:
            // The first samples of the point deleted while under way, which
            // an earlier pass took: the count goes back to the point before.
            m_sampleCount = std::max(0, m_sampleCount - entry.samples);
            m_pointSamples = std::max(0, m_pointSamples - entry.samples);
            break;
        }
    }
}

void CalibrationProcedure::TakeSample(const CFrame& frame)
{
    CopySample(frame);
    m_sampleCount = std::min(m_sampleCount + 1, kMaxPoints);
    // A point counts with its tenth sample: a pass may take the first
    // samples of the next point, or several points at once.
    if (++m_pointSamples < kSamplesPerPoint) return;
    m_pointSamples = 0;
    if (CalibrationCommand::Collects(m_record.command)) m_record.points = std::min(m_record.points + 1, kMaxPoints);
}

void CalibrationProcedure::CopySample(const CFrame& frame)
{
    // A sample of fewer markers than the collection began with is never read
    // past its end: its missing markers count as unseen.
    const std::vector<double>& markers = frame.GetMarkers();
    for (int row = 0; row < 3 * m_markers; ++row)
        m_samples(row, m_sampleCount) = row < static_cast<int>(markers.size()) ? markers[row] : kUnseen;
}

void CalibrationProcedure::CalibrateOrigin()
{
    m_record.residual = m_record.frontAngle = m_record.sideAngle = 0.0;
    if (m_record.points < 3 || m_markers < 1 || m_sampleCount < 2) return;
    const FltMatrix data = m_samples.GetSubMatrix(0, 3 * m_markers - 1, 0, m_sampleCount - 1);
    // A failed fit keeps the model and is already in the thread's error tree.
    // Only a fit that changed the tip marks it changed: the save question
    // after a failed one would store the tip held before under a new
    // calibration date.
    if (!m_probe.CalibrateTip(data)) return;
    m_shared.changed = 1;

    // Keep the orientation of the model held when the collection began.
    const VectorArray& fitted = m_probe.GetMarkerLocation();
    if (m_savedModel.GetCount() == fitted.GetCount()) {
        Frame rotation;
        BestEffort(BestFitRotation(fitted, m_savedModel, rotation, nullptr, 0.0));
        m_probe.SetMarkerLocation(VectorArray(rotation.Transform(fitted)));
    }
    // Every direction must be calibrated again after a new tip.
    m_axes.directionsDone = 0;
    m_axes.firstAxis = -1;

    FrameSet poses;
    m_probe.GetFrames(data, poses);
    double sum[3] = {0.0, 0.0, 0.0};
    double sumOfSquares[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < poses.GetCount(); ++i) {
        const Vector tip = poses.GetFrame(i).GetOrigin();
        for (int axis = 0; axis < 3; ++axis) {
            sum[axis] += tip[axis];
            sumOfSquares[axis] += tip[axis] * tip[axis];
        }
    }
    const double n = m_sampleCount;
    double variance[3];
    for (int axis = 0; axis < 3; ++axis) variance[axis] = (sumOfSquares[axis] - sum[axis] * sum[axis] / n) / (n - 1);

    const VectorArray& model = m_probe.GetMarkerLocation();
    if (model.GetCount() < 1) return;
    const double d = std::sqrt(model(0, 0) * model(0, 0) + model(1, 0) * model(1, 0) + model(2, 0) * model(2, 0));
    if (d > kRatedTipDistance)
        for (double& v : variance) v = v / d * kRatedTipDistance;

    // How far the first LED travelled while the probe was swung.
    double extent[3];
    for (int axis = 0; axis < 3; ++axis) {
        double low = data(axis, 0), high = data(axis, 0);
        for (int column = 1; column < data.GetColumns(); ++column) {
            low = std::min(low, data(axis, column));
            high = std::max(high, data(axis, column));
        }
        extent[axis] = high - low;
    }
    m_record.frontAngle = std::atan2(extent[2], 2 * d) * kFullConeDegrees;
    m_record.sideAngle = std::atan2(std::max(extent[0], extent[1]), 2 * d) * kFullConeDegrees;
    m_record.residual = std::sqrt(variance[0] * variance[0] + variance[1] * variance[1] + variance[2] * variance[2]);
}

void CalibrationProcedure::CalibrateDirection(int axis)
{
    if (m_record.points < 2 || m_markers < 1 || m_sampleCount < 1) return;
    m_shared.changed = 1;
    const FltMatrix data = m_samples.GetSubMatrix(0, 3 * m_markers - 1, 0, m_sampleCount - 1);
    if (m_axes.directionsDone == 0) {
        m_axes.axisFrame = m_probe.CalibrateAxis(data, axis);
        m_firstDirectionData = data;
        m_axes.firstAxis = axis;
    } else {
        m_axes.axisFrame = m_probe.CalibrateSecondAxis(m_firstDirectionData, m_axes.firstAxis, data, axis);
    }
}
