// The root of the settings tree: the settings file, the settings text of the
// remote-control clients, the diagnostic mode and the keys older files lack.

#include "settings/VornSettings.h"

#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "archive/ZArchiveXML.h"
#include "core/AtomicFileWriter.h"
#include "core/ZErrorHandler.h"
#include "core/RegularFile.h"
#include "core/ZErrorMap.h"
#include "core/testsupport/LoadedFileCap.h"
#include "core/testsupport/TempFolder.h"
#include "settings/testsupport/SettingsDocuments.h"

namespace {

using settings_test::Plain;
using settings_test::Without;

// The document with the keys inside the children whose own tests cover them
// left out: their element lines stay, their bodies become "...".
std::string Outline(const std::string& document)
{
    static const char* const kCollapsed[] = {"Aerotip",      "VeliqProbe",    "UserDefProbe", "DynamicReference",
                                             "ImageMode",    "Script",        "FileLocations", "Temperatures",
                                             "AutoDovanBar", "ToolbarConfiguration"};
    // Saved files end their lines with "\r\n", while the expected texts here use "\n", so the
    // comparison goes through Plain first.
    std::string text = Plain(document);
    for (const char* name : kCollapsed) {
        // The " type=" in the search picks the child's element and passes by its access level:
        // "<Aerotip type=" matches, "<Aerotip_AL>" does not. A name that is absent is skipped,
        // which is the case for ToolbarConfiguration in a settings file.
        const size_t open = text.find(std::string("<") + name + " type=");
        if (open == std::string::npos) continue;
        // The cut starts after the line break of the opening tag and ends right before the closing
        // tag, so "<Script ...>", "..." and "</Script>" stay on three lines, as kDefaultFile
        // spells them.
        const size_t begin = text.find('\n', open) + 1;
        const size_t end = text.find(std::string("</") + name + ">", begin);
        text.replace(begin, end - begin, "...\n");
    }
    return text;
}

// Returns what WriteSettings produces, without touching the disk. The checks are EXPECT and not
// ASSERT because a fatal gtest assertion can only stand in a function that returns void.
std::string WriteFileKeys(VornSettings& settings)
{
    ZArchiveXML archive("");
    EXPECT_EQ(archive.SetContents("", false), 0);
    EXPECT_EQ(settings.WriteSettings(archive), 0);
    return Plain(archive.GetContents());
}

// Hands ReadSettings' code back unchecked, so that a test can expect a failing read. The caller
// supplies the settings object, and can give it values beforehand to see which of them a read
// leaves alone.
int ReadFileKeys(const std::string& document, VornSettings& settings)
{
    ZArchiveXML archive("");
    EXPECT_EQ(archive.SetContents(document, true), 0);
    return settings.ReadSettings(archive);
}

// Changes the first occurrence only. If the text to replace is missing, the test is marked as
// failed and the document comes back unchanged; without that check a test could pass on a document
// it never altered.
std::string Replace(std::string document, const std::string& from, const std::string& to)
{
    const size_t at = document.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) document.replace(at, from.size(), to);
    return document;
}

