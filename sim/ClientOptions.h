#pragma once

// The options of a connection client that finds the simulated controller
// service on 127.0.0.1 and connects to it directly: no router helper, no
// hold-off, short steps. Shared by the link's tests and its benchmark.

#include "link/ZPyloConnectionClient.h"

namespace vornsim {

class ControllerService;

ZPyloConnectionClient::Options ClientOptionsFor(const ControllerService& service);

}  // namespace vornsim
