/*
 * Runs the procedure's requests against real Qt widgets. In most tests a second thread plays the
 * procedure and talks to a proxy, while the test's own thread is the GUI thread, which serves the
 * port's queue and inspects the windows. The two take turns through ProcedureRun: the procedure
 * stops at Reach(n), the test serves events with ServeUntil(n), looks, and lets it go on with
 * Continue. Only the first test puts a recording viewer control behind the window. Before a test
 * returns it serves the run to its end, because the proxy's destructor waits for the GUI side.
 */
#include "app/gui/AcquisitionWindowQtPort.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/gui/testsupport/ProcedureRun.h"
#include "app/gui/testsupport/TestApplication.h"
#include "app/gui/testsupport/UserInput.h"

#include "app/gui/CAqcuisitionWindowDlg.h"
#include "app/gui/EndSignals.h"
#include "app/gui/ZLedIndicatorsWnd.h"
#include "app/gui/cDrawMessageWindow.h"
#include "app/gui/cOxd_ResultsDlg.h"
#include "app/gui/cPieCtrlWnd.h"
#include "app/shell/COxdUtility.h"
#include "app/shell/OxdThreadMessageQueue.h"
#include "app/shell/cAcquisitionWindowProxy.h"
#include "core/testsupport/TempFolder.h"
#include "platform/ComponentTable.h"
#include "platform/KeyStore.h"
#include "platform/ScenovaDispatch.h"

