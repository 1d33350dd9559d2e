#include "app/gui/CameraJumpDialog.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/gui/testsupport/TestApplication.h"
#include "app/gui/testsupport/UserInput.h"
#include "app/gui/testsupport/TextFit.h"

#include "app/shell/CameraJumpThread.h"
#include "app_data/testsupport/VornThreadInterfaceTestAccess.h"
#include "app/shell/VornAppGuiBoundary.h"
#include "core/testsupport/ManualClock.h"
#include "core/testsupport/TempFolder.h"
#include "worker/VornGuiDocument.h"

namespace {

class NoBoundary : public VornAppGuiBoundary {
public:
    void PushRequest(int request) override { requests.push_back(request); }
    void SetSettings(const VornSettings&) override {}
    void GetSettings(VornSettings&) override {}
    void SetSelectedCameraSerial(const std::string&) override {}
    void PostProbeMonitorAnswer(int) override {}
    void PostProtocolRestarterAnswer(int) override {}
    void PostDynRefFileAnswer(int) override {}
    void PushPendingErrorMessage(const std::string&) override {}
    bool TakePendingErrorMessage(std::string&) override { return false; }
    VornGuiControllerBoundaryForCommandSide* ForCommandSide() override { return nullptr; }
    std::vector<int> requests;
};

// The jump thread's options for a test: no wait for the worker, no output.
CameraJumpThread::Options QuietJumpOptions()
{
    CameraJumpThread::Options options;
    options.publishTimeoutMs = 0;
    options.debugOutput = [](const std::string&) {};
    return options;
}

// Three nominal points in a jump file.
constexpr const char* kThreePointsJumpFile =
    "[]\n[1.000000 0.000000 0.000000 0 ,\n2.000000 0.000000 0.000000 0 ,\n0.000000 3.000000 0.000000 0 ]\n\n"
    "[a,\nb,\nc]\n\n";

// The dialog over the jump thread of the file "cam.jmp" in a temporary
// folder, written with the text given (none: no file yet), after the
// thread's first pass.
struct JumpDialogBench {
    explicit JumpDialogBench(const char* file)
    {
        TestApplication();
        hub.JumpFile = folder / "cam.jmp";
        if (file != nullptr) std::ofstream(hub.JumpFile) << file;
        jump.RunOnce();
        dialog = std::make_unique<CameraJumpDialog>(jump, document, boundary);
    }
    TempFolder folder;
    VornThreadInterface hub;
    CameraJumpThread jump{&hub, QuietJumpOptions()};
    VornGuiDocument document{nullptr};
    NoBoundary boundary;
    std::unique_ptr<CameraJumpDialog> dialog;
};

struct ButtonCase {
    const char* name;
    const char* file;
    bool newJumpMode;
    bool newJump, restart, remove, mark, edit;
};

TEST(CameraJumpDialog, ButtonsFollowThePointsAndTheJumpMode)
{
    TestApplication();
    const ButtonCase cases[] = {
        {"no points", "", false, false, false, false, false, false},
        {"two points", "[]\n[1.000000 0.000000 0.000000 0 ,\n2.000000 0.000000 0.000000 0 ]\n\n[a,\nb]\n\n", false,
         false, true, true, true, true},
        {"three points", kThreePointsJumpFile, false, true, true, true, true, true},
        {"jump mode", kThreePointsJumpFile, true, false, true, false, true, true},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        VornThreadInterface hub;
        if (*c.file != '\0') {
            std::ofstream(folder / "cam.jmp") << c.file;
            hub.JumpFile = folder / "cam.jmp";
        }
        ManualClock clock;
        CameraJumpThread::Options options = QuietJumpOptions();
        options.clock = clock.Clock();
        CameraJumpThread jump(&hub, options);
        jump.RunOnce();
        if (c.newJumpMode) {
            jump.NewJump();
            jump.RunOnce();
        }
        VornGuiDocument document(nullptr);
        NoBoundary boundary;
        CameraJumpDialog dialog(jump, document, boundary);
        SaveScreenshot(dialog, std::string("camera-jump ") + c.name);
        dialog.show();
        QApplication::processEvents();
        EXPECT_EQ(CutTexts(dialog), std::vector<std::string>{});
        dialog.hide();
        EXPECT_EQ(dialog.NewJumpButton()->isEnabled(), c.newJump);
        EXPECT_EQ(dialog.RestartButton()->isEnabled(), c.restart);
        EXPECT_EQ(dialog.DeleteButton()->isEnabled(), c.remove);
        EXPECT_EQ(dialog.MarkButton()->isEnabled(), c.mark);
        EXPECT_EQ(dialog.EditButton()->isEnabled(), c.edit);
    }
}

// Each point shows its state as a picture of 20 by 20 pixels: measured a
// green disc, disabled a grey ring struck through, not measured a blue ring
// white inside.
TEST(CameraJumpDialog, EachPointShowsItsStatePicture)
{
    JumpDialogBench bench("[]\n[1 0 0 1 ,\n2 0 0 2 ,\n0 3 0 0 ]\n\n[measured,\ndisabled,\nopen]\n\n");
    CameraJumpDialog& dialog = *bench.dialog;
    dialog.show();
    QApplication::processEvents();
    SaveScreenshot(dialog, "camera-jump point states");
    EXPECT_EQ(CutTexts(dialog), std::vector<std::string>{});

    QTreeWidget* list = dialog.List();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->iconSize(), QSize(20, 20));
    const auto picture = [list](int row) { return list->topLevelItem(row)->icon(0).pixmap(20, 20).toImage(); };
    const QImage measured = picture(0);
    const QImage disabled = picture(1);
    const QImage open = picture(2);
    ASSERT_EQ(measured.size(), QSize(20, 20));
    // Below the tick, inside the disc.
    const QColor green = measured.pixelColor(10, 16);
    EXPECT_TRUE(green.green() > 120 && green.red() < 60 && green.blue() < 60) << green.name().toStdString();
    // The stroke through the middle.
    const QColor grey = disabled.pixelColor(10, 10);
    EXPECT_GT(grey.alpha(), 200);
    EXPECT_TRUE(std::abs(grey.red() - grey.green()) < 16 && std::abs(grey.green() - grey.blue()) < 16 &&
                grey.red() > 90 && grey.red() < 170)
        << grey.name().toStdString();
    // A ring: white in the middle, blue on the ring.
    const QColor inside = open.pixelColor(10, 10);
    EXPECT_TRUE(inside.alpha() == 255 && inside.red() > 240 && inside.green() > 240 && inside.blue() > 240)
        << inside.name().toStdString();
    const QColor blue = open.pixelColor(16, 10);
    EXPECT_TRUE(blue.alpha() > 150 && blue.blue() > blue.red() + 60) << blue.name().toStdString();
    dialog.hide();
}

