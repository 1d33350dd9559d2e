// Dovan's dialog as the companion of Vorn's camera check: the worker's
// calibrate-camera state sends the bar ends from its cycles over the
// shared-memory channel, the probe's button accepts each position, the
// user presses OK in the dialog, Dovan says complete and Vorn keeps the
// results under the camera's serial number.

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "app/gui/testsupport/TestApplication.h"
#include "archive/ZValue.h"
#include "math/Frame.h"
#include "reference/CameraModel.h"
#include "reference_verification/DovanProcedure.h"
#include "reference_verification/ZCameraParamSettings.h"
#include "reference_verification/gui/DovanDialog.h"
#include "reference_verification/testsupport/CameraParamsFile.h"
#include "worker/VornWorkerStateCalibrateCamera.h"
#include "worker/WorkerRegistration.h"
#include "worker/testsupport/CalibrationWorker.h"
#include "worker/testsupport/PlayedCompanion.h"

namespace {

using namespace std::chrono_literals;

const bool kCheckRegistered = (RegisterReferenceVerificationLibrary(), RegisterWorkerLibrary(), true);
constexpr uint32_t kStatusGroup = static_cast<uint32_t>(-3);
constexpr uint32_t kButtonChannel = 2;

struct DovanDialogWithVornCheck : testing::Test, CalibrationWorker {
    DovanDialogWithVornCheck()
    {
        TestApplication();
        for (const char* sub : {"bin", "data", "settings"}) std::filesystem::create_directories(folder / sub);
        std::ofstream(folder / "bin/Dovan") << "#!/bin/sh\n";
        EXPECT_TRUE(WriteTPCFile(folder / "101_left.tpc", FltMatrix(3, 7), kDefaultCameraH, kDefaultCameraTgAlfa0));
        std::ofstream(folder / "settings/ZCameraParams.xml") << kEveryCameraParamsFile;
        SelectCamera("101", "front");
        ProbeRecord probe;
        probe.serialNumber = "A-1";
        probe.probeClass = PROBECLASS_AEROTIP;
        HardwareChange changes = 0;
        worker->GetHardwareConfiguration().SetConnectedAerotipProbes({probe}, changes, appSettings);
        EXPECT_TRUE(worker->GetHardwareConfiguration().SetActiveProbe("A-1", changes, appSettings));
        state = std::make_unique<VornWorkerStateCalibrateCamera>(worker.get());
    }
    ~DovanDialogWithVornCheck() override { state.reset(); }

    // Thirty cycles (or as many as given) of the probe's tip resting on one
    // bar end: the pose at the end and nine LEDs around it.
    void RestOnEnd(const double end[3], int cycles = 30)
    {
        for (int cycle = 0; cycle < cycles; ++cycle) {
            std::vector<ZValue1D> temperatures(8);
            std::vector<ZValue*> statusValues;
            for (size_t i = 0; i < temperatures.size(); ++i) {
                temperatures[i].SetValue(20.0 + static_cast<double>(i));
                statusValues.push_back(&temperatures[i]);
            }
            state->OnCycle(kStatusGroup, statusValues);
            ZValue6D pose;
            pose.SetValue(Frame(Vector(1, 0, 0, 0), Vector(0, 1, 0, 0), Vector(0, 0, 1, 0),
                                Vector(end[0], end[1], end[2], 1)));
            pose.SetStatus(40);
            state->OnCycle(0, {&pose});
            std::vector<ZValue3D> leds(9);
            std::vector<ZValue*> ledValues;
            for (size_t i = 0; i < leds.size(); ++i) {
                const double angle = 0.7 * static_cast<double>(i);
                leds[i].SetValue(Vector(end[0] + 40.0 * std::cos(angle), end[1] + 40.0 * std::sin(angle),
                                        end[2] + 10.0 * static_cast<double>(i % 3) - 10.0, 1));
                leds[i].SetStatus(0);
                ledValues.push_back(&leds[i]);
            }
            state->OnCycle(2, ledValues);
        }
    }

    // Runs the dialog's queued work until the check holds (20 s at most).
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

    DovanDialogOptions Options(const char* test)
    {
        DovanDialogOptions options;
        options.programFolder = folder / "bin";
        options.commandLine.tpcPath = folder / "101_left.tpc";   // as Vorn starts Dovan
        options.commandLine.cameraSerial = 101;
        options.channelBaseName = CompanionChannelName(test);
        options.showMessage = [this](const QString& text) { messages.push_back(text.toStdString()); };
        return options;
    }
    void OpenChannel(const DovanDialogOptions& options)
    {
        ASSERT_EQ(state->BeginCalibration(), 0);
        ASSERT_EQ(state->LocateCamera(), 0);
        state->SetCompanionChannelName(options.channelBaseName);
        ASSERT_EQ(state->LaunchStep(), 0);   // asks the windows for Dovan
        ASSERT_FALSE(ServeLaunch().empty());
        ASSERT_TRUE(ProcessUntil([&] { return state->LaunchStep() == 0 && state->IsCompanionOpen(); }));
    }
    // Vorn's steps with Dovan until it has taken Dovan's answer.
    bool TakeDovansAnswer()
    {
        return ProcessUntil([&] {
            EXPECT_EQ(state->CompanionStep(), 0);
            return state->GetPendingPositions() == 0;
        });
    }

