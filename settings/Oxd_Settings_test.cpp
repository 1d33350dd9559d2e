// The automatic reference procedure's settings: the stored layout, the
// camera records' invariants, the fallback colours and the calibration
// indices, and the refusal of archives other than the XML archive.

#include "settings/Oxd_Settings.h"

#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "archive/ZArchiveM.h"
#include "archive/ZArchiveXML.h"
#include "core/ZErrorHandler.h"
#include "settings/testsupport/SettingsDocuments.h"

namespace {

using settings_test::Body;
using settings_test::Read;
using settings_test::Write;
using settings_test::Plain;
using settings_test::Replaced;

// Takes the settings through the XML archive and back, and pins down what stays in the object when
// the input is incomplete or broken. Write gives the document of an object under the "OxdSettings"
// key, the text is then edited where a test needs a layout that the classes would not write
// themselves, and Read loads it into another object. The outcome is judged by the returned code,
// the accessors and the codes held by the thread's error handler. Camera records are also read and
// written on their own, where their own code comes back directly.
std::string Colour(const char* key, const char* r, const char* g, const char* b)
{
    // The fourth row is fixed at 1, the w of a colour. For 0, 120, 0 the value reads [0; 120; 0;
    // 1], with a line break and a space after each semicolon; the body is compared as one string,
    // so this spacing counts.
    return std::string("<") + key + ">[" + r + ";\n " + g + ";\n " + b + ";\n 1]</" + key + ">\n";
}

// The default settings as the reference-verification file holds them.
std::string OxdDefaultBody()
{
    // The order of the keys is part of the expectation, as are the values, which repeat the member
    // initialisers of the settings classes: changing a default there means changing it here. Array
    // cells are numbered from 0, so the five indices end at cell4, and an empty list is a single
    // self-closing element.
    return "<MaxMappingResidualTolerance>50</MaxMappingResidualTolerance>\n"
           "<MaxMappingConditionTolerance>100</MaxMappingConditionTolerance>\n"
           "<MinMappingModelDiameter>100</MinMappingModelDiameter>\n"
           "<QidentResidualTolerance>100</QidentResidualTolerance>\n"
           "<AxisToleranceAngle>20</AxisToleranceAngle>\n"
           "<CenterToleranceX>150</CenterToleranceX>\n"
           "<CenterToleranceY>150</CenterToleranceY>\n"
           "<CenterToleranceZ>400</CenterToleranceZ>\n"
           "<CalibIndices>\n<cell0>6</cell0>\n<cell1>3</cell1>\n<cell2>4</cell2>\n<cell3>5</cell3>\n"
           "<cell4>1</cell4>\n</CalibIndices>\n"
           "<TargetPositions/>\n"
           "<CameraInfo/>\n"
           "<GUISettings type=\"Oxd_ResultGUISettings\" classID=\"852\">\n" +
           Colour("DevBefore_InToleranceColor", "0", "120", "0") +
           Colour("DevBefore_NotInToleranceColor", "200", "0", "0") +
           Colour("DevAfter_InToleranceColor", "0", "120", "0") +
           Colour("DevAfter_NotInToleranceColor", "200", "0", "0") + "</GUISettings>\n";
}

// Takes a non-const reference because GetCalibIndices has no const form, and returns a copy that
// later changes to the settings do not touch.
std::vector<int32_t> Indices(Oxd_Settings& settings)
{
    return settings.GetCalibIndices();
}

TEST(Oxd_Settings, DefaultsAreStoredAndReadBack)
{
    Oxd_Settings defaults;
    // Starts at a value other than 0, so that a status that was never set cannot pass for success.
    int status = -1;
    const std::string document = Write(defaults, "OxdSettings", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Body(document, "OxdSettings"), OxdDefaultBody());

    // Every value set here differs from its default, so the checks after the read can only hold if
    // the stored values replaced them. The single index 9 must give way to all five stored ones,
    // not be joined by them.
    Oxd_Settings changed;
    changed.SetCalibIndices({9});
    changed.SetAxisToleranceAngle(1.0);
    changed.GetGUISettings().SetDevBefore_InToleranceColor(Vector(1.0, 2.0, 3.0, 1.0));
    ASSERT_EQ(Read(document, "OxdSettings", changed), 0);
    EXPECT_EQ(Indices(changed), (std::vector<int32_t>{6, 3, 4, 5, 1}));
    EXPECT_EQ(changed.GetAxisToleranceAngle(), 20.0);
    // Writing the object again compares everything at once, including the colours and tolerances
    // that have no check of their own above.
    EXPECT_EQ(Write(changed, "OxdSettings"), document);
}

// A document with the given entries in the TargetPositions and CameraInfo containers.
std::string WithLists(const std::vector<OxdTargetPositionID>& targets, const std::vector<Oxd_CameraInfo>& cameras)
{
    Oxd_Settings settings;
    settings.SetTargetPositions(targets);
    std::string document = Write(settings, "OxdSettings");
    // The camera list is written alone into a second archive and then put in place of the empty
    // CameraInfo element; only the target positions go through the settings object.
    ZArchiveXML archive("");
    EXPECT_EQ(archive.SetContents("", false), 0);
    std::vector<Oxd_CameraInfo> list = cameras;
    EXPECT_EQ(archive.WriteContainer("CameraInfo", list), 0);
    const std::string container = Plain(archive.GetContents());
    // The tag is searched without its closing bracket, so it matches both a filled container and
    // the self-closing one of an empty list. The slice ends just before the root's closing tag and
    // so brings its own line break, which is why the replaced text includes one.
    const size_t begin = container.find("<CameraInfo");
    const size_t end = container.find("</ZArchiveXML>");
    return Replaced(Plain(document), "<CameraInfo/>\n", container.substr(begin, end - begin));
}

TEST(Oxd_Settings, ListsRoundTrip)
{
    OxdTargetPositionID target;
    target.m_id = "T1";
    target.m_vecCenter = Vector(1.0, 2.0, 3.0, 1.0);
    // The fourth component is 0 where a new target position has 1, so the check on it below tells
    // a stored value from a default.
    target.m_vecAxis = Vector(0.0, 0.0, 1.0, 0.0);
    target.m_descriptionHorizontal = "left";
    target.m_descriptionVertical = "up";
    Oxd_CameraInfo camera;
    camera.m_modelName = "Z760";
    camera.m_targetPositionIndeces = {0, 4};
    // The same target is stored twice and the second copy is examined, which shows that the read
    // goes past the first entry and that equal IDs are not merged.
    const std::string document = WithLists({target, target}, {camera});
    Oxd_Settings settings;
    ASSERT_EQ(Read(document, "OxdSettings", settings), 0);
    std::vector<OxdTargetPositionID> targets;
    settings.GetTargetPositions(targets);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[1].m_id, "T1");
    EXPECT_EQ(targets[1].m_vecCenter[2], 3.0);
    EXPECT_EQ(targets[1].m_vecAxis[3], 0.0);
    EXPECT_EQ(targets[1].m_descriptionVertical, "up");
    std::vector<Oxd_CameraInfo> cameras;
    settings.GetCameraInfos(cameras);
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_EQ(cameras[0].m_modelName, "Z760");
    EXPECT_EQ(cameras[0].m_targetPositionIndeces, (std::vector<int32_t>{0, 4}));
    // The camera list was put into the document by hand, so this also shows that the settings
    // write the container in the same form.
    EXPECT_EQ(Plain(Write(settings, "OxdSettings")), document);
}

