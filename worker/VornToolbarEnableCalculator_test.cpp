/*
 * Checks the toolbar rules with a table of situations, each run through real settings, hardware
 * configuration and GUI document objects. A case describes only what differs from the idle
 * default. The test builds the settings and hardware from it, calls the calculator once, and reads
 * the bits back through the document, as the GUI would. The result must equal the case's hand-made
 * list.
 */
#include "worker/VornToolbarEnableCalculator.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_data/VornAppSettings.h"
#include "core/testsupport/TempFolder.h"
#include "settings/VornSettings.h"
#include "settings/ZUnifiedProbeModel.h"
#include "worker/VornGuiDocument.h"
#include "worker/VornGuiMessageQueue.h"
#include "worker_boundary/VornWorkerHardwareConfiguration.h"

namespace {

// One situation: every input the set depends on, with the expected enabled
// bits worked out by hand from the toolbar's rules. The defaults describe an
// idle worker with every toolbar key 1, one selected camera with its dynamic
// reference on, and an active Aerotip probe with tip 1 whose model is held.
struct ToolbarCase {
    // Also becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    int state = 1;
    bool enableToolbar = true;
    bool someKeysOff = false;   // EnableStart 0, EnableOstrel 2, EnableExit 0
    bool cameraAvailable = true;
    bool cameraConnected = true;
    int aerotipTip = 1;         // 0: no Aerotip probe connected
    bool veliqConnected = false;
    // Needs veliqConnected as well, because the test asserts that activating the Veliq succeeds.
    bool veliqActive = false;
    bool aerotipModel = true;
    // With 0 the selection counts as an Aerotip; with 1 the assistant, bit 10, drops out.
    int32_t probeModelType = 0;
    // The value 1 selects the user-defined probe, which keeps start enabled with no probe
    // connected.
    int32_t selectedProbeType = 0;
    bool imageModeActive = false;
    bool allowProbeInImagemode = false;
    bool automaticBar = false;
    bool dynRefActive = true;
    bool dynRefReadOnly = false;
    // Must be in ascending order: the test gathers the enabled bits from 0 upwards and compares
    // the two vectors element by element.
    std::vector<int> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ToolbarCase. Without it a failure would print the case as raw bytes.
void PrintTo(const ToolbarCase& c, std::ostream* os)
{
    *os << c.name;
}

void SetToolbarKeys(CToolbarConfig& toolbar, const ToolbarCase& c)
{
    toolbar.SetEnableToolbar(c.enableToolbar);
    toolbar.SetEnableStart(c.someKeysOff ? 0 : 1);
    // Using 2 here and 0 for the others covers both values that must not enable a command; a plain
    // test for non-zero in the calculator would let bit 1 through.
    toolbar.SetEnableOstrel(c.someKeysOff ? 2 : 1);
    toolbar.SetEnableDovan(1);
    toolbar.SetEnableInitMarkers(1);
    toolbar.SetEnableJump(1);
    toolbar.SetEnablePreTouch(1);
    toolbar.SetEnableDynRef(1);
    toolbar.SetEnableWorkPiece(1);
    toolbar.SetEnableImageMode(1);
    toolbar.SetEnableSettings(1);
    toolbar.SetEnableAssistant(1);
    toolbar.SetEnableExit(c.someKeysOff ? 0 : 1);
}

void SetToolbarSettings(VornSettings& settings, const ToolbarCase& c)
{
    SetToolbarKeys(*settings.GetToolbarConfiguration(), c);
    ZCameraSpecificSettings camera;
    // The same serial number is given to the hardware as the connected camera, so settings and
    // hardware describe one device.
    camera.SetCameraSerialNumber("Z3Q-11001");
    camera.SetIsAvailable(c.cameraAvailable);
    camera.SetSelected(true);
    // The two reasons for losing the marker initialisation live in different places: this flag
    // belongs to the camera, the read-only flag to the dynamic-reference settings.
    camera.SetDynamicReferenceActive(c.dynRefActive);
    settings.GetCameraSetup()->SetCameraSpecificSettings(camera);
    ZProbeSelection& selection = *settings.GetProbeSelection();
    // Names the probe that the hardware later gets as its active Aerotip. Only the model type
    // varies between cases.
    selection.SetSelectedActiveProbe("A-100", c.probeModelType);
    selection.SetSelectedProbeType(c.selectedProbeType);
    // Leaving the model out makes the calculator treat even a measurable tip as unable to measure.
    // The model is stored under the Aerotip type whatever probeModelType says.
    if (c.aerotipModel) {
        ZUnifiedAerotipModel model;
        model.SetTipNumber(1);
        selection.SetProbeModel(ZProbeSelection::kAerotip, &model);
    }
    settings.GetImageMode()->SetImageModeActive(c.imageModeActive);
    settings.GetImageMode()->SetAllowProbeInImagemode(c.allowProbeInImagemode);
    settings.GetAutoDovanBar()->SetAutoZoltSelected(c.automaticBar);
    settings.GetDynamicReference()->SetConfigurationReadOnly(c.dynRefReadOnly);
}

// Fills just the fields that these cases vary; the rest of the record keeps its defaults.
ProbeRecord ToolbarProbe(const std::string& serial, int32_t tip, int32_t probeClass)
{
    ProbeRecord probe;
    probe.serialNumber = serial;
    probe.tipNumber = tip;
    probe.probeClass = probeClass;
    return probe;
}

// Holds no state of its own: it only passes the case in, and each run builds its objects anew.
class ToolbarEnableSet : public testing::TestWithParam<ToolbarCase> {};

TEST_P(ToolbarEnableSet, FollowsSettingsHardwareAndState)
{
    const ToolbarCase& c = GetParam();
    VornSettings settings;
    SetToolbarSettings(settings, c);

    // The hardware reads probe files for tip radii: an empty folder of our own.
    TempFolder probeFolder;
    // The search path must be in place before the probes are connected, since these settings are
    // passed along with them. That way no probe files from the machine running the test can affect
    // the tip checks.
    VornAppSettings appSettings;
    VornAppFileLocations locations = appSettings.GetFileLocations();
    locations.SetOstrelSearchPath(probeFolder.Path());
    appSettings.SetFileLocations(locations);
    VornWorkerHardwareConfiguration hardware;
    // The hardware calls require this argument, but its content is not checked here.
    HardwareChange changes = 0;
    if (c.cameraConnected) hardware.SetConnectedCameras({{"Z3Q-11001", "Camera 1"}}, changes);
    if (c.aerotipTip != 0) {
        hardware.SetConnectedAerotipProbes({ToolbarProbe("A-100", c.aerotipTip, PROBECLASS_AEROTIP)}, changes,
                                           appSettings);
        // An assertion rather than an expectation: if activation failed, the set would be computed
        // for another situation and the comparison would mislead.
        ASSERT_TRUE(hardware.SetActiveProbe("A-100", changes, appSettings));
    }
    if (c.veliqConnected) {
        hardware.SetConnectedVeliqProbes({ToolbarProbe("V-200", kNoIdentifiedTip, PROBECLASS_VELIQ)}, changes);
    }
    // Runs after the Aerotip's activation, so in VeliqActiveBesideAerotip the active probe changes
    // from A-100 to V-200 while both stay connected.
    if (c.veliqActive) {
        ASSERT_TRUE(hardware.SetActiveProbe("V-200", changes, appSettings));
    }

    VornGuiMessageQueue port;
    VornGuiDocument document(&port);
    // Starting with every bit set makes the ToolbarOff cases meaningful: they would fail if Update
    // returned early without storing its empty set.
    document.SetToolbarEnableSet(VornToolbarEnableSet().set());   // the calculator replaces it whole
    VornToolbarEnableCalculator calculator;
    calculator.Update(hardware, settings, document, c.state);

    std::vector<int> enabled;
    // Asks for each bit separately and lists those that are on, so a failure shows the command
    // numbers directly.
    for (int bit = 0; bit < VornGuiDocument::kNumberOfToolbarCommands; ++bit) {
        bool isEnabled = false;
        document.IsToolbarCommandEnabled(bit, isEnabled);
        if (isEnabled) enabled.push_back(bit);
    }
    EXPECT_EQ(enabled, c.expected);
}

const std::vector<int> kAllToolbarBits = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// Take NoProbeButProbeAllowedInImageMode. All bits start set; without a probe, start (0) goes,
// then 1, 4, 5 and 10, then 2 because there is no automatic bar, and finally 8 because probing in
// image mode needs an Aerotip. That leaves 3, 6, 7, 9, 11 and 12. Bit 11 is in every list except
// those with the toolbar off. The tip cases form a series: 1 passes both checks, 9 only the
// calibration one, and 11 or no identified tip neither. A new rule in the calculator may change
// several lists at once.
INSTANTIATE_TEST_SUITE_P(
    Situations, ToolbarEnableSet,
    testing::Values(
        ToolbarCase{.name = "IdleWithEverything", .expected = kAllToolbarBits},
        ToolbarCase{.name = "MeasuringWithEverything", .state = 4, .expected = kAllToolbarBits},
        ToolbarCase{.name = "ToolbarOff", .enableToolbar = false, .expected = {}},
        ToolbarCase{.name = "ToolbarOffInError", .state = 2, .enableToolbar = false, .expected = {}},
        ToolbarCase{.name = "OnlyKeysOfOneEnable", .someKeysOff = true, .expected = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        ToolbarCase{.name = "NotConnected", .state = 0, .expected = {9, 10, 11, 12}},
        ToolbarCase{.name = "Error", .state = 2, .expected = {9, 10, 11, 12}},
        ToolbarCase{.name = "ErrorKeepsWhatKeysGave", .state = 2, .someKeysOff = true, .expected = {9, 10, 11}},
        ToolbarCase{.name = "CameraCheck", .state = 6, .expected = {10, 11, 12}},
        ToolbarCase{.name = "DynamicReferenceLeds", .state = 10, .expected = {10, 11, 12}},
        ToolbarCase{.name = "NoAvailableCamera", .cameraAvailable = false, .expected = {9, 11, 12}},
        ToolbarCase{.name = "NoConnectedCamera", .cameraConnected = false, .expected = {9, 11, 12}},
        ToolbarCase{.name = "NoCameraInError", .state = 2, .cameraConnected = false, .expected = {9, 11, 12}},
        ToolbarCase{.name = "NoCameraInCalibration", .state = 8, .cameraConnected = false, .expected = {11, 12}},
        ToolbarCase{.name = "NoProbe", .aerotipTip = 0, .expected = {3, 6, 7, 8, 9, 11, 12}},
        ToolbarCase{.name = "NoProbeWithAutomaticBar", .aerotipTip = 0, .automaticBar = true,
                    .expected = {2, 3, 6, 7, 8, 9, 11, 12}},
        ToolbarCase{.name = "NoProbeWhileMeasuring", .state = 3, .aerotipTip = 0,
                    .expected = {0, 3, 6, 7, 8, 9, 11, 12}},
        ToolbarCase{.name = "NoProbeWithUserDefinedProbe", .aerotipTip = 0, .selectedProbeType = 1,
                    .expected = {0, 3, 6, 7, 8, 9, 11, 12}},
        ToolbarCase{.name = "NoProbeInImageMode", .aerotipTip = 0, .imageModeActive = true,
                    .expected = {0, 3, 6, 7, 8, 9, 11, 12}},
        ToolbarCase{.name = "NoProbeButProbeAllowedInImageMode", .aerotipTip = 0, .allowProbeInImagemode = true,
                    .expected = {3, 6, 7, 9, 11, 12}},
        ToolbarCase{.name = "OnlyVeliqActive", .aerotipTip = 0, .veliqConnected = true, .veliqActive = true,
                    .expected = {0, 3, 6, 8, 9, 11, 12}},
        ToolbarCase{.name = "VeliqActiveBesideAerotip", .veliqConnected = true, .veliqActive = true,
                    .expected = {0, 1, 2, 3, 4, 5, 6, 8, 9, 11, 12}},
        ToolbarCase{.name = "AerotipTipNine", .aerotipTip = 9, .expected = {1, 3, 6, 7, 8, 9, 10, 11, 12}},
        ToolbarCase{.name = "AerotipTipNineWhileMeasuring", .state = 5, .aerotipTip = 9,
                    .expected = {0, 1, 3, 6, 7, 8, 9, 10, 11, 12}},
        ToolbarCase{.name = "AerotipTipNineWithAutomaticBar", .aerotipTip = 9, .automaticBar = true,
                    .expected = {1, 2, 3, 6, 7, 8, 9, 10, 11, 12}},
        ToolbarCase{.name = "AerotipTipEleven", .aerotipTip = 11, .expected = {3, 6, 7, 8, 9, 10, 11, 12}},
        ToolbarCase{.name = "AerotipWithoutTip", .aerotipTip = kNoIdentifiedTip,
                    .expected = {3, 6, 7, 8, 9, 10, 11, 12}},
        ToolbarCase{.name = "AerotipWithoutModel", .aerotipModel = false, .expected = {1, 3, 6, 7, 8, 9, 10, 11, 12}},
        ToolbarCase{.name = "AerotipWithoutModelProbeAllowedInImageMode", .aerotipModel = false,
                    .allowProbeInImagemode = true, .expected = {1, 3, 6, 7, 9, 10, 11, 12}},
        ToolbarCase{.name = "ProbeAllowedInImageMode", .allowProbeInImagemode = true, .expected = kAllToolbarBits},
        ToolbarCase{.name = "ActiveModelNotAerotip", .probeModelType = 1,
                    .expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12}},
        ToolbarCase{.name = "DynamicReferenceOff", .dynRefActive = false,
                    .expected = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        ToolbarCase{.name = "DynamicReferenceReadOnly", .dynRefReadOnly = true,
                    .expected = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
