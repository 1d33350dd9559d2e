#include "archive/ArchiveRegistration.h"

#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "archive/testsupport/ArchiveTestObjects.h"
#include "core/ZErrorMap.h"
#include "core/testsupport/StoredErrorTexts.h"

namespace {

// User messages, the error-code export and peers key on these texts and on which codes
// start a tree, so every one stays byte for byte as the peers know it.
TEST(ArchiveRegistration, RegistersEveryTextAndRootFlagAsStored)
{
    RegisterArchiveLibrary();
    EXPECT_EQ(testsupport::ExpectStoredTextsAndRootFlags(VORN_TESTDATA_DIR "/ErrorTexts.txt"), 101);
    ZErrorMap& map = ZErrorMap::GetInstance();
    // The centroid and time values report codes that never had a text.
    EXPECT_FALSE(map.IsRegistered(107400));
    EXPECT_FALSE(map.IsRegistered(107401));
}

}  // namespace