TEST(CameraJumpDialog, ToleranceStepsStopAtTheirEnds)
{
    TestApplication();
    VornThreadInterface hub;
    CameraJumpThread jump(&hub, QuietJumpOptions());
    jump.RunOnce();
    VornGuiDocument document(nullptr);
    NoBoundary boundary;
    CameraJumpDialog dialog(jump, document, boundary);
    dialog.show();
    // The up-down control's arrows, named by their tooltips.
    QToolButton* wider = nullptr;
    QToolButton* narrower = nullptr;
    for (QToolButton* arrow : dialog.findChildren<QToolButton*>()) {
        if (arrow->toolTip() == "Double the tolerance") wider = arrow;
        if (arrow->toolTip() == "Halve the tolerance") narrower = arrow;
    }
    ASSERT_NE(wider, nullptr);
    ASSERT_NE(narrower, nullptr);
    std::vector<double> halved;
    for (int i = 0; i < 9; ++i) {
        ClickButton(*narrower);
        halved.push_back(dialog.Tolerance());
    }
    EXPECT_EQ(halved, (std::vector<double>{0.5, 0.25, 0.125, 0.0625, 0.03125, 0.015625, 0.0078125, 0.0078125, 0.0078125}));
    for (int i = 0; i < 7; ++i) ClickButton(*wider);
    ASSERT_EQ(dialog.Tolerance(), 1.0);
    std::vector<double> doubled;
    for (int i = 0; i < 6; ++i) {
        ClickButton(*wider);
        doubled.push_back(dialog.Tolerance());
    }
    EXPECT_EQ(doubled, (std::vector<double>{2, 4, 8, 16, 16, 16}));
    dialog.hide();
}

