// The worker's description of the connected hardware: the change bits each
// setter reports, the order and equality rules behind them, the active probe
// and camera, and the tip radius looked up in the probe's file.

#include "worker_boundary/VornWorkerHardwareConfiguration.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_data/VornAppSettings.h"
#include "core/testsupport/TempFolder.h"
#include "settings/ZUnifiedProbeModel.h"
#include "settings/ZUnifiedProbeModelArchive.h"

namespace {

// Port number, marker offset and marker count keep their zero defaults, so two records built with
// the same serial and tip count as equal for the setters, whatever class and address they are
// given. Without a tip argument the probe has tip 12, for which no radius is looked up.
ProbeRecord Probe(const std::string& serial, int32_t tip = kNoIdentifiedTip, int32_t probeClass = PROBECLASS_AEROTIP,
                  const std::string& ipAddress = "")
{
    ProbeRecord probe;
    probe.serialNumber = serial;
    probe.tipNumber = tip;
    probe.probeClass = probeClass;
    probe.ipAddress = ipAddress;
    return probe;
}

// Reduces a list to its serials so that its order can be compared with one expected vector; the
// other fields don't take part.
std::vector<std::string> Serials(const ProbeList& probes)
{
    std::vector<std::string> serials;
    for (const ProbeRecord& probe : probes) serials.push_back(probe.serialNumber);
    return serials;
}

// Application settings whose probe folder is a temporary folder of the
// test's own, with probe files written on demand.
struct ProbeFolder {
    // Constructed before the constructor body runs, so its path is ready when the settings are
    // pointed at it, and it lives as long as the settings that refer to it.
    TempFolder folder;
    VornAppSettings appSettings;

