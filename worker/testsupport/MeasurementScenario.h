#pragma once
// A measurement the simulated controller can run for the worker's tests:
// one controller with camera 101 and the handheld probe 4711 (tip 3, nine
// LEDs) moving on a circle about (0, 0, 1500), the camera's calibration files
// and the probe's file in the test's folder, and the settings that select
// the camera and the probe's model.

#include <string>

#include "worker/testsupport/HandheldProbe.h"

class VornAppSettings;
class VornSettings;
class ZUnifiedAerotipModel;

namespace measurement_test {

// The scenario text of the simulated controller (sim/README-controller-service.md).
extern const char kScenarioText[];
// Its controller, camera and probe with the probe's LEDs, without a cycle
// period or a pose: for scenarios that move the probe their own way.
extern const char kHandheldHardwareText[];
// The measurement of kScenarioText at the 40 cycles a second that the probe's
// calibration asks for, rather than 500: for a worker that waits in its
// cycles for a companion in a process of its own, and must still keep up
// with the service on a loaded machine.
extern const char kProbeCalibrationRateScenarioText[];


// Writes the camera's TPC and temperature test files and the probe file into
// folder and points the application settings' folders there.
void WriteMeasurementFiles(const std::string& folder, VornAppSettings& appSettings);

// Selects camera 101 (available, first priority), 100 Hz and the probe's model.
void SelectCameraAndProbe(VornSettings& settings);

}  // namespace measurement_test
