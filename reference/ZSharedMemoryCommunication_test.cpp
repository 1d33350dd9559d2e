#include "reference/ZSharedMemoryCommunication.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/Status.h"
#include "core/testsupport/ManualClock.h"
#include "core/testsupport/TempFolder.h"

namespace {

// A payload of one int: 0 means nothing to send, a negative block is refused.
class IntLink : public ZSharedMemoryCommunication {
public:
    using ZSharedMemoryCommunication::ZSharedMemoryCommunication;
    int value = 0;
    int deletes = 0;
    bool backupResult = true;
    int backups = 0;

protected:
    int WritePayload() override
    {
        if (value == 0) return 1;
        std::memcpy(Block(), &value, sizeof value);
        return 0;
    }
    int ReadPayload() override
    {
        int read = 0;
        std::memcpy(&read, Block(), sizeof read);
        if (read < 0) return 1;
        value = read;
        return 0;
    }
    bool WriteBackup() override
    {
        ++backups;
        return backupResult;
    }
    void DiscardLastGroup() override { ++deletes; }
};

std::string UniqueBase(const char* test)
{
    return std::string("VornLinkTest_") + test + "_" + std::to_string(::getpid()) + "_";
}

// The companion's side in a child process: opens the channel, says so through
// the pipe, takes codes until it has seen the expected ones, then completes.
// The exit status tells the parent which step failed.
[[noreturn]] void RunCompanion(const std::string& base, int readyFd)
{
    IntLink link(base);
    if (!link.Open(true, false)) ::_exit(10);
    const char ready = 'r';
    if (::write(readyFd, &ready, 1) != 1) ::_exit(11);
    const int expected[] = {SharedMemoryCode::NewData, SharedMemoryCode::Confirm, SharedMemoryCode::Delete,
                            SharedMemoryCode::LifeTick, SharedMemoryCode::NewData};
    int next = 0;
    for (int attempt = 0; attempt < 400 && next < 5; ++attempt) {   // up to 100 s of 250 ms waits
        int code = 0;
        const int result = link.Receive(code);
        if (code == SharedMemoryCode::None) continue;
        if (code != expected[next]) ::_exit(20 + next);
        if (next == 0 && (result != 0 || link.value != 42)) ::_exit(30);
        if (next == 4 && (result != 1 || link.value != 42)) ::_exit(31);   // refused block kept out
        ++next;
    }
    if (next != 5) ::_exit(40);
    if (link.Send(SharedMemoryCode::Complete) != 0) ::_exit(41);
    link.Close();
    ::_exit(0);
}

TEST(ZSharedMemoryCommunication, CarriesCodesAndPayloadsBetweenProcesses)
{
    const std::string base = UniqueBase("TwoProcesses");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        RunCompanion(base, fds[1]);
    }
    ::close(fds[1]);
    char ready = 0;
    ASSERT_EQ(::read(fds[0], &ready, 1), 1);
    ::close(fds[0]);

    IntLink vorn(base);
    ASSERT_TRUE(vorn.Open(false, false));
    vorn.value = 42;
    EXPECT_EQ(vorn.Send(SharedMemoryCode::NewData), 0);
    EXPECT_EQ(vorn.Send(SharedMemoryCode::Confirm), 0);
    EXPECT_EQ(vorn.Send(SharedMemoryCode::Delete), 0);
    EXPECT_EQ(vorn.deletes, 1);
    EXPECT_EQ(vorn.Send(SharedMemoryCode::LifeTick), 0);
    vorn.value = -5;
    EXPECT_EQ(vorn.Send(SharedMemoryCode::NewData), 0);   // refused by the reader, acknowledged all the same

    int code = SharedMemoryCode::None;
    const timespec pause{0, 1000000};
    for (int poll = 0; poll < 20000 && code == SharedMemoryCode::None; ++poll) {
        const int result = vorn.Receive(code);
        EXPECT_EQ(result, code == SharedMemoryCode::None ? 3 : 0);
        if (code == SharedMemoryCode::None) ::nanosleep(&pause, nullptr);   // the worker's cycle
    }
    EXPECT_EQ(code, SharedMemoryCode::Complete);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    vorn.Close();
}

