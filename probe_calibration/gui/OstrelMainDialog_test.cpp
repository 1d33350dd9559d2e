#include "probe_calibration/gui/OstrelMainDialog.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include "core/DebugOutput.h"
#include "core/ZErrorHandler.h"
#include "core/ZVersionInfo.h"
#include "math/VectorArray.h"
#include "probe_calibration/AerotipProbeFile.h"
#include "probe_calibration/CalibrationProcedure.h"
#include "reference/ZOstrelCommunication.h"
#include "probe_calibration/gui/OstrelExit.h"
#include "settings/ZUnifiedProbeModel.h"
#include "settings/ZUnifiedProbeModelArchive.h"
#include "probe_calibration/gui/testsupport/OstrelWindowTest.h"
#include "probe_calibration/testsupport/SwungAerotip.h"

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
    if (c.saved) {
        // The calibration record names the build that made it: its
        // pre-release suffix, then the four version numbers.
        const ZVersionInfo version;
        uint16_t major = 0, minor = 0, build = 0, revision = 0;
        static_cast<void>(version.GetFileVersion(major, minor, build, revision));
        const std::string agent = version.GetSpecialBuild() + std::to_string(major) + "." + std::to_string(minor) +
                                  "." + std::to_string(build) + "." + std::to_string(revision);
        ZUnifiedProbeModelArchive file;
        ASSERT_EQ(file.ReadFromFile(folder / "0042.probe"), 0);
        const int model = file.FindFirstModel<ZUnifiedAerotipModel>();
        ASSERT_NE(model, ZUnifiedProbeModelArchive::kNoModel);
        EXPECT_EQ(file.GetProbeModel(model)->GetCalibrationRecord().GetAgent(), agent);
    }
}

