// The GUI controller as the command processor's default source in front of
// the real worker and the simulated controller service, both pumped on the
// test's thread: what a switch of the dynamic reference on leaves in the
// settings when the start that follows it fails.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/AppShellRegistration.h"
#include "app/shell/PendingErrorMessageQueue.h"
#include "app/shell/VornGuiController.h"
#include "app/shell/VornGuiControllerBoundary.h"
#include "app/shell/testsupport/RecordingMessagePort.h"
#include "app_data/CDynRefConfiguration.h"
#include "command/VornCommandProcessor.h"
#include "command/VornCommandProcessorState.h"
#include "core/Status.h"
#include "core/testsupport/ManualClock.h"
#include "core/testsupport/TempFolder.h"
#include "math/VectorArray.h"
#include "settings/VornSettings.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZImageModeSettings.h"
#include "settings/ZMarkerList.h"
#include "sim/ClientOptions.h"
#include "sim/ControllerService.h"
#include "sim/ControllerServiceScenario.h"
#include "worker/VornWorker.h"
#include "worker/VornWorkerState.h"
#include "worker/testsupport/MeasurementScenario.h"
#include "worker/testsupport/SetupFiles.h"
#include "worker/testsupport/WorkerSurroundings.h"

namespace {

// The measuring camera of the scenario and the name of its reference file.
constexpr const char* kOnServiceCamera = "101";
constexpr const char* kOnServiceReference = "table";

struct OnServiceSwitchCase {
    const char* name;
    bool referenceFile;        // the camera's dynamic-reference file is there
    const char* startError;    // a code the failed start's error names
    bool keptOn;               // DynamicReferenceActive once the error is resumed
};
void PrintTo(const OnServiceSwitchCase& c, std::ostream* os) { *os << c.name; }

class GuiControllerOnServiceTest : public testing::TestWithParam<OnServiceSwitchCase>, protected WorkerSurroundings {
protected:
    void SetUp() override
    {
        RegisterAppShellLibrary();
        vornsim::ControllerServiceScenario scenario;
        std::string error;
        ASSERT_TRUE(vornsim::ControllerServiceScenario::Parse(measurement_test::kScenarioText, scenario, error))
            << error;
        service = std::make_unique<vornsim::ControllerService>(scenario, vornsim::LoopbackServiceSettings());
        ASSERT_TRUE(service->Start(error)) << error;
        measurement_test::WriteMeasurementFiles(folder.Path(), appSettings);
    }

    void TearDown() override
    {
        processor.reset();
        worker.reset();
        VornThreadInterface::ClearProbeFrames();
    }

    // The settings the program starts with: the camera and the probe, and
    // image mode on with 255 LEDs on input 3 at 1 Hz, a set-up too large for
    // one message to the controller; the camera's dynamic reference is off.
    static VornSettings TooLargeSettings()
    {
        VornSettings settings;
        measurement_test::SelectCameraAndProbe(settings);
        ZCameraSpecificSettings camera = *settings.GetCameraSetup()->GetSelectedCamera();
        camera.SetDynReferenceFile(kOnServiceReference);
        camera.SetDynamicReferenceActive(false);
        settings.GetCameraSetup()->SetCameraSpecificSettings(camera);
        ZImageModeSettings& imageMode = *settings.GetImageMode();
        imageMode.SetImageModeActive(true);
        imageMode.SetTriggerType(2);   // by time: the manual trigger stays out of it
        imageMode.SetAllowProbeInImagemode(true);
        imageMode.GetMarkerList()->Clear();
        EXPECT_TRUE(imageMode.GetMarkerList()->Add(3, 255));
        settings.SetMeasurementFrequency(1);
        return settings;
    }

    void WriteReferenceFile()
    {
        CDynRefConfiguration configuration;
        configuration.SetNumberOfMarkersDynRef1(3);
        VectorArray points(3, 1.0);
        for (int j = 0; j < 3; ++j) points(0, j) = 100 + j;
        configuration.SetInitialDynRef(points);
        setup_test::WriteDynRefFile(folder / (std::string(kOnServiceReference) + ".dat"), configuration);
    }

