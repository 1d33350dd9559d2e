// The camera check with the automatic reference bar: the bar's LEDs and
// pose, paired by time stamp, and the camera's temperatures reach the
// command side as channel data; the cycles are handed in by the test.

#include "worker/VornWorkerStateCalibrateCameraOxd.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testsupport/ThreadErrors.h"
#include "settings/ZAutoDovanSettings.h"
#include "settings/ZUnifiedProbeModel.h"
#include "settings/ZUnifiedProbeModelArchive.h"
#include "worker/SetupCreation.h"
#include "worker/SetupXmlRequest.h"
#include "worker/testsupport/CalibrationWorker.h"

namespace {

constexpr uint32_t kBarCheckLedGroup = static_cast<uint32_t>(-1);
constexpr uint32_t kBarCheckStatusGroup = static_cast<uint32_t>(-3);

struct CalibrateCameraOxdTest : testing::Test, CalibrationWorker {
    CalibrateCameraOxdTest()
    {
        ZAutoDovanSettings bar = *worker->GetSettings().GetAutoDovanBar();
        bar.SetSerialNumber("EZQ-7");
        bar.SetFirstLedNumber(12);
        bar.SetPortNumber(2);
        worker->GetSettings().SetAutoDovanBar(bar);
        SelectCamera("101", "front");
        state = std::make_unique<VornWorkerStateCalibrateCameraOxd>(worker.get());
    }

    // The bar's probe file with one bar model of the given exposure order.
    void WriteBarFile(const std::string& serial, const std::vector<int>& exposure)
    {
        ZUnifiedEzqModel model;
        model.GetMarkers() = VectorArray(6, 1.0);
        model.SetNormals(VectorArray(6, 0.0));
        model.SetLengths(VectorArray(3, 0.0));
        VectorArray indices(static_cast<int>(exposure.size()), 1.0);
        for (size_t i = 0; i < exposure.size(); ++i) indices(0, static_cast<int>(i)) = exposure[i];
        model.SetExposureIndex(indices);
        ZUnifiedProbeModelArchive file;
        file.SetProbeSerialNumber(serial);
        file.AddProbeModel(model);
        ASSERT_EQ(file.WriteToFile(folder / "EZQ-7.probe"), 0);
    }
    void Start(const std::vector<int>& exposure = {1, 2, 3, 4, 5, 6})
    {
        WriteBarFile("EZQ-7", exposure);
        ASSERT_EQ(state->BeginCalibration(), 0) << ErrorCodeList();
        ASSERT_EQ(state->LocateCamera(), 0) << ErrorCodeList();
    }
    // Six LEDs per camera, LED i of camera c at x = base + 10 c + i.
    void Leds(int cameras, double base, int32_t timestamp, size_t count = 0)
    {
        std::vector<ZValue3D> points(count != 0 ? count : static_cast<size_t>(6 * cameras));
        std::vector<ZValue*> values;
        for (size_t i = 0; i < points.size(); ++i) {
            points[i].SetValue(Vector(base + 10.0 * static_cast<double>(i / 6) + static_cast<double>(i % 6), 0, 0, 1));
            points[i].SetTimestamp(timestamp);
            values.push_back(&points[i]);
        }
        state->OnCycle(kBarCheckLedGroup, values);
    }
    void Pose(int32_t timestamp)
    {
        ZValue6D pose;
        pose.SetTimestamp(timestamp);
        state->OnCycle(4, {&pose});
    }
    // The x of the LED entries of every record of group 4.
    std::vector<std::vector<double>> TakeBarRecords()
    {
        std::vector<std::vector<double>> records;
        for (VornWorkerDataBlock& block : TakeAll(boundary.GetChannelDataQueue())) {
            if (block.channelGroup != 4) continue;
            EXPECT_EQ(block.values.size(), 7u);
            EXPECT_EQ(block.values.back()->GetValueType(), kValueType6D);
            std::vector<double> xs;
            for (size_t i = 0; i + 1 < block.values.size(); ++i) {
                xs.push_back(static_cast<const ZValue3D&>(*block.values[i]).GetValue()[0]);
            }
            records.push_back(xs);
        }
        return records;
    }

