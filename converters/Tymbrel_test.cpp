/*
 * Checks the settings conversion from the outside: each test writes an old file into a TempFolder,
 * converts it and loads the result with VornSettings to compare values. Two tests call RunTymbrel
 * in this process, and the last one spawns the built program. Expected defaults come from freshly
 * constructed settings objects instead of literals, so the tests keep up when a default changes.
 */
#include "converters/Tymbrel.h"

#include <string>

#include <gtest/gtest.h>

#include "converters/testsupport/ConverterTestSupport.h"
#include "core/testsupport/TempFolder.h"
#include "settings/VeliqProbeSettings.h"
#include "settings/VornSettings.h"

namespace {

// A settings file as version 6.0 wrote it: a changed program-wide value, a
// scanner-probe block with values of its own and the block's access level.
const char kOldSettingsFile[] =
    "<ZArchiveXML version=\"2.0\">\r\n"
    "<TriggerAveraging>9</TriggerAveraging>\r\n"
    "<MeasurementFrequency>20</MeasurementFrequency>\r\n"
    "<VeliqProbe type=\"VeliqProbeSettings\" classID=\"922\">\r\n"
    "<Passband_Hz>3.5</Passband_Hz>\r\n"
    "<ExternalTriggerCyclePeriod_us>40000</ExternalTriggerCyclePeriod_us>\r\n"
    "</VeliqProbe>\r\n"
    "<VeliqProbe_AL>64</VeliqProbe_AL>\r\n"
    "</ZArchiveXML>\r\n";

TEST(Tymbrel, CarriesOldValuesAndResetsTheScannerProbe)
{
    TempFolder folder;
    WriteWholeFile(folder / "old.xml", kOldSettingsFile);
    RecordingConsole console;

    ASSERT_EQ(RunTymbrel({folder / "old.xml", folder / "new.xml"}, console), 0);
    EXPECT_EQ(console.Text(), "");

    VornSettings converted;
    ASSERT_EQ(converted.LoadSettingsFile(folder / "new.xml"), 0);
    EXPECT_EQ(converted.GetTriggerAveraging(), 9);
    EXPECT_EQ(converted.GetMeasurementFrequency(), 20);
    int accessLevel = 0;
    // The level 64 must survive although the block is reset: it stands beside the block as
    // VeliqProbe_AL, not inside it. The block's own 3.5 and 40000 must give way to the defaults.
    const VeliqProbeSettings* veliq = converted.GetVeliqProbe(&accessLevel);
    const VeliqProbeSettings defaults;
    EXPECT_EQ(veliq->GetPassband_Hz(), defaults.GetPassband_Hz());
    EXPECT_EQ(veliq->GetExternalTriggerCyclePeriod_us(), defaults.GetExternalTriggerCyclePeriod_us());
    EXPECT_EQ(accessLevel, 64);
}

TEST(Tymbrel, ReplacesAnExistingOutputWhole)
{
    TempFolder folder;
    WriteWholeFile(folder / "old.xml", "<ZArchiveXML version=\"2.0\">\r\n</ZArchiveXML>\r\n");
    WriteWholeFile(folder / "new.xml",
                   "<ZArchiveXML version=\"2.0\">\r\n<Stale>1</Stale>\r\n<TriggerAveraging>2</TriggerAveraging>\r\n"
                   "</ZArchiveXML>\r\n");
    RecordingConsole console;

    ASSERT_EQ(RunTymbrel({folder / "old.xml", folder / "new.xml"}, console), 0);

    // The raw text is searched because the getters used below would not show a leftover element.
    const std::string written = ReadWholeFile(folder / "new.xml");
    EXPECT_EQ(written.find("<Stale>"), std::string::npos);
    VornSettings converted;
    ASSERT_EQ(converted.LoadSettingsFile(folder / "new.xml"), 0);
    // The input has no TriggerAveraging, so the default must appear, not the 2 of the replaced
    // file.
    EXPECT_EQ(converted.GetTriggerAveraging(), VornSettings().GetTriggerAveraging());
}

TEST(Tymbrel, ProgramConvertsInItsFolder)
{
    TempFolder folder;
    WriteWholeFile(folder / "old.xml", kOldSettingsFile);

    // Both names are relative, so they only work if the program resolves them against its working
    // directory.
    const ProgramRun run = RunProgramIn(folder.Path(), VORN_TYMBREL_PROGRAM, {"old.xml", "new.xml"});

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "");
    VornSettings converted;
    ASSERT_EQ(converted.LoadSettingsFile(folder / "new.xml"), 0);
    EXPECT_EQ(converted.GetTriggerAveraging(), 9);
}

}  // namespace
