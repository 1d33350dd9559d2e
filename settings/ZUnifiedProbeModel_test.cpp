// Probe models: stored keys and matrix text, the reference bar's shape check,
// the copies between kinds, and how a failing common part ends a read.

#include <string>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "settings/ZUnifiedProbeModel.h"
#include "settings/testsupport/SettingsDocuments.h"

namespace {

using settings_test::Body;
using settings_test::Read;
using settings_test::Without;
using settings_test::Write;

// The model's own result: the archive reports a failed object read as 1100
// on top of it.
int ModelRead(const std::string& document, ZAnyObject& model)
{
    if (Read(document, "Model", model) == 0) return 0;
    const ZErrorHandler* errors = GetThreadErrorHandler();
    EXPECT_EQ(errors->GetErrorCodeAt(errors->GetErrorCount() - 1), 1100);
    // The list must end with the model's code followed by the archive's 1100, so the entry one
    // before the last is the model's own. Codes of deeper causes lie below it and are not looked
    // at.
    return errors->GetErrorCodeAt(errors->GetErrorCount() - 2);
}

// Fills the first row only: Columns(3, 100.0, 50.0) gives 100, 150, 200, and a step of 0 repeats
// the first value.
VectorArray Columns(int count, double first, double step)
{
    VectorArray array(count, 1.0);
    for (int i = 0; i < count; ++i) array(0, i) = first + step * i;
    return array;
}

// Only the number of normals varies. With 6 of them the bar has the shape its reader accepts; any
// other number lets a test break that one condition alone.
ZUnifiedEzqModel Bar(int normals)
{
    ZUnifiedEzqModel bar;
    bar.SetMarkers(Columns(6, 10.0, 1.0));
    bar.SetNormals(VectorArray(normals, 0.0));
    bar.SetLengths(Columns(3, 100.0, 50.0));
    bar.SetExposureIndex(Columns(6, 1.0, 0.0));
    return bar;
}

TEST(ZUnifiedProbeModel, DefaultAerotipModelStoresItsKeysInOrder)
{
    ZUnifiedAerotipModel model;
    // Starts at a value other than 0, so the check below cannot pass unless Write really reports
    // success.
    int status = -1;
    const std::string document = Write(model, "Model", &status);
    ASSERT_EQ(status, 0);
    // The common part, calibration record and markers, comes before the tip's own keys. The order
    // matters, because a read that fails in the common part does not get to the own keys.
    EXPECT_EQ(Body(document, "Model"),
              "<CalibrationRecord type=\"ZCalibrationRecord\" classID=\"12500\">\n"
              "<Agent/>\n<Date/>\n<Time/>\n"
              "</CalibrationRecord>\n"
              "<Markers>[]</Markers>\n"
              "<TipNumber>12</TipNumber>\n"
              "<TipRadius>-1</TipRadius>\n");
    ZUnifiedAerotipModel read;
    // Both values differ from the defaults, so finding 12 and -1 afterwards proves that they came
    // from the document.
    read.SetTipNumber(3);
    read.SetTipRadius(2.0);
    ASSERT_EQ(Read(document, "Model", read), 0);
    EXPECT_EQ(read.GetTipNumber(), 12);
    EXPECT_EQ(read.GetTipRadius(), -1.0);
    EXPECT_EQ(read.GetMarkers().GetCount(), 0);
    EXPECT_EQ(read.GetCalibrationRecord().GetAgent(), "");
}

TEST(ZUnifiedProbeModel, MarkersKeepSixSignificantDigits)
{
    ZUnifiedUserProbeModel model;
    VectorArray leds(10, 1.0);
    for (int i = 0; i < 10; ++i) leds(0, i) = 123.4567891 + i;
    model.SetMarkers(leds);
    const std::string document = Write(model, "Model");
    // The two searches work together: the rounded text must be present, and the longer 123.4567
    // must not, which rules out a seventh digit.
    EXPECT_NE(document.find("123.457"), std::string::npos);
    EXPECT_EQ(document.find("123.4567"), std::string::npos);
    ZUnifiedUserProbeModel read;
    ASSERT_EQ(Read(document, "Model", read), 0);
    ASSERT_EQ(read.GetMarkers().GetCount(), 10);
    EXPECT_DOUBLE_EQ(read.GetMarkers()(0, 0), 123.457);
    // The last marker was set to 123.4567891 + 9 = 132.4567891, which six digits round to 132.457.
    EXPECT_DOUBLE_EQ(read.GetMarkers()(0, 9), 132.457);
}

TEST(ZUnifiedProbeModel, ReferenceBarNeedsItsShape)
{
    ZUnifiedEzqModel good = Bar(6);
    ZUnifiedEzqModel read;
    EXPECT_EQ(Read(Write(good, "Bar"), "Bar", read), 0);
    EXPECT_EQ(read.GetNormals().GetCount(), 6);

    ZUnifiedEzqModel bad = Bar(5);
    ZUnifiedEzqModel readBad;
    // A bar with five normals can be written; it is the read that refuses it, and only after the
    // keys are in, so the five columns remain in the object.
    EXPECT_EQ(ModelRead(Write(bad, "Model"), readBad), ZUNIFIEDEZQMODEL_READOBJECT_CORRUPTED);
    EXPECT_EQ(readBad.GetNormals().GetColumns(), 5);   // what was read stays
}

TEST(ZUnifiedProbeModel, ReferenceBarLengthsAndExposureIndices)
{
    ZUnifiedEzqModel bar;
    VectorArray lengths(3, 0.0);
    lengths(0, 0) = 100.5;
    lengths(0, 1) = 150.0;
    lengths(0, 2) = 200.0;
    bar.SetLengths(lengths);
    VectorArray exposure(2, 0.0);
    exposure(0, 0) = 2.9;
    exposure(0, 1) = -1.5;
    bar.SetExposureIndex(exposure);
    EXPECT_EQ(bar.GetLengthValues(), (std::vector<double>{100.5, 150.0, 200.0}));
    // Fractions are cut off towards zero: 2.9 gives 2, where rounding would give 3, and -1.5 gives
    // -1, where rounding down would give -2.
    EXPECT_EQ(bar.GetExposureIndices(), (std::vector<int>{2, -1}));
    EXPECT_TRUE(ZUnifiedEzqModel().GetLengthValues().empty());
}

TEST(ZUnifiedProbeModel, VeliqModelWithoutAlgorithmEndsWithZero)
{
    ZUnifiedVeliqProbeModel model;
    model.SetAlgorithm(4);
    const std::string document = Without(Write(model, "Model"), "Algorithm");
    ZUnifiedVeliqProbeModel read;
    // The 9 shows that a missing key resets the value: after the failed read it is 0, neither the
    // old 9 nor the 4 that was removed from the document.
    read.SetAlgorithm(9);
    EXPECT_EQ(ModelRead(document, read), ZUNIFIEDVELIQPROBEMODEL_READOBJECT_FAILED);
    EXPECT_EQ(read.GetAlgorithm(), 0);
}

TEST(ZUnifiedProbeModel, FailingCommonPartEndsTheReadWithTheBaseCode)
{
    ZUnifiedAerotipModel model;
    model.SetTipNumber(4);
    VectorArray leds(2, 1.0);
    leds(1, 1) = 7.0;
    model.SetMarkers(leds);
    std::string document = Write(model, "Model");
    // Drop the whole CalibrationRecord element.
    const size_t begin = document.find("<CalibrationRecord");
    // The end includes the line break after the closing tag, so the whole line goes and the
    // markers follow directly.
    const size_t end = document.find("</CalibrationRecord>\r\n") + std::string("</CalibrationRecord>\r\n").size();
    document.erase(begin, end - begin);
    ZUnifiedAerotipModel read;
    EXPECT_EQ(ModelRead(document, read), ZUNIFIEDAEROTIPMODEL_READOBJECT);
    EXPECT_EQ(read.GetMarkers().GetCount(), 2);   // the markers are still read
    // The document says 4, so the default 12 shows that the read ended before the tip's own keys.
    EXPECT_EQ(read.GetTipNumber(), 12);           // own keys are not
    EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(ZUNIFIEDPROBEMODEL_READOBJECT_FAILED));
}