// Writing and reading are not symmetrical here: an empty list is written without error, yet the
// document it gives fails to read.
TEST(Oxd_Settings, EmptyCalibIndicesAreWrittenAsAnEmptyArray)
{
    Oxd_Settings settings;
    settings.SetCalibIndices({});
    int status = -1;
    const std::string document = Write(settings, "OxdSettings", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(Body(document, "OxdSettings").find("<CalibIndices/>\n"), std::string::npos);
    // An array without values does not read: the indices stay as they were.
    Oxd_Settings target;
    // The returned code is the archive's, for an object that could not be read; the settings' own
    // code is found in the thread's error handler.
    EXPECT_EQ(Read(document, "OxdSettings", target), ZARCHIVEXML_READOBJECT_ANYOBJECT);
    EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(OXD_SETTINGS_READOBJECT));
    EXPECT_EQ(Indices(target), (std::vector<int32_t>{6, 3, 4, 5, 1}));
}

TEST(Oxd_Settings, CalibIndicesKeepNegativeValues)
{
    Oxd_Settings settings;
    // Two cells take the place of five, so the list must shrink as well as change. The value -2 is
    // kept, whereas a camera record drops negative target position indices.
    const std::string document =
        Replaced(Plain(Write(settings, "OxdSettings")),
                 "<cell0>6</cell0>\n<cell1>3</cell1>\n<cell2>4</cell2>\n<cell3>5</cell3>\n<cell4>1</cell4>",
                 "<cell0>-2</cell0>\n<cell1>7</cell1>");
    ASSERT_EQ(Read(document, "OxdSettings", settings), 0);
    EXPECT_EQ(Indices(settings), (std::vector<int32_t>{-2, 7}));
}

