// The worker thread: start-up with the command-processor thread, the cycle
// loop, a stop before anything ran, and an exception inside a cycle. No
// controller service runs: the worker searches for one in every cycle.

#include "worker/WorkerThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app_data/VornAppSettings.h"
#include "app_data/VornThreadInterface.h"
#include "command/VornMonitorSource.h"
#include "core/testsupport/TempFolder.h"
#include "sim/ClientOptions.h"
#include "sim/ControllerService.h"
#include "worker/VornGuiDocument.h"
#include "worker/VornGuiMessageQueue.h"
#include "worker/VornWorkerThreadBoundary.h"
#include "worker/testsupport/CycleHookThreadBoundary.h"
#include "core/DebugOutput.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kThreadDeadline = 20s;

// A source that holds control and does nothing else.
class QuietSource : public VornMonitorSource {
public:
    [[nodiscard]] int GrantControl(VornSettings** settings) override
    {
        *settings = &m_settings;
        return 0;
    }

private:
    VornSettings m_settings;
};

// The passes of a source, held or made to throw by the test. Shared with the
// source, which a command-processor thread left running may keep.
struct PassGate {
    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(section);
            release = true;
        }
        changed.notify_all();
    }
    bool WaitUntilEntered()
    {
        std::unique_lock<std::mutex> lock(section);
        return changed.wait_for(lock, kThreadDeadline, [this] { return entered; });
    }

    std::mutex section;
    std::condition_variable changed;
    bool entered = false;
    bool release = false;
    bool throwInPass = false;   // set before the thread starts
    std::atomic<int> destroyed{0};
};

// The default source: its first pass waits for the gate's release, or throws.
class GatedSource : public QuietSource {
public:
    explicit GatedSource(std::shared_ptr<PassGate> gate) : m_gate(std::move(gate)) {}
    ~GatedSource() override { ++m_gate->destroyed; }
    [[nodiscard]] int HandleEvents() override
    {
        std::unique_lock<std::mutex> lock(m_gate->section);
        m_gate->entered = true;
        m_gate->changed.notify_all();
        if (m_gate->throwInPass) throw std::runtime_error("fault in a pass");
        m_gate->changed.wait(lock, [this] { return m_gate->release; });
        return 0;
    }

private:
    std::shared_ptr<PassGate> m_gate;
};

// Quiet sources; the first one made can be held back until the test lets go,
// and the default one can pass through a gate.
class QuietFactory : public CommandSourceFactory {
public:
    std::unique_ptr<VornCommandSource> CreateGuiController(VornGuiBoundaryInterfaceForGUIController*) override
    {
        if (holdBack) {
            entered.set_value();
            release.get_future().wait();
        }
        if (gate) return std::make_unique<GatedSource>(gate);
        return std::make_unique<QuietSource>();
    }
    std::unique_ptr<VornCommandSource> CreateTcpServer() override { return std::make_unique<QuietSource>(); }
    std::unique_ptr<VornCommandSource> CreateProbeMonitor(VornGuiBoundaryInterfaceForProbeMonitor*) override
    {
        return std::make_unique<QuietSource>();
    }
    std::unique_ptr<VornCommandSource> CreateAutoStarter() override { return std::make_unique<QuietSource>(); }
    std::unique_ptr<VornCommandSource> CreateDynamicReferenceFileMonitor(
        VornGuiBoundaryInterfaceForDynRefFileMonitor*) override
    {
        return std::make_unique<QuietSource>();
    }
    std::unique_ptr<VornCommandSource> CreateQuenloClient() override { return std::make_unique<QuietSource>(); }
    std::unique_ptr<VornCommandSource> CreateProtocolRestarter(VornGuiBoundaryInterfaceForProtocolRestarter*) override
    {
        return std::make_unique<QuietSource>();
    }
    std::unique_ptr<VornCommandSource> CreateAutoDovanMonitor(VornGuiBoundaryInterfaceForDovanMonitor*) override
    {
        return std::make_unique<QuietSource>();
    }

    bool holdBack = false;
    std::shared_ptr<PassGate> gate;
    std::promise<void> entered;
    std::promise<void> release;
};

void DropWorkerLine(const std::string&) {}

struct WorkerThreadTest : testing::Test {
    WorkerThreadTest()
    {
        m_previousOutput = SetDebugOutput(&DropWorkerLine);
        // A service that is not running: the worker searches on a dead port.
        auto service = std::make_unique<vornsim::ControllerService>(vornsim::ControllerServiceScenario(),
                                                                    vornsim::LoopbackServiceSettings());
        std::string error;
        EXPECT_TRUE(service->Start(error)) << error;
        parameters.workerOptions.link.connection.client = vornsim::ClientOptionsFor(*service);
        service->Stop();
        parameters.threadBoundary = &threadBoundary;
        parameters.appSettings = &appSettings;
        parameters.sourceFactory = &factory;
        parameters.settingsOperations.create = [] { return std::make_shared<VornSettings>(); };
        parameters.settingsOperations.copy = [](VornSettings& to, const VornSettings& from) { to.Copy(from); };
        parameters.workerOptions.link.programFolder = folder.Path();
        parameters.workerOptions.diagnosticsFolder = folder.Path();
        parameters.productName = "Vorn";
        parameters.versionText = "1.2.3.4";
        parameters.showError = [this](const std::string& caption, const std::string& text) {
            shown.push_back(caption + "|" + text);
        };
        threadBoundary.beforeCycle = [this] { ++cycles; };
    }
    ~WorkerThreadTest() override { SetDebugOutput(m_previousOutput); }

