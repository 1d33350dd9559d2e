/*
 * Writes real dump files into a temporary folder and reads them back to check names, line counts
 * and number formats. The data dump runs first and leaves its time behind in the process; the
 * result dump then picks that time up for its own name. Further tests give the writer fewer
 * samples than lengths and a folder that cannot be created, and the last one checks the starting
 * status of a ZAutoDovanData.
 */
#include "reference/OxdCalibDump.h"

#include <string>

#include <gtest/gtest.h>

#include "core/AtomicFileWriter.h"
#include "core/testsupport/TempFolder.h"
#include "reference/ZAutoDovanData.h"

namespace {

int CountLines(const std::string& text)
{
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

TEST(OxdCalibDump, WritesDataAndResultUnderOneTime)
{
    TempFolder folder;
    const std::string dumps = folder / "datadump/deeper";   // created with its parents
    VectorArray pairs(80, 1.0);
    pairs(0, 0) = 1.0;
    pairs(1, 0) = 2.0;
    pairs(2, 0) = 3.0;
    pairs(0, 1) = 4.0;
    pairs(1, 1) = 5.0;
    pairs(2, 1) = 6.5;
    const std::vector<double> lengths(40, 1000.0);
    const std::string dataFile = WriteOxdCalibData(dumps, pairs, lengths);
    const std::string data = ReadWholeFile(dataFile);
    EXPECT_EQ(CountLines(data), 40);
    EXPECT_EQ(data.substr(0, data.find('\n') + 1),
              "1.000000, 2.000000, 3.000000, 4.000000, 5.000000, 6.500000, 1000.000000\n");

    FltArray p(10);
    for (int j = 0; j < 10; ++j) p(j, 0) = j * 0.5;
    FltMatrix M = Zeros(3, 7);
    M(1, 0) = 1.0;
    M(2, 6) = -0.25;
    // Has to come after the data dump: it takes no time of its own but reuses the remembered one,
    // so the names match even if the minute turns between the two calls.
    const std::string resultFile = WriteOxdCalibResult(dumps, p, M);
    // The same time text: both names end alike after their prefixes.
    const std::string stamp = dataFile.substr(dataFile.find("OxdCalibData_") + 13);
    EXPECT_EQ(resultFile, dumps + "/OxdCalibRes__" + stamp);
    EXPECT_EQ(stamp.size(), std::string("12_31_23_59.txt").size());
    const std::string result = ReadWholeFile(resultFile);
    // One line for the ten parameters and one for each of the three matrix rows.
    EXPECT_EQ(CountLines(result), 4);
    EXPECT_EQ(result.substr(0, result.find('\n') + 1),
              "0.000000000000, 0.500000000000, 1.000000000000, 1.500000000000, 2.000000000000, "
              "2.500000000000, 3.000000000000, 3.500000000000, 4.000000000000, 4.500000000000, \n");
    EXPECT_NE(result.find("\n0.000000000000, 0.000000000000, 0.000000000000, 0.000000000000, 0.000000000000, "
                          "0.000000000000, -0.250000000000, \n"),
              std::string::npos);
    EXPECT_NE(result.find("\n1.000000000000, 0.000000000000"), std::string::npos);   // 0-based index as held
}

TEST(OxdCalibDump, NeverReadsPastTheSamples)
{
    TempFolder folder;
    VectorArray pairs(4, 1.0);
    // Five lengths but only four vectors, that is two pairs: at i = 2 the second LED would be
    // vector 5, past the last index 3, so the loop stops after two lines.
    const std::vector<double> lengths(5, 1000.0);
    EXPECT_EQ(CountLines(ReadWholeFile(WriteOxdCalibData(folder.Path(), pairs, lengths))), 2);
}

TEST(OxdCalibDump, ReturnsFolderWhenItCannotBeCreated)
{
    TempFolder folder;
    const std::string blocked = folder / "file";
    // A plain file stands where the parent folder would have to be, so the folder cannot be made
    // and its bare path comes back instead of a file name.
    ASSERT_EQ(WriteFileAtomically(blocked, "x"), 0);
    EXPECT_EQ(WriteOxdCalibData(blocked + "/sub", VectorArray(2, 1.0), {1.0}), blocked + "/sub");
}

TEST(ZAutoDovanData, StartsWithEmptyValues)
{
    ZAutoDovanData data;
    for (const ZValue3D& led : data.m_ledValues) EXPECT_EQ(led.GetStatus(), 32767);
    EXPECT_EQ(data.m_barValue.GetStatus(), 32767);
}

}  // namespace
