/*
 * Checks LoadCameraParameters against parameter files written into a temporary folder. The
 * table-driven cases cover how a serial is cut to its index, which of two overlapping ranges wins
 * and where the search stops. A separate test covers a missing file, looking at the outputs and at
 * the error left with the calling thread.
 */
#include "reference_verification/ZCameraParamSettings.h"

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "core/testsupport/TempFolder.h"

namespace {

// Builds one object as the archive holds it. The number goes into the opening and the closing tag,
// so the caller decides whether the sequence has a gap.
std::string Range(int number, int start, int end, const char* h, const char* tgAlfa0)
{
    const std::string name = "CameraSettings" + std::to_string(number);
    return "<" + name + " type=\"ZCameraParamSettings\" classID=\"917\">\r\n<startOfRange>" + std::to_string(start) +
           "</startOfRange>\r\n<endOfRange>" + std::to_string(end) + "</endOfRange>\r\n<h>" + h +
           "</h>\r\n<tgAlfa0>" + tgAlfa0 + "</tgAlfa0>\r\n</" + name + ">\r\n";
}

struct LoadCase {
    const char* name;
    int serial;
    int expectedStatus;
    double expectedH;
};

class LoadCameraParametersTest : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadCameraParametersTest, TakesFirstRangeHoldingTheIndex)
{
    TempFolder folder;
    const std::string path = folder / "ZCameraParams.xml";
    // Ranges overlap; the third follows a gap in the numbers and is never read.
    WriteWholeFile(path, "<ZArchiveXML version=\"2.0\">\r\n" + Range(1, 0, 299, "901.5", "0.158") +
                             Range(2, 200, 399, "902.5", "0.159") + Range(4, 400, 999, "903.5", "0.16") +
                             "</ZArchiveXML>\r\n");
    // The -1.0 is in none of the ranges, so finding it again proves that a failed search did not
    // write to h.
    double h = -1.0, tgAlfa0 = -1.0;
    EXPECT_EQ(LoadCameraParameters(path, GetParam().serial, h, tgAlfa0), GetParam().expectedStatus);
    EXPECT_EQ(h, GetParam().expectedH);
    if (GetParam().expectedStatus != 0) {
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), GetParam().expectedStatus);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Serials, LoadCameraParametersTest,
    testing::Values(LoadCase{"LastThreeDigits", 1234, 0, 901.5},         // index 234: first range wins
                    LoadCase{"FourDigitsDropped", 12345, 0, 902.5},      // index 345
                    LoadCase{"BehindTheGap", 1500, 91703, -1.0},         // index 500 only in the unread range
                    LoadCase{"Zero", 0, 0, 901.5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadCameraParameters, MissingFileNamesThePath)
{
    TempFolder folder;
    double h = 1.0, tgAlfa0 = 2.0;
    EXPECT_EQ(LoadCameraParameters(folder / "ZCameraParams.xml", 1234, h, tgAlfa0), 91702);
    EXPECT_EQ(h, 1.0);
    const std::string tree = GetThreadErrorHandler()->EncodeToString();
    EXPECT_NE(tree.find("91702"), std::string::npos) << tree;
    // The error must carry the full path as well as the code, since the path tells the user which
    // file was looked for.
    EXPECT_NE(tree.find(folder / "ZCameraParams.xml"), std::string::npos) << tree;
}

}  // namespace
