#include "worker_boundary/VornWorkerCommandBoundaryInterfaceForCommandSide.h"

// Out of line, so that the interface's vtable lives in this library only.
VornWorkerCommandBoundaryInterfaceForCommandSide::~VornWorkerCommandBoundaryInterfaceForCommandSide() = default;
