/*
 * Checks the evaluation of a bar position from the tolerance zones up to the complete record. Two
 * parameterised tests run tables of bars through ZoneTolerance and IdentifyPosition, with the
 * limits of zones and ranges among the cases. A further test feeds sample arrays to
 * EvaluatePosition and follows the means into every derived value, and the last one fixes the text
 * form of millimetres. The expected lengths and tolerances rest on the default settings, whose
 * nominal length is 1500 mm.
 */
#include "reference_verification/DovanEvaluation.h"

#include <limits>

#include <gtest/gtest.h>

#include "settings/DovanSettings.h"

namespace {

// The bar positions a new settings file offers (see DovanSettingsFile).
DovanSettings SettingsWithPositions()
{
    DovanSettings settings;
    // All three positions share one range, so the direction alone decides between them. The
    // tolerances are in radians: 30 degrees for Z, 10 degrees for Y and X.
    settings.m_positions = {
        DovanPositionID("Z", Vector(0, 0, 1, 1), 2000.0, 5000.0, 0.5235987755982988),
        DovanPositionID("Y", Vector(0, 1, 0, 1), 2000.0, 5000.0, 0.17453292519943295),
        DovanPositionID("X", Vector(1, 0, 0, 1), 2000.0, 5000.0, 0.17453292519943295),
    };
    return settings;
}

VectorArray Samples(double x, double y, double z, int count = 20)
{
    VectorArray samples(count, 1.0);
    for (int k = 0; k < count; ++k) {
        samples(0, k) = x;
        samples(1, k) = y;
        samples(2, k) = z;
    }
    return samples;
}

struct ToleranceCase {
    const char* name;
    double farEndZ;
    double expectedMicrometres;   // A + B * 1.5 m with the default zones
};

class ZoneToleranceTest : public testing::TestWithParam<ToleranceCase> {};

// Both orders of the ends are tried, as the zone must not depend on which end was taken first. The
// fixed end at 1000 mm is nearer than each case's other end, so farEndZ alone picks the zone.
TEST_P(ZoneToleranceTest, FollowsTheFartherEnd)
{
    const DovanSettings settings;
    const Vector nearEnd(0.0, 0.0, 1000.0, 1.0);
    const Vector farEnd(0.0, 0.0, GetParam().farEndZ, 1.0);
    EXPECT_NEAR(ZoneTolerance(nearEnd, farEnd, settings), GetParam().expectedMicrometres * 0.001, 1e-12);
    EXPECT_NEAR(ZoneTolerance(farEnd, nearEnd, settings), GetParam().expectedMicrometres * 0.001, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, ZoneToleranceTest,
    testing::Values(ToleranceCase{"Zone1", 2500.0, 105.0},            // 90 + 10 * 1.5
                    ToleranceCase{"TruncatedIntoZone1", 3000.9, 105.0},
                    ToleranceCase{"Zone2", 3001.0, 127.5},            // 90 + 25 * 1.5
                    ToleranceCase{"NegativeZ", -4000.0, 127.5},
                    ToleranceCase{"Zone3", 5001.0, 227.5}),           // 190 + 25 * 1.5
    [](const auto& info) { return std::string(info.param.name); });

struct IdentifyCase {
    const char* name;
    Vector p1, p2;
    int orientation;
    std::string expectedName;
    int expectedCode;
};

class IdentifyPositionTest : public testing::TestWithParam<IdentifyCase> {};

TEST_P(IdentifyPositionTest, NamesPositionOrReason)
{
    const IdentifyCase& c = GetParam();
    const auto orientations = MakeOrientationMatrices();
    // A value the function does not give, so a code left unset would show.
    int code = 99;
    EXPECT_EQ(IdentifyPosition(c.p1, c.p2, SettingsWithPositions(), orientations[static_cast<size_t>(c.orientation)], code),
              c.expectedName);
    EXPECT_EQ(code, c.expectedCode);
}

// Orientation 1 turns X to (0, -1, 0) and Y to (1, 0, 0), which is why a bar along x is then named
// Y. Ends at exactly 2000 fail the strict range without counting as too close, so the code stays
// 0. The bar (1000, 1000, 0) lies 45 degrees from X and Y and 90 from Z, outside each tolerance.
INSTANTIATE_TEST_SUITE_P(
    Bars, IdentifyPositionTest,
    testing::Values(
        IdentifyCase{"AlongZ", Vector(0, 0, 2500, 1), Vector(0, 0, 4000, 1), 0, "Z", 0},
        IdentifyCase{"EitherWayRound", Vector(0, 1500, 3000, 1), Vector(0, 0, 3000, 1), 0, "Y", 0},
        IdentifyCase{"XTurnedByOrientation1", Vector(0, 0, 3000, 1), Vector(0, -1500, 3000, 1), 1, "X", 0},
        IdentifyCase{"XNotAlongXWhenTurned", Vector(0, 0, 3000, 1), Vector(1500, 0, 3000, 1), 1, "Y", 0},
        IdentifyCase{"TooClose", Vector(0, 0, 1500, 1), Vector(0, 0, 3000, 1), 0, "-", -1},
        IdentifyCase{"TooFar", Vector(0, 0, 4000, 1), Vector(0, 0, 5500, 1), 0, "-", 1},
        IdentifyCase{"AtRangeLimitNeither", Vector(0, 0, 2000, 1), Vector(1500, 0, 2000, 1), 0, "-", 0},
        IdentifyCase{"OffEveryDirection", Vector(0, 0, 3000, 1), Vector(1000, 1000, 3000, 1), 0, "-", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The bar lies along z, so its length is the difference of the mean z values: 4000.5 - 2500.0095 =
// 1500.4905. The farther end truncates to 4000 mm, hence zone 2 and 0.1275 mm. The index 6 only
// passes through to the record.
TEST(EvaluatePosition, AveragesSamplesAndFillsRecord)
{
    DovanSettings settings = SettingsWithPositions();
    VectorArray first = Samples(0.0, 0.0, 2500.0);
    first(2, 0) = 2500.2;   // the mean of the 20 samples is 2500.0095
    first(2, 1) = 2499.99;
    first(2, 2) = 2500.0;
    const VectorArray second = Samples(0.0, 0.0, 4000.5);
    const auto orientations = MakeOrientationMatrices();
    const DovanPositionResult record = EvaluatePosition(first, second, 6, settings, orientations[0]);
    EXPECT_EQ(record.name, "Z");
    EXPECT_NEAR(record.measuredDistance, 1500.4905, 1e-9);
    EXPECT_NEAR(record.deviationBefore, 0.4905, 1e-9);
    EXPECT_EQ(record.index, 6);
    EXPECT_NEAR(record.tolerance, 0.1275, 1e-12);
    EXPECT_FALSE(record.flagA);
    EXPECT_FALSE(record.flagB);
}

TEST(FormatMillimetres, UsesThreeDecimalsAndAPoint)
{
    EXPECT_EQ(FormatMillimetres(1500.0004), "1500.000");
    // Neither 0.0125 nor 0.1275 has an exact double; the nearest ones are slightly larger in size,
    // so both values round away from zero.
    EXPECT_EQ(FormatMillimetres(-0.0125), "-0.013");
    EXPECT_EQ(FormatMillimetres(0.1275), "0.128");
    // A distance far out is written with every digit, not as "nan".
    EXPECT_EQ(FormatMillimetres(1e70), "10000000000000000725314363815292351261583744096465219555182101554790400.000");
    EXPECT_EQ(FormatMillimetres(std::numeric_limits<double>::quiet_NaN()), "nan");
}

}  // namespace
