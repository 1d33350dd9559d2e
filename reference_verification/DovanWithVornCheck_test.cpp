// The whole verification as Vorn's camera check drives it: the worker's
// calibrate-camera state sends the bar ends it collects from the cycles to
// Dovan's link intake over the shared-memory channel, the probe's button
// accepts each position, Dovan identifies its correction and writes its
// results, says complete, and Vorn keeps the results under the camera's
// serial number. Dovan runs here without its window, on the same logic.

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "archive/ZValue.h"
#include "math/Frame.h"
#include "reference/CameraModel.h"
#include "reference_verification/DovanLinkIntake.h"
#include "reference_verification/DovanProcedure.h"
#include "reference_verification/DovanSettingsFile.h"
#include "worker/VornWorkerStateCalibrateCamera.h"
#include "worker/WorkerRegistration.h"
#include "worker/testsupport/CalibrationWorker.h"
#include "worker/testsupport/PlayedCompanion.h"

namespace {

using namespace std::chrono_literals;

const bool kWorkerRegistered = (RegisterWorkerLibrary(), true);
constexpr uint32_t kStatusGroup = static_cast<uint32_t>(-3);
constexpr uint32_t kButtonChannel = 2;

// Dovan without its window: the intake's samples and codes drive the
// procedure, under a lock, as the dialog's queue does on its thread.
class HeadlessDovan : public DovanLinkSink {
public:
    explicit HeadlessDovan(DovanSettings settings)
        : m_procedure(std::move(settings), FltMatrix(3, 7), kDefaultCameraH, kDefaultCameraTgAlfa0)
    {
    }
    void OnSample(const double temperatures[3], const Vector& point, const VectorArray& leds) override
    {
        std::lock_guard lock(m_mutex);
        m_procedure.AddSample(temperatures, point, leds);
    }
    void OnDeletePoint() override
    {
        std::lock_guard lock(m_mutex);
        m_procedure.DeleteCurrentPoint();
    }
    void OnPeerConfirm() override
    {
        std::lock_guard lock(m_mutex);
        m_procedure.AcceptPosition();
    }
    void OnPeerAbort() override {}
    void OnLinkFailed() override { m_failed = true; }

    template <class Check>
    bool WaitUntil(Check check)
    {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                if (check(m_procedure)) return true;
            }
            if (m_failed || std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(2ms);
        }
    }

private:
    std::mutex m_mutex;
    DovanProcedure m_procedure;
    std::atomic<bool> m_failed{false};
};

struct DovanWithVornCheck : testing::Test, CalibrationWorker {
    DovanWithVornCheck()
    {
        std::filesystem::create_directories(folder / "bin");
        std::filesystem::create_directories(folder / "data");
        std::ofstream(folder / "bin/Dovan") << "#!/bin/sh\n";
        EXPECT_TRUE(WriteTPCFile(folder / "101_left.tpc", FltMatrix(3, 7), kDefaultCameraH, kDefaultCameraTgAlfa0));
        SelectCamera("101", "front");
        ProbeRecord probe;
        probe.serialNumber = "A-1";
        probe.probeClass = PROBECLASS_AEROTIP;
        HardwareChange changes = 0;
        worker->GetHardwareConfiguration().SetConnectedAerotipProbes({probe}, changes, appSettings);
        EXPECT_TRUE(worker->GetHardwareConfiguration().SetActiveProbe("A-1", changes, appSettings));
        state = std::make_unique<VornWorkerStateCalibrateCamera>(worker.get());
    }
    ~DovanWithVornCheck() override { state.reset(); }

    // Thirty cycles of the probe's tip resting on one bar end: the pose at
    // the end and nine LEDs around it.
    void RestOnEnd(double x, double y, double z)
    {
        for (int cycle = 0; cycle < 30; ++cycle) {
            std::vector<ZValue1D> temperatures(8);
            std::vector<ZValue*> statusValues;
            for (size_t i = 0; i < temperatures.size(); ++i) {
                temperatures[i].SetValue(20.0 + static_cast<double>(i));
                statusValues.push_back(&temperatures[i]);
            }
            state->OnCycle(kStatusGroup, statusValues);
            ZValue6D pose;
            pose.SetValue(Frame(Vector(1, 0, 0, 0), Vector(0, 1, 0, 0), Vector(0, 0, 1, 0), Vector(x, y, z, 1)));
            pose.SetStatus(40);
            state->OnCycle(0, {&pose});
            std::vector<ZValue3D> leds(9);
            std::vector<ZValue*> ledValues;
            for (size_t i = 0; i < leds.size(); ++i) {
                const double angle = 0.7 * static_cast<double>(i);
                leds[i].SetValue(Vector(x + 40.0 * std::cos(angle), y + 40.0 * std::sin(angle),
                                        z + 10.0 * static_cast<double>(i % 3) - 10.0, 1));
                leds[i].SetStatus(0);
                ledValues.push_back(&leds[i]);
            }
            state->OnCycle(2, ledValues);
        }
    }

    std::unique_ptr<VornWorkerStateCalibrateCamera> state;
};

TEST_F(DovanWithVornCheck, VerificationEndsWithResultsKeptByVorn)
{
    DovanSettings settings;
    SetDefaultDovanLists(settings);
    HeadlessDovan dovan(settings);
    const std::string channel = CompanionChannelName("DovanWithVorn");
    DovanLinkIntake intake(dovan, channel);
    ASSERT_EQ(state->BeginCalibration(), 0);
    ASSERT_EQ(state->LocateCamera(), 0);
    state->SetCompanionChannelName(channel);
    ASSERT_TRUE(intake.Start());
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!state->IsCompanionOpen() && std::chrono::steady_clock::now() < deadline) {
        ASSERT_EQ(state->LaunchStep(), 0);
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(state->IsCompanionOpen());

    // Z (1.5 m along the camera's axis, 0.1 mm long), then D1.
    const double d = 750.0 / std::sqrt(3.0);
    const double ends[2][2][3] = {{{0, 0, 2749.95}, {0, 0, 4250.05}},
                                  {{d, -d, 3500.0 + d}, {-d, d, 3500.0 - d}}};
    const char* names[2] = {"Z", "D1"};
    for (int position = 0; position < 2; ++position) {
        SCOPED_TRACE(names[position]);
        for (const auto& end : ends[position]) RestOnEnd(end[0], end[1], end[2]);
        ASSERT_TRUE(dovan.WaitUntil([](const DovanProcedure& p) { return p.IsPending(); }));
        ASSERT_TRUE(dovan.WaitUntil([&](const DovanProcedure& p) { return p.Current().name == names[position]; }));
        state->OnFeedbackMessage(kButtonChannel, "1");   // the probe's button accepts it
        ASSERT_TRUE(dovan.WaitUntil([](const DovanProcedure& p) { return !p.IsPending(); }));
    }
    std::array<double, kCameraCorrectionCount> corrections{};
    ASSERT_TRUE(dovan.WaitUntil([&](const DovanProcedure& p) {
        corrections = p.Corrections();
        return p.IsOkEnabled() &&
               p.WriteResultFiles(folder / "data/Dovan_Results.xml", folder / "data/DovanPositions.log", std::tm{});
    }));
    EXPECT_NE(corrections[0], 0.0);   // the Z bar was long: an offset of angle A
    intake.Stop();   // OK: Dovan says complete and ends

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
    EXPECT_NEAR(results[1].measuredDistance, 1500.0, 1e-6);
    EXPECT_FALSE(std::filesystem::exists(folder / "data/Dovan_Results.xml"));
}

}  // namespace