INSTANTIATE_TEST_SUITE_P(Presses, OstrelProbeButtonWalk,
                         testing::Values(ProbeButtonWalkCase{"SavesAfterThreePoints", 3, true, 4},
                                         ProbeButtonWalkCase{"PassesOverSaveBeforeThreePoints", 2, false, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OstrelMainDialogTest, ShowsCriteriaOfOriginPasses)
{
    OstrelMainDialog dialog(Options());
    ASSERT_TRUE(dialog.Initialise());
    PressCommand(dialog, CalibrationCommand::Origin);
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
    // The directions are offered once the tip is calibrated.
    PressCommand(dialog, CalibrationCommand::Origin);
    Publish(dialog, 4, 0.0081, 22.0, 30.0);
    dialog.TimerPass();
    PressCommand(dialog, CalibrationCommand::Origin);
    ASSERT_TRUE(dialog.Session().IsOriginDone());
    PressCommand(dialog, CalibrationCommand::YDirection);
    Publish(dialog, 2, 0.0, 0.0, 0.0);
    dialog.TimerPass();
    PressCommand(dialog, CalibrationCommand::YDirection);
    EXPECT_EQ(dialog.Session().Axes().directionsDone, 1);
}

TEST_F(OstrelMainDialogTest, ClosingAsksToSaveChangedProbeEvenWithoutCommand)
{
    OstrelMainDialog dialog(Options());
    ASSERT_TRUE(dialog.Initialise());
    PressCommand(dialog, CalibrationCommand::Origin);
    Publish(dialog, 3, 0.0, 0.0, 0.0);
    dialog.TimerPass();
    dialog.Session().Shared().changed = 1;
    PressCommand(dialog, CalibrationCommand::Origin);   // stopped before closing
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

// A failed save names its reason in Ostrel's own box as Vorn's boxes name
// theirs: the installation's message of the error tree, its values filled in.
TEST_F(OstrelMainDialogTest, FailedSaveBoxFillsTheMessageOfTheErrorTree)
{
    std::filesystem::create_directories(folder / "bin");
    std::filesystem::create_directories(folder / "settings");
    WriteWholeFile(folder / "settings/VORN_errormap.cfg", "..\\settings\\Errormap.csv\r\n");
    WriteWholeFile(folder / "settings/Errormap.csv",
                   "1904;0;ZFileHandler Error \xA7\t ${filepath} is not a regular file. (ZFILEHANDLER_NOTREGULARFILE)\r\n"
                   "141101;0;SaveAerotipTip() Error \xA7\t Only tips numbered 1 to 9 are stored (OSTREL_SAVE_TIPNUMBER)\r\n");
    // The table as the program finds it beside its folder.
    ASSERT_TRUE(GetThreadErrorHandler()->LoadUserMessages(folder / "bin"));

    struct Case { const char* name; const char* file; int tip; std::string text; };
    const std::string folderProbe = folder / "folder.probe";
    std::filesystem::create_directory(folderProbe);   // no file can replace it
    const Case cases[] = {
        {"FolderInTheFilesPlace", "folder.probe", 3,
         "The probe was not saved:\nZFileHandler Error \n\t " + folderProbe +
             " is not a regular file. (ZFILEHANDLER_NOTREGULARFILE)\nError Codes: 141104:1250605:1121:1904"},
        {"TipOutsideTheFile", "0042.probe", 12,
         "The probe was not saved:\nSaveAerotipTip() Error \n\t Only tips numbered 1 to 9 are stored "
         "(OSTREL_SAVE_TIPNUMBER)\nError Codes: 141101"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OstrelDialogOptions options = Options(c.file);
        options.tipNumber = c.tip;
        options.showMessage = nullptr;   // the program's own box
        OstrelMainDialog dialog(options);
        ASSERT_TRUE(dialog.Initialise());
        std::vector<std::string> shown;
        QTimer::singleShot(0, &dialog, [&shown, &c] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                EXPECT_EQ(box->windowTitle(), "Ostrel");
                EXPECT_EQ(box->icon(), QMessageBox::Warning);
                shown.push_back(box->text().toStdString());
                SaveScreenshot(*box, std::string("ostrel_save_failed_") + c.name);
                box->accept();
            }
        });
        EXPECT_FALSE(dialog.SaveProbe());
        EXPECT_EQ(shown, std::vector<std::string>{c.text});
    }
    FreeThreadErrorHandlers();   // the next tests find no table
}

// Vorn ended this Ostrel's calibration and the user calibrated the tip again
// with another Ostrel, which stored it; the first one's save question comes
// to the front afterwards. Yes keeps the newer tip and says why; a file
// only this Ostrel wrote (its own Save before) is saved over as ever.
TEST_F(OstrelMainDialogTest, YesToTheSaveQuestionKeepsATipAnotherCalibrationStoredSince)
{
    struct Case {
        const char* name;
        bool fileAtStart;     // the probe file was there when the window read it
        bool ownSaveFirst;    // the user's Save before calibrating on
        bool anotherStores;   // another calibration stores the tip meanwhile
        bool saved;
    };
    const Case cases[] = {
        {"AnotherCalibrationStoredItsTip", true, false, true, false},
        {"AnotherCalibrationMadeTheFile", false, false, true, false},
        {"AnotherCalibrationAfterTheOwnSave", true, true, true, false},
        {"FileLeftAlone", true, false, false, true},
        {"OnlyTheOwnSaveSince", true, true, false, true},
    };
    const std::string path = folder / "0042.probe";
    ZCalibrationRecord record;
    record.SetAgent("another Ostrel");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        questions.clear();
        std::filesystem::remove(path);
        if (c.fileAtStart) ASSERT_EQ(SaveAerotipTip(path, 3, 8.0, VectorArray(9, 1.0), record), 0);
        OstrelMainDialog dialog(Options());
        ASSERT_TRUE(dialog.Initialise());
        PressCommand(dialog, CalibrationCommand::Origin);
        Publish(dialog, 3, 0.0, 0.0, 0.0);
        dialog.TimerPass();
        dialog.Session().Shared().changed = 1;   // as the calibration thread's fit sets it
        PressCommand(dialog, CalibrationCommand::Origin);
        if (c.ownSaveFirst) {
            PressCommand(dialog, OstrelCommand::kSave);
            dialog.Session().Shared().changed = 1;   // calibrated on
        }
        if (c.anotherStores) ASSERT_EQ(SaveAerotipTip(path, 3, 9.0, VectorArray(9, 1.0), record), 0);
        const std::string before = ReadWholeFile(path);
        PressCommand(dialog, OstrelCommand::kExit);
        ASSERT_EQ(dialog.Session().GetProbe(), nullptr) << "the window did not close";
        EXPECT_EQ(questions.size(), 1u);
        // A stored tip leaves the probe unchanged.
        EXPECT_EQ(dialog.Session().Shared().changed.load(), c.saved ? 0 : 1);
        if (c.saved) {
            EXPECT_TRUE(messages.empty());
            // A second save within the same second writes the same bytes.
            if (!c.ownSaveFirst) EXPECT_NE(ReadWholeFile(path), before);
        } else {
            EXPECT_EQ(messages, std::vector<std::string>{
                                    "Another calibration changed the probe file after this Ostrel read it.\n"
                                    "Tip 3 was not saved: the tip the other calibration stored is kept.\n\n"
                                    "Restart the Ostrel procedure to calibrate the tip again."});
            EXPECT_EQ(ReadWholeFile(path), before);
            EXPECT_EQ(ReadTipDiameter(path, 3), 9.0);
        }
    }
}

// The save question follows a fit that changed the tip. A fit the samples
// cannot carry (a probe held still gives no pivot point) leaves the tip as it
// was, and closing asks nothing: saving it would store the tip held before
// under a new calibration date.
TEST_F(OstrelMainDialogTest, OnlyAFittedTipAsksToBeSaved)
{
    struct Case { const char* name; bool swung; bool asked; };
    for (const Case c : {Case{"Swung", true, true}, Case{"HeldStill", false, false}}) {
        SCOPED_TRACE(c.name);
        questions.clear();
        answer = false;   // the file stays as it is
        OstrelMainDialog dialog(Options());
        ASSERT_TRUE(dialog.Initialise());
        dialog.Session().Shared().markerCount = 9;   // as Vorn's first frame gives it
        PressCommand(dialog, CalibrationCommand::Origin);
        const int axes[5] = {0, 0, 0, 1, 1};
        const double degrees[5] = {25, -25, 10, 25, -25};
        for (int point = 0; point < 5; ++point) {
            CFrame sample;
            sample.SetFromPoints(c.swung ? SwungAerotip(axes[point], degrees[point]) : SwungAerotip(0, 0));
            for (int i = 0; i < 10; ++i) dialog.Session().Shared().PushFrame(sample);
            dialog.Session().Shared().calibrate.Set();
            // The window's timer shows each pass of the calibration thread.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (dialog.PointCountText() != QString::number(point + 1) && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                dialog.TimerPass();
            }
            ASSERT_EQ(dialog.PointCountText(), QString::number(point + 1));
        }
        PressCommand(dialog, CalibrationCommand::Origin);   // stopped with five points
        EXPECT_TRUE(dialog.Session().IsOriginDone());
        dialog.CloseProbe();
        EXPECT_EQ(questions.size(), c.asked ? 1u : 0u);
        EXPECT_TRUE(messages.empty());
        EXPECT_FALSE(std::filesystem::exists(folder / "0042.probe"));
    }
}

