// The reference library's error texts as logs and error exports show them,
// with the flag that tells whether each starts a tree.

#include "reference/ReferenceRegistration.h"

#include <gtest/gtest.h>

#include "core/testsupport/StoredErrorTexts.h"

namespace {

TEST(ReferenceRegistration, EveryCodeHasItsStoredText)
{
    RegisterReferenceLibrary();
    EXPECT_EQ(testsupport::ExpectStoredTextsAndRootFlags(VORN_TESTDATA_DIR "/ErrorTexts.txt"), 18);
}

}  // namespace
