// The camera temperature test file: its stored keys, which file of a folder
// belongs to a serial number, and what a damaged or incomplete file does.

#include "settings/ZCameraTemperatureTestSettings.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archive/ZArchiveXML.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/TempFolder.h"
#include "settings/testsupport/SettingsDocuments.h"

namespace {

using settings_test::Plain;
using settings_test::Replaced;

// The keys written in the order the camera files hold them.
const char* const kDefaultDocument =
    "<CameraTemperatureMonitingActive>true</CameraTemperatureMonitingActive>\n"
    "<CameraTemperatureMonitorInterval>1000</CameraTemperatureMonitorInterval>\n"
    "<CameraTemperatureStabilityTimeWindowSize>180</CameraTemperatureStabilityTimeWindowSize>\n"
    "<CameraTemperatureStabilityLimit>5</CameraTemperatureStabilityLimit>\n"
    "<CameraCcdTemperatureWarningMin>-5</CameraCcdTemperatureWarningMin>\n"
    "<CameraCcdTemperatureWarningMax>60</CameraCcdTemperatureWarningMax>\n"
    "<CameraCcdTemperatureAlarmMin>-10</CameraCcdTemperatureAlarmMin>\n"
    "<CameraCcdTemperatureAlarmMax>70</CameraCcdTemperatureAlarmMax>\n"
    "<CameraDriftTestLensDelta>\n<cell0>5</cell0>\n<cell1>5</cell1>\n<cell2>5</cell2>\n</CameraDriftTestLensDelta>\n"
    "<CameraWarmupTestSampleInterval_s>60</CameraWarmupTestSampleInterval_s>\n"
    "<CameraWarmupTestTimeWindowSize_s>1200</CameraWarmupTestTimeWindowSize_s>\n"
    "<CameraWarmupTestLensEnvRegimeTolerance>3</CameraWarmupTestLensEnvRegimeTolerance>\n"
    "<CameraWarmupTestAllowedCoolDownTime_ms>5000</CameraWarmupTestAllowedCoolDownTime_ms>\n"
    "<CameraWarmupTestR>4</CameraWarmupTestR>\n"
    "<CameraWarmupTestC>9</CameraWarmupTestC>\n";

// Writes the settings into an archive held in memory and returns its text. The settings are taken
// by non-const reference because WriteObject is not a const method.
std::string WrittenDocument(ZCameraTemperatureTestSettings& settings)
{
    ZArchiveXML archive("");
    // The archive needs contents before keys can be written. The flag is false where a test fills
    // an archive for storing and true where it is about to read from one.
    EXPECT_EQ(archive.SetContents("", false), 0);
    EXPECT_EQ(settings.WriteObject(archive), 0);
    return Plain(archive.GetContents());
}

// Cuts out what lies between the line of the root's opening tag and its closing tag, so that a
// comparison covers the keys and not the root's attributes. The + 1 steps over the line end behind
// the opening tag.
std::string Keys(const std::string& document)
{
    const size_t begin = document.find('\n', document.find("<ZArchiveXML")) + 1;
    return document.substr(begin, document.find("</ZArchiveXML>") - begin);
}

// Stores a document as the camera files are stored: enciphered with the default key.
void StoreEnciphered(const std::string& path, const std::string& document)
{
    // The constructor arguments are those LoadSettings uses, so the loader can open what is stored
    // here. A failing ASSERT leaves this helper only; the calling test runs on, though it is
    // marked as failed.
    ZArchiveXML archive(path, 0, true, "");
    ASSERT_EQ(archive.OpenNew(), 0);
    ASSERT_EQ(archive.SetContents(document, false), 0);
    ASSERT_EQ(archive.Close(), 0);
}

// A file whose warm-up parameter C carries the marker, to tell files apart.
void StoreFile(const std::string& path, double marker)
{
    // The other members keep their defaults. A marker must differ from 9.0, the default of this
    // member, or a loaded file could not be told from an untouched object.
    ZCameraTemperatureTestSettings settings;
    settings.m_cameraWarmupTestC = marker;
    StoreEnciphered(path, WrittenDocument(settings));
}

// Compares the whole text, so a moved, renamed or missing key in WriteObject shows here, and so
// does a changed default in the header.
TEST(ZCameraTemperatureTestSettings, WritesTheKeysInTheFilesOrder)
{
    ZCameraTemperatureTestSettings settings;
    EXPECT_EQ(Keys(WrittenDocument(settings)), kDefaultDocument);
}

// Moves every member off its default, so a key that ReadObject leaves out falls back to the
// default and changes the second text. A key missing from WriteObject would be absent from both
// texts and is caught by the test of the written order instead.
TEST(ZCameraTemperatureTestSettings, ReadsEveryKeyBackAndCopiesAll)
{
    ZCameraTemperatureTestSettings changed;
    changed.m_cameraTemperatureMonitingActive = false;
    changed.m_cameraTemperatureMonitorInterval = 2000;
    // The fractions used here are halves and quarters, which a double holds exactly, so the texts
    // can be compared without a tolerance.
    changed.m_cameraDriftTestLensDelta = {1.5, 2.5, 3.5};
    changed.m_cameraWarmupTestLensEnvRegimeTolerance = 3.25;
    changed.m_cameraWarmupTestSampleInterval_s = 61;
    changed.m_cameraWarmupTestTimeWindowSize_s = 1201;
    changed.m_cameraWarmupTestAllowedCoolDownTime_ms = 5001;
    changed.m_cameraWarmupTestR = 4.5;
    changed.m_cameraWarmupTestC = 9.5;
    changed.m_cameraTemperatureStabilityTimeWindowSize = 181;
    changed.m_cameraTemperatureStabilityLimit = 5.5;
    changed.m_cameraCcdTemperatureWarningMin = -5.5;
    changed.m_cameraCcdTemperatureWarningMax = 60.5;
    changed.m_cameraCcdTemperatureAlarmMin = -10.5;
    changed.m_cameraCcdTemperatureAlarmMax = 70.5;
    const std::string document = WrittenDocument(changed);

    ZCameraTemperatureTestSettings readBack;
    ZArchiveXML archive("");
    ASSERT_EQ(archive.SetContents(document, true), 0);
    ASSERT_EQ(readBack.ReadObject(archive), 0);
    EXPECT_EQ(WrittenDocument(readBack), document);
    // Copying is defaulted in the header; comparing written texts covers every stored member at
    // once.
    ZCameraTemperatureTestSettings copied(readBack);
    EXPECT_EQ(WrittenDocument(copied), document);
}

// Tries one cell too few and one too many around the required three. Either must fail as a whole,
// without taking over the cells that are there.
TEST(ZCameraTemperatureTestSettings, DriftDeltasNeedExactlyThreeCells)
{
    ZCameraTemperatureTestSettings source;
    // This is the last key ReadObject asks for, and 12 differs from the default 9, so its arrival
    // proves that reading went on past the failed array.
    source.m_cameraWarmupTestC = 12.0;
    const std::string full = WrittenDocument(source);
    for (const char* cells : {"<cell0>1</cell0>\n<cell1>2</cell1>\n",
                              "<cell0>1</cell0>\n<cell1>2</cell1>\n<cell2>3</cell2>\n<cell3>4</cell3>\n"}) {
        SCOPED_TRACE(cells);
        const std::string document =
            Replaced(full, "<cell0>5</cell0>\n<cell1>5</cell1>\n<cell2>5</cell2>\n", cells);
        // A fresh object for each pass starts with deltas of 5. A partial fill would leave 1 or 2
        // in the first cells.
        ZCameraTemperatureTestSettings target;
        ZArchiveXML archive("");
        ASSERT_EQ(archive.SetContents(document, true), 0);
        EXPECT_EQ(target.ReadObject(archive), ZCAMERATEMPERATURETESTSETTINGS_READOBJECT);
        // The archive's error lies beneath the one ReadObject adds, so the list is searched
        // instead of its top entry.
        EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(ZARCHIVEXML_READFIXEDARRAY_SIZEMISMATCH));
        EXPECT_EQ(target.m_cameraDriftTestLensDelta, (std::array<double, 3>{5.0, 5.0, 5.0}));
        EXPECT_EQ(target.m_cameraWarmupTestC, 12.0);   // the keys behind it are still read
    }
}