struct ChannelPair {
    explicit ChannelPair(const char* test) : companion(UniqueBase(test)), vorn(UniqueBase(test))
    {
        EXPECT_TRUE(companion.Open(true, false));
        EXPECT_TRUE(vorn.Open(false, false));
    }
    ~ChannelPair()
    {
        vorn.Close();
        companion.Close();
    }
    // Both sides on the test's clock: a wait that nobody answers runs out at once.
    void UseManualClock()
    {
        vorn.SetClock(manual.Clock());
        companion.SetClock(manual.Clock());
    }
    IntLink companion;
    IntLink vorn;
    ManualClock manual;
};

TEST(ZSharedMemoryCommunication, CompanionNeverTakesItsOwnAcknowledgement)
{
    ChannelPair pair("OwnAck");
    pair.vorn.value = 3;
    EXPECT_EQ(pair.vorn.Send(SharedMemoryCode::NewData), 3);   // nobody read it yet
    int code = 0;
    ASSERT_EQ(pair.companion.Receive(code), 0);                // acknowledges the payload
    // Vorn does not poll: the Complete must stay unacknowledged and set.
    EXPECT_EQ(pair.companion.Send(SharedMemoryCode::Complete), 3);
    EXPECT_EQ(pair.vorn.Receive(code), 0);
    EXPECT_EQ(code, SharedMemoryCode::Complete);
}

TEST(ZSharedMemoryCommunication, EachRoleSendsOnlyItsOwnCodes)
{
    ChannelPair pair("Roles");
    for (int code : {3, 4, 7, -1}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(pair.vorn.Send(code), -1);
    }
    for (int code : {0, 1, 2, 5, 6}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(pair.companion.Send(code), -1);
    }
    int code = 0;
    EXPECT_EQ(pair.companion.Receive(code), 3);
    EXPECT_EQ(code, SharedMemoryCode::None);
    EXPECT_EQ(pair.vorn.Receive(code), 3);
    EXPECT_EQ(code, SharedMemoryCode::None);
}

TEST(ZSharedMemoryCommunication, EmptyPayloadSignalsNothing)
{
    ChannelPair pair("Empty");
    EXPECT_EQ(pair.vorn.Send(SharedMemoryCode::NewData), 2);
    int code = 0;
    EXPECT_EQ(pair.companion.Receive(code), 3);
    EXPECT_EQ(code, SharedMemoryCode::None);
}

TEST(ZSharedMemoryCommunication, CompanionTakesSignalsInPriorityOrder)
{
    ChannelPair pair("Priorities");
    // Nobody acknowledges: each send times out and leaves its signal set.
    EXPECT_EQ(pair.vorn.Send(SharedMemoryCode::Abort), 3);
    EXPECT_EQ(pair.vorn.Send(SharedMemoryCode::LifeTick), 3);
    pair.vorn.value = 7;
    EXPECT_EQ(pair.vorn.Send(SharedMemoryCode::NewData), 3);
    // The block has not been read: a second payload must not overwrite it,
    // and its sender learns that it went nowhere, so that it can send it again.
    pair.vorn.value = 8;
    EXPECT_EQ(pair.vorn.Send(SharedMemoryCode::NewData), ZSharedMemoryCommunication::kSendRefused);

    int code = 0;
    EXPECT_EQ(pair.companion.Receive(code), 0);
    EXPECT_EQ(code, SharedMemoryCode::NewData);
    EXPECT_EQ(pair.companion.value, 7);
    EXPECT_EQ(pair.companion.Receive(code), 0);
    EXPECT_EQ(code, SharedMemoryCode::Abort);
    EXPECT_EQ(pair.companion.Receive(code), 0);
    EXPECT_EQ(code, SharedMemoryCode::Abort);   // manual reset: stays until Vorn resets it
}

// While a send waits for the companion's acknowledgement, the waiting
// thread is called back every millisecond of the wait, from its first to
// its last.
TEST(ZSharedMemoryCommunication, AWaitForTheAcknowledgementCallsBackEveryMillisecond)
{
    ChannelPair pair("WhileWaiting");
    ManualClock manual;
    pair.vorn.SetClock(manual.Clock());
    std::vector<::Clock::TimePoint> calls;
    pair.vorn.SetWhileWaiting([&] { calls.push_back(manual.Clock().Now()); });
    const ::Clock::TimePoint start = manual.Clock().Now();
    EXPECT_EQ(pair.vorn.Send(SharedMemoryCode::Delete), 3);
    ASSERT_EQ(calls.size(), size_t{ZSharedMemoryCommunication::kSendTimeoutMs});
    for (size_t k = 0; k < calls.size(); ++k) {
        EXPECT_EQ(calls[k] - start, std::chrono::milliseconds(k)) << k;
    }
}