namespace {

using namespace std::chrono_literals;

// The recording viewer control, through a component table in a temporary folder.
class RecordingViewer {
public:
    // The window finds the control through the table file, while the test opens the same library
    // to read its record, so both must see one state. The table has to be written before a window
    // looks for the control.
    RecordingViewer()
    {
        WriteWholeFile(m_folder / "table.txt", std::string(kScenovaClassId) + " " + VORN_RECORDING_SCENOVA + "\n");
        EXPECT_EQ(m_library.Open(VORN_RECORDING_SCENOVA), 0) << m_library.LastError();
        // Symbol gives an address without a type, so the casts must match the library's functions;
        // the compiler cannot check that.
        m_calls = reinterpret_cast<const char* (*)()>(m_library.Symbol("RecordingScenovaCalls"));
        // The record belongs to the library, not to this object, so calls left from an earlier use
        // are cleared before the test counts.
        reinterpret_cast<void (*)(int)>(m_library.Symbol("ResetRecordingScenova"))(2);
    }
    std::string TablePath() const { return m_folder / "table.txt"; }
    const std::string& Folder() const { return m_folder.Path(); }
    std::string Calls() const { return m_calls(); }
    // Counts plain substrings, going on one character after each hit. A text that ends in a line
    // break matches only calls that end there; one without it also matches calls with arguments
    // after the name.
    int Count(const std::string& call) const
    {
        const std::string calls = Calls();
        int count = 0;
        for (size_t at = calls.find(call); at != std::string::npos; at = calls.find(call, at + 1)) ++count;
        return count;
    }

private:
    TempFolder m_folder;
    ComponentLibrary m_library;
    // Points into the library, so it is valid only while m_library stays open.
    const char* (*m_calls)() = nullptr;
};

// The ids matter more than the places: the window picks the LED pair to highlight from them, pair
// 1 for D1 and pair 2 for Z1.
std::vector<OxdTargetPositionID> Targets()
{
    std::vector<OxdTargetPositionID> targets(3);
    const char* ids[] = {"X1", "D1", "Z1"};
    for (size_t i = 0; i < targets.size(); ++i) {
        targets[i].m_id = ids[i];
        targets[i].m_vecCenter = Vector(100.0 * static_cast<double>(i), 0, 2000, 1);
        targets[i].m_vecAxis = Vector(1, 0, 0, 0);
    }
    return targets;
}

// The statuses are chosen for the LED colours the first test expects: 0 shows good, 54 weak, 55
// bad and -1 weak again.
ZAutoDovanData Measurement()
{
    ZAutoDovanData data;
    const int statuses[6] = {0, 54, 55, -1, 0, 0};
    for (int i = 0; i < 6; ++i) {
        data.m_ledValues[i].SetValue(Vector(10.0 * i, 0, 2000, 1));
        data.m_ledValues[i].SetStatus(statuses[i]);
    }
    data.m_barValue.SetStatus(0);
    return data;
}

// The staged parts of one publication: by default target 1 of 3 with all
// its five samples taken.
void PublishOneSample(cAcquisitionWindowProxy& proxy, int target = 1, int samples = 5)
{
    // target counts from 0, while the window's messages count from 1, so the default target 1
    // appears as position 2. With samples equal to the 5 required here, the publication completes
    // the position.
    proxy.SetRequiredSamples(5);
    proxy.SetCurrentTarget(target);
    proxy.SetAtTarget(true);
    proxy.SetSampleCounter(samples);
    AcquisitionDeviation deviation;
    // The fraction shows how the gauge rounds: 250.7 is displayed as 250. The angle of half pi
    // fills half of its gauge.
    deviation.distance = 250.7;
    deviation.angle = std::numbers::pi / 2;
    deviation.validityBits = 3;
    deviation.toleranceBits = 3;
    deviation.nearFlag = 1;
    proxy.SetDeviation(deviation);
    EXPECT_TRUE(proxy.UpdateAcquisitionProgress(Measurement()));
}

// The proxy gets plain pointers to the port and the message queue, so both must outlive it; the
// tests declare the queue before the proxy for that reason. The debug output goes to a function
// that drops it.
cAcquisitionWindowProxy::Options ProxyOptions(AcquisitionWindowPort& port, OxdThreadMessageQueue& messages)
{
    cAcquisitionWindowProxy::Options options;
    options.port = &port;
    options.messages = &messages;
    options.debugOutput = [](const std::string&) {};
    return options;
}

// The procedure makes its proxy and runs steps on it; then the GUI thread
// looks at the window while the procedure waits, and the proxy goes.
void ServeWindow(AcquisitionWindowQtPort& port, const std::function<void(cAcquisitionWindowProxy&)>& steps,
                 const std::function<void(CAqcuisitionWindowDlg&)>& look)
{
    // Written on the procedure's thread and read on the GUI thread, hence atomic. The pointer
    // leads into the proxy, which lives only until Continue lets the lambda return, so look has to
    // run before that.
    std::atomic<cAqcuisitionWindowDlgThread*> windowThread{nullptr};
    ProcedureRun run([&](ProcedureRun& procedure) {
        OxdThreadMessageQueue messages;
        cAcquisitionWindowProxy proxy(ProxyOptions(port, messages));
        windowThread = &proxy.GetWindowThread();
        steps(proxy);
        procedure.Reach(1);
    });
    run.ServeUntil(1);
    // The proxy's side knows only the general view; the cast gives null if no window was made or
    // it is of another class. The assertion then leaves this helper, not the calling test.
    auto* window = dynamic_cast<CAqcuisitionWindowDlg*>(windowThread.load()->GetWindow());
    ASSERT_NE(window, nullptr);
    look(*window);
    run.Continue();
    run.ServeUntil(ProcedureRun::kDone);
}

TEST(AcquisitionWindowQtPort, WindowAnswersEveryKindOfRequest)
{
    TestApplication();
    RecordingViewer viewer;
    AcquisitionWindowQtPort port(viewer.TablePath(), viewer.Folder(), 1.0);
    int cancelAsked = 0, skips = 0;   // the callbacks run on this thread
    std::vector<int> rotations;

    ServeWindow(port, [&](cAcquisitionWindowProxy& proxy) {
        EXPECT_EQ(proxy.GetLastReportedError(), 0);
        EXPECT_TRUE(proxy.SetTitle("c1234"));
        EXPECT_TRUE(proxy.SetTargetPositions(Targets()));
        EXPECT_TRUE(proxy.SetVisualisationXML("<scene/>"));
        EXPECT_TRUE(proxy.SetBarChannelGroup(4));
        // The parameter is unsigned, so a negative group arrives as 2^32 - 5 = 4294967291, and the
        // camera's as 4294967292. The window has to accept such values.
        EXPECT_TRUE(proxy.SetTargetChannelGroup(static_cast<uint32_t>(-5)));
        EXPECT_TRUE(proxy.SetCameraChannelGroup(static_cast<uint32_t>(-4)));
        EXPECT_TRUE(proxy.SetLedFrameChannelGroup(7));
        // Long enough that the completion message does not run out by itself: the test ends it by
        // calling CompleteMessageTick.
        EXPECT_TRUE(proxy.SetCompleteMessageTime(60000));
        EXPECT_TRUE(proxy.SetCameraOrientation(5));
        EXPECT_TRUE(proxy.SetVolumeSize(4.0, 2.5, 6.0));
        EXPECT_TRUE(proxy.EnableRotateCamera(true));
        EXPECT_TRUE(proxy.EnableSkipPosition(true));
        EXPECT_TRUE(proxy.SetSkipOnLastPosition(false));
        EXPECT_TRUE(proxy.SetCancelCallback([&] {
            ++cancelAsked;
            return false;
        }));
        EXPECT_TRUE(proxy.SetSkipCallback([&] { ++skips; }));
        EXPECT_TRUE(proxy.SetRotateCallback([&](int index) { rotations.push_back(index); }));
        proxy.EnableWindowInput(true);
        EXPECT_TRUE(proxy.ShowAcquisitionWindow(true));
        // The vector gets its full size before the addresses are taken, since growing it later
        // would move the frames and leave the pointers dangling.
        std::vector<ZValue6D> frames(6);
        std::vector<const ZValue*> framePointers;
        for (const ZValue6D& frame : frames) framePointers.push_back(&frame);
        EXPECT_TRUE(proxy.SetLedFrames(framePointers));   // waits: every request before was handled
        EXPECT_EQ(proxy.GetLastReportedError(), 0);
        // An empty target list is refused by the window.
        EXPECT_TRUE(proxy.SetTargetPositions({}));
        EXPECT_TRUE(proxy.ShowAcquisitionWindow(true));
        EXPECT_EQ(proxy.GetLastReportedError(), VORNACQUISITIONWINDOW_SET_TARGET_POSITIONS_NOT_VALID_TARGET_POSITIONS);
        EXPECT_TRUE(proxy.SetTargetPositions(Targets()));
        // The window's refresh takes a publication whenever it comes: the
        // targets must be there first.
        EXPECT_TRUE(proxy.ShowAcquisitionWindow(true));
        PublishOneSample(proxy);
    }, [&](CAqcuisitionWindowDlg& shown) {
        CAqcuisitionWindowDlg* window = &shown;
        EXPECT_TRUE(window->HasViewer());
        EXPECT_TRUE(window->isVisible());
        // The title c1234 is shown with a prefix and its first letter in upper case.
        EXPECT_EQ(window->windowTitle(), "Dovan-C1234");
        EXPECT_EQ(window->OrientationIndex(), 1);
        EXPECT_TRUE(window->IsInputEnabled());
        EXPECT_EQ(viewer.Count("4 InitializeViewer_v1 8\n"), 1);
        EXPECT_EQ(viewer.Count("18 DisableMouseNavigation_v2\n"), 1);
        EXPECT_EQ(viewer.Count("20 SetMeaningfulThreshold\n"), 1);
        EXPECT_GE(viewer.Count("12 SetCameraPosition_v1\n"), 2);

        // The refresh (the window's timer may have come first) shows the one
        // published sample: the camera's turn, the bar, the six LED frames and
        // the target go to the viewer once.
        window->RefreshTick();
        // Four sends in all, since the six LED frames go out together: one each for the camera,
        // the bar, the LED frames and the target. The search text has no line end, because the
        // arguments follow the name.
        EXPECT_EQ(viewer.Count("3 SendChannels_v1"), 4);
        EXPECT_EQ(window->MessageLine()->Text(), "Position 2 complete");
        EXPECT_TRUE(window->IsCompleteMessageShown());
        // All 5 of 5 samples were taken, yet the bar shows 0: completing a position resets it
        // while the maximum stays.
        EXPECT_EQ(window->SampleBar()->value(), 0);
        EXPECT_EQ(window->SampleBar()->maximum(), 5);
        EXPECT_EQ(window->DistanceGauge()->value(), 250);
        EXPECT_EQ(window->AngleGauge()->Percent(), 50);
        EXPECT_EQ(window->AngleGauge()->ValueColour(), QColor(255, 128, 0));
        EXPECT_EQ(window->Leds()->LedColour(0), kLedGood);
        EXPECT_EQ(window->Leds()->LedColour(1), kLedWeak);
        EXPECT_EQ(window->Leds()->LedColour(2), kLedBad);
        EXPECT_EQ(window->Leds()->LedColour(3), kLedWeak);
        EXPECT_EQ(window->Leds()->HighlightedPair(), 1);   // "D1"
        EXPECT_FALSE(window->RotateButton()->isEnabled()); // past the first target
        // Stands in for the message's timer. The line goes back to the measuring text of the same
        // target, as no newer publication has come.
        window->CompleteMessageTick();
        EXPECT_EQ(window->MessageLine()->Text(), "Measuring position 2 of 3...");

        ClickButton(*window->SkipButton());
        EXPECT_EQ(skips, 1);
        ClickButton(*window->CancelButton());   // the procedure says no
        EXPECT_EQ(cancelAsked, 1);
        EXPECT_TRUE(window->isVisible());
        ClickButton(*window->ViewpointButton());
        EXPECT_EQ(window->ViewpointIndex(), 1);
        // The rotate button was disabled and never pressed; the change of viewpoint above must not
        // reach the rotate callback.
        EXPECT_TRUE(rotations.empty());
    });
}

// Without a viewer control the window still opens and follows the measurement; only the 3D view is
// replaced by a text. The table path names a file that does not exist in the new folder.
TEST(AcquisitionWindowQtPort, WorksWithoutAViewer)
{
    TestApplication();
    TempFolder folder;
    AcquisitionWindowQtPort port(folder / "no-table.txt", folder.Path(), 1.0);
    ServeWindow(port, [](cAcquisitionWindowProxy& proxy) {
        // The failure to find the control is reported as soon as the proxy exists. The scene sent
        // afterwards has nowhere to go and replaces this error with its own, which is checked
        // after the window is shown.
        EXPECT_EQ(proxy.GetLastReportedError(), VORNACQUISITIONWINDOW_SCENOVA_IS_NOT_REGISTERED);
        EXPECT_TRUE(proxy.SetVisualisationXML("<scene/>"));
        EXPECT_TRUE(proxy.SetTitle("c1234"));
        EXPECT_TRUE(proxy.SetTargetPositions(Targets()));
        EXPECT_TRUE(proxy.SetCompleteMessageTime(60000));
        proxy.EnableWindowInput(true);
        EXPECT_TRUE(proxy.ShowAcquisitionWindow(true));
        EXPECT_EQ(proxy.GetLastReportedError(), VORNACQUISITIONWINDOW_SET_VISUALISATION_XML);
        PublishOneSample(proxy);
    }, [](CAqcuisitionWindowDlg& window) {
        EXPECT_FALSE(window.HasViewer());
        // Takes the first label Qt finds among the window's children, so the notice has to come
        // before any other QLabel.
        QLabel* message = window.findChild<QLabel*>();
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->text(), "No 3D view: the viewer control is not installed.");
        window.RefreshTick();
        window.CompleteMessageTick();
        EXPECT_EQ(window.MessageLine()->Text(), "Measuring position 2 of 3...");
        SaveScreenshot(window, "acquisition-window");
    });
}

