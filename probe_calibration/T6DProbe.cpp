/*
 * Turns marker samples into poses of a rigid probe, calibrates its marker model from series of
 * samples, collects such series interactively, and reads and writes the probe as text. Most
 * results rest on GetFrame, which fits the stored marker locations to the measured markers; tip
 * positions, deviations and both axis calibrations build on it. Entry j of the marker list belongs
 * to column j of the marker locations, so the two must be kept in step. The acquisition loops fill
 * a matrix with one sample per column, the form that the calibrations take.
 */
#include "probe_calibration/T6DProbe.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <istream>
#include <ostream>
#include <sstream>
#include <vector>

#include "core/Status.h"
#include "core/ZErrorReport.h"
#include "math/BestFitFrame.h"
#include "math/InputLiteral.h"
#include "math/TAxis.h"
#include "math/Translation.h"
#include "probe_calibration/Fitting.h"
#include "probe_calibration/KeySource.h"
#include "probe_calibration/LibraryMessages.h"
#include "probe_calibration/ProbeCalibrationErrors.h"
#include "probe_calibration/internal/PivotCalibration.h"

namespace {

// The labels of the probe's text form, padded to 18 characters with the "=".
constexpr const char* kSensorLabel = "Sensor           =";
constexpr const char* kStartStopLabel = "StartStopTrigger =";
constexpr const char* kStoreDataLabel = "StoreDataTrigger =";
constexpr const char* kMarkerListLabel = "MarkerList       =";
constexpr const char* kMarkerLocationLabel = "MarkerLocation   =";
constexpr const char* kTipRadiusLabel = "TipRadius        =";
constexpr const char* kCalibratedLabel = "Calibrated       =";

template <class T>
std::unique_ptr<T> CloneOf(const T& object)
{
    // The cast is unchecked: it relies on the Clone of each class returning an object of that same
    // class.
    return std::unique_ptr<T>(static_cast<T*>(object.Clone().release()));
}

// Never returns null, which lets the probe use its triggers everywhere without a check.
std::unique_ptr<TTrigger> TriggerOrDefault(const TTrigger* trigger)
{
    return trigger != nullptr ? CloneOf(*trigger) : std::make_unique<TTrigger>(1, "");
}

// A view, not a copy: the matrix must outlive it and keep its storage. Elements lie column after
// column, so column 2 of a matrix with 9 rows starts at element 18.
ProbeSample ColumnOf(const FltMatrix& data, int column)
{
    return ProbeSample(data.GetElements() + static_cast<size_t>(column) * static_cast<size_t>(data.GetRows()),
                       static_cast<size_t>(data.GetRows()));
}

void SetXyz(VectorArray& array, int index, const double* xyz)
{
    for (int row = 0; row < 3; ++row) array(row, index) = xyz[row];
    // The fourth coordinate of 1 makes this a point, so that a frame's translation applies to it.
    array(3, index) = 1.0;
}

// The length must not be zero, since it is divided by unchecked. The fourth component of 0 marks a
// direction, which translations leave alone.
Vector UnitOf(const Vector& v)
{
    const double length = Norm(v);
    return Vector(v[0] / length, v[1] / length, v[2] / length, 0.0);
}

// After Escape: the keys typed next until 'Y' or 'N' (either case). A
// keyboard that has nothing more to say leaves the acquisition going.
bool UserConfirmsAbandon()
{
    KeySource* source = GetKeySource();
    while (source != nullptr && source->KeyWaiting()) {
        const int key = source->ReadKey();
        if (key == 'Y' || key == 'y') return true;
        if (key == 'N' || key == 'n') return false;
    }
    return false;
}

// The marker list as a row, for the report on a list that does not fit.
std::string MarkerListRow(const IntArray& list)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    Transpose(list).Print(text);
    return text.str();
}

}  // namespace

// Class records and prototypes.

TOBJECT_FAMILY_RECORD(TProbe, "PROBE", TObject, nullptr, nullptr)
TOBJECT_CLASS_RECORD(T6DProbe, "6DPROBE", TProbe, TProbe, nullptr, nullptr, IntArray(), VectorArray(), 0.0, 1)

