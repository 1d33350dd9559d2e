/*
 * Pins down the state of a fresh parameter block and shows that script settings are taken over by
 * value.
 */
#include "command/protocol/ProtocolThreadParameters.h"

#include <gtest/gtest.h>

#include "app_data/VornThreadInterface.h"

namespace {

TEST(ProtocolThreadParameters, StartsStoppedWithTheDefaultFiles)
{
    const ProtocolThreadParameters parameters;
    // Stopped is the starting value, so the block doesn't read as running before the application
    // sets RunState to 0.
    EXPECT_EQ(parameters.RunState.load(), kProtocolStopped);
    EXPECT_EQ(parameters.ScriptFile, "../script/echo.script");
    EXPECT_EQ(parameters.LogFile, "../data/log.log");
    EXPECT_FALSE(parameters.DebugOutput);
    EXPECT_EQ(parameters.ThreadInterface, nullptr);
    EXPECT_FALSE(parameters.ActiveEvent.IsSignalled());
    EXPECT_EQ(parameters.ScriptSettings.GetConnectionType(nullptr), 1);
    EXPECT_STREQ(ProtocolActiveEvent::kName, "ProtocolActive");
}

TEST(ProtocolThreadParameters, CopiesTheScriptSettings)
{
    ZScriptSettings settings;
    // Differs from the default of 1 checked above, so a copy that did nothing would be noticed.
    settings.SetConnectionType(0, nullptr);
    settings.SetConnectionPort(5050, nullptr);
    ProtocolThreadParameters parameters;
    parameters.SetScriptSettings(settings);
    // Changed after the copy: 5050 must still be read below, which proves that the block shares no
    // settings with its source.
    settings.SetConnectionPort(1, nullptr);
    EXPECT_EQ(parameters.ScriptSettings.GetConnectionType(nullptr), 0);
    EXPECT_EQ(parameters.ScriptSettings.GetConnectionPort(nullptr), 5050);
}

}  // namespace