// The values come first, in the order of KeyIndex, and the access levels follow in the same order.
// Dovan, TipDatabase and LanguageSelection hold no value and so appear only as levels. The
// comparison is exact: a key added, moved or given another default needs a change here too.
// CameraSetup and ProbeSelection are spelled out because Outline does not collapse them.
const char kDefaultFile[] =
    "<ZArchiveXML version=\"2.0\">\n"
    "<PyloIpAddress>127.0.0.1</PyloIpAddress>\n"
    "<PyloIpMask>0.0.0.0</PyloIpMask>\n"
    "<DiagnosticMode>0</DiagnosticMode>\n"
    "<DiagnosticLevel>0</DiagnosticLevel>\n"
    "<TriggerAveraging>6</TriggerAveraging>\n"
    "<TriggerPointDelay_s>0</TriggerPointDelay_s>\n"
    "<MeasurementFrequency>10</MeasurementFrequency>\n"
    "<OptimizeNbrMarkers>12</OptimizeNbrMarkers>\n"
    "<AutoStart>true</AutoStart>\n"
    "<SendInvisiblesAsOrigin>true</SendInvisiblesAsOrigin>\n"
    "<WindowsBeepOnTrigger>false</WindowsBeepOnTrigger>\n"
    "<ShutDownOnTCPDisconnect>false</ShutDownOnTCPDisconnect>\n"
    "<CameraSetup type=\"ZCameraSetup\" classID=\"929\">\n"
    "<CameraSpecificSettings/>\n"
    "<CameraSpecificSettings_AL>16</CameraSpecificSettings_AL>\n"
    "</CameraSetup>\n"
    "<Aerotip type=\"ZProbeSettings\" classID=\"901\">\n...\n</Aerotip>\n"
    "<VeliqProbe type=\"VeliqProbeSettings\" classID=\"922\">\n...\n</VeliqProbe>\n"
    "<UserDefProbe type=\"ZUserProbeSettings\" classID=\"925\">\n...\n</UserDefProbe>\n"
    "<ProbeSelection type=\"ZProbeSelectionRedux\" classID=\"924\">\n"
    "<SelectedUserDefinedProbe/>\n"
    "<SelectedProbeType>0</SelectedProbeType>\n"
    "<SelectedProbeType_AL>32</SelectedProbeType_AL>\n"
    "<SelectedUserDefinedProbe_AL>32</SelectedUserDefinedProbe_AL>\n"
    "</ProbeSelection>\n"
    "<DynamicReference type=\"ZDynRefSettings\" classID=\"903\">\n...\n</DynamicReference>\n"
    "<ImageMode type=\"ZImageModeSettings\" classID=\"904\">\n...\n</ImageMode>\n"
    "<Script type=\"ZScriptSettings\" classID=\"918\">\n...\n</Script>\n"
    "<FileLocations type=\"ZFileLocations\" classID=\"902\">\n...\n</FileLocations>\n"
    "<Temperatures type=\"ZTemperatureSettings\" classID=\"906\">\n...\n</Temperatures>\n"
    "<AutoDovanBar type=\"ZAutoDovanSettings\" classID=\"13403\">\n...\n</AutoDovanBar>\n"
    "<PyloIpAddress_AL>16</PyloIpAddress_AL>\n"
    "<PyloIpMask_AL>16</PyloIpMask_AL>\n"
    "<DiagnosticMode_AL>16</DiagnosticMode_AL>\n"
    "<DiagnosticLevel_AL>16</DiagnosticLevel_AL>\n"
    "<TriggerAveraging_AL>32</TriggerAveraging_AL>\n"
    "<TriggerPointDelay_s_AL>64</TriggerPointDelay_s_AL>\n"
    "<MeasurementFrequency_AL>32</MeasurementFrequency_AL>\n"
    "<OptimizeNbrMarkers_AL>32</OptimizeNbrMarkers_AL>\n"
    "<AutoStart_AL>32</AutoStart_AL>\n"
    "<SendInvisiblesAsOrigin_AL>32</SendInvisiblesAsOrigin_AL>\n"
    "<WindowsBeepOnTrigger_AL>16</WindowsBeepOnTrigger_AL>\n"
    "<ShutDownOnTCPDisconnect_AL>64</ShutDownOnTCPDisconnect_AL>\n"
    "<CameraSetup_AL>0</CameraSetup_AL>\n"
    "<Aerotip_AL>32</Aerotip_AL>\n"
    "<VeliqProbe_AL>16</VeliqProbe_AL>\n"
    "<UserDefProbe_AL>32</UserDefProbe_AL>\n"
    "<ProbeSelection_AL>32</ProbeSelection_AL>\n"
    "<DynamicReference_AL>16</DynamicReference_AL>\n"
    "<ImageMode_AL>16</ImageMode_AL>\n"
    "<Script_AL>32</Script_AL>\n"
    "<FileLocations_AL>16</FileLocations_AL>\n"
    "<Temperatures_AL>16</Temperatures_AL>\n"
    "<AutoDovanBar_AL>32</AutoDovanBar_AL>\n"
    "<Dovan_AL>32</Dovan_AL>\n"
    "<TipDatabase_AL>32</TipDatabase_AL>\n"
    "<LanguageSelection_AL>32</LanguageSelection_AL>\n"
    "</ZArchiveXML>\n";

