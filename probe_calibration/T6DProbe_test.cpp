/*
 * Checks a 6D probe from its text form through pose finding and calibration to keyboard-driven
 * acquisition. Known poses go through SamplesAt into a matrix with one sample per column and three
 * rows per marker, and the probe has to give back the pose, tip, marker model or axis the data was
 * built from. Tests with noise seed the shared random generator first, so that their data repeats.
 * The acquisition tests swap the device for a ScriptedFeed, which delivers numbered columns and
 * types keys as they are read, so the numbers left in the result show which samples were kept.
 */
#include "probe_calibration/T6DProbe.h"

#include <cmath>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "core/testsupport/ThreadErrors.h"
#include "math/BestFitFrame.h"
#include "math/RandomNumbers.h"
#include "math/TAxis.h"
#include "probe_calibration/ProbeCalibrationErrors.h"
#include "probe_calibration/testsupport/LibraryCapture.h"
#include "probe_calibration/testsupport/ScriptedKeys.h"

namespace {

constexpr double kProbeTestPi = 3.14159265358979323846;

// Nine LEDs on a probe body, in millimetres from the tip.
VectorArray NominalMarkers()
{
    const double xyz[9][3] = {{0, 10, 60},   {20, -5, 80},  {-15, -12, 100}, {30, 25, 120}, {-35, 20, 140},
                              {10, -40, 160}, {45, 0, 180}, {-20, 35, 200},   {0, -25, 220}};
    // The 1.0 is the fourth, homogeneous coordinate of the columns, not a fill for all rows. The
    // loops below set rows 0 to 2 and rely on row 3 staying 1, without which a pose would not
    // shift the points.
    VectorArray markers(9, 1.0);
    for (int k = 0; k < 9; ++k) {
        for (int row = 0; row < 3; ++row) markers(row, k) = xyz[k][row];
    }
    return markers;
}

// Markers are numbered from 1 while matrix columns count from 0: marker 9 is column 8 of the model
// and takes values 24 to 26 of a sample, which makes 27 values for the whole body.
IntArray MarkersOneToNine()
{
    IntArray list(9);
    for (int j = 0; j < 9; ++j) list[j] = j + 1;
    return list;
}

T6DProbe NominalProbe()
{
    // No start-stop and no store trigger, a tip radius of 1.5 and the calibrated flag at 0.
    return T6DProbe(nullptr, nullptr, MarkersOneToNine(), NominalMarkers(), 1.5, 0);
}

// One column per pose: the markers seen from the cameras, with normal noise
// of the given deviation. unseen[k] marks marker k unseen in every sample.
FltMatrix SamplesAt(const std::vector<Frame>& poses, const VectorArray& markers, double noise,
                    const std::vector<bool>& unseen = {})
{
    // Coordinate row of marker k lies at 3 * k + row, so y of the fifth marker (k = 4) is row 13.
    FltMatrix data(3 * markers.GetCount(), static_cast<int>(poses.size()));
    for (size_t c = 0; c < poses.size(); ++c) {
        const VectorArray seen = poses[c].Transform(markers);
        for (int k = 0; k < markers.GetCount(); ++k) {
            // unseen may be shorter than the marker list. Markers beyond its end count as seen, so
            // the empty default hides none.
            const bool hidden = static_cast<size_t>(k) < unseen.size() && unseen[static_cast<size_t>(k)];
            for (int row = 0; row < 3; ++row) {
                // A random number is drawn for a seen coordinate even when noise is 0, and none
                // for a hidden one. The order of SamplesAt calls after seeding therefore decides
                // which noise a test gets.
                data(3 * k + row, static_cast<int>(c)) = hidden ? kInvisibleMarkerValue : seen(row, k) + noise * RandomNormal();
            }
        }
    }
    return data;
}

// The probe tilted up to 30 degrees every way and turned about its axis,
// its tip resting on pivot.
std::vector<Frame> PivotPoses(const Vector& pivot, int count)
{
    std::vector<Frame> poses;
    for (int i = 0; i < count; ++i) {
        // 0.5 rad is about 28.6 degrees. The two tilts run at different rates, so the axis sweeps
        // over a cone's inside instead of rocking in one plane, and the turn spreads evenly over a
        // full circle: 120 poses step by 3 degrees.
        Frame pose = FrameFromRollPitchYaw(0.5 * std::sin(0.7 * i), 0.5 * std::cos(1.3 * i), 2 * kProbeTestPi * i / count);
        // The markers are measured from the tip, so the tip is the origin of probe coordinates and
        // the translation column of the pose is where it rests.
        for (int row = 0; row < 3; ++row) pose(row, 3) = pivot[row];
        poses.push_back(pose);
    }
    return poses;
}

// A probe's text with the given sensor and marker list, read back as a 6D
// probe into probe: 1 when it read.
int ReadProbe(const std::string& sensor, const std::string& markerList, std::unique_ptr<T6DProbe>& probe)
{
    // The marker locations are fixed at three columns, so markerList has to name three markers to
    // match them. Rows are split by semicolons and the last row holds the homogeneous ones.
    std::istringstream text("6DPROBE( Sensor = " + sensor + " StartStopTrigger = NONE StoreDataTrigger = NONE MarkerList = " +
                            markerList + " MarkerLocation = [1, 0, 0; 0, 1, 0; 0, 0, 1; 1, 1, 1] TipRadius = 2 Calibrated = 0)");
    return ReadObject(text, T6DProbe::Prototype(), probe, 0);
}

std::string ProbeText(const TObject& object)
{
    std::ostringstream text;
    object.Write(text);
    return text.str();
}

TEST(T6DProbe, WritesTheGoldenText)
{
    // Three markers, each on an axis of its own, make a swapped row or column visible in the text.
    // The comparison is exact, so the padding and line breaks are part of the format being held.
    IntArray list(3);
    list[0] = 1;
    list[1] = 2;
    list[2] = 3;
    VectorArray locations(3, 1.0);
    locations(0, 0) = 10;
    locations(1, 1) = 20;
    locations(2, 2) = 30;
    const T6DProbe probe(nullptr, nullptr, list, locations, 1.5, 1);
    EXPECT_EQ(ProbeText(probe),
              "6DPROBE(\n"
              "Sensor           =NONE\n"
              "StartStopTrigger =NONE\n"
              "StoreDataTrigger =NONE\n"
              "MarkerList       =\n"
              "[         1,         2,         3]\n"
              "MarkerLocation   =\n"
              "[        10,          0,          0;\n"
              "          0,         20,          0;\n"
              "          0,          0,         30;\n"
              "          1,          1,          1]\n"
              "TipRadius        =1.5\n"
              "Calibrated       =1)");
}

TEST(T6DProbe, ReadsBackWhatItWrites)
{
    LibraryCapture capture;
    const TConstantTrigger constant(0);
    const T6DProbe probe(&constant, nullptr, MarkersOneToNine(), NominalMarkers(), 1.25, 1);
    std::istringstream text(ProbeText(probe));
    std::unique_ptr<TProbe> read;
    // Read through the prototype of the base class, so the keyword in the text has to select the
    // derived class. The class check that follows is what permits the static_cast after it.
    ASSERT_EQ(ReadObject(text, TProbe::Prototype(), read, 1), 1) << capture.Report();
    ASSERT_TRUE(read->IsSameClass(T6DProbe::Prototype()));
    const auto& sixD = static_cast<const T6DProbe&>(*read);
    EXPECT_EQ(sixD.GetMarkerList(), MarkersOneToNine());
    EXPECT_TRUE(sixD.GetMarkerLocation().IsEqual(NominalMarkers(), 1e-9));
    EXPECT_EQ(sixD.GetTipRadius(), 1.25);
    EXPECT_EQ(sixD.GetCalibrated(), 1);
    EXPECT_EQ(sixD.GetNumChannels(), 27);
    EXPECT_TRUE(read->GetStartStopTrigger().IsSameClass(TConstantTrigger::Prototype()));
    // Comparing the texts as a whole also covers members that have no check of their own above,
    // such as the store trigger.
    EXPECT_EQ(ProbeText(*read), ProbeText(probe));
}

TEST(T6DProbe, ReadsAMarkerListGivenAsAColumn)
{
    LibraryCapture capture;
    std::unique_ptr<T6DProbe> probe;
    ASSERT_EQ(ReadProbe("NONE", "[4; 5; 6]", probe), 1) << capture.Report();
    ASSERT_EQ(probe->GetMarkerList().GetRows(), 3);
    EXPECT_EQ(probe->GetMarkerList()[2], 6);
    // Channels are counted per listed marker, three for each: markers 4, 5 and 6 give 9, not the
    // 18 that the highest number would suggest.
    EXPECT_EQ(probe->GetNumChannels(), 9);
}

TEST(T6DProbe, RefusesTextsOfOtherClassesAndBadMarkerLists)
{
    // The range printed as (0--1) runs from 0 to -1, the range of a device with no channels. The
    // list [0,1,2] is refused for its zero, as markers count from 1; a list that cannot be read
    // arrives empty and is refused with the same message.
    const struct {
        const char* name;
        const char* text;
        const char* report;
        const char* message;
    } kCases[] = {
        {"PlainProbe", "PROBE(StartStopTrigger = NONE StoreDataTrigger = NONE)", "6DPROBE expected", ""},
        {"MarkerZero",
         "6DPROBE( Sensor = NONE StartStopTrigger = NONE StoreDataTrigger = NONE MarkerList = [0, 1, 2]"
         " MarkerLocation = [] TipRadius = 2 Calibrated = 0)",
         "", "Error in 6DProbe parameters\nMarkerList [0,1,2] of 6DPROBE exceeds inputdevice N3DDEVICE channel range (0--1)\n"},
        {"MarkerListNoList",
         "6DPROBE( Sensor = NONE StartStopTrigger = NONE StoreDataTrigger = NONE MarkerList = x",
         "", "Error in 6DProbe parameters\nMarkerList [] of 6DPROBE exceeds inputdevice N3DDEVICE channel range (0--1)\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, because the report and message below are compared whole and
        // have to hold the text of this case alone.
        LibraryCapture capture;
        std::istringstream text(c.text);
        std::unique_ptr<T6DProbe> probe;
        EXPECT_EQ(ReadObject(text, T6DProbe::Prototype(), probe, 0), 0);
        // A refused text still leaves a probe object behind, so callers have to go by the return
        // value and not by the pointer.
        ASSERT_NE(probe, nullptr);
        EXPECT_TRUE(probe->IsSameClass(T6DProbe::Prototype()));
        EXPECT_EQ(capture.Report(), c.report);
        EXPECT_EQ(GetErrorMessage().str(), c.message);
    }
}

TEST(T6DProbe, CountsTheClassesOfTheLibrary)
{
    // These counts change whenever a class joins or leaves the tree, so a new class record in the
    // library means updating them here.
    EXPECT_EQ(TProbe::Prototype().GetDescendantCount(), 1);
    EXPECT_EQ(TObject::Prototype().GetDescendantCount(), 14);
}

TEST(T6DProbe, FindsThePoseOfASample)
{
    T6DProbe probe = NominalProbe();
    Frame truth = FrameFromRollPitchYaw(0.3, -0.2, 1.1);
    truth(0, 3) = 100;
    truth(1, 3) = -50;
    truth(2, 3) = 2000;
    const FltMatrix data = SamplesAt({truth}, NominalMarkers(), 0.0);
    // 27 values are nine markers of three coordinates. With a single pose the matrix has one
    // column, so its elements are exactly one sample.
    const ProbeSample sample(data.GetElements(), 27);
    Frame pose;
    FltArray spread;
    ASSERT_EQ(probe.GetFrame(sample, pose, &spread), 1);
    EXPECT_TRUE(pose.IsEqual(truth, 1e-9));
    EXPECT_EQ(spread.GetSize(), 3);
    Vector tip;
    ASSERT_EQ(probe.GetTipPosition(sample, tip, nullptr), 1);
    // The tip is the origin of the probe's coordinates, so its position equals the translation of
    // the pose, here z = 2000.
    EXPECT_NEAR(tip[2], 2000, 1e-9);
    FltArray deviations;
    ASSERT_EQ(probe.GetMarkerDeviations(sample, deviations), 1);
    for (int j = 0; j < 9; ++j) EXPECT_NEAR(deviations[j], 0.0, 1e-9);
}

TEST(T6DProbe, NeedsThreeMarkersInsideTheSample)
{
    T6DProbe probe = NominalProbe();
    const FltMatrix data = SamplesAt({Frame()}, NominalMarkers(), 0.0);
    Frame pose;
    FltArray deviations;
    // Only markers 1 and 2 lie inside a sample of six values.
    const ProbeSample shortSample(data.GetElements(), 6);
    EXPECT_EQ(probe.CanComputeFrame(shortSample), 0);
    EXPECT_EQ(probe.GetFrame(shortSample, pose, nullptr), 0);
    // A failure still sizes the result to the nine listed markers and fills it with zeros, so
    // deviations of 0 mean a perfect fit only when the call returned 1.
    EXPECT_EQ(probe.GetMarkerDeviations(shortSample, deviations), 0);
    ASSERT_EQ(deviations.GetSize(), 9);
    EXPECT_EQ(deviations.Sum(), 0.0);
    // The calibration program's probe has a device without channels, which
    // finds every marker valid, unseen ones included.
    const std::vector<double> unseen(27, kInvisibleMarkerValue);
    EXPECT_EQ(probe.CanComputeFrame(unseen), 1);
    EXPECT_EQ(probe.AllMarkersVisible(unseen), 1);
}

// Pivoting about a tip 1.5 m in front of the cameras with 0.01 mm of noise on
// every coordinate: the model comes back with the tip at its origin, within
// 0.05 mm of the true markers once turned onto them.
TEST(T6DProbe, CalibrateTipRecoversTheMarkersAboutTheTip)
{
    // A fixed seed makes the noise, and with it the distance to the 0.05 mm limits below, the same
    // in each run.
    SeedRandomInteger(7);
    const Vector pivot(120.0, -80.0, 1500.0, 1.0);
    T6DProbe probe = NominalProbe();
    // The nominal model shifted 30 mm off the tip, as a probe before its calibration.
    probe.MoveMarkerOrigin(VectorArray(Vector(0, 0, 30, 1)));
    const FltMatrix data = SamplesAt(PivotPoses(pivot, 120), NominalMarkers(), 0.01);
    ASSERT_EQ(probe.CalibrateTip(data), 1);

    Frame turn;
    // Pivoting fixes where the tip is but not how the model is turned about it. The true markers
    // are therefore turned onto the result before the coordinates are compared.
    ASSERT_GT(BestFitRotation(NominalMarkers(), probe.GetMarkerLocation(), turn, nullptr, 0.0), 0);
    const VectorArray expected = turn.Transform(NominalMarkers());
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        for (int row = 0; row < 3; ++row) EXPECT_NEAR(probe.GetMarkerLocation()(row, k), expected(row, k), 0.05);
        EXPECT_EQ(probe.GetMarkerLocation()(3, k), 1.0);
    }
    Vector tip;
    // The matrix stores its columns one after another, so the first 27 elements are the sample of
    // the first pose. The tip must come out at the pivot, whichever way the model is turned.
    ASSERT_EQ(probe.GetTipPosition(ProbeSample(data.GetElements(), 27), tip, nullptr), 1);
    for (int row = 0; row < 3; ++row) EXPECT_NEAR(tip[row], pivot[row], 0.05);
}

TEST(T6DProbe, CalibrateTipPutsAMarkerNeverSeenAtTheOrigin)
{
    SeedRandomInteger(11);
    T6DProbe probe = NominalProbe();
    std::vector<bool> unseen(9, false);
    // Index 8 is marker 9. It is hidden in all 60 samples, so no data places it, while the other
    // eight are seen throughout.
    unseen[8] = true;
    ASSERT_EQ(probe.CalibrateTip(SamplesAt(PivotPoses(Vector(0, 0, 1000, 1), 60), NominalMarkers(), 0.0, unseen)), 1);
    const VectorArray& model = probe.GetMarkerLocation();
    EXPECT_EQ(model(0, 8), 0.0);
    EXPECT_EQ(model(1, 8), 0.0);
    EXPECT_EQ(model(2, 8), 0.0);
    EXPECT_EQ(model(3, 8), 1.0);
    // The model may come back turned about the tip, so this compares the length of the marker's
    // vector, which a turn leaves alone, and needs no fit.
    EXPECT_NEAR(Norm(Vector(model, 0)), Norm(Vector(NominalMarkers(), 0)), 1e-6);
}

// A failed tip calibration is reported and refines no empty model.
TEST(T6DProbe, FailedTipCalibrationKeepsTheOldModel)
{
    const std::vector<Frame> pivoting = PivotPoses(Vector(0, 0, 1000, 1), 40);
    // Half the samples see markers 1-4 only, the other half 5-9 only: no sample
    // links the two groups.
    FltMatrix split = SamplesAt(pivoting, NominalMarkers(), 0.0);
    for (int c = 0; c < split.GetColumns(); ++c) {
        for (int row = 0; row < 27; ++row) {
            // Rows 0 to 11 are markers 1 to 4. In even columns the test is true for those rows and
            // hides them; in odd columns it is true for rows 12 to 26 and hides markers 5 to 9.
            // Row 0 is thus hidden in column 0 and seen in column 1.
            if ((row < 12) == (c % 2 == 0)) split(row, c) = kInvisibleMarkerValue;
        }
    }
    // Twenty copies of one pose hold no movement, so any point could be the pivot, and a matrix
    // without columns ends with the same code. The split data fails with a different code, since
    // no model can join its two groups.
    const struct {
        const char* name;
        FltMatrix data;
        int code;
    } kCases[] = {
        {"ProbeNeverMoved", SamplesAt(std::vector<Frame>(20, pivoting[3]), NominalMarkers(), 0.0),
         PROBELIB_CALIBRATETIP_NOPIVOT},
        {"NoSamples", FltMatrix(27, 0), PROBELIB_CALIBRATETIP_NOPIVOT},
        {"GroupsNeverSeenTogether", split, PROBELIB_CALIBRATETIP_NOMODEL},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LibraryCapture capture;
        T6DProbe probe = NominalProbe();
        EXPECT_EQ(probe.CalibrateTip(c.data), 0);
        // Compared exactly rather than within a tolerance: a failed calibration must not have
        // touched the model at all.
        EXPECT_EQ(probe.GetMarkerLocation(), NominalMarkers());
        EXPECT_EQ(RootCode(), c.code);
    }
}

// A straight motion without turning: the probe's pose keeps its rotation and
// its tip moves along direction in camera coordinates.
FltMatrix StraightMotion(const Frame& attitude, const Vector& direction)
{
    std::vector<Frame> poses;
    for (int i = 0; i < 10; ++i) {
        Frame pose = attitude;
        // With a direction of length 1 the tip advances 5 mm per pose, 45 mm from the first to the
        // tenth.
        for (int row = 0; row < 3; ++row) pose(row, 3) += 5.0 * i * direction[row];
        poses.push_back(pose);
    }
    return SamplesAt(poses, NominalMarkers(), 0.0);
}

TEST(T6DProbe, CalibrateAxisGivesTheMotionInProbeCoordinates)
{
    T6DProbe probe = NominalProbe();
    Frame attitude = FrameFromRollPitchYaw(0.4, 0.1, -0.7);
    attitude(2, 3) = 1500;
    // The length is 1 (0.36 + 0.64), so the axis column can be compared with it directly. The
    // fourth coordinate of 0 marks a direction: the inverse transform turns it but leaves out the
    // 1500 mm shift.
    const Vector direction(0.6, 0.0, 0.8, 0.0);
    const Frame axis = probe.CalibrateAxis(StraightMotion(attitude, direction), 2);
    const VectorArray inProbe = attitude.TransformInverse(VectorArray(direction));
    for (int row = 0; row < 3; ++row) {
        EXPECT_NEAR(axis(row, 2), inProbe(row, 0), 1e-9);
        // The result describes a direction in the probe, so its origin stays at zero although the
        // probe itself stood 1500 mm away.
        EXPECT_EQ(axis(row, 3), 0.0);
    }
    EXPECT_EQ(axis(3, 3), 1.0);
    EXPECT_TRUE(axis.HasProperRotation(1e-9));
}

TEST(T6DProbe, CalibrateSecondAxisGivesARightHandedFrame)
{
    T6DProbe probe = NominalProbe();
    Frame attitude = FrameFromRollPitchYaw(-0.2, 0.3, 0.9);
    attitude(2, 3) = 1200;
    const FltMatrix first = StraightMotion(attitude, Vector(1, 0, 0, 0));
    // The second motion is not at right angles to the first; their dot product is 0.6. The frame
    // must still be orthogonal, so the first axis is kept as measured and the second motion is not
    // compared with its column.
    const FltMatrix second = StraightMotion(attitude, Vector(0.6, 0.8, 0, 0));
    const VectorArray firstInProbe = attitude.TransformInverse(VectorArray(Vector(1, 0, 0, 0)));
    // All six ordered pairs of different axes. A right-handed frame needs the remaining axis as
    // first x second for {0, 1} but as second x first for {1, 0}, so a fixed order of the cross
    // product would fail half of them.
    const int kPairs[][2] = {{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}};
    for (const auto& pair : kPairs) {
        SCOPED_TRACE(std::to_string(pair[0]) + "," + std::to_string(pair[1]));
        const Frame axes = probe.CalibrateSecondAxis(first, pair[0], second, pair[1]);
        EXPECT_TRUE(axes.HasProperRotation(1e-9));
        for (int row = 0; row < 3; ++row) EXPECT_NEAR(axes(row, pair[0]), firstInProbe(row, 0), 1e-9);
        EXPECT_EQ(Vector(axes.GetOrigin()), Vector(0, 0, 0, 1));
    }
    LibraryCapture capture;
    // The same motion given twice spans no plane. The answer is then a default Frame together with
    // an error code, so the frame alone does not tell failure.
    const Frame parallel = probe.CalibrateSecondAxis(first, 0, first, 1);
    EXPECT_EQ(parallel, Frame());
    EXPECT_EQ(RootCode(), PROBELIB_PARALLELMOTIONS);
}

TEST(T6DProbe, MovesAndTurnsItsMarkers)
{
    T6DProbe probe = NominalProbe();
    ASSERT_EQ(probe.MoveMarkerOrigin(VectorArray(Vector(0, 10, 60, 1))), 1);
    // The first marker sits at (0, 10, 60), the very point the origin moves to, so it has to land
    // on zero exactly.
    EXPECT_EQ(Vector(probe.GetMarkerLocation(), 0), Vector(0, 0, 0, 1));
    FltArray halfTurn(4);   // x, y, z, w: half a turn about z
    // A half turn has the quaternion w = cos(90 degrees) = 0 and z = sin(90 degrees) = 1.
    halfTurn[2] = 1.0;
    ASSERT_EQ(probe.RotateMarkers(halfTurn), 1);
    // The second marker starts at (20, -5, 80). Moving the origin gives (20, -15, 20), and half a
    // turn about z flips x and y to (-20, 15, 20).
    const Vector second(probe.GetMarkerLocation(), 1);
    EXPECT_NEAR(second[0], -20, 1e-9);
    EXPECT_NEAR(second[1], 15, 1e-9);
    EXPECT_NEAR(second[2], 20, 1e-9);
}

TEST(T6DProbe, CopiesKeepTheSensorsKind)
{
    LibraryCapture capture;
    std::unique_ptr<T6DProbe> probe;
    ASSERT_EQ(ReadProbe("RANDOMINPUTDEVICE NumChan = 6", "[1, 2, 3]", probe), 1) << capture.Report();
    const T6DProbe copy(*probe);
    ASSERT_NE(copy.GetSensor(), nullptr);
    // The copy has to clone the sensor through its real class. A copy made as the base device
    // would lose the type and the channel count that the text comparison also covers.
    EXPECT_TRUE(copy.GetSensor()->IsSameClass(TRandomInputDevice::Prototype()));
    EXPECT_EQ(ProbeText(copy), ProbeText(*probe));
}

}  // namespace

