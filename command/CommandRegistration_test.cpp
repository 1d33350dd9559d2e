#include "command/CommandRegistration.h"

#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/ZErrorMap.h"
#include "core/testsupport/StoredErrorTexts.h"
#include "core/testsupport/TempFolder.h"

namespace {

// User messages and remote clients key on these texts, so every one stays
// byte for byte as the peers know it; a code without a text reads
// as the map's default.
TEST(CommandRegistration, RegistersEveryCodeWithItsStoredText)
{
    RegisterCommandLibrary();
    ZErrorMap& map = ZErrorMap::GetInstance();
    std::istringstream lines(ReadWholeFile(VORN_TESTDATA_DIR "/ErrorTexts.txt"));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const int code = std::stoi(line.substr(0, tab));
        SCOPED_TRACE(code);
        EXPECT_TRUE(map.IsRegistered(code));
        EXPECT_EQ(map.GetErrorText(code), testsupport::UnescapeStoredText(line.substr(tab + 1)));
        ++count;
    }
    EXPECT_EQ(count, 77);
    EXPECT_FALSE(map.IsRegistered(158138));
    EXPECT_EQ(map.GetErrorText(158138), "Undocumented error code");
}

}  // namespace
