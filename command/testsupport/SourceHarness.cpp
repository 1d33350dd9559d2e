/*
 * Builds a real processor around the source under test and drives it through the recording GUI
 * source and the worker's queues. Requests go in through the GUI, worker states go in through the
 * state queue, and a call of Go makes the processor act on what is queued. The helpers assert the
 * state they should reach.
 */
#include "command/testsupport/SourceHarness.h"

#include <utility>

#include <gtest/gtest.h>

#include "command/CommandRegistration.h"

SourceHarness::SourceHarness(std::unique_ptr<VornCommandSource> source,
                             const std::function<void(VornSettings&)>& initialSettings,
                             const VornAppSettings* appSettings)
{
    RegisterCommandLibrary();
    auto recording = std::make_unique<RecordingSource>("gui", journal);
    // The plain pointer is taken before ownership moves to the processor, so gui is usable only
    // while the processor lives.
    gui = recording.get();
    if (initialSettings) initialSettings(gui->m_settings);
    std::vector<std::unique_ptr<VornCommandSource>> others;
    others.push_back(std::move(source));
    processor = std::make_unique<VornCommandProcessor>(std::move(recording), std::move(others), worker, appSettings,
                                                       TestSettingsOperations());
    // Discards what construction queued, so the first Commands call shows only what the test
    // caused.
    TakeCommands(worker);
    WorkerReports(kWorkerReportedIdle);
}

// Members are destroyed in reverse order of declaration: the processor goes before the worker and
// the journal, which its sources may still write to.
SourceHarness::~SourceHarness() = default;

void SourceHarness::ChangeSettings(const std::function<void(VornSettings&)>& edit)
{
    ASSERT_EQ(gui->AcquireCurrentSettings(), 0);
    edit(*gui->AcquiredSettings());
    ASSERT_EQ(gui->ReleaseCurrentSettings(true, 0), 0);
    // Commands drains the whole queue, so commands left over from earlier steps would fail this
    // comparison; take them before calling ChangeSettings.
    ASSERT_EQ(Commands(), "2");  // the refresh that hands the settings over
}

void SourceHarness::WorkerReports(int reportedState)
{
    ASSERT_TRUE(worker.GetStateChangeQueue().PushBack(reportedState));
}

void SourceHarness::SetHardware(const VornWorkerHardwareConfiguration& hardware)
{
    worker.SetHardwareConfiguration(hardware);
    processor->Go();
}

std::string SourceHarness::Commands()
{
    std::string codes;
    VornWorkerCommandItem item;
    while (worker.GetCommandQueue().PopFront(item)) {
        if (!codes.empty()) codes += ' ';
        codes += std::to_string(item.code);
    }
    return codes;
}

void SourceHarness::MakeActive()
{
    ASSERT_EQ(gui->QueueStart(gui->NextRequestId()), 0);
    ASSERT_EQ(processor->GetCurrentStateId(), ACTIVE);
}

void SourceHarness::Interrupt()
{
    ASSERT_EQ(gui->QueueCalibrateLeds(gui->NextRequestId()), 0);
    ASSERT_EQ(processor->GetCurrentStateId(), INACTIVEINTERRUPTED);
}

void SourceHarness::EndInterruption()
{
    // Both reports are queued before the single pass, in this order, so the processor sees the
    // calibration begin before it sees the worker idle again.
    for (int reported : {kWorkerReportedCalibrateLeds, kWorkerReportedIdle}) {
        ASSERT_TRUE(worker.GetStateChangeQueue().PushBack(reported));
    }
    processor->Go();
}
