#include "setup_model/SetupModelRegistration.h"

namespace {
// Registers the error texts before any test runs.
const bool kRegistered = (RegisterSetupModelLibrary(), true);
}  // namespace