// A delete the companion has not taken yet holds back a second delete,
// which it would take as the same one, and a block, which it would take
// before the delete; the refused ones go once it took the delete.
TEST(ZSharedMemoryCommunication, NothingPassesADeleteNotYetTaken)
{
    ChannelPair pair("WaitingDelete");
    pair.UseManualClock();
    EXPECT_EQ(pair.vorn.Send(SharedMemoryCode::Delete), 3);
    EXPECT_EQ(pair.vorn.Send(SharedMemoryCode::Delete), ZSharedMemoryCommunication::kSendRefused);
    EXPECT_EQ(pair.vorn.deletes, 1);   // the refused delete forgot nothing
    pair.vorn.value = 7;
    EXPECT_EQ(pair.vorn.Send(SharedMemoryCode::NewData), ZSharedMemoryCommunication::kSendRefused);

    int code = 0;
    ASSERT_EQ(pair.companion.Receive(code), 0);
    EXPECT_EQ(code, SharedMemoryCode::Delete);
    EXPECT_EQ(pair.companion.Receive(code), 3);   // nothing else was signalled
    EXPECT_EQ(pair.vorn.Send(SharedMemoryCode::Delete), 3);
    ASSERT_EQ(pair.companion.Receive(code), 0);
    EXPECT_EQ(code, SharedMemoryCode::Delete);
    EXPECT_EQ(pair.vorn.Send(SharedMemoryCode::NewData), 3);
    ASSERT_EQ(pair.companion.Receive(code), 0);
    EXPECT_EQ(code, SharedMemoryCode::NewData);
    EXPECT_EQ(pair.companion.value, 7);
}

// The companion takes a waiting block, then a delete, then a confirm, and
// two of a kind signalled at once as one. A press the companion has not yet
// taken holds back every later one it would take before it or with it;
// the held-back press goes once the companion took the earlier one, so
// that it takes both in the order sent.
TEST(ZSharedMemoryCommunication, APressWaitsForTheOnesBeforeItThatTheCompanionTakesAfterIt)
{
    struct PressPair {
        const char* name;
        int first, next;
        bool held;   // next is refused while first waits
    };
    const PressPair pairs[] = {
        {"BlockThenBlock", SharedMemoryCode::NewData, SharedMemoryCode::NewData, true},
        {"BlockThenDelete", SharedMemoryCode::NewData, SharedMemoryCode::Delete, false},
        {"BlockThenConfirm", SharedMemoryCode::NewData, SharedMemoryCode::Confirm, false},
        {"DeleteThenBlock", SharedMemoryCode::Delete, SharedMemoryCode::NewData, true},
        {"DeleteThenDelete", SharedMemoryCode::Delete, SharedMemoryCode::Delete, true},
        {"DeleteThenConfirm", SharedMemoryCode::Delete, SharedMemoryCode::Confirm, false},
        {"ConfirmThenBlock", SharedMemoryCode::Confirm, SharedMemoryCode::NewData, true},
        {"ConfirmThenDelete", SharedMemoryCode::Confirm, SharedMemoryCode::Delete, true},
        {"ConfirmThenConfirm", SharedMemoryCode::Confirm, SharedMemoryCode::Confirm, true},
    };
    for (const PressPair& pair : pairs) {
        SCOPED_TRACE(pair.name);
        ChannelPair link(pair.name);
        link.UseManualClock();
        link.vorn.value = 1;
        // Nobody acknowledges: the first send runs out and its signal waits.
        EXPECT_EQ(link.vorn.Send(pair.first), 3);
        link.vorn.value = 2;
        std::vector<int> taken;
        int code = SharedMemoryCode::None;
        if (pair.held) {
            EXPECT_EQ(link.vorn.Send(pair.next), ZSharedMemoryCommunication::kSendRefused);
            ASSERT_EQ(link.companion.Receive(code), 0);
            taken.push_back(code);
            EXPECT_EQ(link.companion.Receive(code), 3);   // the refused one was not signalled
        }
        EXPECT_EQ(link.vorn.Send(pair.next), 3);
        while (link.companion.Receive(code) == 0) taken.push_back(code);
        EXPECT_EQ(taken, (std::vector<int>{pair.first, pair.next}));
        const int lastBlock = pair.next == SharedMemoryCode::NewData ? 2 : pair.first == SharedMemoryCode::NewData ? 1 : 0;
        EXPECT_EQ(link.companion.value, lastBlock);
    }
}