// The procedure publishes a target's state every refresh period and once
// more at its last sample; the position is complete (the beep, the bar back
// to 0, "Position N complete") at that last sample only, and once, however
// often the window shows that state again. One short of the required
// samples is still measuring.
TEST(AcquisitionWindowQtPort, PositionIsCompleteOnceAtItsLastSample)
{
    struct Step {
        int target, samples;
        const char* message;   // after the refresh
        bool complete;
        int bar;               // the sample progress
    };
    // All rows go to one window in this order, so each expectation depends on the rows before it.
    // The fourth and fifth both publish 5 samples of target 0, but only the fourth completes the
    // position. The change to target 1 makes a completion possible again, which the last row
    // shows.
    const Step steps[] = {
        {0, 3, "Measuring position 1 of 3...", false, 3},
        {0, 4, "Measuring position 1 of 3...", false, 4},   // required - 1
        {0, 4, "Measuring position 1 of 3...", false, 4},   // and again, the bar out of tolerance
        {0, 5, "Position 1 complete", true, 0},
        {0, 5, "Measuring position 1 of 3...", false, 0},   // shown again: told once
        {1, 2, "Measuring position 2 of 3...", false, 2},
        {1, 5, "Position 2 complete", true, 0},
    };
    const int count = static_cast<int>(std::size(steps));
    TestApplication();
    TempFolder folder;
    AcquisitionWindowQtPort port(folder / "no-table.txt", folder.Path(), 1.0);
    std::atomic<cAqcuisitionWindowDlgThread*> windowThread{nullptr};
    ProcedureRun run([&](ProcedureRun& procedure) {
        OxdThreadMessageQueue messages;
        cAcquisitionWindowProxy proxy(ProxyOptions(port, messages));
        windowThread = &proxy.GetWindowThread();
        EXPECT_TRUE(proxy.SetTargetPositions(Targets()));
        EXPECT_TRUE(proxy.SetCompleteMessageTime(60000));
        EXPECT_TRUE(proxy.ShowAcquisitionWindow(true));
        // The procedure stops after every publication, so the next one cannot replace it before
        // the window was looked at. Stops are counted from 1: row 0 ends at Reach(1), row 6 at
        // Reach(7).
        for (int i = 0; i < count; ++i) {
            PublishOneSample(proxy, steps[i].target, steps[i].samples);
            procedure.Reach(i + 1);
        }
    });
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        run.ServeUntil(i + 1);
        auto* window = dynamic_cast<CAqcuisitionWindowDlg*>(windowThread.load()->GetWindow());
        ASSERT_NE(window, nullptr);
        window->RefreshTick();   // the window's timer may have come first
        EXPECT_EQ(window->MessageLine()->Text(), steps[i].message);
        EXPECT_EQ(window->IsCompleteMessageShown(), steps[i].complete);
        EXPECT_EQ(window->SampleBar()->value(), steps[i].bar);
        // The message's time is up before the next sample.
        if (window->IsCompleteMessageShown()) window->CompleteMessageTick();
        // Must come after the checks, because from here on the procedure may publish the next row.
        run.Continue();
    }
    run.ServeUntil(ProcedureRun::kDone);
}

