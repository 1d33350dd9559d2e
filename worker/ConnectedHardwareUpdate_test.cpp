// Storing what the controller reports of its hardware: the change set of a
// describe answer and of configuration events, the default active probe, and
// the warning held while the handheld probe has no identified tip.

#include "worker/ConnectedHardwareUpdate.h"

#include <string>

#include <gtest/gtest.h>

#include "app_data/VornAppSettings.h"
#include "core/Status.h"
#include "core/testsupport/TempFolder.h"
#include "settings/VornSettings.h"
#include "settings/ZProbeSelection.h"
#include "settings/ZProbeSettings.h"

namespace {

// Fills in only what these tests look at; other fields keep the defaults of ProbeRecord. Veliq
// probes must pass their class explicitly.
ProbeRecord Probe(const std::string& serial, int32_t tip, int32_t probeClass = PROBECLASS_AEROTIP)
{
    ProbeRecord probe;
    probe.serialNumber = serial;
    probe.tipNumber = tip;
    probe.probeClass = probeClass;
    return probe;
}

// Two controllers with three cameras, two Aerotip probes and a Veliq probe.
ConnectedHardware Description()
{
    ConnectedHardware reading;
    reading.controllers = {{"K1", "10.0.0.1", "C2"}, {"K2", "10.0.0.2", "C3"}};
    reading.connectedCameras = {{"C1", "C1"}, {"C2", "left"}, {"C3", "right"}};
    reading.cameraGeometry = {{"C2", {1.5, 0.25}}};
    reading.aerotipProbes = {Probe("A-1", 3), Probe("A-2", 12)};
    reading.veliqProbes = {Probe("V-1", 12, PROBECLASS_VELIQ)};
    // Deliberately not C1, the first entry in the camera list, so a test can tell that the active
    // camera comes from this field and not from the list's order.
    reading.firstCameraIdentity = "C2";
    return reading;
}

// The worker's settings, with a probe folder of the test's own (empty: no
// tip radius is found).
struct HardwareUpdateTest : ::testing::Test {
    TempFolder probeFolder;
    VornAppSettings appSettings;
    VornSettings settings;
    VornWorkerHardwareConfiguration hardware;