TEST(ZSharedMemoryCommunication, VornSeesCompleteBeforeDovanConfirm)
{
    ChannelPair pair("Complete");
    EXPECT_EQ(pair.companion.Send(SharedMemoryCode::DovanConfirm), 3);
    EXPECT_EQ(pair.companion.Send(SharedMemoryCode::Complete), 3);
    int code = 0;
    EXPECT_EQ(pair.vorn.Receive(code), 0);
    EXPECT_EQ(code, SharedMemoryCode::Complete);
    EXPECT_EQ(pair.vorn.Receive(code), 0);
    EXPECT_EQ(code, SharedMemoryCode::Complete);   // stays until the companion resets it

    // A new run does not end at once on the Complete left behind.
    IntLink again(UniqueBase("Complete"));
    ASSERT_TRUE(again.Open(false, false));
    EXPECT_EQ(again.Receive(code), 0);
    EXPECT_EQ(code, SharedMemoryCode::DovanConfirm);
    EXPECT_EQ(again.Receive(code), 3);
    again.Close();
}

TEST(ZSharedMemoryCommunication, LateAcknowledgementDoesNotPassNextSend)
{
    // Each send times out as nobody answers; the other side then takes the
    // signal and acknowledges it late; the next send meets no answer again.
    struct LateCase {
        const char* name;
        bool fromCompanion;
        int first, next;
    };
    const LateCase cases[] = {
        {"LifeTickToDeadCompanion", false, SharedMemoryCode::LifeTick, SharedMemoryCode::LifeTick},
        {"CompleteAfterLateConfirm", true, SharedMemoryCode::DovanConfirm, SharedMemoryCode::Complete},
    };
    for (const LateCase& late : cases) {
        SCOPED_TRACE(late.name);
        ChannelPair pair(late.name);
        IntLink& sender = late.fromCompanion ? pair.companion : pair.vorn;
        IntLink& receiver = late.fromCompanion ? pair.vorn : pair.companion;
        EXPECT_EQ(sender.Send(late.first), 3);
        int code = SharedMemoryCode::None;
        ASSERT_EQ(receiver.Receive(code), 0);
        EXPECT_EQ(code, late.first);
        EXPECT_EQ(sender.Send(late.next), 3);
    }
}

