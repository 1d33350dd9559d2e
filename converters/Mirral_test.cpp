/*
 * Checks the Mirral converter by writing small old-format inputs, converting them and reading the
 * resulting probe files back. The fixture tests call RunMirral in process with a recording console
 * and a fixed time, so printed text and date stamps can be compared exactly. Several of them
 * convert more than once into the same folder, because what happens to models already in a probe
 * file is the rule that differs between the three input kinds. The last two tests start the built
 * program instead, and so also cover its exit code and its printed output.
 */
#include "converters/Mirral.h"

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "converters/testsupport/ConverterTestSupport.h"
#include "converters/testsupport/OldProbeFiles.h"
#include "core/testsupport/TempFolder.h"
#include "settings/ZUnifiedProbeModel.h"
#include "settings/ZUnifiedProbeModelArchive.h"

namespace {

// 14 December 2026, 09:08:07 local time.
std::tm ConversionTime()
{
    std::tm time{};
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 mean December 2026. Hour, minute
    // and second have one digit each, which lets the scanner test see the zero padding in
    // "09:08:07".
    time.tm_year = 126;
    time.tm_mon = 11;
    time.tm_mday = 14;
    time.tm_hour = 9;
    time.tm_min = 8;
    time.tm_sec = 7;
    return time;
}

// GoogleTest builds a new fixture object for each test, so probe files from one test can't be
// found as existing files by another. Within a test the folder stays, and repeated runs add to the
// same files.
class MirralTest : public testing::Test {
protected:
    // RunMirral refuses an output folder that does not exist, so "out" has to be there before the
    // first run.
    MirralTest() { std::filesystem::create_directory(m_folder / "out"); }

    int Run(const std::string& input)
    {
        RecordingConsole console;
        // The default folder is never created. A run that ignored its second argument would
        // therefore fail with the missing-folder error instead of quietly writing elsewhere.
        const int exitCode = RunMirral({input, m_folder / "out"}, console, m_folder / "default", ConversionTime());
        // Replaced on each run, so after several conversions it holds only the last run's text.
        m_output = console.Text();
        return exitCode;
    }

    ZUnifiedProbeModelArchive ReadProbeFile(const std::string& name)
    {
        ZUnifiedProbeModelArchive file;
        // EXPECT rather than ASSERT, since GoogleTest's fatal assertions need a function that
        // returns void. After a failed read the caller still gets the object and goes on with its
        // own checks.
        EXPECT_EQ(file.ReadFromFile(m_folder / ("out/" + name)), 0) << name;
        return file;
    }

    TempFolder m_folder;
    std::string m_output;
};

// Lists the models' algorithms in file order, with 0 for a model of another type; the converter
// itself sets only 1 or 2.
std::vector<int> Algorithms(const ZUnifiedProbeModelArchive& file)
{
    std::vector<int> algorithms;
    for (int i = 0; i < file.GetNumberOfProbeModels(); ++i) {
        const auto* veliq = dynamic_cast<ZUnifiedVeliqProbeModel*>(file.GetProbeModel(i));
        algorithms.push_back(veliq == nullptr ? 0 : veliq->GetAlgorithm());
    }
    return algorithms;
}

TEST_F(MirralTest, TipDatabaseGivesOneProbeFilePerSerialNumber)
{
    OldTipRecord first;
    OldTipRecord second;
    // Same serial number as the first record but another tip, so both land in UXD-1234.probe. That
    // file already exists when this record is stored, so its header stays and "Renamed later"
    // appears nowhere.
    second.tipNumber = 2;
    second.name = "Renamed later";
    second.calibrated = "09:30 01/02/2005";
    OldTipRecord other;
    other.serialNumber = 5678;
    OldTipRecord unnamed;
    unnamed.serialNumber = 77;
    unnamed.name = "";
    std::filesystem::create_directory(m_folder / "old");
    WriteWholeFile(m_folder / "old/tipdb.tdb", first.Text() + second.Text() + other.Text() + unnamed.Text());

    ASSERT_EQ(Run(m_folder / "old"), 0) << m_output;
    EXPECT_EQ(m_output, "");

    const ZUnifiedProbeModelArchive probe = ReadProbeFile("UXD-1234.probe");
    EXPECT_EQ(probe.GetVersion(), "1.0");
    EXPECT_EQ(probe.GetProbeName(), "Probe A");
    EXPECT_EQ(probe.GetProbeSerialNumber(), "UXD-1234");
    // Fatal, because the lines below index models 0 and 1.
    ASSERT_EQ(probe.GetNumberOfProbeModels(), 2);
    const auto* tip = dynamic_cast<ZUnifiedAerotipModel*>(probe.GetProbeModel(0));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->GetTipNumber(), 1);
    EXPECT_EQ(tip->GetTipRadius(), 3.0);   // the diameter, not halved
    EXPECT_EQ(tip->GetMarkers().GetCount(), 3);
    EXPECT_EQ(tip->GetMarkers()(0, 1), 10.0);
    EXPECT_EQ(tip->GetCalibrationRecord().GetAgent(), "Mirral v6.5.31.46275");
    EXPECT_EQ(tip->GetCalibrationRecord().GetTime(), "14:05:0");
    EXPECT_EQ(tip->GetCalibrationRecord().GetDate(), "21-03-2004");
    const auto* secondTip = dynamic_cast<ZUnifiedAerotipModel*>(probe.GetProbeModel(1));
    ASSERT_NE(secondTip, nullptr);
    EXPECT_EQ(secondTip->GetTipNumber(), 2);
    // Tip models carry the time and date of their own record, not the conversion time. Only the
    // slashes change, so 01/02/2005 becomes 01-02-2005 with its parts in the same order.
    EXPECT_EQ(secondTip->GetCalibrationRecord().GetTime(), "09:30:0");
    EXPECT_EQ(secondTip->GetCalibrationRecord().GetDate(), "01-02-2005");