// Checks the default file against kDefaultFile and then loads it back, so that the order of the
// keys, the defaults and the reading side are covered together.
TEST(VornSettings, FreshSettingsFileHasTheStoredOrderAndDefaults)
{
    TempFolder folder;
    VornSettings settings;
    ASSERT_EQ(settings.SaveSettingsFile(folder / "VORN_settings.xml"), 0);
    EXPECT_EQ(Outline(ReadWholeFile(folder / "VORN_settings.xml")), kDefaultFile);

    VornSettings back;
    // Moves the value away from the default of 6. A load that read nothing would leave 1 here,
    // whereas an untouched object would show 6 either way.
    back.SetTriggerAveraging(1);
    ASSERT_EQ(back.LoadSettingsFile(folder / "VORN_settings.xml"), 0);
    EXPECT_EQ(back.GetTriggerAveraging(), 6);
}

// Saves to one path three times: with a camera, after the camera is removed, and with a value that
// cannot be written. The second save has to drop old content, the third has to leave the second's
// result in place.
TEST(VornSettings, SavingReplacesTheWholeFileAndKeepsItOnFailure)
{
    TempFolder folder;
    const std::string path = folder / "VORN_settings.xml";
    VornSettings settings;
    ZCameraSpecificSettings camera;
    camera.SetCameraSerialNumber("GONE");
    settings.GetCameraSetup()->SetCameraSpecificSettings(camera);
    ASSERT_EQ(settings.SaveSettingsFile(path), 0);
    ASSERT_NE(ReadWholeFile(path).find("GONE"), std::string::npos);

    // Whatever the old file held beyond the current keys goes as well.
    std::string old = ReadWholeFile(path);
    // Adds an element that no settings key stands for. A save that merged its keys into the
    // existing document would carry it over.
    old.insert(old.find("<PyloIpAddress>"), "<Stale>1</Stale>\r\n");
    WriteWholeFile(path, old);
    settings.GetCameraSetup()->RemoveCamera("GONE");
    ASSERT_EQ(settings.SaveSettingsFile(path), 0);
    const std::string saved = ReadWholeFile(path);
    EXPECT_EQ(saved.find("GONE"), std::string::npos);
    EXPECT_EQ(saved.find("Stale"), std::string::npos);

    // A value the file cannot carry fails the save; the file stays whole.
    settings.SetPyloIpAddress(std::string("10.0.0.1\0", 9));
    EXPECT_NE(settings.SaveSettingsFile(path), 0);
    // Compares the whole text with the copy taken after the last good save, so a partly written
    // file would show up as well as a missing one.
    EXPECT_EQ(ReadWholeFile(path), saved);
}

// A settings file larger than the settings files' cap is refused with the
// file handler's "larger than" error before it is parsed; the settings keep
// what they held. Under a cap that holds it, the same file reads.
TEST(VornSettings, SettingsFileAboveItsCapIsRefused)
{
    TempFolder folder;
    const std::string path = folder / "VORN_settings.xml";
    VornSettings source;
    source.SetTriggerAveraging(9);
    ASSERT_EQ(source.SaveSettingsFile(path), 0);
    std::string text = ReadWholeFile(path);
    // Blanks between the root tag and the first element add size without changing what is read.
    // The file is then its normal length plus 8192 bytes, which is above the cap of 8192 used
    // below.
    text.insert(text.find("<PyloIpAddress>"), std::string(8192, ' '));
    WriteWholeFile(path, text);

    VornSettings settings;
    // Three different numbers tell the outcomes apart: 3 means the settings were left alone, 9
    // that the file was read, and 6 that they fell back to the default.
    settings.SetTriggerAveraging(3);
    {
        const LoadedFileCap cap(8192, LoadedFileKind::kSettings);
        EXPECT_NE(settings.LoadSettingsFile(path), 0);
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), ZFILEHANDLER_READFILE_TOOLARGE);
        const std::string reason = GetThreadErrorHandler()->GetErrorTextAt(0);
        EXPECT_NE(reason.find("is larger than"), std::string::npos) << reason;
        EXPECT_NE(reason.find("$maxBytes=\"8192\""), std::string::npos) << reason;
        EXPECT_EQ(settings.GetTriggerAveraging(), 3);
    }
    // The cap equals the size of the file exactly, so this also fixes the boundary: a file as
    // large as its cap is still accepted. The block above ends the first cap's lifetime before
    // this one begins.
    const LoadedFileCap cap(text.size(), LoadedFileKind::kSettings);
    ASSERT_EQ(settings.LoadSettingsFile(path), 0);
    EXPECT_EQ(settings.GetTriggerAveraging(), 9);
}

