#pragma once

// The simulated controller service on loopback and the options of a
// connection client that finds it on 127.0.0.1 and connects to it directly:
// no router helper, no hold-off, short steps. Shared by the tests of the link
// and of the service, and by the link's benchmark.

#include "link/ZPyloConnectionClient.h"
#include "sim/ControllerService.h"

namespace vornsim {

// Service settings with every port left to the system and no discovery group.
ControllerServiceSettings LoopbackServiceSettings();

ZPyloConnectionClient::Options ClientOptionsFor(const ControllerService& service);

}  // namespace vornsim