// The companion, stopped while a signal waited, runs again while Vorn
// waits for its next one and takes the older signal first (it takes a
// waiting block before an abort, a delete before a life tick). Its
// acknowledgement of the older signal answers only that one: the abort
// stays set until the companion has taken it, and a life tick passes only
// when the companion took it.
TEST(ZSharedMemoryCommunication, AnAcknowledgementAnswersOnlyItsOwnSignal)
{
    struct StaleCase {
        const char* name;
        int stale;          // sent first; nobody acknowledges it in time
        int next;           // sent next; the companion runs during its wait
        size_t takenInWait; // codes the companion takes during that wait
        int result;         // the next send's result
        std::vector<int> takenAfter;   // what the companion's next two looks take
    };
    const StaleCase cases[] = {
        // The abort stays until Vorn, answered, withdraws it.
        {"AbortBehindAWaitingBlock", SharedMemoryCode::NewData, SharedMemoryCode::Abort, 1, 3,
         {SharedMemoryCode::Abort, SharedMemoryCode::Abort}},
        {"AbortTakenAfterTheWaitingBlock", SharedMemoryCode::NewData, SharedMemoryCode::Abort, 2, 0,
         {SharedMemoryCode::None, SharedMemoryCode::None}},
        {"LifeTickBehindAStaleDelete", SharedMemoryCode::Delete, SharedMemoryCode::LifeTick, 1, 3,
         {SharedMemoryCode::LifeTick, SharedMemoryCode::None}},
        {"LifeTickTakenAfterTheStaleDelete", SharedMemoryCode::Delete, SharedMemoryCode::LifeTick, 2, 0,
         {SharedMemoryCode::None, SharedMemoryCode::None}},
    };
    for (const StaleCase& stale : cases) {
        SCOPED_TRACE(stale.name);
        ChannelPair pair(stale.name);
        pair.UseManualClock();
        pair.vorn.value = 7;
        EXPECT_EQ(pair.vorn.Send(stale.stale), 3);
        std::vector<int> taken;
        pair.vorn.SetWhileWaiting([&] {
            if (taken.size() >= stale.takenInWait) return;
            int code = SharedMemoryCode::None;
            EXPECT_EQ(pair.companion.Receive(code), 0);
            taken.push_back(code);
        });
        EXPECT_EQ(pair.vorn.Send(stale.next), stale.result);
        const std::vector<int> both = {stale.stale, stale.next};
        EXPECT_EQ(taken, std::vector<int>(both.begin(), both.begin() + static_cast<long>(stale.takenInWait)));
        std::vector<int> after;
        for (int look = 0; look < 2; ++look) {
            int code = SharedMemoryCode::None;
            BestEffort(pair.companion.Receive(code));
            after.push_back(code);
        }
        EXPECT_EQ(after, stale.takenAfter);
    }
}

// The companion takes signals by kind: a block sent after a life tick it
// had not taken is taken first, the tick next. The tick's acknowledgement,
// the later one, leaves the block's standing.
TEST(ZSharedMemoryCommunication, AnOlderSignalAcknowledgedLastLeavesTheNewerOneAnswered)
{
    ChannelPair pair("OlderLast");
    pair.UseManualClock();
    EXPECT_EQ(pair.vorn.Send(SharedMemoryCode::LifeTick), 3);
    pair.vorn.value = 7;
    std::vector<int> taken;
    pair.vorn.SetWhileWaiting([&] {
        int code = SharedMemoryCode::None;
        while (taken.size() < 2 && pair.companion.Receive(code) == 0) taken.push_back(code);
    });
    EXPECT_EQ(pair.vorn.Send(SharedMemoryCode::NewData), 0);
    EXPECT_EQ(taken, (std::vector<int>{SharedMemoryCode::NewData, SharedMemoryCode::LifeTick}));
}

// Vorn's channel object is made anew for each calibration; the new one's
// signals are not answered by what the companion acknowledged to the old.
TEST(ZSharedMemoryCommunication, ANewOpenerIsNotAnsweredByTheAcknowledgementsOfTheOld)
{
    ChannelPair pair("NewOpener");
    pair.UseManualClock();
    pair.vorn.SetWhileWaiting([&] {
        int code = SharedMemoryCode::None;
        EXPECT_EQ(pair.companion.Receive(code), 0);
    });
    EXPECT_EQ(pair.vorn.Send(SharedMemoryCode::LifeTick), 0);
    pair.vorn.Close();
    IntLink again(UniqueBase("NewOpener"));
    again.SetClock(pair.manual.Clock());
    ASSERT_TRUE(again.Open(false, false));
    EXPECT_EQ(again.Send(SharedMemoryCode::LifeTick), 3);   // nobody took it
    int code = SharedMemoryCode::None;
    EXPECT_EQ(pair.companion.Receive(code), 0);
    EXPECT_EQ(code, SharedMemoryCode::LifeTick);
    again.Close();
}

// The time-outs run on the link's clock: on a test's clock an unanswered
// send and an empty receive take exactly their limits of it.
TEST(ZSharedMemoryCommunication, TimeOutsRunOnTheLinksClock)
{
    ChannelPair pair("Clock");
    pair.UseManualClock();
    const auto start = pair.manual.Now();
    EXPECT_EQ(pair.vorn.Send(SharedMemoryCode::LifeTick), 3);
    EXPECT_EQ(pair.manual.Now() - start, std::chrono::milliseconds(ZSharedMemoryCommunication::kSendTimeoutMs));
    int code = 0;
    ASSERT_EQ(pair.companion.Receive(code), 0);   // the life tick, acknowledged late
    EXPECT_EQ(code, SharedMemoryCode::LifeTick);
    EXPECT_EQ(pair.companion.Receive(code), 3);
    EXPECT_EQ(pair.manual.Now() - start, std::chrono::milliseconds(ZSharedMemoryCommunication::kSendTimeoutMs +
                                                                   ZSharedMemoryCommunication::kReceiveTimeoutMs));
}

