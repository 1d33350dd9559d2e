// The application settings: the stored key order, the camera-series lists and
// their count check, copies for the threads, and the choice of a camera's
// series by serial number.

#include "app/VornAppSettings.h"

#include <gtest/gtest.h>

#include "app/testsupport/AppDocuments.h"
#include "app/testsupport/SeriesStandIns.h"
#include "archive/ZArchiveM.h"
#include "archive/ZArchiveXML.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/TempFolder.h"

namespace {

using app_test::MakeCameraStandIn;
using app_test::MakeCycleStandIn;
using app_test::ReadRoot;
using app_test::StandInSettings;
using app_test::WithoutLine;
using app_test::WriteRoot;

// Builds one stored list: entry i is named value plus i and holds firstValue + i, so a firstValue
// of 20 and a count of 3 give value0 to value2 with 20, 21 and 22. The line breaks matter, because
// the tests compare whole texts.
std::string Entries(const char* key, const char* className, int classId, int firstValue, int count = 4)
{
    std::string text = std::string("<") + key + ">\n";
    for (int i = 0; i < count; ++i) {
        const std::string entry = "value" + std::to_string(i);
        text += "<" + entry + " type=\"" + className + "\" classID=\"" + std::to_string(classId) + "\">\n<Value>" +
                std::to_string(firstValue + i) + "</Value>\n</" + entry + ">\n";
    }
    return text + "</" + key + ">\n";
}

// A settings file as the application writes it: the values, the paths, the
// toolbar, the four lists (cycle values 0.., camera values 10.. in 11000,
// 20.. and 30.. in 12000) and the access levels.
std::string StoredSettings(int cycles12000 = 4)
{
    // Serves both as input for ReadRoot and as the expected output of WriteRoot, so the order of
    // the keys and each line break must match what the settings write. A count other than 4
    // shortens or lengthens only the 12000 cycle list, which then disagrees with its camera list.
    return "<ZArchiveXML version=\"2.0\">\n"
           "<ProbeAssistantSetting>2</ProbeAssistantSetting>\n"
           "<ToolbarPosTop>false</ToolbarPosTop>\n"
           "<AutoShowToolbarTopMost>true</AutoShowToolbarTopMost>\n"
           "<AutoScrollToolbar>true</AutoScrollToolbar>\n"
           "<PathSettings type=\"VornAppFileLocations\" classID=\"983\">\n"
           "<OstrelExe>/opt/vorn/bin/Ostrel.exe</OstrelExe>\n"
           "<CameraCalibrationPath>/opt/vorn/data/calib</CameraCalibrationPath>\n"
           "<DynReferenceSearchPath>/opt/vorn/data/dynRef</DynReferenceSearchPath>\n"
           "<JumpFileSearchPath>/opt/vorn/data/jump</JumpFileSearchPath>\n"
           "<DovanExe>/opt/vorn/bin/Dovan.exe</DovanExe>\n"
           "<OstrelSearchPath>/opt/vorn/data</OstrelSearchPath>\n"
           "<AutoDovanVRMLTemplate>/opt/vorn/data/Oxd_%s_Template.xml</AutoDovanVRMLTemplate>\n"
           "</PathSettings>\n"
           "<ToolbarConfiguration type=\"CToolbarConfig\" classID=\"914\">\n"
           "<EnableStart>1</EnableStart>\n<EnableOstrel>1</EnableOstrel>\n<EnableDovan>1</EnableDovan>\n"
           "<EnableInitMarkers>1</EnableInitMarkers>\n<EnableJump>1</EnableJump>\n"
           "<EnablePreTouch>0</EnablePreTouch>\n<EnableDynRef>1</EnableDynRef>\n"
           "<EnableWorkPiece>1</EnableWorkPiece>\n<EnableImageMode>1</EnableImageMode>\n"
           "<EnableAssistant>1</EnableAssistant>\n<EnableSettings>1</EnableSettings>\n"
           "<EnableExit>1</EnableExit>\n<EnableToolbar>true</EnableToolbar>\n"
           "<EnableStart_AL>32</EnableStart_AL>\n<EnableOstrel_AL>32</EnableOstrel_AL>\n"
           "<EnableDovan_AL>32</EnableDovan_AL>\n<EnableInitMarkers_AL>32</EnableInitMarkers_AL>\n"
           "<EnableJump_AL>32</EnableJump_AL>\n<EnablePreTouch_AL>32</EnablePreTouch_AL>\n"
           "<EnableDynRef_AL>32</EnableDynRef_AL>\n<EnableWorkPiece_AL>32</EnableWorkPiece_AL>\n"
           "<EnableImageMode_AL>32</EnableImageMode_AL>\n<EnableAssistant_AL>32</EnableAssistant_AL>\n"
           "<EnableSettings_AL>32</EnableSettings_AL>\n<EnableExit_AL>32</EnableExit_AL>\n"
           "</ToolbarConfiguration>\n" +
           Entries("CycleSettings11000", "ZZ740CycleSettings", 83, 0) +
           Entries("CameraSettings11000", "ZZ740CameraSettings", 85, 10) +
           Entries("CycleSettings12000", "ZZ740CycleSettings", 83, 20, cycles12000) +
           Entries("CameraSettings12000", "ZZ740CameraSettings", 85, 30) +
           "<ProbeAssistantSetting_AL>8</ProbeAssistantSetting_AL>\n"
           "<ToolbarPosTop_AL>32</ToolbarPosTop_AL>\n"
           "<AutoShowToolbarTopMost_AL>16</AutoShowToolbarTopMost_AL>\n"
           "<AutoScrollToolbar_AL>32</AutoScrollToolbar_AL>\n"
           "</ZArchiveXML>\n";
}

// Appends the values that StoredSettings holds, without clearing first: series 1 gets cycle values
// from 20 and camera values from 30. Up to ten entries a list keep all values distinct, so that a
// mixed-up list shows in the comparison.
void FillSeries(VornAppSettings& settings, int entries)
{
    for (int series = 0; series < 2; ++series) {
        for (int i = 0; i < entries; ++i) {
            settings.CycleSettings(series).push_back(MakeCycleStandIn(20 * series + i));
            settings.CameraSettings(series).push_back(MakeCameraStandIn(20 * series + 10 + i));
        }
    }
}

// A cast to a reference throws std::bad_cast for an entry of another class, which fails the test
// instead of giving a wrong number. The entry must not be null.
int ValueOf(const std::unique_ptr<ZAnyObject>& entry)
{
    return dynamic_cast<const StandInSettings&>(*entry).m_value;
}

TEST(VornAppSettings, WritesEveryKeyInStoredOrder)
{
    VornAppSettings settings;
    // Only these two settings are given a level. The 32 expected for the two other settings, and
    // the whole toolbar configuration, come from the defaults of a new object, as does the true of
    // AutoScrollToolbar.
    const int level8 = 8, level16 = 16;
    settings.SetProbeAssistantSetting(2, &level8);
    settings.SetToolbarPosTop(false);
    settings.SetAutoShowToolbarTopMost(true, &level16);
    VornAppFileLocations paths;
    paths.SetOstrelExe("/opt/vorn/bin/Ostrel.exe");
    paths.SetCameraCalibrationPath("/opt/vorn/data/calib");
    paths.SetDynReferenceSearchPath("/opt/vorn/data/dynRef");
    paths.SetJumpFileSearchPath("/opt/vorn/data/jump");
    paths.SetDovanExe("/opt/vorn/bin/Dovan.exe");
    paths.SetOstrelSearchPath("/opt/vorn/data");
    paths.SetAutoDovanVRMLTemplate("/opt/vorn/data/Oxd_%s_Template.xml");
    settings.SetFileLocations(paths);
    FillSeries(settings, 4);

    // Starts at a value other than 0, so that the 0 checked below must have come from WriteRoot.
    int status = -1;
    EXPECT_EQ(WriteRoot(settings, &status), StoredSettings());
    EXPECT_EQ(status, 0);
}

TEST(VornAppSettings, ReadsWhatItWrote)
{
    VornAppSettings read;
    ASSERT_EQ(ReadRoot(StoredSettings(), read), 0);
    // Each getter returns the value and writes the access level through the pointer, so the one
    // variable is checked after every call.
    int level = 0;
    EXPECT_EQ(read.GetProbeAssistantSetting(&level), 2);
    EXPECT_EQ(level, 8);
    EXPECT_TRUE(read.GetAutoShowToolbarTopMost(&level));
    EXPECT_EQ(level, 16);
    EXPECT_EQ(read.GetFileLocations().GetJumpFileSearchPath(), "/opt/vorn/data/jump");
    ASSERT_EQ(read.CameraSettings(1).size(), 4u);
    // Last entry of the 12000 camera list: 30 + 3 = 33.
    EXPECT_EQ(ValueOf(read.CameraSettings(1)[3]), 33);
    EXPECT_EQ(WriteRoot(read), StoredSettings());
}

TEST(VornAppSettings, KeepsTheEncipheredFileThroughAStoreAndALoad)
{
    // The application's own file: enciphered with the built-in key.
    TempFolder folder;
    const std::string path = folder / "VORN_App_settings.lmx";
    VornAppSettings settings;
    ASSERT_EQ(ReadRoot(StoredSettings(), settings), 0);
    {
        // The block closes and destroys the writing archive before the second one opens the same
        // path, so the load depends on nothing but the file.
        ZArchiveXML archive(path, 0, true, "");
        ASSERT_EQ(archive.OpenNew(), 0);
        ASSERT_EQ(settings.WriteObject(archive), 0);
        ASSERT_EQ(archive.Close(), 0);
    }
    // A key name that every plain settings text contains must not be found in the bytes on disk.
    // Without this check an archive that stored plain text would pass the round trip as well.
    EXPECT_EQ(ReadWholeFile(path).find("ProbeAssistantSetting"), std::string::npos);
    ZArchiveXML archive(path, 0, true, "");
    ASSERT_EQ(archive.Open(true), 0);
    VornAppSettings read;
    ASSERT_EQ(read.ReadObject(archive), 0);
    EXPECT_EQ(WriteRoot(read), StoredSettings());
}

// With 3 cycle sets against 4 camera sets the read fails, but it takes nothing back: both lists
// stay as long as the file had them. The file holds 8 as the first access level, so the 16 seen
// here proves that the levels were not reached.
TEST(VornAppSettings, WrongListCountFailsBeforeTheAccessLevels)
{
    VornAppSettings settings;
    EXPECT_EQ(ReadRoot(StoredSettings(3), settings), VORNAPPSETTINGS_READOBJECT_WRONGNUMBEROFCAMERA_SETTINGS);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), VORNAPPSETTINGS_READOBJECT_WRONGNUMBEROFCAMERA_SETTINGS);
    int level = 0;
    EXPECT_EQ(settings.GetProbeAssistantSetting(&level), 2);   // read before the check
    EXPECT_EQ(level, 16);                                      // not read: the default
    EXPECT_EQ(settings.CycleSettings(1).size(), 3u);
    EXPECT_EQ(settings.CameraSettings(1).size(), 4u);
}