namespace {

// A marker device that delivers the columns of a data matrix in turn and,
// with the sample of a given number, types the keys the test scripted for it.
// Needs a key source that outlives it.
class ScriptedFeed : public TN3DDevice {
public:
    // The matrix is kept by value, so a temporary may be passed, but the keys are kept by
    // reference. The marker count is a third of the rows: 27 rows give 9.
    ScriptedFeed(const FltMatrix& data, ScriptedKeys& keys, std::vector<std::vector<int>> keysAfter)
        : TN3DDevice(data.GetRows() / 3), m_data(data), m_keys(keys), m_keysAfter(std::move(keysAfter))
    {
    }
    int GetData(double* sample) override
    {
        // The columns start over when they run out: with ten of them, the eleventh read delivers
        // number 1000 again.
        const int column = m_read % m_data.GetColumns();
        for (int row = 0; row < m_data.GetRows(); ++row) sample[row] = m_data(row, column);
        if (static_cast<size_t>(m_read) < m_keysAfter.size()) {
            for (int key : m_keysAfter[static_cast<size_t>(m_read)]) m_keys.Type({key});
        } else if (static_cast<size_t>(m_read) > m_keysAfter.size() + 20) {
            // A script that never ends the acquisition abandons it rather than hang the test.
            m_keys.Type({0x1B, ScriptedKeys::kHold, 'y'});
        }
        // Counts reads, not stored samples, and goes on past the last column, as it also indexes
        // the key script.
        ++m_read;
        return 1;
    }
    void Activate() override { m_active = true; }
    void Deactivate() override { m_active = false; }
    int IsActive() override { return m_active ? 1 : 0; }

private:
    bool m_active = false;
    FltMatrix m_data;
    ScriptedKeys& m_keys;   // outlives the feed
    std::vector<std::vector<int>> m_keysAfter;
    int m_read = 0;
};

// The number written into marker 1's x of every sample, to tell them apart.
FltMatrix NumberedSamples(int count)
{
    std::vector<Frame> poses(static_cast<size_t>(count));
    FltMatrix data = SamplesAt(poses, NominalMarkers(), 0.0);
    // The poses are all alike, so without this the samples could not be told apart. Whole numbers
    // of this size are exact in a double, which lets the tests compare with ==.
    for (int c = 0; c < count; ++c) data(0, c) = 1000.0 + c;
    return data;
}

std::vector<double> Numbers(const FltMatrix& data)
{
    std::vector<double> numbers;
    for (int c = 0; c < data.GetColumns(); ++c) numbers.push_back(data(0, c));
    return numbers;
}

constexpr int kStartKey = 's';

// Each sample read is one turn of the acquisition: the keys typed with it act
// in that turn, and a start key typed with it takes the next turn's sample.
TEST(T6DProbe, AcquireSamplesFollowsTheCursorKeys)
{
    const int s = kStartKey;
    const int hold = ScriptedKeys::kHold;
    // In the first case 's' typed with sample 1000 takes 1001. Enter arrives with one sample
    // stored, below the minimum of 3, and is ignored; 1002 and 1003 follow, and the second Enter
    // ends the run. 0xE0 is the console's lead code for extended keys, so the cursor and delete
    // keys are pairs, and 0x1B is Escape.
    const struct {
        const char* name;
        std::vector<std::vector<int>> keysAfter;   // keys typed with each sample read
        int result;
        std::vector<double> taken;
    } kCases[] = {
        {"EnterBelowMinimumIgnored", {{s}, {s, '\r'}, {s}, {s, '\r'}}, 1, {1001, 1002, 1003}},
        {"DeleteRemovesTheSampleBeforeTheCursor", {{s}, {s}, {s}, {s, 0xE0, 'S'}, {'\r'}}, 1, {1001, 1002, 1004}},
        {"UpThenDownKeepsTheSamples", {{s}, {s}, {s}, {0xE0, 'H'}, {0xE0, 'P'}, {'\r'}}, 1, {1001, 1002, 1003}},
        {"EscapeWithYesAbandons", {{s}, {0x1B, hold, 'y'}}, 0, {}},
        {"EscapeWithNoGoesOn", {{s}, {0x1B, hold, 'n'}, {s}, {s}, {'\r'}}, 1, {1001, 1003, 1004}},
        {"MaximumEnds", {{s}, {s}, {s}, {s}, {s}, {s}}, 1, {1001, 1002, 1003, 1004, 1005}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Declared before the probe and so destroyed after it, since the feed the probe owns
        // refers to these keys.
        ScriptedKeys keys;
        // Built from a key trigger that is gone again, so that the probe's own copy takes the key.
        T6DProbe probe(std::make_unique<TKeyTrigger>(std::string(1, kStartKey), 1).get(), nullptr,
                       MarkersOneToNine(), NominalMarkers(), 1.5, 0);
        probe.SetDevice(std::make_unique<ScriptedFeed>(NumberedSamples(10), keys, c.keysAfter));
        FltMatrix data;
        EXPECT_EQ(probe.AcquireSamples(data, 3, 5), c.result);
        EXPECT_EQ(Numbers(data), c.taken);
    }
}

TEST(T6DProbe, AcquireContinuousStoresWhileTheTriggersAreOn)
{
    ScriptedKeys keys;
    const TConstantTrigger always(1);
    const TTrigger never(1, "");
    T6DProbe storing(&always, &always, MarkersOneToNine(), NominalMarkers(), 1.5, 0);
    // With the triggers on from the start, sample 1000 is already stored, unlike in the keyed
    // acquisition. Enter typed with 1001 comes at two samples, below the minimum of 3, and the one
    // typed with 1002 ends the run.
    storing.SetDevice(std::make_unique<ScriptedFeed>(NumberedSamples(10), keys, std::vector<std::vector<int>>{{}, {'\r'}, {'\r'}}));
    FltMatrix data;
    EXPECT_EQ(storing.AcquireContinuous(data, 3, 8), 1);
    EXPECT_EQ(Numbers(data), (std::vector<double>{1000, 1001, 1002}));

    // The device is inactive once the user abandoned.
    T6DProbe abandoned(&always, &always, MarkersOneToNine(), NominalMarkers(), 1.5, 0);
    auto feed = std::make_unique<ScriptedFeed>(NumberedSamples(10), keys,
                                               std::vector<std::vector<int>>{{}, {0x1B, ScriptedKeys::kHold, 'Y'}});
    // Taken before the move, which empties feed. The pointer holds as long as the probe keeps this
    // device.
    ScriptedFeed* device = feed.get();   // owned by the probe from here on
    abandoned.SetDevice(std::move(feed));
    EXPECT_EQ(abandoned.AcquireContinuous(data, 1, 8), 0);
    EXPECT_EQ(device->IsActive(), 0);

    T6DProbe stopped(&never, &always, MarkersOneToNine(), NominalMarkers(), 1.5, 0);
    // Without its start trigger the acquisition fails and hands back a matrix without columns.
    EXPECT_EQ(stopped.AcquireContinuous(data, 1, 8), 0);
    EXPECT_EQ(data.GetColumns(), 0);
}

}  // namespace