// TProbe

TProbe::TProbe(const TTrigger* startStop, const TTrigger* storeData)
    : m_startStopTrigger(TriggerOrDefault(startStop)), m_storeDataTrigger(TriggerOrDefault(storeData))
{
}

// Cloning the triggers gives the copy its own trigger state, so polling or resetting one probe
// does not disturb the other.
TProbe::TProbe(const TProbe& other)
    : TObject(other),
      m_numChannels(other.m_numChannels),
      m_startStopTrigger(CloneOf(*other.m_startStopTrigger)),
      m_storeDataTrigger(CloneOf(*other.m_storeDataTrigger))
{
}

void TProbe::Activate()
{
    m_startStopTrigger->Reset();
    m_storeDataTrigger->Reset();
}

int TProbe::GetData(std::span<double>)
{
    // Reports success without writing to the span; a probe with a real source of samples has to
    // override this.
    return 1;
}

int TProbe::CanComputeFrame(ProbeSample)
{
    return 1;
}

int TProbe::CanComputePoint(ProbeSample)
{
    return 1;
}

void TProbe::WriteTriggers(std::ostream& stream) const
{
    stream << kStartStopLabel;
    m_startStopTrigger->Write(stream) << '\n';
    stream << kStoreDataLabel;
    m_storeDataTrigger->Write(stream) << '\n';
}

void TProbe::ReadTriggers(std::istream& stream)
{
    // Labels are expected in the order WriteTriggers puts them. When one does not match, the
    // stream fails and the object read is skipped, leaving the present trigger in place.
    stream >> InputLiteral(kStartStopLabel, 1);
    if (!stream.fail()) BestEffort(ReadObject(stream, TTrigger::Prototype(), m_startStopTrigger, 1));
    stream >> InputLiteral(kStoreDataLabel, 1);
    if (!stream.fail()) BestEffort(ReadObject(stream, TTrigger::Prototype(), m_storeDataTrigger, 1));
}

void TProbe::WriteMembers(std::ostream& stream) const
{
    stream << "(" << '\n';
    WriteTriggers(stream);
    stream << ")";
}

void TProbe::ReadMembers(std::istream& stream)
{
    stream >> InputLiteral('(');
    ReadTriggers(stream);
    // The base form stores no channels. T6DProbe does not call this method when reading; it
    // derives its count from the marker list instead.
    m_numChannels = 0;
    stream >> InputLiteral(')');
}

// T6DProbe

T6DProbe::T6DProbe(const TTrigger* startStop, const TTrigger* storeData, const IntArray& markerList,
                   const VectorArray& markerLocation, double tipRadius, int calibrated)
    : TProbe(startStop, storeData),
      m_device(std::make_unique<TN3DDevice>(0)),
      m_markerLocation(markerLocation),
      m_markerList(markerList),
      m_tipRadius(tipRadius),
      m_calibrated(calibrated)
{
    // Set in the body because the base part is constructed before m_device exists.
    m_numChannels = m_device->GetNumChannels();
}

// The copy takes a clone of the sensor, so it keeps the sensor's kind and
// file, not only its channel count.
T6DProbe::T6DProbe(const T6DProbe& other)
    : TProbe(other),
      m_sensor(other.m_sensor != nullptr ? CloneOf(*other.m_sensor) : nullptr),
      m_device(CloneOf(*other.m_device)),
      m_markerLocation(other.m_markerLocation),
      m_markerList(other.m_markerList),
      m_tipRadius(other.m_tipRadius),
      m_calibrated(other.m_calibrated)
{
}

// The device goes first and the triggers follow; Deactivate runs in the opposite order, so the
// device is active for as long as the base probe is.
void T6DProbe::Activate()
{
    m_device->Activate();
    TProbe::Activate();
}

void T6DProbe::Deactivate()
{
    TProbe::Deactivate();
    m_device->Deactivate();
}

