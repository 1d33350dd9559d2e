#include "worker_boundary/VornWorkerCommandBoundaryInterface.h"

#include "worker_boundary/VornWorkerCommandBoundaryInterfaceForCommandSide.h"
#include "worker_boundary/VornWorkerCommandBoundaryInterfaceForWorker.h"

// Out of line, so that the interfaces' vtables live in this library only.
VornWorkerCommandBoundaryInterface::~VornWorkerCommandBoundaryInterface() = default;
VornWorkerCommandBoundaryInterfaceForWorker::~VornWorkerCommandBoundaryInterfaceForWorker() = default;
VornWorkerCommandBoundaryInterfaceForCommandSide::~VornWorkerCommandBoundaryInterfaceForCommandSide() = default;
