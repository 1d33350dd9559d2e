#include "probe_calibration/OstrelLinkIntake.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/testsupport/EventJournal.h"
#include "core/testsupport/TempFolder.h"
#include "math/VectorArray.h"
#include "platform/ChildProcess.h"
#include "probe_calibration/testsupport/TestChannelName.h"
#include "reference/ZOstrelCommunication.h"

namespace {

using namespace std::chrono_literals;
constexpr auto kIntakeDeadline = 20s;

class RecordingSink : public OstrelLinkSink {
public:
    void OnConfirm() override { Add("confirm"); }
    void OnAbort() override { Add("abort"); }
    void OnLinkFailed() override { Add("failed"); }

    std::vector<std::string> WaitFor(size_t count) { return m_journal.WaitFor(count, kIntakeDeadline); }

private:
    void Add(std::string event) { m_journal.Add(std::move(event)); }

    EventJournal m_journal;
};

// Vorn's side: opens the channel the intake created.
bool OpenPeer(ZOstrelCommunication& peer)
{
    const auto deadline = std::chrono::steady_clock::now() + kIntakeDeadline;
    while (!peer.Open(false, false)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

int ReceiveFromIntake(ZOstrelCommunication& peer)
{
    const auto deadline = std::chrono::steady_clock::now() + kIntakeDeadline;
    int code = SharedMemoryCode::None;
    while (peer.Receive(code) != 0) {
        if (std::chrono::steady_clock::now() > deadline) return -1;
        std::this_thread::sleep_for(5ms);
    }
    return code;
}

// Three markers, the first at x; the second at (0, 0, 0), which the camera
// reports for a marker it did not see.
VectorArray ThreeMarkers(double x)
{
    VectorArray points(3, 1.0);
    points(0, 0) = x;
    points(1, 0) = 2.0;
    points(2, 0) = 3000.0;
    points(0, 2) = -40.0;
    points(2, 2) = 2990.0;
    return points;
}

class OstrelLinkIntakeTest : public testing::Test {
protected:
    OstrelLinkIntakeTest()
        : channel(TestChannelName("OstrelIntakeTest")), intake(shared, dialog, sink, channel), peer(channel)
    {
    }

    void Begin(int32_t command)
    {
        dialog.command = command;
        ASSERT_TRUE(intake.Start());
        ASSERT_TRUE(OpenPeer(peer));
    }
    // A sample from Vorn; trigger 1 for a point's sample, 0 for a live one.
    void SendSamples(int count, int trigger, double x = 10.0)
    {
        peer.SetGroupFlag(trigger);
        for (int i = 0; i < count; ++i) {
            peer.SetPoints(ThreeMarkers(x + i));
            ASSERT_EQ(peer.Send(SharedMemoryCode::NewData), 0);
        }
    }
    // Vorn's codes are acknowledged as they are taken and handled one after
    // the other: once a life tick is acknowledged, everything before it has
    // been handled.
    void Settle() { ASSERT_EQ(peer.Send(SharedMemoryCode::LifeTick), 0); }
    // The queue's entries by kind: samples, removals of the last point, drops.
    std::vector<int> QueuedEntries()
    {
        std::vector<int> count(3, 0);
        for (CalibrationEntry entry; shared.PopEntry(entry);) ++count.at(static_cast<size_t>(entry.kind));
        return count;
    }
    int QueuedFrames() { return QueuedEntries()[0]; }

    std::string channel;
    CalibrationShared shared;
    CCalibrationExchange dialog;
    RecordingSink sink;
    OstrelLinkIntake intake;
    ZOstrelCommunication peer;
};

// How triggered samples turn into points: queued frames, the wake-up of the
// calibration thread and the request to remove a point.
struct IntakeCase {
    const char* name;
    int32_t command;
    int triggered;        // triggered samples sent
    bool deleteAfter;     // then Vorn's delete
    int queued;           // frames left in the queue
    bool calibrate;       // "Calibrate" signalled
    bool removePoint;     // a removal of the last complete point queued behind them
};
class OstrelLinkIntakeCases : public OstrelLinkIntakeTest, public testing::WithParamInterface<IntakeCase> {};

TEST_P(OstrelLinkIntakeCases, QueuesPointsAndDeletes)
{
    const IntakeCase& c = GetParam();
    Begin(c.command);
    SendSamples(c.triggered, 1);
    if (c.deleteAfter) {
        ASSERT_EQ(peer.Send(SharedMemoryCode::Delete), 0);
    }
    Settle();
    // Nothing was taken yet: the point under way leaves no drop behind.
    EXPECT_EQ(QueuedEntries(), (std::vector<int>{c.queued, c.removePoint ? 1 : 0, 0}));
    // A wake-up of the calibration thread is a pass a later confirm waits for.
    EXPECT_EQ(shared.PassesRequested() > 0, c.calibrate);
    EXPECT_EQ(shared.calibrate.TryTake(), c.calibrate);
    EXPECT_EQ(shared.markerCount.load(), c.triggered > 0 ? 3 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, OstrelLinkIntakeCases,
    testing::Values(IntakeCase{"NineteenMakeOnePointAndWait", CalibrationCommand::Origin, 19, false, 19, true, false},
                    IntakeCase{"TenForADirection", CalibrationCommand::ZDirection, 10, false, 10, true, false},
                    IntakeCase{"DroppedWithoutCommand", CalibrationCommand::None, 12, false, 0, false, false},
                    IntakeCase{"DeleteDropsPointUnderWayOnly", CalibrationCommand::Origin, 14, true, 10, true, false},
                    IntakeCase{"DeleteRemovesLastCompletePoint", CalibrationCommand::Origin, 10, true, 10, true, true},
                    IntakeCase{"DeleteWithNothingCollected", CalibrationCommand::XDirection, 0, true, 0, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Vorn sends a position's ten samples in a row. The command starts while
// the thread waits for Vorn, after five samples of a position: the other
// five stay out of the collection with the first, and the ten of the next
// position make exactly one point.
TEST_F(OstrelLinkIntakeTest, RestOfAPositionBegunWithoutCommandStaysOut)
{
    Begin(CalibrationCommand::None);
    SendSamples(5, 1);
    Settle();
    CCalibrationExchange ui;
    ui.command = CalibrationCommand::Origin;
    ui.Exchange(&dialog, CCalibrationExchange::kPublishCommand);
    SendSamples(5, 1);
    SendSamples(9, 1, 20.0);
    Settle();
    EXPECT_FALSE(shared.calibrate.TryTake());
    SendSamples(1, 1, 29.0);
    Settle();
    EXPECT_TRUE(shared.calibrate.TryTake());
    std::vector<double> queuedX;
    for (CalibrationEntry entry; shared.PopEntry(entry);) queuedX.push_back(entry.frame.GetMarkers().at(0));
    EXPECT_EQ(queuedX, (std::vector<double>{20, 21, 22, 23, 24, 25, 26, 27, 28, 29}));
}

TEST_F(OstrelLinkIntakeTest, PublishesLiveSampleWithUnseenMarkersInvisible)
{
    Begin(CalibrationCommand::Origin);
    SendSamples(1, 0, 25.0);
    Settle();
    CCalibrationExchange ui;
    ui.Exchange(&dialog, CCalibrationExchange::kTakeAll);
    EXPECT_EQ(ui.frame.GetVisible(), (std::vector<int32_t>{1, 0, 1}));
    EXPECT_EQ(ui.frame.GetMarkers(), (std::vector<double>{25.0, 2.0, 3000.0, 0.0, 0.0, 0.0, -40.0, 0.0, 2990.0}));
    EXPECT_EQ(QueuedFrames(), 0);   // a live sample never belongs to a point
}

TEST_F(OstrelLinkIntakeTest, PassesConfirmToSink)
{
    Begin(CalibrationCommand::None);
    ASSERT_EQ(peer.Send(SharedMemoryCode::Confirm), 0);
    EXPECT_EQ(sink.WaitFor(1), std::vector<std::string>{"confirm"});
}

// What waited for a confirm's action goes on once the action ended, though
// Vorn sends nothing more.
TEST_F(OstrelLinkIntakeTest, HeldDeleteGoesOnAfterTheActionWithoutAnotherCode)
{
    Begin(CalibrationCommand::Origin);
    ASSERT_EQ(peer.Send(SharedMemoryCode::Confirm), 0);
    ASSERT_EQ(peer.Send(SharedMemoryCode::Delete), 0);
    Settle();
    EXPECT_EQ(shared.PassesRequested(), 0u);
    shared.confirmPending = false;   // the window's action ended
    const auto deadline = std::chrono::steady_clock::now() + kIntakeDeadline;
    while (shared.PassesRequested() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(QueuedEntries(), (std::vector<int>{0, 1, 0}));
}

TEST_F(OstrelLinkIntakeTest, AbortIsTakenOnceAndEndsWithComplete)
{
    Begin(CalibrationCommand::None);
    ASSERT_EQ(peer.Send(SharedMemoryCode::Abort), 0);
    EXPECT_EQ(ReceiveFromIntake(peer), SharedMemoryCode::Complete);
    intake.Stop();
    EXPECT_EQ(sink.WaitFor(1), std::vector<std::string>{"abort"});
}

TEST_F(OstrelLinkIntakeTest, StopTellsVornComplete)
{
    Begin(CalibrationCommand::None);
    std::thread vorn([&] { EXPECT_EQ(ReceiveFromIntake(peer), SharedMemoryCode::Complete); });
    intake.Stop();
    EXPECT_FALSE(intake.IsRunning());
    vorn.join();
}

TEST_F(OstrelLinkIntakeTest, StartFailsWhenChannelCannotBeCreated)
{
    Begin(CalibrationCommand::None);
    CalibrationShared otherShared;
    CCalibrationExchange otherDialog;
    RecordingSink second;
    OstrelLinkIntake refused(otherShared, otherDialog, second, channel);   // the fixture's holds the names
    EXPECT_FALSE(refused.Start());
    EXPECT_FALSE(refused.IsRunning());
    EXPECT_EQ(second.WaitFor(1), std::vector<std::string>{"failed"});
}

// The link thread's handling of what follows a confirm, taken code by code
// as the thread takes them (the thread itself does not run): the window's
// action for the confirm is played by the test.
class OstrelLinkIntakeConfirmTest : public testing::Test {
protected:
    OstrelLinkIntakeConfirmTest() : intake(shared, dialog, sink, "unopened") {}

    void Send(int code) { intake.Take(code, VectorArray(), 0); }
    void Samples(int count, int trigger = 1, double x = 10.0)
    {
        for (int i = 0; i < count; ++i) intake.Take(SharedMemoryCode::NewData, ThreeMarkers(x + i), trigger);
    }
    // The window's action for the confirm ends with the command it left.
    void ActionEnds(int32_t command)
    {
        dialog.command = command;
        shared.confirmPending = false;
    }
    // The queue's entries in order: the first marker's x of a sample, -1 a
    // removal of the last point, -2 a drop.
    std::vector<double> Queued()
    {
        std::vector<double> entries;
        for (CalibrationEntry entry; shared.PopEntry(entry);) {
            if (entry.kind == CalibrationEntry::Kind::Sample) entries.push_back(entry.frame.GetMarkers().at(0));
            else entries.push_back(entry.kind == CalibrationEntry::Kind::RemovePoint ? -1 : -2);
        }
        return entries;
    }

    CalibrationShared shared;
    CCalibrationExchange dialog;
    RecordingSink sink;
    OstrelLinkIntake intake;
};

// The user confirms and deletes at once (Ostrel took both after a pause): the
// delete, and a point after it, wait until the confirm's action stopped the
// command; they go in their order under the command it left, ahead of the
// next code, and a further confirm waits behind them.
TEST_F(OstrelLinkIntakeConfirmTest, CodesAfterAConfirmWaitForItsAction)
{
    dialog.command = CalibrationCommand::Origin;
    Samples(10, 1, 1.0);
    Send(SharedMemoryCode::Confirm);
    EXPECT_TRUE(shared.confirmPending);
    Send(SharedMemoryCode::Delete);
    Samples(10);
    Send(SharedMemoryCode::Confirm);
    Samples(1, 0, 25.0);   // a live sample is shown at once
    CCalibrationExchange shown;
    shown.Exchange(&dialog, CCalibrationExchange::kTakeAll);
    EXPECT_EQ(shown.frame.GetMarkers().at(0), 25.0);
    EXPECT_EQ(sink.WaitFor(1), std::vector<std::string>{"confirm"});
    EXPECT_EQ(shared.PassesRequested(), 1u);
    EXPECT_EQ(Queued(), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    ActionEnds(CalibrationCommand::None);
    Send(SharedMemoryCode::LifeTick);
    // The delete finds no point under way: a removal, which the next
    // collection makes nothing of; the samples fall outside any command.
    EXPECT_EQ(Queued(), std::vector<double>{-1});
    EXPECT_EQ(shared.PassesRequested(), 2u);
    EXPECT_EQ(sink.WaitFor(2), (std::vector<std::string>{"confirm", "confirm"}));
    EXPECT_TRUE(shared.confirmPending);
}

// A confirm that starts the origin calibration: the point the user rested on
// right after it belongs to the calibration it started.
TEST_F(OstrelLinkIntakeConfirmTest, PointAfterAStartingConfirmJoinsItsCollection)
{
    Send(SharedMemoryCode::Confirm);
    Samples(10, 1, 1.0);
    EXPECT_EQ(Queued(), std::vector<double>{});
    ActionEnds(CalibrationCommand::Origin);
    Send(SharedMemoryCode::LifeTick);
    EXPECT_EQ(Queued(), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(shared.PassesRequested(), 1u);
}

// A press while the action of the last one shows the user a box is dropped;
// one before the box stays in its place.
TEST_F(OstrelLinkIntakeConfirmTest, PressWhileTheActionAsksTheUserIsDropped)
{
    Send(SharedMemoryCode::Confirm);
    shared.confirmAsking = true;
    Send(SharedMemoryCode::Confirm);
    shared.confirmAsking = false;
    ActionEnds(CalibrationCommand::None);
    Send(SharedMemoryCode::LifeTick);
    EXPECT_EQ(sink.WaitFor(1), std::vector<std::string>{"confirm"});
    EXPECT_FALSE(shared.confirmPending);
}

// However much Vorn sends while the action waits for the user, what waits is
// bounded; the codes beyond the bound are dropped.
TEST_F(OstrelLinkIntakeConfirmTest, HeldCodesAreBounded)
{
    dialog.command = CalibrationCommand::Origin;
    Send(SharedMemoryCode::Confirm);
    Samples(static_cast<int>(OstrelLinkIntake::kMaxHeldCodes));
    Send(SharedMemoryCode::Delete);
    ActionEnds(CalibrationCommand::Origin);
    Send(SharedMemoryCode::LifeTick);
    const std::vector<double> queued = Queued();
    EXPECT_EQ(queued.size(), OstrelLinkIntake::kMaxHeldCodes);
    EXPECT_EQ(std::count(queued.begin(), queued.end(), -1.0), 0);
}

// Vorn in a process of its own (sim's vorn_worker_peer): the same exchanges
// cross a process boundary. The peer plays its steps, then waits for
// Ostrel's complete; a life tick it sent was acknowledged once everything
// before it was handled.
struct PeerProcessCase {
    const char* name;
    int32_t command;
    std::vector<std::string> steps;
    const char* handled;                // the peer's log line after which all is handled
    std::vector<double> queuedX;        // the first marker's x of each queued frame
    std::vector<std::string> events;    // of the sink
};

void PrintTo(const PeerProcessCase& peerCase, std::ostream* out)
{
    *out << peerCase.name;
}

class OstrelLinkIntakePeerProcess : public OstrelLinkIntakeTest, public testing::WithParamInterface<PeerProcessCase> {
protected:
    std::vector<std::string> PeerLines() const
    {
        std::istringstream text(ReadWholeFile(folder / "vorn.log"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }
    bool PeerLogged(const std::string& wanted) const
    {
        const auto deadline = std::chrono::steady_clock::now() + kIntakeDeadline;
        for (;;) {
            const std::vector<std::string> lines = PeerLines();
            if (std::find(lines.begin(), lines.end(), wanted) != lines.end()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(5ms);
        }
    }

    TempFolder folder;
};

TEST_P(OstrelLinkIntakePeerProcess, TakesWhatVornSendsFromAnotherProcess)
{
    const PeerProcessCase& c = GetParam();
    dialog.command = c.command;
    ASSERT_TRUE(intake.Start());
    std::vector<std::string> arguments = {"--channel", channel, "--log", folder / "vorn.log"};
    arguments.insert(arguments.end(), c.steps.begin(), c.steps.end());
    arguments.push_back("wait:3");
    ChildProcess vorn;
    ASSERT_EQ(vorn.Start(VORN_WORKER_PEER, arguments, folder.Path()), 0);
    ASSERT_TRUE(PeerLogged(c.handled)) << testing::PrintToString(PeerLines());

    std::vector<double> queuedX;
    for (CalibrationEntry entry; shared.PopEntry(entry);) queuedX.push_back(entry.frame.GetMarkers().at(0));
    EXPECT_EQ(queuedX, c.queuedX);
    EXPECT_EQ(shared.calibrate.TryTake(), !c.queuedX.empty());
    EXPECT_EQ(sink.WaitFor(c.events.size()), c.events);
    intake.Stop();   // complete, unless the intake ended by itself
    ASSERT_TRUE(vorn.WaitForEnd(20000));
    EXPECT_EQ(vorn.GetExitStatus(), 0) << testing::PrintToString(PeerLines());
    const std::vector<std::string> lines = PeerLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "took 3"), 1) << testing::PrintToString(lines);
}

INSTANTIATE_TEST_SUITE_P(
    Peer, OstrelLinkIntakePeerProcess,
    testing::Values(PeerProcessCase{"TenTriggeredSamplesMakeAPoint", CalibrationCommand::Origin,
                                    {"samples:10:1", "code:6"}, "said 6 0",
                                    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}},
                    PeerProcessCase{"LiveSamplesNeverQueue", CalibrationCommand::Origin,
                                    {"samples:3:0", "code:6"}, "said 6 0", {}, {}},
                    PeerProcessCase{"ConfirmReachesTheWindow", CalibrationCommand::None,
                                    {"code:2", "code:6"}, "said 6 0", {}, {"confirm"}},
                    PeerProcessCase{"AbortEndsTheIntakeWithComplete", CalibrationCommand::None,
                                    {"code:5"}, "took 3", {}, {"abort"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