int T6DProbe::GetData(std::span<double> sample)
{
    // Guards the raw pointer handed to the device. ReadSample passes its pointer on without this
    // test, so its callers must provide a buffer of GetNumChannels values themselves.
    if (sample.size() < static_cast<size_t>(m_device->GetNumChannels())) return 0;
    return m_device->GetData(sample.data());
}

bool T6DProbe::MarkerPasses(ProbeSample sample, int marker)
{
    // Marker numbers start at 1: marker 4 occupies channels 9 to 11 and needs a sample of at least
    // 12 values. The lower bound is tested first, so the conversion to size_t never sees a
    // negative number.
    if (marker < 1 || static_cast<size_t>(marker) * 3 > sample.size()) return false;
    return m_device->IsValid(sample.data(), 3 * marker - 3, 3 * marker - 1) != 0;
}

// A model point can be missing too, either because the list is longer than the locations or
// because its coordinates are marked unseen. The stride is 4 because each location is stored as x,
// y, z and a fourth coordinate; the device then judges the first three as it would a measured
// marker.
bool T6DProbe::LocationPasses(int index)
{
    if (index >= m_markerLocation.GetCount()) return false;
    const double* location = m_markerLocation.GetElements() + static_cast<size_t>(index) * 4;
    return m_device->IsValid(location, 0, 2) != 0;
}

int T6DProbe::GetVisibleMarkers(ProbeSample sample, IntArray& visible)
{
    const int markers = m_markerList.GetSize();
    if (visible.GetSize() != markers) visible = IntArray(markers);
    for (int j = 0; j < markers; ++j) visible[j] = MarkerPasses(sample, m_markerList[j]) ? 1 : 0;
    return markers;
}

int T6DProbe::CanComputeFrame(ProbeSample sample)
{
    IntArray visible;
    const int markers = GetVisibleMarkers(sample, visible);
    int passing = 0;
    for (int j = 0; j < markers; ++j) passing += visible[j];
    // Fewer than three points cannot fix a rigid body's orientation. Only the measured markers are
    // counted here; GetFrame also requires their model points to be usable, so it can still fail
    // after this returns 1.
    return passing >= 3 ? 1 : 0;
}

int T6DProbe::AllMarkersVisible(ProbeSample sample)
{
    IntArray visible;
    const int markers = GetVisibleMarkers(sample, visible);
    int passing = 0;
    for (int j = 0; j < markers; ++j) passing += visible[j];
    // With an empty marker list both numbers are 0 and the answer is 1.
    return passing == markers ? 1 : 0;
}

// Collects the list entries whose measured marker and model point are both usable, copies them
// into two arrays with matching columns, and fits the frame that carries the model onto the
// measurement.
int T6DProbe::GetFrame(ProbeSample sample, Frame& pose, FltArray* spread)
{
    if (!CanComputeFrame(sample)) return 0;
    const int markers = m_markerList.GetSize();
    std::vector<int> used;
    for (int j = 0; j < markers; ++j) {
        if (MarkerPasses(sample, m_markerList[j]) && LocationPasses(j)) used.push_back(j);
    }
    // Counted again because missing model points may have removed entries that CanComputeFrame
    // accepted.
    if (used.size() < 3) return 0;
    const int count = static_cast<int>(used.size());
    VectorArray model(count, 1.0);
    VectorArray measured(count, 1.0);
    for (int i = 0; i < count; ++i) {
        const int j = used[static_cast<size_t>(i)];
        for (int row = 0; row < 4; ++row) model(row, i) = m_markerLocation(row, j);
        SetXyz(measured, i, sample.data() + 3 * m_markerList[j] - 3);
    }
    // Fitting into a local frame keeps the caller's pose unchanged when the fit fails.
    Frame fitted;
    if (BestFitFrameMixed(model, measured, fitted, spread, 0.0) == 0) return 0;
    pose = fitted;
    if (spread != nullptr) {
        // The mean has to be taken before the root: a value of 12 over 3 markers becomes 4 and
        // then 2.
        spread->DivideBy(count);
        spread->SquareRoot();
    }
    return 1;
}

