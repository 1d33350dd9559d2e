// The files set-up creation reads: walk-around reference files, dynamic
// reference files and user-defined probe files, each in the test's own
// folder.

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app_data/CDynRefConfiguration.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/TempFolder.h"
#include "math/VectorArray.h"
#include "settings/ZDynRefSettings.h"
#include "settings/ZUnifiedProbeModel.h"
#include "settings/ZUnifiedProbeModelArchive.h"
#include "worker/SetupCreation.h"
#include "worker/TextSections.h"
#include "worker/VornWorker.h"
#include "worker/testsupport/SetupFiles.h"
#include "worker/testsupport/WorkerSurroundings.h"

namespace {

// The matrix text of one walk-around position whose three points carry x
// values base, base + 1 and base + 2.
std::string PositionMatrix(int base)
{
    std::ostringstream text;
    // Rows are x, y, z and the homogeneous 1, with one column per point, so base 10 gives
    // [10,11,12; 0,0,0; 0,0,0; 1,1,1]. Distinct x values let a test tell from a single number
    // which position and which point a column came from.
    text << "[" << base << "," << base + 1 << "," << base + 2 << "; 0,0,0; 0,0,0; 1,1,1]\n";
    return text.str();
}

// Fixture that gives each test its own folder and a worker whose program and diagnostics folders
// both point there. The file locations go into appSettings first because the worker is constructed
// from them.
struct LoaderTest : testing::Test, WorkerSurroundings {
    void SetUp() override
    {
        appSettings.SetFileLocations(setup_test::LocationsIn(folder.Path()));
        VornWorker::Options options;
        options.link.programFolder = folder.Path();
        options.diagnosticsFolder = folder.Path();
        worker = std::make_unique<VornWorker>(2600, "Vorn", "1.0.0.0", &boundary, &threadBoundary, appSettings,
                                              options);
    }

    void WriteText(const std::string& name, const std::string& text)
    {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before a loader opens the file. Binary mode keeps each line end a single newline on
        // every platform.
        std::ofstream(folder / name, std::ios::binary) << text;
    }

    TempFolder folder;
    // Declared after the folder and so destroyed before it: the worker is gone by the time the
    // folder object is torn down.
    std::unique_ptr<VornWorker> worker;
};

struct PerivoCase {
    const char* name;
    std::string text;
    // 0 means the file is read; any other value is the exact error code that must be returned and
    // recorded.
    int expected;
    std::vector<int> firstXOfPositions;   // x of the first point of each position read
};

class PerivoFileTest : public LoaderTest, public testing::WithParamInterface<PerivoCase> {};

TEST_P(PerivoFileTest, ReadsNumberedPositionsUpToTheFirstMissing)
{
    const PerivoCase& c = GetParam();
    WriteText("walk.txt", c.text);
    // Starts with two columns on purpose. A refused file must leave exactly these two, while a
    // successful read must replace them, even with nothing: an empty file ends with a count of 0,
    // not 2.
    VectorArray positions(2, 1.0);
    ASSERT_EQ(worker->LoadPerivoRef(folder / "walk.txt", positions), c.expected);
    if (c.expected != 0) {
        EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(c.expected));
        EXPECT_EQ(positions.GetCount(), 2);   // untouched
        return;
    }
    // Each position fills three neighbouring columns, so point led of position j sits in column 3j
    // + led. With {10, 20} there are six columns, and column 4 (j = 1, led = 1) must hold x = 21.
    ASSERT_EQ(positions.GetCount(), static_cast<int>(c.firstXOfPositions.size()) * 3);
    for (size_t j = 0; j < c.firstXOfPositions.size(); ++j) {
        for (int led = 0; led < 3; ++led) {
            EXPECT_EQ(positions(0, static_cast<int>(j) * 3 + led), c.firstXOfPositions[j] + led);
            EXPECT_EQ(positions(3, static_cast<int>(j) * 3 + led), 1.0);
        }
    }
}

