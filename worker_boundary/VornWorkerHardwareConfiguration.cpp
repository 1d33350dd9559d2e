/*
 * Defines the destructor outside the class, leaving the header only its declaration.
 */
#include "worker_boundary/VornWorkerHardwareConfiguration.h"

VornWorkerHardwareConfiguration::~VornWorkerHardwareConfiguration() = default;