// Which file a serial number loads. Each file's marker tells which one was read.
struct LookupCase {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    // File names to create in the folder, each with its marker.
    std::vector<std::pair<const char*, double>> files;
    // May be null, which LoadSettings has to refuse like an empty text.
    const char* serial;
    // Return value of LoadSettings: 0 or the code of the refusal.
    int expected;
    double loadedMarker;   // for expected == 0
};

class CttLookupTest : public testing::TestWithParam<LookupCase> {};

// Fills a fresh folder with the case's files and loads by serial number. On success the marker
// names the file that was read; on a refusal the default must still be in place.
TEST_P(CttLookupTest, FindsTheCamerasOneFile)
{
    const LookupCase& c = GetParam();
    TempFolder folder;
    // Some cases hold names that differ only in case, so they need a file system that keeps such
    // names apart; elsewhere the second file would replace the first.
    for (const auto& [name, marker] : c.files) StoreFile(folder / name, marker);
    ZCameraTemperatureTestSettings settings;
    const int status = settings.LoadSettings(c.serial, folder.Path().c_str());
    EXPECT_EQ(status, c.expected);
    if (c.expected == 0) {
        EXPECT_EQ(settings.m_cameraWarmupTestC, c.loadedMarker);
    } else {
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), c.expected);
        // The failing cases all end before a file is opened, so nothing is cascaded and the root
        // error stands alone.
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCount(), 1);
        // No case uses 9 as a marker, so this value means that no file was read.
        EXPECT_EQ(settings.m_cameraWarmupTestC, 9.0);
    }
}

