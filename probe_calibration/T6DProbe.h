#pragma once
// A hand-held probe of the 6D probe library: infrared markers (LEDs) on a
// rigid body with a tip. TProbe is the abstract probe (two triggers and a
// channel count); T6DProbe adds the marker model: which markers of a sample it
// uses (MarkerList, numbered from 1), where they sit in the probe's own
// coordinates (MarkerLocation, the tip at the origin after a tip
// calibration), the tip radius and a calibrated flag. From one sample it
// computes the probe's pose; from series of samples it calibrates the tip
// (the pivot point the user rotates the probe about) and the probe's axes
// (from straight motions).
//
//   T6DProbe probe(nullptr, nullptr, markerList, nominalLocations, tipRadius, 0);
//   if (!probe.CalibrateTip(pivotData)) ...        // old model kept; error raised
//   Frame pose;
//   if (probe.GetFrame(sample, pose, nullptr)) ... // pose: probe -> camera
//
// A sample holds three values (x, y, z in millimetres) per marker: marker m at
// 3m - 3 .. 3m - 1. A data matrix holds one sample per column. A coordinate
// of exactly -99999.0 marks a marker unseen. Samples are spans: a marker whose
// values lie beyond the sample's end counts as unseen, so no marker number
// read from a file reaches beyond the data.
//
// A probe owns its triggers, sensor and marker device. It is a plain value:
// one thread at a time per probe (the live display works on a copy).

#include <memory>
#include <span>

#include "math/FltMatrix.h"
#include "math/Frame.h"
#include "math/IntMatrix.h"
#include "math/Vector.h"
#include "math/VectorArray.h"
#include "probe_calibration/TInputDevice.h"
#include "probe_calibration/TN3DDevice.h"
#include "probe_calibration/TObject.h"
#include "probe_calibration/TTrigger.h"

using ProbeSample = std::span<const double>;

class TProbe : public TObject {
    TOBJECT_CLASS(TProbe)

public:
    // Each trigger given is cloned; null gives a default TTrigger (1, "").
    TProbe(const TTrigger* startStop, const TTrigger* storeData);
    TProbe(const TProbe& other);

    [[nodiscard]] virtual int Startup() { return 1; }
    [[nodiscard]] virtual int Shutdown() { return 1; }
    // Resets both triggers, the start/stop trigger first.
    virtual void Activate();
    virtual void Deactivate() {}
    [[nodiscard]] virtual int IsReady() { return 1; }
    // Fills sample (at least GetNumChannels values); 1 when one was read.
    [[nodiscard]] virtual int GetData(std::span<double> sample);
    [[nodiscard]] virtual int CanComputeFrame(ProbeSample sample);
    [[nodiscard]] virtual int CanComputePoint(ProbeSample sample);
    void WriteMembers(std::ostream& stream) const override;
    void ReadMembers(std::istream& stream) override;

    int GetNumChannels() const { return m_numChannels; }
    TTrigger& GetStartStopTrigger() { return *m_startStopTrigger; }
    TTrigger& GetStoreDataTrigger() { return *m_storeDataTrigger; }

protected:
    void WriteTriggers(std::ostream& stream) const;
    void ReadTriggers(std::istream& stream);

    int m_numChannels = 0;
    std::unique_ptr<TTrigger> m_startStopTrigger;   // owned, never null
    std::unique_ptr<TTrigger> m_storeDataTrigger;   // owned, never null
};

class T6DProbe : public TProbe {
    TOBJECT_CLASS(T6DProbe)

public:
    // The marker device starts with 0 markers, which finds every channel
    // range valid: every marker of a sample then passes the device check.
    T6DProbe(const TTrigger* startStop, const TTrigger* storeData, const IntArray& markerList,
             const VectorArray& markerLocation, double tipRadius, int calibrated);
    T6DProbe(const T6DProbe& other);

    [[nodiscard]] int Startup() override { return m_device->Startup(); }
    [[nodiscard]] int Shutdown() override { return m_device->Shutdown(); }
    void Activate() override;
    void Deactivate() override;
    [[nodiscard]] int GetData(std::span<double> sample) override;
    // At least three markers of MarkerList pass the device check.
    int CanComputeFrame(ProbeSample sample) override;
    int CanComputePoint(ProbeSample sample) override { return CanComputeFrame(sample); }
    void WriteMembers(std::ostream& stream) const override;
    void ReadMembers(std::istream& stream) override;

    int QueryDevice(int value) { return m_device->GetMarkerState(value); }
    // visible: one entry per MarkerList entry, 1 when that marker passes.
    // Returns the size of MarkerList.
    int GetVisibleMarkers(ProbeSample sample, IntArray& visible);
    [[nodiscard]] int AllMarkersVisible(ProbeSample sample);
    int GetMarkerValidity(ProbeSample sample, IntArray& valid) { return GetVisibleMarkers(sample, valid); }
    int AllMarkersValid(ProbeSample sample) { return AllMarkersVisible(sample); }

