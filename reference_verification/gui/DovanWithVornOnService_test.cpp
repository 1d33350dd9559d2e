// The whole camera check as the user runs it: Vorn's worker, connected to
// the simulated controller service, starts the check of camera 101; Dovan's
// dialog is started with the arguments the worker asked the windows for and
// takes the bar ends from the controller's own cycles over the companion
// channel; the user accepts the position (Next) and presses OK; Dovan writes
// its results and the corrected TPC file and says complete; the worker
// returns to IDLE and keeps the results under the camera's serial number.
//
// Dovan's dialog runs here, on the test's GUI thread, rather than as a
// program of its own: only a user's click on OK writes the results, and a
// separate process cannot be given one. The worker runs on the test's
// thread too, on a clock the test moves (no life tick ever falls due); while
// OK waits for the worker to take Dovan's complete, it runs on a thread of
// its own.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "app_data/CompanionLauncher.h"
#include "app_data/VornAppSettings.h"
#include "app/gui/testsupport/TestApplication.h"
#include "core/testsupport/ThreadErrors.h"
#include "reference/CameraModel.h"
#include "reference_verification/DovanProcedure.h"
#include "reference_verification/DovanSettingsFile.h"
#include "reference_verification/ZCameraParamSettings.h"
#include "reference_verification/gui/DovanDialog.h"
#include "reference_verification/testsupport/CameraParamsFile.h"
#include "settings/DovanSettings.h"
#include "settings/VornSettings.h"
#include "worker/VornWorkerStateCalibrateCamera.h"
#include "worker/WorkerRegistration.h"
#include "worker/testsupport/CalibrationOnService.h"
#include "worker/testsupport/MeasurementScenario.h"
#include "worker/testsupport/PlayedCompanion.h"

namespace {

using namespace std::chrono_literals;

const bool kDovanOnServiceRegistered = (RegisterReferenceVerificationLibrary(), RegisterWorkerLibrary(), true);

// Camera 101 and the handheld probe of the worker's measurement scenario;
// the probe's tip rests thirty cycles on each end of the bar, which stands
// upright in front of the camera ("Z"), 1500.1 mm long. The state sends a
// position's twenty samples out of each thirty cycles from the first cycle
// on, so the two windows of the position fall on the two ends.
const std::string kDovanBarScenario = std::string(measurement_test::kHandheldHardwareText) +
                                      "cycle-period-us 2000\n"
                                      "pose stops cycles 30\n"
                                      "stop 0 0 2749.95\n"
                                      "stop 0 0 4250.05\n";

struct DovanWithVornOnService : testing::Test, CalibrationOnService {
    void SetUp() override
    {
        TestApplication();
        for (const char* sub : {"bin", "data", "settings"}) std::filesystem::create_directories(folder / sub);
        std::ofstream(folder / "bin/Dovan") << "#!/bin/sh\n";   // the windows start the dialog in its place
        std::ofstream(folder / "settings/ZCameraParams.xml") << kEveryCameraParamsFile;
        // One compensation from the upright bar alone, so that one position
        // lets the user press OK.
        DovanSettings settings;
        SetDefaultDovanLists(settings);
        settings.m_compensations = {DovanCompensation("Z-compensation", "Z", "", "1")};
        ASSERT_TRUE(SaveDovanSettings(folder / "settings/Dovan_settings.xml", settings));
        ASSERT_NO_FATAL_FAILURE(Start(kDovanBarScenario.c_str(), [this](VornSettings&, VornAppFileLocations& locations) {
            locations.SetDovanExe(folder / "bin/Dovan");   // its results go to folder/data
            // The camera's model without distortion, which the correction then adds.
            ASSERT_TRUE(WriteTPCFile(folder / "101_1.tpc", FltMatrix(3, 7), kDefaultCameraH, kDefaultCameraTgAlfa0));
        }));
        state = static_cast<VornWorkerStateCalibrateCamera*>(worker->GetState(kWorkerStateCalibrateCamera));
        state->SetCompanionChannelName(channel);
    }

    // Worker cycles, with the dialog's queued work in between, until reached holds.
    [[nodiscard]] bool CycleAndProcessUntil(const std::function<bool()>& reached)
    {
        return CycleUntil([&] {
            QApplication::processEvents();
            return reached();
        });
    }

    const std::string channel = CompanionChannelName("DovanOnService");
    VornWorkerStateCalibrateCamera* state = nullptr;   // the worker's own
};

TEST_F(DovanWithVornOnService, UserAcceptsThePositionAndVornKeepsTheResults)
{
    std::string program, arguments;
    ASSERT_TRUE(CycleUntilLaunchRequest(kWorkerCommandCalibrateCamera, program, arguments)) << ErrorCodeList();
    ASSERT_EQ(program, folder / "bin/Dovan");

    // The windows' part: Dovan starts with the worker's arguments.
    DovanDialogOptions options;
    std::string why;
    ASSERT_TRUE(ParseDovanCommandLine(SplitArgumentText(arguments), options.commandLine, why)) << why;
    EXPECT_EQ(options.commandLine.tpcPath, folder / "101_1.tpc");
    EXPECT_EQ(options.commandLine.cameraSerial, 101);
    options.programFolder = folder / "bin";
    options.channelBaseName = channel;
    std::vector<std::string> messages;
    options.showMessage = [&messages](const QString& text) { messages.push_back(text.toStdString()); };
    DovanDialog dialog(options);
    ASSERT_TRUE(dialog.Initialise());
    dialog.show();

    ASSERT_TRUE(CycleAndProcessUntil([&] { return dialog.Procedure().IsPending(); })) << ErrorCodeList();
    const DovanPositionResult& position = dialog.Procedure().Current();
    EXPECT_EQ(position.name, "Z");
    EXPECT_NEAR(position.measuredDistance, 1500.1, 1e-6);
    EXPECT_EQ(dialog.Procedure().Warning(), DovanPositionWarning::None);

    QTest::mouseClick(dialog.NextButton(), Qt::LeftButton);
    ASSERT_TRUE(dialog.OkButton()->isEnabled());
    // OK waits for the worker to take Dovan's complete: the worker runs on
    // its own meanwhile, and is the test's again after the join.
    std::thread vorn([this] { EXPECT_TRUE(CycleUntilIdle()) << ErrorCodeList(); });
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    vorn.join();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.empty()) << testing::PrintToString(messages);
    EXPECT_TRUE(TakeSpontaneousCodes().empty()) << ErrorCodeList();

    // Kept under the camera's serial number, taken away from Dovan's folder.
    DovanResultList results;
    std::string date;
    double temperatures[3] = {};
    ASSERT_TRUE(ReadDovanResults(folder.Path(), "101", results, date, temperatures));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].name, "Z");
    EXPECT_NEAR(results[0].measuredDistance, 1500.1, 1e-6);
    EXPECT_FALSE(std::filesystem::exists(folder / "data/Dovan_Results.xml"));
    FltMatrix model;
    double h = 0.0, tgAlfa0 = 0.0;
    ASSERT_TRUE(ReadTPCParameters(folder / "101_1.tpc", model, h, tgAlfa0));
    EXPECT_NE(dialog.Procedure().Corrections()[0], 0.0);
    EXPECT_NEAR(model(0, 6), dialog.Procedure().Corrections()[0], 1e-9);
}

}  // namespace
