/*
 * Checks the boundary that links the main window with the monitors, the restarter and the GUI
 * controller, together with the bounded queues that carry data and error texts across it. Requests
 * made through one interface are read back where they should arrive: as a message on a recording
 * port, in another interface's queue, or in a copy of the settings. The queue tests then cover
 * order under concurrent use and the two opposite overflow rules: channel data gives up its oldest
 * record, error texts refuse the newest. Tests that read the log share one list of captured lines,
 * so each clears it first and puts the previous output function back afterwards.
 */
#include "app/shell/VornGuiControllerBoundary.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/AppShellRegistration.h"
#include "app/shell/testsupport/RecordingMessagePort.h"
#include "archive/ZValue.h"
#include "core/DebugOutput.h"
#include "core/Status.h"
#include "settings/VornSettings.h"

namespace {

// One request and the message it must cause. The name becomes the suffix of the generated test's
// name, so it has to be unique within the suite and made of characters allowed in an identifier.
struct PostCase {
    const char* name;
    std::function<void(VornGuiControllerBoundary&)> post;
    // The request kinds are numbered per interface: kind 0 gives 1032 from the probe monitor but
    // 1029 from the restarter. The request's second argument arrives as the last field, so toolbar
    // request (1, 1) gives {1025, 0, 1}.
    std::optional<VornGuiPostedMessage> expected;  // none: nothing posted
};

class BoundaryPostTest : public testing::TestWithParam<PostCase> {};

TEST_P(BoundaryPostTest, PostsTheMainWindowsMessageForEachKind)
{
    RegisterAppShellLibrary();
    // Declared before the boundary, which is given its address, so that it is destroyed after it.
    RecordingMessagePort window;
    VornGuiControllerBoundary boundary(&window);
    GetParam().post(boundary);
    const std::vector<VornGuiPostedMessage> posted = window.Take();
    if (GetParam().expected) {
        // Stops the test here on a wrong count, since posted[0] must not be read from an empty
        // list.
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0], *GetParam().expected);
    } else {
        EXPECT_TRUE(posted.empty());
    }
}