// One key is taken out at a time: an access level at the end, a value near the start and a path
// inside the nested PathSettings. Unlike a wrong list count, a gap does not stop the read: the
// level 8 stands behind the last two of these keys and is still taken. The caller gets the
// settings' own code, while the thread's error handler holds the archive's.
TEST(VornAppSettings, MissingKeysFailTheReadButTheRestIsTaken)
{
    for (const char* key : {"AutoScrollToolbar_AL", "ToolbarPosTop", "JumpFileSearchPath"}) {
        SCOPED_TRACE(key);
        VornAppSettings settings;
        EXPECT_EQ(ReadRoot(WithoutLine(StoredSettings(), key), settings), VORNAPPSETTINGS_READOBJECT);
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), 1113);   // the archive's root error
        int level = 0;
        EXPECT_EQ(settings.GetProbeAssistantSetting(&level), 2);
        EXPECT_EQ(level, 8);
        EXPECT_EQ(settings.CycleSettings(0).size(), 4u);
    }
}

// Each refusal is reported twice, as the result and in the thread's error handler, and reading and
// writing have different codes.
TEST(VornAppSettings, OnlyAnXmlArchiveIsRead)
{
    ZArchiveM archive;
    VornAppSettings settings;
    EXPECT_EQ(settings.ReadObject(archive), VORNAPPSETTINGS_READOBJECT_NO_ZARCHIVEXML);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), VORNAPPSETTINGS_READOBJECT_NO_ZARCHIVEXML);
    EXPECT_EQ(settings.WriteObject(archive), ZCAMERASETUP_WRITEOBJECT_NO_ZARCHIVEXML);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), ZCAMERASETUP_WRITEOBJECT_NO_ZARCHIVEXML);
}

