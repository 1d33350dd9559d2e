#include "settings/VornWorkerHardwareConfiguration.h"

// Out of line, so that the vtables of both classes live in this library only.
VornWorkerHardwareConfigurationInterface::~VornWorkerHardwareConfigurationInterface() = default;
VornWorkerHardwareConfiguration::~VornWorkerHardwareConfiguration() = default;
