#include "settings/SettingsRegistration.h"

namespace {
// Registers the classes and texts before any test runs.
const bool kRegistered = (RegisterSettingsLibrary(), true);
}  // namespace