// A null level means "leave it": the value changes from true to false while the 4 stored with it
// stays.
TEST(VornAppSettings, SetterWithoutLevelKeepsTheLevel)
{
    VornAppSettings settings;
    const int level4 = 4;
    settings.SetToolbarPosTop(true, &level4);
    settings.SetToolbarPosTop(false, nullptr);
    int level = 0;
    EXPECT_FALSE(settings.GetToolbarPosTop(&level));
    EXPECT_EQ(level, 4);
}

TEST(VornAppSettings, AssignBringsEveryListToFourSets)
{
    VornAppSettings source;
    ASSERT_EQ(ReadRoot(StoredSettings(), source), 0);
    // The copy starts once with empty lists, which Assign must fill, and once with six entries a
    // list, which it must cut to four.
    for (int startEntries : {0, 6}) {
        SCOPED_TRACE(startEntries);
        VornAppSettings copy;
        FillSeries(copy, startEntries);
        // FillSeries gives the copy the same values as the source, so entries left untouched would
        // go unnoticed. The 99 makes sure that Assign overwrites the entries already there; with
        // empty lists the loop does nothing.
        for (auto& entry : copy.CycleSettings(0)) dynamic_cast<StandInSettings&>(*entry).m_value = 99;
        copy.Assign(source);
        EXPECT_EQ(WriteRoot(copy), StoredSettings());
    }
}

