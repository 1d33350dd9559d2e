/*
 * Runs the real command-processor thread against fake command sources and a fake GUI boundary, and
 * checks how it starts, loops, stops and fails. The fixture fills the thread parameters; a test
 * adjusts them, creates a CommandProcessorThreadRunner and steers the thread through the run flag
 * or through the fixture's throw and fault flags. The fake factory hands out sources that write to
 * a shared journal, and the default source's event handler counts passes, so a test can wait for
 * progress instead of sleeping. What the journal and the factory recorded is checked after Join,
 * when the thread can no longer write to them.
 */
#include "command/CommandProcessorThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "command/CommandRegistration.h"
#include "command/VornCommandProcessorThreadBoundary.h"
#include "command/testsupport/CommandFakes.h"
#include "core/ZCrashHandler.h"
#include "core/testsupport/TempFolder.h"
#include "platform/ThreadTimeSlice.h"
#include "platform/testsupport/TimeSlices.h"

namespace {

using namespace std::chrono_literals;

// Generous: a loaded machine may be slow, a correct thread is never this late.
constexpr auto kDeadline = 20s;

// Makes recording sources named after their kind and notes which GUI
// interface each one received. Called in the command-processor thread only.
class FakeSourceFactory : public CommandSourceFactory {
public:
    explicit FakeSourceFactory(Journal& journal) : m_journal(journal) {}

    std::unique_ptr<VornCommandSource> CreateGuiController(VornGuiBoundaryInterfaceForGUIController* gui) override
    {
        return Make("gui", gui);
    }
    std::unique_ptr<VornCommandSource> CreateTcpServer() override { return Make("tcp", nullptr); }
    std::unique_ptr<VornCommandSource> CreateProbeMonitor(VornGuiBoundaryInterfaceForProbeMonitor* gui) override
    {
        return Make("probe", gui);
    }
    std::unique_ptr<VornCommandSource> CreateAutoStarter() override { return Make("autostart", nullptr); }
    std::unique_ptr<VornCommandSource> CreateDynamicReferenceFileMonitor(
        VornGuiBoundaryInterfaceForDynRefFileMonitor* gui) override
    {
        return Make("dynref", gui);
    }
    std::unique_ptr<VornCommandSource> CreateQuenloClient() override { return Make("quenlo", nullptr); }
    std::unique_ptr<VornCommandSource> CreateProtocolRestarter(VornGuiBoundaryInterfaceForProtocolRestarter* gui) override
    {
        return Make("restarter", gui);
    }
    std::unique_ptr<VornCommandSource> CreateAutoDovanMonitor(VornGuiBoundaryInterfaceForDovanMonitor* gui) override
    {
        return Make("dovan", gui);
    }

    std::vector<RecordingSource*> m_created;       // in creation order; valid until the thread deletes them
    std::vector<const void*> m_interfaces;         // the GUI interface each got
    std::vector<std::string> m_indexOrder;         // "name=index", read after the thread ended
    std::function<void(RecordingSource&)> m_prepare;
    // One slot per source. Eight is therefore the limit for one factory, and a fixture can serve a
    // single thread run.
    bool m_destroyed[8] = {};

private:
    std::unique_ptr<VornCommandSource> Make(const std::string& name, const void* gui)
    {
        auto source = std::make_unique<RecordingSource>(name, m_journal);
        // The size is read before the source is appended, so the first source gets slot 0 and the
        // eighth slot 7.
        source->m_destroyed = &m_destroyed[m_created.size()];
        m_created.push_back(source.get());
        // Sources that take no GUI interface add nullptr, which keeps this list in step with
        // m_created.
        m_interfaces.push_back(gui);
        if (m_prepare) m_prepare(*source);
        return source;
    }
    Journal& m_journal;
};

class CommandThreadTest : public testing::Test {
protected:
    CommandThreadTest() : threadBoundary(nullptr), factory(journal)
    {
        RegisterCommandLibrary();
        parameters.threadBoundary = &threadBoundary;
        parameters.guiBoundary = &gui;
        parameters.workerBoundary = &worker;
        parameters.sourceFactory = &factory;
        parameters.settingsOperations = TestSettingsOperations();
        parameters.debugOutput = [this](const std::string& text) {
            std::lock_guard lock(m_debugMutex);
            m_debug += text;
        };
        // Counts the passes through the default source's HandleEvents.
        factory.m_prepare = [this](RecordingSource& source) {
            if (source.m_name != "gui" && source.m_name != "tcp") return;
            // Both gui and tcp get the handler because defaultSourceFlag decides which of them
            // becomes source 0. The index is read on each call: in a default run gui counts the
            // pass, while tcp returns at once.
            source.m_onHandleEvents = [this, &source] {
                if (source.GetSourceIndex() != 0) return;
                // Both failures come before the count, so a pass that fails is not counted.
                if (m_throwInPass) throw std::runtime_error("broken source");
                if (m_faultInPass) {
                    // What the translator throws for an invalid memory access.
                    static CrashContext context;
                    context.code = kExceptionAccessViolation;
                    // The exception is handed a pointer to the context. Static storage keeps that
                    // pointer valid after this frame has been unwound.
                    throw CSEHException(kExceptionAccessViolation, &context);
                }
                {
                    std::lock_guard lock(m_passMutex);
                    ++m_passes;
                }
                m_passDone.notify_all();
            };
        };
    }