// The first target's own LED pair is highlighted from its first sample on.
TEST(AcquisitionWindowQtPort, FirstTargetHighlightsItsOwnPair)
{
    TestApplication();
    TempFolder folder;
    AcquisitionWindowQtPort port(folder / "no-table.txt", folder.Path(), 1.0);
    ServeWindow(port, [](cAcquisitionWindowProxy& proxy) {
        std::vector<OxdTargetPositionID> targets = Targets();
        // Puts Z1 at index 0, whose pair is 2. A window that took the pair from the target's
        // index, or did not set it for the first target, would fail here.
        std::swap(targets[0], targets[2]);   // "Z1" first
        EXPECT_TRUE(proxy.SetTargetPositions(targets));
        EXPECT_TRUE(proxy.ShowAcquisitionWindow(true));
        PublishOneSample(proxy, 0, 1);
    }, [](CAqcuisitionWindowDlg& window) {
        window.RefreshTick();
        EXPECT_EQ(window.Leds()->HighlightedPair(), 2);   // "Z1", "Z2"
        EXPECT_EQ(window.MessageLine()->Text(), "Measuring position 1 of 3...");
    });
}

// The window opens where the user last left it, in a later run too, and
// maximised when nothing is remembered.
TEST(AcquisitionWindowQtPort, WindowOpensWhereTheUserLastLeftIt)
{
    TestApplication();
    TempFolder folder;
    const std::string keys = folder / "keys.xml";
    {
        // Both windows share the key file and nothing else. The block destroys the first one
        // before the second is made, as two runs of the program would.
        CAqcuisitionWindowDlg window("", folder.Path(), keys);
        window.ShowAcuisitionWindow(true);
        EXPECT_TRUE(window.isMaximized());
        // Leaves the maximised state first, so that the rectangle set next is the normal one that
        // a later window should restore.
        window.showNormal();
        window.setGeometry(60, 70, 640, 480);
        window.ShowAcuisitionWindow(false);
    }
    KeyStore::Value stored;
    // Only checks that a value was stored, which 0 means; its content is proved by the second
    // window's geometry.
    EXPECT_EQ(KeyStore(keys).GetValue("HKEY_CURRENT_USER\\Software\\Halvec\\Vorn\\Aqcuisition Window",
                                      "WindowPlacement", stored),
              0);
    CAqcuisitionWindowDlg again("", folder.Path(), keys);
    again.ShowAcuisitionWindow(true);
    EXPECT_FALSE(again.isMaximized());
    EXPECT_EQ(again.geometry(), QRect(60, 70, 640, 480));
    SaveScreenshot(again, "acquisition-window-restored");
}

