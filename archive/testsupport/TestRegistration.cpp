// Every test of the archive library runs with its error texts and the test
// classes registered, as the programs register theirs at start-up.

#include "archive/internal/ValueErrorTexts.h"
#include "archive/testsupport/ArchiveTestObjects.h"

namespace {

const bool kRegistered = (AddValueErrorTexts(), RegisterArchiveTestClasses(), true);

}  // namespace