// The damage sits in the second of three records. One camera left after the load shows both that
// the first survives and that reading stops there: the intact third record is not picked up.
TEST(VornSettings, OneBrokenCameraRecordKeepsTheCamerasBeforeIt)
{
    TempFolder folder;
    const std::string path = folder / "VORN_settings.xml";
    VornSettings settings;
    for (const char* serial : {"C1", "C2", "C3"}) {
        ZCameraSpecificSettings camera;
        camera.SetCameraSerialNumber(serial);
        camera.SetCameraName(std::string("name of ") + serial);
        settings.GetCameraSetup()->SetCameraSpecificSettings(camera);
    }
    ASSERT_EQ(settings.SaveSettingsFile(path), 0);
    // The second record loses its name, a key every camera must carry.
    WriteWholeFile(path, Replace(ReadWholeFile(path), "<CameraName>name of C2</CameraName>\r\n", ""));

    VornSettings loaded;
    // A failing code does not mean that nothing was loaded. The settings hold what was read up to
    // the error, and the save below relies on that.
    EXPECT_EQ(loaded.LoadSettingsFile(path), 90002);
    // The list runs from the cause outwards and ends with the root's own code. The class codes
    // begin with the class ID: 98500 belongs to the camera record (985), 92900 to the camera setup
    // (929) and 90002 to the root (900).
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "1113:98500:1130:92900:1100:90002");
    ZCameraSetup* cameras = loaded.GetCameraSetup();
    ASSERT_EQ(cameras->GetNumberOfCameras(), 1);
    EXPECT_EQ(cameras->GetCameraSpecificSettingsByIndex(0)->GetCameraName(), "name of C1");

    // The next save keeps the camera that read.
    ASSERT_EQ(loaded.SaveSettingsFile(path), 0);
    // The file written from the partly loaded settings is complete again: it loads with 0, and C1
    // is at index 0.
    VornSettings saved;
    ASSERT_EQ(saved.LoadSettingsFile(path), 0);
    EXPECT_EQ(saved.GetCameraSetup()->FindCameraIndex("C1"), 0);
}

TEST(VornSettings, DiagnosticModeNeedsTheExactWord)
{
    VornSettings source;
    source.SetDiagnosticMode(true);
    const std::string on = WriteFileKeys(source);
    // With the mode on, the file carries the word itself and not "1" or "true". With it off,
    // kDefaultFile shows a plain 0.
    ASSERT_NE(on.find("<DiagnosticMode>vemblor</DiagnosticMode>"), std::string::npos);
    struct Case {
        const char* word;
        bool on;
    };
    // Upper case, a trailing blank or a "1" is enough to miss the word. A text that does not match
    // is no error: the read still returns 0 and the mode is simply off.
    for (const Case& c : {Case{"vemblor", true}, Case{"Vemblor", false}, Case{"vemblor ", false}, Case{"1", false}}) {
        SCOPED_TRACE(c.word);
        VornSettings settings;
        ASSERT_EQ(ReadFileKeys(Replace(on, ">vemblor<", std::string(">") + c.word + "<"), settings), 0);
        EXPECT_EQ(settings.GetDiagnosticMode(), c.on);
    }

    // The mode is on before the read. Leaving the key out makes the read fail and also turns the
    // mode off, so the earlier value does not live on after a failure.
    VornSettings missing;
    missing.SetDiagnosticMode(true);
    EXPECT_EQ(ReadFileKeys(Without(on, "DiagnosticMode"), missing), 90002);
    EXPECT_FALSE(missing.GetDiagnosticMode());

    // The word is the installation's own.
    VornSettings::SetDiagnosticModeWord("other");
    // The document still holds "vemblor" while the process now compares against "other", so the
    // text that counted as on above now reads as off.
    VornSettings installed;
    EXPECT_EQ(ReadFileKeys(on, installed), 0);
    EXPECT_FALSE(installed.GetDiagnosticMode());
    installed.SetDiagnosticMode(true);
    EXPECT_NE(WriteFileKeys(installed).find("<DiagnosticMode>other</DiagnosticMode>"), std::string::npos);
    // The word is static and shared by the whole process. Left at "other", it would break later
    // tests that expect "vemblor".
    VornSettings::SetDiagnosticModeWord("vemblor");
}

