/*
 * The fits are checked mostly against motions known beforehand: points are moved by a frame such
 * as QuarterTurn, and the fit has to return that frame with the expected rank. Degenerate,
 * mirrored, very large and non-finite data follow, where the return value and the properness of
 * the rotation matter more than the exact frame. For refusals the outputs are first filled with
 * recognisable old values, which must survive the call. The last tests cover scatter and principal
 * axes, point matching and the alignment of two views.
 */
#include "math/BestFitFrame.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "math/RandomNumbers.h"
#include "math/testsupport/MatrixBuilders.h"

namespace {

// Each inner list becomes one vector, its values going to x, y, z in turn. w comes from the second
// argument for all of them: 1 makes points, 0 directions.
VectorArray PointsFromRows(std::initializer_list<std::initializer_list<double>> rows, double w = 1.0)
{
    VectorArray points(static_cast<int>(rows.size()), w);
    int k = 0;
    for (const auto& row : rows) {
        int i = 0;
        for (double value : row) points(i++, k) = value;
        ++k;
    }
    return points;
}

// The quarter turn about z with t = (1, 2, 3), written out by hand.
Frame QuarterTurn()
{
    // The numbers are listed row by row. The point (0, 2, 0) goes to (-2 + 1, 0 + 2, 0 + 3) = (-1,
    // 2, 3).
    return Frame(MatrixFromRows(4, 4, {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1}));
}

bool IsProperRotation(const Frame& f)
{
    const FltMatrix r = f.GetRotation();
    // The product R^T R is the identity for a reflection as well; only the determinant tells +1
    // from -1.
    return Transpose(r).Product(r).IsEqual(Identity(3, 3), 1e-12) && std::fabs(Determinant3x3(r) - 1.0) < 1e-12;
}

TEST(BestFitFrame, RecoversAFrameFromFourPoints)
{
    // The four points do not lie in one plane, so all three singular values count and the result
    // is 3 + 3 = 6.
    const VectorArray source = PointsFromRows({{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}});
    const VectorArray target = QuarterTurn().Transform(source);
    Frame fitted;
    FltArray singularValues;
    EXPECT_EQ(BestFitFrame(source, target, fitted, &singularValues, 0.0), 6);
    EXPECT_TRUE(fitted.IsEqual(QuarterTurn(), 1e-14));
    EXPECT_EQ(singularValues.GetSize(), 3);
    EXPECT_LT(FitResiduals(source, target, fitted).Max(), 1e-14);
}

TEST(BestFitFrame, RecoversAKnownFrameFromNoisyPoints)
{
    SeedRandomInteger(11);
    const Frame truth = RandomFrame(50.0);
    const VectorArray source = Scaled(RandomVectorArray(40, 1.0), 30.0);
    VectorArray target = truth.Transform(source);
    target.Add(Scaled(RandomVectorArray(40, 0.0), 1e-4));
    Frame fitted;
    ASSERT_EQ(BestFitFrame(source, target, fitted, nullptr, 0.0), 6);
    EXPECT_TRUE(IsProperRotation(fitted));
    // Noise of scale 1e-4 on points of scale 30 tilts the fit by an angle of the order of 1e-4 /
    // 30, about 3e-6, which leaves room below 1e-5.
    EXPECT_TRUE(fitted.GetRotation().IsEqual(truth.GetRotation(), 1e-5));
    EXPECT_TRUE(fitted.GetOrigin().IsEqual(truth.GetOrigin(), 1e-4));
    EXPECT_LT(FitResiduals(source, target, fitted).Max(), 1e-3);
}

TEST(BestFitFrame, ExtraTargetVectorsAreLeftOut)
{
    const VectorArray source = PointsFromRows({{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}});
    VectorArray target = PointsFromRows({{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}, {50, 50, 50}});
    // Replaces the first four vectors and leaves (50, 50, 50) without a partner. If it were
    // counted, the x of the target's centroid would go from 0.5 to 10.4 and spoil the fit.
    target.SetVector(0, QuarterTurn().Transform(source));
    Frame fitted;
    EXPECT_EQ(BestFitFrame(source, target, fitted, nullptr, 0.0), 6);
    EXPECT_TRUE(fitted.IsEqual(QuarterTurn(), 1e-14));
    // With the roles swapped the source is the longer array, and the fit has to give the inverse
    // motion.
    EXPECT_EQ(BestFitFrame(target, source, fitted, nullptr, 0.0), 6);
    EXPECT_TRUE(fitted.IsEqual(Inverse(QuarterTurn()), 1e-14));
}

TEST(BestFitFrame, MirroredPointsGiveARotationNotAReflection)
{
    const VectorArray source = PointsFromRows({{1, 0, 0}, {0, 2, 0}, {0, 0, 3}, {1, 1, 1}});
    VectorArray mirrored(source);
    // Reversing z of points that span space gives H a negative determinant at full rank, the
    // reflection case of SolveRigid. No rotation maps these points exactly, so the residuals are
    // not checked.
    for (int k = 0; k < mirrored.GetCount(); ++k) mirrored(2, k) = -mirrored(2, k);
    Frame fitted;
    EXPECT_EQ(BestFitFrame(source, mirrored, fitted, nullptr, 0.0), 6);
    EXPECT_TRUE(IsProperRotation(fitted));
}

TEST(BestFitFrame, PointsInOnePlaneFitAtEveryPose)
{
    // The LEDs of a handheld probe all lie in one plane: the cross-covariance
    // has a third singular value of rounding size, and its determinant's sign
    // is noise. Every pose must still give the proper rotation that maps them.
    const VectorArray leds = PointsFromRows({{0, 0, 247}, {-56, 0, 16}, {56, 0, 16}, {8, 0, 263}, {-75, 0, 16},
                                             {65, 0, 0}, {-8, 0, 263}, {-65, 0, 0}, {75, 0, 16}});
    int refused = 0;
    for (int step = 0; step < 200; ++step) {
        // The angle runs from 0 to 199 x 0.031 = 6.169, just short of a full turn.
        const double angle = step * 0.031;
        Frame pose;
        pose.SetRollPitchYaw(angle, angle * std::sin(step * 0.7), angle * std::cos(step * 0.3));
        pose(0, 3) = step * 1.5;
        pose(1, 3) = -step * 0.5;
        pose(2, 3) = 1500.0;
        const VectorArray seen = pose.Transform(leds);
        Frame fitted;
        // Bad poses are counted instead of stopping at the first, so that a failure tells how many
        // of the 200 are affected. The order matters: a refused fit is caught before its frame is
        // looked at.
        if (BestFitFrame(leds, seen, fitted, nullptr, 0.0) == 0 || !IsProperRotation(fitted) ||
            FitResiduals(leds, seen, fitted).Max() > 1e-6) {
            ++refused;
        }
    }
    EXPECT_EQ(refused, 0);
}

struct DegenerateCase {
    const char* name;
    VectorArray source;
    // The value BestFitFrame should return, so 3 more than the number of singular values that
    // count: 4 for a line, 5 for a plane, 3 for a single place or no points.
    int rank;
};

class BestFitFrameDegenerateTest : public testing::TestWithParam<DegenerateCase> {};

TEST_P(BestFitFrameDegenerateTest, StillGivesAProperRotationThatMapsThePoints)
{
    const DegenerateCase& c = GetParam();
    const VectorArray target = QuarterTurn().Transform(c.source);
    Frame fitted;
    EXPECT_EQ(BestFitFrame(c.source, target, fitted, nullptr, 0.0), c.rank);
    // The frame itself cannot be compared with QuarterTurn: collinear points, for instance, stay
    // where they are under any turn about their line. A proper rotation and small residuals are
    // all the data can demand.
    EXPECT_TRUE(IsProperRotation(fitted));
    // Without points there are no residuals to take a maximum of.
    if (c.source.GetCount() > 0) {
        EXPECT_LT(FitResiduals(c.source, target, fitted).Max(), 1e-13);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, BestFitFrameDegenerateTest,
    testing::Values(DegenerateCase{"Collinear", PointsFromRows({{0, 0, 0}, {1, 1, 1}, {3, 3, 3}}), 4},
                    DegenerateCase{"Planar", PointsFromRows({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 3, 0}}), 5},
                    DegenerateCase{"OnePoint", PointsFromRows({{4, 5, 6}}), 3},
                    DegenerateCase{"Coincident", PointsFromRows({{4, 5, 6}, {4, 5, 6}}), 3},
                    DegenerateCase{"None", VectorArray(), 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BestFitFrame, OnePointGivesTheIdentityRotationAndTheShift)
{
    // Starts from a quarter turn so that the identity below must have been written by the fit.
    // Centring a single pair leaves H = 0, and the origin is (2, 3, 4) - (1, 1, 1) = (1, 2, 3).
    Frame fitted = QuarterTurn();
    EXPECT_EQ(BestFitFrame(PointsFromRows({{1, 1, 1}}), PointsFromRows({{2, 3, 4}}), fitted, nullptr, 0.0), 3);
    EXPECT_TRUE(fitted.IsEqual(Frame(MatrixFromRows(4, 4, {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1})), 1e-15));
    EXPECT_EQ(BestFitFrame(VectorArray(), VectorArray(), fitted, nullptr, 0.0), 3);
    EXPECT_TRUE(fitted == Frame());
}

// A failed fit must not report a rank while the frame still holds its old value.
TEST(BestFitFrame, FailedFitsReturnZeroAndLeaveTheFrame)
{
    VectorArray broken = PointsFromRows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    // One such value is enough: it enters the sums for H and makes the decomposition or the final
    // determinant check refuse.
    broken(0, 1) = std::numeric_limits<double>::quiet_NaN();
    const VectorArray fine = PointsFromRows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    const Frame old = QuarterTurn();
    // A single 7 serves as a marker, since a fit that wrote its values would leave three elements.
    FltArray singularValues = ArrayOf({7});
    Frame fitted = old;
    EXPECT_EQ(BestFitFrame(broken, fine, fitted, &singularValues, 0.0), 0);
    EXPECT_EQ(BestFitRotation(broken, fine, fitted, &singularValues, 0.0), 0);
    EXPECT_EQ(BestFitFrameMixed(broken, fine, fitted, &singularValues, 0.0), 0);
    FrameSet frames(1);
    frames.GetFrame(0)(0, 0) = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(BestFitFrameFromFrames(frames, FrameSet(1), fitted, 0.0), 0);
    EXPECT_TRUE(fitted == old);
    EXPECT_TRUE(singularValues == ArrayOf({7}));

    // No count can be -1, so the 0 expected below must have been written by a call.
    int rank = -1;
    FltMatrix h = Identity(3, 3);
    h(1, 1) = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(SolveBestFitFrame(Vector(), Vector(), h, fitted, singularValues, &rank, 0.0));
    EXPECT_TRUE(fitted == old);
    EXPECT_FALSE(SolveBestFitFrame(Vector(), Vector(), Identity(2, 2), fitted, singularValues, &rank, 0.0));
    EXPECT_EQ(rank, 0);
    // A frame built from an empty matrix has no 2 x 2 block and is turned away before any product
    // is formed.
    EXPECT_EQ(BestFitPlanarRotationOfFrames(Frame(FltMatrix()), Frame(), fitted, 0.0), 0);
    EXPECT_TRUE(fitted == old);
    // Shows that rank may be null. It has to come last, since this successful fit overwrites
    // fitted and singularValues.
    EXPECT_TRUE(SolveBestFitFrame(Vector(), Vector(), Identity(3, 3), fitted, singularValues, nullptr, 0.0));
}

// A rank-0 fit (nothing to turn by: one point pair, or no data) is a valid fit with the
// identity rotation, not a failure.
TEST(BestFitFrame, RankZeroFitsAreValidFits)
{
    const Frame old = QuarterTurn();
    const Frame shift(MatrixFromRows(4, 4, {1, 0, 0, 10, 0, 1, 0, 10, 0, 0, 1, 10, 0, 0, 0, 1}));

    Frame fitted = old;
    // With one pair the rotation is the identity and the origin the plain difference, 11 - 1 = 12
    // - 2 = 13 - 3 = 10.
    EXPECT_EQ(BestFitFrameMixed(PointsFromRows({{1, 2, 3}}), PointsFromRows({{11, 12, 13}}), fitted, nullptr, 0.0), 3);
    EXPECT_TRUE(fitted == shift);

    fitted = old;
    EXPECT_EQ(BestFitFrameFromFrames(FrameSet(), FrameSet(), fitted, 0.0), 3);
    EXPECT_TRUE(fitted == Frame());

    // No axes: no intersection (+0) and rank 0, but still the identity.
    fitted = old;
    EXPECT_EQ(BestFitFrameFromAxes(TAxisSet(), TAxisSet(), fitted, 0.0), 0);
    EXPECT_TRUE(fitted == Frame());

    fitted = old;
    // The returned 0 looks like a refusal, so the frame has to show the difference: it is now the
    // identity and no longer the quarter turn.
    EXPECT_EQ(BestFitRotation(VectorArray(), VectorArray(), fitted, nullptr, 0.0), 0);
    EXPECT_TRUE(fitted == Frame());
}

// Coordinates far from the origin square beyond what the 3 x 3 decomposition could take
// unscaled. Whatever the size, a fit is right or refused, never a wrong frame with a rank.
TEST(BestFitFrame, CoordinatesFarOutGiveTheRightFrameOrNone)
{
    const Frame truth = QuarterTurn();
    // H holds products of two coordinates. At 1e150 they are near 1e300 and still fit a double; at
    // 1e155 they would be near 1e310, beyond its limit of about 1.8e308. Hence a refusal is
    // accepted only above 1e150.
    for (double scale : {1e39, 1e77, 1e100, 1e150, 1e155, 1e160, 1e200, 1e300}) {
        SCOPED_TRACE(scale);
        VectorArray source = PointsFromRows({{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}});
        for (int k = 0; k < source.GetCount(); ++k) {
            for (int i = 0; i < 3; ++i) source(i, k) *= scale;
        }
        // The rotation alone: the translation (1, 2, 3) vanishes beside such coordinates.
        VectorArray target = truth.Transform(source);
        // The start differs from both the identity and the true frame, so a refused fit that had
        // written either would be noticed.
        Frame fitted = Frame(FrameFromRollPitchYaw(0.1, 0.2, 0.3));
        const Frame old = fitted;
        const int rank = BestFitFrame(source, target, fitted, nullptr, 0.0);
        if (rank == 0) {
            EXPECT_TRUE(fitted == old);
            EXPECT_GT(scale, 1e150) << "refused a fit well within the double range";
            continue;
        }
        EXPECT_EQ(rank, 6);
        // The origin is not compared, because rounding at these sizes is far larger than the
        // translation.
        EXPECT_TRUE(fitted.GetRotation().IsEqual(truth.GetRotation(), 1e-12));
    }
}

// Every fit refuses data that is not finite: 0 (or rank 0), the caller's objects unchanged.
TEST(BestFitFrame, DataThatIsNotFiniteIsRefusedByEveryFit)
{
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        VectorArray broken = PointsFromRows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
        broken(0, 1) = bad;
        const VectorArray fine = PointsFromRows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
        const Frame old = QuarterTurn();
        Frame fitted = old;
        // The bad x is tried on the source side and then on the target side, as either one enters
        // the products.
        EXPECT_EQ(BestFitPlanarRotation(broken, fine, fitted, 0.0), 0);
        EXPECT_EQ(BestFitPlanarRotation(fine, broken, fitted, 0.0), 0);
        Frame brokenFrame;
        brokenFrame(1, 0) = bad;
        EXPECT_EQ(BestFitPlanarRotationOfFrames(brokenFrame, Frame(), fitted, 0.0), 0);
        EXPECT_TRUE(fitted == old);

        FltMatrix scatter = Identity(3, 3);
        // Only one of the two mirrored elements is spoiled. PrincipalAxes copies all nine and does
        // not rely on symmetry, so it has to notice this one.
        scatter(1, 2) = bad;
        FltArray singularValues = ArrayOf({7});
        int rank = -1;
        PrincipalAxes(Vector(0, 0, 0, 1), scatter, fitted, singularValues, &rank, 0.0);
        EXPECT_EQ(rank, 0);
        EXPECT_TRUE(fitted == old);
        EXPECT_TRUE(singularValues == ArrayOf({7}));
    }
}

TEST(BestFitFrame, RankCountsSingularValuesAboveTheTolerance)
{
    FltMatrix h = Zeros(3, 3);
    h(0, 0) = 4.0;
    h(1, 1) = 1e-8;
    h(2, 2) = 1e-11;
    Frame fitted;
    FltArray singularValues;
    int rank = 0;
    ASSERT_TRUE(SolveBestFitFrame(Vector(), Vector(), h, fitted, singularValues, &rank, 0.0));
    EXPECT_EQ(rank, 2);   // 3 x 4 x 1e-10 lies between the two small values
    // The comparison is strict: the second value, itself 1e-8, is not above a tolerance of 1e-8,
    // which leaves only the 4.
    ASSERT_TRUE(SolveBestFitFrame(Vector(), Vector(), h, fitted, singularValues, &rank, 1e-8));
    EXPECT_EQ(rank, 1);
    EXPECT_TRUE(singularValues.IsEqual(ArrayOf({4.0, 1e-8, 1e-11}), 1e-20));
}

TEST(BestFitFrame, MixedPointsAndDirections)
{
    const Frame truth = QuarterTurn();
    VectorArray directions = PointsFromRows({{1, 0, 0}, {0, 1, 0}}, 0.0);
    Frame fitted;
    // Two directions give rank 2 with nothing added, since they say nothing about a translation.
    // The frame's (1, 2, 3) does not reach them, and the fitted origin is 0.
    EXPECT_EQ(BestFitFrameMixed(directions, truth.Transform(directions), fitted, nullptr, 0.0), 2);
    EXPECT_TRUE(fitted.GetRotation().IsEqual(truth.GetRotation(), 1e-15));
    EXPECT_TRUE(fitted.GetOrigin().IsEqual(Vector(0, 0, 0, 1), 0.0 + 1e-15));

    VectorArray mixed = PointsFromRows({{5, 6, 7}, {1, 0, 0}, {0, 0, 1}});
    // Turns the last two vectors into directions and leaves (5, 6, 7) as the only point.
    mixed(3, 1) = mixed(3, 2) = 0.0;
    // The only point is its own mean, so centring makes it a zero vector that adds nothing to H.
    // The two directions give rank 2, and the point brings the 3 for the translation.
    EXPECT_EQ(BestFitFrameMixed(mixed, truth.Transform(mixed), fitted, nullptr, 0.0), 5);
    EXPECT_TRUE(fitted.IsEqual(truth, 1e-14));
}

TEST(BestFitFrame, FromFramesMapsOneFrameOntoTheOther)
{
    FrameSet source(1), target(1);
    source.GetFrame(0) = FrameFromRollPitchYaw(0.1, 0.2, 0.3);
    source.GetFrame(0)(0, 3) = 4.0;
    target.GetFrame(0) = FrameFromZyzEuler(-0.5, 1.0, 0.25);
    target.GetFrame(0)(2, 3) = -2.0;
    Frame fitted;
    // A single pair is enough for the full 6, because its three perpendicular axes already give
    // rank 3.
    EXPECT_EQ(BestFitFrameFromFrames(source, target, fitted, 0.0), 6);
    EXPECT_TRUE(fitted.Compose(source.GetFrame(0)).IsEqual(target.GetFrame(0), 1e-14));
}

TEST(BestFitFrame, FromAxesRecoversTheMotionOfThreeAxes)
{
    const Frame truth = Frame(FrameFromAlphaBetaGamma(0.4, -0.2, 1.0).Compose(QuarterTurn()));
    TAxisSet source(3), target(3);
    // Each row holds an offset from (2, 3, 4) and then a direction. The lines run along y through
    // (3, 3, 4), along z through (2, 4, 4) and along x through (2, 3, 5), so no two of them
    // actually meet.
    const double axes[3][6] = {{1, 0, 0, 0, 1, 0}, {0, 1, 0, 0, 0, 1}, {0, 0, 1, 1, 0, 0}};
    for (int k = 0; k < 3; ++k) {
        const double* a = axes[k];
        source.GetAxis(k) = TAxis(Vector(a[3], a[4], a[5], 0), Vector(2 + a[0], 3 + a[1], 4 + a[2], 1));
        target.GetAxis(k) = TAxis(truth.Transform(source.GetAxis(k)));
    }
    Frame fitted;
    // Rank 3 plus 1: the source axes count as intersecting although they pass each other at a
    // small distance.
    EXPECT_EQ(BestFitFrameFromAxes(source, target, fitted, 0.0), 4);
    EXPECT_TRUE(fitted.IsEqual(truth, 1e-12));
}

TEST(BestFitFrame, PlanarRotation)
{
    // The z values differ on purpose; a planar fit must not be influenced by them.
    const VectorArray source = PointsFromRows({{1, 0, 5}, {0, 2, -1}, {3, 1, 0}});
    Frame turn;
    turn.SetRollPitchYaw(0, 0, 0.7);
    // The old origin (1, 2, 3) has to be cleared by the fit for the comparison with turn to hold.
    Frame fitted = QuarterTurn();
    EXPECT_EQ(BestFitPlanarRotation(source, turn.Transform(source), fitted, 0.0), 2);
    EXPECT_TRUE(fitted.IsEqual(turn, 1e-14));
    // With the identity as source, H is the upper-left block of turn itself.
    EXPECT_EQ(BestFitPlanarRotationOfFrames(Frame(), turn, fitted, 0.0), 2);
    EXPECT_TRUE(fitted.IsEqual(turn, 1e-14));
}

TEST(BestFitFrame, ScatterAndPrincipalAxes)
{
    const VectorArray points = PointsFromRows({{1, 0, 0}, {-1, 0, 0}});
    FltMatrix scatter;
    ScatterMatrix(points, Vector(0, 0, 0, 1), scatter);
    // The mean of 1 x 1 and (-1) x (-1) is 1, and y and z have no spread.
    EXPECT_TRUE(scatter == MatrixFromRows(3, 3, {1, 0, 0, 0, 0, 0, 0, 0, 0}));
    Frame axes;
    FltArray singularValues;
    int rank = 0;
    PrincipalAxes(Vector(0, 0, 0, 1), scatter, axes, singularValues, &rank, 0.0);
    EXPECT_EQ(rank, 1);
    // Only the line of largest spread is determined, not which way x points along it.
    EXPECT_DOUBLE_EQ(std::fabs(axes(0, 0)), 1.0);
    EXPECT_TRUE(IsProperRotation(axes));
    // Centring moves points only.
    VectorArray mixed = PointsFromRows({{3, 0, 0}, {1, 0, 0}});
    mixed(3, 1) = 0.0;
    ScatterMatrix(mixed, Vector(2, 0, 0, 1), scatter);
    EXPECT_DOUBLE_EQ(scatter(0, 0), 1.0);
}

TEST(BestFitFrame, NearestIndicesAndMatchingInOrder)
{
    const VectorArray reference = PointsFromRows({{0, 0, 0}, {2, 0, 0}});
    FltArray out;
    NearestIndices(reference, PointsFromRows({{1, 0, 0}, {1.5, 0, 0}}), out);
    // The query at x = 1 lies at distance 1 from both reference points and takes the lower index;
    // the one at 1.5 is nearer to x = 2.
    EXPECT_TRUE(out == ArrayOf({0, 1}));
    NearestIndices(VectorArray(), reference, out);
    EXPECT_EQ(out.GetSize(), 0);

    const VectorArray a = PointsFromRows({{0, 0, 0}});
    const VectorArray b = PointsFromRows({{5, 0, 0}});
    VectorArray queries = PointsFromRows({{0, 0, 0}, {5, 0, 0}});
    // The point at x = 5 comes before the first query has been met and is passed over, so the
    // second query finds no point left.
    EXPECT_FALSE(MatchInOrder(PointsFromRows({{5, 0, 0}, {0, 0, 0}}), queries, out, 0.1));
    EXPECT_TRUE(out == ArrayOf({1}));
    EXPECT_TRUE(MatchInOrder(PointsFromRows({{0, 0, 0}, {9, 9, 9}, {5, 0, 0}}), queries, out, 0.1));
    // Point 1 matches nothing and is skipped without ending the walk.
    EXPECT_TRUE(out == ArrayOf({0, 2}));
    EXPECT_FALSE(MatchInOrder(a, VectorArray(), out, 0.1));
    EXPECT_EQ(out.GetSize(), 0);
    EXPECT_FALSE(MatchInOrder(VectorArray(), b, out, 0.1));
}

TEST(BestFitFrame, RegisterViewsAlignsTheSecondViewOnTheFirst)
{
    const Frame move = QuarterTurn();
    const VectorArray seenInView0 = PointsFromRows({{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}});
    // Two views need 2 x 2 arrays, indexed a * 2 + b; the three that are not filled stay empty.
    VectorArray pointsA[4], pointsB[4];
    pointsA[1] = seenInView0;                              // [0][1]: view 0's points
    pointsB[1] = Inverse(move).Transform(seenInView0);     // and the same points seen in view 1
    Frame frames[2];
    EXPECT_EQ(RegisterViews(pointsA, pointsB, 2, frames), 1);
    EXPECT_TRUE(frames[0] == Frame());
    // View 1 is fitted from its own points to their partners in view 0, which undoes the inverse
    // applied above. The pairs are exact, so the first pass does the work and the other passes
    // change the frame only by rounding.
    EXPECT_TRUE(frames[1].IsEqual(move, 1e-12));
    // The caller's points are moved along with the frame, so both views now agree.
    EXPECT_TRUE(pointsB[1].IsEqual(seenInView0, 1e-12));
}

}  // namespace
