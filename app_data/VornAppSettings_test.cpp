// The application settings: the stored key order, the camera-series lists and
// their count check, copies for the threads, and the choice of a camera's
// series by serial number.

#include "app_data/VornAppSettings.h"

#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "app_data/testsupport/AppDocuments.h"
#include "archive/ZArchiveM.h"
#include "archive/ZArchiveXML.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/TempFolder.h"
#include "settings/ZTimingBoardSettings.h"
#include "settings/ZZ740CameraSettings.h"
#include "settings/ZZ740CycleSettings.h"

namespace {

using app_test::ReadRoot;
using app_test::WithoutLine;
using app_test::WriteRoot;

// Each set carries a mark of its own: the cycle period and the first sensor's
// exposure time of set s in series n are 1000 + 10 n + s and 2000 + 10 n + s.
uint32_t CycleMark(int series, int set)
{
    // Series 1, set 3 gives 1013. The marks stay distinct for sets 0 to 9; set 10 of one series
    // would equal set 0 of the next.
    return uint32_t(1000 + 10 * series + set);
}

// A thousand above the cycle marks, so that a value from the wrong kind of list cannot pass for
// the right one: series 1, set 3 gives 2013 here and 1013 there.
uint32_t CameraMark(int series, int set)
{
    return uint32_t(2000 + 10 * series + set);
}

// As stored files hold them, with the controller's timing board.
std::unique_ptr<ZZ740CycleSettings> MarkedCycle(uint32_t mark)
{
    auto cycle = std::make_unique<ZZ740CycleSettings>();
    cycle->SetCyclePeriod(mark);
    // The cycle settings take ownership of the board. Without it the entries would hold no nested
    // object, and the check below that a copied set has its own board would have nothing to
    // compare.
    cycle->SetControllerInterfaceSettings(std::make_unique<ZTimingBoardSettings>());
    return cycle;
}

std::unique_ptr<ZZ740CameraSettings> MarkedCamera(uint32_t mark)
{
    auto camera = std::make_unique<ZZ740CameraSettings>();
    // Only sensor 0 is marked; whatever else the camera settings hold stays as the constructor
    // left it.
    camera->GetSensorSettings(0)->SetExposureTime(mark);
    return camera;
}

// The elements an object writes into a root, without the root: the body of a
// list entry. The settings classes' own tests hold these bodies byte for byte.
std::string BodyOf(ZAnyObject& object)
{
    // The line break belongs to the text that is cut off, so a body starts directly with its first
    // element.
    const std::string root = "<ZArchiveXML version=\"2.0\">\n";
    const std::string end = "</ZArchiveXML>\n";
    const std::string document = WriteRoot(object);
    EXPECT_EQ(document.substr(0, root.size()), root);
    EXPECT_GE(document.size(), root.size() + end.size());
    // EXPECT_GE reports a failure but does not leave the function; without this return the
    // unsigned subtraction below would wrap for a document that is too short.
    if (document.size() < root.size() + end.size()) return {};
    return document.substr(root.size(), document.size() - root.size() - end.size());
}

// The body of an entry, given the series (0 or 1) and the set.
using EntryBody = std::function<std::string(int series, int set)>;

// Builds one list as the archive writes it, its entries numbered from value0. A count of 3
// therefore ends with value2 and leaves no gap.
std::string Entries(const char* key, const char* className, int classId, int series, const EntryBody& body,
                    int count = 4)
{
    std::string text = std::string("<") + key + ">\n";
    for (int i = 0; i < count; ++i) {
        const std::string entry = "value" + std::to_string(i);
        // The end tag follows the body directly, so a body must be empty or end with a line break;
        // otherwise the tag would not stand on a line of its own.
        text += "<" + entry + " type=\"" + className + "\" classID=\"" + std::to_string(classId) + "\">\n" +
                body(series, i) + "</" + entry + ">\n";
    }
    return text + "</" + key + ">\n";
}

// A settings file as the application writes it: the values, the paths, the
// toolbar, the four lists with the entries' bodies as given, and the access
// levels.
std::string Document(const EntryBody& cycleBody, const EntryBody& cameraBody, int cycles12000 = 4)
{
    // The tests compare this text whole, so key order and line breaks count as much as the values.
    // The argument cycles12000 changes the length of the CycleSettings12000 list alone; the other
    // three keep four entries.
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
           Entries("CycleSettings11000", "ZZ740CycleSettings", 83, 0, cycleBody) +
           Entries("CameraSettings11000", "ZZ740CameraSettings", 85, 0, cameraBody) +
           Entries("CycleSettings12000", "ZZ740CycleSettings", 83, 1, cycleBody, cycles12000) +
           Entries("CameraSettings12000", "ZZ740CameraSettings", 85, 1, cameraBody) +
           "<ProbeAssistantSetting_AL>8</ProbeAssistantSetting_AL>\n"
           "<ToolbarPosTop_AL>32</ToolbarPosTop_AL>\n"
           "<AutoShowToolbarTopMost_AL>16</AutoShowToolbarTopMost_AL>\n"
           "<AutoScrollToolbar_AL>32</AutoScrollToolbar_AL>\n"
           "</ZArchiveXML>\n";
}

// The stored file with every entry's body dropped: what the application
// settings themselves decide about the file.
std::string StoredSkeleton()
{
    // With an empty body an entry is just its start tag line and its end tag line, which is the
    // form Skeleton reduces a written document to.
    const EntryBody none = [](int, int) { return std::string(); };
    return Document(none, none);
}

// A whole settings file whose entries are the marked sets, their bodies as
// the settings classes write them.
std::string StoredSettings(int cycles12000 = 4)
{
    // Every entry is built from a freshly marked set: entry value2 of the 12000 lists carries
    // cycle period 1012 and exposure time 2012.
    return Document([](int series, int set) { return BodyOf(*MarkedCycle(CycleMark(series, set))); },
                    [](int series, int set) { return BodyOf(*MarkedCamera(CameraMark(series, set))); },
                    cycles12000);
}

// The document with the lines inside each list entry removed.
std::string Skeleton(const std::string& document)
{
    std::istringstream lines(document);
    // entryEnd is the state of the scan: empty outside an entry, otherwise the end tag line being
    // waited for.
    std::string result, line, entryEnd;
    while (std::getline(lines, line)) {
        // This must come before the start tag test below, so that lines nested in an entry are
        // dropped whatever they look like.
        if (!entryEnd.empty() && line != entryEnd) continue;
        // An empty line outside an entry also equals the empty entryEnd; clearing it again changes
        // nothing and the line is kept.
        if (line == entryEnd) {
            entryEnd.clear();
        } else if (line.rfind("<value", 0) == 0 && line.find(" classID=") != std::string::npos) {
            // For a line starting "<value0 type=" the space is at position 7, so six characters
            // from position 1 give value0 and the awaited line is </value0>.
            entryEnd = "</" + line.substr(1, line.find(' ') - 1) + ">";
        }
        // Reached by the lines outside entries and by both tag lines of an entry, so the number
        // and the types of the entries still take part in the comparison.
        result += line + "\n";
    }
    return result;
}

// The text of entry `set` of the list, from its start tag to its end tag.
std::string EntryText(const std::string& document, const std::string& listKey, int set)
{
    // Entry names repeat in each of the four lists, so the search for an entry has to begin at the
    // tag of its own list.
    const size_t list = document.find("<" + listKey + ">");
    const std::string entry = "value" + std::to_string(set);
    // The space after the name keeps value1 from matching a name such as value10.
    const size_t begin = document.find("<" + entry + " ", list);
    const size_t end = document.find("</" + entry + ">", begin);
    // One check after all three searches is enough: a search that starts at npos finds nothing and
    // gives npos again.
    if (list == std::string::npos || begin == std::string::npos || end == std::string::npos) return {};
    // The end tag itself is left out of the result.
    return document.substr(begin, end - begin);
}

// Appends to what the lists already hold. The index matches the set number in the mark only when
// the lists start empty, as they do in a new object.
void FillSeries(VornAppSettings& settings, int entries)
{
    for (int series = 0; series < 2; ++series) {
        for (int i = 0; i < entries; ++i) {
            settings.CycleSettings(series).push_back(MarkedCycle(CycleMark(series, i)));
            settings.CameraSettings(series).push_back(MarkedCamera(CameraMark(series, i)));
        }
    }
}

TEST(VornAppSettings, WritesEveryKeyInStoredOrder)
{
    VornAppSettings settings;
    // The setters take the level by pointer, so the levels need variables. The two given here
    // differ from the 32 that the expected text holds for ToolbarPosTop_AL and
    // AutoScrollToolbar_AL, which are left at their defaults.
    const int level8 = 8, level16 = 16;
    settings.SetProbeAssistantSetting(2, &level8);
    settings.SetToolbarPosTop(false);
    settings.SetAutoShowToolbarTopMost(true, &level16);
    VornAppFileLocations paths;
    // Writing makes the paths absolute; these start at the root already, so they are expected in
    // the file unchanged.
    paths.SetOstrelExe("/opt/vorn/bin/Ostrel.exe");
    paths.SetCameraCalibrationPath("/opt/vorn/data/calib");
    paths.SetDynReferenceSearchPath("/opt/vorn/data/dynRef");
    paths.SetJumpFileSearchPath("/opt/vorn/data/jump");
    paths.SetDovanExe("/opt/vorn/bin/Dovan.exe");
    paths.SetOstrelSearchPath("/opt/vorn/data");
    paths.SetAutoDovanVRMLTemplate("/opt/vorn/data/Oxd_%s_Template.xml");
    settings.SetFileLocations(paths);
    FillSeries(settings, 4);

    // Starts at a value that is not success, so that the check below passes only if WriteRoot
    // really reports one.
    int status = -1;
    const std::string document = WriteRoot(settings, &status);
    EXPECT_EQ(status, 0);
    // Compares keys, order, paths, toolbar and access levels, but nothing inside the entries; the
    // loop below looks there for the marks.
    EXPECT_EQ(Skeleton(document), StoredSkeleton());
    // Each set lands in its own series' lists at its own place.
    for (int series = 0; series < 2; ++series) {
        const std::string number = series == 0 ? "11000" : "12000";
        for (int set = 0; set < 4; ++set) {
            SCOPED_TRACE(number + " set " + std::to_string(set));
            // The search text includes both tags, so the number has to match in full: set 3 of the
            // 12000 series must hold exactly 1013.
            EXPECT_NE(EntryText(document, "CycleSettings" + number, set)
                          .find("<CyclePeriod>" + std::to_string(CycleMark(series, set)) + "</CyclePeriod>"),
                      std::string::npos);
            EXPECT_NE(EntryText(document, "CameraSettings" + number, set)
                          .find("<ExposureTime>" + std::to_string(CameraMark(series, set)) + "</ExposureTime>"),
                      std::string::npos);
        }
    }
}

TEST(VornAppSettings, ReadsWhatItWrote)
{
    VornAppSettings read;
    // ASSERT rather than EXPECT, because the lines below index into lists that a failed read may
    // have left short.
    ASSERT_EQ(ReadRoot(StoredSettings(), read), 0);
    int level = 0;
    EXPECT_EQ(read.GetProbeAssistantSetting(&level), 2);
    // The default level is 16, as the list count test shows, so 8 can only have come from the
    // file.
    EXPECT_EQ(level, 8);
    EXPECT_TRUE(read.GetAutoShowToolbarTopMost(&level));
    EXPECT_EQ(level, 16);
    EXPECT_EQ(read.GetFileLocations().GetJumpFileSearchPath(), "/opt/vorn/data/jump");
    ASSERT_EQ(read.CycleSettings(0).size(), 4u);
    // Series 0, set 1: 1000 + 0 + 1.
    EXPECT_EQ(read.CycleSettings(0)[1]->GetCyclePeriod(), 1001u);
    ASSERT_EQ(read.CameraSettings(1).size(), 4u);
    // Series 1, set 3: 2000 + 10 + 3.
    EXPECT_EQ(read.CameraSettings(1)[3]->GetSensorSettings(0)->GetExposureTime(), 2013u);
    // Writing the object again covers every key that is not checked singly above.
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
        // The block ends the writing archive's life before the same path is opened for reading.
        ZArchiveXML archive(path, 0, true, "");
        ASSERT_EQ(archive.OpenNew(), 0);
        ASSERT_EQ(settings.WriteObject(archive), 0);
        ASSERT_EQ(archive.Close(), 0);
    }
    // An empty file would pass this check as well; the load below is what shows that the content
    // is there.
    EXPECT_EQ(ReadWholeFile(path).find("ProbeAssistantSetting"), std::string::npos);
    // Opened with the same arguments as for writing, so that both sides use the same key.
    ZArchiveXML archive(path, 0, true, "");
    ASSERT_EQ(archive.Open(true), 0);
    VornAppSettings read;
    ASSERT_EQ(read.ReadObject(archive), 0);
    EXPECT_EQ(WriteRoot(read), StoredSettings());
}

