// The camera jump: the jump file's text both ways (typed from its layout),
// the points measured again after a move, and the frame fitted to them.

#include "app_data/CameraJump.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/RegularFile.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/LoadedFileCap.h"
#include "core/testsupport/TempFolder.h"

namespace {

CameraJump TwoPoints()
{
    CameraJump jump;
    jump.Parse("[]\n[1.000000 2.000000 3.000000 1 ,\n4.000000 5.000000 6.000000 0 ]\n\n[Point 1,\nPoint 2]\n\n");
    return jump;
}

TEST(CameraJump, FileTextIsWrittenAsOlderVersionsWroteIt)
{
    CameraJump jump;
    jump.TakeFrame(CVector(1, 2, 3));
    jump.TakeFrame(CVector(4, 5.25, -6));
    EXPECT_EQ(jump.Format(),
              "[]\n"
              "[1.000000 2.000000 3.000000 0 ,\n"
              "4.000000 5.250000 -6.000000 0 ]\n"
              "\n"
              "[Point 1,\n"
              "Point 2]\n"
              "\n");
    EXPECT_EQ(TwoPoints().Format(),
              "[]\n"
              "[1.000000 2.000000 3.000000 1 ,\n"
              "4.000000 5.000000 6.000000 0 ]\n"
              "\n"
              "[Point 1,\n"
              "Point 2]\n"
              "\n");
    EXPECT_EQ(CameraJump().Format(), "[]\n[]\n[]\n\n");
}

TEST(CameraJump, ReadsTheFileAndSkipsLinesThatDoNotRead)
{
    const CameraJump jump = TwoPoints();
    ASSERT_EQ(jump.Points().size(), 2u);
    EXPECT_TRUE(jump.NominalPoints().empty());
    EXPECT_EQ(jump.Points()[0], (CameraJump::Point{CVector(1, 2, 3), CameraJump::kMeasured}));
    EXPECT_EQ(jump.Names(), (std::vector<std::string>{"Point 1", "Point 2"}));
    EXPECT_EQ(jump.CurrentIndex(), 2u);

    CameraJump broken;
    broken.Parse("junk [1 2 3 1 ,\n"
                 "4 5 6 0\n"             // neither comma nor bracket
                 "7 8 9 ,\n"             // three numbers only
                 ", 1 2 3 1\n"           // its comma is its first character
                 "13 14 15 +-1 ,\n"      // a state with two signs is no number
                 "10.5 11 12 2 ]\n"
                 "[1 1 1 1 ]\n[A,\nB]\n");
    ASSERT_EQ(broken.NominalPoints().size(), 2u);
    EXPECT_EQ(broken.NominalPoints()[1], (CameraJump::Point{CVector(10.5, 11, 12), CameraJump::kDisabled}));
    EXPECT_EQ(broken.Points().size(), 1u);
    EXPECT_EQ(broken.Names(), (std::vector<std::string>{"A", "B"}));
}

TEST(CameraJump, TheMovedPointsGiveTheFrameBack)
{
    CameraJump jump;
    EXPECT_EQ(jump.NewJump(), CameraJump::kTooFewPoints);
    const CVector nominal[] = {CVector(0, 0, 0), CVector(100, 0, 0), CVector(0, 100, 0), CVector(0, 0, 100)};
    for (const CVector& point : nominal) jump.TakeFrame(point);
    ASSERT_EQ(jump.NewJump(), CameraJump::kJumpStarted);
    // The camera moved by (5, -2, 1): the points now read shifted the other way.
    for (int i = 0; i < 3; ++i) {
        const CVector& p = nominal[i];
        EXPECT_EQ(jump.TakeFrame(CVector(p[0] - 5, p[1] + 2, p[2] - 1)), CameraJump::kPointMeasured);
    }
    Frame frame;
    std::vector<double> residuals;
    ASSERT_TRUE(jump.ComputeJump(frame, residuals));
    EXPECT_NEAR(frame.GetOrigin()[0], 5.0, 1e-9);
    EXPECT_NEAR(frame.GetOrigin()[1], -2.0, 1e-9);
    EXPECT_NEAR(frame.GetOrigin()[2], 1.0, 1e-9);
    ASSERT_EQ(residuals.size(), 3u);
    for (const double residual : residuals) EXPECT_NEAR(residual, 0.0, 1e-9);
}

TEST(CameraJump, FramesInJumpModeMeasureThePointsInTurn)
{
    CameraJump jump;
    for (int i = 0; i < 3; ++i) jump.TakeFrame(CVector(i, 0, 0));
    ASSERT_EQ(jump.NewJump(), CameraJump::kJumpStarted);
    EXPECT_EQ(jump.TakeFrame(CVector(0, 1, 0)), CameraJump::kPointMeasured);
    jump.SelectPoint(0);
    EXPECT_EQ(jump.TakeFrame(CVector(0, 2, 0)), CameraJump::kAlreadyMeasured);
    EXPECT_EQ(jump.TakeFrame(CVector(0, 2, 0), true), CameraJump::kPointMeasured);
    EXPECT_EQ(jump.Points()[0].position, CVector(0, 2, 0));
    EXPECT_EQ(jump.CurrentIndex(), 1u);   // the next one not yet measured
    jump.SelectPoint(3);
    EXPECT_EQ(jump.TakeFrame(CVector(9, 9, 9)), CameraJump::kNoPointSelected);
    jump.SelectPoint(1);
    EXPECT_EQ(jump.TakeFrame(CVector(1, 1, 0)), CameraJump::kPointMeasured);
    EXPECT_EQ(jump.TakeFrame(CVector(2, 1, 0)), CameraJump::kPointMeasured);
    EXPECT_EQ(jump.TakeFrame(CVector(3, 1, 0)), CameraJump::kAllPointsMeasured);
    Frame frame;
    std::vector<double> residuals;
    EXPECT_TRUE(jump.ComputeJump(frame, residuals));
}

TEST(CameraJump, DeleteMarkAndEditActOnTheCurrentPoint)
{
    CameraJump jump = TwoPoints();
    jump.TakeFrame(CVector(7, 8, 9));   // a third point, without a nominal one
    ASSERT_EQ(jump.Points().size(), 3u);

    // Mark: measured -> not measured -> disabled -> not measured.
    jump.SelectPoint(0);
    jump.MarkCurrentPoint();
    EXPECT_EQ(jump.Points()[0].state, CameraJump::kNotMeasured);
    jump.MarkCurrentPoint();
    EXPECT_EQ(jump.Points()[0].state, CameraJump::kDisabled);
    jump.MarkCurrentPoint();
    EXPECT_EQ(jump.Points()[0].state, CameraJump::kNotMeasured);

    jump.SelectPoint(1);
    jump.EditCurrentPoint("Corner", CVector(1.5, 2.5, 3.5));
    EXPECT_EQ(jump.Points()[1], (CameraJump::Point{CVector(1.5, 2.5, 3.5), CameraJump::kNotMeasured}));
    EXPECT_EQ(jump.Names()[1], "Corner");

    // A point without a nominal counterpart leaves the nominal list alone.
    jump.Parse("[1.000000 2.000000 3.000000 1 ]\n\n[1.000000 2.000000 3.000000 1 ,\n4.000000 5.000000 6.000000 0 ]\n\n"
               "[Point 1,\nPoint 2]\n\n");
    jump.SelectPoint(1);
    jump.DeleteCurrentPoint();
    EXPECT_EQ(jump.Points().size(), 1u);
    EXPECT_EQ(jump.NominalPoints().size(), 1u);
    EXPECT_EQ(jump.Names(), std::vector<std::string>{"Point 1"});
    jump.SelectPoint(0);
    jump.DeleteCurrentPoint();
    EXPECT_TRUE(jump.Points().empty());
    EXPECT_TRUE(jump.NominalPoints().empty());

    // Without a current point nothing changes.
    jump.DeleteCurrentPoint();
    jump.MarkCurrentPoint();
    jump.EditCurrentPoint("x", CVector(1, 1, 1));
    EXPECT_TRUE(jump.Points().empty());
}

TEST(CameraJump, AReadOnlyFileIsReplacedWholeAndReadsBack)
{
    TempFolder folder;
    const std::string path = folder.Path() + "/101_points.jmp";
    std::ofstream(path) << "old";
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const CameraJump jump = TwoPoints();
    ASSERT_EQ(jump.Save(path), 0);
    CameraJump loaded;
    ASSERT_EQ(loaded.Load(path), 0);
    EXPECT_EQ(loaded.Format(), jump.Format());
    EXPECT_NE(loaded.Load(folder.Path() + "/missing.jmp"), 0);
    EXPECT_TRUE(loaded.Points().empty());
}

// A jump file is read only when it is a regular file within the loaders' cap:
// a FIFO named in its place never stalls the camera-jump thread, and a huge
// file is refused before it is read.
TEST(CameraJump, LoadsOnlyARegularFileWithinTheCap)
{
    TempFolder folder;
    const std::string good = folder.Path() + "/good.jmp";
    WriteWholeFile(good, TwoPoints().Format());
    const std::string fifo = folder.Path() + "/fifo.jmp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const uint64_t size = TwoPoints().Format().size();
    struct Case {
        const char* name;
        std::string path;
        uint64_t cap;
        int status;
    };
    const Case cases[] = {
        {"within the cap", good, size, 0},
        {"past the cap", good, size - 1, ZFILEHANDLER_READFILE_TOOLARGE},
        {"a FIFO", fifo, size, ZFILEHANDLER_NOTREGULARFILE},
        {"nothing there", folder.Path() + "/missing.jmp", size, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedFileCap cap(c.cap);
        CameraJump jump = TwoPoints();
        jump.NewJump();
        EXPECT_EQ(jump.Load(c.path), c.status);
        EXPECT_EQ(jump.Points().size(), c.status == 0 ? 2u : 0u);
        if (c.status != 0 && c.status != ENOENT) {
            EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), c.status);
        }
    }
}

// Coordinates as far out as a double reaches are written with every digit
// ("%f" of the C library) and read back; older code cut them short and wrote
// what lay behind its buffer.
TEST(CameraJump, HugeCoordinatesAreWrittenWholeAndReadBack)
{
    TempFolder folder;
    const std::string path = folder.Path() + "/far.jmp";
    CameraJump jump;
    jump.TakeFrame(CVector(1e57, -1.7976931348623157e308, 0.5));
    ASSERT_EQ(jump.Save(path), 0);
    char expected[1000];
    ASSERT_LT(std::snprintf(expected, sizeof expected, "[]\n[%f %f %f 0 ]\n\n[Point 1]\n\n", 1e57,
                            -1.7976931348623157e308, 0.5),
              1000);
    EXPECT_EQ(ReadWholeFile(path), expected);
    CameraJump loaded;
    ASSERT_EQ(loaded.Load(path), 0);
    ASSERT_EQ(loaded.Points().size(), 1u);
    EXPECT_EQ(loaded.Points()[0], jump.Points()[0]);
}

}  // namespace