    void MakeProgram(const VornSettings& initial)
    {
        guiBoundary.SetSettings(&initial);
        VornSettingsOperations operations;
        operations.create = [] { return std::make_shared<VornSettings>(); };
        operations.copy = [](VornSettings& to, const VornSettings& from) { to.Copy(from); };
        controller = new VornGuiController(guiBoundary.GetInterfaceForGUIController());
        processor = std::make_unique<VornCommandProcessor>(std::unique_ptr<VornCommandSource>(controller),
                                                           std::vector<std::unique_ptr<VornCommandSource>>{},
                                                           boundary, &appSettings, operations);
        VornWorker::Options options;
        options.link.connection.client = vornsim::ClientOptionsFor(*service);
        options.link.clock = workerClock.Clock();
        options.link.programFolder = folder.Path();
        options.diagnosticsFolder = folder.Path();
        worker = std::make_unique<VornWorker>(2600, "Vorn", "1.0.0.0", &boundary, &threadBoundary, appSettings,
                                              options);
    }

    // Both threads' loops, once each, until the condition holds (false when
    // it does not within a generous deadline).
    bool PumpUntil(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            BestEffort(worker->Go());   // its failures reach the controller as errors
            processor->Go();
        }
        return true;
    }
    bool Idle()
    {
        return PumpUntil([this] {
            return processor->GetCurrentStateId() == INACTIVE && worker->GetCurrentState() == kWorkerStateIdle;
        });
    }
    void Gui(int code) { ASSERT_TRUE(guiBoundary.GetGuiCommandQueue().PushBack(code)); }

    static bool ReferenceActive(VornSettings& settings)
    {
        return settings.GetCameraSetup()->GetCameraSpecificSettingsBySerialNumber(kOnServiceCamera)
            ->GetDynamicReferenceActive();
    }

    TempFolder folder;
    ManualClock workerClock;
    RecordingMessagePort window;
    VornGuiControllerBoundary guiBoundary{&window};
    std::unique_ptr<vornsim::ControllerService> service;
    VornGuiController* controller = nullptr;   // owned by the processor
    std::unique_ptr<VornCommandProcessor> processor;
    std::unique_ptr<VornWorker> worker;
};

// The user switches the reference on while nothing is measured; the change
// takes and the start that follows it fails. Only a start that failed on the
// reference itself takes the switch back once the user has resumed the
// error; one that the controller refused as too large keeps it, in the
// current settings and in those the program stores.
TEST_P(GuiControllerOnServiceTest, TakesTheSwitchBackOnlyWhenTheReferenceFailed)
{
    const OnServiceSwitchCase& c = GetParam();
    if (c.referenceFile) WriteReferenceFile();
    MakeProgram(TooLargeSettings());
    ASSERT_TRUE(Idle()) << "state " << processor->GetCurrentStateId();

    Gui(GUICMD_TOGGLEDYNAMICREFERENCE);
    PendingErrorMessageQueue& shown = *guiBoundary.GetPendingErrorMessages();
    ASSERT_TRUE(PumpUntil([&] { return processor->GetCurrentStateId() == ERROR && shown.GetCount() > 0; }))
        << "state " << processor->GetCurrentStateId();
    EXPECT_NE(shown.GetFront().find(c.startError), std::string::npos) << shown.GetFront();

    // The user closes the error's box; a switch to take back is taken back
    // by the next pass after the processor has left ERROR.
    Gui(GUICMD_RESUME);
    ASSERT_TRUE(Idle()) << "state " << processor->GetCurrentStateId();
    processor->Go();
    ASSERT_TRUE(Idle()) << "state " << processor->GetCurrentStateId();

    VornSettings current;
    processor->GetCurrentSettings(current);
    EXPECT_EQ(ReferenceActive(current), c.keptOn);
    VornSettings stored;
    guiBoundary.GetSettings(&stored);   // what the program saves
    EXPECT_EQ(ReferenceActive(stored), c.keptOn);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, GuiControllerOnServiceTest,
    testing::Values(OnServiceSwitchCase{"SetUpTooLargeAfterASwitchThatTook", true, "134427", true},
                    OnServiceSwitchCase{"ReferenceFileMissing", false, "96925", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