// A missing section is no error, it just ends the reading: POSITION4 after a gap is ignored, and a
// header with blanks inside its brackets does not match, which leaves no positions. The search
// only moves forward, so when POSITION2 stands before POSITION1 just the 10 is read. A section
// that is found but holds no matrix of three points fails the whole file.
INSTANTIATE_TEST_SUITE_P(
    Files, PerivoFileTest,
    testing::Values(
        PerivoCase{"GapEndsTheReading",
                   "[POSITION1]\n" + PositionMatrix(10) + "[POSITION2]\n" + PositionMatrix(20) + "[POSITION4]\n" +
                       PositionMatrix(40),
                   0, {10, 20}},
        PerivoCase{"BlanksInsideTheBracketsCount", "[ position1 ]\n" + PositionMatrix(10), 0, {}},
        PerivoCase{"CaseAndCommentDoNotMatter", "text before\n[Position1] the first probe\n" + PositionMatrix(10), 0,
                   {10}},
        PerivoCase{"SectionsMustAscend",
                   "[POSITION2]\n" + PositionMatrix(20) + "[POSITION1]\n" + PositionMatrix(10), 0, {10}},
        PerivoCase{"LongLinesAreReadWhole",
                   std::string(5000, 'x') + "\n[POSITION1]" + std::string(3000, ' ') + "\n" + PositionMatrix(10), 0,
                   {10}},
        PerivoCase{"EmptyFileHasNoPositions", "", 0, {}},
        PerivoCase{"BrokenMatrixIsRefused", "[POSITION1]\n[1,2,3; 4,5\n", VORNWORKER_LOADPERIVOREF_FAILEDTOREADPERIVOEFFILE,
                   {}},
        PerivoCase{"TwoPointsAreNoPosition", "[POSITION1]\n[1,2; 0,0; 0,0; 1,1]\n",
                   VORNWORKER_LOADPERIVOREF_FAILEDTOREADPERIVOEFFILE, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike an empty file, which counts as zero positions, a file that cannot be opened is an error,
// and its text must name the full path.
TEST_F(LoaderTest, MissingWalkAroundFileFailsWithItsPath)
{
    VectorArray positions;
    EXPECT_EQ(worker->LoadPerivoRef(folder / "none.txt", positions), VORNWORKER_LOADPERIVOREF_FAILEDTOOPENPERIVOEFFILE);
    EXPECT_NE(GetThreadErrorHandler()->GetRootErrorText().find(folder / "none.txt"), std::string::npos);
}

TEST(TextSections, FindsTheHeaderAndStandsAfterIt)
{
    std::istringstream text("a\n[One] x\n[TWO]\nrest\n");
    EXPECT_TRUE(FindTextSection(text, "two"));
    std::string line;
    ASSERT_TRUE(std::getline(text, line));
    EXPECT_EQ(line, "rest");
    // The search goes on from where the stream stands and does not rewind, so a header that was
    // already passed is not found again.
    EXPECT_FALSE(FindTextSection(text, "one"));
}

struct DynRefCase {
    const char* name;
    // Zero-based: 2 selects the third partial reference, whose first marker follows those of the
    // other two, 4 + 5 = 9.
    int partial;
    int m1, m2, m3;
    bool perivo;
    int positionsInFile;
    bool withInitialPoints;
    int expected;
    int expectedFirst;
    // Three columns for each marker of the active partial reference: 4 markers need 4 positions,
    // which is 12 columns. Three positions in the file are too few, and of five (15 columns) the
    // last is dropped.
    int expectedPositionColumns;
    int expectedInitialPoints;
};

class DynRefFileTest : public LoaderTest, public testing::WithParamInterface<DynRefCase> {};

TEST_P(DynRefFileTest, ReadsTheActivePartialReference)
{
    const DynRefCase& c = GetParam();
    CDynRefConfiguration stored;
    stored.SetNumberOfMarkersDynRef1(c.m1);
    stored.SetNumberOfMarkersDynRef2(c.m2);
    stored.SetNumberOfMarkersDynRef3(c.m3);
    stored.SetPerivoReference(c.perivo);
    // Without this call the stored configuration has no initial points, and the loader is expected
    // to supply a single one.
    if (c.withInitialPoints) stored.SetInitialDynRef(VectorArray(5, 1.0));
    setup_test::WriteDynRefFile(folder / "ref.dat", stored);
    std::string walk;
    for (int k = 1; k <= c.positionsInFile; ++k) walk += "[POSITION" + std::to_string(k) + "]\n" + PositionMatrix(k);
    WriteText("walk.txt", walk);
    // The loader is not passed the partial reference; it takes it from the worker's settings, so
    // this has to come before the call.
    worker->GetSettings().GetDynamicReference()->SetActivePartialRef(c.partial);

    CDynRefConfiguration configuration;
    VectorArray initial;
    VectorArray positions;
    // Starts at -1 so that an expected 0 proves the loader has written it.
    int first = -1;
    ASSERT_EQ(worker->LoadDynRef(configuration, "ref", folder.Path(), folder / "walk.txt", initial, first, positions),
              c.expected);
    if (c.expected != 0) {
        EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(c.expected));
        return;
    }
    EXPECT_EQ(first, c.expectedFirst);
    EXPECT_EQ(positions.GetCount(), c.expectedPositionColumns);
    EXPECT_EQ(initial.GetCount(), c.expectedInitialPoints);
    // Holds for points read from the file and for the single supplied one alike: both need a
    // homogeneous coordinate of 1.
    EXPECT_EQ(initial(3, 0), 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DynRefFileTest,
    testing::Values(
        DynRefCase{"ThirdPartialStartsAfterTheOthers", 2, 4, 5, 6, false, 0, true, 0, 9, 0, 5},
        DynRefCase{"NoInitialPointsGiveOnePoint", 0, 4, 4, 4, false, 0, false, 0, 0, 0, 1},
        DynRefCase{"TooFewWalkAroundPositions", 0, 4, 3, 3, true, 3, true, VORNWORKER_LOADDYNREF_INCONSISTENTPERIVOREFERENCE,
                   0, 0, 0},
        DynRefCase{"ExtraPositionsAreCutWhole", 0, 4, 3, 3, true, 5, true, 0, 0, 12, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// The name may be a pattern. "ref*" fits both files and "other" fits neither, and both end in the
// same code, because exactly one match is required.
TEST_F(LoaderTest, DynRefNameMatchingTwoFilesOrNoneIsNotFound)
{
    CDynRefConfiguration stored;
    setup_test::WriteDynRefFile(folder / "refA.dat", stored);
    setup_test::WriteDynRefFile(folder / "refB.dat", stored);
    for (const char* name : {"ref*", "other"}) {
        SCOPED_TRACE(name);
        CDynRefConfiguration configuration;
        VectorArray initial, positions;
        int first = 0;
        EXPECT_EQ(worker->LoadDynRef(configuration, name, folder.Path(), "", initial, first, positions),
                  VORNWORKER_LOADDYNREF_NODYNREFFILES);
    }
}

TEST_F(LoaderTest, DamagedDynRefFileIsRefused)
{
    // The elements are opened but not closed. The damage may show on opening or on reading, so
    // either code is accepted below.
    WriteText("ref.dat", "<ZArchiveXML><PerivoReference>");
    CDynRefConfiguration configuration;
    VectorArray initial, positions;
    int first = 0;
    const int status = worker->LoadDynRef(configuration, "ref", folder.Path(), "", initial, first, positions);
    EXPECT_TRUE(status == VORNWORKER_LOADDYNREF_FILEOPENERROR || status == VORNWORKER_LOADDYNREF_CONFIGFILEERROR)
        << status;
}

struct UserModelCase {
    const char* name;
    bool veliqFirst;
    bool withUserModel;
    int expected;
};

class UserModelTest : public LoaderTest, public testing::WithParamInterface<UserModelCase> {};

TEST_P(UserModelTest, TakesTheFirstUserDefinedModel)
{
    const UserModelCase& c = GetParam();
    ZUnifiedProbeModelArchive file;
    file.SetProbeSerialNumber("U1");
    if (c.veliqFirst) file.AddProbeModel(ZUnifiedVeliqProbeModel());
    // The Aerotip model is added in every case, so the loader has to step over at least one model
    // of another kind before it reaches the user-defined one.
    file.AddProbeModel(ZUnifiedAerotipModel());
    if (c.withUserModel) {
        ZUnifiedUserProbeModel user;
        user.SetTipRadius(1.25);
        user.SetMarkers(VectorArray(4, 1.0));
        file.AddProbeModel(user);
    }
    // The file carries the serial number as its name, and the selection below uses the same "U1";
    // that is how the loader finds it.
    setup_test::WriteProbeFile(folder / "U1.probe", file);
    setup_test::SelectUserDefinedProbe(worker->GetSettings(), "U1");

    ZUnifiedUserProbeModel model;
    ASSERT_EQ(worker->LoadUserDefinedProbeModel(model), c.expected);
    if (c.expected == 0) {
        EXPECT_EQ(model.GetTipRadius(), 1.25);
        EXPECT_EQ(model.GetMarkers().GetCount(), 4);
    } else {
        EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(c.expected));
        // On failure the caller's model must stay empty.
        EXPECT_EQ(model.GetMarkers().GetCount(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, UserModelTest,
    testing::Values(UserModelCase{"AfterAVeliqModel", true, true, 0},
                    UserModelCase{"OnlyOtherKinds", false, false, VORNWORKER_LOADUSERDEFINEDPROBEMODEL_MODELNOTFOUND}),
    [](const auto& info) { return std::string(info.param.name); });

// Both names must give the general load error, not the MODELNOTFOUND code that stands for a
// readable file without a user-defined model.
TEST_F(LoaderTest, MissingOrEscapingProbeFileIsNotRead)
{
    for (const char* name : {"absent", "../U1"}) {
        SCOPED_TRACE(name);
        setup_test::SelectUserDefinedProbe(worker->GetSettings(), name);
        ZUnifiedUserProbeModel model;
        EXPECT_EQ(worker->LoadUserDefinedProbeModel(model), VORNWORKER_LOADUSERDEFINEDPROBEMODEL);
    }
}

}  // namespace