TEST(VornAppSettings, WrongListCountFailsBeforeTheAccessLevels)
{
    VornAppSettings settings;
    // Only the CycleSettings12000 list is short; one wrong list out of four is enough to fail the
    // read.
    EXPECT_EQ(ReadRoot(StoredSettings(3), settings), VORNAPPSETTINGS_READOBJECT_WRONGNUMBEROFCAMERA_SETTINGS);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), VORNAPPSETTINGS_READOBJECT_WRONGNUMBEROFCAMERA_SETTINGS);
    int level = 0;
    EXPECT_EQ(settings.GetProbeAssistantSetting(&level), 2);   // read before the check
    EXPECT_EQ(level, 16);                                      // not read: the default
    // The failed read does not roll back: the short list stays in the object as it was read.
    EXPECT_EQ(settings.CycleSettings(1).size(), 3u);
    // This list comes after the short one in the file, so the counts are checked only once all the
    // lists have been read.
    EXPECT_EQ(settings.CameraSettings(1).size(), 4u);
}

TEST(VornAppSettings, MissingKeysFailTheReadButTheRestIsTaken)
{
    // One key of each kind: an access level at the end of the file, a plain value near its start,
    // and a path inside the nested object.
    for (const char* key : {"AutoScrollToolbar_AL", "ToolbarPosTop", "JumpFileSearchPath"}) {
        SCOPED_TRACE(key);
        VornAppSettings settings;
        // The return value names the failing object, while the error handler keeps the archive's
        // own code underneath it.
        EXPECT_EQ(ReadRoot(WithoutLine(StoredSettings(), key), settings), VORNAPPSETTINGS_READOBJECT);
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), 1113);   // the archive's root error
        int level = 0;
        EXPECT_EQ(settings.GetProbeAssistantSetting(&level), 2);
        // For the two keys near the start, this level stands far behind the gap, so reading it
        // shows that the read went on.
        EXPECT_EQ(level, 8);
        EXPECT_EQ(settings.CycleSettings(0).size(), 4u);
    }
}

