#include "app_data/AppCoreRegistration.h"

namespace {
// Registers the classes and texts before any test runs.
const bool kRegistered = (RegisterAppCoreLibrary(), true);
}  // namespace
