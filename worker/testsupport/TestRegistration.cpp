// Every test of the worker library runs with the library's error texts
// registered, as the programs register theirs at start-up.

#include "worker/WorkerRegistration.h"

namespace {

const bool kRegistered = (RegisterWorkerLibrary(), true);

}  // namespace