TEST(Oxd_Settings, MissingOrForeignColoursFallBackToTheDefaults)
{
    Oxd_Settings source;
    const std::string full = Plain(Write(source, "OxdSettings"));
    const size_t begin = full.find("<GUISettings");
    // The length of the closing tag and its line break is added so that the cut removes the whole
    // element and leaves the rest of the document well formed.
    const size_t end = full.find("</GUISettings>\n") + std::string("</GUISettings>\n").size();
    const std::string without = full.substr(0, begin) + full.substr(end);
    // 850 is the class id of OxdTargetPositionID, so the element names a registered class, but not
    // the one the settings expect under this key.
    const std::string foreign = Replaced(full, "classID=\"852\"", "classID=\"850\"");
    for (const std::string& document : {without, foreign}) {
        Oxd_Settings target;
        // Green is set to 2 first; a read that left the colours alone would show 2 below instead
        // of the default 120.
        target.GetGUISettings().SetDevBefore_InToleranceColor(Vector(1.0, 2.0, 3.0, 1.0));
        EXPECT_EQ(Read(document, "OxdSettings", target), 0);
        EXPECT_EQ(target.GetGUISettings().GetDevBefore_InToleranceColor()[1], 120.0);
    }
}

TEST(Oxd_Settings, DefaultColoursCannotBeChangedForEveryone)
{
    // Once a caller could change the shared defaults through the reference,
    // while other threads read settings that fall back to them.
    static_assert(std::is_const_v<std::remove_reference_t<decltype(Oxd_ResultGUISettings::GetDefault())>>);
    // This is a copy with vectors of its own, so red becomes 7 in it while the shared object must
    // still give 0.
    Oxd_ResultGUISettings mine = Oxd_ResultGUISettings::GetDefault();
    mine.SetDevBefore_InToleranceColor(Vector(7.0, 8.0, 9.0, 1.0));
    EXPECT_EQ(Oxd_ResultGUISettings::GetDefault().GetDevBefore_InToleranceColor()[0], 0.0);
}

TEST(Oxd_Settings, ColourOfAnotherShapeIsRefused)
{
    Oxd_Settings source;
    const std::string document = Replaced(Plain(Write(source, "OxdSettings")),
                                          "<DevAfter_InToleranceColor>[0;\n 120;\n 0;\n 1]",
                                          "<DevAfter_InToleranceColor>[1, 2]");
    Oxd_Settings target;
    EXPECT_EQ(Read(document, "OxdSettings", target), 0);   // failed colours fall back, unnoted
    // The refused text has two values. The row count shows that it did not resize the vector,
    // which the reader of a colour expects to hold x, y, z and w.
    EXPECT_EQ(target.GetGUISettings().GetDevAfter_InToleranceColor().GetRows(), 4);
    EXPECT_EQ(target.GetGUISettings().GetDevAfter_InToleranceColor()[1], 120.0);
}

TEST(Oxd_Settings, TargetPositionsEndAtTheFirstMissingNumber)
{
    OxdTargetPositionID target;
    target.m_id = "T";
    // Both tags of the second entry are renamed, which keeps the XML well formed and leaves
    // value0, valueX and value2. Entries are looked up by counting from 0, so the search ends at
    // the missing value1: value2 is never reached, one target is kept and the read still succeeds.
    const std::string document =
        Replaced(Replaced(WithLists({target, target, target}, {}), "<value1 ", "<valueX "), "</value1>", "</valueX>");
    Oxd_Settings settings;
    ASSERT_EQ(Read(document, "OxdSettings", settings), 0);
    std::vector<OxdTargetPositionID> targets;
    settings.GetTargetPositions(targets);
    EXPECT_EQ(targets.size(), 1u);
}