    EXPECT_EQ(ReadProbeFile("UXD-5678.probe").GetNumberOfProbeModels(), 1);
    EXPECT_EQ(ReadProbeFile("UXD-77.probe").GetProbeName(), "Aerotip (UXD-77)");
}

TEST_F(MirralTest, TipConvertedAgainReplacesItsModel)
{
    OldTipRecord first;
    OldTipRecord second;
    second.tipNumber = 2;
    std::filesystem::create_directory(m_folder / "old");
    WriteWholeFile(m_folder / "old/tipdb.tdb", first.Text() + second.Text());
    ASSERT_EQ(Run(m_folder / "old"), 0) << m_output;

    first.diameter = "4.5";
    // The second database lists tip 1 alone. Tip 2 must survive in the probe file although its
    // record is gone from the input.
    WriteWholeFile(m_folder / "old/tipdb.tdb", first.Text());
    ASSERT_EQ(Run(m_folder / "old"), 0) << m_output;

    const ZUnifiedProbeModelArchive probe = ReadProbeFile("UXD-1234.probe");
    ASSERT_EQ(probe.GetNumberOfProbeModels(), 2);
    const auto* kept = dynamic_cast<ZUnifiedAerotipModel*>(probe.GetProbeModel(0));
    const auto* replaced = dynamic_cast<ZUnifiedAerotipModel*>(probe.GetProbeModel(1));
    ASSERT_TRUE(kept != nullptr && replaced != nullptr);
    // The old tip 1 model is removed and the new one appended, so the order turns from 1, 2 into
    // 2, 1.
    EXPECT_EQ(kept->GetTipNumber(), 2);
    EXPECT_EQ(replaced->GetTipNumber(), 1);
    EXPECT_EQ(replaced->GetTipRadius(), 4.5);
}

// Every conversion of a calibration file replaces the second algorithm's
// models; those of the first stay.
TEST_F(MirralTest, ScannerCalibrationReplacesOnlySecondAlgorithmModels)
{
    const std::string input = m_folder / "WVD-1001.clb";
    WriteWholeFile(input, OldScannerCalibration(false, false));
    ASSERT_EQ(Run(input), 0) << m_output;
    WriteWholeFile(input, OldScannerCalibration(true));
    ASSERT_EQ(Run(input), 0) << m_output;
    // The first run stores an Algorithm 1 model, the second appends an Algorithm 2 model, and this
    // third one removes that model before adding its own. The list stays 1, 2 instead of growing
    // to 1, 2, 2.
    ASSERT_EQ(Run(input), 0) << m_output;

    const ZUnifiedProbeModelArchive probe = ReadProbeFile("WVD-1001.probe");
    EXPECT_EQ(probe.GetProbeName(), "Veliq Probe (WVD-1001)");
    EXPECT_EQ(probe.GetProbeSerialNumber(), "WVD-1001");
    EXPECT_EQ(Algorithms(probe), (std::vector<int>{1, 2}));
    auto* withNormals = dynamic_cast<ZUnifiedVeliqProbeModel*>(probe.GetProbeModel(1));
    ASSERT_NE(withNormals, nullptr);
    const VectorArray& normals = withNormals->GetNormals();
    ASSERT_EQ(normals.GetCount(), 2);
    EXPECT_EQ(normals(0, 1), 1.0);
    EXPECT_EQ(normals(2, 0), 1.0);
    // The converter copies only rows 0 to 2 of the normals into an array created with 1.0, so the
    // fourth component is 1 for both.
    EXPECT_EQ(normals(3, 0), 1.0);
    EXPECT_EQ(normals(3, 1), 1.0);
    EXPECT_EQ(withNormals->GetParameters().GetColumns(), 3);
    EXPECT_EQ(withNormals->GetMarkers().GetCount(), 2);
    EXPECT_EQ(withNormals->GetCalibrationRecord().GetDate(), "2026-12-14");
    EXPECT_EQ(withNormals->GetCalibrationRecord().GetTime(), "09:08:07");
    EXPECT_EQ(withNormals->GetCalibrationRecord().GetAgent(), "Mirral v6.5.31.46275");

    WriteWholeFile(input, OldScannerCalibration(false));
    ASSERT_EQ(Run(input), 0) << m_output;
    const ZUnifiedProbeModelArchive again = ReadProbeFile("WVD-1001.probe");
    // The run without normals also drops the Algorithm 2 model, then appends an Algorithm 1 model
    // beside the one kept: 1, 2 becomes 1, 1.
    EXPECT_EQ(Algorithms(again), (std::vector<int>{1, 1}));
    auto* withoutNormals = dynamic_cast<ZUnifiedVeliqProbeModel*>(again.GetProbeModel(1));
    ASSERT_NE(withoutNormals, nullptr);
    EXPECT_EQ(withoutNormals->GetNormals().GetCount(), 0);
}

