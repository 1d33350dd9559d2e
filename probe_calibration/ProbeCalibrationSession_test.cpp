#include "probe_calibration/ProbeCalibrationSession.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/testsupport/TempFolder.h"
#include "core/testsupport/ThreadErrors.h"
#include "math/VectorArray.h"
#include "probe_calibration/AerotipProbeFile.h"
#include "probe_calibration/ProbeCalibrationErrors.h"
#include "probe_calibration/testsupport/SwungAerotip.h"
#include "reference/ZOstrelCommunication.h"
#include "settings/ZUnifiedProbeModel.h"

namespace {

using namespace std::chrono_literals;
constexpr auto kGenerousDeadline = 20s;

class QuietSink : public OstrelLinkSink {
public:
    void OnConfirm() override {}
    void OnAbort() override {}
    void OnLinkFailed() override {}
};

std::string ChannelName()
{
    return std::string("OstrelSessionTest_") + testing::UnitTest::GetInstance()->current_test_info()->name() +
           "_" + std::to_string(::getpid()) + "_";
}

TEST(ProbeCalibrationSession, FreeProbeStopsThreadsFirst)
{
    QuietSink sink;
    ProbeCalibrationSession session(sink, ChannelName());
    session.CreateProbe(10.0);
    ASSERT_TRUE(session.StartThreads());
    EXPECT_TRUE(session.ThreadsRunning());
    session.FreeProbe();
    EXPECT_FALSE(session.ThreadsRunning());
    EXPECT_EQ(session.GetProbe(), nullptr);
    EXPECT_FALSE(session.StartThreads());   // no probe, nothing to calibrate
}

// The question comes whether a command is active or not, so that a
// calibration stopped before closing is never lost without a word.
TEST(ProbeCalibrationSession, AsksToSaveWheneverCalibratedProbeChanged)
{
    QuietSink sink;
    ProbeCalibrationSession session(sink, ChannelName());
    session.CreateProbe(10.0);
    struct Case { int changed; bool originDone; bool ask; };
    for (const Case c : {Case{0, false, false}, Case{1, false, false}, Case{0, true, false}, Case{1, true, true}}) {
        SCOPED_TRACE(std::to_string(c.changed) + " " + std::to_string(c.originDone));
        session.Shared().changed = c.changed;
        if (c.originDone) session.SetOriginDone();
        EXPECT_EQ(session.DialogRecord().command, CalibrationCommand::None);
        EXPECT_EQ(session.NeedsSaveQuestion(), c.ask);
    }
}

// A session stores its tip only over the probe file as it last read or
// wrote it: a tip another calibration stored since stays, unless the user
// imported it into this session.
TEST(ProbeCalibrationSession, SavesOnlyOverTheFileItLastReadOrWrote)
{
    struct Case {
        const char* name;
        bool read;            // the session read the file first
        bool anotherStores;   // another calibration stores the tip after that
        bool imported;        // the user imported the stored tip after that
        int result;
    };
    const Case cases[] = {
        {"LeftAlone", true, false, false, 0},
        {"StoredByAnother", true, true, false, OSTREL_SAVE_CHANGED},
        {"StoredByAnotherAndImported", true, true, true, 0},
        {"NeverRead", false, false, false, OSTREL_SAVE},
    };
    ZCalibrationRecord record;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder / "4711.xml";
        ASSERT_EQ(SaveAerotipTip(path, 2, 8.0, VectorArray(9, 1.0), record), 0);
        QuietSink sink;
        ProbeCalibrationSession session(sink, ChannelName());
        session.CreateProbe(c.read ? session.ReadProbeFile(path, 2) : 10.0);
        if (c.anotherStores) ASSERT_EQ(SaveAerotipTip(path, 2, 9.0, VectorArray(9, 1.0), record), 0);
        if (c.imported) ASSERT_EQ(session.Import(path, 2), 0);
        const std::string before = ReadWholeFile(path);
        session.Shared().changed = 1;
        EXPECT_EQ(session.Save(path, 2, 6.0, record), c.result);
        if (c.result == 0) {
            EXPECT_EQ(ReadTipDiameter(path, 2), 6.0);
            EXPECT_EQ(session.Shared().changed.load(), 0);
        } else {
            EXPECT_EQ(ErrorCodeSequence(), std::vector<int>{c.result});
            EXPECT_EQ(ReadWholeFile(path), before);
            EXPECT_EQ(session.Shared().changed.load(), 1);
        }
    }
}

// Vorn's calibrate-Aerotip as Ostrel meets it: five points of the probe
// swung about its tip, then the save into the probe file.
TEST(ProbeCalibrationSession, CalibratesTipFromVornsSamplesIntoProbeFile)
{
    TempFolder folder;
    const std::string path = folder / "4711.xml";
    QuietSink sink;
    const std::string channel = ChannelName();
    ProbeCalibrationSession session(sink, channel);
    session.CreateProbe(session.ReadProbeFile(path, 2));
    CCalibrationExchange ui;
    ui.command = CalibrationCommand::Origin;
    ui.Exchange(&session.DialogRecord(), CCalibrationExchange::kPublishCommand);
    session.Shared().RequestReset(session.DialogRecord(), false);
    ASSERT_TRUE(session.StartThreads());

    ZOstrelCommunication vorn(channel);
    const auto deadline = std::chrono::steady_clock::now() + kGenerousDeadline;
    while (!vorn.Open(false, false) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(vorn.IsOpen());
    const int axes[5] = {0, 0, 0, 1, 1};
    const double degrees[5] = {25, -25, 10, 25, -25};
    for (int point = 0; point < 5; ++point) {
        vorn.SetGroupFlag(1);
        vorn.SetPoints(SwungAerotip(axes[point], degrees[point]));
        for (int sample = 0; sample < 10; ++sample) ASSERT_EQ(vorn.Send(SharedMemoryCode::NewData), 0);
        // The user takes seconds between points: each has its pass.
        while (ui.points <= point && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
            ui.Exchange(&session.DialogRecord(), CCalibrationExchange::kTakeAll);
        }
        ASSERT_EQ(ui.points, point + 1);
    }
    EXPECT_NEAR(ui.residual, 0.0, 1e-6);
    EXPECT_EQ(session.Shared().changed.load(), 1);
    session.SetOriginDone();
    EXPECT_TRUE(session.NeedsSaveQuestion());

    ZCalibrationRecord record;
    record.SetAgent("Ostrel");
    ASSERT_EQ(session.Save(path, 2, 6.0, record), 0);
    EXPECT_EQ(session.Shared().changed.load(), 0);
    VectorArray stored;
    ASSERT_EQ(ImportAerotipTip(path, 2, stored), 0);
    ASSERT_EQ(stored.GetCount(), 9);
    // The first LED at its true distance from the tip, the rest where the
    // nominal model has them (the file keeps six digits).
    EXPECT_NEAR(std::hypot(stored(0, 0), stored(1, 0), stored(2, 0)), 250.0, 1e-3);
    EXPECT_NEAR(std::hypot(stored(0, 8), stored(1, 8), stored(2, 8)), std::hypot(75.0, 16.0), 1e-3);
    EXPECT_EQ(ReadTipDiameter(path, 2), 6.0);
    session.FreeProbe();
}

}  // namespace