    // The pivot calibration: MarkerLocation becomes the marker positions
    // relative to the point the probe was rotated about, fitted over all
    // samples (columns of data). 1 on success. 0 when the samples do not
    // determine a pivot point or share too few markers to build one model:
    // MarkerLocation is then left as it was and PROBELIB_CALIBRATETIP_NOPIVOT
    // or PROBELIB_CALIBRATETIP_NOMODEL is raised; no empty model is left.
    [[nodiscard]] int CalibrateTip(const FltMatrix& data);
    // One pose per column, the identity where a column has no pose. 1.
    int GetFrames(const FltMatrix& data, FrameSet& poses);
    // A frame whose column axis (0 x, 1 y, 2 z) is the direction of the
    // straight motion in data, in probe coordinates; origin (0, 0, 0, 1).
    Frame CalibrateAxis(const FltMatrix& data, int axis);
    // A right-handed frame whose column firstAxis is the first motion's
    // direction and column axis the second motion's made perpendicular to it.
    // Parallel motions give the identity with PROBELIB_PARALLELMOTIONS raised.
    Frame CalibrateSecondAxis(const FltMatrix& firstData, int firstAxis, const FltMatrix& data, int axis);
    // The pose (probe -> camera) of one sample; its origin is the tip in
    // camera coordinates. spread, when given, receives the fit's singular
    // values divided by the markers used, square-rooted. 0 (pose unchanged)
    // when fewer than three markers pass.
    [[nodiscard]] int GetFrame(ProbeSample sample, Frame& pose, FltArray* spread);
    // Per MarkerList entry, the distance of the measured marker from its model
    // point after the pose fit; 0 (all zeros) when no pose results.
    [[nodiscard]] int GetMarkerDeviations(ProbeSample sample, FltArray& deviations);
    // MarkerLocation re-expressed in the coordinates of frame.
    void TransformMarkers(const Frame& frame);
    int MoveMarkerOrigin(const VectorArray& point);
    int RotateMarkers(const FltArray& quaternion);   // x, y, z, w
    FltArray GetMarkerSpread() const;
    [[nodiscard]] int ReadSample(std::span<double> sample) { return m_device->GetData(sample.data()); }
    [[nodiscard]] int GetTipPosition(ProbeSample sample, Vector& tip, FltArray* spread);
    // Columns without a pose give the unseen value -99999.0 in x, y, z.
    int GetTipPositions(const FltMatrix& data, VectorArray& tips);
    // The index-th channel triple (0-based) as a point; 0 beyond the device's
    // channels or the sample, or when the device refuses it.
    [[nodiscard]] int GetMarker(ProbeSample sample, int index, Vector& point);
    // The first MarkerList-size channel triples as points.
    int GetMarkerVectors(ProbeSample sample, VectorArray& points);

    // Interactive acquisition from the marker device, polled on the calling
    // thread with key triggers on the key source (KeySource.h): whenever the
    // start/stop trigger fires, a sample with a pose is stored at the cursor;
    // Up and Down move the cursor over the samples taken, Delete removes the
    // one before it, Enter ends once minimum samples are there, Escape asks
    // for 'Y' or 'N' and 'Y' abandons (0, data untouched). Ends at maximum
    // samples. data receives one column per sample; 1 when at least minimum
    // were taken, with no beep or pause after each sample.
    [[nodiscard]] int AcquireSamples(FltMatrix& data, int minimum, int maximum);
    // While the start/stop trigger is on: a sample whenever the store trigger
    // fires; Enter (with minimum samples) or maximum samples end it.
    [[nodiscard]] int AcquireContinuous(FltMatrix& data, int minimum, int maximum);
    [[nodiscard]] int AcquireFrames(FrameSet& poses, int minimum, int maximum);
    [[nodiscard]] int AcquireTipPositions(VectorArray& tips, int minimum, int maximum);
    // A marker device of another kind (one with hardware behind it) in place
    // of the one without markers.
    void SetDevice(std::unique_ptr<TN3DDevice> device);

    double GetTipRadius() const { return m_tipRadius; }
    void SetTipRadius(double radius) { m_tipRadius = radius; }
    int GetCalibrated() const { return m_calibrated; }
    void SetCalibrated(int calibrated) { m_calibrated = calibrated; }
    const IntArray& GetMarkerList() const { return m_markerList; }
    void SetMarkerList(const IntArray& list) { m_markerList = list; }
    const VectorArray& GetMarkerLocation() const { return m_markerLocation; }
    void SetMarkerLocation(const VectorArray& locations) { m_markerLocation = locations; }
    const TInputDevice* GetSensor() const { return m_sensor.get(); }
    TN3DDevice& GetDevice() { return *m_device; }

private:
    // Whether marker number m passes: inside the sample and the device's check.
    bool MarkerPasses(ProbeSample sample, int marker);
    bool LocationPasses(int index);
    // The line of a straight motion in probe coordinates (steps shared by both
    // axis calibrations).
    Frame MotionInProbe(const FltMatrix& data);
    // Reads one sample into the column; true when it has a pose.
    bool TakeSample(FltMatrix& samples, int column);
    void DiscardSample();

    std::unique_ptr<TInputDevice> m_sensor;   // owned; may be null
    std::unique_ptr<TN3DDevice> m_device;     // owned, never null
    VectorArray m_markerLocation;
    IntArray m_markerList;
    double m_tipRadius;
    int m_calibrated;
};
