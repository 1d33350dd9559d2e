#include "setup_builder/SetupBuilderRegistration.h"

namespace {
// Registers the classes and texts before any test runs.
const bool kRegistered = (RegisterSetupBuilderLibrary(), true);
}  // namespace