TEST(VornSettings, DiagnosticModeWordChangesWhileAnotherThreadReads)
{
    // Words too long to sit inside the string object: an unguarded change
    // frees the text that a reader on another thread is comparing against.
    const std::string first = "first-word-of-an-installation-with-a-long-one";
    const std::string second = "second-word-of-another-installation-longer-still";
    VornSettings source;
    source.SetDiagnosticMode(true);
    // The source is written while "vemblor" is still in force, and the document is then given the
    // second word by hand. It therefore matches only while the second word is set.
    const std::string on = Replace(WriteFileKeys(source), ">vemblor<", ">" + second + "<");
    VornSettings::SetDiagnosticModeWord(first);
    // The reader checks only the return code, because whether the mode comes out on depends on
    // which word is in force at that moment. The lambda holds the document by reference, so the
    // thread has to be joined before this scope ends.
    std::thread reader([&] {
        VornSettings settings;
        for (int i = 0; i < 2000; ++i) EXPECT_EQ(ReadFileKeys(on, settings), 0);
    });
    for (int i = 0; i < 2000; ++i) VornSettings::SetDiagnosticModeWord(i % 2 == 0 ? second : first);
    reader.join();
    // The loop ends on an odd index, 1999, and so leaves the first word set. Setting the second
    // one after the join makes the final result predictable again.
    VornSettings::SetDiagnosticModeWord(second);
    VornSettings settings;
    EXPECT_EQ(ReadFileKeys(on, settings), 0);
    EXPECT_TRUE(settings.GetDiagnosticMode());
    VornSettings::SetDiagnosticModeWord("vemblor");
}

// Covers two kinds of gap: keys missing together with their levels, and a single level missing
// while its value is there. Both have to read with 0, unlike a missing DiagnosticMode or
// ProbeSelection.
TEST(VornSettings, OlderFilesWithoutTheNewerKeysRead)
{
    VornSettings source;
    source.SetShutDownOnTCPDisconnect(true);
    const std::string file = WriteFileKeys(source);
    std::string older = file;
    for (const char* key : {"PyloIpMask", "PyloIpMask_AL", "ShutDownOnTCPDisconnect", "ShutDownOnTCPDisconnect_AL",
                            "AutoDovanBar_AL"}) {
        older = Without(older, key);
    }
    const size_t bar = older.find("<AutoDovanBar ");
    // The closing tag has 15 characters, and the sixteenth is its line break. The whole element
    // goes, body included.
    older.erase(bar, older.find("</AutoDovanBar>") + 16 - bar);

    VornSettings settings;
    settings.SetPyloIpMask("255.0.0.0");
    settings.SetShutDownOnTCPDisconnect(true);
    EXPECT_EQ(ReadFileKeys(older, settings), 0);
    // Missing keys are not treated alike. PyloIpMask keeps the value the object had, while
    // ShutDownOnTCPDisconnect goes back to false although it was set to true before the read.
    EXPECT_EQ(settings.GetPyloIpMask(), "255.0.0.0");
    EXPECT_EQ(settings.GetShutDownOnTCPDisconnect(), 0);

    VornSettings noLevel;
    const int level = 16;
    // Starts from false and level 16, whereas the file says true and its level, normally 64, is
    // cut out. Reading 1 and 16 afterwards shows that the value came from the file and the level
    // stayed as it was.
    noLevel.SetShutDownOnTCPDisconnect(false, &level);
    EXPECT_EQ(ReadFileKeys(Without(file, "ShutDownOnTCPDisconnect_AL"), noLevel), 0);
    int read = 0;
    EXPECT_EQ(noLevel.GetShutDownOnTCPDisconnect(&read), 1);
    EXPECT_EQ(read, 16);
}

