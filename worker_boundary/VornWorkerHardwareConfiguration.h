#pragma once
// The worker's description of the connected hardware as the concrete value
// that the worker fills and the command side copies; everything is in the
// interface (worker_boundary/VornWorkerHardwareConfigurationInterface.h).

#include "worker_boundary/VornWorkerHardwareConfigurationInterface.h"

class VornWorkerHardwareConfiguration : public VornWorkerHardwareConfigurationInterface {
public:
    VornWorkerHardwareConfiguration() = default;
    VornWorkerHardwareConfiguration(const VornWorkerHardwareConfiguration&) = default;
    VornWorkerHardwareConfiguration& operator=(const VornWorkerHardwareConfiguration&) = default;
    ~VornWorkerHardwareConfiguration() override;
};