TEST(ZSharedMemoryCommunication, SecondCompanionIsRefusedAndToldWhoHoldsTheLink)
{
    const std::string base = UniqueBase("SecondCompanion");
    IntLink first(base);
    ASSERT_TRUE(first.Open(true, false));
    IntLink second(base);
    std::string shown;
    second.SetUserMessageHandler([&](const std::string& text) { shown = text; });
    EXPECT_FALSE(second.Open(true, false));
    EXPECT_NE(shown.find("process " + std::to_string(::getpid())), std::string::npos) << shown;
    // The first companion keeps its link.
    IntLink vorn(base);
    ASSERT_TRUE(vorn.Open(false, false));
    vorn.Close();
    first.Close();
}

TEST(ZSharedMemoryCommunication, OpenerFailsUntilCompanionCreatedChannel)
{
    IntLink vorn(UniqueBase("NotYet"));
    EXPECT_FALSE(vorn.Open(false, false));
    EXPECT_FALSE(vorn.IsOpen());
    EXPECT_EQ(vorn.Send(SharedMemoryCode::LifeTick), 3);
}

TEST(ZSharedMemoryCommunication, CloseReportsFailedBackup)
{
    std::string shown;   // outlives the pair, whose destructor closes again
    ChannelPair pair("Backup");
    pair.vorn.SetUserMessageHandler([&](const std::string& text) { shown = text; });
    pair.vorn.Close();
    EXPECT_EQ(pair.vorn.backups, 0);

    ASSERT_TRUE(pair.vorn.Open(false, true));
    pair.vorn.backupResult = false;
    EXPECT_TRUE(pair.vorn.Close());
    EXPECT_EQ(pair.vorn.backups, 1);
    EXPECT_EQ(shown, "An error occured writing the backup data.");
    EXPECT_FALSE(pair.vorn.IsOpen());
}

// The runtime folder the programs started after it find, as a Vorn of another
// installation (another XDG_RUNTIME_DIR) finds its own; the old one comes back.
class RuntimeFolderAs {
public:
    explicit RuntimeFolderAs(const std::string& folder)
    {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        m_had = old != nullptr;
        if (m_had) m_old = old;
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    ~RuntimeFolderAs()
    {
        if (m_had) {
            ::setenv("XDG_RUNTIME_DIR", m_old.c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
    }
    RuntimeFolderAs(const RuntimeFolderAs&) = delete;
    RuntimeFolderAs& operator=(const RuntimeFolderAs&) = delete;

private:
    bool m_had = false;
    std::string m_old;
};

// One system channel per runtime folder, as one Vorn runs per runtime folder:
// a Vorn with another folder neither reaches this companion nor keeps its own
// from starting; a test's own channel name stands as given.
TEST(ZSharedMemoryCommunication, TheSystemsChannelIsOnePerRuntimeFolder)
{
    TempFolder folder;
    IntLink companion;
    IntLink vorn;
    IntLink otherVorn;
    IntLink otherCompanion;
    IntLink testCompanion(UniqueBase("OwnName"));
    IntLink testVorn(UniqueBase("OwnName"));
    {
        RuntimeFolderAs first(folder / "first");
        ASSERT_TRUE(companion.Open(true, false));
        EXPECT_TRUE(vorn.Open(false, false));
        ASSERT_TRUE(testCompanion.Open(true, false));
    }
    {
        RuntimeFolderAs second(folder / "second");
        EXPECT_FALSE(otherVorn.Open(false, false));
        EXPECT_TRUE(otherCompanion.Open(true, false));
        EXPECT_TRUE(testVorn.Open(false, false));
    }
    for (IntLink* link : {&vorn, &otherVorn, &testVorn, &companion, &otherCompanion, &testCompanion}) link->Close();
}

}  // namespace