TEST(VornAppSettings, OnlyAnXmlArchiveIsRead)
{
    ZArchiveM archive;
    VornAppSettings settings;
    EXPECT_EQ(settings.ReadObject(archive), VORNAPPSETTINGS_READOBJECT_NO_ZARCHIVEXML);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), VORNAPPSETTINGS_READOBJECT_NO_ZARCHIVEXML);
    // Reading and writing have separate codes, 98403 and 98402; the handler check that follows
    // also shows that the second error replaced the first.
    EXPECT_EQ(settings.WriteObject(archive), VORNAPPSETTINGS_WRITEOBJECT_NO_ZARCHIVEXML);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), VORNAPPSETTINGS_WRITEOBJECT_NO_ZARCHIVEXML);
}

TEST(VornAppSettings, SetterWithoutLevelKeepsTheLevel)
{
    VornAppSettings settings;
    // Differs from the default of 32, so a level that was reset instead of kept would show.
    const int level4 = 4;
    // The value is true first, so that the false read back below proves the second call stored its
    // value despite the null level.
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
    // From 0 entries the lists have to grow to four, from 6 they have to shrink.
    for (int startEntries : {0, 6}) {
        SCOPED_TRACE(startEntries);
        VornAppSettings copy;
        FillSeries(copy, startEntries);
        // FillSeries gives the copy the same marks as the source. Without this change, an Assign
        // that left existing cycle sets untouched would go unnoticed.
        for (auto& entry : copy.CycleSettings(0)) entry->SetCyclePeriod(99);
        copy.Assign(source);
        EXPECT_EQ(WriteRoot(copy), StoredSettings());
    }
}