TEST(CameraJumpDialog, ReturnHandsTheJumpOverAndStartsMeasuring)
{
    JumpDialogBench bench(nullptr);
    bench.dialog->show();
    QTest::keyClick(bench.dialog.get(), Qt::Key_Escape);   // Escape behaves as Return
    bench.jump.RunOnce();
    EXPECT_FALSE(bench.dialog->isVisible());
    EXPECT_EQ(bench.boundary.requests, std::vector<int>{0});
    // The file was written when the dialog was left.
    EXPECT_TRUE(std::ifstream(bench.folder / "cam.jmp").good());
}


// The worker as the dialog's requests find it: the end of the interruption
// lets a measurement start (the installation's auto-start takes it as its
// cue), whose poses reach the probe-frame buffer (inBetween); the jump
// calibration then starts again. afterRequest runs after each request.
class MeasuringInBetween : public NoBoundary {
public:
    MeasuringInBetween(VornGuiDocument& document, std::function<void()> inBetween,
                       std::function<void()> afterRequest = {})
        : m_document(document), m_inBetween(std::move(inBetween)), m_afterRequest(std::move(afterRequest))
    {
    }
    void PushRequest(int request) override
    {
        NoBoundary::PushRequest(request);
        if (request == VornAppGuiBoundary::kRequestEndInterruption) {
            m_document.SetReportedState(3);
            m_inBetween();
        } else if (request == VornAppGuiBoundary::kRequestCalibrateJump) {
            m_document.SetReportedState(7);
        }
        if (m_afterRequest) m_afterRequest();
    }

private:
    VornGuiDocument& m_document;
    std::function<void()> m_inBetween;
    std::function<void()> m_afterRequest;
};

// New jump ends the jump calibration and starts it again; the jump must
// measure none of the poses of the measurement in between: the points stay
// as New jump left them.
void ExpectNewJumpLeftThePointsUnmeasured(const CameraJumpThread& jump, const std::vector<int>& requests)
{
    const CameraJumpThread::View view = jump.GetView();
    EXPECT_EQ(requests, (std::vector<int>{VornAppGuiBoundary::kRequestEndInterruption,
                                          VornAppGuiBoundary::kRequestCalibrateJump}));
    EXPECT_TRUE(view.jumpMode);
    ASSERT_EQ(view.points.size(), 3u);
    for (const CameraJump::Point& point : view.points) EXPECT_EQ(point.state, CameraJump::kNotMeasured);
    CProbeFrame left;
    EXPECT_EQ(VornThreadInterface::PopProbeFrame(left), 0);
    EXPECT_EQ(VornThreadInterface::GetDialogReservation(), 1);
}

// Three points of the camera's jump file; the worker in the jump calibration.
struct NewJumpInBetween : testing::Test {
    NewJumpInBetween()
    {
        TestApplication();
        std::ofstream(folder / "cam.jmp") << kThreePointsJumpFile;
        hub.JumpFile = folder / "cam.jmp";
        document.SetReportedState(7);
    }
    TempFolder folder;
    VornThreadInterface hub;
    VornGuiDocument document{nullptr};
};

TEST_F(NewJumpInBetween, NewJumpTakesNoFrameOfTheMeasurementInBetween)
{
    CameraJumpThread jump(&hub, QuietJumpOptions());
    jump.RunOnce();
    // The measurement gives a pose while the jump thread runs on.
    MeasuringInBetween boundary(
        document,
        [] {
            CProbeFrame frame;
            frame.Origin = CVector(50.0, 60.0, 70.0);
            VornThreadInterface().PushProbeFrame(frame, true);
        },
        [&jump] { jump.RunOnce(); });

    VornThreadInterface::ReserveProbeFramesForDialog();   // as when the application shows the dialog
    CameraJumpDialog dialog(jump, document, boundary);
    dialog.show();
    QApplication::processEvents();
    ClickButton(*dialog.NewJumpButton());
    for (int pass = 0; pass < 3; ++pass) jump.RunOnce();

    ExpectNewJumpLeftThePointsUnmeasured(jump, boundary.requests);
    VornThreadInterface::SetDialogReservation(0);
    dialog.hide();
}