// The serial part comes from the file's own name, however short.
TEST_F(MirralTest, ShortCalibrationNameGivesItsOwnCharacters)
{
    std::filesystem::create_directory(m_folder / "sub");
    // Dropping the four characters of ".clb" leaves "7", shorter than the four wanted. The serial
    // must be just that, with nothing taken from "sub/".
    WriteWholeFile(m_folder / "sub/7.clb", OldScannerCalibration(false));

    ASSERT_EQ(Run(m_folder / "sub/7.clb"), 0) << m_output;

    EXPECT_EQ(ReadProbeFile("WVD-7.probe").GetProbeSerialNumber(), "WVD-7");
}

TEST_F(MirralTest, ReferenceBarConvertedTwiceGivesTwoModels)
{
    const std::string input = m_folder / "bar-0042.ezq";
    WriteWholeFile(input, OldReferenceBar());
    ASSERT_EQ(Run(input), 0) << m_output;
    // Reference bars replace nothing, so converting the same file again adds a second, equal
    // model. The name "bar-0042" gives the serial part "0042".
    ASSERT_EQ(Run(input), 0) << m_output;

    const ZUnifiedProbeModelArchive probe = ReadProbeFile("EZQ-0042.probe");
    EXPECT_EQ(probe.GetProbeName(), "Auto Dovan Bar (EZQ-0042)");
    EXPECT_EQ(probe.GetProbeSerialNumber(), "EZQ-0042");
    ASSERT_EQ(probe.GetNumberOfProbeModels(), 2);
    auto* bar = dynamic_cast<ZUnifiedEzqModel*>(probe.GetProbeModel(1));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetMarkers().GetCount(), 6);
    EXPECT_EQ(bar->GetNormals().GetCount(), 6);
    EXPECT_EQ(bar->GetLengthValues(), (std::vector<double>{750.0, 760.0, 1500.0}));
    EXPECT_EQ(bar->GetExposureIndices(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST(Mirral, ProgramConvertsInItsFolder)
{
    TempFolder folder;
    std::filesystem::create_directory(folder / "old");
    std::filesystem::create_directory(folder / "out");
    WriteWholeFile(folder / "old/tipdb.tdb", OldTipRecord{}.Text());

    // The folder arguments are relative, so they only resolve if the program runs inside the
    // temporary folder.
    const ProgramRun run = RunProgramIn(folder.Path(), VORN_MIRRAL_PROGRAM, {"old", "out"});

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "");
    ZUnifiedProbeModelArchive probe;
    ASSERT_EQ(probe.ReadFromFile(folder / "out/UXD-1234.probe"), 0);
    EXPECT_EQ(probe.GetNumberOfProbeModels(), 1);
}

// A database cut inside its last record: the complete records before it are
// converted, the message names the record where reading stopped, and the run
// fails.
TEST(Mirral, ProgramConvertsTheRecordsBeforeACutOne)
{
    TempFolder folder;
    std::filesystem::create_directory(folder / "old");
    std::filesystem::create_directory(folder / "out");
    OldTipRecord other;
    other.serialNumber = 5678;
    OldTipRecord cut;
    cut.serialNumber = 9999;
    // Two complete records come first and the third stops short of its [LAMBDAS] section, so
    // loading fails with two records held.
    WriteWholeFile(folder / "old/tipdb.tdb", OldTipRecord{}.Text() + other.Text() + cut.TextUpTo("[LAMBDAS]"));

    const ProgramRun run = RunProgramIn(folder.Path(), VORN_MIRRAL_PROGRAM, {"old", "out"});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("Mirral - Error: "), std::string::npos) << run.output;
    // The record number is the count of complete records plus one, here 2 + 1. The line number is
    // part of the database's own problem text and shifts if the sample records gain or lose lines.
    EXPECT_NE(run.output.find("tipdb.tdb: reading stopped in record 3, line 89: the record ends before its section "
                              "[LAMBDAS]; record 3 and the records after it were not converted"),
              std::string::npos)
        << run.output;
    for (const char* name : {"UXD-1234.probe", "UXD-5678.probe"}) {
        ZUnifiedProbeModelArchive probe;
        ASSERT_EQ(probe.ReadFromFile(folder / ("out/" + std::string(name))), 0) << name;
        EXPECT_EQ(probe.GetNumberOfProbeModels(), 1) << name;
    }
    // Only records that were read completely reach the storing loop, so the cut one leaves no file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(folder / "out/UXD-9999.probe"));
}

}  // namespace
