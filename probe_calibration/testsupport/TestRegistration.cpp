// Every test of the probe library runs with the library registered, as the
// calibration program registers it at start-up.

#include "probe_calibration/ProbeCalibrationRegistration.h"

namespace {

const bool kRegistered = (RegisterProbeCalibrationLibrary(), true);

}  // namespace
