// Ostrel's window as the companion of Vorn's Aerotip calibration: the
// worker's calibrate-Aerotip state sends the probe's nine LEDs from its
// cycles over the shared-memory channel, ten frames per position; the
// window calibrates the tip, the probe's button ends the origin calibration,
// the user closes the window and saves, Ostrel says complete and Vorn goes
// back to IDLE with the new tip in the probe file.

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include <QApplication>
#include <gtest/gtest.h>

#include "app/gui/testsupport/TestApplication.h"
#include "archive/ZValue.h"
#include "math/VectorArray.h"
#include "probe_calibration/AerotipProbeFile.h"
#include "probe_calibration/ProbeCalibrationRegistration.h"
#include "probe_calibration/gui/OstrelMainDialog.h"
#include "worker/VornWorkerStateCalibrateAerotip.h"
#include "worker/WorkerRegistration.h"
#include "worker/testsupport/CalibrationWorker.h"
#include "worker/testsupport/PlayedCompanion.h"

namespace {

using namespace std::chrono_literals;

const bool kAerotipTestRegistered = (RegisterProbeCalibrationLibrary(), RegisterWorkerLibrary(), true);
constexpr uint32_t kLedGroup = 2;
constexpr uint32_t kButtonChannel = 2;

struct OstrelWithVornAerotip : testing::Test, CalibrationWorker {
    OstrelWithVornAerotip()
    {
        TestApplication();
        std::ofstream(folder / "Ostrel") << "#!/bin/sh\n";
        ProbeRecord probe;
        probe.serialNumber = "A-1";
        probe.tipNumber = 3;
        probe.probeClass = PROBECLASS_AEROTIP;
        HardwareChange changes = 0;
        worker->GetHardwareConfiguration().SetConnectedAerotipProbes({probe}, changes, appSettings);
        EXPECT_TRUE(worker->GetHardwareConfiguration().SetActiveProbe("A-1", changes, appSettings));
        state = std::make_unique<VornWorkerStateCalibrateAerotip>(worker.get());
    }
    ~OstrelWithVornAerotip() override { state.reset(); }

    // Fifteen cycles of the probe turned by degrees about the camera's x
    // (axis 0) or y (axis 1), its tip resting at (0, 50, 1800). The probe's
    // first LED sits 250 mm from the tip, three LEDs stand out of the plane
    // of the nominal model.
    void Position(int axis, double degrees)
    {
        static constexpr double kLeds[9][3] = {{0, 0, 250}, {-56, 0, 16}, {56, 0, 16}, {8, 6, 263}, {-75, 0, 16},
                                               {65, 3, 0},  {-8, -6, 263}, {-65, 0, 0}, {75, 0, 16}};
        const double c = std::cos(degrees * M_PI / 180.0), s = std::sin(degrees * M_PI / 180.0);
        for (int cycle = 0; cycle < 15; ++cycle) {
            std::vector<ZValue3D> leds(9);
            std::vector<ZValue*> values;
            for (size_t i = 0; i < leds.size(); ++i) {
                const double x = kLeds[i][0], y = kLeds[i][1], z = kLeds[i][2];
                const double turned[3] = {axis == 0 ? x : c * x + s * z, axis == 0 ? c * y - s * z : y,
                                          axis == 0 ? s * y + c * z : -s * x + c * z};
                leds[i].SetValue(Vector(turned[0], 50.0 + turned[1], 1800.0 + turned[2], 1));
                leds[i].SetStatus(40);
                values.push_back(&leds[i]);
            }
            state->OnCycle(kLedGroup, values);
        }
    }