// The window system's first user message is 0x400 (1024).
INSTANTIATE_TEST_SUITE_P(
    Kinds, BoundaryPostTest,
    testing::Values(
        PostCase{"ProbeMonitorNewTip", [](auto& b) { b.GetInterfaceForProbeMonitor()->PostRequest(0, 0); },
                 VornGuiPostedMessage{1032, 0, 0}},
        PostCase{"ProbeMonitorOtherKind", [](auto& b) { b.GetInterfaceForProbeMonitor()->PostRequest(1, 0); },
                 std::nullopt},
        PostCase{"RestarterStartThreads",
                 [](auto& b) { b.GetInterfaceForProtocolRestarter()->PostRequest(0, 0); },
                 VornGuiPostedMessage{1029, 0, 0}},
        PostCase{"RestarterEndProtocol", [](auto& b) { b.GetInterfaceForProtocolRestarter()->PostRequest(1, 0); },
                 VornGuiPostedMessage{1031, 0, 0}},
        PostCase{"RestarterOtherKind", [](auto& b) { b.GetInterfaceForProtocolRestarter()->PostRequest(2, 0); },
                 std::nullopt},
        PostCase{"ControllerSettingsSheet", [](auto& b) { b.GetInterfaceForGUIController()->PostRequest(0, 1); },
                 VornGuiPostedMessage{1030, 0, 1}},
        PostCase{"ControllerToolbarOn", [](auto& b) { b.GetInterfaceForGUIController()->PostRequest(1, 1); },
                 VornGuiPostedMessage{1025, 0, 1}},
        PostCase{"ControllerToolbarOff", [](auto& b) { b.GetInterfaceForGUIController()->PostRequest(1, 0); },
                 VornGuiPostedMessage{1025, 0, 0}},
        PostCase{"ControllerDynRef", [](auto& b) { b.GetInterfaceForGUIController()->PostRequest(2, 0); },
                 VornGuiPostedMessage{1027, 0, 0}},
        PostCase{"ControllerSettings", [](auto& b) { b.GetInterfaceForGUIController()->PostRequest(3, 0); },
                 VornGuiPostedMessage{1028, 0, 0}},
        PostCase{"ControllerOtherKind", [](auto& b) { b.GetInterfaceForGUIController()->PostRequest(4, 0); },
                 std::nullopt},
        PostCase{"DynRefFileChanged", [](auto& b) { b.GetInterfaceForDynRefFileMonitor()->NotifyMainWindow(); },
                 VornGuiPostedMessage{1026, 0, 0}},
        PostCase{"DovanWarning", [](auto& b) { b.GetInterfaceForDovanMonitor()->PostRequest(0, 0); },
                 VornGuiPostedMessage{1034, 0, 0}},
        PostCase{"DovanOtherKind", [](auto& b) { b.GetInterfaceForDovanMonitor()->PostRequest(1, 0); },
                 std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VornGuiControllerBoundary, PostsNothingWithoutAMainWindow)
{
    VornGuiControllerBoundary boundary(nullptr);
    // Kinds 3 and 0 are ones that do post when there is a window (1028 and 1034 above), so these
    // calls reach the point where the null port matters.
    boundary.GetInterfaceForGUIController()->PostRequest(3, 0);
    boundary.GetInterfaceForDovanMonitor()->PostRequest(0, 0);
    EXPECT_EQ(boundary.GetSelectedCamera(), "");
}

TEST(VornGuiControllerBoundary, CopiesSettingsWholeInBothDirections)
{
    VornGuiControllerBoundary boundary(nullptr);
    VornSettings edited;
    edited.SetTriggerAveraging(7);
    // Trace: 7 is copied in, the caller's 9 stays outside, and the null SetSettings changes
    // nothing, so the copy read back still says 7. A null target for GetSettings is likewise
    // accepted and ignored.
    boundary.GetInterfaceForGUIController()->SetSettings(&edited);
    edited.SetTriggerAveraging(9);  // the boundary holds a copy, not the caller's tree
    boundary.GetInterfaceForGUIController()->SetSettings(nullptr);
    VornSettings copy;
    boundary.GetInterfaceForGUIController()->GetSettings(&copy);
    boundary.GetInterfaceForGUIController()->GetSettings(nullptr);
    EXPECT_EQ(copy.GetTriggerAveraging(), 7);
}

TEST(VornGuiControllerBoundary, TheMonitorsAnswersAndGeometryReachTheProcedure)
{
    VornGuiControllerBoundary boundary(nullptr);
    // The answer is pushed on one interface and popped on another as a plain int; the constant's
    // value, 4, is what the reader gets.
    ASSERT_TRUE(boundary.GetInterfaceForOxdGui()->PushReferenceWarningAnswer(kReferenceAnswerCollectionOn));
    int answer = -1;
    ASSERT_TRUE(boundary.GetInterfaceForDovanMonitor()->GetAnswers().PopFront(answer));
    EXPECT_EQ(answer, 4);
    // Compares addresses, not contents: both interfaces must hand out the very same queue object,
    // or records pushed on one side would not be seen on the other.
    EXPECT_EQ(&boundary.GetInterfaceForDovanMonitor()->GetCycleData(),
              boundary.GetInterfaceForOxdGui()->GetChannelDataQueue());

    // Starts at a value that the getter must overwrite: with no geometry set it returns false but
    // still writes 0.0 to h.
    double h = -1.0;
    double tanAlpha = -1.0;
    EXPECT_FALSE(boundary.GetInterfaceForOxdGui()->GetActiveCameraGeometry(&h, &tanAlpha));
    EXPECT_EQ(h, 0.0);
    boundary.GetInterfaceForDovanMonitor()->SetActiveCameraGeometry(1.25, 0.5, true);
    EXPECT_TRUE(boundary.GetInterfaceForOxdGui()->GetActiveCameraGeometry(&h, &tanAlpha));
    EXPECT_EQ(h, 1.25);
    EXPECT_EQ(tanAlpha, 0.5);
}

// The answers are offset by 1000, so the two queues hold separate ranges, 0 to 199 and 1000 to
// 1199, and an entry that landed in the wrong queue shows up at once.
TEST(VornGuiControllerBoundary, TwoThreadsPushingIntoDifferentQueuesKeepEachQueuesOrder)
{
    VornGuiControllerBoundary boundary(nullptr);
    constexpr int kCount = 200;
    std::thread gui([&] {
        // A failed ASSERT leaves just this lambda, not the test; the pops after the joins would
        // then fail on the missing entries.
        for (int i = 0; i < kCount; ++i) ASSERT_TRUE(boundary.GetGuiCommandQueue().PushBack(i));
    });
    std::thread window([&] {
        for (int i = 0; i < kCount; ++i) ASSERT_TRUE(boundary.GetNewTipAnswerQueue().PushBack(1000 + i));
    });
    gui.join();
    window.join();
    for (int i = 0; i < kCount; ++i) {
        int code = -1;
        int answer = -1;
        ASSERT_TRUE(boundary.GetInterfaceForGUIController()->GetGuiCommandQueue().PopFront(code));
        ASSERT_TRUE(boundary.GetInterfaceForProbeMonitor()->GetAnswers().PopFront(answer));
        EXPECT_EQ(code, i);
        EXPECT_EQ(answer, 1000 + i);
    }
}

// A record of group `producer` whose one value carries its sequence number.
DovanCycleBlock Record(int producer, int sequence)
{
    DovanCycleBlock record;
    record.first = producer;
    // The value is moved into the record, so the record keeps it alive while it passes through the
    // queue.
    auto value = std::make_unique<ZValue1D>();
    value->SetValue(sequence);
    record.second.push_back(std::move(value));
    return record;
}

TEST(ChannelDataQueue, KeepsEachProducersOrder)
{
    ChannelDataQueue queue;
    constexpr int kCount = 500;
    auto produce = [&](int producer) {
        for (int i = 0; i < kCount; ++i) ASSERT_TRUE(queue.PushBack(Record(producer, i)));
    };
    std::thread first(produce, 4);
    std::thread second(produce, 5);
    first.join();
    second.join();
    // Holds the next sequence number expected from each producer, indexed by the group number,
    // hence six places for groups 4 and 5. Records may interleave freely: 4/0, 5/0, 4/1 passes and
    // leaves next[4] at 2 and next[5] at 1.
    int next[6] = {};
    DovanCycleBlock record;
    // Both producers have been joined, so a failed pop means that the queue is drained, not that
    // it is empty for the moment.
    while (queue.PopFront(record)) {
        ASSERT_EQ(record.second.size(), 1u);
        EXPECT_EQ(record.second[0]->GetScalar(), next[record.first]++);
    }
    // The loop checks just the records that arrived; these totals also catch records missing from
    // the end.
    EXPECT_EQ(next[4], kCount);
    EXPECT_EQ(next[5], kCount);
}

TEST(ChannelDataQueue, TwoReadersNeverTakeTheSameRecord)
{
    ChannelDataQueue queue;
    constexpr int kCount = 2000;
    // Everything is queued before the readers start, so a reader may stop at its first failed pop.
    for (int i = 0; i < kCount; ++i) ASSERT_TRUE(queue.PushBack(Record(4, i)));
    // One list per reader, so the readers need no lock for their results.
    std::vector<int> taken[2];
    auto consume = [&](int reader) {
        DovanCycleBlock record;
        while (queue.PopFront(record)) taken[reader].push_back(static_cast<int>(record.second[0]->GetScalar()));
    };
    std::thread a(consume, 0);
    std::thread b(consume, 1);
    a.join();
    b.join();
    std::set<int> all(taken[0].begin(), taken[0].end());
    all.insert(taken[1].begin(), taken[1].end());
    // Both checks are needed: if one record were taken twice and another lost, the sizes would
    // still add up to 2000, but the set would hold 1999.
    EXPECT_EQ(taken[0].size() + taken[1].size(), static_cast<size_t>(kCount));
    EXPECT_EQ(all.size(), static_cast<size_t>(kCount));
}

TEST(ChannelDataQueue, AFullQueueDropsItsOldestRecord)
{
    RegisterAppShellLibrary();
    ChannelDataQueue queue;
    // The loop runs to the capacity inclusive, one push too many: record 0 has to go, and record 1
    // becomes the front.
    for (size_t i = 0; i <= kChannelDataCapacity; ++i) BestEffort(queue.PushBack(Record(4, static_cast<int>(i))));
    DovanCycleBlock record;
    ASSERT_TRUE(queue.PopFront(record));
    EXPECT_EQ(record.second[0]->GetScalar(), 1.0);
    EXPECT_EQ(queue.GetOverflowCount(), 1u);
}

TEST(PendingErrorMessageQueue, ReadsAndRemovesInOrder)
{
    PendingErrorMessageQueue queue;
    // An empty queue answers with an empty text or false, so a reader can ask without checking the
    // count first.
    EXPECT_EQ(queue.GetFront(), "");
    EXPECT_FALSE(queue.PopFront());
    queue.PushBack("first \xA7");
    queue.PushBack("second");
    EXPECT_EQ(queue.GetCount(), 2);
    EXPECT_EQ(queue.GetFront(), "first \xA7");
    EXPECT_TRUE(queue.PopFront());
    std::string text;
    EXPECT_TRUE(queue.TakeFront(text));
    EXPECT_EQ(text, "second");
    EXPECT_FALSE(queue.TakeFront(text));
}

// The first texts of a spell of failures name its cause; those that come
// after a full queue mostly repeat it.
TEST(PendingErrorMessageQueue, AFullQueueKeepsTheTextsWaitingAndDropsNewOnes)
{
    PendingErrorMessageQueue queue;
    // Pushes 257 texts, "0" to "256", into 256 places; "256" is the one refused.
    for (size_t i = 0; i <= PendingErrorMessageQueue::kCapacity; ++i) queue.PushBack(std::to_string(i));
    EXPECT_EQ(queue.GetCount(), 256);
    EXPECT_EQ(queue.GetFront(), "0");
    EXPECT_EQ(queue.GetDroppedCount(), 1u);
    std::string text;
    while (queue.TakeFront(text)) {
    }
    // The TakeFront that ends the loop finds nothing and leaves the text alone, so it still holds
    // the last one taken.
    EXPECT_EQ(text, "255");
}

// A source that repeats itself while the user is away gives one box with
// the count, not one box per time; distinct texts keep their order, and an
// equal text folds in even when the queue is full.
TEST(PendingErrorMessageQueue, FoldsEqualTextsWaitingIntoOneWithTheirCount)
{
    const std::string refused = "RequestControl() Error.";
    const std::string kTwice = "\r\n\r\n(repeated 1 time)";
    // The note counts repeats after the first push: 240 pushes read as "repeated 239 times".
    std::vector<std::string> refusedThenLost(240, refused);
    refusedThenLost.push_back("Lost the probe.");
    const struct {
        const char* name;
        std::vector<std::string> pushed;
        std::vector<std::string> shown;
    } kCases[] = {
        {"OneRepeated", refusedThenLost,
         {refused + "\r\n\r\n(repeated 239 times)", "Lost the probe."}},
        {"Interleaved", {"a", "b", "a", "c", "b", "a"},
         {"a\r\n\r\n(repeated 2 times)", "b" + kTwice, "c"}},
        {"EqualBytesOnly", {"a", "A", "a ", "a"}, {"a" + kTwice, "A", "a "}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        PendingErrorMessageQueue queue;
        for (const std::string& text : c.pushed) queue.PushBack(text);
        // The count is of waiting entries, not of pushes: the 241 pushes of the first case count
        // as 2. A folded text keeps the place of its first push, so "a", "b", "a" gives "a" before
        // "b".
        EXPECT_EQ(queue.GetCount(), static_cast<int>(c.shown.size()));
        std::vector<std::string> shown;
        std::string text;
        while (queue.TakeFront(text)) shown.push_back(text);
        EXPECT_EQ(shown, c.shown);
    }

    // A text taken is shown: the same text again waits anew.
    PendingErrorMessageQueue queue;
    queue.PushBack(refused);
    std::string text;
    ASSERT_TRUE(queue.TakeFront(text));
    EXPECT_EQ(text, refused);
    queue.PushBack(refused);
    ASSERT_TRUE(queue.TakeFront(text));
    EXPECT_EQ(text, refused);

    // Full of distinct texts: an equal one folds, a new one is dropped.
    for (size_t i = 0; i < PendingErrorMessageQueue::kCapacity; ++i) queue.PushBack(std::to_string(i));
    // Folding needs no new place, so it is not counted as a drop; "new" is the single one. The
    // text taken next carries both notes, the repeats first.
    queue.PushBack("0");
    queue.PushBack("new");
    EXPECT_EQ(queue.GetDroppedCount(), 1u);
    ASSERT_TRUE(queue.TakeFront(text));
    EXPECT_EQ(text, "0" + kTwice + "\r\n\r\n(1 later error message was dropped: they came faster than they could "
                                   "be shown.)");
}

// The debug lines of a drop episode's end, kept for the test that checks them.
std::vector<std::string>& QueueDropLines()
{
    static std::vector<std::string> lines;
    return lines;
}

void KeepQueueDropLine(const std::string& line)
{
    QueueDropLines().push_back(line);
}

// A stalled window lets the newest texts go; the next text taken says how
// many, and the log tells each episode's number once, when the window has
// taken every text.
TEST(PendingErrorMessageQueue, TellsTheUserAndTheLogHowManyTextsWereDropped)
{
    QueueDropLines().clear();
    // Must stay in place until the inner block ends, because the queue logs its last, unfinished
    // episode as it is destroyed.
    const DebugOutputFunction previous = SetDebugOutput(&KeepQueueDropLine);
    std::vector<std::string> shown;
    {
        PendingErrorMessageQueue queue(VORNGUICONTROLLERBOUNDARY_LIST_FULL);
        // Makes 259 pushes: "error 0" to "error 255" wait, and the last three are dropped.
        const size_t kPushed = PendingErrorMessageQueue::kCapacity + 3;
        for (size_t i = 0; i < kPushed; ++i) queue.PushBack("error " + std::to_string(i));
        EXPECT_EQ(queue.GetDroppedCount(), 3u);
        std::string text;
        ASSERT_TRUE(queue.TakeFront(text));
        shown.push_back(text);
        // One finds room while the window shows the first, two more go:
        // told with the next text.
        for (size_t i = 0; i < 3; ++i) queue.PushBack("late " + std::to_string(i));
        while (queue.TakeFront(text)) shown.push_back(text);
        // A new episode, ended by nobody: logged when the queue goes.
        for (size_t i = 0; i <= PendingErrorMessageQueue::kCapacity; ++i) {
            queue.PushBack("again " + std::to_string(i));
        }
    }
    SetDebugOutput(previous);
    // 256 "error" texts and "late 0", which got the place freed by the first take. The size is
    // asserted first because the checks below index up to 255.
    ASSERT_EQ(shown.size(), PendingErrorMessageQueue::kCapacity + 1);
    EXPECT_EQ(shown[0], "error 0\r\n\r\n(3 later error messages were dropped: they came faster than they could be "
                        "shown.)");
    EXPECT_EQ(shown[1], "error 1\r\n\r\n(2 later error messages were dropped: they came faster than they could be "
                        "shown.)");
    EXPECT_EQ(shown[2], "error 2");
    EXPECT_EQ(shown[255], "error 255");
    EXPECT_EQ(shown.back(), "late 0");
    // The user's notes said 3 and then 2, but the queue was not emptied in between, so the log
    // sums them as one episode of 5. The second line is the single drop among the "again" texts.
    EXPECT_EQ(QueueDropLines(),
              (std::vector<std::string>{
                  "Queue full (159010): error texts dropped, the newest first, before the reader caught up: 5\n",
                  "Queue full (159010): error texts dropped, the newest first, before the reader caught up: 1\n"}));
}

TEST(ChannelDataQueue, LogsEachDropEpisodeOnceWithItsNumber)
{
    RegisterAppShellLibrary();
    QueueDropLines().clear();
    const DebugOutputFunction previous = SetDebugOutput(&KeepQueueDropLine);
    {
        ChannelDataQueue queue;
        // Seven pushes beyond the capacity drop records 0 to 6, so a full capacity of records is
        // left to take and the log names 7 in one line, not seven lines.
        for (size_t i = 0; i < kChannelDataCapacity + 7; ++i) {
            BestEffort(queue.PushBack(Record(4, static_cast<int>(i))));
        }
        DovanCycleBlock record;
        size_t taken = 0;
        while (queue.PopFront(record)) ++taken;
        EXPECT_EQ(taken, kChannelDataCapacity);
        EXPECT_EQ(queue.GetOverflowCount(), 7u);
    }
    SetDebugOutput(previous);
    EXPECT_EQ(QueueDropLines(), (std::vector<std::string>{"Queue full (159010): entries dropped, the oldest first, "
                                                          "before the reader caught up: 7\n"}));
}

}  // namespace
