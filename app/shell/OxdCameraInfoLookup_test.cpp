/*
 * Checks which settings entry a camera name leads to, seen through the node name and the target
 * indices. The parameterised test runs each name against one fixed list of entries, so a case
 * differs only in the name. A final test takes the overloads that fetch the list from a settings
 * object.
 */
#include "app/shell/OxdCameraInfoLookup.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings/DovanSettings.h"
#include "settings/Oxd_Settings.h"

namespace {

Oxd_CameraInfo Entry(const std::string& model, int32_t start, int32_t end, std::vector<int32_t> targets)
{
    Oxd_CameraInfo info;
    info.m_modelName = model;
    info.m_startRange = start;
    info.m_endRange = end;
    info.m_targetPositionIndeces = std::move(targets);
    return info;
}

struct LookupCase {
    const char* name;
    std::string cameraName;
    std::string node;
    std::vector<int32_t> targets;
};

class OxdCameraInfoLookupTest : public testing::TestWithParam<LookupCase> {};

TEST_P(OxdCameraInfoLookupTest, FindsTheFirstEntryWhoseRangeHoldsTheSerial)
{
    // The second range lies inside the first, so 1234 fits both and only list order makes M the
    // answer. The unsorted targets 3, 1, 2 show that their order is kept, and 2000 to 2000 is a
    // range of one serial.
    const std::vector<Oxd_CameraInfo> infos = {Entry("M", 1000, 1999, {3, 1, 2}), Entry("N", 1200, 1300, {9}),
                                               Entry("P", 2000, 2000, {})};
    EXPECT_EQ(GetOxdVolumeNodeName(GetParam().cameraName, infos), GetParam().node);
    EXPECT_EQ(GetOxdCameraTargetIndices(GetParam().cameraName, infos), GetParam().targets);
}

// FirstDashCounts reads "1500-9" after the first dash and stops at the second, giving 1500, which
// M covers. BeyondThirtyTwoBits gives no serial at all, so it ends at the built-in entry just as a
// name without a dash does.
INSTANTIATE_TEST_SUITE_P(
    Names, OxdCameraInfoLookupTest,
    testing::Values(LookupCase{"InRange", "Z740-1234", "Vorn_M_Volume", {3, 1, 2}},
                    LookupCase{"LowerEnd", "Z740-1000", "Vorn_M_Volume", {3, 1, 2}},
                    LookupCase{"UpperEnd", "Z740-1999", "Vorn_M_Volume", {3, 1, 2}},
                    LookupCase{"SingleSerialRange", "Z740-2000", "Vorn_P_Volume", {}},
                    LookupCase{"NoEntryCovers", "Z740-5000", "Vorn_Z740_Volume", {}},
                    LookupCase{"NoDash", "Z7401234", "Vorn_Z740_Volume", {}},
                    LookupCase{"EndsInDash", "Z740-", "Vorn_Z740_Volume", {}},
                    LookupCase{"LettersAfterDash", "Z740-abc", "Vorn_Z740_Volume", {}},
                    LookupCase{"FirstDashCounts", "Z-1500-9", "Vorn_M_Volume", {3, 1, 2}},
                    LookupCase{"TrailingTextIgnored", "Z740-1500x", "Vorn_M_Volume", {3, 1, 2}},
                    LookupCase{"BeyondThirtyTwoBits", "Z740-99999999999", "Vorn_Z740_Volume", {}},
                    LookupCase{"Empty", "", "Vorn_Z740_Volume", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OxdCameraInfoLookup, SettingsWithoutEntriesGiveTheBuiltInModel)
{
    DovanSettings settings;
    EXPECT_EQ(GetOxdVolumeNodeName("Z740-1234", settings), "Vorn_Z740_Volume");
    EXPECT_TRUE(GetOxdCameraTargetIndices("Z740-1234", settings).empty());
}

}  // namespace
