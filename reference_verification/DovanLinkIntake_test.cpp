#include "reference_verification/DovanLinkIntake.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/testsupport/EventJournal.h"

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

TEST_F(DovanLinkIntakeTest, ReportsChannelItCannotCreate)
{
    RecordingSink second;
    DovanLinkIntake refused(second, channel);   // the fixture's intake holds the names
    ASSERT_TRUE(refused.Start());
    EXPECT_EQ(second.WaitFor(1), std::vector<std::string>{"failed"});
}

}  // namespace
