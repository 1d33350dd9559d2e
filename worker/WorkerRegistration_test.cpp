// The worker's error texts as logs and error exports show them, with the
// flag that tells whether each starts a tree.

#include "worker/WorkerRegistration.h"

#include <gtest/gtest.h>

#include "core/testsupport/StoredErrorTexts.h"

namespace {

TEST(WorkerRegistration, EveryCodeHasItsStoredText)
{
    RegisterWorkerLibrary();
    EXPECT_EQ(testsupport::ExpectStoredTextsAndRootFlags(VORN_TESTDATA_DIR "/ErrorTexts.txt"), 332);
}

}  // namespace