// Vorn on the window's channel, as the worker speaks on it; the window's
// thread runs only while the test processes its events, so that the test
// pauses it where a loaded desktop pauses Ostrel.
class OstrelWithPlayedVorn : public OstrelMainDialogTest {
protected:
    static constexpr auto kDeadline = std::chrono::seconds(20);

    // The LEDs of the probe at stop i: swung about its resting tip, the
    // last of them with the tip slipped 2 mm off it.
    static VectorArray Stop(int i, double slipped = 0.0)
    {
        const int axes[7] = {0, 0, 0, 1, 1, 1, 0};
        const double degrees[7] = {25, -25, 10, 25, -25, 10, 18};
        VectorArray leds = SwungAerotip(axes[i], degrees[i]);
        for (int led = 0; led < leds.GetCount(); ++led) leds(0, led) += slipped;
        return leds;
    }
    // The tip the window's probe fits from exactly these stops, each a point
    // of ten samples taken by a pass of its own (the first, firstSamples).
    static VectorArray TipFittedFrom(const std::vector<VectorArray>& stops,
                                     int firstSamples = CalibrationProcedure::kSamplesPerPoint)
    {
        struct NoVorn : OstrelLinkSink {
            void OnConfirm() override {}
            void OnAbort() override {}
            void OnLinkFailed() override {}
        } sink;
        ProbeCalibrationSession session(sink, "unopened");
        session.CreateProbe(10.0);
        CalibrationProcedure procedure(session.Shared(), session.DialogRecord(), *session.GetProbe(),
                                       session.ProbeLock(), session.Axes());
        session.Shared().markerCount = 9;
        session.DialogRecord().command = CalibrationCommand::Origin;
        session.Shared().RequestReset(session.DialogRecord(), false);
        int samples = firstSamples;
        for (const VectorArray& stop : stops) {
            CFrame sample;
            sample.SetFromPoints(stop);
            for (int i = 0; i < samples; ++i) session.Shared().PushFrame(sample);
            procedure.RunPass();
            samples = CalibrationProcedure::kSamplesPerPoint;
        }
        return session.GetProbe()->GetMarkerLocation();
    }