// The initialisation's bar is the procedure's solid green.
TEST(AcquisitionWindowQtPort, InitialisationProgressIsGreen)
{
    TestApplication();
    TempFolder folder;
    AcquisitionWindowQtPort port(folder / "no-table.txt", folder.Path(), 1.0);
    // The port is called directly here: the test already runs on the GUI thread, so neither a
    // proxy nor the queue is needed.
    port.ShowInitProgress(50, "Reading the camera's calibration");
    ASSERT_NE(port.InitProgress(), nullptr);
    auto* bar = port.InitProgress()->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    const QImage drawn = bar->grab().toImage();
    // At 50 percent the left half is filled, so a quarter of the width lies well inside it: in a
    // bar 400 wide, pixel 100 of 200 filled ones. The port hides the bar's text, so no letter can
    // cover the spot.
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 4, drawn.height() / 2), QColor(0, 192, 0));
    SaveScreenshot(*port.InitProgress(), "acquisition-init-progress");
    port.CloseInitProgress();
}

// The procedure's proxy waits, when it goes, for the window side to destroy
// the window, whatever happened to the window before.
TEST(AcquisitionWindowQtPort, ProxyWaitEndsAfterTheUserClosedTheWindow)
{
    TestApplication();
    TempFolder folder;
    AcquisitionWindowQtPort port(folder / "no-table.txt", folder.Path(), 1.0);
    // The actual check is ServeWindow's last wait: it returns only once the proxy's destructor has
    // finished, although the user closed the window before. The callback returns true, so the
    // close is allowed.
    ServeWindow(port, [](cAcquisitionWindowProxy& proxy) {
        EXPECT_TRUE(proxy.SetCancelCallback([] { return true; }));
        proxy.EnableWindowInput(true);
        EXPECT_TRUE(proxy.ShowAcquisitionWindow(true));
    }, [](CAqcuisitionWindowDlg& window) {
        window.close();
        EXPECT_FALSE(window.isVisible());
    });
}

