#include "app/gui/CameraJumpDialog.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/gui/testsupport/TestApplication.h"
#include "app/gui/testsupport/TextFit.h"

#include "app/shell/CameraJumpThread.h"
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

TEST(CameraJumpDialog, ToleranceStepsStopAtTheirEnds)
{
    TestApplication();
    VornThreadInterface hub;
    CameraJumpThread jump(&hub, QuietJumpOptions());
    jump.RunOnce();
    VornGuiDocument document(nullptr);
    NoBoundary boundary;
    CameraJumpDialog dialog(jump, document, boundary);
    std::vector<double> halved;
    for (int i = 0; i < 9; ++i) {
        dialog.StepTolerance(1);
        halved.push_back(dialog.Tolerance());
    }
    EXPECT_EQ(halved, (std::vector<double>{0.5, 0.25, 0.125, 0.0625, 0.03125, 0.015625, 0.0078125, 0.0078125, 0.0078125}));
    while (dialog.Tolerance() < 1.0) dialog.StepTolerance(-1);
    std::vector<double> doubled;
    for (int i = 0; i < 6; ++i) {
        dialog.StepTolerance(-1);
        doubled.push_back(dialog.Tolerance());
    }
    EXPECT_EQ(doubled, (std::vector<double>{2, 4, 8, 16, 16, 16}));
}

TEST(CameraJumpDialog, ReturnHandsTheJumpOverAndStartsMeasuring)
{
    TestApplication();
    TempFolder folder;
    VornThreadInterface hub;
    hub.JumpFile = folder / "cam.jmp";
    CameraJumpThread jump(&hub, QuietJumpOptions());
    jump.RunOnce();
    VornGuiDocument document(nullptr);
    NoBoundary boundary;
    CameraJumpDialog dialog(jump, document, boundary);
    dialog.show();
    dialog.reject();   // Escape behaves as Return
    jump.RunOnce();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(boundary.requests, std::vector<int>{0});
    // The file was written when the dialog was left.
    EXPECT_TRUE(std::ifstream(folder / "cam.jmp").good());
}



// New jump ends the jump calibration and starts it again. In between the
// worker may measure (the installation's auto-start takes the end of the
// interruption as its cue) and push poses into the probe-frame buffer; the
// jump must measure none of them: the points stay as New jump left them.
TEST(CameraJumpDialog, NewJumpTakesNoFrameOfTheMeasurementInBetween)
{
    TestApplication();
    TempFolder folder;
    VornThreadInterface hub;
    std::ofstream(folder / "cam.jmp") << kThreePointsJumpFile;
    hub.JumpFile = folder / "cam.jmp";
    CameraJumpThread jump(&hub, QuietJumpOptions());
    jump.RunOnce();
    VornGuiDocument document(nullptr);
    document.SetReportedState(7);

    // The worker as the requests find it: the end of the interruption lets a
    // measurement start, which gives a pose while the jump thread runs on;
    // the jump calibration then starts again.
    class MeasuringInBetween : public NoBoundary {
    public:
        MeasuringInBetween(CameraJumpThread& jump, VornGuiDocument& document) : m_jump(jump), m_document(document) {}
        void PushRequest(int request) override
        {
            NoBoundary::PushRequest(request);
            if (request == VornAppGuiBoundary::kRequestEndInterruption) {
                m_document.SetReportedState(3);
                CProbeFrame frame;
                frame.Origin = CVector(50.0, 60.0, 70.0);
                VornThreadInterface().PushProbeFrame(frame, true);
                m_jump.RunOnce();
            } else if (request == VornAppGuiBoundary::kRequestCalibrateJump) {
                m_document.SetReportedState(7);
                m_jump.RunOnce();
            }
        }

    private:
        CameraJumpThread& m_jump;
        VornGuiDocument& m_document;
    } boundary(jump, document);

    VornThreadInterface::ClearProbeFrames();
    VornThreadInterface::SetDialogReservation(1);   // as when the application shows the dialog
    CameraJumpDialog dialog(jump, document, boundary);
    dialog.show();
    QApplication::processEvents();
    dialog.NewJumpButton()->click();
    for (int pass = 0; pass < 3; ++pass) jump.RunOnce();

    const CameraJumpThread::View view = jump.GetView();
    EXPECT_EQ(boundary.requests, (std::vector<int>{VornAppGuiBoundary::kRequestEndInterruption,
                                                    VornAppGuiBoundary::kRequestCalibrateJump}));
    EXPECT_TRUE(view.jumpMode);
    ASSERT_EQ(view.points.size(), 3u);
    for (const CameraJump::Point& point : view.points) EXPECT_EQ(point.state, CameraJump::kNotMeasured);
    CProbeFrame left;
    EXPECT_EQ(VornThreadInterface::PopProbeFrame(left), 0);
    EXPECT_EQ(VornThreadInterface::GetDialogReservation(), 1);
    VornThreadInterface::SetDialogReservation(0);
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
