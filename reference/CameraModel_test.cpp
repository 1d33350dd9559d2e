#include "reference/CameraModel.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/RegularFile.h"
#include "core/Status.h"
#include "core/UniqueFd.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/LoadedFileCap.h"
#include "core/testsupport/TempFolder.h"

namespace {

constexpr double kH = 900.0;
constexpr double kTg = 0.1579;

FltMatrix ModelWithIndices()
{
    FltMatrix M = Zeros(3, 7);
    M(0, 0) = 0.0;
    M(1, 0) = 1.0;
    M(2, 0) = 2.0;
    return M;
}

FltArray Unit(int j)
{
    FltArray e(10);
    e.Fill(0.0);
    e(j, 0) = 1.0;
    return e;
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TEST(CameraModel, ZeroModelLeavesPointUnchanged)
{
    FltMatrix M = ModelWithIndices();
    const double q[3] = {21.0, 22.5, 19.0};
    double x = 120.0, y = -80.0, z = -2500.0;
    CorrectPointWithCameraModel(x, y, z, q, M, kH, kTg, 0.0, 0.0);
    EXPECT_EQ(x, 120.0);
    EXPECT_EQ(y, -80.0);
    EXPECT_EQ(z, -2500.0);

    FltArray p(10);
    p.Fill(0.0);
    ApplyIdentifiedCorrection(p, M);
    EXPECT_EQ(M, ModelWithIndices());
}

TEST(CameraModel, ApplyAddsEachParameterToItsGainsAndOffsets)
{
    // Hand table: which of (gain0, gain1, gain2, offset0, offset1, offset2) each p_j raises.
    const double expected[10][6] = {
        {0, 0, 0, 1, 0, 0},   {0, 0, 0, 0, 1, 0},     {0, 0, 0, 0, 0, 1},   {1, 0, 0, 0, 0, 0},
        {0, 1, 0, 0, 0, 0},   {0, 0, 1, 0, 0, 0},     {0, 0, 0, 0.5, 0, -0.5}, {0, 0, 0, 0.5, 0, 0.5},
        {1, 0, 1, 0, 0, 0},   {1, 1, 1, 0, 0, 0},
    };
    for (int j = 0; j < 10; ++j) {
        SCOPED_TRACE(j);
        FltMatrix M = ModelWithIndices();
        ApplyIdentifiedCorrection(Unit(j), M);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(M(k, 5), expected[j][k]);
            EXPECT_EQ(M(k, 6), expected[j][3 + k]);
        }
    }
}

// The derivatives say how the point moves when the sensor angles change; the
// angles of the moved point, by finite differences, must change by the
// parameter's angle errors (hand table: E for p_j at angles theta).
TEST(CameraModel, DerivativesMatchFiniteDifferencesOfSensorAngles)
{
    const double points[][3] = {{0.0, 0.0, -2500.0}, {350.0, -200.0, -3200.0}, {-420.0, 310.0, -1800.0}};
    for (const auto& pt : points) {
        double theta[3];
        GetSensorAngles(pt[0], pt[1], pt[2], kH, kTg, theta);
        const double errors[10][3] = {
            {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {theta[0], 0, 0}, {0, theta[1], 0}, {0, 0, theta[2]},
            {0.5, 0, -0.5}, {0.5, 0, 0.5}, {theta[0], 0, theta[2]}, {theta[0], theta[1], theta[2]},
        };
        for (int j = 0; j < 10; ++j) {
            SCOPED_TRACE(testing::Message() << "point " << pt[0] << " parameter " << j);
            const Vector d = GetCorrectionDerivative(Vector(pt[0], pt[1], pt[2], 1.0), Unit(j), kH, kTg);
            EXPECT_EQ(d[3], 0.0);
            const double eps = 1e-6;
            double plus[3], minus[3];
            GetSensorAngles(pt[0] + eps * d[0], pt[1] + eps * d[1], pt[2] + eps * d[2], kH, kTg, plus);
            GetSensorAngles(pt[0] - eps * d[0], pt[1] - eps * d[1], pt[2] - eps * d[2], kH, kTg, minus);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR((plus[k] - minus[k]) / (2 * eps), errors[j][k], 1e-6) << "sensor " << k;
            }
        }
    }
}

TEST(CameraModel, MiddleSensorErrorMovesPointOnlyInX)
{
    const Vector d = GetCorrectionDerivative(Vector(200.0, 150.0, -3000.0, 1.0), Unit(1), kH, kTg);
    EXPECT_NE(d[0], 0.0);
    EXPECT_EQ(d[1], 0.0);
    EXPECT_EQ(d[2], 0.0);
    // x moves by s3 * z: (1 + (200/3000)^2) * -3000.
    EXPECT_NEAR(d[0], -3000.0 * (1.0 + (200.0 / 3000.0) * (200.0 / 3000.0)), 1e-9);
}

TEST(CameraModel, CorrectionUndoesModelErrorToFirstOrder)
{
    // A gain error g on the middle sensor shifts its angle by g * theta1; the
    // correction moves the point so that theta1 drops by that amount.
    FltMatrix M = ModelWithIndices();
    M(1, 5) = 1e-5;
    const double q[3] = {20.0, 20.0, 20.0};
    double x = 300.0, y = 100.0, z = -2800.0;
    double before[3], after[3];
    GetSensorAngles(x, y, z, kH, kTg, before);
    CorrectPointWithCameraModel(x, y, z, q, M, kH, kTg, 0.0, 0.0);
    GetSensorAngles(x, y, z, kH, kTg, after);
    EXPECT_NEAR(after[1] - before[1], -1e-5 * before[1], 1e-10);
    EXPECT_NEAR(after[0], before[0], 1e-12);
    EXPECT_NEAR(after[2], before[2], 1e-12);
}

TEST(CameraModel, TemperatureIndexOutsideArrayCountsAsZero)
{
    FltMatrix M = ModelWithIndices();
    M(0, 0) = 7.0;
    M(0, 2) = 1.0;   // gain per degree of a temperature that does not exist
    const double q[1] = {25.0};
    double x = 10.0, y = 20.0, z = -2000.0;
    CorrectPointWithCameraModel(x, y, z, q, M, kH, kTg, 0.0, 0.0);
    EXPECT_EQ(x, 10.0);
    EXPECT_EQ(y, 20.0);
    EXPECT_EQ(z, -2000.0);
}

TEST(Qident_Oxd, RecoversKnownCorrectionFromSyntheticBar)
{
    // True LED pairs of a 1000 mm bar at spread positions and directions; the
    // measured points carry the distortion of a known correction.
    const double truth[10] = {2e-5, -1e-5, 1.5e-5, 3e-5, -2e-5, 1e-5, 0, 0, 0, 0};
    const int free[6] = {0, 1, 2, 3, 4, 5};
    IntArray freeIndices(6);
    for (int j = 0; j < 6; ++j) freeIndices[j] = free[j];
    const int pairs = 40;
    VectorArray points(2 * pairs, 1.0);
    std::vector<double> lengths;
    for (int i = 0; i < pairs; ++i) {
        const double cx = -600.0 + 30.0 * i, cy = 400.0 * std::sin(i * 0.7), cz = -2200.0 - 45.0 * i;
        const double a = i * 0.9, b = i * 0.37;
        const double dir[3] = {std::cos(a) * std::cos(b), std::sin(a) * std::cos(b), std::sin(b)};
        for (int end = 0; end < 2; ++end) {
            const double s = end == 0 ? 500.0 : -500.0;
            Vector P(cx + s * dir[0], cy + s * dir[1], cz + s * dir[2], 1.0);
            Vector moved = P;
            for (int j = 0; j < 10; ++j) {
                if (truth[j] == 0.0) continue;
                const Vector d = GetCorrectionDerivative(P, Unit(j), kH, kTg);
                for (int k = 0; k < 3; ++k) moved[k] += truth[j] * d[k];
            }
            points.SetVector(2 * i + end, moved);
        }
        lengths.push_back(1000.0);
    }
    FltArray p;
    QidentResult result;
    EXPECT_TRUE(Qident_Oxd(points, lengths, freeIndices, 0.001, p, result, kH, kTg));
    ASSERT_EQ(p.GetSize(), 10);
    for (int j = 0; j < 10; ++j) EXPECT_NEAR(p(j, 0), truth[j], 2e-7) << j;
    ASSERT_EQ(result.distances.size(), 40u);
    EXPECT_LT(result.rms, 0.001);
    EXPECT_NEAR(result.deviationsBefore[3], result.distances[3] - 1000.0, 1e-12);

    // A tolerance the residual exceeds: false, results still filled.
    QidentResult strict;
    EXPECT_FALSE(Qident_Oxd(points, lengths, freeIndices, -1.0, p, strict, kH, kTg));
    EXPECT_EQ(strict.deviationsAfter.size(), 40u);

    // Fewer lengths than pairs is refused rather than read past.
    std::vector<double> shortList(10, 1000.0);
    EXPECT_FALSE(Qident_Oxd(points, shortList, freeIndices, 0.001, p, strict, kH, kTg));
}

// "<serial>*.tpc" as the files in the field are named, never another
// camera's number and never a name built from a serial that leaves the folder.
TEST(SearchTPCFile, FindsTheOneFileOfTheSerial)
{
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::string serial;
        std::string found;  // empty: not found
    };
    const Case cases[] = {
        {"SerialAlone", {"1234.tpc"}, "1234", "1234.tpc"},
        {"SerialAndSuffix", {"1234_Dovan.tpc", "12345_Dovan.tpc"}, "1234", "1234_Dovan.tpc"},
        {"AnyCase", {"c7_DOVAN.TPC"}, "C7", "c7_DOVAN.TPC"},
        {"LetterAfterDigits", {"1234cam.tpc"}, "1234", "1234cam.tpc"},
        {"OtherCameraOnly", {"12345_Dovan.tpc"}, "1234", ""},
        {"TwoFiles", {"1234.tpc", "1234_old.tpc"}, "1234", ""},
        {"OtherExtension", {"1234.tpc.bak"}, "1234", ""},
        {"ShorterSerial", {"1234.tpc"}, "123", ""},
        {"EmptySerial", {"1234.tpc"}, "", ""},
        {"WildcardSerial", {"1234.tpc"}, "*", ""},
        {"SerialWithSeparator", {"1234.tpc"}, "../x", ""},
        {"SerialDotDot", {"1234.tpc"}, "..", ""},
        {"SerialWithControl", {"1234.tpc"}, "12\n34", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        for (const std::string& file : c.files) WriteText(folder / file, "");
        std::string path = "untouched";
        EXPECT_EQ(SearchTPCFile(path, c.serial, folder.Path()), !c.found.empty());
        EXPECT_EQ(path, c.found.empty() ? "untouched" : folder / c.found);
    }
}

TEST(SearchTPCFile, PassesOverFoldersOfTheSameName)
{
    TempFolder folder;
    std::filesystem::create_directory(folder / "1234_a.tpc");
    WriteText(folder / "1234_b.tpc", "");
    std::string path;
    ASSERT_TRUE(SearchTPCFile(path, "1234", folder.Path()));
    EXPECT_EQ(path, folder / "1234_b.tpc");
}

TEST(ReadTPCParameters, UsesDefaultsUnlessBothValuesAreSound)
{
    const std::string matrix = "[1, 0, 0, 0, 0, 0.5, 0.25;\n 2, 0, 0, 0, 0, 0, 0;\n 3, 0, 0, 0, 0, 0, 0]\n";
    struct Case {
        const char* name;
        std::string tail;
        double h, tg;
    };
    const Case cases[] = {
        {"Both", "850\n0.2\n", 850.0, 0.2},
        {"MatrixOnly", "", 900.0, 0.1579},
        {"NegativeTg", "850\n-0.2\n", 900.0, 0.1579},
        {"HOnly", "850\n", 900.0, 0.1579},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(folder / "cam.tpc", matrix + c.tail);
        FltMatrix M;
        double h = 0, tg = 0;
        ASSERT_TRUE(ReadTPCParameters(folder / "cam.tpc", M, h, tg));
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(tg, c.tg);
        EXPECT_EQ(M(0, 0), 0.0);
        EXPECT_EQ(M(2, 0), 2.0);
        EXPECT_EQ(M(0, 5), 0.5);
    }
    FltMatrix M;
    double h = 0, tg = 0;
    WriteText(folder / "small.tpc", "[1, 0; 2, 0]\n900\n0.1\n");
    EXPECT_FALSE(ReadTPCParameters(folder / "small.tpc", M, h, tg));
    EXPECT_FALSE(ReadTPCParameters(folder / "missing.tpc", M, h, tg));
}

// The camera file is looked up by serial number in a folder users fill: a
// FIFO under that name must not stall the reader, a folder must not make the
// file stream throw out of it, and a huge file is refused before reading.
TEST(ReadTPCParameters, ReadsOnlyRegularFilesOfASaneSize)
{
    TempFolder folder;
    ASSERT_EQ(::mkfifo((folder / "fifo.tpc").c_str(), 0600), 0);
    // Held open for writing: a reader waiting for the FIFO's end would wait for ever.
    UniqueFd writer(::open((folder / "fifo.tpc").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(writer);
    ASSERT_TRUE(std::filesystem::create_directory(folder / "folder.tpc"));
    WriteText(folder / "large.tpc", "[1, 0, 0, 0, 0, 0, 0;\n 2, 0, 0, 0, 0, 0, 0;\n 3, 0, 0, 0, 0, 0, 0]\n"
                                    + std::string(200, ' '));
    const LoadedFileCap cap(100);
    const struct {
        const char* name;
        int code;
    } cases[] = {
        {"fifo.tpc", ZFILEHANDLER_NOTREGULARFILE},
        {"folder.tpc", ZFILEHANDLER_NOTREGULARFILE},
        {"large.tpc", ZFILEHANDLER_READFILE_TOOLARGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reading = std::async(std::launch::async, [&] {
            FltMatrix M;
            double h = 0, tg = 0;
            const bool read = ReadTPCParameters(folder / c.name, M, h, tg);
            return std::make_pair(read, GetThreadErrorHandler()->GetErrorCode());
        });
        if (reading.wait_for(std::chrono::seconds(30)) == std::future_status::timeout) {
            BestEffort(writer.Reset());   // the end of the FIFO's data lets the reader go
            ADD_FAILURE() << "the reader blocked";
        }
        const auto [read, code] = reading.get();
        EXPECT_FALSE(read);
        EXPECT_EQ(code, c.code);
    }
}

TEST(WriteTPCFile, RoundTripKeepsColumnZeroOneBased)
{
    TempFolder folder;
    WriteText(folder / "cam.tpc", "[1, 0, 0, 0, 0, 0.5, 0.25;\n 2, 0, 0, 0, 0, 0, 0;\n 3, 0, 0, 0, 0, 0, 0]\n850\n0.2\n");
    FltMatrix M;
    double h = 0, tg = 0;
    ASSERT_TRUE(ReadTPCParameters(folder / "cam.tpc", M, h, tg));
    ASSERT_TRUE(WriteTPCFile(folder / "copy.tpc", M, h, tg));
    const std::string text = ReadWholeFile(folder / "copy.tpc");
    EXPECT_EQ(text.substr(0, 3), "[1,") << text;
    EXPECT_EQ(text.substr(text.size() - 10), "]\n850\n0.2\n") << text;
    FltMatrix again;
    double h2 = 0, tg2 = 0;
    ASSERT_TRUE(ReadTPCParameters(folder / "copy.tpc", again, h2, tg2));
    EXPECT_EQ(again, M);
    EXPECT_FALSE(WriteTPCFile(folder / "missing/copy.tpc", M, h, tg));
}

}  // namespace
