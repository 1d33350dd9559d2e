#include "reference_verification/DovanSettingsFile.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "core/testsupport/TempFolder.h"
#include "settings/DovanSettings.h"

namespace {

TEST(DovanSettingsFile, MissingFileIsCreatedWithDefaultLists)
{
    TempFolder folder;
    const std::string path = folder / "Dovan_settings.xml";
    DovanSettings settings;
    ASSERT_TRUE(LoadDovanSettings(path, settings));
    DovanSettings reread;
    ASSERT_TRUE(LoadDovanSettings(path, reread));
    ASSERT_EQ(reread.m_compensations.size(), 2u);
    EXPECT_EQ(reread.m_compensations[0].m_name, "Z-compensation");
    EXPECT_EQ(reread.m_compensations[0].m_verificationPositions, std::vector<std::string>{"D1"});
    EXPECT_EQ(reread.m_compensations[1].m_positions,
              (std::vector<std::string>{"Z", "D1", "D2", "D3", "D4", "Y", "X"}));
    EXPECT_EQ(reread.m_compensations[1].m_parameters, "1,2,3,5,9");
    std::vector<std::string> names;
    for (const DovanPositionID& position : reread.m_positions) names.push_back(position.m_id);
    EXPECT_EQ(names, (std::vector<std::string>{"Z", "Y", "X", "D1", "D2", "D3", "D4"}));
    EXPECT_NEAR(reread.m_positions[3].m_tolerance, 0.3490658503988659, 1e-9);
    EXPECT_EQ(reread.m_positions[3].m_vector[0], -0.5);
    EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
}

TEST(DovanSettingsFile, UnreadableEntryKeepsTheFileAsBackup)
{
    TempFolder folder;
    const std::string path = folder / "Dovan_settings.xml";
    const std::string damaged = "<ZArchiveXML version=\"2.0\">\r\n<NominalLength>1400</NominalLength>\r\n"
                                "<Compensation1>typed by hand</Compensation1>\r\n</ZArchiveXML>\r\n";
    WriteWholeFile(path, damaged);
    DovanSettings settings;
    ASSERT_TRUE(LoadDovanSettings(path, settings));
    EXPECT_EQ(settings.m_nominalLength, 1400.0);
    EXPECT_EQ(ReadWholeFile(path + ".bak"), damaged);
    EXPECT_NE(ReadWholeFile(path), damaged);
}

TEST(DovanSettingsFile, FileThatIsNoDocumentStaysUntouched)
{
    TempFolder folder;
    const std::string path = folder / "Dovan_settings.xml";
    WriteWholeFile(path, "<ZArchiveXML version=\"2.0\"><unclosed>");
    DovanSettings settings;
    EXPECT_FALSE(LoadDovanSettings(path, settings));
    EXPECT_EQ(ReadWholeFile(path), "<ZArchiveXML version=\"2.0\"><unclosed>");
}

}  // namespace