    std::unique_ptr<VornWorkerStateCalibrateCameraOxd> state;
};

// LEDs whose pose never came are replaced by newer ones: the pose pairs
// with the LEDs of its own time stamp only.
TEST_F(CalibrateCameraOxdTest, PairsThePoseWithTheLedsOfItsTimeStamp)
{
    Start();
    Leds(1, 100.0, 1);
    Leds(1, 200.0, 2);
    Pose(2);
    Pose(2);   // its LEDs are gone with the first
    Leds(1, 300.0, 3);
    Pose(4);   // not the time stamp of the LEDs
    EXPECT_EQ(TakeBarRecords(), (std::vector<std::vector<double>>{{200, 201, 202, 203, 204, 205}}));
}

TEST_F(CalibrateCameraOxdTest, PutsTheLedsInTheBarsExposureOrder)
{
    Start({2, 1, 3, 4, 5, 6});
    Leds(1, 0.0, 7);
    Pose(7);
    EXPECT_EQ(TakeBarRecords(), (std::vector<std::vector<double>>{{1, 0, 2, 3, 4, 5}}));
}

// Two available cameras, the selected one second: its six LEDs are the
// values 6 to 11, its temperatures 13 to 15.
TEST_F(CalibrateCameraOxdTest, TakesTheSelectedCamerasBlock)
{
    ZCameraSetup cameras = *worker->GetSettings().GetCameraSetup();
    ZCameraSpecificSettings first;
    first.SetCameraSerialNumber("100");
    first.SetIsAvailable(true);
    first.SetPriority(0);
    ZCameraSpecificSettings second = *cameras.GetCameraSpecificSettingsBySerialNumber("101");
    second.SetPriority(1);
    cameras.SetCameraSpecificSettings(first);
    cameras.SetCameraSpecificSettings(second);
    worker->GetSettings().SetCameraSetup(cameras);
    Start();
    Leds(2, 0.0, 5, 11);
    EXPECT_EQ(RootCode(), VORNWORKERSTATECALIBRATECAMERAOXD_ONCYCLE_UNEXPECTEDCYCLESIZE);
    Leds(2, 0.0, 5);
    Pose(5);
    EXPECT_EQ(TakeBarRecords(), (std::vector<std::vector<double>>{{10, 11, 12, 13, 14, 15}}));

    std::vector<ZValue1D> status(16);
    std::vector<ZValue*> values;
    for (size_t i = 0; i < status.size(); ++i) {
        status[i].SetValue(static_cast<double>(i));
        values.push_back(&status[i]);
    }
    state->OnCycle(kBarCheckStatusGroup, values);
    VornWorkerDataBlock block;
    ASSERT_TRUE(boundary.GetChannelDataQueue().PopFront(block));
    EXPECT_EQ(block.channelGroup, 5);
    ASSERT_EQ(block.values.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(block.values[i]->GetScalar(), 13.0 + static_cast<double>(i));
}

TEST_F(CalibrateCameraOxdTest, NeedsABarFileWithSerialNumberAndModel)
{
    for (const char* serial : {"", " "}) {
        SCOPED_TRACE(std::string("'") + serial + "'");
        WriteBarFile(serial, {1, 2, 3, 4, 5, 6});
        EXPECT_EQ(state->BeginCalibration(), VORNWORKERSTATECALIBRATECAMERAOXD_GO);
    }
    WriteBarFile("EZQ-7", {1, 2, 3, 4, 5, 9});
    EXPECT_EQ(state->BeginCalibration(), VORNWORKERSTATECALIBRATECAMERAOXD_GO);
}

// A settings page that lets the bar's serial be cleared must not lead to a
// complaint about a file named ".probe": the error names the missing bar.
TEST_F(CalibrateCameraOxdTest, NamesTheMissingBarWhenItsSerialIsEmpty)
{
    WriteBarFile("EZQ-7", {1, 2, 3, 4, 5, 6});
    ZAutoDovanSettings bar = *worker->GetSettings().GetAutoDovanBar();
    bar.SetSerialNumber("");
    worker->GetSettings().SetAutoDovanBar(bar);
    EXPECT_EQ(state->BeginCalibration(), VORNWORKERSTATECALIBRATECAMERAOXD_GO);
    EXPECT_EQ(ErrorCodeSequence(), (std::vector<int>{VORNWORKER_CREATEXML_NOACTIVEEZQ,
                                                     VORNWORKERSTATECALIBRATECAMERAOXD_GO}));
}

TEST_F(CalibrateCameraOxdTest, AsksForTheBarsLedsWithoutProbeButtons)
{
    SetupXmlRequest request;
    state->BuildSetupRequest(request);
    EXPECT_EQ(request.task, 4);
    EXPECT_EQ(request.probeType, 3);
    EXPECT_EQ(request.probeMarkerCount, 6);
    EXPECT_EQ(request.probeMarkerOffset, 12);
    EXPECT_EQ(request.probePortNumber, 2);
    state->OnFeedbackMessage(2, "3");
    EXPECT_EQ(RootCode(), VORNWORKERSTATECALIBRATECAMERAOXD_ONFEEDBACKMESSAGE_UNEXPECTED);
}

}  // namespace
