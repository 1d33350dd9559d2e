#pragma once
// The client document's hardware configuration, filled from the worker's
// description of the connected hardware.

class VornHardwareConfiguration;
class VornWorkerHardwareConfigurationInterface;

// Replaces the whole of configuration with what worker describes: the active
// camera, probe and tip, the figures of the set-up, the connected cameras and
// probes, and the camera of the first Veliq probe whose controller is known.
void SetFromWorkerConfiguration(VornHardwareConfiguration& configuration,
                                const VornWorkerHardwareConfigurationInterface& worker);
