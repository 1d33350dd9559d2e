/*
 * Checks the reference procedure from outside, in two groups. The free functions for LED pair,
 * visit order and zone tolerance run through tables of inputs and need no setup. The other tests
 * build a COxdUtility on an OxdProcedureBench, which supplies the owner, the window port and the
 * settings, TPC and bar files, and call Init before anything else on it. What the procedure did is
 * then read from return codes, the thread's error list, the snapshot published to the window, or
 * the settings file left behind once its destructor has run.
 */
#include "app/shell/COxdUtility.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/testsupport/OxdProcedureBench.h"
#include "core/testsupport/ThreadErrors.h"
#include "math/Frame.h"

using namespace std::chrono_literals;

namespace {

TEST(COxdUtility, PairOfATargetFollowsItsId)
{
    struct Case {
        const char* id;
        int pair;
    };
    // "DX3" holds both letters and gives 0, so X is looked for before D. The search covers the
    // whole ID ("TopD" gives 1) and respects case, so "x1", "d7" and the empty ID all fall through
    // to 2.
    const Case cases[] = {{"X1", 0}, {"DX3", 0}, {"D2", 1}, {"TopD", 1}, {"Z1", 2}, {"x1", 2}, {"d7", 2}, {"", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(GetOxdPairOfTarget(c.id), c.pair);
    }
}

TEST(COxdUtility, VisitOrderTakesAShorterRepeatListAsItIs)
{
    struct Case {
        const char* name;
        std::vector<int> repeat;
        size_t targets;
        std::vector<int> order;
    };
    // A list exactly as long as the targets counts as a full pass: {2, 2, 0} for three targets is
    // ignored and gives 0, 1, 2. A longer one is used but cut, so {2, 1, 0, 1} loses its fourth
    // entry. Duplicates stay, and such a target is visited twice.
    const Case cases[] = {
        {"EmptyList", {}, 3, {0, 1, 2}},
        {"AsLongAsTheTargets", {2, 2, 0}, 3, {0, 1, 2}},
        {"Shorter", {2, 0}, 3, {2, 0}},
        {"DuplicatesKept", {1, 1}, 3, {1, 1}},
        {"LongerCut", {2, 1, 0, 1}, 3, {2, 1, 0}},
        {"NoTargets", {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetOxdVisitOrder(c.repeat, c.targets), c.order);
    }
}

TEST(COxdUtility, ZoneToleranceByDepth)
{
    const DovanZoneTolerances zones;   // (90, 10), (90, 25), (190, 25)
    struct Case {
        double z, nominal, tolerance;
    };
    // The negative depths show that the distance from zero picks the zone, not the sign. At 3000
    // the length term changes from 10 to 25: (90 + 25 x 1.5) x 0.001 = 0.1275. At -5000.1 the base
    // rises as well: (190 + 25 x 1.0) x 0.001 = 0.215. A nominal length of 0 leaves the base
    // alone, 0.09.
    const Case cases[] = {
        {2999.9, 1500.0, 0.105},   // (90 + 10 x 1.5) x 0.001
        {-2999.9, 1500.0, 0.105},
        {3000.0, 1500.0, 0.1275},  // zone 2 from 3000 on
        {5000.0, 1000.0, 0.115},   // still zone 2
        {-5000.1, 1000.0, 0.215},  // zone 3
        {0.0, 0.0, 0.09},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        EXPECT_NEAR(GetOxdZoneTolerance(zones, c.z, c.nominal), c.tolerance, 1e-12);
    }
}

// A measurement of the bar: its X LEDs around centre along axis x, the pose
// with the bar's y axis (where its LEDs face) as given.
ZAutoDovanData BarMeasurement(const Vector& centre, const Vector& x, const Vector& y, int poseStatus = 0,
                              int ledStatus = 0)
{
    ZAutoDovanData data;
    // The third axis is the cross product x × y, which keeps the frame right-handed for
    // perpendicular unit inputs. Its fourth component is 0 because it is a direction; the LED
    // points below carry 1.
    const Vector z(x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0], 0.0);
    data.m_barValue.SetValue(Frame(x, y, z, centre));
    data.m_barValue.SetStatus(poseStatus);
    for (int led = 0; led < 6; ++led) {
        // Even LEDs sit 750 before the centre and odd ones 750 after it, so the two LEDs of a pair
        // are 1500 apart and their midpoint is the centre.
        const double side = led % 2 == 0 ? -750.0 : 750.0;
        data.m_ledValues[led].SetValue(
            Vector(centre[0] + side * x[0], centre[1] + side * x[1], centre[2] + side * x[2], 1.0));
        // LEDs 2 to 5 start at 7, a value that differs from the 0 expected later for LED 4. The
        // test therefore notices if CheckTargetPosition leaves their status alone.
        data.m_ledValues[led].SetStatus(led < 2 ? ledStatus : 7);
    }
    return data;
}

TEST(COxdUtility, CheckTargetPositionAcceptsOnlyAWellPlacedBar)
{
    OxdProcedureBench bench;
    COxdUtility procedure(bench.ProcedureOptions());
    int action = kOxdActionAcquire;
    // Target 0 and its tolerances exist only after a successful Init, so the cases below would
    // mean nothing without it.
    ASSERT_EQ(procedure.Init(&action), 0);
    cAcquisitionWindowProxy& proxy = *procedure.GetProxy();

    const Vector centre(0.0, 0.0, 2000.0, 1.0);   // target 0, "X1", axis (1, 0, 0)
    const Vector alongX(1.0, 0.0, 0.0, 0.0);
    const Vector up(0.0, 0.0, 1.0, 0.0);          // the LEDs face the camera (+z)
    const double tilt = 30.0 * std::numbers::pi / 180.0;
    struct Case {
        const char* name;
        ZAutoDovanData data;
        int answer;
        int toleranceBits;
        int validityBits;
        int pairStatus;   // of the measured LEDs afterwards
    };
    // Each refused placement clears one tolerance bit: the centre 1 (7 becomes 6), the axis 2 (7
    // becomes 5), the facing direction 4 (7 becomes 3). An offset of exactly 150 is already
    // refused, while 399 in depth still passes. A bar turned end to end is accepted, so the axis
    // counts without its sign. The last two cases have all bits set and are refused for the status
    // of the pose or of an LED alone.
    const Case cases[] = {
        {"Accepted", BarMeasurement(centre, alongX, up), 0, 7, 3, 0},
        {"PointingTheOtherWay", BarMeasurement(centre, Vector(-1.0, 0.0, 0.0, 0.0), up), 0, 7, 3, 0},
        {"CentreOffByTheToleranceExactly", BarMeasurement(Vector(150.0, 0.0, 2000.0, 1.0), alongX, up), -1, 6, 3, 0},
        {"DepthOffWithinTolerance", BarMeasurement(Vector(0.0, 0.0, 2399.0, 1.0), alongX, up), 0, 7, 3, 0},
        {"AxisTilted", BarMeasurement(centre, Vector(std::cos(tilt), std::sin(tilt), 0.0, 0.0), up), -1, 5, 3, 0},
        {"FacingAway", BarMeasurement(centre, alongX, Vector(0.0, 0.0, -1.0, 0.0)), -1, 3, 3, 20},
        {"PoseUnusable", BarMeasurement(centre, alongX, up, 280), -1, 0, 0, 20},
        {"PoseDoubtful", BarMeasurement(centre, alongX, up, 100), -1, 7, 3, 0},
        {"LedUnseen", BarMeasurement(centre, alongX, up, 0, 22222), -1, 7, 3, 22222},
    };
    // Taken by value, because CheckTargetPosition rewrites the LED statuses in the measurement and
    // the table is const.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        // This call must come before the publishing below: it hands the deviation to the proxy,
        // and the snapshot carries what was handed over last.
        EXPECT_EQ(procedure.CheckTargetPosition(c.data, 0), c.answer);
        proxy.SetAtTarget(false);
        proxy.SetSampleCounter(0);
        // Publishing and taking are asserted, since a snapshot that was never filled would make
        // the bit comparisons meaningless.
        ASSERT_TRUE(proxy.UpdateAcquisitionProgress(c.data));
        AcquisitionSnapshot shown;
        ASSERT_TRUE(proxy.TakePublished(shown));
        EXPECT_EQ(shown.deviation.toleranceBits, c.toleranceBits);
        EXPECT_EQ(shown.deviation.validityBits, c.validityBits);
        // An unusable pose or a bar facing away marks the measured pair with 20, although its LEDs
        // came in with 0. An LED that came in with 22222 keeps that status.
        EXPECT_EQ(c.data.m_ledValues[0].GetStatus(), c.pairStatus);
        EXPECT_EQ(c.data.m_ledValues[1].GetStatus(), c.pairStatus);
        EXPECT_EQ(c.data.m_ledValues[4].GetStatus(), 0);   // the other LEDs show as seen
    }
}

TEST(COxdUtility, InitFailsWithoutTheReferenceSettingsAndLeavesTheFileAbsent)
{
    OxdProcedureBench bench;
    ASSERT_EQ(std::remove(bench.settingsPath.c_str()), 0);
    {
        // The inner block ends the procedure before the file is looked for. Its destructor writes
        // the orientation back only when Init loaded the settings; without that condition it would
        // create a new file here.
        COxdUtility procedure(bench.ProcedureOptions());
        int action = kOxdActionAcquire;
        EXPECT_EQ(procedure.Init(&action), VORNOXDUTILITY_CANNOT_LOAD_DOVANSETTINGS);
        EXPECT_EQ(RootCode(), VORNOXDUTILITY_CANNOT_LOAD_DOVANSETTINGS);
    }
    EXPECT_FALSE(std::filesystem::exists(bench.settingsPath));
}

TEST(COxdUtility, WritesBackOnlyTheOrientationTheUserChose)
{
    OxdProcedureBench bench;
    {
        COxdUtility procedure(bench.ProcedureOptions());
        int action = kOxdActionAcquire;
        ASSERT_EQ(procedure.Init(&action), 0);
        EXPECT_EQ(bench.owner.copies, 1);   // its own copy of the program's settings
        // The callback runs on the window thread, as in the program, and stores 3 in the atomic
        // orientation. Nothing reaches the file until the procedure is destroyed.
        bench.port.RunOnWindowThread([&] { bench.port.window->rotate(3); });
        // The reference-check page stores a new nominal length meanwhile.
        bench.WriteReferenceSettings(0, 1234.0);
    }
    // The file must hold both changes: the orientation 3 from the callback and the length 1234.0
    // stored after Init had loaded its copy. Writing that whole copy back would bring the old
    // length in again, so the destructor may change the orientation alone.
    DovanSettings stored;
    ZArchiveXML archive(bench.settingsPath);
    ASSERT_EQ(archive.Open(true), 0);
    ASSERT_EQ(stored.ReadObject(archive), 0);
    EXPECT_EQ(stored.m_cameraOrientation, 3);
    EXPECT_EQ(stored.m_nominalLength, 1234.0);
}

TEST(COxdUtility, InitRefusesWhatItCannotWorkWith)
{
    struct Case {
        const char* name;
        std::function<void(OxdProcedureBench&, COxdUtility::Options&)> arrange;
        int code;
    };
    // Builds an arrangement that makes serial the one selected camera and gives it a TPC file of
    // its own. The file has to be found, otherwise Init would stop at the TPC step and not get as
    // far as the target positions. The lambda keeps the bare pointer, which holds because the
    // callers pass string literals.
    const auto camera = [](const char* serial) {
        return [serial](OxdProcedureBench& bench, COxdUtility::Options&) {
            ZCameraSpecificSettings selected;
            selected.SetCameraSerialNumber(serial);
            bench.owner.settings.GetCameraSetup()->RemoveAllCameras();
            bench.owner.settings.GetCameraSetup()->SetCameraSpecificSettings(selected);
            // Moved, not copied: "Z740*.tpc" would also find the bench camera's file.
            std::filesystem::rename(bench.tpcPath, bench.calibFolder + "/" + serial + "_1.tpc");
        };
    };
    const Case cases[] = {
        {"NoApplicationSettings", [](OxdProcedureBench&, COxdUtility::Options& o) { o.fileLocations.reset(); },
         VORNOXDUTILITY_INIT_CAN_NOT_REACH_APP_SETTINGS},
        {"NoCameraSelected", [](OxdProcedureBench& b, COxdUtility::Options&) {
             b.owner.settings.GetCameraSetup()->RemoveAllCameras();
         }, VORNOXDUTILITY_INIT_EMPTY_CAMERA_SERIAL},
        {"NoTpcFile", [](OxdProcedureBench& b, COxdUtility::Options&) { std::filesystem::remove(b.tpcPath); },
         VORNOXDUTILITY_INIT_CAN_NOT_RETRIEVE_TPC_FILE},
        {"UnreadableTpcFile", [](OxdProcedureBench& b, COxdUtility::Options&) { WriteWholeFile(b.tpcPath, "x"); },
         VORNOXDUTILITY_INIT_CAN_NOT_READ_TPC_PARAMS},
        {"NoCameraGeometry", [](OxdProcedureBench& b, COxdUtility::Options&) { b.owner.geometryValid = false; },
         VORNOXDUTILITY_INIT_INVALID_CAMERA_GEOMETRY},
        {"CameraInNoRange", camera("Z740-5000"), VORNOXDUTILITY_INIT_CAN_NOT_READ_TARGET_POSITIONS},
        {"CameraWithoutNumber", camera("Z740"), VORNOXDUTILITY_INIT_CAN_NOT_READ_TARGET_POSITIONS},
        {"NoBarSerial", [](OxdProcedureBench& b, COxdUtility::Options&) {
             b.owner.settings.GetAutoDovanBar()->SetSerialNumber("");
         }, VORNOXDUTILITY_INIT_EMPTY_EZQ_SERIAL},
        {"BarFileOfBlankSerial", [](OxdProcedureBench& b, COxdUtility::Options&) { b.WriteBar(" "); },
         VORNOXDUTILITY_INIT_CAN_NOT_LOAD_EZQ_MODEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh bench for each case, because the arrangements delete, rename or overwrite its
        // files and change the owner's settings.
        OxdProcedureBench bench;
        COxdUtility::Options options = bench.ProcedureOptions();
        // The arrangement works on the options as well as on the bench, so it has to run before
        // the procedure is constructed from them.
        c.arrange(bench, options);
        COxdUtility procedure(options);
        int action = kOxdActionAcquire;
        EXPECT_EQ(procedure.Init(&action), c.code);
        EXPECT_EQ(RootCode(), c.code);
        // A failed Init leaves the action at acquire. A caller must therefore test the return
        // value first; the action alone would tell it to go on.
        EXPECT_EQ(action, kOxdActionAcquire);
    }
}

TEST(COxdUtility, CalculateWithoutAcceptedSamplesFails)
{
    OxdProcedureBench bench;
    COxdUtility procedure(bench.ProcedureOptions());
    int action = kOxdActionAcquire;
    ASSERT_EQ(procedure.Init(&action), 0) << ErrorCodeList() << " " << GetThreadErrorHandler()->GetRootErrorText();
    std::vector<int> repeat;
    // Init succeeded but no target was measured, so Process has no accepted sample to identify
    // from and fails in its first step, before any result is shown or file written.
    EXPECT_EQ(procedure.Process(&action, &repeat), VORNOXDUTILITY_PROCESS_CALCULATE_FAILED);
    EXPECT_EQ(action, kOxdActionError);
    // Calculate raises its own code first and Process adds the second on top, so the sequence runs
    // from cause to consequence.
    EXPECT_EQ(ErrorCodeSequence(),
              (std::vector<int>{VORNOXDUTILITY_CALCULATE_QIDENTOXD_FAILED, VORNOXDUTILITY_PROCESS_CALCULATE_FAILED}));
}

}  // namespace