TEST(VornAppSettings, CopiesASetOfTheCamerasSeries)
{
    // Byte order is not number order. Z3Q-10999A is longer than Z3Q-10999 and so sorts just after
    // it, into series 0. Z3Q-9 sorts after Z3Q-12000 because 9 is above 1, and Z3Q-1 sorts before
    // Z3Q-10999 as its beginning; both fall to series 1, as does an empty serial.
    struct Case {
        const char* serial;
        int series;
    };
    // Only serials strictly between Z3Q-10999 and Z3Q-12000 in byte order are
    // of the 11000 series.
    const Case cases[] = {{"Z3Q-11000", 0}, {"Z3Q-11999", 0}, {"Z3Q-10999A", 0}, {"Z3Q-10999", 1},
                          {"Z3Q-12000", 1}, {"Z3Q-12001", 1}, {"Z3Q-0999", 1},   {"Z3Q-9", 1},
                          {"Z3Q-1", 1},     {"", 1},          {"Z3Q-11\xFF", 0}, {"Z3Q-1\xFF", 1}};
    VornAppSettings settings;
    ASSERT_EQ(ReadRoot(StoredSettings(), settings), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        // No stored entry holds -1, so an output that was not filled shows at once.
        auto cycle = MakeCycleStandIn(-1);
        auto camera = MakeCameraStandIn(-1);
        ASSERT_TRUE(settings.GetCameraSeriesSettings(2, c.serial, *cycle, *camera));
        // For set 2 of series 1 this is 20 + 2 = 22, and the camera value below is 20 + 12 = 32,
        // as StoredSettings has them.
        EXPECT_EQ(cycle->m_value, 20 * c.series + 2);
        EXPECT_EQ(camera->m_value, 20 * c.series + 12);
    }
}

TEST(VornAppSettings, RefusesSetsOutsideTheLists)
{
    VornAppSettings settings;
    ASSERT_EQ(ReadRoot(StoredSettings(), settings), 0);
    auto cycle = MakeCycleStandIn(-1);
    auto camera = MakeCameraStandIn(-1);
    // The first argument is the set, 0 to 3, and the second the series, 0 or 1. The values just
    // outside are tried: set 4, set -1 and series 2.
    EXPECT_FALSE(settings.GetSeriesSettings(4, 0, *cycle, *camera));
    EXPECT_FALSE(settings.GetSeriesSettings(-1, 0, *cycle, *camera));
    EXPECT_FALSE(settings.GetSeriesSettings(0, 2, *cycle, *camera));
    EXPECT_FALSE(settings.GetSeriesSettings(0, 0, *camera, *cycle));   // outputs swapped
    // A refused call must leave both outputs alone. That includes the swapped call, where the
    // classes do not fit although set and series exist.
    EXPECT_EQ(cycle->m_value, -1);
    EXPECT_EQ(camera->m_value, -1);
}

}  // namespace
