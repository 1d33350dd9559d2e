#include "viewer_control/ViewerControlRegistration.h"

#include <gtest/gtest.h>

#include "core/testsupport/StoredErrorTexts.h"

namespace {

// The host, user messages and the error-code export key on these texts and on
// which codes start a tree, so each stays byte for byte as the host knows it.
TEST(ViewerControlRegistration, RegistersEveryTextAndRootFlagAsStored)
{
    RegisterViewerControlLibrary();
    EXPECT_EQ(testsupport::ExpectStoredTextsAndRootFlags(VORN_TESTDATA_DIR "/ErrorTexts.txt"), 65);
}

}  // namespace
