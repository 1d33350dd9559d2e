#include "app/shell/CameraJumpThread.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_data/CameraJump.h"
#include "app_data/testsupport/VornThreadInterfaceTestAccess.h"
#include "core/DebugOutput.h"
#include "core/testsupport/ManualClock.h"
#include "core/testsupport/TempFolder.h"
#include "settings/VornSettings.h"
#include "settings/ZCameraSetup.h"
#include "worker/VornWorker.h"
#include "worker/testsupport/WorkerSurroundings.h"

namespace {

// Three nominal points and the same three measured after the camera moved
// by 10 mm along x; a fourth point disabled.
const char kMovedJump[] =
    "[0.000000 0.000000 0.000000 1 ,\n100.000000 0.000000 0.000000 1 ,\n0.000000 100.000000 0.000000 1 ,\n"
    "0.000000 0.000000 100.000000 2 ]\n"
    "\n"
    "[10.000000 0.000000 0.000000 1 ,\n110.000000 0.000000 0.000000 1 ,\n10.000000 100.000000 0.000000 1 ,\n"
    "0.000000 0.000000 100.000000 2 ]\n"
    "\n"
    "[A,\nB,\nC,\nD]\n"
    "\n";

class CameraJumpThreadTest : public testing::Test {
protected:
    CameraJumpThreadTest()
    {
        options.clock = clock.Clock();
        options.publishTimeoutMs = 0;   // nobody takes the update here
        options.debugOutput = [](const std::string&) {};
        VornThreadInterface::ClearProbeFrames();
        VornThreadInterface::SetDialogReservation(0);
    }
    ~CameraJumpThreadTest() override
    {
        VornThreadInterface::ClearProbeFrames();
        VornThreadInterface::SetDialogReservation(0);
    }

    void Publish(const std::string& path) { hub.JumpFile = path; }
    void Frame(double x, double y, double z)
    {
        CProbeFrame frame;
        frame.Origin = CVector(x, y, z);
        hub.PushProbeFrame(frame, true);
    }

