// The computations of set-up creation on their own: LED roles and numbers,
// the camera timing with figures worked out by hand, and the model of a
// dynamic reference.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_data/CDynRefConfiguration.h"
#include "core/testsupport/ThreadErrors.h"
#include "math/VectorArray.h"
#include "settings/ZZ740CycleSettings.h"
#include "worker/SetupCreation.h"
#include "worker/SetupCreationSteps.h"

namespace {

// Wraps the list in a function call, because the commas of a bare braced list would split a gtest
// macro's arguments.
std::vector<uint32_t> RoleFlags(std::initializer_list<uint32_t> flags)
{
    return std::vector<uint32_t>(flags);
}

// Covers three rules of the marking calls: roles add up, a shorter range does not shrink the
// group, and out-of-range input is ignored or clipped.
TEST(LedRoleTable, MarksCountLedsFromTheFirstAndKeepsLongerGroups)
{
    LedRoleTable table;
    table.MarkLedsFlag1(0, 9, 0);
    EXPECT_EQ(table.Group(0), std::vector<uint32_t>(9, kLedRoleAerotip));
    // Count 2 from first 1 touches entries 1 and 2; entry 1 then holds 1 | 32 = 33.
    table.MarkLedsFlag32(0, 2, 1);
    EXPECT_EQ(table.Group(0)[1], kLedRoleAerotip | kLedRoleUserProbe);
    EXPECT_EQ(table.Group(0).size(), 9u);
    // Passes by not failing: the group check has to stop the call before the array is indexed.
    table.MarkLedsFlag64(5, 3, 0);   // no such input
    // 100000 is cut to 65535 entries instead of being allocated in full.
    table.MarkLedsFlag2(1, 100000, 0);
    EXPECT_EQ(table.Group(1).size(), static_cast<size_t>(kMaxLedsPerInput));
}

// One call of MarkDynRefLeds with its return value and the whole of input 3 afterwards, so a wrong
// length fails as well as a wrong role.
struct DynRefMarkCase {
    const char* name;
    int partial;
    bool walkAround;
    int expectedPoints;
    std::vector<uint32_t> expectedGroup3;
};

class MarkDynRefLedsTest : public testing::TestWithParam<DynRefMarkCase> {};

TEST_P(MarkDynRefLedsTest, MarksTheReferenceOnInputThree)
{
    const DynRefMarkCase& c = GetParam();
    CDynRefConfiguration configuration;
    // The partial also selects the marker counts: 4, 4 and 3 (11 LEDs) for the case that marks up
    // to the highest activated reference, 4, 5 and 6 for a single one.
    if (c.partial == -1) {
        configuration.SetNumberOfMarkersDynRef1(4);
        configuration.SetNumberOfMarkersDynRef2(4);
        configuration.SetNumberOfMarkersDynRef3(3);
        configuration.SetDynRef2Activated(true);
        configuration.SetDynRef3Activated(true);
    } else {
        configuration.SetNumberOfMarkersDynRef1(4);
        configuration.SetNumberOfMarkersDynRef2(5);
        configuration.SetNumberOfMarkersDynRef3(6);
    }
    LedRoleTable table;
    table.MarkInputLeds(0, 0, 4, 0);   // LEDs 0-3 of input 3 carry an image-mode role already
    // With both roles on LEDs 0 to 3 beforehand, the test can see that clearing removes the
    // reference role and leaves the image-mode one.
    table.SetFlags(kDynamicReferenceInput, 0, 4, kLedRoleDynamicReference);
    EXPECT_EQ(table.MarkDynRefLeds(configuration, c.partial, c.walkAround), c.expectedPoints);
    EXPECT_EQ(table.Group(kDynamicReferenceInput), c.expectedGroup3);
}

constexpr uint32_t kDynRefRole = kLedRoleDynamicReference;
constexpr uint32_t kImageRole = kLedRoleImageMode;

// The single partial 1 expects 4 + 5 = 9 entries, not 15, since the third reference is not
// counted. The points are 11 / 3 and 9 / 3, both 3.
INSTANTIATE_TEST_SUITE_P(
    Configurations, MarkDynRefLedsTest,
    testing::Values(
        DynRefMarkCase{"AllUpToTheHighestActivated", -1, false, 3, RoleFlags({kImageRole | kDynRefRole, kImageRole | kDynRefRole, kImageRole | kDynRefRole, kImageRole | kDynRefRole, kDynRefRole, kDynRefRole, kDynRefRole, kDynRefRole, kDynRefRole, kDynRefRole, kDynRefRole})},
        DynRefMarkCase{"WalkAroundTriplesTheLeds", -1, true, 3,
                       [] {
                           // 33 is three times the 11 markers, while the expected points stay at 3
                           // because they are taken before the tripling.
                           std::vector<uint32_t> g(33, kDynRefRole);
                           // The image-mode roles were set on four LEDs before the call and are
                           // not tripled with the reference.
                           for (int j = 0; j < 4; ++j) g[static_cast<size_t>(j)] |= kImageRole;
                           return g;
                       }()},
        DynRefMarkCase{"OnePartialClearsBelowIt", 1, false, 3, RoleFlags({kImageRole, kImageRole, kImageRole, kImageRole, kDynRefRole, kDynRefRole, kDynRefRole, kDynRefRole, kDynRefRole})}),
    [](const auto& info) { return std::string(info.param.name); });

// Input 0 serves as the control: its reference role must survive the conversion.
TEST(LedRoleTable, ConvertsReferenceLedsToImageLedsOnInputsOneToFour)
{
    LedRoleTable table;
    table.MarkLedsFlag1(0, 2, 0);
    table.SetFlags(0, 0, 1, kDynRefRole);
    // These two LEDs have no reference role, so their image-mode role goes without a replacement
    // and leaves 0.
    table.MarkInputLeds(2, 0, 0, 0);
    table.MarkLedsFlag32(3, 3, 0);
    // Marks only LEDs 1 and 2, so LED 0 shows that a user probe role alone passes through
    // unchanged.
    table.SetFlags(3, 1, 2, kDynRefRole);
    table.ConvertDynRefFlags();
    EXPECT_EQ(table.Group(0), RoleFlags({kLedRoleAerotip | kDynRefRole, kLedRoleAerotip}));
    EXPECT_EQ(table.Group(1), RoleFlags({0, 0}));
    EXPECT_EQ(table.Group(3), RoleFlags({kLedRoleUserProbe, kLedRoleUserProbe | kImageRole, kLedRoleUserProbe | kImageRole}));
}

// Checks the numbering across inputs, then both sides of the limits for the Aerotip and Veliq
// lists.
TEST(LedNumberLists, NumbersRolesAfterTheInputsBefore)
{
    LedRoleTable table;
    table.MarkLedsFlag1(0, 8, 0);
    table.MarkLedsFlag32(2, 3, 1);      // input 2: LEDs 1-3 of a pulse count of 4
    table.MarkLedsFlag64(3, 2, 0);      // input 3: 2 entries, but 5 pulses: no numbers
    table.MarkInputLeds(0, 0, 0, 2);    // input 4
    // The offsets before the inputs are 0, 8, 8, 12 and 17. Positions 2 to 4 of input 2 become 10
    // to 12, and the two LEDs of input 4 become 18 and 19 even though input 3 yields no numbers.
    const LedNumberLists lists = BuildLedNumberLists(table, LedPulses{8, 0, 4, 5, 2});
    EXPECT_TRUE(lists.aerotip.empty());   // fewer than 9 pulses
    EXPECT_EQ(lists.userProbe, (std::vector<int32_t>{10, 11, 12}));
    EXPECT_TRUE(lists.referenceBar.empty());
    EXPECT_EQ(lists.imageMode, (std::vector<int32_t>{18, 19}));

    // The ninth LED lifts input 0 to the smallest pulse count that yields an Aerotip list.
    table.MarkLedsFlag1(0, 9, 0);
    table.MarkLedsFlag2(1, 9, 0);
    EXPECT_EQ(BuildLedNumberLists(table, LedPulses{9, 0, 0, 0, 0}).aerotip.size(), 9u);
    // Follows an Aerotip list of 9 numbers, so the first Veliq number is 10.
    EXPECT_EQ(BuildVeliqLedNumbers(table, 9, 9).front(), 10);
    // One LED more than the group's 9 entries empties the whole list instead of cutting it to 9.
    EXPECT_TRUE(BuildVeliqLedNumbers(table, 10, 9).empty());
}

// The three periods are compared only when expected is 0, so the refused cases fill them with 0.
// An empty maxLeds skips the search in the error text.
struct CameraTimingCase {
    const char* name;
    int probeType;
    int markers;
    uint8_t measureMode;
    int32_t frequency;
    int32_t externalPeriod;
    int expected;
    uint32_t cycle, exposure, active;
    std::string maxLeds;   // for 96930
};

class CameraTimingTest : public testing::TestWithParam<CameraTimingCase> {};

// Runs both timing functions in their required order, with the same settings object passed through
// both.
TEST_P(CameraTimingTest, SizesTheCycleForTheProbe)
{
    const CameraTimingCase& c = GetParam();
    LedRoleTable table;
    // A probe type without LEDs of its own strobes a user probe's three.
    if (c.probeType > 3) table.MarkLedsFlag32(2, 3, 0);
    CameraTimingInput input;
    input.probeType = c.probeType;
    input.probeMarkerCount = c.markers;
    input.measurementFrequency = c.frequency;
    // Ten markers set the shortest period to 10 x 292 + 122 = 3042 us in mode 0, well below the
    // 10000 us of the 100 Hz cases.
    input.optimizeNbrMarkers = 10;
    input.externalTriggerCyclePeriod_us = c.externalPeriod;
    ZZ740CycleSettings probeCycle;
    probeCycle.SetMeasureMode(c.measureMode);
    const ZZ740CycleSettings scanningCycle;   // measure mode 4: mode 0
    CameraTiming timing;
    // An assertion that stops the test, since the second function would otherwise work from an
    // unfinished timing.
    ASSERT_EQ(ComputeLedPulses(table, input, probeCycle, scanningCycle, timing), 0);
    EXPECT_EQ(ComputeCyclePeriod(input, timing, probeCycle), c.expected);
    if (c.expected == 0) {
        EXPECT_EQ(probeCycle.GetCyclePeriod(), c.cycle);
        EXPECT_EQ(probeCycle.GetExposurePeriod(), c.exposure);
        EXPECT_EQ(probeCycle.GetExposureActiveInterval(), c.active);
    } else {
        EXPECT_EQ(RootCode(), c.expected);
    }
    if (!c.maxLeds.empty()) {
        // The text names the parameter without the leading dollar sign that the code passes.
        EXPECT_NE(GetThreadErrorHandler()->GetRootErrorText().find("MaxNumberOfLeds=\"" + c.maxLeds + "\""),
                  std::string::npos)
            << GetThreadErrorHandler()->GetRootErrorText();
    }
}

// Cycle = (290 + 2) x LEDs (x 2 in mode 1) + 122 us, at least 1000; the slot
// of a period is (period - 122) / slots - 2, the exposure the slot less 50
// (at most 12 % of the period), the exposure period dead time + exposure.
INSTANTIATE_TEST_SUITE_P(
    Figures, CameraTimingTest,
    testing::Values(
        // 1000000 / 100 = 10000 us, above the 3042 us of 10 LEDs; slot 1095.
        CameraTimingCase{"FrequencyGivesThePeriod", 0, 9, 4, 100, 0, 0, 10000, 1095, 995, ""},
        CameraTimingCase{"ZeroFrequencyIsRefused", 0, 9, 4, 0, 0, VORNWORKER_CREATEXML_INVALIDMEASUREMENTFREQUENCY, 0, 0, 0, ""},
        CameraTimingCase{"NegativeFrequencyIsRefused", 0, 9, 4, -5, 0, VORNWORKER_CREATEXML_INVALIDMEASUREMENTFREQUENCY, 0, 0,
                   0, ""},
        // 40 LEDs need 11802 us; 33 x 292 + 122 = 9758 fits 10000, 34 does not.
        CameraTimingCase{"TooManyLedsNamesTheLargestThatFits", 0, 40, 4, 100, 0, VORNWORKER_CREATEXML_TOOMANYLEDSDEFINED, 0,
                   0, 0, "33"},
        // Mode 1 doubles every slot: 16 x 584 + 122 = 9466 fits, 17 does not.
        CameraTimingCase{"DoubleSlotsHalveTheLeds", 0, 20, 5, 100, 0, VORNWORKER_CREATEXML_TOOMANYLEDSDEFINED, 0, 0, 0,
                   "16"},
        // The external period 1000 is below the 9 LEDs' scanning cycle of 2750 us.
        CameraTimingCase{"ExternalVeliqTakesTheScanningCycle", 1, 9, 4, 100, 1000, 0, 2750, 290, 240, ""},
        CameraTimingCase{"UnknownProbeTypeIsRefused", 4, 9, 4, 100, 0, VORNWORKER_CREATEXML_ILLEGAL_ACTIVEPROBE, 0, 0, 0,
                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

// One timing object serves both calls, so the second also shows that the LED total is started
// afresh.
TEST(CameraTiming, NoLedsAreRefusedAndTheScanningFiguresComeFirst)
{
    LedRoleTable table;
    CameraTimingInput input;
    input.probeType = 0;
    input.probeMarkerCount = 9;
    ZZ740CycleSettings probeCycle;
    CameraTiming timing;
    ASSERT_EQ(ComputeLedPulses(table, input, probeCycle, ZZ740CycleSettings(), timing), 0);
    // A probe of 9 LEDs alone: the scanning cycle is sized for 40 Veliq LEDs.
    EXPECT_EQ(timing.scanningLeds, 40u);
    // 40 x 292 + 122 = 11802.
    EXPECT_EQ(timing.scanningCycle, 11802);
    // The overhead adds 100 us to the period before it becomes a rate, here about 84.02 Hz.
    EXPECT_DOUBLE_EQ(timing.maxScanningRateHz, 1000000.0 / 11902.0);
    EXPECT_EQ(probeCycle.GetPulsesToSendToStroberPort(0), 9);

    // With this type neither input 0 nor input 1 gets pulses, and the empty table gives none for
    // the others, so the total is 0.
    input.probeType = -1;
    EXPECT_EQ(ComputeLedPulses(table, input, probeCycle, ZZ740CycleSettings(), timing),
              VORNWORKER_CREATEXML_NOLEDSDEFINED);
}

// Internal triggering must take the period from the request and the exposure from the stored
// settings.
TEST(CameraTiming, InternallyTriggeredVeliqKeepsItsExposureAndDropsTheExternalSample)
{
    LedRoleTable table;
    CameraTimingInput input;
    input.probeType = 1;
    input.probeMarkerCount = 9;
    input.internalTriggering = true;
    // Above the 9 x 292 + 122 = 2750 us that the LEDs need, so the fit check passes.
    input.internalTriggerCyclePeriod_us = 5000;
    ZZ740CycleSettings probeCycle;
    probeCycle.SetMeasureMode(4 | 8);
    // By the slot rule above, 5000 us over 9 LEDs would give 540, so a 700 at the end can only be
    // the stored value.
    probeCycle.SetExposurePeriod(700);
    probeCycle.SetExposureActiveInterval(600);
    CameraTiming timing;
    ASSERT_EQ(ComputeLedPulses(table, input, probeCycle, ZZ740CycleSettings(), timing), 0);
    ASSERT_EQ(ComputeCyclePeriod(input, timing, probeCycle), 0);
    EXPECT_EQ(probeCycle.GetCyclePeriod(), 5000u);
    EXPECT_EQ(probeCycle.GetExposurePeriod(), 700u);
    EXPECT_EQ(probeCycle.GetExposureActiveInterval(), 600u);
    // Of 4 | 8 only the external-sample bit 8 may go.
    EXPECT_EQ(probeCycle.GetMeasureMode(), 4);
}

// Puts base + j in the first row, so a copied column tells which array and which position it came
// from.
VectorArray ReferencePoints(int count, double base)
{
    VectorArray points(count, 1.0);
    for (int j = 0; j < count; ++j) points(0, j) = base + j;
    return points;
}

// Bases 100 and 0 keep the two sources apart in the finished model.
TEST(DynamicReferenceModel, WalkAroundTakesPositionsThenInitialPoints)
{
    VectorArray model;
    ASSERT_TRUE(BuildDynamicReferenceModel(true, ReferencePoints(4, 100), ReferencePoints(12, 0), 0, 12, model));
    // Four columns per initial point: 12 positions followed by 4 initial points.
    ASSERT_EQ(model.GetCount(), 16);
    for (int j = 0; j < 12; ++j) EXPECT_EQ(model(0, j), j);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(model(0, 12 + j), 100 + j);
    // Six LEDs are refused because a walk-around reference needs more than 8.
    EXPECT_FALSE(BuildDynamicReferenceModel(true, ReferencePoints(4, 100), ReferencePoints(6, 0), 0, 6, model));
}

TEST(DynamicReferenceModel, PointsNeedThreeInitialPointsAndOnePerLed)
{
    VectorArray model;
    // Two initial points are too few, whatever the LED count.
    EXPECT_FALSE(BuildDynamicReferenceModel(false, ReferencePoints(2, 0), VectorArray(), 0, 3, model));
    // The positions may be empty here because only the walk-around branch reads them. Starting at
    // marker 1, three LEDs take columns 1 to 3 of the five points, so the values run from 1 to 3.
    ASSERT_TRUE(BuildDynamicReferenceModel(false, ReferencePoints(5, 0), VectorArray(), 1, 3, model));
    EXPECT_EQ(model.GetCount(), 3);
    EXPECT_EQ(model(0, 0), 1.0);
    EXPECT_EQ(model(0, 2), 3.0);
}

}  // namespace