    void OpenVorn(const OstrelDialogOptions& options)
    {
        vorn = std::make_unique<ZOstrelCommunication>(options.channelBaseName);
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        while (!vorn->Open(false, false)) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void Send(int code) { ASSERT_EQ(vorn->Send(code), 0); }
    // The first samples triggered at a stop (all ten: a point).
    void Samples(const VectorArray& leds, int count = CalibrationProcedure::kSamplesPerPoint)
    {
        vorn->SetGroupFlag(1);
        vorn->SetPoints(leds);
        for (int i = 0; i < count; ++i) Send(SharedMemoryCode::NewData);
    }
    // Vorn's codes are acknowledged as the link thread takes them, one after
    // the other: once the second of two life ticks is acknowledged, the link
    // thread has handled everything before the first.
    void Settle()
    {
        Send(SharedMemoryCode::LifeTick);
        Send(SharedMemoryCode::LifeTick);
    }
    // Runs the window's events and timer until the check holds.
    template <class Check>
    static bool ProcessUntil(Check check)
    {
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        while (!check()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    void RestOn(OstrelMainDialog& dialog, const VectorArray& leds, int pointsAfter)
    {
        Samples(leds);
        ASSERT_TRUE(ProcessUntil([&] { return dialog.PointCountText() == QString::number(pointsAfter); }))
            << pointsAfter;
    }
    void ExpectStoredTip(const VectorArray& kept, const VectorArray& notKept)
    {
        ASSERT_FALSE(kept.IsEqual(notKept, 0.1));   // the case tells them apart
        VectorArray stored;
        ASSERT_EQ(ImportAerotipTip(folder / "0042.probe", 3, stored), 0);
        EXPECT_TRUE(stored.IsEqual(kept, 1e-3));   // the file keeps six digits
    }

    std::unique_ptr<ZOstrelCommunication> vorn;
};

// Ostrel pauses after the seventh stop; meanwhile the user confirms it with
// the probe's button and deletes 0.3 s later. The confirm's action (the
// origin calibration stops) takes every stop confirmed, whenever the
// calibration thread runs; the delete comes after it, and the next press
// saves the seven.
TEST_F(OstrelWithPlayedVorn, DeleteAfterTheConfirmKeepsEveryStopConfirmed)
{
    const OstrelDialogOptions options = Options();
    OstrelMainDialog dialog(options);
    ASSERT_TRUE(dialog.Initialise());
    dialog.show();
    ASSERT_NO_FATAL_FAILURE(OpenVorn(options));
    CalibrationShared& shared = dialog.Session().Shared();
    Send(SharedMemoryCode::Confirm);   // the probe's button: the origin calibration starts
    ASSERT_TRUE(ProcessUntil([&] { return dialog.ActiveCommand() == CalibrationCommand::Origin; }));
    std::vector<VectorArray> stops;
    for (int i = 0; i < 7; ++i) {
        stops.push_back(Stop(i, i == 6 ? 2.0 : 0.0));
        ASSERT_NO_FATAL_FAILURE(RestOn(dialog, stops.back(), i + 1));
    }

    Send(SharedMemoryCode::Confirm);
    Send(SharedMemoryCode::Delete);
    Settle();
    ASSERT_TRUE(shared.WaitForPasses(shared.PassesRequested(), kDeadline));
    // Ostrel goes on: the action, then the delete.
    ASSERT_TRUE(ProcessUntil(
        [&] { return dialog.ActiveCommand() == CalibrationCommand::None && !shared.confirmPending; }));
    Settle();
    ASSERT_TRUE(shared.WaitForPasses(shared.PassesRequested(), kDeadline));
    Send(SharedMemoryCode::Confirm);   // Save
    ASSERT_TRUE(ProcessUntil([&] { return std::filesystem::exists(folder / "0042.probe"); }));
    ExpectStoredTip(TipFittedFrom(stops), TipFittedFrom({stops.begin(), stops.end() - 1}));
    EXPECT_TRUE(messages.empty());
}

// The user slips on a stop and switches Origin off and on in the window
// while its samples reach Ostrel: five came before the clicks. Vorn then
// sends what it sends after a position's first samples: the other five, at
// once or, after a pause of Ostrel, behind its next life tick; or, when the
// user deleted the stop meanwhile, a delete. Then the user rests on five
// stops: the new collection holds those five alone, counted 1 to 5, and the
// saved model is their fit.
struct SwitchedOriginCase {
    const char* name;
    bool lifeTickBefore;   // Vorn's life tick before what follows the clicks
    bool deleted;          // a delete follows the clicks, else the other five
};
void PrintTo(const SwitchedOriginCase& switchedCase, std::ostream* out)
{
    *out << switchedCase.name;
}
class OstrelOriginSwitchedInAPosition : public OstrelWithPlayedVorn,
                                        public testing::WithParamInterface<SwitchedOriginCase> {};

TEST_P(OstrelOriginSwitchedInAPosition, NewCollectionHoldsNoSampleOfAPositionBegunBefore)
{
    const SwitchedOriginCase& c = GetParam();
    const OstrelDialogOptions options = Options();
    OstrelMainDialog dialog(options);
    ASSERT_TRUE(dialog.Initialise());
    ASSERT_NO_FATAL_FAILURE(OpenVorn(options));
    PressCommand(dialog, CalibrationCommand::Origin);
    for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(RestOn(dialog, Stop(i), i + 1));
    const VectorArray slipped = Stop(6, 40.0);
    constexpr int kBefore = 5;
    Samples(slipped, kBefore);

    PressCommand(dialog, CalibrationCommand::Origin);
    PressCommand(dialog, CalibrationCommand::Origin);
    ASSERT_EQ(dialog.ActiveCommand(), CalibrationCommand::Origin);
    if (c.lifeTickBefore) Send(SharedMemoryCode::LifeTick);
    if (c.deleted) {
        Send(SharedMemoryCode::Delete);
    } else {
        Samples(slipped, CalibrationProcedure::kSamplesPerPoint - kBefore);
    }
    std::vector<VectorArray> stops;
    for (int i = 0; i < 5; ++i) {
        stops.push_back(Stop(i));
        ASSERT_NO_FATAL_FAILURE(RestOn(dialog, stops.back(), i + 1));
    }
    std::vector<VectorArray> withSlipped = {slipped};
    withSlipped.insert(withSlipped.end(), stops.begin(), stops.end());
    PressCommand(dialog, OstrelCommand::kSave);
    ExpectStoredTip(TipFittedFrom(stops), TipFittedFrom(withSlipped, CalibrationProcedure::kSamplesPerPoint - kBefore));
    EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Orders, OstrelOriginSwitchedInAPosition,
                         testing::Values(SwitchedOriginCase{"RestRightAfter", false, false},
                                         SwitchedOriginCase{"RestAfterALifeTick", true, false},
                                         SwitchedOriginCase{"Deleted", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The probe's button saves, which fails and says why in a box; the user
// presses the button again while the box is open. That press is dropped:
// no second action follows the box.
TEST_F(OstrelWithPlayedVorn, PressWhileTheBoxIsOpenIsDropped)
{
    OstrelDialogOptions options = Options();
    options.tipNumber = 12;                                       // Save refuses it
    options.toolbarLayout = std::string("\x28\x04\x00\x00", 4);   // the bar holds Save alone
    options.showMessage = [this](const QString& text) {
        messages.push_back(text.toStdString());
        if (messages.size() > 1) return;
        Send(SharedMemoryCode::Confirm);
        Settle();
    };
    OstrelMainDialog dialog(options);
    ASSERT_TRUE(dialog.Initialise());
    dialog.Session().SetOriginDone();   // Save is enabled
    dialog.TimerPass();
    ASSERT_NO_FATAL_FAILURE(OpenVorn(options));
    Send(SharedMemoryCode::Confirm);
    ASSERT_TRUE(ProcessUntil([&] { return !messages.empty() && !dialog.Session().Shared().confirmPending; }));
    Settle();                          // whatever the link thread held went on
    QApplication::processEvents();     // and what it passed to the window ran
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(dialog.Session().Shared().confirmPending);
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
    PressCommand(dialog, CalibrationCommand::Origin);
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

// The boxes of Probe > Import, caught as the user sees them.
TEST_F(OstrelMainDialogTest, ImportTellsItsOutcomeInItsOwnBoxes)
{
    struct Box { std::string title; QMessageBox::Icon icon = QMessageBox::NoIcon; std::string text; };
    struct Case { const char* name; int storedTip; bool readable; std::vector<Box> boxes; };
    const Case cases[] = {
        {"Unreadable", 0, false, {{"Ostrel - error", QMessageBox::Warning, "Failed to import tip number 3!"}}},
        {"WithoutTheTip", 5, true, {}},
        {"WithTheTip", 3, true, {{" ", QMessageBox::Information, "Tip number 3 imported."}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / (std::string(c.name) + ".probe");
        if (c.readable) {
            ZCalibrationRecord record;
            record.SetAgent("bench");
            ASSERT_EQ(SaveAerotipTip(path, c.storedTip, 8.0, VectorArray(9, 1.0), record), 0);
        } else {
            std::ofstream(path) << "not a probe file";
        }
        OstrelMainDialog dialog(Options(std::string(c.name) + ".probe"));
        ASSERT_TRUE(dialog.Initialise());
        std::vector<Box> shown;
        const auto take = [&shown, &c] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown.push_back({box->windowTitle().toStdString(), box->icon(), box->text().toStdString()});
                SaveScreenshot(*box, std::string("ostrel_import_") + c.name);
                box->accept();
            }
        };
        QTimer::singleShot(0, &dialog, take);
        dialog.ImportProbe();
        QApplication::processEvents();   // the look-out goes when no box came
        ASSERT_EQ(shown.size(), c.boxes.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].title, c.boxes[i].title);
            EXPECT_EQ(shown[i].icon, c.boxes[i].icon);
            EXPECT_EQ(shown[i].text, c.boxes[i].text);
        }
        EXPECT_TRUE(messages.empty());
    }
}

std::vector<std::string> g_debugLines;
void KeepDebugLine(const std::string& line)
{
    g_debugLines.push_back(line);
}

// The diameter as the float the window keeps, with one decimal ("%.1f"),
// every digit of a huge one.
TEST_F(OstrelMainDialogTest, StartNamesTheProbeFileTipAndDiameterInTheTrace)
{
    const struct {
        const char* name;
        double diameter;
        const char* shown;
    } cases[] = {
        {"Plain", 6.5, "6.5"},
        {"HalfRoundsToEven", 0.25, "0.2"},
        {"FloatAboveTheDecimal", 0.05, "0.1"},
        {"Negative", -3.35, "-3.3"},
        {"Huge", 1e30, "1000000015047466219876688855040.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZCalibrationRecord record;
        ASSERT_EQ(SaveAerotipTip(folder / "0042.probe", 3, c.diameter, VectorArray(9, 1.0), record), 0);
        g_debugLines.clear();
        const DebugOutputFunction previous = SetDebugOutput(&KeepDebugLine);
        {
            OstrelMainDialog dialog(Options());
            EXPECT_TRUE(dialog.Initialise());
        }
        SetDebugOutput(previous);
        const std::string expected =
            "Ostrel: Archive: " + (folder / "0042.probe") + " - tipNbr: 3 - tipDiameter: " + c.shown + "\n";
        EXPECT_NE(std::find(g_debugLines.begin(), g_debugLines.end(), expected), g_debugLines.end());
    }
}

// What the program writes as it ends, and the boxes naming a file it could
// not write.
TEST_F(OstrelMainDialogTest, FilesNotWrittenAtTheEndAreNamed)
{
    struct Case { const char* name; bool settingsRead; bool settingsFolder; bool languageFolder; std::vector<std::string> shown; };
    const Case cases[] = {
        {"BothWritten", true, false, false, {}},
        {"SettingsNotReadAtTheStart", false, false, false, {"Failed to open the settingsfile\n@s."}},
        {"SettingsNotWritable", true, true, false, {"Failed to open the settingsfile\n@s."}},
        {"LanguageNotWritable", true, false, true, {"Failed to write language settings \nin file @l."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string place = folder / c.name;
        std::filesystem::create_directories(place);
        const OstrelExitFiles files{place + "/Ostrel_settings.xml", c.settingsRead, place + "/language.xml"};
        if (c.settingsFolder) std::filesystem::create_directory(files.settingsPath);
        if (c.languageFolder) std::filesystem::create_directory(files.languagePath);
        OstrelMainDialog dialog(Options());
        std::vector<std::string> shown;
        WriteOstrelFilesAtExit(dialog, files, [&shown](const QString& text) { shown.push_back(text.toStdString()); });
        std::vector<std::string> expected;
        for (std::string text : c.shown) {
            if (const size_t at = text.find("@s"); at != std::string::npos) text.replace(at, 2, files.settingsPath);
            if (const size_t at = text.find("@l"); at != std::string::npos) text.replace(at, 2, files.languagePath);
            expected.push_back(text);
        }
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(std::filesystem::is_regular_file(files.settingsPath), c.settingsRead && !c.settingsFolder);
        EXPECT_EQ(std::filesystem::is_regular_file(files.languagePath), !c.languageFolder);
    }
}

}  // namespace