TEST(ZUnifiedProbeModel, AssignCopiesOnlyWhatBothKindsHave)
{
    ZUnifiedUserProbeModel user;
    user.SetTipRadius(3.0);
    user.SetMarkers(VectorArray(4, 1.0));
    user.GetCalibrationRecord().SetAgent("calibrator");
    ZUnifiedAerotipModel tip;
    tip.SetTipNumber(5);
    tip.SetTipRadius(1.0);
    // The two kinds share only the markers and the calibration record. Each has a tip radius, but
    // it belongs to the kind and not to the common part, so 3.0 is not taken over.
    tip.Assign(user);
    EXPECT_EQ(tip.GetMarkers().GetCount(), 4);
    EXPECT_EQ(tip.GetCalibrationRecord().GetAgent(), "calibrator");
    EXPECT_EQ(tip.GetTipNumber(), 5);
    EXPECT_EQ(tip.GetTipRadius(), 1.0);

    ZCalibrationRecord record;
    tip.Assign(record);   // no model: nothing changes
    EXPECT_EQ(tip.GetCalibrationRecord().GetAgent(), "calibrator");
}

TEST(ZUnifiedProbeModel, SetCalibrationRecordKeepsACopy)
{
    ZCalibrationRecord record;
    record.SetDate("2026-12-01");
    ZUnifiedAerotipModel model;
    model.SetCalibrationRecord(record);
    record.SetDate("changed");
    EXPECT_EQ(model.GetCalibrationRecord().GetDate(), "2026-12-01");
}

}  // namespace
