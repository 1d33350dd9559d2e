#include "app/AppCoreRegistration.h"
#include "app/testsupport/SeriesStandIns.h"

namespace {
// Registers the classes and texts before any test runs.
const bool kRegistered = (RegisterAppCoreLibrary(), app_test::RegisterSeriesStandIns(), true);
}  // namespace
