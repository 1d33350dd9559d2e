/*
 * Checks that the proxy between the procedure thread and the window thread keeps its promises
 * about order, waiting, publication, errors and shutdown. Each test builds a bench with a fake
 * window port, whose journal records what the window was told, and then plays the procedure thread
 * itself or starts a thread for it. Requests go through the port's task queue, so a test reads
 * results after a call that waits, through the journal's own wait, or from a task run on the
 * window thread. Tests of waiting hold the window thread so that it cannot answer, and must
 * release it before the bench goes away, because the proxy's destructor waits for the window to be
 * destroyed.
 */
#include "app/shell/cAcquisitionWindowProxy.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/AppShellRegistration.h"
#include "app/shell/OxdThreadMessageQueue.h"
#include "app/shell/testsupport/FakeAcquisitionWindow.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/ManualClock.h"
#include "core/testsupport/ThreadErrors.h"

using namespace std::chrono_literals;

namespace {

// Real-time limit for the tests' own waits, so a lost answer shows up as a failed expectation
// instead of a hang. It is unrelated to the proxy's time-outs, which run on the clock in the
// options.
constexpr auto kProxyTestDeadline = 20s;

// The proxy on a fake window, with the procedure thread's debugger output kept.
struct ProxyBench {
    explicit ProxyBench(Clock clock = {})
    {
        RegisterAppShellLibrary();
        options.port = &port;
        options.messages = &messages;
        options.clock = std::move(clock);
        options.debugOutput = [this](const std::string& line) { debug.Add(line); };
        options.dispatch = [this](int message) { dispatched.push_back(message); };
    }
    // Copies the options into the proxy, so a test changes them, or port settings such as
    // hasViewer, before this call. The constructor waits for the window's creation, which
    // therefore is already handled when this returns.
    cAcquisitionWindowProxy& Make()
    {
        proxy = std::make_unique<cAcquisitionWindowProxy>(options);
        return *proxy;
    }
    // The window's journal once count entries are there.
    std::vector<std::string> Journal(size_t count) { return port.journal.WaitFor(count, kProxyTestDeadline); }

    FakeAcquisitionPort port;
    OxdThreadMessageQueue messages;
    cAcquisitionWindowProxy::Options options;
    // The debugger output so far.
    std::vector<std::string> DebugLines() { return debug.WaitFor(0, 0ms); }

