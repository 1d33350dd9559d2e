// The initial dynamic reference: the LEDs' mean positions (or the
// walk-around markers fitted onto them) written into the camera's
// dynamic-reference file, a reference that moved refused, a poor shape
// reported without failing.

#include "worker/InitialDynamicReference.h"

#include <fcntl.h>
#include <unistd.h>

#include <locale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_data/CDynRefConfiguration.h"
#include "archive/ZArchiveXML.h"
#include "core/UniqueFd.h"
#include "core/ZErrorReport.h"
#include "core/testsupport/TempFolder.h"
#include "core/testsupport/ThreadErrors.h"

namespace {

// A dynamic-reference file of one reference with the given marker count.
void WriteDynRefFile(const std::string& path, int markersOfFirst, bool perivo = false)
{
    CDynRefConfiguration configuration;
    configuration.SetNumberOfMarkersDynRef1(markersOfFirst);
    configuration.SetDynRef1Description("Front plate");
    configuration.SetPerivoReference(perivo);
    ZArchiveXML archive(path);
    ASSERT_EQ(archive.OpenNew(), 0);
    ASSERT_EQ(configuration.WriteObject(archive), 0);
    ASSERT_EQ(archive.Close(), 0);
}

CDynRefConfiguration ReadDynRefFile(const std::string& path)
{
    CDynRefConfiguration configuration;
    ZArchiveXML archive(path);
    EXPECT_EQ(archive.Open(true), 0);
    EXPECT_EQ(configuration.ReadObject(archive), 0);
    return configuration;
}

// LED i seen twice, at (i, 2i, 3i) and (i + 2, 2i, 3i): its mean is
// (i + 1, 2i, 3i).
LedSightings TwoSightingsEach(int leds)
{
    LedSightings sightings;
    sightings.Resize(static_cast<size_t>(leds));
    for (int i = 0; i < leds; ++i) {
        sightings.visibleCount[i] = 2;
        sightings.positionSum[i] = Vector(2.0 * i + 2.0, 4.0 * i, 6.0 * i, 1.0);
        sightings.maxMovement[i] = 2.0;
    }
    return sightings;
}

std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0) {
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

struct InitialDynamicReferenceTest : testing::Test {
    void SetUp() override
    {
        options.dynRefFile = folder / "front.dat";
        options.maxMovement = 1.0;
        options.mappingCondition = 10;
    }
    TempFolder folder;
    InitialDynamicReference::Options options;
    bool poorShape = true;
};

TEST_F(InitialDynamicReferenceTest, WritesTheMeanOfEveryLedAndKeepsTheRestOfTheFile)
{
    WriteDynRefFile(options.dynRefFile, 8);
    ASSERT_EQ(InitialDynamicReference::Finalise(TwoSightingsEach(8), options, poorShape, nullptr), 0);
    const CDynRefConfiguration stored = ReadDynRefFile(options.dynRefFile);
    EXPECT_EQ(stored.GetDynRef1Description(), "Front plate");
    EXPECT_EQ(stored.GetNumberOfMarkersDynRef1(), 8);
    ASSERT_TRUE(stored.HasInitialDynRef());
    const VectorArray points = stored.GetInitialDynRef();
    ASSERT_EQ(points.GetCount(), 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(points(0, i), i + 1.0);
        EXPECT_DOUBLE_EQ(points(1, i), 2.0 * i);
        EXPECT_DOUBLE_EQ(points(2, i), 3.0 * i);
    }
    // The eight markers lie on a line: the user is asked.
    EXPECT_TRUE(poorShape);
}

// The limit is twice MaxMovement (here 1.0); equal passes.
TEST_F(InitialDynamicReferenceTest, RefusesAReferenceThatMovedMoreThanTwiceTheLimit)
{
    struct MovementCase {
        double movement;
        int expected;
    };
    for (const MovementCase& c : {MovementCase{1.0, 0}, MovementCase{1.01, VORNWORKERSTATECALIBRATELEDS_FINALISE_DYNREF_MOVED}}) {
        SCOPED_TRACE(c.movement);
        WriteDynRefFile(options.dynRefFile, 3);
        options.maxMovement = 0.5;
        LedSightings sightings = TwoSightingsEach(3);
        sightings.maxMovement = {0.2, c.movement, 0.3};
        EXPECT_EQ(InitialDynamicReference::Finalise(sightings, options, poorShape, nullptr), c.expected);
        EXPECT_EQ(ReadDynRefFile(options.dynRefFile).HasInitialDynRef(), c.expected == 0);
    }
    std::string text;
    EXPECT_EQ(InitialDynamicReference::CheckMovement({0.2, 1.01, 0.3}, 1.0, text), 1);
    EXPECT_EQ(text,
              "VornWorkerStateCalibrateLeds::Finalise() - maxMovement check: 1\n"
              "m_maxMovementForMarker 0: 0.2\n"
              "m_maxMovementForMarker 1: 1.01\n");
}

// Each walk-around marker is the origin of the fit of its three reference
// LEDs onto the measured ones; a tenth LED takes no part. Measured = the
// reference moved by d gives the origin -d.
TEST_F(InitialDynamicReferenceTest, FitsEveryWalkAroundMarkerOntoItsThreeLeds)
{
    WriteDynRefFile(options.dynRefFile, 3, true);
    const double reference[9][3] = {{0, 0, 0},    {10, 0, 0},  {0, 10, 0},   {50, 0, 0}, {60, 0, 0},
                                    {50, 10, 0},  {0, 0, 50},  {10, 0, 50},  {0, 10, 50}};
    const double shift[3][3] = {{1, 2, 3}, {-4, 0, 5}, {0, 0, -7}};
    LedSightings sightings;
    sightings.Resize(10);
    for (int led = 0; led < 10; ++led) {
        const int marker = led < 9 ? led / 3 : 0;
        const double* p = reference[led < 9 ? led : 0];
        sightings.visibleCount[led] = 1;
        sightings.positionSum[led] = Vector(p[0] + shift[marker][0], p[1] + shift[marker][1], p[2] + shift[marker][2], 1);
    }
    options.perivoReference = true;
    options.perivoReferenceFile = "walk.txt";
    std::string askedFor;
    options.loadPerivoReference = [&](const std::string& file, VectorArray& positions) {
        askedFor = file;
        positions.SetSize(9, 1.0);
        PointsToVectorArray(reference, 9, positions);
        return 0;
    };
    ASSERT_EQ(InitialDynamicReference::Finalise(sightings, options, poorShape, nullptr), 0) << ErrorCodeList();
    EXPECT_EQ(askedFor, "walk.txt");
    const VectorArray markers = ReadDynRefFile(options.dynRefFile).GetInitialDynRef();
    ASSERT_EQ(markers.GetCount(), 3);
    for (int marker = 0; marker < 3; ++marker) {
        for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(markers(axis, marker), -shift[marker][axis], 1e-9);
    }
}

TEST_F(InitialDynamicReferenceTest, WritesNothingWhenTheWalkAroundReferenceCannotBeLoaded)
{
    WriteDynRefFile(options.dynRefFile, 3, true);
    options.perivoReference = true;
    options.loadPerivoReference = [](const std::string&, VectorArray&) { return SetRootErrorFromMap(96938); };
    EXPECT_EQ(InitialDynamicReference::Finalise(TwoSightingsEach(3), options, poorShape, nullptr),
              VORNWORKERSTATECALIBRATELEDS_FINALISE);
    EXPECT_EQ(ErrorCodeSequence(), (std::vector<int>{96938, VORNWORKERSTATECALIBRATELEDS_FINALISE}));
    EXPECT_FALSE(ReadDynRefFile(options.dynRefFile).HasInitialDynRef());
}

// A reader that still holds the old file sees it whole: the new content goes
// to a new file renamed over the old name, never into the old file.
TEST_F(InitialDynamicReferenceTest, ReplacesTheFileInsteadOfRewritingIt)
{
    WriteDynRefFile(options.dynRefFile, 3);
    UniqueFd reader(::open(options.dynRefFile.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(reader.IsValid());
    const std::string before = ReadAll(reader.Get());
    ASSERT_EQ(InitialDynamicReference::Finalise(TwoSightingsEach(3), options, poorShape, nullptr), 0);
    EXPECT_EQ(ReadAll(reader.Get()), before);
    EXPECT_TRUE(ReadDynRefFile(options.dynRefFile).HasInitialDynRef());

    // A folder under the name is neither read nor replaced.
    options.dynRefFile = folder / "folder.dat";
    std::filesystem::create_directory(options.dynRefFile);
    EXPECT_EQ(InitialDynamicReference::Finalise(TwoSightingsEach(3), options, poorShape, nullptr),
              VORNWORKERSTATECALIBRATELEDS_FINALISE);
    EXPECT_TRUE(std::filesystem::is_directory(options.dynRefFile));
}

// A desktop set to decimal commas and digit grouping.
struct InitialDynRefCommaNumbers : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// Neither the diagnostic text nor the stored entry follows the desktop's
// number format.
TEST_F(InitialDynamicReferenceTest, WritesNumbersTheSameUnderADecimalCommaLocale)
{
    WriteDynRefFile(options.dynRefFile, 3);
    LedSightings sightings = TwoSightingsEach(3);
    sightings.positionSum[2] = Vector(2469.0, 4.0, 6.0, 1.0);   // mean x 1234.5
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new InitialDynRefCommaNumbers));
    std::string text;
    const int moved = InitialDynamicReference::CheckMovement({1234.5}, 2000.0, text);
    const int status = InitialDynamicReference::Finalise(sightings, options, poorShape, nullptr);
    std::locale::global(previous);
    EXPECT_EQ(moved, -1);
    EXPECT_EQ(text, "VornWorkerStateCalibrateLeds::Finalise() - maxMovement check: 2000\n"
                    "m_maxMovementForMarker 0: 1234.5\n");
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ReadDynRefFile(options.dynRefFile).GetInitialDynRef()(0, 2), 1234.5);
}

