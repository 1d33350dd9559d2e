// Every test of the worker boundary runs with the classes and texts of the
// libraries below it registered, as the programs register theirs at start-up
// (probe files name their model classes, which the registry creates).

#include "app_data/AppCoreRegistration.h"

namespace {

const bool kWorkerBoundaryRegistered = (RegisterAppCoreLibrary(), true);

}  // namespace
