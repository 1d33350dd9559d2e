#pragma once
// The object the worker fills and the command side copies: the description of
// the connected hardware (VornWorkerHardwareConfigurationInterface) as a
// concrete value. Defined once, here, for the worker, the worker command
// boundary and the command side alike.

#include "settings/VornWorkerHardwareConfigurationInterface.h"

class VornWorkerHardwareConfiguration : public VornWorkerHardwareConfigurationInterface {
public:
    VornWorkerHardwareConfiguration() = default;
    VornWorkerHardwareConfiguration(const VornWorkerHardwareConfiguration&) = default;
    VornWorkerHardwareConfiguration& operator=(const VornWorkerHardwareConfiguration&) = default;
    ~VornWorkerHardwareConfiguration() override;
};
