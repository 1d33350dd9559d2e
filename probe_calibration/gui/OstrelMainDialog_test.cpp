#include "probe_calibration/gui/OstrelMainDialog.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "math/VectorArray.h"
#include "probe_calibration/AerotipProbeFile.h"
#include "probe_calibration/gui/testsupport/OstrelWindowTest.h"

namespace {

using OstrelMainDialogTest = OstrelWindowTest;

TEST_F(OstrelMainDialogTest, ProbeButtonStartsAndStopsOrigin)
{
    OstrelMainDialog dialog(Options());
    ASSERT_TRUE(dialog.Initialise());
    dialog.ProbeButton();
    EXPECT_EQ(dialog.ActiveCommand(), CalibrationCommand::Origin);
    EXPECT_EQ(dialog.Session().DialogRecord().command, CalibrationCommand::Origin);
    EXPECT_EQ(dialog.PointCountText(), "0");
    dialog.ProbeButton();
    EXPECT_EQ(dialog.ActiveCommand(), CalibrationCommand::None);
    EXPECT_EQ(dialog.PointCountText(), "");
    EXPECT_TRUE(dialog.Session().Shared().IsResetRequested());
}

TEST_F(OstrelMainDialogTest, ProbeButtonRunsFirstButtonOfSavedLayout)
{
    OstrelDialogOptions options = Options();
    options.toolbarLayout = std::string("\x2D\x04\x00\x00\x2B\x04\x00\x00", 8);   // Y direction, Origin
    OstrelMainDialog dialog(options);
    ASSERT_TRUE(dialog.Initialise());
    dialog.Session().SetOriginDone();   // a direction needs the calibrated tip
    dialog.TimerPass();
    dialog.ProbeButton();
    EXPECT_EQ(dialog.ActiveCommand(), CalibrationCommand::YDirection);
}

TEST_F(OstrelMainDialogTest, ProbeButtonPassesOverDirectionBeforeTheTip)
{
    OstrelDialogOptions options = Options();
    options.toolbarLayout = std::string("\x2D\x04\x00\x00\x2B\x04\x00\x00", 8);   // Y direction, Origin
    OstrelMainDialog dialog(options);
    ASSERT_TRUE(dialog.Initialise());
    EXPECT_FALSE(dialog.CommandAction(CalibrationCommand::YDirection)->isEnabled());
    dialog.ProbeButton();   // Y direction is disabled: nothing runs, the walk moves on
    EXPECT_EQ(dialog.ActiveCommand(), CalibrationCommand::None);
    dialog.ProbeButton();
    EXPECT_EQ(dialog.ActiveCommand(), CalibrationCommand::Origin);
}

TEST_F(OstrelMainDialogTest, ProbeButtonPassesOverSeparators)
{
    OstrelDialogOptions options = Options();
    options.toolbarLayout = std::string("\x2B\x04\x00\x00\x00\x00\x00\x00\x2A\x04\x00\x00", 12);   // Origin | Exit
    OstrelMainDialog dialog(options);
    ASSERT_TRUE(dialog.Initialise());
    dialog.show();
    dialog.ProbeButton();   // starts the origin calibration
    dialog.ProbeButton();   // stops it; the selection goes past the separator
    ASSERT_NE(dialog.Session().GetProbe(), nullptr);
    dialog.ProbeButton();   // exits
    EXPECT_EQ(dialog.Session().GetProbe(), nullptr);
}

// The probe's one button walks the default bar (Origin, Save, Exit,
// Monitor, Z direction): start and stop the origin calibration, save when
// it reached three points (else Save is disabled and passed over), exit.
struct ProbeButtonWalkCase {
    const char* name;
    int points;      // of the origin calibration when it is stopped
    bool saved;      // the third press saved the tip
    int presses;     // until the window closed
};
void PrintTo(const ProbeButtonWalkCase& walk, std::ostream* out)
{
    *out << walk.name;
}
class OstrelProbeButtonWalk : public OstrelMainDialogTest, public testing::WithParamInterface<ProbeButtonWalkCase> {};

TEST_P(OstrelProbeButtonWalk, StartsStopsSavesAndExits)
{
    const ProbeButtonWalkCase& c = GetParam();
    OstrelMainDialog dialog(Options());
    ASSERT_TRUE(dialog.Initialise());
    dialog.show();   // Exit closes the window the user sees
    dialog.ProbeButton();
    EXPECT_EQ(dialog.ActiveCommand(), CalibrationCommand::Origin);
    Publish(dialog, c.points, 0.0, 0.0, 0.0);
    dialog.TimerPass();
    dialog.ProbeButton();
    EXPECT_EQ(dialog.ActiveCommand(), CalibrationCommand::None);
    for (int press = 3; press <= c.presses; ++press) {
        ASSERT_NE(dialog.Session().GetProbe(), nullptr) << press;
        dialog.ProbeButton();
    }
    EXPECT_EQ(dialog.Session().GetProbe(), nullptr);   // closed: the threads ended, the probe went
    VectorArray stored;
    EXPECT_EQ(ImportAerotipTip(folder / "0042.probe", 3, stored) == 0, c.saved);
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Presses, OstrelProbeButtonWalk,
                         testing::Values(ProbeButtonWalkCase{"SavesAfterThreePoints", 3, true, 4},
                                         ProbeButtonWalkCase{"PassesOverSaveBeforeThreePoints", 2, false, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OstrelMainDialogTest, ShowsCriteriaOfOriginPasses)
{
    OstrelMainDialog dialog(Options());
    ASSERT_TRUE(dialog.Initialise());
    dialog.OnCalibrate(CalibrationCommand::Origin);
    Publish(dialog, 4, 0.0081, 22.0, 30.0);
    dialog.TimerPass();
    EXPECT_EQ(dialog.PointCountText(), "4");
    // Front and side angle against 55 and 75; spread 0.09 mm: (1.09)² / 1.05 × 10.
    EXPECT_NEAR(dialog.GaugeValue(0), 60.0, 1e-5);
    EXPECT_NEAR(dialog.GaugeValue(1), 60.0, 1e-5);
    EXPECT_NEAR(dialog.GaugeValue(2), 11.315238, 1e-5);
    EXPECT_EQ(dialog.GaugeText(0), QString::fromUtf8("44\xC2\xB0"));
    EXPECT_EQ(dialog.GaugeText(1), QString::fromUtf8("60\xC2\xB0"));
    EXPECT_EQ(dialog.GaugeText(2), "0.09 mm");
    EXPECT_TRUE(dialog.Session().IsOriginDone());
}

TEST_F(OstrelMainDialogTest, DirectionCountsWhenStoppedWithTwoPoints)
{
    OstrelMainDialog dialog(Options());
    ASSERT_TRUE(dialog.Initialise());
    dialog.OnCalibrate(CalibrationCommand::YDirection);
    Publish(dialog, 2, 0.0, 0.0, 0.0);
    dialog.TimerPass();
    dialog.OnCalibrate(CalibrationCommand::YDirection);
    EXPECT_EQ(dialog.Session().Axes().directionsDone, 1);
}

TEST_F(OstrelMainDialogTest, ClosingAsksToSaveChangedProbeEvenWithoutCommand)
{
    OstrelMainDialog dialog(Options());
    ASSERT_TRUE(dialog.Initialise());
    dialog.OnCalibrate(CalibrationCommand::Origin);
    Publish(dialog, 3, 0.0, 0.0, 0.0);
    dialog.TimerPass();
    dialog.Session().Shared().changed = 1;
    dialog.OnCalibrate(CalibrationCommand::Origin);   // stopped before closing
    dialog.CloseProbe();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("The Aerotip tip 3 has changed."), std::string::npos);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(ReadTipDiameter(folder / "0042.probe", 3), 10.0);
    VectorArray stored;
    EXPECT_EQ(ImportAerotipTip(folder / "0042.probe", 3, stored), 0);
    EXPECT_EQ(stored.GetCount(), 9);
    EXPECT_EQ(dialog.Session().GetProbe(), nullptr);
    EXPECT_FALSE(dialog.Session().ThreadsRunning());
}

TEST_F(OstrelMainDialogTest, FailedSaveSaysWhy)
{
    OstrelDialogOptions options = Options();
    options.tipNumber = 12;   // Vorn gave no tip
    OstrelMainDialog dialog(options);
    ASSERT_TRUE(dialog.Initialise());
    EXPECT_FALSE(dialog.SaveProbe());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("OSTREL_SAVE_TIPNUMBER"), std::string::npos) << messages[0];
}

TEST_F(OstrelMainDialogTest, SecondProgramOnChannelCannotStart)
{
    OstrelMainDialog first(Options());
    ASSERT_TRUE(first.Initialise());
    OstrelMainDialog second(Options());
    EXPECT_FALSE(second.Initialise());
    EXPECT_EQ(messages.back(), "Unable to start calibration!");
}

TEST_F(OstrelMainDialogTest, Screenshot)
{
    OstrelMainDialog dialog(Options());
    ASSERT_TRUE(dialog.Initialise());
    dialog.OnCalibrate(CalibrationCommand::Origin);
    Publish(dialog, 4, 0.0081, 22.0, 30.0);
    CCalibrationExchange live;
    VectorArray points(9, 1.0);
    for (int i = 0; i < 9; ++i) points(2, i) = 1500.0 + i;
    points(0, 4) = 0.0;
    points(2, 4) = 0.0;   // LED 5 unseen
    live.frame.SetFromPoints(points);
    live.Exchange(&dialog.Session().DialogRecord(), CCalibrationExchange::kPublishFrame);
    dialog.Session().Shared().markerCount = 9;
    dialog.TimerPass();
    EXPECT_TRUE(dialog.LedShownVisible(0));
    EXPECT_FALSE(dialog.LedShownVisible(4));
    SaveScreenshot(dialog, "ostrel_main_dialog");
}

}  // namespace
