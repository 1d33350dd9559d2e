#pragma once
// One command source under test against the real command processor: a
// recording GUI stand-in is the default source (index 0) and holds control,
// the source under test has index 1, and the real worker command boundary
// stands between the processor and a test that plays the worker. Also fake
// GUI boundary interfaces that record the requests a source posts.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "command/VornCommandProcessor.h"
#include "command/VornGuiBoundaryInterfaceForDovanMonitor.h"
#include "command/VornGuiBoundaryInterfaceForDynRefFileMonitor.h"
#include "command/VornGuiBoundaryInterfaceForProbeMonitor.h"
#include "command/VornGuiBoundaryInterfaceForProtocolRestarter.h"
#include "command/testsupport/CommandFakes.h"

class SourceHarness {
public:
    // initialSettings edits the GUI's settings before the processor starts;
    // the processor copies the application settings (defaults when null).
    explicit SourceHarness(std::unique_ptr<VornCommandSource> source,
                           const std::function<void(VornSettings&)>& initialSettings = {},
                           const VornAppSettings* appSettings = nullptr);
    ~SourceHarness();

    // The GUI takes the settings lock, edits and releases them as changed:
    // every source hears of the change. The refresh it queues is taken.
    void ChangeSettings(const std::function<void(VornSettings&)>& edit);
    // The worker reports new hardware; the next pass hands it out.
    void SetHardware(const VornWorkerHardwareConfiguration& hardware);
    // Drives the processor into ACTIVE (the GUI queues a START) or into
    // INACTIVEINTERRUPTED (a calibration from INACTIVE), and back to INACTIVE
    // from there (the worker reaches the calibration and leaves it, in one
    // pass, after which the sources' HandleEvents ran).
    void MakeActive();
    void Interrupt();
    void EndInterruption();
    // The worker reports a state; the next pass reads it. The harness's
    // worker has reported IDLE once before the first pass.
    void WorkerReports(int reportedState);
    void Go() { processor->Go(); }
    // The codes of the worker commands queued since the last call ("0 3").
    std::string Commands();
    int ProcessorState() const { return processor->GetCurrentStateId(); }

    Journal journal;
    VornWorkerCommandBoundary worker;
    std::unique_ptr<VornCommandProcessor> processor;
    RecordingSource* gui = nullptr;
};

// Requests recorded as "kind/parameter"; answers through the real list.
class RecordingRequests {
public:
    void Record(int kind, int parameter) { m_requests.push_back(std::to_string(kind) + "/" + std::to_string(parameter)); }
    std::vector<std::string> Take() { return std::exchange(m_requests, {}); }

private:
    std::vector<std::string> m_requests;
};

// A boundary interface of the request-and-answer kind: the requests a
// source posts are recorded, the answers go through the real list.
template <class Interface>
class FakeAnsweringBoundary : public Interface {
public:
    void PostRequest(int kind, int parameter) override { requests.Record(kind, parameter); }
    ZLockedList<int>& GetAnswers() override { return answers; }
    void Answer(int value) { ASSERT_TRUE(answers.PushBack(value)); }
    RecordingRequests requests;
    ZLockedList<int> answers{64, FullListPolicy::kRefuse, 158141};
};
using FakeProtocolRestarterBoundary = FakeAnsweringBoundary<VornGuiBoundaryInterfaceForProtocolRestarter>;
using FakeProbeMonitorBoundary = FakeAnsweringBoundary<VornGuiBoundaryInterfaceForProbeMonitor>;

class FakeDynRefFileMonitorBoundary : public VornGuiBoundaryInterfaceForDynRefFileMonitor {
public:
    ZLockedList<int>& GetNotifications() override { return notifications; }
    void NotifyMainWindow() override { ++windowNotices; }
    ZLockedList<int> notifications{64, FullListPolicy::kRefuse, 158141};
    int windowNotices = 0;
};

class FakeDovanMonitorBoundary : public FakeAnsweringBoundary<VornGuiBoundaryInterfaceForDovanMonitor> {
public:
    ZLockedList<DovanCycleBlock>& GetCycleData() override { return cycleData; }
    void SetActiveCameraGeometry(double h, double tanAlpha, bool valid) override
    {
        geometry = std::to_string(h) + "," + std::to_string(tanAlpha) + "," + (valid ? "valid" : "none");
    }
    ZLockedList<DovanCycleBlock> cycleData{64, FullListPolicy::kDropOldest, 158140};
    std::string geometry;
};
