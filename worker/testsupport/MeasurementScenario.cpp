/*
 * Provides the scenario texts and the matching files and settings for a simulated measurement with
 * one camera and one probe. The texts, the calibration and probe files and the selected settings
 * must agree on camera 101, probe 4711 and its tip; HandheldTipModel supplies the tip to both the
 * probe file and the settings.
 */
#include "worker/testsupport/MeasurementScenario.h"

#include "app_data/VornAppSettings.h"
#include "settings/VornSettings.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZProbeSelection.h"
#include "settings/ZUnifiedProbeModel.h"
#include "settings/ZUnifiedProbeModelArchive.h"
#include "worker/SetupXmlRequest.h"
#include "worker/testsupport/SetupFiles.h"

namespace measurement_test {

// One text for both: a literal, so that the scenario can extend it.
#define VORN_HANDHELD_HARDWARE_TEXT \
    "controller C1 127.0.0.1\n" \
    "camera 101 name Left\n" \
    "probe 4711 Aerotip 3 9 0 1 127.0.0.1\n" \
    "marker 0 0 247\n" \
    "marker -56 0 16\n" \
    "marker 56 0 16\n" \
    "marker 8 0 263\n" \
    "marker -75 0 16\n" \
    "marker 65 0 0\n" \
    "marker -8 0 263\n" \
    "marker -65 0 0\n" \
    "marker 75 0 16\n"

// The 400 cycles last 0.8 s at a period of 2000 us and 10 s at 25000 us.
#define VORN_CIRCLE_POSE_TEXT "pose circle 0 0 1500 radius 100 cycles 400\n"

// The header's extern declarations give these constants external linkage; without them, const at
// namespace scope would keep them local to this file.
const char kHandheldHardwareText[] = VORN_HANDHELD_HARDWARE_TEXT;
const char kScenarioText[] = VORN_HANDHELD_HARDWARE_TEXT "cycle-period-us 2000\n" VORN_CIRCLE_POSE_TEXT;
const char kProbeCalibrationRateScenarioText[] =
    VORN_HANDHELD_HARDWARE_TEXT "cycle-period-us 25000\n" VORN_CIRCLE_POSE_TEXT;
#undef VORN_CIRCLE_POSE_TEXT
#undef VORN_HANDHELD_HARDWARE_TEXT

void WriteMeasurementFiles(const std::string& folder, VornAppSettings& appSettings)
{
    // Starts from default locations, so any set earlier in appSettings are replaced; a test that
    // wants others must set them after this call.
    VornAppFileLocations locations;
    locations.SetOstrelSearchPath(folder);
    locations.SetCameraCalibrationPath(folder);
    locations.SetDynReferenceSearchPath(folder);
    appSettings.SetFileLocations(locations);
    setup_test::WriteTpcFile(folder, "101");
    setup_test::WriteCttFile(folder, "101");
    ZUnifiedProbeModelArchive probeFile;
    probeFile.SetVersion("1.0");
    probeFile.SetProbeSerialNumber("4711");
    probeFile.AddProbeModel(HandheldTipModel());
    setup_test::WriteProbeFile(folder + "/4711.probe", probeFile);
}

void SelectCameraAndProbe(VornSettings& settings)
{
    ZCameraSpecificSettings camera;
    camera.SetCameraSerialNumber("101");
    camera.SetSelected(true);
    camera.SetIsAvailable(true);
    camera.SetPriority(0);
    settings.GetCameraSetup()->SetCameraSpecificSettings(camera);
    settings.SetMeasurementFrequency(100);
    const ZUnifiedAerotipModel tip = HandheldTipModel();
    settings.GetProbeSelection()->SetProbeModel(0, &tip);   // the model the command side loads
}

}  // namespace measurement_test