// The first six cases cover the choice among the hits, the others the refused serials. The two
// wildcard serials would find the folder's single file if they reached the search: "Z740*" and
// "Z74099?" both fit "Z740999". They must therefore fail with the serial's code and not load that
// camera's limits.
INSTANTIATE_TEST_SUITE_P(
    Folders, CttLookupTest,
    testing::Values(
        LookupCase{"Exact", {{"Z740123_CTT_2019.lmx", 1.0}, {"Z740999_CTT.lmx", 2.0}}, "Z740123", 0, 1.0},
        LookupCase{"OtherCase", {{"z740abc_ctt.LMX", 3.0}}, "Z740ABC", 0, 3.0},
        LookupCase{"ExactBeforeOtherCase", {{"Z740abc_CTT.lmx", 4.0}, {"Z740ABC_CTT.lmx", 5.0}}, "Z740ABC", 0, 5.0},
        LookupCase{"TwoOtherCases", {{"z740abc_CTT.lmx", 4.0}, {"Z740Abc_CTT.lmx", 5.0}}, "Z740ABC",
                   ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_MULTIPLEFILESFOUND, 0.0},
        LookupCase{"TwoExact", {{"Z740123_CTT_a.lmx", 1.0}, {"Z740123_CTT_b.lmx", 2.0}}, "Z740123",
                   ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_MULTIPLEFILESFOUND, 0.0},
        LookupCase{"OtherCameraOnly", {{"Z740999_CTT.lmx", 1.0}}, "Z740123",
                   ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_NOFILESFOUND, 0.0},
        LookupCase{"Wildcard", {{"Z740999_CTT.lmx", 1.0}}, "Z740*",
                   ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_INVALIDSERIALNUMBER, 0.0},
        LookupCase{"QuestionMark", {{"Z740999_CTT.lmx", 1.0}}, "Z74099?",
                   ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_INVALIDSERIALNUMBER, 0.0},
        LookupCase{"Slash", {{"Z740999_CTT.lmx", 1.0}}, "../Z740999",
                   ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_INVALIDSERIALNUMBER, 0.0},
        LookupCase{"Backslash", {{"Z740999_CTT.lmx", 1.0}}, "sub\\Z740999",
                   ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_INVALIDSERIALNUMBER, 0.0},
        LookupCase{"Empty", {{"Z740999_CTT.lmx", 1.0}}, "",
                   ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_INVALIDSERIALNUMBER, 0.0},
        LookupCase{"Null", {{"Z740999_CTT.lmx", 1.0}}, nullptr,
                   ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_INVALIDSERIALNUMBER, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Uses an empty folder, so the search itself succeeds in finding nothing and the error has to say
// for which camera and where.
TEST(ZCameraTemperatureTestSettings, NamesSerialAndFolderWhenNoFileMatches)
{
    TempFolder folder;
    ZCameraTemperatureTestSettings settings;
    ASSERT_EQ(settings.LoadSettings("Z740123", folder.Path().c_str()),
              ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_NOFILESFOUND);
    const std::string text = GetThreadErrorHandler()->GetRootErrorText();
    // The message keeps its placeholders; the values follow in brackets, in the order in which
    // LoadSettings joined them.
    EXPECT_NE(text.find("No CTT file found for camera ${serialNumber} in the folder ${path}."), std::string::npos);
    EXPECT_NE(text.find("($serialNumber=\"Z740123\"$path=\"" + folder.Path() + "\")"), std::string::npos) << text;
}

// The serial is a valid one, so the null folder alone can cause the refusal.
TEST(ZCameraTemperatureTestSettings, NullFolderIsRefusedBeforeAnySearch)
{
    ZCameraTemperatureTestSettings settings;
    EXPECT_EQ(settings.LoadSettings("Z740123", nullptr), ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_NOPATHNAME);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_NOPATHNAME);
}

// Removes one key from a stored file and checks both halves of the promise: the remaining keys
// arrive, and the load still reports failure.
TEST(ZCameraTemperatureTestSettings, FileWithoutAKeyLoadsTheOthersAndFails)
{
    TempFolder folder;
    ZCameraTemperatureTestSettings source;
    // Differs from the default 4, so finding 7.5 later proves it came from the file.
    source.m_cameraWarmupTestR = 7.5;
    const std::string document =
        Replaced(WrittenDocument(source), "<CameraWarmupTestC>9</CameraWarmupTestC>\n", "");
    StoreEnciphered(folder / "Z740123_CTT.lmx", document);

    ZCameraTemperatureTestSettings settings;
    // Neither the default 9 nor a stored value: 11 afterwards shows that the missing key left the
    // member alone and did not reset it.
    settings.m_cameraWarmupTestC = 11.0;
    EXPECT_EQ(settings.LoadSettings("Z740123", folder.Path().c_str()),
              ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_READFILE);
    EXPECT_EQ(settings.m_cameraWarmupTestR, 7.5);
    EXPECT_EQ(settings.m_cameraWarmupTestC, 11.0);
    const ZErrorHandler& errors = *GetThreadErrorHandler();
    // The top entry comes first: LoadSettings' read code, then the code ReadObject returned.
    EXPECT_EQ(errors.GetErrorCodeList(), "90807:90800");
    EXPECT_NE(errors.GetRootErrorText().find("$filepath=\"" + folder.Path() + "/Z740123_CTT.lmx\""),
              std::string::npos);
}

// The text is a well-formed archive without encipherment. It must be stopped at the open, not
// reach ReadObject and fail there for its missing keys.
TEST(ZCameraTemperatureTestSettings, FileNotEncipheredFailsToOpen)
{
    TempFolder folder;
    WriteWholeFile(folder / "Z740123_CTT.lmx", "<ZArchiveXML version=\"2.0\">\r\n</ZArchiveXML>\r\n");
    ZCameraTemperatureTestSettings settings;
    EXPECT_EQ(settings.LoadSettings("Z740123", folder.Path().c_str()),
              ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_OPEN);
    // Index 0 is the code LoadSettings set, index 1 the archive's status it cascaded.
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeAt(0), ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_OPEN);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeAt(1), ZARCHIVEXML_OPEN);
    EXPECT_EQ(settings.m_cameraWarmupTestC, 9.0);
}

}  // namespace
