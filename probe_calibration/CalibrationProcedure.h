#pragma once
// Ostrel's calibration thread: turns the points collected for the active
// calibration command into a calibrated probe. For the origin it fits the tip
// as the pivot point of all samples collected since the collection began and
// rates them (the spread of the tip positions and how far the probe was
// swung); for a direction it fits the probe's X, Y or Z axis from a straight
// movement, combined with the first direction done after the tip.
//
//   CalibrationProcedure procedure(shared, dialogRecord, probe, probeLock, axes);
//   if (!procedure.Start()) ...;
//   ...                                  // the link thread signals shared.calibrate
//   procedure.Stop();                    // joins; the probe may be freed after this
//
// Each pass holds probeLock from its first to its last use of the probe and
// of the axis state; the user interface takes the same lock to copy, save,
// import into or free the probe and to read the axis frame. The probe, the
// axis state, shared and the dialog record outlive the procedure (Stop, or
// the destructor, before any of them goes). Start, Stop and the destructor
// from one thread; RunPass (for tests) only while the thread does not run.

#include <atomic>
#include <mutex>
#include <thread>

#include "math/FltMatrix.h"
#include "math/Frame.h"
#include "math/VectorArray.h"
#include "probe_calibration/CalibrationState.h"

class T6DProbe;

// The direction calibrations' state shared with the user interface.
struct AxisCalibration {
    int directionsDone = 0;   // completed direction calibrations since the last tip
    int firstAxis = -1;       // 0 x, 1 y, 2 z of the first of them; -1 none
    Frame axisFrame;          // the probe's axes, in probe coordinates
};

class CalibrationProcedure {
public:
    // Samples that make one point.
    static constexpr int kSamplesPerPoint = CalibrationShared::kSamplesPerPoint;
    // Columns of the sample matrix; the last one is a spare that samples
    // beyond it overwrite.
    static constexpr int kSampleColumns = 1000;
    static constexpr int kMaxPoints = 999;

    CalibrationProcedure(CalibrationShared& shared, CCalibrationExchange& dialogRecord, T6DProbe& probe,
                         std::mutex& probeLock, AxisCalibration& axes);
    ~CalibrationProcedure();   // Stop
    CalibrationProcedure(const CalibrationProcedure&) = delete;
    CalibrationProcedure& operator=(const CalibrationProcedure&) = delete;

    // Starts the thread: false when it runs already or cannot start.
    [[nodiscard]] bool Start();
    // Wakes the thread, lets a pass under way finish and joins it.
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }

    // One pass as the thread runs it after each "Calibrate": takes the
    // command, starts a new collection when asked, takes the queued samples
    // and deletes in their order, computes and publishes the results into
    // the dialog record.
    void RunPass();
    int GetSampleCount() const { return m_sampleCount; }

private:
    void Run();
    void StartCollection();
    void TakeEntries();
    void TakeSample(const CFrame& frame);
    void CopySample(const CFrame& frame);
    void CalibrateOrigin();
    void CalibrateDirection(int axis);

    CalibrationShared& m_shared;
    CCalibrationExchange& m_dialogRecord;
    T6DProbe& m_probe;         // borrowed; outlives the thread
    std::mutex& m_probeLock;   // the user interface's, held during a pass
    AxisCalibration& m_axes;   // borrowed, under m_probeLock

    std::atomic<bool> m_running{false};
    std::thread m_thread;

    CCalibrationExchange m_record;   // the command, the results and the points of this collection
    FltMatrix m_samples;             // 3N x 1000, one sample per column
    int m_markers = 0;               // N: the marker count when the collection began
    int m_sampleCount = 0;           // columns in use, 0 to 999
    // Samples taken of the point under way, 0 to 9: beginning at 0 with a
    // collection, whose queue begins with the first sample of a position,
    // it stays in step with the positions queued.
    int m_pointSamples = 0;
    VectorArray m_savedModel;        // the probe's LED model when the collection began
    FltMatrix m_firstDirectionData;  // the samples of the first direction calibration
};
