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
// start a tree, so every one stays byte for byte what older versions registered.
TEST(ArchiveRegistration, RegistersEveryTextAndRootFlagAsStored)
{
    RegisterArchiveLibrary();
    ZErrorMap& map = ZErrorMap::GetInstance();
    std::set<int> roots;
    for (int code = map.GetFirstRootEntry(); code != ROOTERROR_MAX_REACHED; code = map.GetNextRootEntry()) {
        roots.insert(code);
    }
    std::istringstream lines(ReadWholeFile(VORN_TESTDATA_DIR "/ErrorTexts.txt"));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        const size_t first = line.find('\t');
        const size_t second = line.find('\t', first + 1);
        ASSERT_NE(second, std::string::npos) << line;
        const int code = std::stoi(line.substr(0, first));
        SCOPED_TRACE(code);
        EXPECT_EQ(map.GetErrorText(code), testsupport::UnescapeStoredText(line.substr(second + 1)));
        EXPECT_EQ(roots.count(code) == 1, line.substr(first + 1, second - first - 1) == "root");
        ++count;
    }
    EXPECT_EQ(count, 101);
    // The centroid and time values report codes that never had a text.
    EXPECT_FALSE(map.IsRegistered(107400));
    EXPECT_FALSE(map.IsRegistered(107401));
}

}  // namespace
