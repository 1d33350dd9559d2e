/*
 * Runs the automatic reference procedure on its own thread, from recorded lines to the files it
 * writes, and checks what the window, the owner and the disk got. Three threads meet in OxdRun:
 * the replay thread feeds the queue and calls beforeLine, the fake port's window thread calls hook
 * and resultsAnswer, and the procedure's thread takes records and messages. A test sets its
 * callbacks first and then calls Run, which returns once the procedure ended or the deadline
 * passed. To act at a known point, a callback posts its message and blocks until the procedure
 * took it.
 */
#include "app/shell/cOxdUtilityThread.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/PendingErrorMessageQueue.h"
#include "app/shell/cOxdDataQueueSimulation.h"
#include "app/shell/testsupport/OxdProcedureBench.h"
#include "core/Status.h"
#include "platform/ComponentTable.h"
#include "reference/ScenovaWrapper.h"

using namespace std::chrono_literals;

namespace {

// A run that hangs makes Run return "still running" after this time instead of blocking the test
// program.
constexpr uint32_t kOxdRunDeadlineMs = 30000;

// A procedure run fed by the simulated source in lockstep: each recorded
// line goes into the queue only after the procedure took the one before, so
// no measurement is dropped as stale; beforeLine runs first for each line.
struct OxdRun {
    OxdRun()
    {
        cOxdDataQueueSimulation::Options options;
        options.pause = [this] {
            // Until the procedure took the last record, or the run is over.
            while (simulation->GetQueue().GetCount() != 0 && !ending.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Called with the queue empty and the line not yet pushed, so whatever beforeLine does
            // comes before this line and after the one before it.
            if (beforeLine && !ending.load()) beforeLine(line);
            ++line;
        };
        simulation = std::make_unique<cOxdDataQueueSimulation>(options);
        // Replaces the bench's own queue, so the procedure reads what the simulation pushes.
        bench.owner.queue = &simulation->GetQueue();
    }
    ~OxdRun()
    {
        // Must be set before Stop: with the procedure gone nobody empties the queue, and a replay
        // thread waiting in pause leaves its loop only through this flag.
        ending = true;
        BestEffort(simulation->Stop());
    }

    // The three targets, five samples each.
    static std::vector<std::string> EveryTarget()
    {
        std::vector<std::string> lines;
        for (size_t t = 0; t < 3; ++t) lines.insert(lines.end(), 5, OxdProcedureBench::AtTarget(t));
        return lines;
    }

    // Runs the procedure over the recording to its end; the error text it left, if any.
    std::string Run(const std::vector<std::string>& lines)
    {
        // The source is loaded and started before the procedure. An empty return means a run that
        // ended without an error; the fixed texts name the step that failed.
        ChannelDataQueue* queue = nullptr;
        if (simulation->Load(bench.WriteRecording(lines), 0, &queue) != 0 || !simulation->Start()) return "no source";
        COxdUtility::Options options = bench.ProcedureOptions();
        options.writeTpcFile = writeTpcFile;
        options.refreshPeriodMs = refreshPeriodMs;
        if (!thread.Start(std::move(options), &errors)) return "no thread";
        if (!thread.WaitForEnd(kOxdRunDeadlineMs)) return "still running";
        std::string text;
        std::string all;
        while (errors.TakeFront(text)) all += text;
        return all;
    }

    // Posts a message and holds the calling thread until the procedure took it.
    void PostAndWaitTaken(const std::function<void()>& post)
    {
        // Waits for the message to be taken, not for its effect. A caller on the replay thread
        // holds back the next line meanwhile, one on the window thread the next window task. After
        // 20 s it gives up silently and the test's own checks have to fail.
        post();
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!thread.GetMessages().IsEmpty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Pushes one temperature block straight into the queue, past the replay. The caller must wait
    // for the queue to empty before the next line, or the lockstep is lost.
    static void PushTemperatures(ChannelDataQueue& queue, double a, double b, double c)
    {
        std::vector<std::unique_ptr<ZValue>> values;
        for (double t : {a, b, c}) {
            auto value = std::make_unique<ZValue1D>();
            value->SetValue(t);
            values.push_back(std::move(value));
        }
        BestEffort(queue.PushBack(DovanCycleBlock(5, std::move(values))));
    }

    bool ResultFileWritten() const
    {
        // The bench writes no result file of its own, so one that exists comes from the run.
        return std::filesystem::exists(GetAutoDovanResultFilePath(bench.calibFolder, OxdProcedureBench::kCamera));
    }

    OxdProcedureBench bench;
    std::unique_ptr<cOxdDataQueueSimulation> simulation;
    std::function<void(int)> beforeLine;
    std::function<bool(const std::string&, const FltMatrix&, double, double)> writeTpcFile;
    uint32_t refreshPeriodMs = 100;
    int line = 0;                     // the replay thread's
    std::atomic<bool> ending{false};
    PendingErrorMessageQueue errors;
    // Declared last, so it is destroyed before the error queue, the simulation and the bench that
    // it works with.
    cOxdUtilityThread thread;
};

OxdResultsAnswer AcceptResults(const OxdResultsInput&)
{
    return OxdResultsAnswer{kOxdActionProcess, {}};
}

// The recording viewer control's record of its host's calls ("3 SendChannels_v1 415").
std::string RecordedViewerCalls()
{
    ComponentLibrary library;
    if (library.Open(VORN_RECORDING_SCENOVA) != 0) return "not loaded";
    const auto calls = reinterpret_cast<const char* (*)()>(library.Symbol("RecordingScenovaCalls"));
    // The text is copied into the returned string before library goes out of scope.
    return calls ? calls() : "";
}

TEST(cOxdUtilityThread, WholeRunWritesTheTpcFileThenTheResultFile)
{
    OxdRun run;
    run.bench.port.resultsAnswer = AcceptResults;
    // The window hosts the recording viewer; at the results it takes the last published state.
    WriteWholeFile(run.bench.root / "table.txt", std::string(kScenovaClassId) + " " + VORN_RECORDING_SCENOVA + "\n");
    run.bench.port.viewerTable = run.bench.root / "table.txt";
    run.refreshPeriodMs = 0;
    // The port notes the dialog before it asks resultsAnswer, so this refresh reaches the viewer
    // while the run still waits for its answer.
    run.bench.port.hook = [&run](const std::string& seen) {
        if (seen == "results 3 rows") run.bench.port.window->Refresh();
    };
    EXPECT_EQ(run.Run(OxdRun::EveryTarget()), "");
    const std::string viewer = RecordedViewerCalls();
    EXPECT_NE(viewer.find("4 InitializeViewer_v1 "), std::string::npos) << viewer;
    EXPECT_NE(viewer.find("3 SendChannels_v1 "), std::string::npos) << viewer;

    FltMatrix model;
    double h = 0.0;
    double tgAlfa0 = 0.0;
    ASSERT_TRUE(ReadTPCParameters(run.bench.tpcPath, model, h, tgAlfa0));
    double corrections = 0.0;
    // The bench wrote a model of zeros, so a sum above zero can only come from the run; absolute
    // values keep opposite signs from cancelling.
    for (int row = 0; row < 3; ++row) corrections += std::fabs(model(row, 5)) + std::fabs(model(row, 6));
    EXPECT_GT(corrections, 0.0);   // the identified model replaced the zero one

    int orientation = -1;
    DovanResultList results;
    std::string date;
    double temperatures[3];
    ASSERT_TRUE(ReadAutoDovanResults(run.bench.calibFolder, OxdProcedureBench::kCamera, orientation, results, date,
                                     temperatures));
    ASSERT_EQ(results.size(), 3u);
    const double tolerances[3] = {0.105, 0.1275, 0.2275};   // zones 1, 2 and 3 at 1500 mm
    for (size_t t = 0; t < 3; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(results[t].name, std::string("X").append(std::to_string(t + 1)));
        EXPECT_NEAR(results[t].tolerance, tolerances[t], 1e-9);
        EXPECT_NEAR(results[t].nominalDistance, 1500.0, 1e-9);
        // The recording holds the X pair at 1500 * 1.0002 = 1500.3 mm, 0.3 mm over nominal, and
        // the correction has to shrink that.
        EXPECT_LT(std::fabs(results[t].deviationAfter), std::fabs(results[t].deviationBefore));
    }
    // Needs no waiting time, since Run returned only after the procedure ended.
    EXPECT_EQ(run.bench.owner.answers.WaitFor(3, 0ms), (std::vector<std::string>{"4", "5", "6"}));
    EXPECT_FALSE(run.thread.IsRunning());
}

// Each target's last sample reaches the window, however long the refresh
// period: the window sees every position complete, with its counter at the
// required samples (never one short).
TEST(cOxdUtilityThread, WindowSeesEveryTargetsLastSample)
{
    OxdRun run;
    run.bench.port.resultsAnswer = AcceptResults;
    run.refreshPeriodMs = 3600000;   // no refresh falls due within the run
    std::vector<std::string> shown;  // the window thread's, read after the run
    run.bench.port.hook = [&](const std::string& seen) {
        if (seen != "results 3 rows") return;
        FakeAcquisitionView& window = *run.bench.port.window;
        // One refresh more than there are targets: a state left over or shown twice would add
        // entries to the six expected ones.
        for (int refresh = 0; refresh < 4; ++refresh) window.Refresh();
        for (const std::string& display : window.displays) {
            if (display.starts_with("target ") || display.starts_with("samples ")) shown.push_back(display);
        }
    };
    EXPECT_EQ(run.Run(OxdRun::EveryTarget()), "");
    EXPECT_EQ(shown, (std::vector<std::string>{"target 0", "samples 5", "target 1", "samples 5", "target 2",
                                               "samples 5"}));
}

TEST(cOxdUtilityThread, StopOrSkipAtEachWait)
{
    struct Case {
        const char* name;
        // Sets the callbacks of a fresh run before it starts.
        std::function<void(OxdRun&)> arrange;
        bool filesWritten;
        size_t resultRows;   // in the results dialog; 0: not shown
    };
    const auto stopOn = [](const std::string& event) {
        // The event is captured by value because the returned function is called long after stopOn
        // returned.
        return [event](OxdRun& run) {
            run.bench.port.hook = [&run, event](const std::string& seen) {
                if (seen == event) run.PostAndWaitTaken([&run] { BestEffort(run.thread.Stop(0)); });
            };
        };
    };
    const Case cases[] = {
        {"StopDuringInitialisation", stopOn("progress 20 Initializing..."), false, 0},
        {"StopWhileTheWindowShows", stopOn("show 1"), false, 0},
        {"StopWhileWaitingForTheBar",
         [](OxdRun& run) {
             run.beforeLine = [&run](int line) {
                 if (line == 5) run.PostAndWaitTaken([&run] { BestEffort(run.thread.Stop(0)); });
             };
         },
         false, 0},
        {"UserQuitsInTheWindow",
         [](OxdRun& run) {
             run.beforeLine = [&run](int line) {
                 // Calls the cancel callback the window was given, as a click would; the port's
                 // AskQuit answers yes by default.
                 if (line == 5) run.bench.port.RunOnWindowThread([&run] { BestEffort(run.bench.port.window->cancel()); });
             };
         },
         false, 0},
        {"StopInTheResultsDialog",
         [stopOn](OxdRun& run) {
             // With no answer set the dialog stays open, so only the stop can end the run.
             run.bench.port.resultsAnswer = nullptr;
             stopOn("results 3 rows")(run);
         },
         false, 3},
        {"SkipTheSecondTarget",
         [](OxdRun& run) {
             run.bench.port.resultsAnswer = AcceptResults;
             run.beforeLine = [&run](int line) {
                 if (line == 5) run.PostAndWaitTaken([&run] { run.thread.PostSkip(); });
             };
         },
         true, 2},
        {"SkipInTheResultsDialogIsIgnored",
         [](OxdRun& run) {
             run.bench.port.resultsAnswer = AcceptResults;
             run.bench.port.hook = [&run](const std::string& seen) {
                 // The skip is taken while the dialog is up and before its answer, yet all three
                 // rows must be kept.
                 if (seen == "results 3 rows") run.PostAndWaitTaken([&run] { run.thread.PostSkip(); });
             };
         },
         true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own run and folder, so no file or message carries over.
        OxdRun run;
        c.arrange(run);
        std::vector<std::string> lines = OxdRun::EveryTarget();
        if (std::string(c.name) == "SkipTheSecondTarget") lines.erase(lines.begin() + 5, lines.begin() + 10);
        const std::string tpcBefore = ReadWholeFile(run.bench.tpcPath);
        // A user's stop is no failure: nothing to tell.
        EXPECT_EQ(run.Run(lines), "");
        EXPECT_EQ(run.ResultFileWritten(), c.filesWritten);
        EXPECT_EQ(ReadWholeFile(run.bench.tpcPath) != tpcBefore, c.filesWritten);
        const std::vector<std::string> journal = run.bench.port.journal.WaitFor(0, 0ms);
        const std::string shown = "results " + std::to_string(c.resultRows) + " rows";
        EXPECT_EQ(std::count(journal.begin(), journal.end(), shown), c.resultRows > 0 ? 1 : 0);
        // Asks for more answers than a run gives, without waiting, to get them all; however the
        // run ended, the last must be "6".
        EXPECT_EQ(run.bench.owner.answers.WaitFor(99, 0ms).back(), "6");
    }
}

TEST(cOxdUtilityThread, RetryAveragesOnlyItsOwnTemperatures)
{
    OxdRun run;
    int dialogs = 0;
    std::vector<double> shown;
    run.bench.port.resultsAnswer = [&](const OxdResultsInput& input) {
        // Overwritten at each dialog, so the check at the end sees the second one's values.
        shown.assign(input.temperatures, input.temperatures + 3);
        // The first dialog asks to acquire index 1 again, the second accepts.
        return ++dialogs == 1 ? OxdResultsAnswer{kOxdActionAcquire, {1}} : OxdResultsAnswer{kOxdActionProcess, {}};
    };
    ChannelDataQueue* queue = &run.simulation->GetQueue();
    run.beforeLine = [&](int line) {
        if (line == 0) {
            OxdRun::PushTemperatures(*queue, 10.0, 20.0, 30.0);
            // The temperatures must be taken before the first line is pushed behind them.
            BestEffort(run.bench.WaitForQueueEmpty(*queue));
        }
        if (line == 15) {
            // The second pass has begun (collection on again) before its temperatures come.
            BestEffort(run.bench.owner.answers.WaitFor(3, 20s));
            // Averaging both passes would give 25, 35 and 45, from (10 + 40) / 2 and so on,
            // instead of 40, 50 and 60.
            OxdRun::PushTemperatures(*queue, 40.0, 50.0, 60.0);
            BestEffort(run.bench.WaitForQueueEmpty(*queue));
        }
    };
    std::vector<std::string> lines = OxdRun::EveryTarget();
    lines.insert(lines.end(), 5, OxdProcedureBench::AtTarget(1));
    EXPECT_EQ(run.Run(lines), "");
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(shown, (std::vector<double>{40.0, 50.0, 60.0}));
    EXPECT_TRUE(run.ResultFileWritten());
}

TEST(cOxdUtilityThread, OkWritesNoResultFileWhenTheTpcFileCannotBeWritten)
{
    OxdRun run;
    run.bench.port.resultsAnswer = AcceptResults;
    // Replaces the writer with one that reports failure and leaves the file alone; the run must
    // then tell the error and stop short of the result file.
    run.writeTpcFile = [](const std::string&, const FltMatrix&, double, double) { return false; };
    const std::string error = run.Run(OxdRun::EveryTarget());
    EXPECT_NE(error.find("1340520"), std::string::npos) << error;
    EXPECT_FALSE(run.ResultFileWritten());
}

TEST(cOxdUtilityThread, RefusesASecondStartAndStopsWhenIdle)
{
    OxdRun run;
    run.bench.port.resultsAnswer = nullptr;   // the first run waits in its results dialog
    run.bench.port.hook = [&](const std::string& seen) {
        if (seen != "results 3 rows") return;
        EXPECT_FALSE(run.thread.Start(run.bench.ProcedureOptions(), nullptr));
        // Nobody answers the dialog, so without this stop Run would reach its deadline.
        BestEffort(run.thread.Stop(0));
    };
    EXPECT_EQ(run.Run(OxdRun::EveryTarget()), "");
    // The thread has already ended, and stopping it again must succeed at once.
    EXPECT_TRUE(run.thread.Stop(0));
}

}  // namespace
