/*
 * Checks that paths resolve from the program's folder, with either separator, and settle after one
 * call. The second test uses the probe and temperature settings to check the accessors. There a
 * setter must touch its own key alone, and a level must change just when a pointer is given.
 */
#include "settings/ZFileLocations.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "settings/ZProbeSettings.h"
#include "settings/ZTemperatureSettings.h"

namespace {

TEST(ZFileLocations, ResolvesAgainstTheProgramFolderOnce)
{
    ZFileLocations locations;
    EXPECT_TRUE(locations.ResolvePaths());
    // The default paths begin with "../", so they start one folder above the program's:
    // /opt/app/bin/tests gives /opt/app.
    const std::string parent = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().string();
    EXPECT_EQ(locations.GetProtocolFile(), parent + "/script/Echo.script");
    EXPECT_EQ(locations.GetProtocolLogFile(), parent + "/data/log.log");
    EXPECT_EQ(locations.GetDiagnosticFile(), "");
    int level = 0;
    locations.GetProtocolFile(&level);
    EXPECT_EQ(level, 32);   // resolving leaves the access levels alone
    EXPECT_FALSE(locations.ResolvePaths());

    locations.SetDiagnosticFile("..\\data\\diag.txt");   // either separator
    EXPECT_TRUE(locations.ResolvePaths());
    EXPECT_EQ(locations.GetDiagnosticFile(), parent + "/data/diag.txt");
}

TEST(SettingsAccessors, NullLevelPointersLeaveLevelsAlone)
{
    ZProbeSettings probe;
    // C2 is set between C1 and C3, so an accessor bound to a neighbour's key would show.
    probe.SetC2Tolerance_sum1x9mappingResiduGreenOrange(-1.5);
    EXPECT_EQ(probe.GetC1Tolerance_sum1x9mappingResiduGreenOrange(), 422.0);
    EXPECT_EQ(probe.GetC2Tolerance_sum1x9mappingResiduGreenOrange(), -1.5);
    EXPECT_EQ(probe.GetC3Tolerance_sum1x9mappingResiduGreenOrange(), 45.5);
    int level = 0;
    probe.GetC2Tolerance_sum1x9mappingResiduGreenOrange(&level);
    EXPECT_EQ(level, 16);
    const int hidden = 64;
    probe.SetProbeVolume(2, &hidden);
    EXPECT_EQ(probe.GetProbeVolume(&level), 2);
    EXPECT_EQ(level, 64);

    ZTemperatureSettings temperatures;
    // The f suffix counts: the double 1.2e-05 differs from the float nearest to it.
    EXPECT_EQ(temperatures.GetWorkpieceExpansionCoeff(), 1.2e-05f);
    EXPECT_EQ(temperatures.GetWorkpieceCenterPoint()[2], -4000.0);
}

}  // namespace