TEST(VornAppSettings, CopiesASetOfTheCamerasSeries)
{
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
    // How the less obvious serials sort: Z3Q-10999A is longer than Z3Q-10999 with the same start,
    // so it lies above it; Z3Q-1 is a mere prefix and lies below. Z3Q-9 is above Z3Q-12000 because
    // 9 is greater than 1 at the first digit, and the byte FF ranks above the 2 in Z3Q-12000.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        // New outputs in each round, so that a set copied for an earlier serial cannot satisfy the
        // checks.
        ZZ740CycleSettings cycle;
        ZZ740CameraSettings camera;
        ASSERT_TRUE(settings.GetCameraSeriesSettings(2, c.serial, cycle, camera));
        // Set 2 gives 1002 for the 11000 series and 1012 for the 12000 series, so the mark tells
        // which series was chosen.
        EXPECT_EQ(cycle.GetCyclePeriod(), CycleMark(c.series, 2));
        EXPECT_EQ(camera.GetSensorSettings(0)->GetExposureTime(), CameraMark(c.series, 2));
        // A copy, with a board of its own.
        ASSERT_NE(cycle.GetControllerInterfaceSettings(), nullptr);
        // Compares addresses: a shared board would tie the caller's set to the one the settings
        // own.
        EXPECT_NE(cycle.GetControllerInterfaceSettings(),
                  settings.CycleSettings(c.series)[2]->GetControllerInterfaceSettings());
    }
}

TEST(VornAppSettings, RefusesSetsOutsideTheLists)
{
    VornAppSettings settings;
    ASSERT_EQ(ReadRoot(StoredSettings(), settings), 0);
    ZZ740CycleSettings cycle;
    ZZ740CameraSettings camera;
    // With four sets, 4 is the first index past the end.
    EXPECT_FALSE(settings.GetSeriesSettings(4, 0, cycle, camera));
    EXPECT_FALSE(settings.GetSeriesSettings(-1, 0, cycle, camera));
    // The accessor CycleSettings would mask a series of 2 to 0; this call has to refuse it
    // instead.
    EXPECT_FALSE(settings.GetSeriesSettings(0, 2, cycle, camera));
    EXPECT_FALSE(settings.GetSeriesSettings(0, -1, cycle, camera));
    // Both outputs still equal newly made objects after four refusals, so none of the calls copied
    // even one half of a set.
    EXPECT_TRUE(cycle.IsEqual(ZZ740CycleSettings()));
    EXPECT_TRUE(camera.IsEqual(ZZ740CameraSettings()));
}

}  // namespace