    // Runs the window's queued work and timer until the check holds (20 s at most).
    template <class Check>
    static bool ProcessUntil(Check check)
    {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!check()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            QApplication::processEvents();
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    // Ostrel's start as Vorn makes it (tip 3 of A-1.probe) on a channel of
    // the test's own, its messages and questions kept.
    OstrelDialogOptions Options()
    {
        OstrelDialogOptions options;
        options.probePath = folder / "A-1.probe";
        options.tipNumber = 3;
        options.channelBaseName = channel;
        options.showMessage = [this](const QString& text) { messages.push_back(text.toStdString()); };
        options.askYesNo = [this](const QString&) { return ++questions > 0; };
        return options;
    }

    // Vorn's side opens the channel of the window that runs already, once
    // the windows have served the launch.
    void OpenLink()
    {
        state->SetCompanionChannelName(channel);
        state->BeginLaunch();
        ASSERT_EQ(state->LaunchStep(), 0);   // asks the windows for Ostrel
        ASSERT_FALSE(ServeLaunch().empty());
        int launched = 0;
        ASSERT_TRUE(ProcessUntil([&] {
            launched = state->LaunchStep();
            return launched != 0 || state->IsCompanionActive();
        }));
        ASSERT_EQ(launched, 0) << TakeResultCodes().size();
    }

    // One step of Vorn's calibration with its life tick due: the time since
    // the last tick is longer than its period.
    void StepWithLifeTick()
    {
        clock.Advance(std::chrono::seconds(3));
        state->CompanionStep();
    }

    const std::string channel = CompanionChannelName("OstrelWithVorn");
    std::unique_ptr<VornWorkerStateCalibrateAerotip> state;
    std::vector<std::string> messages;
    int questions = 0;
};

TEST_F(OstrelWithVornAerotip, CalibratedTipEndsInProbeFile)
{
    OstrelMainDialog dialog(Options());
    ASSERT_TRUE(dialog.Initialise());
    dialog.ProbeButton();   // the start runs it once: the origin calibration begins
    ASSERT_EQ(dialog.ActiveCommand(), CalibrationCommand::Origin);
    ASSERT_NO_FATAL_FAILURE(OpenLink());

    const int axes[5] = {0, 0, 0, 1, 1};
    const double degrees[5] = {25, -25, 10, 25, -25};
    for (int position = 0; position < 5; ++position) {
        Position(axes[position], degrees[position]);
        const QString points = QString::number(position + 1);
        ASSERT_TRUE(ProcessUntil([&] { return dialog.PointCountText() == points; })) << position;
    }
    EXPECT_EQ(dialog.GaugeText(2), "0.00 mm");   // the spread

    state->OnFeedbackMessage(kButtonChannel, "3");   // the probe's button: Ostrel's probe button
    ASSERT_TRUE(ProcessUntil([&] { return dialog.ActiveCommand() == CalibrationCommand::None; }));

    // Vorn keeps stepping while the user closes the window.
    std::thread vorn([this] {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (state->IsCompanionActive() && std::chrono::steady_clock::now() < deadline) state->CompanionStep();
    });
    dialog.close();
    vorn.join();
    EXPECT_FALSE(state->IsCompanionActive());
    EXPECT_EQ(worker->TakePendingStateChanges(), std::deque<uint32_t>{kWorkerStateIdle});
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(messages.empty());

    VectorArray stored;
    ASSERT_EQ(ImportAerotipTip(folder / "A-1.probe", 3, stored), 0);
    ASSERT_EQ(stored.GetCount(), 9);
    EXPECT_NEAR(std::hypot(stored(0, 0), stored(1, 0), stored(2, 0)), 250.0, 1e-3);
}

// The user closes Ostrel while Vorn's life tick falls due at every step:
// Ostrel's complete ends the calibration, and Vorn shows no error for it.
TEST_F(OstrelWithVornAerotip, ClosingAcrossTheLifeTickEndsWithoutError)
{
    OstrelMainDialog dialog(Options());
    ASSERT_TRUE(dialog.Initialise());
    ASSERT_NO_FATAL_FAILURE(OpenLink());
    std::atomic<int> ticks{0};
    std::thread vorn([&] {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (state->IsCompanionActive() && std::chrono::steady_clock::now() < deadline) {
            StepWithLifeTick();
            ++ticks;
        }
    });
    // Closing waits for the link thread, which says complete as it ends.
    ASSERT_TRUE(ProcessUntil([&] { return ticks > 2; }));
    dialog.close();
    vorn.join();
    EXPECT_FALSE(state->IsCompanionActive());
    EXPECT_EQ(worker->TakePendingStateChanges(), std::deque<uint32_t>{kWorkerStateIdle});
    EXPECT_TRUE(TakeResultCodes().empty());
    EXPECT_TRUE(messages.empty());
}

// The probe's button runs Ostrel's Save, which cannot store tip 12 and
// shows why in a box. While the box stays open the window's events run (as
// a modal box runs them), the user presses the probe's button again and
// Vorn's life tick falls due three times: Ostrel answers each, the press
// does not run a second action inside the box, and the calibration goes on.
TEST_F(OstrelWithVornAerotip, ABoxOfTheProbeButtonLeavesTheLinkAnswering)
{
    OstrelDialogOptions options = Options();
    options.tipNumber = 12;                                  // Save refuses it
    options.toolbarLayout = std::string("\x28\x04\x00\x00", 4);   // the bar holds Save alone
    std::vector<int> codesWhileOpen;
    options.showMessage = [&](const QString& text) {
        messages.push_back(text.toStdString());
        if (messages.size() > 1) return;   // a box inside the box: checked below
        state->OnFeedbackMessage(kButtonChannel, "3");
        for (int tick = 0; tick < 3; ++tick) {
            StepWithLifeTick();
            QApplication::processEvents();
        }
        codesWhileOpen = TakeResultCodes();
    };
    OstrelMainDialog dialog(options);
    ASSERT_TRUE(dialog.Initialise());
    dialog.Session().SetOriginDone();   // Save is enabled
    dialog.TimerPass();
    ASSERT_NO_FATAL_FAILURE(OpenLink());

    state->OnFeedbackMessage(kButtonChannel, "3");   // the probe's button
    ASSERT_TRUE(ProcessUntil([&] { return !messages.empty(); }));
    EXPECT_NE(messages[0].find("The probe was not saved"), std::string::npos) << messages[0];
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(codesWhileOpen.empty()) << testing::PrintToString(codesWhileOpen);
    EXPECT_TRUE(state->IsCompanionActive());
    StepWithLifeTick();   // and after it closed
    EXPECT_TRUE(state->IsCompanionActive());
    EXPECT_TRUE(TakeResultCodes().empty());
    EXPECT_TRUE(worker->TakePendingStateChanges().empty());
}

}  // namespace