TEST(Oxd_Settings, BrokenRecordFailsTheReadButKeepsTheRecordsBeforeIt)
{
    OxdTargetPositionID target;
    target.m_id = "T";
    Oxd_CameraInfo good;
    Oxd_CameraInfo flat;
    flat.m_modelName = "Flat";
    struct Case {
        const char* list;
        std::string document;
        int detail;   // the entry's own error
        std::string firstKey;  // the ID or model name of the list's first record
    };
    // The second record of each list is broken: a missing ID, or a Y size of 0
    // (every camera record writes 2.1).
    std::string targets = WithLists({target, target, target}, {});
    // All three records hold the same ID text, so the search for it has to start at the second
    // record's tag; from the beginning of the document it would hit the first. The 11 characters
    // erased are the whole ID line with its line break.
    const size_t secondTarget = targets.find("<value1 ");
    targets.erase(targets.find("<ID>T</ID>\n", secondTarget), 11);
    std::string cameras = WithLists({}, {good, flat, good});
    const size_t secondCamera = cameras.find("<value1 ");
    // The record is valid when written and broken only in the text, because WriteObject refuses a
    // size of 0 and would never produce this document. The pattern runs up to the start of the
    // closing tag, so 2.1 is replaced as a whole and the tag stays intact.
    const std::string twoPointOne = "<VolumeEndYSize>2.1<";
    cameras.replace(cameras.find(twoPointOne, secondCamera), twoPointOne.size(), "<VolumeEndYSize>0<");
    const Case cases[] = {
        {"TargetPositions", targets, OXDTARGETPOSITIONID_READOBJECT, "T"},
        {"CameraInfo", cameras, OXD_CAMERAINFO_READOBJECT_INVALID_Y_SIZE, good.m_modelName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        Oxd_Settings settings;
        EXPECT_EQ(Read(c.document, "OxdSettings", settings), ZARCHIVEXML_READOBJECT_ANYOBJECT);
        const ZErrorHandler& errors = *GetThreadErrorHandler();
        // The failure is noted at each level on its way up: by the record, by the container that
        // holds it and by the settings.
        EXPECT_TRUE(errors.ContainsErrorCode(c.detail));
        EXPECT_TRUE(errors.ContainsErrorCode(ZARCHIVEXML_READOBJECTCONTAINER));
        EXPECT_TRUE(errors.ContainsErrorCode(OXD_SETTINGS_READOBJECT));
        std::vector<OxdTargetPositionID> readTargets;
        settings.GetTargetPositions(readTargets);
        std::vector<Oxd_CameraInfo> readCameras;
        settings.GetCameraInfos(readCameras);
        // Only the first record of the broken list read.
        std::vector<std::string> kept;
        // The other list of each document is empty, so both can be gathered into one vector and
        // compared with a single name. The third record is intact, and its absence shows that
        // reading does not resume behind the broken one.
        for (const OxdTargetPositionID& t : readTargets) kept.push_back(t.m_id);
        for (const Oxd_CameraInfo& camera : readCameras) kept.push_back(camera.m_modelName);
        EXPECT_EQ(kept, std::vector<std::string>{c.firstKey});
    }
}

// One camera record read alone from a document holding its keys.
int ReadCamera(const std::string& keys, Oxd_CameraInfo& camera)
{
    ZArchiveXML archive("");
    // The keys stand directly below the root because ReadObject is called on the record itself.
    // The caller therefore gets the record's own code, not the archive's code for a failed object.
    EXPECT_EQ(archive.SetContents("<ZArchiveXML version=\"2.0\">\n" + keys + "</ZArchiveXML>\n", true), 0);
    return camera.ReadObject(archive);
}

TEST(Oxd_CameraInfo, ReadStopsAtTheFirstBrokenKey)
{
    const std::string sizes = "<VolumeEndXSize>4.5</VolumeEndXSize>\n<VolumeEndYSize>3</VolumeEndYSize>\n"
                              "<VolumeEndZSize>7</VolumeEndZSize>\n";
    const std::string rest = "<StartRange>2</StartRange>\n<EndRange>3</EndRange>\n";
    struct Case {
        const char* name;
        std::string keys;
        int expected;
        // This and the next two fields are the state expected after the read: members read before
        // the failing key have their new values, those behind it keep their defaults.
        double x;
        const char* model;
        std::vector<int32_t> indices;
    };
    // The class declares no initial value for this list, so it is taken from a new record instead
    // of being spelled out.
    const std::vector<int32_t> defaultIndices = Oxd_CameraInfo().m_targetPositionIndeces;
    // In ZeroY the X size 4.5 is kept, while the model name stays "Z740" although the document
    // holds M, since the read ends at the Y size. In EmptyModel the name is already overwritten
    // when it is refused, so it is left empty. Indices 3, -1 and 5 come out as 3 and 5 without an
    // error, but an array without values is refused and leaves the previous list.
    const std::vector<Case> cases = {
        {"ZeroY",
         "<VolumeEndXSize>4.5</VolumeEndXSize>\n<VolumeEndYSize>0</VolumeEndYSize>\n<ModelName>M</ModelName>\n",
         OXD_CAMERAINFO_READOBJECT_INVALID_Y_SIZE, 4.5, "Z740", defaultIndices},
        {"EmptyModel", sizes + "<ModelName/>\n", OXD_CAMERAINFO_READOBJECT_EMPTY_MODEL_NAME, 4.5, "", defaultIndices},
        {"NegativeIndexDropped",
         sizes + "<ModelName>M</ModelName>\n<TargetPositionIndeces>\n<cell0>3</cell0>\n<cell1>-1</cell1>\n"
                 "<cell2>5</cell2>\n</TargetPositionIndeces>\n" + rest,
         0, 4.5, "M", {3, 5}},
        {"NoIndices", sizes + "<ModelName>M</ModelName>\n<TargetPositionIndeces/>\n" + rest,
         OXD_CAMERAINFO_READOBJECT_NO_TARGET_POSITIONS, 4.5, "M", defaultIndices},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Oxd_CameraInfo camera;
        EXPECT_EQ(ReadCamera(c.keys, camera), c.expected);
        // The code 0 means success and is not an entry to look for in the handler.
        if (c.expected != 0) {
            EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(c.expected));
        }
        EXPECT_EQ(camera.m_volumeEndXSize, c.x);
        EXPECT_EQ(camera.m_modelName, c.model);
        EXPECT_EQ(camera.m_targetPositionIndeces, c.indices);
    }
}