// The same with the jump thread on its own thread, looking for frames every
// millisecond, and a measurement that fills the buffer in between: while the
// buffer is emptied and given back to the dialog, the thread never finds one
// of those poses to take.
TEST_F(NewJumpInBetween, NewJumpTakesNoFrameOfTheMeasurementInBetweenWhileTheThreadRuns)
{
    CameraJumpThread::Options options = QuietJumpOptions();
    options.fileCheckPeriod = std::chrono::milliseconds(1);
    CameraJumpThread jump(&hub, options);
    MeasuringInBetween boundary(document, [] {
        VornThreadInterface worker;
        CProbeFrame frame;
        for (size_t i = 0; i < VornThreadInterfaceTestAccess::GetProbeFrameCapacity(); ++i) {
            frame.Origin = CVector(50.0 + static_cast<double>(i), 60.0, 70.0);
            worker.PushProbeFrame(frame, true);
        }
    });

    VornThreadInterface::ReserveProbeFramesForDialog();
    ASSERT_EQ(jump.Start(), 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto waitFor = [&](const std::function<bool(const CameraJumpThread::View&)>& reached) {
        while (!reached(jump.GetView()) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    waitFor([](const CameraJumpThread::View& view) { return view.points.size() == 3; });
    CameraJumpDialog dialog(jump, document, boundary);
    dialog.show();
    QApplication::processEvents();
    ClickButton(*dialog.NewJumpButton());
    // Anything the thread took it took before it carried New jump or in the same pass.
    waitFor([](const CameraJumpThread::View& view) { return view.jumpMode; });
    ASSERT_TRUE(jump.Quit(30000));

    ExpectNewJumpLeftThePointsUnmeasured(jump, boundary.requests);
    VornThreadInterface::SetDialogReservation(0);
    VornThreadInterface::ClearProbeFrames();
    dialog.hide();
}

// A clock that moves on by the step each time it is read.
Clock CameraJumpSteppingClock(Clock::Duration step)
{
    auto now = std::make_shared<Clock::TimePoint>(std::chrono::hours(1));
    Clock clock;
    clock.now = [now, step] { return *now += step; };
    return clock;
}

// A jump without points, its document and a boundary that keeps the requests.
struct CameraJumpWaitBench {
    CameraJumpWaitBench() { TestApplication(); }
    VornThreadInterface hub;
    CameraJumpThread jump{&hub, QuietJumpOptions()};
    VornGuiDocument document{nullptr};
    NoBoundary boundary;
};

TEST(CameraJumpDialog, WaitEndsWhenTheWorkerReportsTheState)
{
    CameraJumpWaitBench bench;
    // A second on every look at the clock: a wait that missed the worker's
    // state would give up after ten looks, not return true.
    CameraJumpDialog dialog(bench.jump, bench.document, bench.boundary,
                            CameraJumpSteppingClock(std::chrono::seconds(1)));
    std::thread worker;
    // The worker's thread reports the state once the wait has begun.
    QTimer::singleShot(0, &dialog, [&] { worker = std::thread([&] { bench.document.SetReportedState(7); }); });

    EXPECT_TRUE(dialog.WaitForState([](int state) { return state == 7; }));
    worker.join();
}

TEST(CameraJumpDialog, WaitGivesUpOnTheClock)
{
    CameraJumpWaitBench bench;
    CameraJumpDialog dialog(bench.jump, bench.document, bench.boundary,
                            CameraJumpSteppingClock(std::chrono::milliseconds(CameraJumpDialog::kWorkerWaitMs)));

    EXPECT_FALSE(dialog.WaitForState([](int state) { return state == 7; }));
}

}  // namespace