    // The locations are copied out, changed and set back. This must happen before a test stores
    // Aerotip probes, since appSettings goes along with them for the probe file lookup.
    HardwareUpdateTest()
    {
        VornAppFileLocations locations = appSettings.GetFileLocations();
        locations.SetOstrelSearchPath(probeFolder.Path());
        appSettings.SetFileLocations(locations);
    }
    // Copies each settings object, changes the copy and sets it back. The selection is recorded as
    // kAerotip even when a Veliq serial such as V-1 is given; the code under test reads only the
    // serial number, so the kind makes no difference here.
    void AutoSelect(bool on, const std::string& chosen)
    {
        ZProbeSettings aerotip = *settings.GetAerotip();
        aerotip.SetToAutoSetActiveProbe(on);
        settings.SetAerotip(aerotip);
        ZProbeSelection selection = *settings.GetProbeSelection();
        selection.SetSelectedActiveProbe(chosen, ZProbeSelection::kAerotip);
        settings.SetProbeSelection(selection);
    }
};

// Stores three readings in a row into one configuration, so each expected mask depends on what the
// previous call left: everything is new, then nothing differs, then only the camera data goes
// away.
TEST_F(HardwareUpdateTest, ADescriptionIsStoredWholeAndOnlyItsChangesCount)
{
    AutoSelect(false, "");
    EXPECT_EQ(StoreDescription(Description(), hardware, appSettings, settings),
              kHardwareChangeControllers | kHardwareChangeCameras | kHardwareChangeAerotipProbes |
                  kHardwareChangeVeliqProbes | kHardwareChangeActiveCamera | kHardwareChangeCameraGeometry);
    EXPECT_EQ(hardware.GetActiveCameraSerialNumber(), "C2");
    // The reading lists K1 before K2 and A-1 before A-2, yet the greatest comes out first: the
    // configuration keeps its own order.
    EXPECT_EQ(hardware.GetControllers().front().identity, "K2");
    EXPECT_EQ(hardware.GetConnectedAerotipProbes().front().serialNumber, "A-2");
    EXPECT_EQ(hardware.GetActiveProbeTipNumber(), 12);  // the first (greatest) probe's tip
    EXPECT_EQ(hardware.GetActiveProbeSerialNumber(), "");
    // An equal reading yields no bits, which lets a caller skip its announcements when the result
    // is zero.
    EXPECT_EQ(StoreDescription(Description(), hardware, appSettings, settings), 0u);

    ConnectedHardware noCameras = Description();
    noCameras.connectedCameras.clear();
    noCameras.cameraGeometry.clear();
    // With an empty identity StoreDescription does not set the active camera at all. The active
    // camera bit expected below therefore comes from storing a list that no longer holds C2.
    noCameras.firstCameraIdentity.clear();
    EXPECT_EQ(StoreDescription(noCameras, hardware, appSettings, settings),
              kHardwareChangeCameras | kHardwareChangeActiveCamera | kHardwareChangeCameraGeometry);
    EXPECT_EQ(hardware.GetActiveCameraSerialNumber(), "");
}

TEST_F(HardwareUpdateTest, TheDefaultActiveProbeIsChosenOnlyWhenWanted)
{
    // V-1 is connected, so the choice stands and the default is skipped; nothing here makes V-1
    // itself active, hence the empty result. A-9 is not in the reading, so it counts as no choice
    // and A-2 is taken.
    const struct {
        const char* what;
        bool autoSelect;
        const char* chosen;
        const char* active;
    } cases[] = {
        {"automatic selection off", false, "", ""},
        {"nothing chosen", true, "", "A-2"},
        {"a connected probe chosen: the user picks it himself", true, "V-1", ""},
        {"an unplugged probe chosen", true, "A-9", "A-2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new configuration for each case, so that a probe made active by one case cannot pass
        // for the result of the next. The settings are shared, but AutoSelect overwrites both
        // values each time.
        VornWorkerHardwareConfiguration fresh;
        AutoSelect(c.autoSelect, c.chosen);
        const HardwareChange changes = StoreDescription(Description(), fresh, appSettings, settings);
        EXPECT_EQ(fresh.GetActiveProbeSerialNumber(), c.active);
        EXPECT_EQ(changes & kHardwareChangeActiveProbe, 0u);  // the choice is not counted
    }
}

TEST_F(HardwareUpdateTest, EventsStoreTheirOwnPartOnly)
{
    AutoSelect(true, "");
    BestEffort(StoreDescription(Description(), hardware, appSettings, settings));
    ASSERT_EQ(hardware.GetActiveProbeSerialNumber(), "A-2");

    ConnectedHardware controllers = Description();
    controllers.controllers.pop_back();
    // C2 is the active camera at this point, so losing it adds the active camera bit. The geometry
    // still names C2 as before and adds no bit.
    controllers.connectedCameras.erase("C2");
    // Offers another connected camera, which would become active if the event handled this field
    // as a whole description does.
    controllers.firstCameraIdentity = "C3";
    EXPECT_EQ(StoreControllerConfiguration(controllers, hardware),
              kHardwareChangeControllers | kHardwareChangeCameras | kHardwareChangeActiveCamera);
    EXPECT_EQ(hardware.GetActiveCameraSerialNumber(), "");  // events never set the active camera

    // Its controller and camera lists stay empty; storing them by mistake would drop the camera
    // count checked at the end from 2 to 0.
    ConnectedHardware probes;
    // V-1 is already stored, so no Veliq bit is expected. The active probe bit comes from losing
    // A-2, because the default choice of V-1 is not counted.
    probes.veliqProbes = {Probe("V-1", 12, PROBECLASS_VELIQ)};
    // The active Aerotip probe is unplugged: the Veliq probe takes over.
    EXPECT_EQ(StoreProbeConfiguration(probes, hardware, appSettings, settings),
              kHardwareChangeAerotipProbes | kHardwareChangeActiveProbe);
    EXPECT_EQ(hardware.GetActiveProbeSerialNumber(), "V-1");
    EXPECT_EQ(hardware.GetNumberOfConnectedCameras(), 2);  // untouched by a probe event
}

TEST_F(HardwareUpdateTest, TheTipWarningComesAndGoesInPairs)
{
    // The steps build on each other and their order matters. The first shows that a connected
    // probe without a tip raises nothing until it is active. The unplugged step leaves the warning
    // raised, which is why the Veliq step after it reports a clearing.
    const struct {
        const char* what;
        ProbeList aerotip;
        ProbeList veliq;
        const char* active;
        ProbeTipWarning::Transition expected;
    } steps[] = {
        {"no active probe", {Probe("A", 12)}, {}, "", ProbeTipWarning::kUnchanged},
        {"active without a tip", {Probe("A", 12)}, {}, "A", ProbeTipWarning::kRaised},
        {"still without a tip", {Probe("A", 12)}, {}, "A", ProbeTipWarning::kUnchanged},
        {"tip 3 mounted", {Probe("A", 3)}, {}, "A", ProbeTipWarning::kCleared},
        {"tip 3 again", {Probe("A", 3)}, {}, "A", ProbeTipWarning::kUnchanged},
        {"tip taken off", {Probe("A", 12)}, {}, "A", ProbeTipWarning::kRaised},
        {"probe unplugged: nothing to judge", {}, {}, "", ProbeTipWarning::kUnchanged},
        {"a Veliq probe active", {}, {Probe("V", 12, PROBECLASS_VELIQ)}, "V", ProbeTipWarning::kCleared},
    };
    // One warning and one configuration serve all steps, since a transition only has meaning
    // against the state left by the step before.
    ProbeTipWarning warning;
    VornWorkerHardwareConfiguration probes;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        HardwareChange changes = 0;
        probes.SetConnectedAerotipProbes(step.aerotip, changes, appSettings);
        probes.SetConnectedVeliqProbes(step.veliq, changes);
        // The lists are stored first so that the named probe is connected when it is made active.
        // An empty name makes no call and leaves the active probe as the new lists left it.
        if (*step.active != '\0') {
            BestEffort(probes.SetActiveProbe(step.active, changes, appSettings));
        }
        EXPECT_EQ(warning.Update(probes), step.expected);
    }
    // Two raisings were each followed by a clearing, so the sequence ends where it began.
    EXPECT_FALSE(warning.IsRaised());
}

}  // namespace
