/*
 * Tests the index list parser with a table of texts, and the correction solve with synthetic bars.
 * For the solve, SeenUnder turns a point into three angles, Distort disturbs them by a known
 * camera error, and Intersect turns them back into a point. MeasureBars does this for each LED of
 * each bar end, and SolveCorrections must then find the error again. Because the simulated camera
 * is exact and the solver linear, the comparison allows a small relative difference.
 */
#include "reference_verification/CameraCorrection.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

struct IndexCase {
    const char* name;
    std::string text;
    bool ok;
    std::vector<int> indices;
};

class ParseIndexListTest : public testing::TestWithParam<IndexCase> {};

TEST_P(ParseIndexListTest, GivesZeroBasedIndices)
{
    // The old entry must vanish even when the text is refused.
    std::vector<int> indices = {42};
    EXPECT_EQ(ParseIndexList(GetParam().text, indices), GetParam().ok);
    EXPECT_EQ(indices, GetParam().indices);
}

// Refused texts list the indices kept from the terms before the bad one, as in "1,11" with {0}.
// The 2000000000 in the huge range is stopped while its digits are read, before any range is
// built. The names become test names, so they hold letters only.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseIndexListTest,
    testing::Values(IndexCase{"Single", "1", true, {0}},
                    IndexCase{"FullCompensation", "1,2,3,5,9", true, {0, 1, 2, 4, 8}},
                    IndexCase{"DashRange", "3-5", true, {2, 3, 4}},
                    IndexCase{"ColonRange", "3:5", true, {2, 3, 4}},
                    IndexCase{"StepColon", "1:2:7", true, {0, 2, 4, 6}},
                    IndexCase{"StepDash", "1-3:10", true, {0, 3, 6, 9}},
                    IndexCase{"Downwards", "5:-2:1", true, {4, 2, 0}},
                    IndexCase{"EmptyRange", "4-2", true, {}},
                    IndexCase{"StepZero", "1:0:5", true, {}},
                    IndexCase{"Concatenated", "10,1-2", true, {9, 0, 1}},
                    IndexCase{"ZeroRefused", "0", false, {}},
                    IndexCase{"ElevenRefused", "1,11", false, {0}},
                    IndexCase{"RangeEndRefused", "8-12", false, {}},
                    IndexCase{"HugeStepRangeRefused", "1:1:2000000000", false, {}},
                    IndexCase{"NegativeRefused", "-3", false, {}},
                    IndexCase{"BadSeparator", "1;2", false, {0}},
                    IndexCase{"TrailingComma", "1,", false, {0}},
                    IndexCase{"Empty", "", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// An independent model of the camera for the synthetic measurements: each
// point is seen under three angles, which the test disturbs by a known
// camera error and intersects again, exactly (no linearisation).
constexpr double kH = 900.0;
constexpr double kTgAlfa0 = 0.1579;

struct Angles {
    double a, b, c;
};

// Gives the same angles as the solver's thetaA, thetaB and thetaC, but subtracts the tilt as an
// angle. At y = 0, z = 3000 both slopes are -0.15, so a is about 0.1566 + 0.1489 = 0.3055 and b is
// -0.3055.
Angles SeenUnder(double x, double y, double z)
{
    const double g = kH / 2.0;
    const double alfa0 = std::atan(kTgAlfa0);
    return {alfa0 - std::atan(-(g - y) / z), std::atan(-(y + g) / z) - alfa0, std::atan(x / z)};
}

// Takes the tilt off again and intersects the two sight lines. Slopes of -0.15 each give z = -900
// / -0.3 = 3000 and y = 0.15 * 3000 - 450 = 0. z comes first because y and x are computed from it.
void Intersect(const Angles& angles, double& x, double& y, double& z)
{
    const double g = kH / 2.0;
    const double alfa0 = std::atan(kTgAlfa0);
    const double a2 = std::tan(alfa0 - angles.a);
    const double a1 = std::tan(angles.b + alfa0);
    const double a3 = -std::tan(angles.c);
    z = -2.0 * g / (a1 + a2);
    y = -a1 * z - g;
    x = -a3 * z;
}

// Where a camera with the error amplitudes p measures the point.
void Distort(const std::array<double, 10>& p, double& x, double& y, double& z)
{
    Angles seen = SeenUnder(x, y, z);
    // The scale terms multiply the undisturbed angles, so an offset added to an angle is not
    // scaled along with it.
    const Angles true_ = seen;
    seen.a += p[0] + true_.a * p[3] + 0.5 * p[6] + 0.5 * p[7] + true_.a * p[8] + true_.a * p[9];
    seen.b += p[2] + true_.b * p[5] - 0.5 * p[6] + 0.5 * p[7] + true_.b * p[8] + true_.b * p[9];
    seen.c += p[1] + true_.c * p[4] + true_.c * p[9];
    Intersect(seen, x, y, z);
}

// If this round trip were not exact, Distort would move points even with all amplitudes at 0, and
// the solve would be blamed for it.
TEST(CameraCorrectionModel, IntersectionInvertsTheAngles)
{
    double x = 310.0, y = -420.0, z = 3300.0;
    Intersect(SeenUnder(x, y, z), x, y, z);
    EXPECT_NEAR(x, 310.0, 1e-9);
    EXPECT_NEAR(y, -420.0, 1e-9);
    EXPECT_NEAR(z, 3300.0, 1e-9);
}

// Bars of the nominal length in many places and directions, each end a
// probe of four LEDs whose centre is the measured end.
struct SyntheticBars {
    VectorArray pairs;
    std::vector<VectorArray> ledSets;
};

constexpr double kBarLength = 1500.0;

// Four centres times seven directions give 28 bars, so 56 ends and 56 LED sets, with set k
// belonging to column k.
SyntheticBars MeasureBars(const std::array<double, 10>& cameraError)
{
    const double directions[][3] = {{0, 0, 1},   {0, 1, 0},    {1, 0, 0},     {-0.5, 0.5, -0.5},
                                    {-0.5, 0.5, 0.5}, {-0.5, -0.5, 0.5}, {-0.5, -0.5, -0.5}};
    const double centres[][3] = {{0, 0, 3500}, {-500, 300, 3000}, {500, -300, 4000}, {300, 400, 3200}};
    // The offsets add up to zero, so the undisturbed LEDs have the bar end as their mean, and they
    // do not lie on one line, which the rigid motion fit needs.
    const double ledOffsets[4][3] = {{30, 0, 0}, {-30, 0, 0}, {0, 30, 20}, {0, -30, -20}};
    SyntheticBars bars;
    std::vector<double> ends;
    for (const auto& centre : centres) {
        for (const auto& direction : directions) {
            const double norm = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                          direction[2] * direction[2]);
            // The two ends of a bar are stored one after the other, as columns 2i and 2i + 1. A
            // bar along z centred at 3500 runs from 2750 to 4250.
            for (double side : {-0.5, 0.5}) {
                VectorArray leds(4, 1.0);
                double mean[3] = {0, 0, 0};
                for (int k = 0; k < 4; ++k) {
                    double p[3];
                    for (int a = 0; a < 3; ++a) {
                        p[a] = centre[a] + side * kBarLength * direction[a] / norm + ledOffsets[k][a];
                    }
                    // Each LED is disturbed on its own and the mean taken afterwards, so the end
                    // carries the camera error just as its LEDs do.
                    Distort(cameraError, p[0], p[1], p[2]);
                    for (int a = 0; a < 3; ++a) {
                        leds(a, k) = p[a];
                        mean[a] += p[a] / 4.0;
                    }
                }
                bars.ledSets.push_back(leds);
                ends.insert(ends.end(), mean, mean + 3);
            }
        }
    }
    const int count = static_cast<int>(ends.size() / 3);
    bars.pairs = VectorArray(count, 1.0);
    for (int k = 0; k < count; ++k) {
        for (int a = 0; a < 3; ++a) bars.pairs(a, k) = ends[static_cast<size_t>(3 * k + a)];
    }
    return bars;
}

struct RecoveryCase {
    const char* name;
    std::string parameters;
    std::array<double, 10> cameraError;
};

class SolveCorrectionsTest : public testing::TestWithParam<RecoveryCase> {};

// The linearised solve recovers a known camera error to within 2 % of each
// amplitude (the terms it neglects are of second order, about 1e-4 of the
// error) and leaves every amplitude it was not asked for at 0.
TEST_P(SolveCorrectionsTest, RecoversKnownCameraError)
{
    const RecoveryCase& c = GetParam();
    const SyntheticBars bars = MeasureBars(c.cameraError);
    std::vector<int> indices;
    ASSERT_TRUE(ParseIndexList(c.parameters, indices));
    std::array<double, 10> amplitudes;
    // Any amplitude the solve failed to reset would still show as 7.
    amplitudes.fill(7.0);
    CorrectionStatistics statistics;
    EXPECT_TRUE(SolveCorrections(bars.pairs, bars.ledSets, kBarLength, indices, 0.001, amplitudes, statistics, kH,
                                 kTgAlfa0));
    for (size_t j = 0; j < 10; ++j) {
        SCOPED_TRACE(j);
        // For an error of 2e-5 the margin is 4e-7; for an error of 0 the relative part vanishes
        // and only 1e-12 remains.
        EXPECT_NEAR(amplitudes[j], c.cameraError[j], 0.02 * std::fabs(c.cameraError[j]) + 1e-12);
    }
    double largestDeviation = 0.0;
    for (double deviation : statistics.deviations) largestDeviation = std::max(largestDeviation, std::fabs(deviation));
    EXPECT_GT(largestDeviation, 0.05);            // the error was visible in the lengths
    EXPECT_LT(statistics.rms, 0.01 * largestDeviation);
    EXPECT_EQ(statistics.lengths.size(), bars.ledSets.size() / 2);
}

// The parameters must name every amplitude with an error other than 0, since the others come back
// as 0: "1,2,3,5,9" covers p0, p1, p2, p4 and p8.
INSTANTIATE_TEST_SUITE_P(
    Errors, SolveCorrectionsTest,
    testing::Values(RecoveryCase{"OffsetOfAOnly", "1", {2e-5, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                    RecoveryCase{"FullCompensation", "1,2,3,5,9",
                                 {2e-5, -1e-5, 1.5e-5, 0, 2e-4, 0, 0, 0, -1.5e-4, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each row spoils one argument of an otherwise solvable call. The bars carry no camera error and
// the limit is a wide 1 mm, so a refusal cannot come from the rms.
TEST(SolveCorrections, RefusesWhatItCannotSolve)
{
    const SyntheticBars bars = MeasureBars({});
    std::array<double, 10> amplitudes;
    CorrectionStatistics statistics;
    struct Refusal {
        const char* name;
        std::vector<int> indices;
        std::vector<VectorArray> ledSets;
        double h;
    };
    const Refusal refusals[] = {
        {"NoIndex", {}, bars.ledSets, kH},
        {"IndexOutside", {10}, bars.ledSets, kH},
        {"TooFewLedSets", {0}, {bars.ledSets[0]}, kH},
        {"NegativeH", {0}, bars.ledSets, -1.0},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        amplitudes.fill(1.0);
        EXPECT_FALSE(SolveCorrections(bars.pairs, refusal.ledSets, kBarLength, refusal.indices, 1.0, amplitudes,
                                      statistics, refusal.h, kTgAlfa0));
        for (double amplitude : amplitudes) EXPECT_EQ(amplitude, 0.0);
    }
}

}  // namespace