// Three markers nearly on a line spread far less across than along it.
TEST_F(InitialDynamicReferenceTest, WarnsOnlyAboutActivatedReferencesOfPoorShape)
{
    const double line[3][3] = {{0, 0, 0}, {100, 0.5, 0}, {200, 0, 0}};
    const double triangle[3][3] = {{0, 0, 0}, {100, 0, 0}, {50, 80, 0}};
    struct ShapeCase {
        const char* name;
        const double (*second)[3];
        bool activated;
        bool poor;
    };
    for (const ShapeCase& c : {ShapeCase{"good", triangle, true, false}, ShapeCase{"line", line, true, true},
                               ShapeCase{"lineNotActivated", line, false, false}}) {
        SCOPED_TRACE(c.name);
        const double six[6][3] = {{triangle[0][0], triangle[0][1], triangle[0][2]},
                                  {triangle[1][0], triangle[1][1], triangle[1][2]},
                                  {triangle[2][0], triangle[2][1], triangle[2][2]},
                                  {c.second[0][0], c.second[0][1], c.second[0][2]},
                                  {c.second[1][0], c.second[1][1], c.second[1][2]},
                                  {c.second[2][0], c.second[2][1], c.second[2][2]}};
        VectorArray markers(6, 1.0);
        PointsToVectorArray(six, 6, markers);
        CDynRefConfiguration configuration;
        configuration.SetNumberOfMarkersDynRef1(3);
        configuration.SetNumberOfMarkersDynRef2(3);
        configuration.SetDynRef2Activated(c.activated);
        EXPECT_EQ(InitialDynamicReference::HasPoorShape(configuration, markers, 10), c.poor);
    }
}

}  // namespace
