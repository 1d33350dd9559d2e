/*
 * Tests the conversion at three levels: the point reader on single texts, the whole run inside the
 * test process, and the built program as its own process. Each test works in a temporary folder of
 * its own, writes old files there and reads the results back through the configuration class, so
 * the expectations cover what a later reader gets and not the raw file text. A recording console
 * stands in for the real one where the printed lines matter.
 */
#include "converters/Fendrix.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_data/CDynRefConfiguration.h"
#include "archive/ZArchiveXML.h"
#include "converters/testsupport/ConverterTestSupport.h"
#include "core/testsupport/TempFolder.h"
#include "math/VectorArray.h"

namespace {

// Five points, one per row, as the old files usually held them.
const char kFivePointRows[] = "[0,0,0,1; 1,0,0,1; 0,1,0,1; 0,0,1,1; 1,1,1,1]";
// Three points can only be taken one per column.
const char kThreePointColumns[] = "[0, 1, 0; 0, 0, 1; 0, 0, 0; 1, 1, 1]";

// Uses EXPECT and not ASSERT, because a fatal assertion can only stand in a function returning
// void. After a failure the caller still gets a configuration, so its own checks may fail as well.
CDynRefConfiguration ReadConverted(const std::string& path)
{
    CDynRefConfiguration configuration;
    ZArchiveXML archive(path);
    EXPECT_EQ(archive.Open(true), 0) << path;
    EXPECT_EQ(configuration.ReadObject(archive), 0) << path;
    return configuration;
}

// One input text with its expected point count. The name becomes part of the test's name, so it
// must be unique and made of letters and digits.
struct PointListCase {
    const char* name;
    std::string text;
    int count;   // -1: refused
};

// Holds no state; it exists to carry the parameter into the test below.
class OldDynRefPoints : public testing::TestWithParam<PointListCase> {};

TEST_P(OldDynRefPoints, TakesPointListsOnly)
{
    TempFolder folder;
    WriteWholeFile(folder / "ref.dat", GetParam().text);
    // Starts with two points, so that a refused read can be shown to have left the array alone.
    VectorArray points(2, 1.0);

    const int status = ReadOldDynRefPoints(folder / "ref.dat", points);

    if (GetParam().count < 0) {
        EXPECT_NE(status, 0);
        EXPECT_EQ(points.GetCount(), 2);
    } else {
        // Fatal, since the count says nothing about the text when the read has failed.
        ASSERT_EQ(status, 0);
        EXPECT_EQ(points.GetCount(), GetParam().count);
    }
}

// The shape decides how a text is read. The 4 by 4 case passes only as columns, where its last row
// 1,1,0,1 holds the fourth coordinates; read as rows, they would be 4, 8, 12 and 1. ThreePointRows
// is 3 by 4 and fits neither shape. FourthCoordinateTwo has a good 5 by 4 shape and fails on the 2
// alone.
INSTANTIATE_TEST_SUITE_P(
    Texts, OldDynRefPoints,
    testing::Values(PointListCase{"FivePointRows", kFivePointRows, 5},
                    PointListCase{"FivePointRowsWithLineEnd", std::string(kFivePointRows) + "\r\n", 5},
                    PointListCase{"ThreePointColumns", kThreePointColumns, 3},
                    PointListCase{"FourByFourIsColumns", "[1,2,3,4; 5,6,7,8; 9,10,11,12; 1,1,0,1]", 4},
                    PointListCase{"ColumnsWithComment", "// markers\n[0,1;0,0;0,0;1,1]", 2},
                    PointListCase{"ThreePointRows", "[0,0,0,1; 1,0,0,1; 0,1,0,1]", -1},
                    PointListCase{"FourthCoordinateTwo", "[0,0,0,1; 1,0,0,2; 0,1,0,1; 0,0,1,1; 1,1,1,1]", -1},
                    PointListCase{"Empty", "[]", -1},
                    PointListCase{"NoMatrix", "", -1},
                    PointListCase{"Truncated", "[0,0,0,1; 1,0,0,1; 0,1", -1},
                    PointListCase{"ThreeRows", "[0,1; 0,0; 1,1]", -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Fendrix, WritesThePointsAsTheFirstReference)
{
    TempFolder folder;
    std::filesystem::create_directory(folder / "out");
    WriteWholeFile(folder / "ref.dat", kFivePointRows);
    RecordingConsole console;

    // The default folder passed here is never created, so the run can only succeed by using the
    // named one.
    ASSERT_EQ(RunFendrix({folder / "ref.dat", folder / "out", "-R"}, console, folder / "default"), 0);
    EXPECT_EQ(console.Text(), "");

    const CDynRefConfiguration converted = ReadConverted(folder / "out/ref.dat");
    EXPECT_TRUE(converted.IsReadOnly());
    EXPECT_FALSE(converted.IsPerivoReference());
    EXPECT_EQ(converted.GetDynRef1Description(), "Ref1");
    EXPECT_EQ(converted.GetDynRef2Description(), "Ref2");
    EXPECT_EQ(converted.GetDynRef3Description(), "Ref3");
    EXPECT_FALSE(converted.IsDynRef2Activated());
    EXPECT_FALSE(converted.IsDynRef3Activated());
    EXPECT_EQ(converted.GetNumberOfMarkersDynRef1(), 5);
    // The converter sets 0 markers for the two references that are off, yet the file reads back
    // with 3 for each.
    EXPECT_EQ(converted.GetNumberOfMarkersDynRef2(), 3);
    EXPECT_EQ(converted.GetNumberOfMarkersDynRef3(), 3);
    EXPECT_EQ(converted.GetFirstMarkerDynRef1(), 1);
    // Five points take markers 1 to 5, so the next free one is 6.
    EXPECT_EQ(converted.GetFirstMarkerDynRef2(), 6);
    EXPECT_EQ(converted.GetFirstMarkerDynRef3(), 0);
    ASSERT_TRUE(converted.HasInitialDynRef());
    const VectorArray points = converted.GetInitialDynRef();
    ASSERT_EQ(points.GetCount(), 5);
    const double expected[5][4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    for (int point = 0; point < 5; ++point) {
        // The old text holds a point per row, the array a point per column, so the indices are
        // swapped between the two.
        for (int row = 0; row < 4; ++row) EXPECT_EQ(points(row, point), expected[point][row]);
    }
}

TEST(Fendrix, ConvertsEveryDatFileOfAFolder)
{
    TempFolder folder;
    std::filesystem::create_directory(folder / "refs");
    std::filesystem::create_directory(folder / "default");
    WriteWholeFile(folder / "refs/a.dat", kFivePointRows);
    WriteWholeFile(folder / "refs/b.dat", kThreePointColumns);
    WriteWholeFile(folder / "refs/c.dat", kFivePointRows);
    // Its content would convert, so only the file ending keeps it out of the result.
    WriteWholeFile(folder / "refs/notes.txt", kFivePointRows);
    RecordingConsole console;

    // The read-only switch alone leaves the output in the default folder.
    ASSERT_EQ(RunFendrix({folder / "refs", "-r"}, console, folder / "default"), 0);

    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "default")) {
        written.push_back(entry.path().filename().string());
    }
    // A directory iterator gives no fixed order, so the names are sorted before the comparison.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"a.dat", "b.dat", "c.dat"}));
    const CDynRefConfiguration three = ReadConverted(folder / "default/b.dat");
    EXPECT_TRUE(three.IsReadOnly());
    EXPECT_EQ(three.GetNumberOfMarkersDynRef1(), 3);
    EXPECT_EQ(three.GetFirstMarkerDynRef2(), 4);
    // Three is the smallest count for which initial points are written, so this file checks that
    // limit.
    EXPECT_EQ(three.GetInitialDynRef().GetCount(), 3);
}

TEST(Fendrix, ReportsAFileItCannotTakeAndConvertsTheOthers)
{
    TempFolder folder;
    std::filesystem::create_directory(folder / "refs");
    std::filesystem::create_directory(folder / "out");
    WriteWholeFile(folder / "refs/good.dat", kFivePointRows);
    // Three points given one per row make a 3 by 4 matrix, which the reader refuses.
    WriteWholeFile(folder / "refs/rows.dat", "[0,0,0,1; 1,0,0,1; 0,1,0,1]");
    RecordingConsole console;

    // The exit code is 1 although one of the two files is converted.
    EXPECT_EQ(RunFendrix({folder / "refs", folder / "out"}, console, folder / "default"), 1);

    EXPECT_NE(console.Text().find("not converted: " + folder / "refs/rows.dat"), std::string::npos) << console.Text();
    EXPECT_TRUE(std::filesystem::exists(folder / "out/good.dat"));
    EXPECT_FALSE(std::filesystem::exists(folder / "out/rows.dat"));
    // Without the switch the reference stays writable, the counterpart to the -R and -r runs
    // above.
    EXPECT_FALSE(ReadConverted(folder / "out/good.dat").IsReadOnly());
}

TEST(Fendrix, ProgramConvertsInItsFolder)
{
    TempFolder folder;
    std::filesystem::create_directory(folder / "out");
    WriteWholeFile(folder / "ref.dat", kFivePointRows);

    // Both paths are relative, so they have to resolve against the folder the program is started
    // in. Naming the output folder keeps the test independent of the program's own default.
    const ProgramRun run = RunProgramIn(folder.Path(), VORN_FENDRIX_PROGRAM, {"ref.dat", "out"});

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(ReadConverted(folder / "out/ref.dat").GetFirstMarkerDynRef2(), 6);
}

}  // namespace