TEST(Oxd_CameraInfo, WriteRefusesABrokenRecordBeforeWriting)
{
    // Each record breaks one rule and keeps its defaults otherwise, so the code returned can only
    // belong to that rule. The depth of -1 covers sizes below 0.
    Oxd_CameraInfo noName;
    noName.m_modelName.clear();
    Oxd_CameraInfo noIndices;
    noIndices.m_targetPositionIndeces.clear();
    Oxd_CameraInfo noDepth;
    noDepth.m_volumeEndZSize = -1.0;
    for (auto [camera, expected] : {std::pair{&noName, int(OXD_CAMERAINFO_WRITEOBJECT_EMPTY_MODEL_NAME)},
                                    std::pair{&noIndices, int(OXD_CAMERAINFO_WRITEOBJECT_NO_TARGET_POSITIONS)},
                                    std::pair{&noDepth, int(OXD_CAMERAINFO_WRITEOBJECT_INVALID_Z_SIZE)}}) {
        ZArchiveXML archive("");
        ASSERT_EQ(archive.SetContents("", false), 0);
        // The contents of the new archive serve as the reference; equality afterwards shows that
        // the check comes before the first key, so no partial record is left behind.
        const std::string empty = archive.GetContents();
        EXPECT_EQ(camera->WriteObject(archive), expected);
        EXPECT_EQ(archive.GetContents(), empty);
    }
}

TEST(Oxd_Settings, OtherArchivesAreRefused)
{
    ZArchiveM matrixArchive;
    std::ostringstream out;
    matrixArchive.SelectOutputStream(&out);
    Oxd_Settings settings;
    EXPECT_EQ(settings.WriteObject(matrixArchive), OXD_SETTINGS_WRITEOBJECT_NO_ZARCHIVEXML);
    // CenterToleranceZ is the last of the eight tolerances, so finding it shows that the write got
    // through them before it refused the archive at the calibration indices.
    EXPECT_NE(out.str().find("CenterToleranceZ"), std::string::npos);   // the tolerances stand written
    EXPECT_EQ(out.str().find("CalibIndices"), std::string::npos);
    // Reading differs from writing: the archive's type is checked before the first key, so no
    // tolerance is read.
    EXPECT_EQ(settings.ReadObject(matrixArchive), OXD_SETTINGS_READOBJECT_NO_ZARCHIVEXML);
    Oxd_CameraInfo camera;
    EXPECT_EQ(camera.ReadObject(matrixArchive), OXD_CAMERAINFO_READOBJECT_NO_ZARCHIVEXML);
    EXPECT_EQ(camera.WriteObject(matrixArchive), OXD_CAMERAINFO_WRITEOBJECT_NO_ZARCHIVEXML);
}

}  // namespace
