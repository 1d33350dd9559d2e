/*
 * Tests the document mostly on a manual clock, so that the phases of the indications are checked
 * to the millisecond without waiting. Requests are followed through a real message queue, or
 * through a port that handles each message while it is being posted, which exposes the order of
 * queuing and posting. One test runs a writing thread against a reading one, and one covers the
 * limit of the message queue by itself.
 */
#include "worker/VornGuiDocument.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/testsupport/ManualClock.h"
#include "worker/VornGuiMessageQueue.h"

namespace {

using std::chrono::milliseconds;

// Starts from -1, which is no message number, so a getter that failed to write its output would
// not pass for message 0.
int CurrentMessage(VornGuiDocument& document)
{
    int number = -1;
    document.GetCurrentMessageIndication(number);
    return number;
}

// A document on a manual clock, posting into a queue.
struct GuiDocumentBench {
    // The clock and the port are declared before the document because its initialiser uses both;
    // members are destroyed in reverse order, so the document also goes before the port it
    // borrows.
    ManualClock manual;
    VornGuiMessageQueue port;
    VornGuiDocument document{&port, manual.Clock()};
};

struct MessageOnPhaseCase {
    int number;
    int64_t onPhaseMs;
};

class GuiDocumentMessageOnPhase : public testing::TestWithParam<MessageOnPhaseCase> {};

// Checks both sides of the limit. Message 1 is still current at exactly 1000 ms and gone at 1001
// ms, when the endless message 0 shows through again.
TEST_P(GuiDocumentMessageOnPhase, ShowsMessageForItsOnPhase)
{
    GuiDocumentBench bench;
    bench.document.ShowMessageIndication(GetParam().number);
    bench.manual.Advance(milliseconds(GetParam().onPhaseMs));
    EXPECT_EQ(CurrentMessage(bench.document), GetParam().number);
    bench.manual.Advance(milliseconds(1));
    EXPECT_EQ(CurrentMessage(bench.document), 0);
}

// Covers each message with a phase of its own, and neighbours with the default phase: 39, 42 and
// 44 would fail if the cases around 40, 41 and 43 were widened to a range. 45 is the last valid
// number.
INSTANTIATE_TEST_SUITE_P(Numbers, GuiDocumentMessageOnPhase,
                         testing::Values(MessageOnPhaseCase{1, 1000}, MessageOnPhaseCase{2, 500},
                                         MessageOnPhaseCase{5, 2000}, MessageOnPhaseCase{11, 2000},
                                         MessageOnPhaseCase{12, 500}, MessageOnPhaseCase{39, 500},
                                         MessageOnPhaseCase{40, 2000}, MessageOnPhaseCase{41, 2000},
                                         MessageOnPhaseCase{42, 500}, MessageOnPhaseCase{43, 2000},
                                         MessageOnPhaseCase{44, 500}, MessageOnPhaseCase{45, 500}),
                         [](const auto& info) { return "Message" + std::to_string(info.param.number); });

// Message 5 has 2000 ms and message 20 has 500 ms, both from time 0. At 1500 ms message 20 is over
// while 5 still runs behind the held 12; at 2100 ms 5 is over too and 0 is left.
TEST(VornGuiDocument, ShowsHighestShownOrHeldMessage)
{
    GuiDocumentBench bench;
    VornGuiDocument& document = bench.document;
    document.HoldMessageIndication(12);
    document.HoldMessageIndication(12);
    // Two holds less one release leave a count of 1, so 12 stays current although it was never
    // shown.
    document.ReleaseMessageIndication(12);
    EXPECT_EQ(CurrentMessage(document), 12);
    document.ShowMessageIndication(5);
    EXPECT_EQ(CurrentMessage(document), 12);   // a lower message stays hidden behind a held one
    document.ShowMessageIndication(20);
    EXPECT_EQ(CurrentMessage(document), 20);
    bench.manual.Advance(milliseconds(1500));
    EXPECT_EQ(CurrentMessage(document), 12);   // 20 is over, 12 still held
    // The count drops to 0 here, and message 5, hidden until now, appears for the rest of its
    // phase.
    document.ReleaseMessageIndication(12);
    EXPECT_EQ(CurrentMessage(document), 5);
    bench.manual.Advance(milliseconds(600));
    EXPECT_EQ(CurrentMessage(document), 0);
}

TEST(VornGuiDocument, IgnoresNumbersOutOfRange)
{
    GuiDocumentBench bench;
    VornGuiDocument& document = bench.document;
    // With every bit set, a command reported as disabled below can only come from the range check.
    document.SetToolbarEnableSet(VornToolbarEnableSet().set());
    // 46 is the first number past the messages; for the status indications all three numbers lie
    // outside as well.
    for (const int number : {-1, 46, 1000}) {
        SCOPED_TRACE(number);
        document.ShowMessageIndication(number);
        document.HoldMessageIndication(number);
        document.ReleaseMessageIndication(number);
        document.SetGuiFeedback(number, true);
        document.FlashGuiFeedback(number);
        EXPECT_EQ(CurrentMessage(document), 0);
    }
    // The status indications end at 6, so 7 is their first number out of range, though it is a
    // valid message number.
    for (const int number : {-1, 7}) {
        document.SetGuiFeedback(number, true);
        document.FlashGuiFeedback(number);
    }
    bool active = true;
    document.GetGuiFeedback0(active);
    EXPECT_FALSE(active);
    for (const int bit : {-1, 13, 64}) {
        SCOPED_TRACE(bit);
        bool enabled = true;
        document.IsToolbarCommandEnabled(bit, enabled);
        EXPECT_FALSE(enabled);
    }
}

TEST(VornGuiDocument, ReadsEachToolbarBit)
{
    GuiDocumentBench bench;
    // From the right, the groups hold bits 0 and 2, none, bit 9, and bit 12: the four numbers
    // expected below. Bit 12 is the highest the set has.
    const VornToolbarEnableSet set(0b1'0010'0000'0101);
    bench.document.SetToolbarEnableSet(set);
    for (int bit = 0; bit < VornGuiDocument::kNumberOfToolbarCommands; ++bit) {
        SCOPED_TRACE(bit);
        bool enabled = false;
        bench.document.IsToolbarCommandEnabled(bit, enabled);
        EXPECT_EQ(enabled, bit == 0 || bit == 2 || bit == 9 || bit == 12);
    }
}

// The status indications that the GUI reads, by number (4 has no reader).
std::vector<bool> ReadGuiFeedbacks(VornGuiDocument& document)
{
    // Entry 4 is never written and stays false; the extra outputs of getters 3 and 6 are read only
    // because the calls require them.
    bool active[VornGuiDocument::kNumberOfGuiFeedbacks] = {};
    bool flag = false;
    float temperature = 0.0f;
    document.GetGuiFeedback0(active[0]);
    document.GetGuiFeedback1(active[1]);
    document.GetGuiFeedback2(active[2]);
    document.GetGuiFeedback3(active[3], flag, temperature);
    document.GetGuiFeedback5(active[5]);
    document.GetGuiFeedback6(active[6], flag);
    return std::vector<bool>(std::begin(active), std::end(active));
}

// Compares all the readers at once, so a getter wired to the wrong indication fails twice: it
// misses its own and answers for another. A new document for each number keeps earlier indications
// out of the result.
TEST(VornGuiDocument, EachGuiFeedbackReaderReadsItsOwnIndication)
{
    for (const int number : {0, 1, 2, 3, 5, 6}) {
        SCOPED_TRACE(number);
        GuiDocumentBench bench;
        bench.document.SetGuiFeedback(number, true);
        std::vector<bool> expected(VornGuiDocument::kNumberOfGuiFeedbacks, false);
        expected[static_cast<size_t>(number)] = true;
        EXPECT_EQ(ReadGuiFeedbacks(bench.document), expected);
    }
}

TEST(VornGuiDocument, GuiFeedbackStaysActiveUntilSwitchedOff)
{
    for (const bool flash : {true, false}) {
        SCOPED_TRACE(flash ? "flashed" : "switched on");
        GuiDocumentBench bench;
        if (flash) bench.document.FlashGuiFeedback(2);
        else bench.document.SetGuiFeedback(2, true);
        bool active = false;
        // The steps add up to 0, 500, 501 and 3600501 ms. For the flash, 501 ms lies just past its
        // on phase, so the last two reads check that the off phase still counts as active.
        for (const int64_t stepMs : {0, 500, 1, 3600000}) {
            bench.manual.Advance(milliseconds(stepMs));
            bench.document.GetGuiFeedback2(active);
            EXPECT_TRUE(active);
        }
        bench.document.SetGuiFeedback(2, false);
        bench.document.GetGuiFeedback2(active);
        EXPECT_FALSE(active);
    }
}

// Each output starts with a value that is not the empty result, which shows the difference between
// the functions: the launch and dialog ones overwrite it, while TakeNotification leaves it alone.
TEST(VornGuiDocument, TakesNothingFromEmptyLists)
{
    GuiDocumentBench bench;
    std::string path = "old path";
    std::string arguments = "old arguments";
    bench.document.TakeLaunchRequest(path, arguments);
    EXPECT_EQ(path, "");
    EXPECT_EQ(arguments, "");
    int dialog = 7;
    bench.document.TakeOpenDialogRequest(dialog);
    EXPECT_EQ(dialog, 0);
    dialog = 7;
    bench.document.TakeCloseDialogRequest(dialog);
    EXPECT_EQ(dialog, 0);
    int code = 7;
    std::string text = "untouched";
    EXPECT_FALSE(bench.document.TakeNotification(code, text));
    EXPECT_EQ(code, 7);
    EXPECT_EQ(text, "untouched");
}

// A window that handles each message as it arrives, on the posting thread:
// it takes the request the message announces, as the main window does.
class HandlingPort : public VornGuiMessagePort {
public:
    // The handler runs inside the document's Request call. If the message were posted before the
    // request was queued, the handler would find an empty list and record, for instance, "open 0"
    // instead of "open 2".
    void Post(uint32_t message, intptr_t wParam, intptr_t lParam) override
    {
        posted.push_back({message, wParam, lParam});
        if (handler) handler(message);
    }
    std::vector<VornGuiPostedMessage> posted;
    std::function<void(uint32_t)> handler;
};

TEST(VornGuiDocument, QueuesEachRequestBeforeItsMessage)
{
    HandlingPort port;
    // No manual clock is needed, since nothing here depends on a phase.
    VornGuiDocument document(&port);
    std::vector<std::string> taken;
    port.handler = [&](uint32_t message) {
        int dialog = 0;
        std::string path, arguments;
        if (message == kVornGuiMessageLaunchApplication) {
            document.TakeLaunchRequest(path, arguments);
            taken.push_back("launch " + path + " " + arguments);
        } else if (message == kVornGuiMessageOpenDialog) {
            document.TakeOpenDialogRequest(dialog);
            taken.push_back("open " + std::to_string(dialog));
        } else if (message == kVornGuiMessageCloseDialog) {
            document.TakeCloseDialogRequest(dialog);
            taken.push_back("close " + std::to_string(dialog));
        }
    };
    document.RequestLaunchApplication("../bin/Ostrel", "3 probe.xml");
    document.RequestOpenDialog(2);
    document.RequestCloseDialog(5);
    document.PostProbeButtonEvent(4, true);
    document.PostProbeButtonEvent(1, false);

    // The message numbers are written out rather than taken from the constants, so a change of a
    // constant's value fails here. The button events carry their data as parameters: the button
    // number, then 1 for true and 0 for false.
    const std::vector<VornGuiPostedMessage> expectedMessages = {
        {0x432, 0, 0}, {0x433, 0, 0}, {0x434, 0, 0}, {0x435, 4, 1}, {0x435, 1, 0},
    };
    EXPECT_EQ(port.posted, expectedMessages);
    const std::vector<std::string> expectedTaken = {"launch ../bin/Ostrel 3 probe.xml", "open 2", "close 5"};
    EXPECT_EQ(taken, expectedTaken);
}

TEST(VornGuiDocument, KeepsRequestsInOrderUntilTaken)
{
    GuiDocumentBench bench;
    VornGuiDocument& document = bench.document;
    document.RequestOpenDialog(1);
    document.RequestOpenDialog(3);
    document.RequestLaunchApplication("a", "1");
    document.RequestLaunchApplication("b", "2");
    // One message for each request, across both kinds; draining the port leaves the requests
    // themselves in the document.
    EXPECT_EQ(bench.port.TakeAll().size(), 4u);
    int dialog = 0;
    document.TakeOpenDialogRequest(dialog);
    EXPECT_EQ(dialog, 1);
    document.TakeOpenDialogRequest(dialog);
    EXPECT_EQ(dialog, 3);
    std::string path, arguments;
    // A look leaves the request queued until the windows take it.
    document.PeekLaunchRequest(path, arguments);
    EXPECT_EQ(path + arguments, "a1");
    document.TakeLaunchRequest(path, arguments);
    EXPECT_EQ(path + arguments, "a1");
    // Request "b" still waits after "a" was taken, so the answer is about the whole list and not
    // just the latest request.
    EXPECT_TRUE(document.HasLaunchRequest());
    document.PeekLaunchRequest(path, arguments);
    EXPECT_EQ(path + arguments, "b2");
    document.TakeLaunchRequest(path, arguments);
    EXPECT_EQ(path + arguments, "b2");
    EXPECT_FALSE(document.HasLaunchRequest());
    // On an empty list the look clears the strings too, so "b2" from the call before does not
    // remain.
    document.PeekLaunchRequest(path, arguments);
    EXPECT_EQ(path + arguments, "");
    document.TakeLaunchRequest(path, arguments);
    EXPECT_EQ(path + arguments, "");
}

TEST(VornGuiMessageQueue, WakesOncePerPostAndDropsBeyondItsLimit)
{
    int wakes = 0;
    VornGuiMessageQueue queue([&wakes] { ++wakes; });
    // Posts two messages more than the queue holds. Those two wake nobody and are only counted as
    // dropped.
    for (size_t i = 0; i < VornGuiMessageQueue::kMaxWaitingMessages + 2; ++i) {
        queue.Post(kVornGuiMessageProbeButtonEvent, static_cast<intptr_t>(i), 0);
    }
    EXPECT_EQ(wakes, static_cast<int>(VornGuiMessageQueue::kMaxWaitingMessages));
    EXPECT_EQ(queue.GetDroppedCount(), 2u);
    const std::vector<VornGuiPostedMessage> taken = queue.TakeAll();
    ASSERT_EQ(taken.size(), VornGuiMessageQueue::kMaxWaitingMessages);
    // The newest messages are the ones dropped: the queue keeps the first one, 0, up to its limit
    // less one, in order.
    EXPECT_EQ(taken.front().wParam, 0);
    EXPECT_EQ(taken.back().wParam, static_cast<intptr_t>(VornGuiMessageQueue::kMaxWaitingMessages - 1));
    // Draining makes room again, so a full queue does not stay closed to later messages.
    queue.Post(kVornGuiMessageOpenDialog, 0, 0);
    EXPECT_EQ(queue.TakeAll().size(), 1u);
}

// The worker thread writes while the GUI thread reads and drains, as in the
// program; the dialogs arrive whole and in order, one per message.
TEST(VornGuiDocument, GuiThreadReadsWhileWorkerWrites)
{
    VornGuiMessageQueue port;
    VornGuiDocument document(&port);
    // Fewer than the queue holds: however slowly this thread reads (a loaded
    // machine), no message is dropped for want of room.
    constexpr int kGuiDocumentWrites = static_cast<int>(VornGuiMessageQueue::kMaxWaitingMessages) - 24;
    std::atomic<bool> workerDone{false};
    std::thread worker([&] {
        // Starts at 1 because 0 is both the state a new document reports and the answer for no
        // waiting dialog.
        for (int i = 1; i <= kGuiDocumentWrites; ++i) {
            document.SetReportedState(i);
            document.ShowMessageIndication(i % VornGuiDocument::kNumberOfMessageIndications);
            document.HoldMessageIndication(7);
            document.ReleaseMessageIndication(7);
            document.SetGuiFeedback(i % VornGuiDocument::kNumberOfGuiFeedbacks, i % 2 == 0);
            document.SetToolbarEnableSet(VornToolbarEnableSet(static_cast<unsigned long>(i)));
            document.SetWorkpieceTemperatureStatus(i % 2 == 0, static_cast<float>(i));
            document.RequestOpenDialog(i);
        }
        workerDone = true;
    });

    int lastState = 0;
    int expectedDialog = 1;
    // Bounds the wait: if a message were lost, expectedDialog would stop rising, and the test
    // would end in a failed comparison rather than hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (expectedDialog <= kGuiDocumentWrites && std::chrono::steady_clock::now() < deadline) {
        const int state = document.GetReportedState();
        // The worker only raises the state, so a lower value than before would be a wrong read.
        // Equal is fine, as this loop may come round before the next write.
        EXPECT_GE(state, lastState);
        lastState = state;
        int number = 0;
        document.GetCurrentMessageIndication(number);
        bool active = false, flag = false, enabled = false;
        float temperature = 0.0f;
        document.GetGuiFeedback3(active, flag, temperature);
        document.IsToolbarCommandEnabled(3, enabled);
        document.SetProbeButtonCapture(expectedDialog % 2 == 0);
        // Each dialog is queued before its message is posted, so there may briefly be more dialogs
        // than messages but never fewer. Taking one dialog for each message therefore finds the
        // next number every time and not the 0 of an empty list.
        for (const VornGuiPostedMessage& message : port.TakeAll()) {
            ASSERT_EQ(message.message, kVornGuiMessageOpenDialog);
            int dialog = 0;
            document.TakeOpenDialogRequest(dialog);
            ASSERT_EQ(dialog, expectedDialog);
            ++expectedDialog;
        }
        if (!workerDone) std::this_thread::yield();
    }
    // Joined before the last checks, so that the worker's final state has been written even if the
    // loop ended at the deadline.
    worker.join();
    EXPECT_EQ(expectedDialog, kGuiDocumentWrites + 1);
    EXPECT_EQ(document.GetReportedState(), kGuiDocumentWrites);
}

}  // namespace

namespace {

TEST(VornGuiDocument, TellsTheListenerOfEachChangeOfTheReportedState)
{
    GuiDocumentBench bench;
    std::vector<int> seen;
    // The listener reads the document from within SetReportedState, which relies on the document's
    // lock being released before the call.
    bench.document.SetReportedStateListener([&] { seen.push_back(bench.document.GetReportedState()); });
    bench.document.SetReportedState(7);
    bench.document.SetReportedState(7);   // no change, no call
    bench.document.SetReportedState(1);
    // An empty listener ends the calls: the state still changes to 2, but 2 does not appear in the
    // list.
    bench.document.SetReportedStateListener({});
    bench.document.SetReportedState(2);
    EXPECT_EQ(seen, (std::vector<int>{7, 1}));
    EXPECT_EQ(bench.document.GetReportedState(), 2);
}

}  // namespace