    bool WaitUntil(const std::function<bool()>& condition)
    {
        const auto until = std::chrono::steady_clock::now() + kThreadDeadline;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    TempFolder folder;
    VornGuiMessageQueue port;
    VornGuiDocument document{&port};
    VornThreadInterface hub;
    CycleHookThreadBoundary threadBoundary{&document, &hub};
    VornAppSettings appSettings;
    QuietFactory factory;
    WorkerThreadParameters parameters;
    std::atomic<int> cycles{0};
    std::vector<std::string> shown;   // written by the worker thread, read after it ended

private:
    DebugOutputFunction m_previousOutput = nullptr;
};

TEST_F(WorkerThreadTest, RunsCyclesUntilTheApplicationStopsIt)
{
    threadBoundary.SetWorkerThreadRun(true);
    {
        WorkerThreadRunner thread(parameters);
        ASSERT_EQ(thread.Create(), 0);
        ASSERT_TRUE(WaitUntil([&] { return threadBoundary.IsWorkerThreadActive(); }));
        ASSERT_TRUE(WaitUntil([&] { return cycles.load() >= 3; }));
        threadBoundary.SetWorkerThreadRun(false);
        EXPECT_EQ(thread.Join(), 0);
    }
    EXPECT_FALSE(threadBoundary.IsWorkerThreadActive());
    EXPECT_EQ(threadBoundary.started.load(), 1);
    EXPECT_EQ(threadBoundary.ended.load(), 1);
    EXPECT_TRUE(shown.empty());
}

// A stop while the command-processor thread is still starting: no cycle,
// never active, and the thread still ends.
TEST_F(WorkerThreadTest, AStopBeforeTheCommandSideRunsEndsWithoutACycle)
{
    factory.holdBack = true;
    threadBoundary.SetWorkerThreadRun(true);
    {
        WorkerThreadRunner thread(parameters);
        ASSERT_EQ(thread.Create(), 0);
        factory.entered.get_future().wait();
        threadBoundary.SetWorkerThreadRun(false);
        factory.release.set_value();
        EXPECT_EQ(thread.Join(), 0);
    }
    EXPECT_EQ(cycles.load(), 0);
    EXPECT_EQ(threadBoundary.started.load(), 0);
    EXPECT_EQ(threadBoundary.ended.load(), 1);
    EXPECT_FALSE(threadBoundary.IsWorkerThreadActive());
}

// An exception out of a cycle: the user is told once, the logs are dumped,
// and the thread still ends in order, the run flag still set. The join
// waits for that end however long it takes: the dump writes the logger's
// whole ring, a second of processor time in the sanitizer build and many on
// a crowded processor.
TEST_F(WorkerThreadTest, AnExceptionInACycleIsReportedAndTheThreadEnds)
{
    threadBoundary.beforeCycle = [this] {
        if (++cycles == 3) throw std::runtime_error("fault in a cycle");
    };
    threadBoundary.SetWorkerThreadRun(true);
    {
        WorkerThreadRunner thread(parameters);
        ASSERT_EQ(thread.Create(), 0);
        EXPECT_EQ(thread.Join(), 0);
    }
    EXPECT_EQ(threadBoundary.ended.load(), 1);
    EXPECT_EQ(shown, std::vector<std::string>{std::string("Vorn -  Error|") + kWorkerExceptionText});
    EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/k_dump01.log"));
    EXPECT_FALSE(threadBoundary.IsWorkerThreadActive());
}

// A command-processor thread held in a pass past the limit is left: the
// worker thread ends and its join returns, and the left thread, once it
// ends, frees the parameters it shared.
TEST_F(WorkerThreadTest, ACommandProcessorThreadThatDoesNotEndInTimeIsLeft)
{
    factory.gate = std::make_shared<PassGate>();
    parameters.commandProcessorEndLimitMs = 200;
    auto shared = std::make_shared<WorkerThreadParameters>(parameters);
    const std::weak_ptr<WorkerThreadParameters> watched = shared;
    threadBoundary.SetWorkerThreadRun(true);
    auto thread = std::make_unique<WorkerThreadRunner>(std::move(shared));
    ASSERT_EQ(thread->Create(), 0);
    ASSERT_TRUE(factory.gate->WaitUntilEntered());
    threadBoundary.SetWorkerThreadRun(false);

    auto joined = std::async(std::launch::async, [&] { return thread->Join(); });
    const bool returned = joined.wait_for(kThreadDeadline) == std::future_status::ready;
    factory.gate->Release();   // either way the held pass ends now
    EXPECT_TRUE(returned) << "the worker thread waited for the command-processor thread without a limit";
    EXPECT_EQ(joined.get(), 0);
    EXPECT_EQ(threadBoundary.ended.load(), 1);
    thread.reset();
    EXPECT_TRUE(WaitUntil([&] { return watched.expired(); }));
}

// The processor that a fault in a pass left behind is neither shut down nor
// destroyed, also after the worker thread ended.
TEST_F(WorkerThreadTest, TheProcessorLeftByAFaultOutlivesTheWorkerThread)
{
    factory.gate = std::make_shared<PassGate>();
    factory.gate->throwInPass = true;
    threadBoundary.SetWorkerThreadRun(true);
    {
        WorkerThreadRunner thread(parameters);
        ASSERT_EQ(thread.Create(), 0);
        ASSERT_TRUE(factory.gate->WaitUntilEntered());
        threadBoundary.SetWorkerThreadRun(false);
        EXPECT_EQ(thread.Join(), 0);
    }
    EXPECT_EQ(threadBoundary.ended.load(), 1);
    EXPECT_EQ(factory.gate->destroyed.load(), 0);
}

}  // namespace