TEST(VornSettings, FileProbeSelectionNeverChangesTheLiveOne)
{
    VornSettings settings;
    const std::string file = WriteFileKeys(settings);
    settings.GetProbeSelection()->SetSelectedProbeType(0);
    // The search text includes the closing ">" of the tag name, so it hits the value and not
    // SelectedProbeType_AL. The file now says 1 and the live selection 0, so a value leaking
    // through would be seen.
    EXPECT_EQ(ReadFileKeys(Replace(file, "<SelectedProbeType>0<", "<SelectedProbeType>1<"), settings), 0);
    EXPECT_EQ(settings.GetProbeSelection()->GetSelectedProbeType(), 0);

    // The blank after the name keeps the search from matching "<ProbeSelection_AL>". The 18 in the
    // erase below is the 17 characters of the closing tag plus the line break.
    const size_t begin = file.find("<ProbeSelection ");
    std::string without = file;
    without.erase(begin, file.find("</ProbeSelection>") + 18 - begin);
    // The element is required even though its content is not passed on to the live selection:
    // without it the read fails with the root's code.
    EXPECT_EQ(ReadFileKeys(without, settings), 90002);
}

// The file's reduced selection is read on its own; a file without one, or
// none at all, gives its reader's code.
TEST(VornSettings, TheStoredProbeSelectionIsReadOnItsOwn)
{
    TempFolder folder;
    const std::string path = folder / "VORN_settings.xml";
    VornSettings settings;
    settings.GetProbeSelection()->SetSelectedProbeType(1);
    settings.GetProbeSelection()->SetSelectedUserDefinedProbe("Wand");
    ASSERT_EQ(settings.SaveSettingsFile(path), 0);
    VornSettings live;
    ASSERT_EQ(live.LoadSettingsFile(path), 0);
    // An ordinary load succeeds and still leaves the name empty. The stored choice of "Wand" is
    // reachable only through the separate read below.
    EXPECT_EQ(live.GetProbeSelection()->GetSelectedUserDefinedProbe(), "");
    ZProbeSelectionRedux stored;
    ASSERT_EQ(VornSettings::ReadStoredProbeSelection(path, stored), 0);
    EXPECT_EQ(stored.GetSelectedProbeType(), 1);
    EXPECT_EQ(stored.GetSelectedUserDefinedProbe(), "Wand");

    const std::string file = ReadWholeFile(path);
    const size_t begin = file.find("<ProbeSelection ");
    std::string without = file;
    without.erase(begin, file.find("</ProbeSelection>") + 18 - begin);
    ASSERT_EQ(WriteFileAtomically(path, without), 0);
    EXPECT_NE(VornSettings::ReadStoredProbeSelection(path, stored), 0);
    EXPECT_NE(VornSettings::ReadStoredProbeSelection(folder / "none.xml", stored), 0);
}

// The counterpart of WriteFileKeys for the clients' text: it goes through WriteObject, which is
// what brings in the full selection and the toolbar.
std::string WriteText(VornSettings& settings)
{
    ZArchiveXML archive("");
    EXPECT_EQ(archive.SetContents("", false), 0);
    EXPECT_EQ(settings.WriteObject(archive), 0);
    return Plain(archive.GetContents());
}

// Returns ReadObject's code unchecked, since some of the callers' texts are meant to fail.
int ReadText(const std::string& text, VornSettings& settings)
{
    ZArchiveXML archive("");
    EXPECT_EQ(archive.SetContents(text, true), 0);
    return settings.ReadObject(archive);
}