    std::vector<std::string> messages;
    std::unique_ptr<VornWorkerStateCalibrateCamera> state;
};

TEST_F(DovanDialogWithVornCheck, UserConfirmsAndVornKeepsTheResults)
{
    const DovanDialogOptions options = Options("DovanDialogWithVorn");
    DovanDialog dialog(options);
    ASSERT_TRUE(dialog.Initialise());
    dialog.show();
    ASSERT_NO_FATAL_FAILURE(OpenChannel(options));


    // Z, 0.1 mm long, then D1: the "Z-compensation" applies.
    const double d = 750.0 / std::sqrt(3.0);
    const double ends[2][2][3] = {{{0, 0, 2749.95}, {0, 0, 4250.05}}, {{d, -d, 3500.0 + d}, {-d, d, 3500.0 - d}}};
    for (const auto& position : ends) {
        for (const auto& end : position) RestOnEnd(end);
        ASSERT_TRUE(ProcessUntil([&] { return dialog.Procedure().IsPending(); }));
        state->OnFeedbackMessage(kButtonChannel, "1");   // the probe's button accepts it
        ASSERT_TRUE(ProcessUntil([&] { return !dialog.Procedure().IsPending(); }));
    }
    ASSERT_TRUE(dialog.OkButton()->isEnabled());
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.empty());

    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (state->IsCompanionOpen() && std::chrono::steady_clock::now() < deadline) {
        ASSERT_EQ(state->CompanionStep(), 0);
    }
    EXPECT_FALSE(state->IsCompanionOpen());
    ASSERT_EQ(state->Reset(), 0);
    DovanResultList results;
    std::string date;
    double temperatures[3] = {};
    ASSERT_TRUE(ReadDovanResults(folder.Path(), "101", results, date, temperatures));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].name, "Z");
    EXPECT_NEAR(results[0].measuredDistance, 1500.1, 1e-6);
    EXPECT_EQ(results[1].name, "D1");
    FltMatrix model;
    double h = 0.0, tgAlfa0 = 0.0;
    ASSERT_TRUE(ReadTPCParameters(folder / "101_left.tpc", model, h, tgAlfa0));
    EXPECT_NEAR(model(0, 6), dialog.Procedure().Corrections()[0], 1e-9);
}

// The bar moves inside the window of one point: its first end's samples
// after those of a place 100 mm away. Dovan starts the point afresh and
// tells the user why, and answers Vorn, which counted the window as a
// point and would otherwise wait for the user with no point to confirm:
// the user's next rests make the position, of the bar's length.
TEST_F(DovanDialogWithVornCheck, ABarMovedInsideAPointIsToldAndThePositionComes)
{
    const DovanDialogOptions options = Options("DovanBarMoved");
    DovanDialog dialog(options);
    ASSERT_TRUE(dialog.Initialise());
    ASSERT_NO_FATAL_FAILURE(OpenChannel(options));

    const double away[3] = {0, 100, 2749.95};
    const double ends[2][3] = {{0, 0, 2749.95}, {0, 0, 4250.05}};
    RestOnEnd(away, 10);
    RestOnEnd(ends[0], 20);
    ASSERT_TRUE(ProcessUntil([&] { return dialog.Procedure().IsPointRestarted(); }));
    const QTableWidgetItem* told = dialog.CurrentTable()->item(1, 1);
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->text(), "The bar moved:\nthe point starts again");
    ASSERT_TRUE(TakeDovansAnswer());
    RestOnEnd(ends[0]);
    RestOnEnd(ends[1]);
    ASSERT_TRUE(ProcessUntil([&] { return dialog.Procedure().GetRestartCount() == 2; }));
    ASSERT_TRUE(TakeDovansAnswer());
    RestOnEnd(ends[1]);
    ASSERT_TRUE(ProcessUntil([&] { return dialog.Procedure().IsPending(); }));
    EXPECT_NEAR(dialog.Procedure().Current().measuredDistance, 1500.1, 1e-6);
    EXPECT_EQ(dialog.CurrentTable()->item(1, 1)->text(), "Take Point");
    EXPECT_TRUE(messages.empty());
}

}  // namespace
