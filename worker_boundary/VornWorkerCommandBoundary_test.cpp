/*
 * Exercises one boundary object through both of its interfaces, the worker's and the command
 * side's. The first tests fix what a single thread sees: flags that reading clears, alarms that
 * overwrite each other, and commands in order. Table-driven tests then run the same body over the
 * five lists, to see what a full list does, and over the kinds of delivery, to see which wake
 * signal each raises. The last test runs both sides on their own threads and compares what was
 * taken with what was left.
 */
#include "worker_boundary/VornWorkerCommandBoundary.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "archive/ZValue.h"
#include "core/ZErrorHandler.h"
#include "worker_boundary/WorkerBoundaryErrors.h"

namespace {

using namespace std::chrono_literals;

// Generous: a loaded machine may be slow; a raised signal returns at once.
constexpr auto kBoundaryLongWait = 30s;
// Planted as the thread's root error before a list overflows. A list that drops its oldest entry
// must leave it in place, while one that refuses replaces it.
constexpr int kBoundaryEarlierError = 1;

// Builds a description that differs from another only in its LED count, which the tests use as a
// recognisable number. The setter insists on reporting its changes, and they are dropped here.
VornWorkerHardwareConfiguration HardwareWithLeds(uint32_t leds)
{
    VornWorkerHardwareConfiguration hardware;
    HardwareChange changes = 0;
    hardware.SetTotalNumberOfLeds(static_cast<int32_t>(leds), changes);
    return hardware;
}

// The flag says that something new was stored, not that something is there: it goes up with each
// store, down with a read, and the description stays readable in between.
TEST(VornWorkerCommandBoundary, ReadingTheHardwareClearsOnlyTheChangedFlag)
{
    VornWorkerCommandBoundary boundary;
    // Both references name the same object, so what goes in through one interface must come out
    // through the other.
    VornWorkerCommandBoundaryInterfaceForWorker& worker = boundary;
    VornWorkerCommandBoundaryInterfaceForCommandSide& side = boundary;
    EXPECT_FALSE(side.IsHardwareConfigurationChanged());
    worker.SetHardwareConfiguration(HardwareWithLeds(24));
    EXPECT_TRUE(side.IsHardwareConfigurationChanged());

    // The second round proves that reading copies the description and does not move it out: 24
    // LEDs must be there again although the flag is already down.
    for (int read = 0; read < 2; ++read) {
        SCOPED_TRACE(read);
        VornWorkerHardwareConfiguration out;
        side.GetHardwareConfiguration(out);
        EXPECT_EQ(out.GetTotalNumberOfLeds(), 24u);
        EXPECT_FALSE(side.IsHardwareConfigurationChanged());
    }
    worker.SetHardwareConfiguration(HardwareWithLeds(30));
    EXPECT_TRUE(side.IsHardwareConfigurationChanged());
}

// The two alarms differ in each field checked below, so a field left over from the first would
// show.
TEST(VornWorkerCommandBoundary, SecondAlarmOverwritesTheFirstWithEveryField)
{
    VornWorkerCommandBoundary boundary;
    VornWorkerCommandBoundaryInterfaceForWorker& worker = boundary;
    VornWorkerCommandBoundaryInterfaceForCommandSide& side = boundary;
    ZCoreDeviceHardwareAlarmEvent first(7);
    first.SetDeviceName("probe A");
    first.AddStringParameter("Temperature", "71");
    ZCoreDeviceHardwareAlarmEvent second(9);
    second.SetDeviceName("probe B");
    second.SetDeviceText("battery");
    second.AddStringParameter("Voltage", "3.1");
    second.SetTimeStamp(1234);
    worker.SetHardwareAlarm(first);
    worker.SetHardwareAlarm(second);
    EXPECT_TRUE(side.IsHardwareAlarmNew());

    ZCoreDeviceHardwareAlarmEvent out;
    side.GetHardwareAlarm(out);
    EXPECT_FALSE(side.IsHardwareAlarmNew());
    EXPECT_EQ(out.GetErrorCode(), 9u);
    EXPECT_EQ(out.GetDeviceName(), "probe B");
    EXPECT_EQ(out.GetDeviceText(), "battery");
    // The whole string is compared, so the first alarm's Temperature parameter would be noticed if
    // the parameters were merged rather than replaced.
    EXPECT_EQ(out.GetStringParameters(), "$Voltage=\"3.1\"");
    EXPECT_EQ(out.GetTimeStamp(), 1234u);
}

TEST(VornWorkerCommandBoundary, CommandsComeOutOldestFirst)
{
    VornWorkerCommandBoundary boundary;
    VornWorkerCommandBoundaryInterfaceForCommandSide& side = boundary;
    VornWorkerCommandBoundaryInterfaceForWorker& worker = boundary;
    EXPECT_TRUE(side.GetCommandQueue().PushBack({1, kWorkerCommandStart}));
    EXPECT_TRUE(side.GetCommandQueue().PushBack({2, kWorkerCommandStop}));
    VornWorkerCommandItem command;
    ASSERT_TRUE(worker.GetCommandQueue().PopFront(command));
    EXPECT_EQ(command.commandId, 1u);
    EXPECT_EQ(command.code, kWorkerCommandStart);
    ASSERT_TRUE(worker.GetCommandQueue().PopFront(command));
    EXPECT_EQ(command.commandId, 2u);
    EXPECT_EQ(command.code, kWorkerCommandStop);
    // An empty list answers false at once and does not wait for a command.
    EXPECT_FALSE(worker.GetCommandQueue().PopFront(command));
}

// One list of the boundary seen through numbers: push n, take every n left.
struct ListCase {
    const char* name;
    // Wraps the number in the list's own item type and returns what PushBack returned.
    std::function<bool(VornWorkerCommandBoundary&, int)> push;
    // Empties the list and turns the items back into their numbers, oldest first.
    std::function<std::vector<int>(VornWorkerCommandBoundary&)> drain;
    std::vector<int> left;  // after 1, 2, 3 onto a list of two
    int treeRoot;           // the pushing thread's error root afterwards
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

// Takes the list as a pointer to its getter, because no boundary exists yet when the table is
// built; each test supplies its own. Make and Number must be inverses of each other, or the
// numbers drained would not match those pushed.
template <class Item, class Make, class Number>
ListCase MakeListCase(const char* name, ZLockedList<Item>& (VornWorkerCommandBoundary::*list)(), Make make,
                      Number number, bool refuses)
{
    // The lambdas capture by copy, since the case outlives this call. After pushing 1, 2, 3, a
    // refusing list keeps 1 and 2 and reports the full list in the error tree; a dropping list
    // keeps 2 and 3 and leaves the tree as it was.
    return ListCase{
        name,
        [list, make](VornWorkerCommandBoundary& boundary, int n) { return (boundary.*list)().PushBack(make(n)); },
        [list, number](VornWorkerCommandBoundary& boundary) {
            // Item is reused for each pop, so its number has to be taken before the next one
            // overwrites it.
            std::vector<int> numbers;
            Item item;
            while ((boundary.*list)().PopFront(item)) numbers.push_back(number(item));
            return numbers;
        },
        refuses ? std::vector<int>{1, 2} : std::vector<int>{2, 3},
        refuses ? VORNCOMMANDPROCESSOR_LIST_FULL : kBoundaryEarlierError};
}

std::vector<ListCase> ListCases()
{
    auto same = [](int n) { return n; };
    // The data blocks carry their number as channel group and hold no values, so that each weighs
    // the same and a bound of two blocks' bytes admits exactly two.
    return {
        MakeListCase("Commands", &VornWorkerCommandBoundary::GetCommandQueue,
                     [](int n) { return VornWorkerCommandItem{static_cast<uint32_t>(n), kWorkerCommandTrigger}; },
                     [](const VornWorkerCommandItem& item) { return static_cast<int>(item.commandId); }, true),
        MakeListCase("StateChanges", &VornWorkerCommandBoundary::GetStateChangeQueue, same, same, true),
        MakeListCase("ButtonEvents", &VornWorkerCommandBoundary::GetButtonEventQueue, same, same, true),
        MakeListCase("Results", &VornWorkerCommandBoundary::GetResultQueue,
                     [](int n) { return VornWorkerResultItem{static_cast<uint32_t>(n), ""}; },
                     [](const VornWorkerResultItem& item) { return static_cast<int>(item.commandId); }, false),
        MakeListCase("ChannelData", &VornWorkerCommandBoundary::GetChannelDataQueue,
                     [](int n) { return VornWorkerDataBlock{n, {}}; },
                     [](const VornWorkerDataBlock& block) { return block.channelGroup; }, false),
    };
}

class BoundaryListTest : public testing::TestWithParam<ListCase> {};

// Commands, state changes and button events must not vanish: a full list
// refuses the new one and tells the sender. Results and data blocks make
// room by dropping the oldest, which is only logged and counted.
TEST_P(BoundaryListTest, FullListRefusesOrDropsTheOldest)
{
    // Two entries, and two empty data blocks' bytes.
    VornWorkerCommandBoundary boundary(2, 2 * VornWorkerDataBlockBytes(VornWorkerDataBlock{}));
    // The error tree belongs to the thread and may still hold something from an earlier test, so
    // the check below starts from a known root.
    GetThreadErrorHandler()->SetRootError(kBoundaryEarlierError, "earlier");
    EXPECT_TRUE(GetParam().push(boundary, 1));
    EXPECT_TRUE(GetParam().push(boundary, 2));
    // False in both kinds of list: either 3 was refused, or it went in and 1 was lost for it. Only
    // the contents and the error root tell the two apart.
    EXPECT_FALSE(GetParam().push(boundary, 3));
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), GetParam().treeRoot);
    EXPECT_EQ(GetParam().drain(boundary), GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(Lists, BoundaryListTest, testing::ValuesIn(ListCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The data blocks' list is bounded in bytes, not in entries: it holds five
// minutes of 100 cycles a second of the largest cycles it is meant for
// (three blocks, 40 values of the largest class between them, each block's
// list with room for 40), and drops the oldest beyond.
TEST(VornWorkerCommandBoundary, DataBlocksOfFiveMinutesOfTheLargestCyclesFit)
{
    // The 40 values are dealt out in turn, so the blocks get 14, 13 and 13 of them; the sum below
    // depends only on the total.
    std::vector<VornWorkerDataBlock> cycle(3);
    for (size_t value = 0; value < 40; ++value) {
        VornWorkerDataBlock& block = cycle[value % 3];
        // Fixes the room at 40 from the first value on; later calls change nothing. Without it the
        // vector's own growth would decide the capacity, and the exact sum below would not hold.
        block.values.reserve(40);
        block.values.push_back(std::make_unique<ZValue6D>());
    }
    size_t cycleBytes = 0;
    for (const VornWorkerDataBlock& block : cycle) cycleBytes += VornWorkerDataBlockBytes(block);
    EXPECT_EQ(cycleBytes, 3 * (sizeof(VornWorkerDataBlock) + 40 * sizeof(void*)) + 40 * sizeof(ZValue6D));
    // Together the two checks say that exactly 30,000 whole cycles fit and not one more. They also
    // hold ZValue6D to being the largest class: if another outgrew it, the bound would rise by far
    // more than one cycle and the second check would fail.
    EXPECT_GE(kDataBlockListBytes, 5 * 60 * 100 * cycleBytes);
    EXPECT_LT(kDataBlockListBytes, 5 * 60 * 100 * cycleBytes + cycleBytes);

    VornWorkerCommandBoundary boundary;
    ZLockedList<VornWorkerDataBlock>& list = boundary.GetChannelDataQueue();
    EXPECT_EQ(list.GetByteBound(), kDataBlockListBytes);
    // 3 x 4096 = 12,288 blocks, three times what the other lists take, yet only a small part of
    // the bound in bytes.
    for (size_t i = 0; i < 3 * kWorkerBoundaryListCapacity; ++i) {
        VornWorkerDataBlock block;
        // The byte count after the loop expects room for one pointer, which is what a first
        // push_back onto an empty vector reserves in the common standard libraries.
        block.values.push_back(std::make_unique<ZValue1D>());
        ASSERT_TRUE(list.PushBack(std::move(block))) << i;   // no bound in entries
    }
    EXPECT_EQ(list.GetBytes(), 3 * kWorkerBoundaryListCapacity * (sizeof(VornWorkerDataBlock) + sizeof(void*) +
                                                                  sizeof(ZValue1D)));
}

// A bound of 0 bytes still bounds the list: one block at a time.
TEST(VornWorkerCommandBoundary, DataBlocksAreBoundedWhateverTheBoundGiven)
{
    VornWorkerCommandBoundary boundary(kWorkerBoundaryListCapacity, 0);
    ZLockedList<VornWorkerDataBlock>& list = boundary.GetChannelDataQueue();
    EXPECT_TRUE(list.PushBack(VornWorkerDataBlock{1, {}}));
    // The empty block still weighs its own size, which is more than 0 bytes, yet the list keeps
    // one entry instead of ending up empty; false reports that the other was dropped.
    EXPECT_FALSE(list.PushBack(VornWorkerDataBlock{2, {}}));
    EXPECT_EQ(list.GetCount(), 1u);
}

// One delivery and the signals it must raise. Both flags are stated, so that a delivery that wakes
// its own side as well fails too.
struct WakeCase {
    const char* name;
    std::function<void(VornWorkerCommandBoundary&)> leave;
    bool wakesWorker;
    bool wakesCommandSide;
};
void PrintTo(const WakeCase& c, std::ostream* os) { *os << c.name; }

class BoundaryWakeTest : public testing::TestWithParam<WakeCase> {};

// Each side waits for what the other leaves, and only for that.
TEST_P(BoundaryWakeTest, WhatOneSideLeavesWakesTheOther)
{
    // A new boundary for each case, so that no signal raised by another delivery is still pending.
    VornWorkerCommandBoundary boundary;
    GetParam().leave(boundary);
    // A wait of zero only asks whether the signal is raised, so the cases that expect no wake cost
    // no time.
    EXPECT_EQ(boundary.GetWorkerWakeSignal().WaitFor(0s), GetParam().wakesWorker);
    EXPECT_EQ(boundary.GetCommandSideWakeSignal().WaitFor(0s), GetParam().wakesCommandSide);
}

// Settings wake neither side: the worker fetches them when it wants them, as the loop of the
// threaded test below does in each round.
INSTANTIATE_TEST_SUITE_P(
    Deliveries, BoundaryWakeTest,
    testing::Values(
        WakeCase{"Command", [](auto& b) { EXPECT_TRUE(b.GetCommandQueue().PushBack({1, kWorkerCommandStart})); },
                 true, false},
        WakeCase{"Result", [](auto& b) { EXPECT_TRUE(b.GetResultQueue().PushBack({1, ""})); }, false, true},
        WakeCase{"StateChange", [](auto& b) { EXPECT_TRUE(b.GetStateChangeQueue().PushBack(1)); }, false, true},
        WakeCase{"ButtonEvent", [](auto& b) { EXPECT_TRUE(b.GetButtonEventQueue().PushBack(1)); }, false, true},
        WakeCase{"ChannelData", [](auto& b) { EXPECT_TRUE(b.GetChannelDataQueue().PushBack({})); }, false, true},
        WakeCase{"Hardware", [](auto& b) { b.SetHardwareConfiguration(HardwareWithLeds(1)); }, false, true},
        WakeCase{"Alarm", [](auto& b) { b.SetHardwareAlarm(ZCoreDeviceHardwareAlarmEvent(3)); }, false, true},
        WakeCase{"Settings", [](auto& b) { b.SetSettings(VornSettings()); }, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The worker leaves results, state changes and hardware descriptions while
// the command side takes them and queues commands and settings; nothing is
// lost or reordered, and every copy is whole. (Run under ThreadSanitizer too.)
TEST(VornWorkerCommandBoundary, BothSidesAtOnceLoseNothing)
{
    // The worker never waits for the command side while it delivers, so a list may have to hold
    // all 2000 entries at once; 4096 leaves room for that.
    constexpr int kCount = 2000;  // below the capacity: nothing may overflow
    VornWorkerCommandBoundary boundary;
    {
        // Below every value the command side hands over, so that a worker that
        // reads before the first hand-over still sees a rising sequence.
        VornSettings first;
        first.SetTriggerAveraging(0);
        boundary.SetSettings(first);
    }
    std::vector<int> commandsTaken;
    std::vector<int> settingsSeen;
    std::thread workerThread([&] {
        VornWorkerCommandBoundaryInterfaceForWorker& worker = boundary;
        VornWorkerCommandItem command;
        VornSettings settings;
        // First phase: the worker delivers without pausing and takes whatever commands happen to
        // be there, so that both directions are busy together.
        for (int i = 0; i < kCount; ++i) {
            EXPECT_TRUE(worker.GetResultQueue().PushBack({static_cast<uint32_t>(i + 1), std::to_string(i)}));
            EXPECT_TRUE(worker.GetStateChangeQueue().PushBack(i));
            worker.SetHardwareConfiguration(HardwareWithLeds(static_cast<uint32_t>(i)));
            while (worker.GetCommandQueue().PopFront(command)) commandsTaken.push_back(static_cast<int>(command.commandId));
            worker.GetSettings(settings);
            // The worker may see one value several times and miss others, because settings are a
            // last value and not a list. Only their order can be checked at the end.
            settingsSeen.push_back(settings.GetTriggerAveraging());
        }
        // Second phase: all is delivered, and only the remaining commands are awaited.
        while (static_cast<int>(commandsTaken.size()) < kCount) {
            // The list is tried before each wait. A command queued between the failed pop and the
            // wait leaves the signal raised, so the wait returns at once; a signal for a command
            // already taken only costs one more round.
            if (!worker.GetCommandQueue().PopFront(command)) {
                if (!worker.GetWorkerWakeSignal().WaitFor(kBoundaryLongWait)) break;  // the command side gave up
                continue;
            }
            commandsTaken.push_back(static_cast<int>(command.commandId));
        }
    });

    VornWorkerCommandBoundaryInterfaceForCommandSide& side = boundary;
    std::vector<int> states;
    std::vector<uint32_t> results;
    uint32_t lastLeds = 0;
    VornSettings settings;
    int commandsQueued = 0;
    // The lists must yield all 2000 entries, but descriptions overwrite each other, so for them
    // the loop waits only for the last one, with 1999 LEDs.
    while (static_cast<int>(states.size()) < kCount || static_cast<int>(results.size()) < kCount ||
           lastLeds != kCount - 1) {
        // One command and one set of settings per round spreads them over the worker's deliveries;
        // the averaging climbs from 1 to 2000 along with the command ids.
        if (commandsQueued < kCount) {
            ++commandsQueued;
            EXPECT_TRUE(side.GetCommandQueue().PushBack({static_cast<uint32_t>(commandsQueued), kWorkerCommandTrigger}));
            settings.SetTriggerAveraging(commandsQueued);
            side.SetSettings(settings);
        }
        bool took = false;
        int state = 0;
        while (side.GetStateChangeQueue().PopFront(state)) {
            states.push_back(state);
            took = true;
        }
        VornWorkerResultItem result;
        while (side.GetResultQueue().PopFront(result)) {
            // Id and text were pushed as a pair, id 5 with "4", so an item mixed from two pushes
            // would show here.
            EXPECT_EQ(result.text, std::to_string(result.commandId - 1));
            results.push_back(result.commandId);
            took = true;
        }
        if (side.IsHardwareConfigurationChanged()) {
            VornWorkerHardwareConfiguration hardware;
            side.GetHardwareConfiguration(hardware);
            // Descriptions may be skipped between two reads, but an older one must not appear
            // after a newer one.
            EXPECT_GE(hardware.GetTotalNumberOfLeds(), lastLeds);
            lastLeds = hardware.GetTotalNumberOfLeds();
            took = true;
        }
        // Sleeps only when this round found nothing and no command is left to queue. Whatever
        // arrives after the lists were looked at has raised the signal, so it is not slept
        // through; a timeout ends the loop and the size checks below report it.
        if (!took && commandsQueued == kCount && !side.GetCommandSideWakeSignal().WaitFor(kBoundaryLongWait)) break;
    }
    // The loop may end before all commands are queued, if the worker delivered quickly or the wait
    // timed out. The worker still counts on 2000 of them: had the loop stopped after 300, ids 301
    // to 2000 follow here, and without them the worker would sit out its long wait.
    for (; commandsQueued < kCount; ++commandsQueued) {
        EXPECT_TRUE(side.GetCommandQueue().PushBack({static_cast<uint32_t>(commandsQueued + 1), 0}));
    }
    // The worker writes commandsTaken and settingsSeen without a lock, so they may be read only
    // once its thread has ended.
    workerThread.join();

    // Fatal checks, because the loop below indexes all three vectors up to kCount.
    ASSERT_EQ(states.size(), static_cast<size_t>(kCount));
    ASSERT_EQ(results.size(), static_cast<size_t>(kCount));
    ASSERT_EQ(commandsTaken.size(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(states[static_cast<size_t>(i)], i);
        EXPECT_EQ(results[static_cast<size_t>(i)], static_cast<uint32_t>(i + 1));
        EXPECT_EQ(commandsTaken[static_cast<size_t>(i)], i + 1);
    }
    EXPECT_EQ(lastLeds, static_cast<uint32_t>(kCount - 1));
    EXPECT_TRUE(std::is_sorted(settingsSeen.begin(), settingsSeen.end()));
}

}  // namespace