    ProbeFolder()
    {
        // The locations are edited in a local object, so the new search path reaches the settings
        // only through the SetFileLocations call that follows.
        VornAppFileLocations locations = appSettings.GetFileLocations();
        locations.SetOstrelSearchPath(folder.Path());
        appSettings.SetFileLocations(locations);
    }
    // A probe file with one Aerotip model per (tip, radius).
    void Write(const std::string& serial, const std::vector<std::pair<int, double>>& tips)
    {
        ZUnifiedProbeModelArchive file;
        file.SetVersion("1.0");
        file.SetProbeSerialNumber(serial);
        // Each pair becomes a model of its own, so one file can hold several tips: {{2, 1.25}, {3,
        // 2.5}} gives tip 2 the radius 1.25 and tip 3 the radius 2.5.
        for (const auto& [number, radius] : tips) {
            ZUnifiedAerotipModel tip;
            tip.SetTipNumber(number);
            tip.SetTipRadius(radius);
            file.AddProbeModel(tip);
        }
        // The file name must be the serial plus ".probe", because GetTipRadiusFromProbeFile builds
        // the same path. A failed assertion here returns from Write only; the calling test carries
        // on and then meets a missing radius.
        ASSERT_EQ(file.WriteToFile(folder.Path() + "/" + serial + ".probe"), 0);
    }
};

TEST(VornWorkerHardwareConfiguration, ADefaultInstanceKnowsNoHardware)
{
    const VornWorkerHardwareConfiguration hardware;
    const ProbeRecord active = hardware.GetActiveProbe();
    EXPECT_EQ(active.serialNumber, "");
    EXPECT_EQ(active.tipNumber, 12);
    // A default ProbeRecord has class -1, but the record returned without an active probe has
    // class 0. The class alone therefore doesn't tell whether an Aerotip probe is active; the
    // empty serial does.
    EXPECT_EQ(active.probeClass, PROBECLASS_AEROTIP);
    EXPECT_EQ(hardware.GetActiveProbeSerialNumberValue(), 0);
    // A null target is allowed: the result only answers whether the active camera has a geometry,
    // which is false here because there is no active camera.
    EXPECT_FALSE(hardware.GetActiveCameraGeometry(nullptr));
    EXPECT_EQ(hardware.GetActiveProbeTipRadius(), -1.0);
    EXPECT_EQ(hardware.GetActiveProbeTipNumber(), 12);
}

// Each step runs on the state the steps before it left, and reports the bits
// its setter set.
struct ChangeStep {
    // Shown by SCOPED_TRACE when a step fails, since all steps share the same expectation line.
    const char* what;
    // One signature serves all steps; the settings are passed to each, although only the steps
    // that touch Aerotip probes or the active probe use them.
    std::function<void(VornWorkerHardwareConfiguration&, HardwareChange&, const VornAppSettings&)> run;
    // The complete set, compared for equality, so an unexpected extra bit fails the step as well
    // as a missing one.
    HardwareChange expected;
};

// The order of the steps is part of the test. "active probe unplugged" reports 16 | 2 = 18 only
// because A-1 was made active shortly before; moving or removing a step changes what later ones
// must report.
TEST(VornWorkerHardwareConfiguration, EverySetterReportsWhatItChanged)
{
    // No probe file is written, so every radius lookup ends at -1.0. The active tip has no change
    // bit of its own either: going from tip 3 to tip 4 reports just the changed probe list, 16.
    ProbeFolder probes;
    using H = VornWorkerHardwareConfiguration;
    using S = const VornAppSettings&;
    // Used by the first two steps to show that equal content reports nothing. The lambdas hold it
    // by reference, so it has to outlive the steps; the setter takes its map by value and leaves
    // this one intact.
    const ConnectedCameraMap twoCameras{{"Z3Q-1", "left"}, {"Z3Q-2", "right"}};
    // A camera's display name counts in the comparison, so a rename reports 4 while the active
    // camera stays; dropping the active camera reports 4 | 1 = 5. Controllers are sorted before
    // they are compared, so the reversed list reports 0 and only the new address reports 8.
    // SetActiveProbe returns false for the Veliq probe that is already active, so false does not
    // always mean "not connected". The last rate differs by about 0.000001, far above the double's
    // epsilon, and its 256 also shows that the NaN before it was not stored.
    const std::vector<ChangeStep> steps = {
        {"cameras", [&](H& h, HardwareChange& c, S) { h.SetConnectedCameras(twoCameras, c); }, 4},
        {"same cameras again", [&](H& h, HardwareChange& c, S) { h.SetConnectedCameras(twoCameras, c); }, 0},
        {"active camera", [](H& h, HardwareChange& c, S) { EXPECT_TRUE(h.SetActiveCameraSerialNumber("Z3Q-2", c)); }, 1},
        {"same active camera", [](H& h, HardwareChange& c, S) { EXPECT_TRUE(h.SetActiveCameraSerialNumber("Z3Q-2", c)); }, 0},
        {"unconnected camera refused", [](H& h, HardwareChange& c, S) { EXPECT_FALSE(h.SetActiveCameraSerialNumber("X", c)); }, 0},
        {"renamed camera", [](H& h, HardwareChange& c, S) { h.SetConnectedCameras({{"Z3Q-1", "left"}, {"Z3Q-2", "top"}}, c); }, 4},
        {"active camera gone", [](H& h, HardwareChange& c, S) { h.SetConnectedCameras({{"Z3Q-1", "left"}}, c); }, 4 | 1},
        {"controllers", [](H& h, HardwareChange& c, S) { h.SetControllers({{"K1", "10.0.0.1", "Z3Q-1"}, {"K2", "10.0.0.2", "Z3Q-2"}}, c); }, 8},
        {"same controllers in another order", [](H& h, HardwareChange& c, S) { h.SetControllers({{"K2", "10.0.0.2", "Z3Q-2"}, {"K1", "10.0.0.1", "Z3Q-1"}}, c); }, 0},
        {"controller moved", [](H& h, HardwareChange& c, S) { h.SetControllers({{"K2", "10.0.0.9", "Z3Q-2"}, {"K1", "10.0.0.1", "Z3Q-1"}}, c); }, 8},
        {"geometry", [](H& h, HardwareChange& c, S) { h.SetCameraGeometry({{"Z3Q-1", {1.5, 0.25}}}, c); }, 64},
        {"same geometry", [](H& h, HardwareChange& c, S) { h.SetCameraGeometry({{"Z3Q-1", {1.5, 0.25}}}, c); }, 0},
        {"geometry lost", [](H& h, HardwareChange& c, S) { h.SetCameraGeometry({}, c); }, 64},
        {"Aerotip probes", [](H& h, HardwareChange& c, S s) { h.SetConnectedAerotipProbes({Probe("A-1", 3)}, c, s); }, 16},
        {"only address and class differ", [](H& h, HardwareChange& c, S s) { h.SetConnectedAerotipProbes({Probe("A-1", 3, PROBECLASS_VELIQ, "10.1.1.1")}, c, s); }, 0},
        {"tip changed", [](H& h, HardwareChange& c, S s) { h.SetConnectedAerotipProbes({Probe("A-1", 4)}, c, s); }, 16},
        {"Veliq probes", [](H& h, HardwareChange& c, S) { h.SetConnectedVeliqProbes({Probe("V-7", 12, PROBECLASS_VELIQ)}, c); }, 32},
        {"active Veliq probe", [](H& h, HardwareChange& c, S s) { EXPECT_TRUE(h.SetActiveProbe("V-7", c, s)); }, 2},
        {"active Veliq probe again", [](H& h, HardwareChange& c, S s) { EXPECT_FALSE(h.SetActiveProbe("V-7", c, s)); }, 0},
        {"unknown probe refused", [](H& h, HardwareChange& c, S s) { EXPECT_FALSE(h.SetActiveProbe("B-9", c, s)); }, 0},
        {"active Aerotip probe", [](H& h, HardwareChange& c, S s) { EXPECT_TRUE(h.SetActiveProbe("A-1", c, s)); }, 2},
        {"active Aerotip probe again", [](H& h, HardwareChange& c, S s) { EXPECT_TRUE(h.SetActiveProbe("A-1", c, s)); }, 0},
        {"active probe unplugged", [](H& h, HardwareChange& c, S s) { h.SetConnectedAerotipProbes({}, c, s); }, 16 | 2},
        {"LED count", [](H& h, HardwareChange& c, S) { h.SetTotalNumberOfLeds(24, c); }, 128},
        {"same LED count", [](H& h, HardwareChange& c, S) { h.SetTotalNumberOfLeds(24, c); }, 0},
        {"scanning rate", [](H& h, HardwareChange& c, S) { h.SetMaxScanningRateInHz(100.0, c); }, 256},
        {"same scanning rate", [](H& h, HardwareChange& c, S) { h.SetMaxScanningRateInHz(100.0, c); }, 0},
        {"scanning rate NaN", [](H& h, HardwareChange& c, S) { h.SetMaxScanningRateInHz(std::nan(""), c); }, 0},
        {"scanning rate a little higher", [](H& h, HardwareChange& c, S) { h.SetMaxScanningRateInHz(100.000001, c); }, 256},
    };
    // Made outside the loop so that every step sees what the earlier ones stored.
    VornWorkerHardwareConfiguration hardware;
    for (const ChangeStep& step : steps) {
        SCOPED_TRACE(step.what);
        // Setters only add bits, so each step needs a fresh set; otherwise the second step would
        // still show the 4 of the first.
        HardwareChange changes = 0;
        step.run(hardware, changes, probes.appSettings);
        EXPECT_EQ(changes, step.expected);
    }
    EXPECT_EQ(hardware.GetActiveCameraSerialNumber(), "");
    // V-7 is still connected at this point, yet unplugging A-1 left no active probe: a setter
    // clears the choice but never picks a replacement. That is left to SelectDefaultActiveProbe.
    EXPECT_EQ(hardware.GetActiveProbeSerialNumber(), "");
    EXPECT_EQ(hardware.GetMaxScanningRateInHz(), 100.000001);
}

TEST(VornWorkerHardwareConfiguration, ASetterNeverClearsABitOfTheCaller)
{
    VornWorkerHardwareConfiguration hardware;
    // Starts at 256 | 8 = 264. Setting an empty controller list on an empty one changes nothing,
    // and the setter must leave even its own bit 8 standing. The camera call then adds 4, which
    // makes 268.
    HardwareChange changes = kHardwareChangeScanningRate | kHardwareChangeControllers;
    hardware.SetControllers({}, changes);
    hardware.SetConnectedCameras({{"C", "C"}}, changes);
    EXPECT_EQ(changes, kHardwareChangeScanningRate | kHardwareChangeControllers | kHardwareChangeCameras);
}

TEST(VornWorkerHardwareConfiguration, ListsAreKeptGreatestFirstAndStable)
{
    ProbeFolder probes;
    VornWorkerHardwareConfiguration hardware;
    HardwareChange changes = 0;
    // The serials are compared as text, not as numbers: '9' is greater than '1', so A-9 leads, and
    // A-100 comes before A-10 because it is the same text with one character more. By number,
    // A-100 would be first.
    hardware.SetConnectedAerotipProbes({Probe("A-10", 12), Probe("A-9", 12), Probe("A-100", 12)}, changes,
                                       probes.appSettings);
    // Byte order: "A-9" > "A-100" > "A-10".
    EXPECT_EQ(Serials(hardware.GetConnectedAerotipProbes()), (std::vector<std::string>{"A-9", "A-100", "A-10"}));
    // Two records share the serial V and differ only in address, which tells them apart after
    // sorting. W moves to the front, the two V records keep their input order, and duplicates are
    // not merged.
    hardware.SetConnectedVeliqProbes({Probe("V", 1, 1, "first"), Probe("W", 1, 1), Probe("V", 1, 1, "second")},
                                     changes);
    const ProbeList& veliq = hardware.GetConnectedVeliqProbes();
    // Stops the test before the indexing below could reach past the end of a shorter list.
    ASSERT_EQ(veliq.size(), 3u);
    EXPECT_EQ(veliq[0].serialNumber, "W");
    EXPECT_EQ(veliq[1].ipAddress, "first");
    EXPECT_EQ(veliq[2].ipAddress, "second");
    hardware.SetControllers({{"K1", "", ""}, {"K3", "", ""}, {"K2", "", ""}}, changes);
    ASSERT_EQ(hardware.GetNumberOfConnectedControllers(), 3);
    EXPECT_EQ(hardware.GetControllers()[0].identity, "K3");
    EXPECT_EQ(hardware.GetControllers()[2].identity, "K1");
    EXPECT_TRUE(hardware.IsControllerConnected("K2"));
    EXPECT_FALSE(hardware.IsControllerConnected("K4"));
}

TEST(VornWorkerHardwareConfiguration, SerialNumberValueIsTheNumberAfterTheFirstDash)
{
    ProbeFolder probes;
    // Without a dash the whole text is read, and with several only the first one counts: "AT-5-6"
    // is read from "5-6" and stops at the second dash, giving 5. The blank in "AT- 77" is skipped,
    // and 99999999999 exceeds 32 bits, so it becomes 2147483647.
    const struct {
        const char* serial;
        int32_t value;
    } cases[] = {
        {"AT-1234", 1234}, {"1234", 1234}, {"AT-12x4", 12}, {"AT-x", 0}, {"AT-5-6", 5},
        {"AT- 77", 77},    {"AT-", 0},     {"AT-99999999999", std::numeric_limits<int32_t>::max()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        VornWorkerHardwareConfiguration hardware;
        HardwareChange changes = 0;
        // The value is taken from the active serial, and only a connected probe can become active,
        // so each case has to connect its probe first.
        hardware.SetConnectedVeliqProbes({Probe(c.serial, 12, PROBECLASS_VELIQ)}, changes);
        ASSERT_TRUE(hardware.SetActiveProbe(c.serial, changes, probes.appSettings));
        EXPECT_EQ(hardware.GetActiveProbeSerialNumberValue(), c.value);
    }
}

TEST(VornWorkerHardwareConfiguration, TipRadiusComesFromTheProbeFile)
{
    ProbeFolder probes;
    // Two tips with different radii show that the model is chosen by its tip number and not by its
    // place in the file.
    probes.Write("AT-1", {{2, 1.25}, {3, 2.5}});
    const VornAppSettings& app = probes.appSettings;
    EXPECT_EQ(VornWorkerHardwareConfiguration::GetTipRadiusFromProbeFile(app, "AT-1", 3), 2.5);
    EXPECT_EQ(VornWorkerHardwareConfiguration::GetTipRadiusFromProbeFile(app, "AT-1", 4), -1.0);  // no such tip
    EXPECT_EQ(VornWorkerHardwareConfiguration::GetTipRadiusFromProbeFile(app, "AT-2", 3), -1.0);  // no file
    // The serial comes from the controller: it never leads out of the folder.
    probes.Write("AT-3", {{3, 9.0}});
    // A serial with a path separator, an empty one and ".." are no plain file names. They give
    // -1.0, the same answer as a missing file or tip, so a caller can't tell these cases apart.
    for (const char* hostile : {"../AT-3", "sub/AT-3", "", ".."}) {
        EXPECT_EQ(VornWorkerHardwareConfiguration::GetTipRadiusFromProbeFile(app, hostile, 3), -1.0) << hostile;
    }

    VornWorkerHardwareConfiguration hardware;
    HardwareChange changes = 0;
    // The first probe's tip is the active tip, also without an active probe.
    hardware.SetConnectedAerotipProbes({Probe("AT-0", 12), Probe("AT-1", 3)}, changes, app);
    // AT-1 was passed second but sorts before AT-0, so its tip 3 becomes the active tip, and 2.5
    // is the radius its file gives for that tip.
    EXPECT_EQ(hardware.GetActiveProbeTipNumber(), 3);
    EXPECT_EQ(hardware.GetActiveProbeTipRadius(), 2.5);
    // Tip 12 means no identified tip: no radius, no file read.
    hardware.SetConnectedAerotipProbes({Probe("AT-1", 12)}, changes, app);
    EXPECT_EQ(hardware.GetActiveProbeTipNumber(), 12);
    // The radius has to fall back together with the tip; keeping 2.5 would leave the radius of a
    // tip that is no longer identified.
    EXPECT_EQ(hardware.GetActiveProbeTipRadius(), -1.0);
}

TEST(VornWorkerHardwareConfiguration, MakingTheActiveProbeActiveAgainFillsAMissingRadius)
{
    ProbeFolder probes;
    VornWorkerHardwareConfiguration hardware;
    HardwareChange changes = 0;
    hardware.SetConnectedAerotipProbes({Probe("AT-1", 2)}, changes, probes.appSettings);
    ASSERT_TRUE(hardware.SetActiveProbe("AT-1", changes, probes.appSettings));
    EXPECT_EQ(hardware.GetActiveProbeTipRadius(), -1.0);  // the file is not there yet
    probes.Write("AT-1", {{2, 1.75}});
    // Cleared so that the next check sees the bits of the second SetActiveProbe call alone.
    changes = 0;
    // Activating the Aerotip probe that is already active succeeds and reports no bit, yet it
    // reads the file again because the radius is still missing. Code that watches only the change
    // bits will not notice the new radius.
    EXPECT_TRUE(hardware.SetActiveProbe("AT-1", changes, probes.appSettings));
    EXPECT_EQ(changes, 0u);
    EXPECT_EQ(hardware.GetActiveProbeTipRadius(), 1.75);
    EXPECT_EQ(hardware.GetActiveProbe().tipNumber, 2);
}

TEST(VornWorkerHardwareConfiguration, DefaultActiveProbePrefersAnAerotipProbe)
{
    ProbeFolder probes;
    const VornAppSettings& app = probes.appSettings;
    VornWorkerHardwareConfiguration hardware;
    HardwareChange changes = 0;
    hardware.SelectDefaultActiveProbe(app, changes);
    EXPECT_EQ(changes, 0u);  // nothing connected

    hardware.SetConnectedVeliqProbes({Probe("V-1", 12, PROBECLASS_VELIQ), Probe("V-2", 12, PROBECLASS_VELIQ)}, changes);
    // Drops the bit for the new Veliq list, so that what follows comes from the selection alone.
    changes = 0;
    hardware.SelectDefaultActiveProbe(app, changes);
    EXPECT_EQ(changes, kHardwareChangeActiveProbe);
    // V-2 was passed second but is first in the descending list, and the default is the first
    // entry.
    EXPECT_EQ(hardware.GetActiveProbeSerialNumber(), "V-2");
    EXPECT_TRUE(hardware.IsActiveProbeVeliq());
    changes = 0;
    hardware.SelectDefaultActiveProbe(app, changes);  // the Veliq probe stays while no Aerotip is there
    EXPECT_EQ(changes, 0u);

    // Connecting Aerotip probes does not replace the active V-2; only the next selection does,
    // because it looks for an active Aerotip probe before it considers Veliq probes. Of A-1 and
    // A-2 it takes A-2, the greater serial, with tip 6.
    hardware.SetConnectedAerotipProbes({Probe("A-1", 5), Probe("A-2", 6)}, changes, app);
    changes = 0;
    hardware.SelectDefaultActiveProbe(app, changes);
    EXPECT_EQ(changes, kHardwareChangeActiveProbe);
    EXPECT_EQ(hardware.GetActiveProbeSerialNumber(), "A-2");
    EXPECT_EQ(hardware.GetActiveProbe().tipNumber, 6);
    EXPECT_TRUE(hardware.IsActiveProbeAerotip());
}

TEST(VornWorkerHardwareConfiguration, ActiveTipRequirements)
{
    ProbeFolder probes;
    // The rows sit on both sides of each limit: tip 8 is the last measurable one, tip 10 the last
    // calibratable one, and 0 lies below both ranges. The Veliq probe is measurable even with tip
    // 12, since its tip is not considered, but it is never calibratable.
    const struct {
        const char* what;
        bool veliq;
        int32_t tip;
        bool measurable;    // requirement 1
        bool calibratable;  // requirement 2
    } cases[] = {
        {"Aerotip tip 1", false, 1, true, true},   {"Aerotip tip 8", false, 8, true, true},
        {"Aerotip tip 9", false, 9, false, true},  {"Aerotip tip 10", false, 10, false, true},
        {"Aerotip tip 11", false, 11, false, false}, {"Aerotip tip 12", false, 12, false, false},
        {"Aerotip tip 0", false, 0, false, false}, {"Veliq", true, 12, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VornWorkerHardwareConfiguration hardware;
        HardwareChange changes = 0;
        if (c.veliq) {
            hardware.SetConnectedVeliqProbes({Probe("P", c.tip, PROBECLASS_VELIQ)}, changes);
        } else {
            hardware.SetConnectedAerotipProbes({Probe("P", c.tip)}, changes, probes.appSettings);
        }
        ASSERT_TRUE(hardware.SetActiveProbe("P", changes, probes.appSettings));
        // With no requirement bit given there is nothing to fail, so the check passes whatever the
        // probe.
        EXPECT_EQ(hardware.CheckActiveProbeTip(0), true);
        EXPECT_EQ(hardware.CheckActiveProbeTip(1), c.measurable);
        EXPECT_EQ(hardware.CheckActiveProbeTip(2), c.calibratable);
        // 3 combines both bits and both must be met: tip 8 passes, while tip 9 fails because it is
        // calibratable but not measurable.
        EXPECT_EQ(hardware.CheckActiveProbeTip(3), c.measurable && c.calibratable);
    }
    const VornWorkerHardwareConfiguration none;
    EXPECT_FALSE(none.CheckActiveProbeTip(1));
    EXPECT_FALSE(none.CheckActiveProbeTip(2));
}

TEST(VornWorkerHardwareConfiguration, CopiesAreWholeAndIndependent)
{
    ProbeFolder probes;
    VornWorkerHardwareConfiguration hardware;
    HardwareChange changes = 0;
    hardware.SetConnectedCameras({{"C1", "one"}}, changes);
    ASSERT_TRUE(hardware.SetActiveCameraSerialNumber("C1", changes));
    // The geometry is stored by camera identity, so the copies can return it only if the active
    // camera and the geometry map both come across.
    hardware.SetCameraGeometry({{"C1", {2.0, 0.5}}}, changes);
    hardware.SetConnectedAerotipProbes({Probe("A", 4)}, changes, probes.appSettings);
    ASSERT_TRUE(hardware.SetActiveProbe("A", changes, probes.appSettings));
    hardware.SetTotalNumberOfLeds(7, changes);

    VornWorkerHardwareConfiguration copy(hardware);
    // Starts as a default instance, so whatever it shows below can only have come from the
    // assignment. Copy construction and assignment are separate operations, and both are checked
    // against the same source.
    VornWorkerHardwareConfiguration assigned;
    assigned = hardware;
    // Emptying the source's cameras also clears its active camera; a copy that shared state with
    // the source would lose both.
    hardware.SetConnectedCameras({}, changes);
    hardware.SetTotalNumberOfLeds(0, changes);
    for (const VornWorkerHardwareConfiguration* c : {&copy, &assigned}) {
        EXPECT_EQ(c->GetConnectedCameras().at("C1"), "one");
        EXPECT_EQ(c->GetActiveCameraSerialNumber(), "C1");
        CameraGeometry geometry;
        // Fatal on failure, because the geometry compared next would otherwise be just the default
        // zeros.
        ASSERT_TRUE(c->GetActiveCameraGeometry(&geometry));
        EXPECT_EQ(geometry, (CameraGeometry{2.0, 0.5}));
        // Tip 4 comes from the connected probe's record, so this needs the probe list and the
        // active serial to be copied together; with either missing, the result would be tip 12.
        EXPECT_EQ(c->GetActiveProbe().tipNumber, 4);
        EXPECT_EQ(c->GetTotalNumberOfLeds(), 7);
    }
    EXPECT_EQ(hardware.GetActiveCameraSerialNumber(), "");
}

}  // namespace