int T6DProbe::GetMarkerDeviations(ProbeSample sample, FltArray& deviations)
{
    const int markers = m_markerList.GetSize();
    deviations.SetSize(markers);
    // Zeroed before the fit, so both a failed pose and a skipped marker leave 0. A 0 therefore
    // does not prove a perfect match.
    deviations.SetToZero();
    Frame pose;
    if (!GetFrame(sample, pose, nullptr)) return 0;
    // The inverse pose carries each measured marker back into probe coordinates, where it is
    // compared with its model point. A model point (0, 0, 50) measured at (0, 3, 54) there
    // deviates by 5.
    const Frame inverse = Inverse(pose);
    for (int j = 0; j < markers; ++j) {
        // The same two tests as in GetFrame, so exactly the markers that took part in the fit are
        // measured, and j stays within the model's columns.
        if (!MarkerPasses(sample, m_markerList[j]) || !LocationPasses(j)) continue;
        VectorArray measured(1, 1.0);
        SetXyz(measured, 0, sample.data() + 3 * m_markerList[j] - 3);
        const VectorArray local = inverse.Transform(measured);
        const double dx = m_markerLocation(0, j) - local(0, 0);
        const double dy = m_markerLocation(1, j) - local(1, 0);
        const double dz = m_markerLocation(2, j) - local(2, 0);
        deviations[j] = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    return 1;
}

// Rearranges the data into one point array per sample, with columns in marker list order, and lets
// FitPivotModel build a model about the pivot. Because the order is kept, the new locations still
// line up with the list.
int T6DProbe::CalibrateTip(const FltMatrix& data)
{
    const int markers = m_markerList.GetSize();
    std::vector<VectorArray> frames(static_cast<size_t>(data.GetColumns()), VectorArray(markers, 1.0));
    for (int c = 0; c < data.GetColumns(); ++c) {
        const ProbeSample sample = ColumnOf(data, c);
        VectorArray& frame = frames[static_cast<size_t>(c)];
        for (int j = 0; j < markers; ++j) {
            const int m = m_markerList[j];
            const bool inside = m >= 1 && static_cast<size_t>(m) * 3 <= sample.size();
            for (int row = 0; row < 3; ++row) {
                // A marker outside the sample is entered as unseen rather than dropped, so column
                // j means the same marker in every sample.
                frame(row, j) = inside ? sample[static_cast<size_t>(3 * m - 3 + row)] : kInvisibleMarkerValue;
            }
        }
    }
    VectorArray model;
    const int status = FitPivotModel(frames, model);
    if (status != 0) {
        SetRootErrorFromMap(status, this, ErrorParameter("$SAMPLES", std::to_string(data.GetColumns())));
        return 0;
    }
    // Assigned only after a successful fit, so a failed calibration keeps the model in use.
    m_markerLocation = model;
    return 1;
}

int T6DProbe::GetFrames(const FltMatrix& data, FrameSet& poses)
{
    poses = FrameSet(data.GetColumns());
    // A column without a pose leaves its frame as the set created it, because GetFrame writes only
    // on success.
    for (int c = 0; c < data.GetColumns(); ++c) BestEffort(GetFrame(ColumnOf(data, c), poses.GetFrame(c), nullptr));
    return 1;
}

// Averages the poses of the series, fits a line through their origins in camera coordinates, and
// uses the inverse of the mean pose to express that line in probe coordinates. One mean can stand
// for the series only if the probe keeps its orientation while it is moved. The line's direction
// is the z column of the result.
Frame T6DProbe::MotionInProbe(const FltMatrix& data)
{
    FrameSet poses;
    GetFrames(data, poses);
    const int count = poses.GetCount();
    FltMatrix sum(4, 4);
    VectorArray origins(count, 1.0);
    for (int i = 0; i < count; ++i) {
        const Frame& pose = poses.GetFrame(i);
        sum.Add(pose);
        for (int row = 0; row < 3; ++row) origins(row, i) = pose(row, 3);
    }
    Frame mean(sum);
    if (count > 0) mean.DivideBy(count);
    // An average of rotation matrices, taken element by element, is in general no longer a
    // rotation, and the inverse below needs one.
    BestEffort(mean.OrthonormalizeRotation());
    double length = 0.0;
    const Frame line = FitLine(origins, length);
    return Inverse(mean).Compose(line);
}

Frame T6DProbe::CalibrateAxis(const FltMatrix& data, int axis)
{
    const Frame line = MotionInProbe(data);
    Frame result;
    for (int row = 0; row < 4; ++row) {
        // The line's direction, its z column, becomes the requested axis column; the 0 in the last
        // row marks it as a direction.
        result(row, axis) = row < 3 ? line(row, 2) : 0.0;
        result(row, 3) = line(row, 3);
    }
    for (int other = 0; other < 3; ++other) {
        // A new frame is the identity, so clearing these diagonal elements empties the other two
        // columns. The measured direction is then the only one that OrthonormalizeRotation has to
        // start from.
        if (other != axis) result(other, other) = 0.0;
    }
    BestEffort(result.OrthonormalizeRotation());
    for (int row = 0; row < 3; ++row) result(row, 3) = 0.0;
    return result;
}

// Keeps the first direction exactly and takes from the second only its part perpendicular to the
// first. The two axis numbers must differ and lie in 0 to 2, since each selects a column.
Frame T6DProbe::CalibrateSecondAxis(const FltMatrix& firstData, int firstAxis, const FltMatrix& data, int axis)
{
    const TAxis first = GetZAxis(MotionInProbe(firstData));
    const TAxis second = GetZAxis(MotionInProbe(data));
    const Vector d1 = first.GetDirection();
    const Vector d2 = second.GetDirection();
    const Vector normal = CrossProduct(d1, d2);
    // Written as a negated comparison so that a NaN length is also treated as parallel; this also
    // keeps UnitOf from dividing by zero.
    if (!(Norm(normal) > 1e-12)) {
        SetRootErrorFromMap(PROBELIB_PARALLELMOTIONS, this);
        return Frame();
    }
    const TAxis common = CommonNormal(first, second, 1e-6);
    // The signs keep the frame right-handed whichever axes are chosen. Axes 0 and 1 follow each
    // other, so column 2 is d1 x d2. For axes 0 and 2 the next axis is 1, not the second one, so
    // column 1 is the negated product: d1 = x and d2 = z give -y, turned into +y, and the second
    // negation yields +z for column 2.
    const int next = (firstAxis + 1) % 3;
    const bool nextIsAxis = next == axis;
    const int third = nextIsAxis ? (axis + 1) % 3 : next;
    const Vector thirdDirection = UnitOf(nextIsAxis ? normal : normal.Negated());
    Vector perpendicular = CrossProduct(thirdDirection, d1);
    if (!nextIsAxis) perpendicular = perpendicular.Negated();
    const Vector point = common.GetPoint();

    Frame result;
    for (int row = 0; row < 3; ++row) {
        result(row, firstAxis) = d1[row];
        result(row, axis) = perpendicular[row];
        result(row, third) = thirdDirection[row];
        result(row, 3) = point[row];
    }
    for (int row = 0; row < 3; ++row) result(row, 3) = 0.0;
    return result;
}

void T6DProbe::TransformMarkers(const Frame& frame)
{
    // The inverse is applied because frame is given in the present probe coordinates and the
    // markers are wanted relative to it.
    m_markerLocation = Inverse(frame).Transform(m_markerLocation);
}

int T6DProbe::MoveMarkerOrigin(const VectorArray& point)
{
    // The given point becomes the new origin: with (0, 0, 100), a marker at (0, 0, 150) moves to
    // (0, 0, 50).
    TransformMarkers(Translation(point, 0));
    return 1;
}

int T6DProbe::RotateMarkers(const FltArray& quaternion)
{
    TransformMarkers(FrameFromQuaternion(quaternion));
    return 1;
}

FltArray T6DProbe::GetMarkerSpread() const
{
    const int count = m_markerLocation.GetCount();
    FltArray spread(3);
    // Returns early because the count is used as a divisor below.
    if (count == 0) return spread;
    Frame fitted;
    // Fitting the model to itself makes the singular values describe only how the markers are laid
    // out, scaled as GetFrame scales its spread.
    BestEffort(BestFitFrameMixed(m_markerLocation, m_markerLocation, fitted, &spread, 0.0));
    spread.DivideBy(count);
    spread.SquareRoot();
    return spread;
}

int T6DProbe::GetTipPosition(ProbeSample sample, Vector& tip, FltArray* spread)
{
    Frame pose;
    if (!GetFrame(sample, pose, spread)) return 0;
    // The tip is the origin of the marker model, so the pose's origin is its position in the
    // camera. This holds once CalibrateTip or MoveMarkerOrigin has put the model's origin there.
    tip = pose.GetOrigin();
    return 1;
}

int T6DProbe::GetTipPositions(const FltMatrix& data, VectorArray& tips)
{
    tips = VectorArray(data.GetColumns(), 1.0);
    for (int c = 0; c < data.GetColumns(); ++c) {
        // Preset to the unseen value, which survives when GetTipPosition fails because that method
        // leaves tip alone.
        Vector tip(kInvisibleMarkerValue, kInvisibleMarkerValue, kInvisibleMarkerValue, 1.0);
        BestEffort(GetTipPosition(ColumnOf(data, c), tip, nullptr));
        for (int row = 0; row < 3; ++row) tips(row, c) = tip[row];
    }
    return 1;
}

int T6DProbe::GetMarker(ProbeSample sample, int index, Vector& point)
{
    // The index counts channel triples from 0 and does not go through the marker list: index 2
    // reads channels 6 to 8, which is marker 3.
    if (index < 0 || index >= m_device->GetNumChannels() / 3 || static_cast<size_t>(index) * 3 + 3 > sample.size()) {
        return 0;
    }
    if (!m_device->IsValid(sample.data(), 3 * index, 3 * index + 2)) return 0;
    point = Vector(sample[static_cast<size_t>(3 * index)], sample[static_cast<size_t>(3 * index + 1)],
                   sample[static_cast<size_t>(3 * index + 2)], 1.0);
    return 1;
}

int T6DProbe::GetMarkerVectors(ProbeSample sample, VectorArray& points)
{
    const int markers = m_markerList.GetSize();
    if (points.GetCount() != markers) points = VectorArray(markers, 1.0);
    for (int j = 0; j < markers; ++j) {
        // Takes triple j itself, not the marker named by list entry j, and makes no validity
        // check; unseen coordinates are passed on as they are.
        const bool inside = static_cast<size_t>(j) * 3 + 3 <= sample.size();
        for (int row = 0; row < 3; ++row) {
            points(row, j) = inside ? sample[static_cast<size_t>(3 * j + row)] : kInvisibleMarkerValue;
        }
        points(3, j) = 1.0;
    }
    return 1;
}

void T6DProbe::SetDevice(std::unique_ptr<TN3DDevice> device)
{
    // Ignoring null keeps the rule that a probe always has a device, which the other methods use
    // unchecked.
    if (device == nullptr) return;
    m_device = std::move(device);
}

// Reads straight into the matrix column. A rejected sample needs no cleaning up, as the caller's
// cursor stays put and the next sample overwrites the column.
bool T6DProbe::TakeSample(FltMatrix& samples, int column)
{
    const std::span<double> sample(samples.GetElements() + static_cast<size_t>(column) * static_cast<size_t>(samples.GetRows()),
                                   static_cast<size_t>(samples.GetRows()));
    return ReadSample(sample) && CanComputeFrame(sample);
}

// Reads a sample into a buffer that is thrown away, so the device is read on each pass of an
// acquisition loop even when nothing is to be stored.
void T6DProbe::DiscardSample()
{
    std::vector<double> scratch(static_cast<size_t>(m_device->GetNumChannels()));
    BestEffort(ReadSample(scratch));
}

int T6DProbe::AcquireSamples(FltMatrix& data, int minimum, int maximum)
{
    if (maximum < 1) return 0;
    m_startStopTrigger->Reset();
    TKeyTrigger up(std::string("\xE0H", 2), 1);
    TKeyTrigger down(std::string("\xE0P", 2), 1);
    TKeyTrigger remove(std::string("\xE0S", 2), 1);
    TKeyTrigger escape("\x1B", 1);
    TKeyTrigger enter("\r", 1);
    Activate();
    FltMatrix samples(m_device->GetNumChannels(), maximum);
    // count is the cursor, the column written next, and filled is the number of columns holding
    // samples; 0 <= count <= filled <= maximum holds throughout. With 5 samples and the cursor
    // moved up to 3, a new sample replaces column 3, leaving count at 4 and filled at 5.
    int count = 0;
    int filled = 0;
    while (count < maximum) {
        if (m_startStopTrigger->IsTriggered()) {
            if (TakeSample(samples, count)) filled = std::max(filled, ++count);
        } else {
            DiscardSample();
        }
        // The chain acts on at most one key per pass, with Escape first.
        if (escape.IsTriggered()) {
            if (UserConfirmsAbandon()) {
                Deactivate();
                return 0;
            }
        } else if (enter.IsTriggered()) {
            if (count >= minimum) break;
        } else if (up.IsTriggered()) {
            if (count > 0) --count;
        } else if (down.IsTriggered()) {
            if (count < filled) ++count;
        } else if (filled >= 1 && remove.IsTriggered()) {
            // Removes the column before the cursor, or the first one when the cursor is at 0, and
            // closes the gap from the left. With 5 samples and the cursor at 3, count becomes 2,
            // filled becomes 4, and columns 3 and 4 move to 2 and 3.
            if (count > 0) --count;
            --filled;
            for (int column = count; column < filled; ++column) samples.CopyColumn(column + 1, column);
        }
    }
    // The submatrix bounds are inclusive, hence filled - 1; without samples there is no such range
    // and an empty matrix is given.
    data = filled > 0 ? FltMatrix(samples.GetSubMatrix(0, samples.GetRows() - 1, 0, filled - 1)) : FltMatrix();
    Deactivate();
    // The loop ends at maximum or on Enter with enough samples, so this is 0 only when maximum is
    // below minimum.
    return count >= minimum ? 1 : 0;
}

int T6DProbe::AcquireContinuous(FltMatrix& data, int minimum, int maximum)
{
    if (maximum < 1) return 0;
    m_startStopTrigger->Reset();
    m_storeDataTrigger->Reset();
    TKeyTrigger escape("\x1B", 1);
    TKeyTrigger enter("\r", 1);
    Activate();
    FltMatrix samples(m_device->GetNumChannels(), maximum);
    int count = 0;
    // The start/stop trigger is a condition of the loop here, not a signal for one sample: if it
    // is off at the first poll, nothing is read and data comes back empty.
    while (m_startStopTrigger->IsTriggered()) {
        if (m_storeDataTrigger->IsTriggered()) {
            if (TakeSample(samples, count)) ++count;
        } else {
            DiscardSample();
        }
        // The device is deactivated when the user abandons here.
        if (escape.IsTriggered() && UserConfirmsAbandon()) {
            Deactivate();
            return 0;
        }
        // The maximum is tested after each pass, so the next TakeSample never gets a column beyond
        // the matrix.
        if ((enter.IsTriggered() && count >= minimum) || count >= maximum) break;
    }
    data = count > 0 ? FltMatrix(samples.GetSubMatrix(0, samples.GetRows() - 1, 0, count - 1)) : FltMatrix();
    Deactivate();
    return count >= minimum ? 1 : 0;
}

int T6DProbe::AcquireFrames(FrameSet& poses, int minimum, int maximum)
{
    FltMatrix data;
    if (!AcquireSamples(data, minimum, maximum)) return 0;
    return GetFrames(data, poses);
}

int T6DProbe::AcquireTipPositions(VectorArray& tips, int minimum, int maximum)
{
    FltMatrix data;
    if (!AcquireSamples(data, minimum, maximum)) return 0;
    return GetTipPositions(data, tips);
}

void T6DProbe::WriteMembers(std::ostream& stream) const
{
    stream << "(" << '\n' << kSensorLabel;
    // A probe without a sensor writes the device family's own keyword, which
    // reads back as a plain device.
    if (m_sensor != nullptr) m_sensor->Write(stream);
    else TInputDevice::Prototype().Write(stream);
    stream << '\n';
    WriteTriggers(stream);
    stream << kMarkerListLabel << '\n' << std::setw(10);
    // Written as one row to keep the text compact; ReadMembers turns a row back into a column.
    Transpose(m_markerList).Print(stream);
    stream << '\n' << kMarkerLocationLabel << '\n' << std::setw(10);
    m_markerLocation.Print(stream);
    stream << '\n' << kTipRadiusLabel;
    WriteTextNumber(stream, m_tipRadius) << '\n' << kCalibratedLabel;
    WriteTextNumber(stream, m_calibrated) << ")";
}

// Reads the parts in the order WriteMembers wrote them. The sensor and triggers come before the
// marker list, so they may already have been replaced when a bad list ends the reading.
void T6DProbe::ReadMembers(std::istream& stream)
{
    stream >> InputLiteral('(') >> InputLiteral(kSensorLabel, 1);
    if (!stream.fail()) BestEffort(ReadObject(stream, TInputDevice::Prototype(), m_sensor, 1));
    ReadTriggers(stream);
    stream >> InputLiteral(kMarkerListLabel, 1);
    IntMatrix list;
    if (!stream.fail()) BestEffort(list.Read(stream));
    // Accepts a single row, a single column or an empty list; a true two-dimensional block has no
    // clear marker order and is refused.
    bool listFits = !stream.fail() && (list.GetRows() == 1 || list.GetColumns() == 1 || list.GetRows() * list.GetColumns() == 0);
    if (listFits && list.GetRows() == 1) list = Transpose(list);
    const IntArray column = list.GetColumns() > 0 ? IntArray(list, 0) : IntArray();
    for (int j = 0; listFits && j < column.GetSize(); ++j) {
        listFits = column[j] >= 1 && column[j] <= TN3DDevice::kMaxMarkers;
    }
    if (!listFits || column.GetSize() > TN3DDevice::kMaxMarkers) {
        GetErrorMessage() << "Error in 6DProbe parameters" << '\n'
                          << "MarkerList " << MarkerListRow(column) << " of " << GetKeyword() << " exceeds inputdevice "
                          << m_device->GetKeyword() << " channel range (0-" << m_device->GetNumChannels() - 1 << ")"
                          << '\n';
        // Failing the stream tells the caller that the read did not succeed. Returning here leaves
        // the marker list, locations, tip radius and calibrated flag as they were.
        stream.setstate(std::ios::failbit);
        SetRootErrorFromMap(PROBELIB_MARKERLIST, this);
        return;
    }
    m_markerList = column;
    stream >> InputLiteral(kMarkerLocationLabel, 1);
    VectorArray locations;
    // Read into a temporary first, so that a failed read keeps the present locations.
    if (!stream.fail() && locations.Read(stream)) m_markerLocation = locations;
    stream >> InputLiteral(kTipRadiusLabel, 1);
    ReadTextNumber(stream, m_tipRadius);
    stream >> InputLiteral(kCalibratedLabel, 1);
    ReadTextNumber(stream, m_calibrated);
    // Three channels per list entry: a list of 4 markers gives 12.
    m_numChannels = 3 * m_markerList.GetSize();
    stream >> InputLiteral(')');
}