TEST(VornSettings, ClientTextCarriesTheFullSelectionAndTheToolbar)
{
    VornSettings source;
    source.SetTriggerAveraging(9);
    source.GetProbeSelection()->SetSelectedActiveProbe("P-17", ZProbeSelection::kAerotip);
    source.GetProbeSelection()->SetSelectedProbeType(1);
    const int toolbarLevel = 64;
    // Hands the settings their own toolbar back, so that only the level changes, from its initial
    // 32 to 64. The level is set through this call, as there is no separate setter for it.
    source.SetToolbarConfiguration(*source.GetToolbarConfiguration(), &toolbarLevel);
    const std::string text = WriteText(source);

    // The archive writes a name once per level: the full form takes the
    // place of the file's reduced one; the toolbar follows the file's keys.
    const size_t full = text.find("<ProbeSelection type=\"ZProbeSelection\" classID=\"926\">");
    ASSERT_NE(full, std::string::npos);
    // Searching from one character past the first match finds a second element if there is one.
    // The text must hold a single ProbeSelection.
    EXPECT_EQ(text.find("<ProbeSelection ", full + 1), std::string::npos);
    EXPECT_NE(text.find("<LanguageSelection_AL>32</LanguageSelection_AL>\n<ToolbarConfiguration type=\"CToolbarConfig\" "
                        "classID=\"914\">"),
              std::string::npos);
    // Matching through to the root's closing tag proves that the toolbar and its level are the
    // last entries of the text.
    EXPECT_NE(text.find("</ToolbarConfiguration>\n<ToolbarConfiguration_AL>64</ToolbarConfiguration_AL>\n</ZArchiveXML>"),
              std::string::npos);

    // The server takes its own text back.
    VornSettings back;
    ASSERT_EQ(ReadText(text, back), 0);
    EXPECT_EQ(back.GetTriggerAveraging(), 9);
    EXPECT_EQ(back.GetProbeSelection()->GetSelectedActiveProbeSerialNumber(), "P-17");
    EXPECT_EQ(back.GetProbeSelection()->GetProbeModelType(), ZProbeSelection::kAerotip);
    EXPECT_EQ(back.GetProbeSelection()->GetSelectedProbeType(), 1);
    int level = 0;
    back.GetToolbarConfiguration(&level);
    EXPECT_EQ(level, 64);

}

// The full selection is the first ProbeSelection element of a client's text.
// Where that is the reduced form (alone, or before the full one, as older
// servers wrote it), every other key still reads, the live selection stays,
// and the read fails with the root's code.
TEST(VornSettings, ClientTextWithTheReducedSelectionFirstFails)
{
    VornSettings source;
    source.SetTriggerAveraging(9);
    source.GetProbeSelection()->SetSelectedActiveProbe("P-17", ZProbeSelection::kAerotip);
    const std::string text = WriteText(source);
    const size_t full = text.find("<ProbeSelection type=\"ZProbeSelection\" classID=\"926\">");
    ASSERT_NE(full, std::string::npos);
    const size_t fullEnd = text.find("</ProbeSelection>", full) + 18;
    const std::string file = WriteFileKeys(source);
    const size_t reducedBegin = file.find("<ProbeSelection ");
    // Cuts the reduced element, line break included, out of the settings file's form. Both texts
    // have been through Plain, so the piece fits into the client's text as it is.
    const std::string reduced = file.substr(reducedBegin, file.find("</ProbeSelection>") + 18 - reducedBegin);

    // Inserting at the start of the full element puts the reduced one before it, and inserting at
    // its end puts it after. The two texts differ only in that order, which decides whether the
    // read succeeds.
    std::string reducedFirst = text;
    reducedFirst.insert(full, reduced);
    std::string reducedOnly = text;
    reducedOnly.replace(full, fullEnd - full, reduced);
    std::string fullFirst = text;
    fullFirst.insert(fullEnd, reduced);
    const struct {
        const char* name;
        std::string text;
        int code;
    } cases[] = {{"FullOnly", text, 0},
                 {"FullFirst", fullFirst, 0},
                 {"ReducedFirst", reducedFirst, VORNSETTINGS_READOBJECT},
                 {"ReducedOnly", reducedOnly, VORNSETTINGS_READOBJECT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VornSettings client;
        // Gives the live selection a serial number of its own, so that a rejected selection can be
        // told from one that was read and came out empty.
        client.GetProbeSelection()->SetSelectedActiveProbe("live", ZProbeSelection::kAerotip);
        EXPECT_EQ(ReadText(c.text, client), c.code);
        // Holds for the failing cases too: 9 in place of the default 6 shows that the wrong
        // selection does not stop the other keys from being read.
        EXPECT_EQ(client.GetTriggerAveraging(), 9);
        EXPECT_EQ(client.GetProbeSelection()->GetSelectedActiveProbeSerialNumber(), c.code == 0 ? "P-17" : "live");
        if (c.code != 0) {
            // GetErrorCode gives the cause, here the wrong class ID, and not the code the read
            // returned. The root's code is further along in the list and has to be looked up
            // there.
            EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), ZARCHIVEXML_READOBJECT_ANYOBJECT_WRONGCLASSID);
            EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(VORNSETTINGS_READOBJECT));
        }
    }
}