    TempFolder folder;
    ManualClock clock;
    VornThreadInterface hub;
    CameraJumpThread::Options options;
};

TEST_F(CameraJumpThreadTest, LoadsTheWorkersJumpFileAndHandsOverItsTransformation)
{
    const std::string path = folder / "cam0.jmp";
    std::ofstream(path) << kMovedJump;
    Publish(path);
    hub.JumpFileChanged = 1;
    CameraJumpThread thread(&hub, options);
    thread.RunOnce();

    const CameraJumpThread::View view = thread.GetView();
    EXPECT_EQ(view.loadedPath, path);
    ASSERT_EQ(view.points.size(), 4u);
    EXPECT_EQ(view.names, (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(view.residuals, (std::vector<std::string>{"     0.000", "     0.000", "     0.000", "DISABLED"}));
    EXPECT_TRUE(view.fitted);
    EXPECT_EQ(view.current, 4u);
    EXPECT_EQ(hub.JumpActive, 1);
    EXPECT_EQ(hub.JumpUpdatePending.load(), 1);
    EXPECT_EQ(hub.JumpFileChanged, 0);   // the worker may go on
    // The measurement after the move maps onto the nominal points: 10 mm back.
    EXPECT_NEAR(hub.JumpTransformation.GetOrigin()[0], -10.0, 1e-9);
    EXPECT_NEAR(hub.JumpTransformation.GetOrigin()[1], 0.0, 1e-9);
}

// A residual as large as a double gets is shown with every digit, as "%10.3f"
// writes it; older code showed what lay behind its buffer.
TEST_F(CameraJumpThreadTest, HugeResidualsAreShownWhole)
{
    const std::string text = "[0 0 0 1 ,\n100 0 0 1 ,\n0 100 0 1 ]\n\n[0 0 0 1 ,\n100 0 0 1 ,\n0 1e70 0 1 ]\n\n[A,\nB,\nC]\n";
    const std::string path = folder / "cam0.jmp";
    std::ofstream(path) << text;
    CameraJump jump;
    jump.Parse(text);
    ::Frame frame;
    std::vector<double> residuals;
    ASSERT_TRUE(jump.ComputeJump(frame, residuals));
    ASSERT_EQ(residuals.size(), 3u);
    std::vector<std::string> expected;
    for (const double residual : residuals) {
        char line[400];
        ASSERT_LT(std::snprintf(line, sizeof line, "%10.3f", residual), 400);
        expected.push_back(line);
    }
    ASSERT_GT(expected[2].size(), 64u);

    Publish(path);
    hub.JumpFileChanged = 1;
    CameraJumpThread thread(&hub, options);
    thread.RunOnce();
    EXPECT_EQ(thread.GetView().residuals, expected);
}

TEST_F(CameraJumpThreadTest, AnotherCamerasFileIsLoadedAtTheNextCheck)
{
    const std::string first = folder / "cam0.jmp";
    const std::string second = folder / "cam1.jmp";
    std::ofstream(first) << kMovedJump;
    std::ofstream(second) << "[]\n[1.000000 2.000000 3.000000 0 ]\n\n[Only]\n\n";
    Publish(first);
    CameraJumpThread thread(&hub, options);
    thread.RunOnce();
    ASSERT_EQ(thread.GetView().points.size(), 4u);

    Publish(second);
    thread.RunOnce();
    EXPECT_EQ(thread.GetView().loadedPath, first);   // not yet due
    clock.Advance(std::chrono::milliseconds(100));
    thread.RunOnce();
    const CameraJumpThread::View view = thread.GetView();
    EXPECT_EQ(view.loadedPath, second);
    EXPECT_EQ(view.names, std::vector<std::string>{"Only"});
    EXPECT_FALSE(view.fitted);
    // The first file's transformation is withdrawn.
    EXPECT_EQ(hub.JumpActive, 0);
}

TEST_F(CameraJumpThreadTest, FramesMeasureTheJumpAndLeavingSavesIt)
{
    const std::string path = folder / "cam0.jmp";
    Publish(path);   // no such file yet: no points
    CameraJumpThread thread(&hub, options);
    thread.RunOnce();
    VornThreadInterface::SetDialogReservation(1);

    // Outside jump mode every frame is a new point.
    Frame(0, 0, 0);
    thread.RunOnce();
    Frame(100, 0, 0);
    thread.RunOnce();
    thread.NewJump();
    thread.RunOnce();
    EXPECT_EQ(thread.TakeQuestion(), CameraJumpThread::Question::kNewJumpNotPossible);
    Frame(0, 100, 0);
    thread.RunOnce();
    thread.NewJump();
    thread.RunOnce();
    EXPECT_TRUE(thread.GetView().jumpMode);

    // In jump mode the points are measured in turn; a measured one is
    // replaced only when the user agrees.
    Frame(5, 0, 0);
    thread.RunOnce();
    thread.SelectPoint(0);
    Frame(6, 0, 0);
    thread.RunOnce();
    EXPECT_EQ(thread.TakeQuestion(), CameraJumpThread::Question::kReplaceMeasured);
    Frame(7, 0, 0);
    thread.RunOnce();   // held frame: the next one waits in the buffer
    thread.AnswerReplace(true);
    thread.RunOnce();
    EXPECT_EQ(thread.GetView().points[0].position, CVector(6, 0, 0));
    thread.RunOnce();   // (7, 0, 0) measures the next point
    EXPECT_EQ(thread.GetView().points[1].position, CVector(7, 0, 0));

    // Leaving with two measured points: no fit; the transformation that was
    // active is withdrawn only if there was one; the file keeps the states.
    thread.FinishJump();
    thread.RunOnce();
    EXPECT_FALSE(thread.GetView().jumpMode);
    EXPECT_EQ(hub.JumpActive, 0);
    CameraJump saved;
    ASSERT_EQ(saved.Load(path), 0);
    ASSERT_EQ(saved.Points().size(), 3u);
    EXPECT_EQ(saved.Points()[0].state, CameraJump::kMeasured);
    EXPECT_EQ(saved.Points()[2].state, CameraJump::kNotMeasured);
    EXPECT_EQ(saved.NominalPoints().size(), 3u);

    // All measured: another frame is discarded with the message.
    thread.NewJump();
    thread.RunOnce();
    for (int i = 0; i < 3; ++i) {
        Frame(10.0 * (i == 1 ? 11 : 1), i == 2 ? 100 : 0, 0);
        thread.RunOnce();
    }
    Frame(1, 1, 1);
    thread.RunOnce();
    EXPECT_EQ(thread.TakeQuestion(), CameraJumpThread::Question::kAllPointsMeasured);
    thread.FinishJump();
    thread.RunOnce();
    EXPECT_EQ(hub.JumpActive, 1);
}

TEST_F(CameraJumpThreadTest, RunsOnItsOwnThreadUntilQuit)
{
    const std::string path = folder / "cam0.jmp";
    std::ofstream(path) << kMovedJump;
    Publish(path);
    options.clock = Clock();
    options.fileCheckPeriod = std::chrono::milliseconds(5);
    CameraJumpThread thread(&hub, options);
    ASSERT_EQ(thread.Start(), 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (thread.GetView().points.size() != 4 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(thread.GetView().points.size(), 4u);
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_TRUE(thread.Quit(30000));
    EXPECT_FALSE(thread.IsRunning());
}

// The hand-over's lines, from the thread that writes them.
std::mutex g_handOverLinesSection;
std::string g_handOverLines;
void KeepHandOverLine(const char* line)
{
    std::lock_guard<std::mutex> lock(g_handOverLinesSection);
    g_handOverLines += line;
}

// At shut-down the worker may be gone: a thread that waits for the worker to
// take its transformation stops waiting when it is asked to end, and does
// not wait out its time.
TEST_F(CameraJumpThreadTest, QuitEndsAHandOverThatWaitsForTheWorker)
{
    VornThreadInterfaceTestAccess::SetDebugOutput(&KeepHandOverLine);
    const std::string path = folder / "cam0.jmp";
    std::ofstream(path) << kMovedJump;
    Publish(path);
    options.clock = Clock();
    options.publishTimeoutMs = 60000;   // nobody takes it
    CameraJumpThread thread(&hub, options);
    ASSERT_EQ(thread.Start(), 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (hub.JumpUpdatePending.load() == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(hub.JumpUpdatePending.load(), 1);   // the thread waits for the worker
    EXPECT_TRUE(thread.Quit(30000));
    EXPECT_FALSE(thread.IsRunning());
    VornThreadInterfaceTestAccess::SetDebugOutput(nullptr);
    EXPECT_EQ(g_handOverLines.find("timeout"), std::string::npos) << g_handOverLines;
}

// The worker's lines, from whichever thread writes them.
std::mutex g_workerLinesSection;
std::string g_workerLines;
void KeepWorkerLine(const std::string& line)
{
    std::lock_guard<std::mutex> lock(g_workerLinesSection);
    g_workerLines += line;
}

// The worker and the camera-jump thread as the program wires them, the
// thread on its own: the worker's refreshes wait until the thread has taken
// the selected camera's jump file and hand the transformation over.
class CameraJumpThreadWithWorker : public testing::Test, protected WorkerSurroundings {
protected:
    CameraJumpThreadWithWorker()
    {
        VornThreadInterface::SetDialogReservation(0);
        m_previousOutput = SetDebugOutput(&KeepWorkerLine);
        VornAppFileLocations locations;
        locations.SetJumpFileSearchPath(folder.Path());
        appSettings.SetFileLocations(locations);
        VornWorker::Options options;
        options.link.programFolder = folder.Path();
        options.diagnosticsFolder = folder.Path();
        // Far beyond the thread's look every 100 ms: a refresh that reaches
        // it has waited for a thread that does not take the file.
        options.jumpFileHandOverLimitMs = 30000;
        worker = std::make_unique<VornWorker>(2600, "Vorn", "1", &boundary, &threadBoundary, appSettings, options);
        CameraJumpThread::Options jumpOptions;
        jumpOptions.debugOutput = [](const std::string&) {};
        thread = std::make_unique<CameraJumpThread>(&hub, std::move(jumpOptions));
    }
    ~CameraJumpThreadWithWorker() override
    {
        thread.reset();
        worker.reset();
        SetDebugOutput(m_previousOutput);
        std::lock_guard<std::mutex> lock(g_workerLinesSection);
        g_workerLines.clear();
    }

    // The settings the command side hands the worker, with the camera of the
    // serial number selected (none: without a camera), and the worker's refresh.
    void Refresh(const char* serial)
    {
        VornSettings settings;
        ZCameraSetup cameras;
        if (serial != nullptr) {
            ZCameraSpecificSettings camera;
            camera.SetCameraSerialNumber(serial);
            camera.SetCameraJumpFile(std::string(serial) + "_points");
            camera.SetSelected(true);
            camera.SetIsAvailable(true);
            cameras.SetCameraSpecificSettings(camera);
        }
        settings.SetCameraSetup(cameras);
        boundary.SetSettings(settings);
        worker->RefreshCurrentUserSettings();
    }
    static std::string WorkerLines()
    {
        std::lock_guard<std::mutex> lock(g_workerLinesSection);
        return g_workerLines;
    }
    std::string JumpFile(const char* serial) const { return folder / (std::string(serial) + "_points.jmp"); }
    // The transformation the worker holds, as its origin.
    CVector WorkersJump() const
    {
        const Vector origin = worker->GetProtocolExchange().Own().JumpTransformation.GetOrigin();
        return CVector(origin[0], origin[1], origin[2]);
    }

    TempFolder folder;
    std::unique_ptr<VornWorker> worker;
    std::unique_ptr<CameraJumpThread> thread;

private:
    DebugOutputFunction m_previousOutput = nullptr;
};

// A remote client's session hands the worker settings without a camera for a
// moment, and its end the camera again: the worker names no jump file at the
// end of one cycle and the camera's file again at once, before the thread
// looks. The thread holds that file already; the refresh finds it taken
// instead of waiting for the thread for good, every later refresh as well,
// and another camera's jump still reaches the worker.
TEST_F(CameraJumpThreadWithWorker, AFileNamedAgainBeforeTheThreadLookedIsStillTaken)
{
    std::ofstream(JumpFile("101")) << kMovedJump;
    // The second camera moved by 5 mm along y.
    std::ofstream(JumpFile("102")) << "[0 0 0 1 ,\n100 0 0 1 ,\n0 100 0 1 ]\n\n[0 5 0 1 ,\n100 5 0 1 ,\n0 105 0 1 ]\n\n"
                                      "[A,\nB,\nC]\n";
    ASSERT_EQ(thread->Start(), 0);
    Refresh("101");
    EXPECT_FALSE(worker->GetProtocolExchange().IsJumpFilePending());
    EXPECT_EQ(thread->GetView().loadedPath, JumpFile("101"));
    EXPECT_EQ(worker->GetProtocolExchange().Own().JumpActive, 1);
    EXPECT_NEAR(WorkersJump()[0], -10.0, 1e-9);

    Refresh(nullptr);
    worker->PutDataToProtocolThread();   // the end of a cycle
    Refresh("101");
    EXPECT_FALSE(worker->GetProtocolExchange().IsJumpFilePending());
    EXPECT_EQ(WorkerLines().find("did not take the jump file in time"), std::string::npos) << WorkerLines();
    EXPECT_EQ(worker->GetProtocolExchange().Own().JumpActive, 1);
    EXPECT_NEAR(WorkersJump()[0], -10.0, 1e-9);

    Refresh("102");
    EXPECT_FALSE(worker->GetProtocolExchange().IsJumpFilePending());
    EXPECT_EQ(thread->GetView().loadedPath, JumpFile("102"));
    EXPECT_EQ(WorkerLines().find("did not take the jump file in time"), std::string::npos) << WorkerLines();
    EXPECT_EQ(worker->GetProtocolExchange().Own().JumpActive, 1);
    EXPECT_NEAR(WorkersJump()[0], 0.0, 1e-9);
    EXPECT_NEAR(WorkersJump()[1], -5.0, 1e-9);
}

}  // namespace
