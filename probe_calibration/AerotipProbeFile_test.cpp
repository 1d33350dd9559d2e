/*
 * Runs the probe file functions on real archives in temporary folders. Most tests start from an
 * enciphered copy of one sample document, whose doubled tip 3 shows which model is read and
 * whether a store removes both. Results are checked by loading the file again, as a line of text
 * from Tips or through ImportAerotipTip, and refused stores by comparing the file's bytes.
 */
#include "probe_calibration/AerotipProbeFile.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "archive/ZArchiveXML.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/TempFolder.h"
#include "math/VectorArray.h"
#include "probe_calibration/ProbeCalibrationErrors.h"
#include "settings/ZUnifiedProbeModel.h"
#include "settings/ZUnifiedProbeModelArchive.h"

namespace {

// Stores the plain document of probe 12345, with tip 3 stored twice (radius
// 1.5 and 4) and tip 5 (2.25), enciphered as probe files are, under name.
std::string StoreSample(const TempFolder& folder, const std::string& name)
{
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value: after a
    // failed step the path is still returned and the test goes on.
    const std::string path = folder / name;
    ZArchiveXML archive(path, 0, true);
    EXPECT_EQ(archive.OpenNew(), 0);
    EXPECT_EQ(archive.SetContents(ReadWholeFile(std::string(VORN_TESTDATA_DIR) + "/12345.xml"), false), 0);
    EXPECT_EQ(archive.Close(), 0);
    return path;
}

VectorArray CalibratedMarkers()
{
    // Two elements at different indices get values of their own, so that a lost or swapped one
    // shows when the array is compared after a round trip.
    VectorArray markers(2, 1.0);
    markers(0, 0) = 1.25;
    markers(2, 1) = 247.0;
    return markers;
}

ZCalibrationRecord Record()
{
    ZCalibrationRecord record;
    record.SetAgent("Ostrel 1.0.0.1");
    record.SetDate("2026-12-14");
    record.SetTime("11:30:00");
    return record;
}

// Tip number and radius of each model, as "3:1.5 5:2.25".
std::string Tips(const std::string& path)
{
    ZUnifiedProbeModelArchive file;
    if (file.ReadFromFile(path) != 0) return "unreadable";
    std::string tips;
    for (int i = 0; i < file.GetNumberOfProbeModels(); ++i) {
        const auto* tip = dynamic_cast<const ZUnifiedAerotipModel*>(file.GetProbeModel(i));
        if (tip == nullptr) continue;
        char radius[32];
        // %g drops trailing zeros, so a radius of 1.0 reads "1" and 3.5 reads "3.5" in the
        // expected texts.
        std::snprintf(radius, sizeof radius, "%g", tip->GetTipRadius());
        if (!tips.empty()) tips += ' ';
        tips += std::to_string(tip->GetTipNumber());
        tips += ':';
        tips += radius;
    }
    return tips + " " + file.GetProbeSerialNumber() + " " + file.GetProbeName();
}

TEST(AerotipProbeFile, SerialIsFileNameWithoutExtension)
{
    EXPECT_EQ(ProbeSerialFromPath("C:\\ZCamera\\probes\\12345.xml"), "12345");
    EXPECT_EQ(ProbeSerialFromPath("../data/probes/777"), "777");
    // A path that ends in a separator has an empty last name; SaveAerotipTip refuses such a path
    // for want of a serial.
    EXPECT_EQ(ProbeSerialFromPath("/probes/"), "");
}

TEST(AerotipProbeFile, ReadsDiameterOfFirstModelOfTip)
{
    TempFolder folder;
    const std::string kSample = StoreSample(folder, "12345.xml");
    // Twice 1.5, from the first model of tip 3; the second, of radius 4, would give 8.
    EXPECT_EQ(ReadTipDiameter(kSample, 3), 3.0);
    EXPECT_EQ(ReadTipDiameter(kSample, 5), 4.5);
    EXPECT_EQ(ReadTipDiameter(kSample, 4), kDefaultTipDiameter);
    EXPECT_EQ(ReadTipDiameter(kSample + ".missing", 3), kDefaultTipDiameter);
}

TEST(AerotipProbeFile, SaveReplacesEveryModelOfTipAndKeepsOthers)
{
    TempFolder folder;
    const std::string path = StoreSample(folder, "12345.xml");
    ASSERT_EQ(SaveAerotipTip(path, 3, 7.0, CalibratedMarkers(), Record()), 0);
    // Both old models of tip 3 are gone and the new one, 7.0 * 0.5 = 3.5, stands behind tip 5
    // because a store appends. Serial and name stay as the file had them.
    EXPECT_EQ(Tips(path), "5:2.25 3:3.5 12345 Aerotip 12345");
    VectorArray markers;
    ASSERT_EQ(ImportAerotipTip(path, 3, markers), 0);
    EXPECT_EQ(markers, CalibratedMarkers());
}

TEST(AerotipProbeFile, SaveStartsFileThatIsNotThere)
{
    TempFolder folder;
    const std::string path = folder / "777.xml";
    ASSERT_EQ(SaveAerotipTip(path, 9, 2.0, CalibratedMarkers(), Record()), 0);
    EXPECT_EQ(Tips(path), "9:1 777 Aerotip (UXD-777)");
}

// Each refused store leaves the file as it was and says why.
struct RefusedCase {
    const char* name;
    const char* fileName;   // the sample is copied under this name
    int tipNumber;
    bool damage;            // the copy is cut short first
    int code;
};
class AerotipProbeFileRefusal : public testing::TestWithParam<RefusedCase> {};

TEST_P(AerotipProbeFileRefusal, KeepsFileAndReportsWhy)
{
    const RefusedCase& c = GetParam();
    TempFolder folder;
    const std::string path = StoreSample(folder, c.fileName);
    std::string bytes = ReadWholeFile(path);
    // Half a file no longer reads, so the store takes the path for a new file and it is the write
    // that must refuse to replace it.
    if (c.damage) bytes.resize(bytes.size() / 2);
    WriteWholeFile(path, bytes);
    EXPECT_EQ(SaveAerotipTip(path, c.tipNumber, 7.0, CalibratedMarkers(), Record()), c.code);
    EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(c.code));
    EXPECT_EQ(ReadWholeFile(path), bytes);
}

// Tips 0 and 10 lie just outside the stored range of 1 to 9. In OtherProbesFile the sample for
// 12345 sits under the name 999.xml, so the serial inside and the one from the name differ.
INSTANTIATE_TEST_SUITE_P(
    Stores, AerotipProbeFileRefusal,
    testing::Values(RefusedCase{"TipZero", "12345.xml", 0, false, OSTREL_SAVE_TIPNUMBER},
                    RefusedCase{"TipTen", "12345.xml", 10, false, OSTREL_SAVE_TIPNUMBER},
                    RefusedCase{"OtherProbesFile", "999.xml", 3, false, OSTREL_SAVE_SERIAL},
                    RefusedCase{"DamagedFile", "12345.xml", 3, true, OSTREL_SAVE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AerotipProbeFile, ImportReportsMissingTipAndUnreadableFile)
{
    TempFolder folder;
    const std::string kSample = StoreSample(folder, "12345.xml");
    // Filled beforehand, so that the last check can tell whether either failed import touched the
    // caller's markers.
    VectorArray markers = CalibratedMarkers();
    EXPECT_EQ(ImportAerotipTip(kSample, 4, markers), OSTREL_IMPORT_NOTIP);
    EXPECT_EQ(ImportAerotipTip(kSample + ".missing", 3, markers), OSTREL_IMPORT);
    EXPECT_EQ(markers, CalibratedMarkers());
}

}  // namespace