    // The count runs from the creation of the fixture, not from this call: WaitForPasses(2) after
    // WaitForPasses(1) asks for one more pass. Passes finished before the call count too, since
    // the predicate is checked before waiting. False means the deadline came first.
    bool WaitForPasses(int count)
    {
        std::unique_lock lock(m_passMutex);
        return m_passDone.wait_for(lock, kDeadline, [&] { return m_passes >= count; });
    }
    std::string DebugOutput()
    {
        std::lock_guard lock(m_debugMutex);
        return m_debug;
    }
    // An absolute time, computed anew on each call, so each wait gets its own 20 seconds.
    static auto Deadline() { return std::chrono::steady_clock::now() + kDeadline; }

    // The order matters: the factory keeps a reference to the journal, and parameters, which
    // points at the boundaries and the factory, is destroyed before them.
    Journal journal;
    VornWorkerCommandBoundary worker;
    FakeGuiBoundary gui;
    VornCommandProcessorThreadBoundary threadBoundary;
    FakeSourceFactory factory;
    CommandProcessorThreadParameters parameters;
    std::atomic<bool> m_throwInPass{false};
    std::atomic<bool> m_faultInPass{false};

private:
    std::mutex m_passMutex;
    std::condition_variable m_passDone;
    int m_passes = 0;
    std::mutex m_debugMutex;
    std::string m_debug;
};

TEST_F(CommandThreadTest, RunsPassesUntilTheRunFlagIsCleared)
{
    CommandProcessorThreadRunner thread(parameters);
    ASSERT_EQ(thread.Create(), 0);
    ASSERT_TRUE(threadBoundary.WaitForCommandProcessorThreadActive(true, Deadline()));
    ASSERT_TRUE(WaitForPasses(3));
    threadBoundary.SetCommandProcessorThreadRun(false);
    // The result is read as the thread's active state, not as success of the wait, so false is the
    // good outcome here.
    EXPECT_FALSE(threadBoundary.WaitForCommandProcessorThreadActive(false, Deadline()));
    ASSERT_EQ(thread.Join(), 0);

    EXPECT_EQ(DebugOutput(), "Default commandSource = GUICONTROLLER\n"
                             "VornCommandProcessorThreadBoundary::SignalCommandProcessorThreadEnded()\n");
    EXPECT_TRUE(gui.PendingMessages().empty());
    // Creation order, and the GUI interface each kind of source receives.
    const std::vector<const void*> expected = {
        gui.GetInterfaceForGUIController(), nullptr, gui.GetInterfaceForProbeMonitor(), nullptr,
        gui.GetInterfaceForDynRefFileMonitor(), nullptr, gui.GetInterfaceForProtocolRestarter(),
        gui.GetInterfaceForDovanMonitor()};
    EXPECT_EQ(factory.m_interfaces, expected);
    // Shut down (control back to the default source) and deleted.
    EXPECT_EQ(journal.Matching("gui:Grant").size(), 2u);
    // tcp is created second but carries the last number, 7, because gui is the default.
    // RemoteServerAsDefaultAndNoGuiBoundary sees the two swapped: tcp 0 and gui 7.
    EXPECT_EQ(journal.Matching("tcp:Deleted"), std::vector<std::string>{"tcp:Deleted(7)"});
    for (bool destroyed : factory.m_destroyed) EXPECT_TRUE(destroyed);
}

TEST_F(CommandThreadTest, RunsInAShortTimeSlice)
{
    if (!SystemLetsThreadsChooseTimeSlices()) GTEST_SKIP() << "the system lets no thread choose its slice";
    std::atomic<long long> slice{-1};
    // Replaces the fixture's pass counter, so WaitForPasses cannot be used in this test. The
    // factory is called in the command-processor thread, so the slice read here is that thread's
    // own; -1 remains if no source is ever created.
    factory.m_prepare = [&slice](RecordingSource&) { slice = CurrentTimeSlice().count(); };
    CommandProcessorThreadRunner thread(parameters);
    ASSERT_EQ(thread.Create(), 0);
    ASSERT_TRUE(threadBoundary.WaitForCommandProcessorThreadActive(true, Deadline()));
    threadBoundary.SetCommandProcessorThreadRun(false);
    ASSERT_EQ(thread.Join(), 0);
    EXPECT_EQ(slice.load(), kCommandProcessorTimeSlice.count());
}

TEST_F(CommandThreadTest, RemoteServerAsDefaultAndNoGuiBoundary)
{
    parameters.defaultSourceFlag = 1;
    parameters.guiBoundary = nullptr;
    // Cleared before Create, so the sources are still built and shut down but the loop body does
    // not run.
    threadBoundary.SetCommandProcessorThreadRun(false);  // told to stop before the loop
    CommandProcessorThreadRunner thread(parameters);
    ASSERT_EQ(thread.Create(), 0);
    ASSERT_EQ(thread.Join(), 0);

    EXPECT_EQ(DebugOutput(), "Default commandSource = TCPSERVER\n"
                             "VornCommandProcessorThreadBoundary::SignalCommandProcessorThreadEnded()\n");
    EXPECT_EQ(factory.m_interfaces, std::vector<const void*>(8, nullptr));
    EXPECT_EQ(journal.Matching("tcp:Grant").size(), 2u);  // construction and shut-down
    EXPECT_TRUE(journal.Matching("gui:Grant").empty());
    EXPECT_TRUE(journal.Matching("tcp:State").empty());  // no pass ran
    EXPECT_FALSE(threadBoundary.IsCommandProcessorThreadActive());
    const std::vector<std::string> deleted = {"tcp:Deleted(0)",    "probe:Deleted(1)",     "autostart:Deleted(2)",
                                              "dynref:Deleted(3)", "quenlo:Deleted(4)",    "restarter:Deleted(5)",
                                              "dovan:Deleted(6)",  "gui:Deleted(7)"};
    std::vector<std::string> seen;
    for (const std::string& entry : journal.entries) {
        if (entry.find(":Deleted") != std::string::npos) seen.push_back(entry);
    }
    EXPECT_EQ(seen, deleted);
}

// A pass waits for the worker's next event; the period only bounds the wait.
TEST_F(CommandThreadTest, WorkerEventEndsTheWaitBetweenPasses)
{
    // 60 seconds, against the 20 that WaitForPasses allows.
    parameters.passPeriod = 3 * kDeadline;  // a thread that slept would miss the deadline below
    CommandProcessorThreadRunner thread(parameters);
    ASSERT_EQ(thread.Create(), 0);
    ASSERT_TRUE(WaitForPasses(1));
    // No explicit Raise here: the push into the queue has to wake the thread by itself.
    EXPECT_TRUE(worker.GetButtonEventQueue().PushBack(5));
    EXPECT_TRUE(WaitForPasses(2));
    threadBoundary.SetCommandProcessorThreadRun(false);
    // Without this the thread could sit out the rest of its 60-second wait. The flag is cleared
    // first so that the woken thread finds it cleared; the other way round it could wake, see the
    // flag still set and wait again.
    worker.GetCommandSideWakeSignal().Raise();
    ASSERT_EQ(thread.Join(), 0);
}

// The thread must not open a window: the user hears of it in the GUI thread.
TEST_F(CommandThreadTest, ExceptionEndsTheThreadAndReachesThePendingErrorMessages)
{
    CommandProcessorThreadRunner thread(parameters);
    ASSERT_EQ(thread.Create(), 0);
    ASSERT_TRUE(threadBoundary.WaitForCommandProcessorThreadActive(true, Deadline()));
    ASSERT_TRUE(WaitForPasses(1));
    m_throwInPass = true;
    EXPECT_FALSE(threadBoundary.WaitForCommandProcessorThreadActive(false, Deadline()));
    ASSERT_EQ(thread.Join(), 0);
    EXPECT_TRUE(threadBoundary.GetCommandProcessorThreadRun());  // it ended on its own
    EXPECT_EQ(gui.PendingMessages(), std::vector<std::string>{"A serious program error occurred."});
    // Neither shut down (control stays where it was) nor destroyed.
    EXPECT_EQ(journal.Matching("gui:Grant").size(), 1u);
    for (bool destroyed : factory.m_destroyed) EXPECT_FALSE(destroyed);
    // The thread hands the processor back through the parameters instead of destroying it, so its
    // eight sources still exist after the Join.
    ASSERT_NE(parameters.processorLeftByFault, nullptr);
    EXPECT_EQ(parameters.processorLeftByFault->GetNumberOfSources(), 8u);
}

TEST_F(CommandThreadTest, ProcessorFaultWritesTheCrashReportAndTellsTheUser)
{
    TempFolder folder;
    // Set before the thread starts, so that its report lands in this test's own folder.
    SetCrashDumpFolder(folder.Path());
    CommandProcessorThreadRunner thread(parameters);
    ASSERT_EQ(thread.Create(), 0);
    ASSERT_TRUE(WaitForPasses(1));
    m_faultInPass = true;
    EXPECT_FALSE(threadBoundary.WaitForCommandProcessorThreadActive(false, Deadline()));
    ASSERT_EQ(thread.Join(), 0);
    // Reset after the Join, when the report is written, and before the folder object goes out of
    // scope.
    SetCrashDumpFolder("");
    // Unlike the plain exception in the test above, a processor fault also names the report file
    // in the message.
    EXPECT_EQ(gui.PendingMessages(), std::vector<std::string>{"A serious program error occurred.\n An error log was "
                                                              "created in the file crashdump.txt."});
    EXPECT_NE(ReadWholeFile(folder / "crashdump.txt").find("TIME OF CRASH"), std::string::npos);
}

}  // namespace