TEST(AcquisitionWindowQtPort, ShutdownRunsWhatTheProxyWaitsFor)
{
    TestApplication();
    TempFolder folder;
    AcquisitionWindowQtPort port(folder / "no-table.txt", folder.Path(), 1.0);
    std::atomic<int> waits{0};
    ProcedureRun run([&](ProcedureRun& procedure) {
        OxdThreadMessageQueue messages;
        cAcquisitionWindowProxy::Options options = ProxyOptions(port, messages);
        // Counts the proxy's waits by comparing its debug line, which must match to the last
        // character. The count is atomic because the line is written on the procedure's thread and
        // read on this one.
        options.debugOutput = [&](const std::string& line) {
            if (line == "Entering waiting loop...\n") ++waits;
        };
        cAcquisitionWindowProxy proxy(options);
        EXPECT_TRUE(proxy.ShowAcquisitionWindow(true));
        procedure.Reach(1);
    });
    run.ServeUntil(1);
    // Taken while the procedure is stopped, so it cannot change underneath. Showing the window may
    // have waited already; only a count above this one tells that the proxy's destructor has begun
    // to wait.
    const int before = waits.load();
    run.Continue();
    // The proxy queued its last task and waits for it; the program ends now,
    // without serving the GUI thread's events any more.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (waits.load() == before && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    // Runs the proxy's last task on this thread and so ends its wait; nothing else serves the
    // queue at this point. The loop after it only watches for the end, and the shared deadline of
    // 60 seconds keeps a proxy left waiting from holding that loop forever.
    port.Shutdown();
    while (!run.Done() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_TRUE(run.Done());
}

TEST(AcquisitionWindowQtPort, StopClosesTheResultsDialogWithoutAnAnswer)
{
    TestApplication();
    TempFolder folder;
    AcquisitionWindowQtPort port(folder / "no-table.txt", folder.Path(), 1.0);
    // Declared outside the procedure, unlike in the other tests, because this thread posts the
    // stop while RunResultsDialog holds the procedure's thread. It stands before run so that it
    // outlives the procedure.
    OxdThreadMessageQueue messages;
    std::atomic<int> outcome{0};
    ProcedureRun run([&](ProcedureRun&) {
        cAcquisitionWindowProxy proxy(ProxyOptions(port, messages));
        OxdResultsInput input;
        input.rows.resize(2);
        input.targetCount = 2;
        OxdResultsAnswer answer;
        outcome = proxy.RunResultsDialog(input, answer);
    });
    // The procedure cannot reach a numbered stop while it waits for the dialog, so the test serves
    // events until the port has one.
    ProcedureRun::ServeUntil([&] { return port.ResultsDialog() != nullptr; });
    EXPECT_TRUE(port.ResultsDialog()->isVisible());
    messages.Post(kOxdStopMessage);
    run.ServeUntil(ProcedureRun::kDone);
    // 4 is the outcome of a stop. The port must also have let go of its dialog by then, so that a
    // later one can open.
    EXPECT_EQ(outcome.load(), 4);
    EXPECT_EQ(port.ResultsDialog(), nullptr);
}

TEST(AcquisitionWindowQtPort, ResultsDialogAnswersTheProcedure)
{
    TestApplication();
    TempFolder folder;
    AcquisitionWindowQtPort port(folder / "no-table.txt", folder.Path(), 1.0);
    std::atomic<int> outcome{0};
    // Needs no lock: the procedure fills it and this thread reads it only after serving the run to
    // its end.
    std::vector<int32_t> repeat;
    ProcedureRun run([&](ProcedureRun&) {
        OxdThreadMessageQueue messages;
        cAcquisitionWindowProxy proxy(ProxyOptions(port, messages));
        OxdResultsInput input;
        input.rows.resize(2);
        // The answer names targets, not rows: the ticked row 1 must come back as 6. Row 0 keeps
        // its default deviation and is not ticked.
        input.rows[1].targetIndex = 6;
        input.rows[1].result.deviationAfter = 0.5;   // beyond its tolerance of 0: ticked
        input.targetCount = 2;
        OxdResultsAnswer answer;
        outcome = proxy.RunResultsDialog(input, answer);
        repeat = answer.repeat;
    });
    ProcedureRun::ServeUntil([&] { return port.ResultsDialog() != nullptr; });
    ClickButton(*port.ResultsDialog()->RetryButton());
    run.ServeUntil(ProcedureRun::kDone);
    // 3 is the outcome of Retry, the choice for which the port also passes on the ticked targets.
    EXPECT_EQ(outcome.load(), 3);
    EXPECT_EQ(repeat, std::vector<int32_t>{6});
}

// An end signal (SIGTERM, Ctrl-C) is a confirmed quit of the procedure,
// whether its window waits for the bar or the user has its quit question
// open: the procedure's window goes, nothing more is asked and the program's
// loop ends. A question the signal would open is answered No by the test, so
// that it cannot hold the test.
TEST(AcquisitionWindowQtPort, AnEndSignalQuitsTheProcedureWithoutAsking)
{
    struct Case {
        const char* name;
        bool questionOpen;   // the user pressed Cancel before the signal
    };
    for (const Case& test : {Case{"WindowOpen", false}, Case{"QuestionOpen", true}}) {
        SCOPED_TRACE(test.name);
        TestApplication();
        TempFolder folder;
        AcquisitionWindowQtPort port(folder / "no-table.txt", folder.Path(), 1.0);
        std::atomic<cAqcuisitionWindowDlgThread*> windowThread{nullptr};
        ProcedureRun run([&](ProcedureRun& procedure) {
            OxdThreadMessageQueue messages;
            COxdUtility::Options options;
            options.port = &port;
            options.messages = &messages;
            options.debugOutput = [](const std::string&) {};
            COxdUtility utility(std::move(options));
            windowThread = &utility.GetProxy()->GetWindowThread();
            // The window must accept input, as one of the two cases presses its Cancel button.
            utility.GetProxy()->EnableWindowInput(true);
            EXPECT_TRUE(utility.GetProxy()->ShowAcquisitionWindow(true));
            procedure.Reach(1);
        });
        run.ServeUntil(1);
        // The end signal may destroy the window or only hide it. QPointer turns null on
        // destruction, so the check after the loop can handle both.
        const QPointer<CAqcuisitionWindowDlg> window = dynamic_cast<CAqcuisitionWindowDlg*>(windowThread.load()->GetWindow());
        ASSERT_FALSE(window.isNull());
        ASSERT_TRUE(window->isVisible());

        // Has to exist before SIGTERM is raised, since the signal's default action would end the
        // test program.
        EndSignals endSignals;
        std::vector<std::string> asked;
        // A message box runs an event loop of its own inside the click that opened it, so the test
        // cannot act after the click. The timer fires in that inner loop too and finds the box
        // among the top-level widgets.
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box == nullptr || !box->isVisible() || box->property("seen").toBool()) continue;
                // The timer ticks every millisecond and meets the same box again; the mark makes
                // each box count once.
                box->setProperty("seen", true);
                asked.push_back(box->text().toStdString());
                // The first question is left open and gets the signal, which has to close it.
                // Later boxes, and every box in the other case, are dismissed with Escape and stay
                // in asked, so that the comparison below fails.
                if (test.questionOpen && asked.size() == 1) {
                    std::raise(SIGTERM);
                } else {
                    QTest::keyClick(box, Qt::Key_Escape);
                }
            }
        });
        watcher.start(1);
        // Runs only once Exec has started its loop, so the signal or the click arrives in a
        // running program. With the question, the click does not return before the box has closed.
        QTimer::singleShot(0, [&] {
            if (test.questionOpen) {
                QTest::mouseClick(window->CancelButton(), Qt::LeftButton);
            } else {
                std::raise(SIGTERM);
            }
        });
        // Ends a loop that the signal failed to end after one minute, and with 1 instead of 0, so
        // that Exec's result fails as well.
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [] {
            ADD_FAILURE() << "the event loop did not end";
            QCoreApplication::exit(1);
        });
        deadline.start(60000);
        EXPECT_EQ(endSignals.Exec(), 0);
        watcher.stop();
        deadline.stop();

        const std::vector<std::string> questions =
            test.questionOpen ? std::vector<std::string>{"Dovan procedure has not been completed. Quit anyway?"}
                              : std::vector<std::string>{};
        EXPECT_EQ(asked, questions);
        EXPECT_TRUE(window.isNull() || !window->isVisible()) << "the procedure goes on";
        // The procedure still stands at its first stop. It has to be released and served to its
        // end here, because the port and the other objects it uses go at the end of this pass.
        run.Continue();
        run.ServeUntil(ProcedureRun::kDone);
        // The end's own waits run loops of their own, and so do the tests
        // after this one: the signal leaves none of them ending at once.
        QEventLoop endWait;
        // 7 can come only from this timer. A loop cut short by what is left of the signal would
        // return before the timer fires, with another value.
        QTimer::singleShot(0, &endWait, [&endWait] { endWait.exit(7); });
        EXPECT_EQ(endWait.exec(), 7);
    }
}

}  // namespace