    EventJournal debug;   // the procedure thread's debugger output
    // Written from within the proxy's waits, on whichever thread is waiting, and has no lock; read
    // it when no wait is running.
    std::vector<int> dispatched;
    // Declared last so that it is destroyed first: its destructor still waits on the port, reads
    // the message queue and writes debugger lines, all of which are members above.
    std::unique_ptr<cAcquisitionWindowProxy> proxy;
};

size_t CountLines(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

}  // namespace

TEST(cAcquisitionWindowProxy, HandsRequestsToTheWindowInOrder)
{
    ProxyBench bench;
    cAcquisitionWindowProxy& proxy = bench.Make();
    std::vector<OxdTargetPositionID> targets(2);
    const std::string description = "<scene/>";
    EXPECT_TRUE(proxy.SetTitle("Dovan"));
    EXPECT_TRUE(proxy.SetTargetPositions(targets));
    EXPECT_TRUE(proxy.SetVisualisationXML(description));
    EXPECT_TRUE(proxy.SetBarChannelGroup(4));
    // The group ids travel as unsigned values and the journal prints them signed: -5 goes in as
    // 4294967291 and must come out as -5 again.
    EXPECT_TRUE(proxy.SetTargetChannelGroup(static_cast<uint32_t>(-5)));
    EXPECT_TRUE(proxy.SetCameraChannelGroup(static_cast<uint32_t>(-4)));
    EXPECT_TRUE(proxy.SetCompleteMessageTime(1500));
    EXPECT_TRUE(proxy.SetCameraOrientation(2));
    EXPECT_TRUE(proxy.SetVolumeSize(3.0, 2.1, 6.0));
    EXPECT_TRUE(proxy.EnableSkipPosition(true));
    EXPECT_TRUE(proxy.SetSkipOnLastPosition(false));
    proxy.EnableWindowInput(false);
    // The one request in this sequence that waits for the window thread. As requests are handled
    // in order, its return means that all the earlier ones were handled too.
    EXPECT_TRUE(proxy.ShowAcquisitionWindow(true));
    // The number after xml is the length of the text: "<scene/>" has 8 characters.
    const std::vector<std::string> expected = {
        "window created", "title Dovan", "targets 2", "xml 8", "bar group 4", "target group -5", "camera group -4",
        "complete time 1500", "orientation 2", "volume 3.000000 2.100000 6.000000", "skip enabled 1",
        "skip on last 0", "input 0", "show 1"};
    EXPECT_EQ(bench.Journal(expected.size()), expected);
    EXPECT_EQ(proxy.GetLastReportedError(), 0);
}

TEST(cAcquisitionWindowProxy, CollectsTheWindowSidesErrorsAndRaisesThemOnce)
{
    ProxyBench bench;
    // Must be set before Make, as the missing viewer is reported while the window is being
    // created.
    bench.port.hasViewer = false;
    cAcquisitionWindowProxy& proxy = bench.Make();
    EXPECT_EQ(proxy.GetLastReportedError(), VORNACQUISITIONWINDOW_SCENOVA_IS_NOT_REGISTERED);
    EXPECT_TRUE(proxy.SetTargetPositions({}));
    EXPECT_TRUE(proxy.SetVisualisationXML(""));
    EXPECT_TRUE(proxy.ShowAcquisitionWindow(true));   // a barrier behind both
    // Two more codes have arrived since 1340602, first 1340600 for the empty list and then 1340601
    // for the empty text; only the newest is returned here.
    EXPECT_EQ(proxy.GetLastReportedError(), VORNACQUISITIONWINDOW_SET_VISUALISATION_XML);

    proxy.RaiseErrors(true);
    EXPECT_EQ(ErrorCodeSequence(),
              (std::vector<int>{VORNACQUISITIONWINDOW_SCENOVA_IS_NOT_REGISTERED,
                                VORNACQUISITIONWINDOW_SET_TARGET_POSITIONS_NOT_VALID_TARGET_POSITIONS,
                                VORNACQUISITIONWINDOW_SET_VISUALISATION_XML}));
    EXPECT_EQ(proxy.GetLastReportedError(), 0);
    // The codes were forgotten by the first call, so the thread's error tree stays at three
    // entries instead of growing to six.
    proxy.RaiseErrors(true);
    EXPECT_EQ(ErrorCodeSequence().size(), 3u);
}

TEST(cAcquisitionWindowProxy, PublishesOnlyWithEveryPartFreshlyStaged)
{
    struct Case {
        const char* name;
        bool atTarget, counter, deviation;
        bool published;
    };
    const Case cases[] = {
        {"AllParts", true, true, true, true},
        {"NoAtTarget", false, true, true, false},
        {"NoCounter", true, false, true, false},
        {"NoDeviation", true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new proxy for each case, so that no staged part or untaken snapshot carries over from
        // the one before.
        ProxyBench bench;
        cAcquisitionWindowProxy& proxy = bench.Make();
        ZAutoDovanData measurement;
        // The measurement is staged by the update call itself, so the cases leave out just one of
        // the other three parts at a time.
        if (c.atTarget) proxy.SetAtTarget(true);
        if (c.counter) proxy.SetSampleCounter(3);
        if (c.deviation) proxy.SetDeviation(AcquisitionDeviation{12.5, 0.25, 3, 7, 0, 0});
        EXPECT_EQ(proxy.UpdateAcquisitionProgress(measurement), c.published);
        AcquisitionSnapshot taken;
        EXPECT_EQ(proxy.TakePublished(taken), c.published);
        // The staged parts start afresh either way.
        EXPECT_FALSE(proxy.UpdateAcquisitionProgress(measurement));
    }
}

TEST(cAcquisitionWindowProxy, WindowShowsAPublishedSnapshotInItsOrderOnce)
{
    ProxyBench bench;
    cAcquisitionWindowProxy& proxy = bench.Make();
    proxy.SetRequiredSamples(250);
    proxy.SetCurrentTarget(4);
    proxy.SetAtTarget(true);
    proxy.SetSampleCounter(17);
    proxy.SetDeviation(AcquisitionDeviation{12.5, 0.25, 1, 7, 1, 0});
    ASSERT_TRUE(proxy.UpdateAcquisitionProgress(ZAutoDovanData{}));
    std::vector<std::string> shown;
    // The window belongs to the window thread, so the refresh runs there; the list is copied out
    // in the same task to be compared on this thread.
    bench.port.RunOnWindowThread([&] {
        bench.port.window->Refresh();
        bench.port.window->Refresh();   // nothing new
        shown = bench.port.window->displays;
    });
    // A single "display" at the end shows that the second refresh drew nothing: the first one had
    // already taken the snapshot.
    EXPECT_EQ(shown, (std::vector<std::string>{"target 4", "required 250", "tolerance 7", "distance 12.500000",
                                               "angle -1.000000", "near 1", "samples 17", "at target 1",
                                               "display"}));
}

// A target's last snapshot completes its position in the window: a later
// publication (the next target's) never replaces it before the window took
// it; the snapshots between are the live view, and only the newest counts.
TEST(cAcquisitionWindowProxy, LastSnapshotOfATargetWaitsForTheWindow)
{
    ProxyBench bench;
    cAcquisitionWindowProxy& proxy = bench.Make();
    // Stages all the parts anew for every call, since a publication uses them up. With 5 required
    // samples, a counter of 5 marks the target's last snapshot.
    const auto publish = [&proxy](int target, int counter) {
        proxy.SetRequiredSamples(5);
        proxy.SetCurrentTarget(target);
        proxy.SetAtTarget(true);
        proxy.SetSampleCounter(counter);
        proxy.SetDeviation(AcquisitionDeviation{});
        EXPECT_TRUE(proxy.UpdateAcquisitionProgress(ZAutoDovanData{}));
    };
    publish(0, 4);
    publish(0, 5);   // target 0 complete
    publish(1, 5);   // target 1 complete
    publish(2, 1);
    publish(2, 2);
    std::vector<std::pair<int, int>> taken;
    AcquisitionSnapshot snapshot;
    while (proxy.TakePublished(snapshot)) taken.emplace_back(snapshot.currentTarget, snapshot.sampleCounter);
    // (0, 4) is replaced by (0, 5), as 4 is short of the required 5. (0, 5) and (1, 5) are set
    // aside when their successors arrive, and (2, 1) gives way to (2, 2). The takes then return
    // the two set aside, oldest first, and the newest last.
    EXPECT_EQ(taken, (std::vector<std::pair<int, int>>{{0, 5}, {1, 5}, {2, 2}}));
}

TEST(cAcquisitionWindowProxy, RequestsAfterTheUserClosedTheWindowDoNothing)
{
    ProxyBench bench;
    cAcquisitionWindowProxy& proxy = bench.Make();
    bench.port.RunOnWindowThread([&] { bench.port.window->CloseByUser(); });
    EXPECT_FALSE(proxy.SetBarChannelGroup(4));
    // Returns at once although its wait has no limit, because nothing is queued once the window
    // thread is gone.
    EXPECT_FALSE(proxy.ShowAcquisitionWindow(true));
    proxy.SetAtTarget(true);
    proxy.SetSampleCounter(1);
    proxy.SetDeviation({});
    EXPECT_FALSE(proxy.UpdateAcquisitionProgress(ZAutoDovanData{}));
    // Neither "bar group 4" nor "show 1" may appear, which shows that the refused requests never
    // reached the window.
    EXPECT_EQ(bench.Journal(2), (std::vector<std::string>{"window created", "window destroyed"}));
}

TEST(cAcquisitionWindowProxy, WaitServesTenMessagesAPass)
{
    ManualClock clock;
    ProxyBench bench(clock.Clock());
    cAcquisitionWindowProxy& proxy = bench.Make();
    for (int i = 0; i < 12; ++i) bench.messages.Post(kOxdSkipMessage);
    // Creating the window already logged a wait of its own, so only lines from here on are
    // counted.
    const size_t before = bench.DebugLines().size();
    AcquisitionWaitEvent never;
    EXPECT_FALSE(proxy.WaitWithMessagePump(never, 20));
    EXPECT_EQ(bench.dispatched.size(), 12u);
    const std::vector<std::string> all = bench.DebugLines();
    const std::vector<std::string> lines(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    const std::string processing = "Wait loop processing messages - Processing a valid message.\n";
    // The first pass ends after ten messages; the eleventh waits for the next.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines.front(), "Entering waiting loop...\n");
    // Relies on the size check above, as the range needs at least 11 lines. The 15 are one on
    // entering, twelve for the messages, one for the time-out and one on leaving.
    EXPECT_EQ(CountLines({lines.begin() + 1, lines.begin() + 11}, processing), 10u);
    EXPECT_EQ(CountLines(lines, processing), 12u);
    EXPECT_EQ(CountLines(lines, "Wait loop stopped - timeout has elapsed!\n"), 1u);
    EXPECT_EQ(lines.back(), "Exiting wait loop!\n");
}

TEST(cAcquisitionWindowProxy, StopEndsAWaitAndIsConsumed)
{
    ProxyBench bench;
    cAcquisitionWindowProxy& proxy = bench.Make();
    bench.port.Hold();   // the window thread answers nothing meanwhile
    // Posted after Make, or the constructor's wait for the window would have consumed it.
    bench.messages.Post(kOxdStopMessage);
    EXPECT_FALSE(proxy.ShowAcquisitionWindow(true));
    EXPECT_TRUE(bench.messages.IsEmpty());
    EXPECT_EQ(CountLines(bench.DebugLines(), "Wait loop stopped - received stop message!\n"), 1u);
    // Without this the bench's teardown would never end, as the destructor waits for the held
    // thread to destroy the window.
    bench.port.Release();
}

// A window thread busy building the window's scene for minutes (a loaded
// machine) keeps the procedure waiting, not failing.
TEST(cAcquisitionWindowProxy, ShowWaitsForABusyWindowThreadAsLongAsItTakes)
{
    // The procedure's clock runs a hundred times fast: each 1 ms sleep of the
    // wait loop passes 100 ms.
    auto elapsedMs = std::make_shared<std::atomic<int64_t>>(0);
    Clock clock;
    clock.now = [elapsedMs] { return Clock::TimePoint(std::chrono::hours(1) + std::chrono::milliseconds(elapsedMs->load())); };
    clock.sleepMs = [elapsedMs](uint32_t ms) { elapsedMs->fetch_add(int64_t{ms} * 100); };
    ProxyBench bench(clock);
    cAcquisitionWindowProxy& proxy = bench.Make();
    bench.port.Hold();
    // From here only the show's wait moves the clock.
    const int64_t begin = elapsedMs->load();
    // -1 while the call is still waiting, then 1 or 0 for its result.
    std::atomic<int> shown{-1};
    std::thread procedure([&] { shown = proxy.ShowAcquisitionWindow(true) ? 1 : 0; });
    const auto until = std::chrono::steady_clock::now() + kProxyTestDeadline;
    // Ends when two minutes of procedure time have passed, when the call returns too early, or at
    // the real deadline. At a hundredfold speed, 120000 ms take about 1200 sleeps of 1 ms.
    while (elapsedMs->load() - begin < 120000 && shown == -1 && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
    }
    // Expectations rather than assertions, so that a failure still reaches the release and the
    // join; destroying a thread that is still joinable would terminate the program.
    EXPECT_GE(elapsedMs->load() - begin, 120000);
    EXPECT_EQ(shown.load(), -1);   // still waiting after two minutes
    bench.port.Release();
    procedure.join();
    EXPECT_EQ(shown.load(), 1);
}

TEST(cAcquisitionWindowProxy, ShowGivesUpAfterATimeOutSet)
{
    ManualClock clock;
    ProxyBench bench(clock.Clock());
    bench.options.showTimeoutMs = 30000;
    cAcquisitionWindowProxy& proxy = bench.Make();
    bench.port.Hold();
    EXPECT_FALSE(proxy.ShowAcquisitionWindow(true));
    // A newly made manual clock reads the starting time, so the difference is the manual time
    // passed since the test began.
    EXPECT_GE(clock.Now() - ManualClock().Now(), 30000ms);
    bench.port.Release();
}

TEST(cAcquisitionWindowProxy, DestructorWaitsForTheWindowThroughAStop)
{
    ProxyBench bench;
    bench.Make();
    bench.port.Hold();
    bench.messages.Post(kOxdStopMessage);
    const size_t before = bench.DebugLines().size();
    std::atomic<bool> destroyedBeforeReturn{false};
    std::thread procedure([&] {
        bench.proxy.reset();
        // Read directly after the destructor returned and before anything else can delay it, so
        // the entry must have been made while the destructor was waiting.
        destroyedBeforeReturn = CountLines(bench.port.journal.WaitFor(0, 0ms), "window destroyed") == 1;
    });
    // The window thread goes on only once the stop reached the destructor's wait.
    const std::vector<std::string> lines = bench.debug.WaitFor(before + 2, kProxyTestDeadline);
    EXPECT_GE(lines.size(), before + 2);
    EXPECT_EQ(lines.at(before + 1), "Wait loop stopped - received stop message!\n");
    bench.port.Release();
    procedure.join();
    EXPECT_TRUE(destroyedBeforeReturn);
    // The stop stays for the procedure's own checks.
    EXPECT_TRUE(bench.messages.HasStop());
}

TEST(cAcquisitionWindowProxy, ResultsDialogAnswersOrEndsOnStop)
{
    ProxyBench bench;
    cAcquisitionWindowProxy& proxy = bench.Make();
    OxdResultsInput input;
    input.rows.resize(2);
    bench.port.resultsAnswer = [](const OxdResultsInput&) { return OxdResultsAnswer{3, {1, 0}}; };
    OxdResultsAnswer answer;
    EXPECT_EQ(proxy.RunResultsDialog(input, answer), 3);
    EXPECT_EQ(answer.repeat, (std::vector<int32_t>{1, 0}));

    // With no answer function the dialog stays open unanswered, so only the stop can end the next
    // wait. The change is made on the window thread, which is where the dialog is handled.
    bench.port.RunOnWindowThread([&] { bench.port.resultsAnswer = nullptr; });
    bench.messages.Post(kOxdStopMessage);
    // 4 stands for no answer from the user, and the dialog must already be closed when the call
    // returns.
    EXPECT_EQ(proxy.RunResultsDialog(input, answer), 4);
    EXPECT_FALSE(bench.port.ResultsOpen());
}
