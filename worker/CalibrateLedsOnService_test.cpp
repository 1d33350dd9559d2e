// The dynamic reference's initialisation against the simulated controller
// service: the worker's set-up asks the service for the reference's eight
// LEDs, the service measures them where the scenario puts them, and the
// state counts the sightings of the service's own cycles. The rules (how
// many sightings, which LEDs are named) are proven cycle by cycle beside the
// state (CalibrateLedsTest); here the cycles come over the controller link.
// The worker's clock is the test's: the five-second wait before collecting
// passes when the test says so, and the thirty-second limit never.

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_data/CDynRefConfiguration.h"
#include "app_data/VornAppSettings.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/ThreadErrors.h"
#include "settings/VornSettings.h"
#include "settings/ZCameraSetup.h"
#include "worker/VornWorkerStateCalibrateLeds.h"
#include "worker/testsupport/CalibrationOnService.h"
#include "worker/testsupport/SetupFiles.h"

namespace {

using namespace std::chrono_literals;

// The reference's LEDs in the scenario; the probe stands still at
// (0, 0, 1500) without turning, so LED i is seen at its position plus that.
constexpr double kReferenceLeds[8][3] = {{10, 20, 30}, {-10, 20, 30}, {40, -20, 0}, {0, 0, 50},
                                         {-30, -30, 10}, {25, 5, -15}, {5, 60, 20}, {-50, 10, 0}};

// A scenario whose LEDs listed in hidden (numbered from 1) are never seen.
std::string LedScenario(const std::vector<int>& hidden)
{
    std::string text =
        "controller C1 127.0.0.1\n"
        "camera 101 name Left\n"
        "probe 4711 Aerotip 3 8 0 1 127.0.0.1\n";
    for (int led = 0; led < 8; ++led) {
        text += "marker";
        for (const double axis : kReferenceLeds[led]) {
            text += ' ';
            text += std::to_string(static_cast<int>(axis));
        }
        if (std::find(hidden.begin(), hidden.end(), led + 1) != hidden.end()) text += " status 80";
        text += "\n";
    }
    return text + "cycle-period-us 1000\npose fixed 0 0 1500\n";
}

struct CalibrateLedsOnServiceTest : testing::Test, CalibrationOnService {
    void StartWith(const std::vector<int>& hidden)
    {
        CDynRefConfiguration configuration;
        configuration.SetNumberOfMarkersDynRef1(8);
        ASSERT_NO_FATAL_FAILURE(setup_test::WriteDynRefFile(folder / "front.dat", configuration));
        m_scenario = LedScenario(hidden);
        ASSERT_NO_FATAL_FAILURE(Start(m_scenario.c_str(), [](VornSettings& settings, VornAppFileLocations&) {
            ZCameraSpecificSettings* camera = settings.GetCameraSetup()->GetCameraSpecificSettingsBySerialNumber("101");
            camera->SetDynReferenceFile("front");
            camera->SetDynamicReferenceActive(true);
            settings.SetMeasurementFrequency(40);
        }));
        ASSERT_TRUE(boundary.GetCommandQueue().PushBack({1, kWorkerCommandCalibrateLeds}));
        // The measurement runs and the state waits before it collects.
        ASSERT_TRUE(CycleUntil([&] {
            return worker->GetCurrentState() == kWorkerStateCalibrateLeds &&
                   worker->GetState(kWorkerStateCalibrateLeds)->IsInTargetSubState();
        })) << ErrorCodeList();
        clock.Advance(5000ms);
        ASSERT_EQ(worker->Go(), 0) << ErrorCodeList();   // the wait is over: collecting starts
    }

    CDynRefConfiguration ReadDynRefFile() { return setup_test::ReadDynRefFile(folder / "front.dat"); }

private:
    std::string m_scenario;
};

// 8 LEDs at 40 Hz: once each was seen in 800 of the service's cycles, the
// file holds their means and the worker is back in IDLE without an error.
TEST_F(CalibrateLedsOnServiceTest, WritesTheMeansOfTheServicesCycles)
{
    ASSERT_NO_FATAL_FAILURE(StartWith({}));
    ASSERT_TRUE(CycleUntilIdle()) << ErrorCodeList();
    EXPECT_TRUE(TakeSpontaneousCodes().empty());
    const CDynRefConfiguration written = ReadDynRefFile();
    ASSERT_TRUE(written.HasInitialDynRef());
    const VectorArray means = written.GetInitialDynRef();
    ASSERT_EQ(means.GetCount(), 8);
    for (int led = 0; led < 8; ++led) {
        SCOPED_TRACE(led);
        EXPECT_DOUBLE_EQ(means(0, led), kReferenceLeds[led][0]);
        EXPECT_DOUBLE_EQ(means(1, led), kReferenceLeds[led][1]);
        EXPECT_DOUBLE_EQ(means(2, led), kReferenceLeds[led][2] + 1500.0);
    }
}

// LEDs 2 and 5 never seen: five seconds into collecting they are named
// ($LedNumbersList="2, 5", 98220), nothing is written and the worker reports
// the error.
TEST_F(CalibrateLedsOnServiceTest, NamesTheHiddenLeds)
{
    ASSERT_NO_FATAL_FAILURE(StartWith({2, 5}));
    clock.Advance(5000ms);
    ASSERT_TRUE(CycleUntil([&] { return worker->GetCurrentState() != kWorkerStateCalibrateLeds; }))
        << ErrorCodeList();
    // A failed step is an error of the worker; in ERROR it stays.
    EXPECT_EQ(worker->GetCurrentState(), uint32_t{kWorkerStateError});
    std::vector<std::string> rootTexts;
    for (const VornWorkerResultItem& item : TakeAll(boundary.GetResultQueue())) {
        if (item.commandId != 0) continue;
        ZErrorHandler tree;
        tree.DecodeFromString(item.text);
        EXPECT_EQ(tree.GetErrorCode(), VORNWORKERSTATECALIBRATELEDS_GO_INSUFFICIENTVISIBILITY);
        rootTexts.push_back(tree.GetRootErrorText());
    }
    ASSERT_EQ(rootTexts.size(), 1u);
    EXPECT_NE(rootTexts[0].find("$LedNumbersList=\"2, 5\""), std::string::npos) << rootTexts[0];
    EXPECT_FALSE(ReadDynRefFile().HasInitialDynRef());
}

}  // namespace
