#include "reference_verification/DovanLinkIntake.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/Status.h"
#include "core/testsupport/EventJournal.h"
#include "core/testsupport/ManualClock.h"

#include "reference/ZOstrelCommunication.h"

namespace {

using namespace std::chrono_literals;
constexpr auto kGenerousDeadline = 20s;

// Records what the link thread hands over, for the test thread to wait on.
class RecordingSink : public DovanLinkSink {
public:
    void OnSample(const double temperatures[3], const Vector& point, const VectorArray& leds) override
    {
        Add("sample " + std::to_string(temperatures[2]) + " " + std::to_string(point[0]) + " " +
            std::to_string(leds.GetCount()));
    }
    void OnDeletePoint() override { Add("delete"); }
    void OnPeerConfirm() override { Add("confirm"); }
    void OnPeerAbort() override { Add("abort"); }
    void OnLinkFailed() override { Add("failed"); }

    std::vector<std::string> WaitFor(size_t count) { return m_journal.WaitFor(count, kGenerousDeadline); }

private:
    void Add(std::string event) { m_journal.Add(std::move(event)); }

    EventJournal m_journal;
};

// Records as RecordingSink does, and holds the link thread in each sample
// until the test lets it go past it: Dovan busy with a sample.
class HoldingSink : public RecordingSink {
public:
    void OnSample(const double temperatures[3], const Vector& point, const VectorArray& leds) override
    {
        RecordingSink::OnSample(temperatures, point, leds);
        std::unique_lock lock(m_mutex);
        const int sample = ++m_samples;
        m_changed.wait_for(lock, kGenerousDeadline, [&] { return m_releasedThrough >= sample; });
    }
    // The link thread goes on past its samples up to this one (1 the first).
    void ReleaseThrough(int sample)
    {
        {
            std::lock_guard lock(m_mutex);
            m_releasedThrough = sample;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_samples = 0;
    int m_releasedThrough = 0;
};

std::string ChannelName(const char* test)
{
    return std::string("DovanIntakeTest_") + test + "_" + std::to_string(::getpid()) + "_";
}

// Vorn's side: opens the channel once the intake has created it.
bool OpenPeer(DovanCommunication& peer)
{
    const auto deadline = std::chrono::steady_clock::now() + kGenerousDeadline;
    while (!peer.Open(false, false)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The next code the intake sends Vorn, -1 when none comes in time.
int ReceiveFromIntake(DovanCommunication& peer)
{
    const auto deadline = std::chrono::steady_clock::now() + kGenerousDeadline;
    int code = SharedMemoryCode::None;
    while (peer.Receive(code) != 0) {
        if (std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(5ms);
    }
    return code;
}

// An intake on a channel named after the test, and Vorn's side opened on it.
class DovanLinkIntakeTest : public testing::Test {
protected:
    DovanLinkIntakeTest()
        : channel(ChannelName(testing::UnitTest::GetInstance()->current_test_info()->name())),
          intake(sink, channel), peer(channel)
    {
    }
    void SetUp() override
    {
        ASSERT_TRUE(intake.Start());
        ASSERT_TRUE(OpenPeer(peer));
    }

    std::string channel;
    RecordingSink sink;
    DovanLinkIntake intake;
    DovanCommunication peer;
};

TEST_F(DovanLinkIntakeTest, HandsSamplesAndCodesToSinkInOrder)
{
    peer.SetTemperatures(20.0, 21.0, 23.5);
    peer.SetReferencePoint(Vector(12.0, 0.0, 3000.0, 1.0));
    peer.SetPoints(VectorArray(9, 1.0));
    EXPECT_EQ(peer.Send(SharedMemoryCode::NewData), 0);
    EXPECT_EQ(peer.Send(SharedMemoryCode::LifeTick), 0);
    EXPECT_EQ(peer.Send(SharedMemoryCode::Delete), 0);
    EXPECT_EQ(peer.Send(SharedMemoryCode::Confirm), 0);
    EXPECT_EQ(sink.WaitFor(3), (std::vector<std::string>{"sample 23.500000 12.000000 9", "delete", "confirm"}));
}

TEST_F(DovanLinkIntakeTest, TellsVornOfNextAndBack)
{
    intake.RequestReferenceConfirm();
    EXPECT_EQ(ReceiveFromIntake(peer), SharedMemoryCode::DovanConfirm);
}

TEST_F(DovanLinkIntakeTest, StopEndsThreadAndTellsVornComplete)
{
    std::thread vorn([&] { EXPECT_EQ(ReceiveFromIntake(peer), SharedMemoryCode::Complete); });
    intake.Stop();
    EXPECT_FALSE(intake.IsRunning());
    vorn.join();
    EXPECT_TRUE(sink.WaitFor(0).empty());
}

TEST_F(DovanLinkIntakeTest, AbortIsTakenOnceAndEndsThread)
{
    EXPECT_EQ(peer.Send(SharedMemoryCode::Abort), 0);
    EXPECT_EQ(ReceiveFromIntake(peer), SharedMemoryCode::Complete);
    intake.Stop();
    EXPECT_EQ(sink.WaitFor(1), std::vector<std::string>{"abort"});
}

// Dovan is busy with a sample while Vorn's next one waits on the channel,
// and Vorn tells it to abort. Dovan takes the waiting sample first and
// acknowledges it during the abort's wait: the abort stays set all the
// same, and Dovan takes it next and ends.
TEST(DovanLinkIntakeAbortTest, AnAbortBehindAWaitingSampleEndsDovan)
{
    const std::string channel = ChannelName("AbortBehindSample");
    HoldingSink sink;
    DovanLinkIntake intake(sink, channel);
    DovanCommunication vorn(channel);
    ASSERT_TRUE(intake.Start());
    ASSERT_TRUE(OpenPeer(vorn));
    vorn.SetTemperatures(20.0, 21.0, 22.0);
    vorn.SetPoints(VectorArray(9, 1.0));
    vorn.SetReferencePoint(Vector(1.0, 0.0, 3000.0, 1.0));
    BestEffort(vorn.Send(SharedMemoryCode::NewData));
    ASSERT_EQ(sink.WaitFor(1).size(), 1u);   // Dovan is busy with it
    // Vorn's waits run out at once unless Dovan answers first.
    ManualClock manual;
    vorn.SetClock(manual.Clock());
    vorn.SetReferencePoint(Vector(2.0, 0.0, 3000.0, 1.0));
    EXPECT_EQ(vorn.Send(SharedMemoryCode::NewData), 3);
    bool tookTheSample = false;
    vorn.SetWhileWaiting([&] {
        if (tookTheSample) return;
        // Dovan takes the waiting sample, acknowledges it, and is busy again.
        sink.ReleaseThrough(1);
        tookTheSample = sink.WaitFor(2).size() == 2;
    });
    EXPECT_EQ(vorn.Send(SharedMemoryCode::Abort), 3);
    EXPECT_TRUE(tookTheSample);
    sink.ReleaseThrough(2);
    EXPECT_EQ(ReceiveFromIntake(vorn), SharedMemoryCode::Complete);   // said as it ends
    intake.Stop();
    EXPECT_EQ(sink.WaitFor(3), (std::vector<std::string>{"sample 22.000000 1.000000 9", "sample 22.000000 2.000000 9",
                                                         "abort"}));
    vorn.Close();
}

TEST_F(DovanLinkIntakeTest, ReportsChannelItCannotCreate)
{
    RecordingSink second;
    DovanLinkIntake refused(second, channel);   // the fixture's intake holds the names
    ASSERT_TRUE(refused.Start());
    EXPECT_EQ(second.WaitFor(1), std::vector<std::string>{"failed"});
}

}  // namespace
