#include "viewer_control/gui/ViewerGuiRegistration.h"

#include <gtest/gtest.h>

#include "core/testsupport/StoredErrorTexts.h"

namespace {

// The host shows these texts in the error trees the control hands back, so
// each stays byte for byte as the host knows it.
TEST(ViewerGuiRegistration, RegistersTheComponentsTextsAsStored)
{
    RegisterViewerControlGuiLibrary();
    EXPECT_EQ(testsupport::ExpectStoredTextsAndRootFlags(VORN_TESTDATA_DIR "/ErrorTexts.txt"), 3);
}

}  // namespace