TEST(VornSettings, CopyTakesTheToolbarAndEveryLevel)
{
    VornSettings source;
    // Both the toolbar and AutoStart have a level of 32 by default, so 64 in a copy can only have
    // come from the source.
    const int level = 64;
    source.SetToolbarConfiguration(*source.GetToolbarConfiguration(), &level);
    source.SetAutoStart(false, &level);
    source.GetProbeSelection()->SetSelectedActiveProbe("V-3", ZProbeSelection::kVeliq);
    ZCameraSpecificSettings camera;
    camera.SetCameraSerialNumber("C9");
    source.GetCameraSetup()->SetCameraSpecificSettings(camera);

    VornSettings copy(source);
    VornSettings assigned;
    assigned = source;
    // Copy construction and assignment are separate operations, so the same checks run on a result
    // of each. A member added to the settings has to reach both.
    for (VornSettings* settings : {&copy, &assigned}) {
        VornSettings& s = *settings;
        int read = 0;
        s.GetToolbarConfiguration(&read);
        EXPECT_EQ(read, 64);
        EXPECT_FALSE(s.GetAutoStart(&read));
        EXPECT_EQ(read, 64);
        EXPECT_EQ(s.GetProbeSelection()->GetSelectedActiveProbeSerialNumber(), "V-3");
        EXPECT_EQ(s.GetCameraSetup()->FindCameraIndex("C9"), 0);
    }
}

// Objects are created from a bare class ID and errors are looked up by number, so a class or text
// that was not registered would otherwise be noticed only when it is needed.
TEST(VornSettings, TreeClassesAndTextsAreRegistered)
{
    struct Class {
        int id;
        const char* name;
    };
    for (const Class& c : {Class{900, "VornSettings"}, Class{929, "ZCameraSetup"}, Class{985, "ZCameraSpecificSettings"},
                           Class{1591, "VornHardwareConfiguration"}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ZAnyObject> object = ZAnyObject::CreateObject(c.id);
        // This has to be a fatal check, because the next line dereferences the pointer.
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->GetClassName(), c.name);
    }
    ZErrorMap& map = ZErrorMap::GetInstance();
    for (int code : {90000, 90001, 92900, 92901, 92902, 92903, 92904, 92905, 98500, 98501, 159100, 159101}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(map.IsRegistered(code));
    }
    EXPECT_EQ(map.GetErrorText(90000), "VornSettings::ReadObject() Error  \n\t (VORNSETTINGS_READOBJECT)");
    EXPECT_EQ(map.GetErrorText(92905),
              "ZCameraSetup::GetSetupForAvailableCameras() Error \n\t No available cameras. \n\t "
              "(ZCAMERASETUP_CHECK_NO_AVAILABLE_CAMERA)");
    // The two codes of the settings file's own operations have no registered text. They are left
    // out of the list above, and the map answers with its general text for them.
    EXPECT_EQ(map.GetErrorText(90002), "Undocumented error code");
    EXPECT_EQ(map.GetErrorText(90003), "Undocumented error code");
}

}  // namespace
