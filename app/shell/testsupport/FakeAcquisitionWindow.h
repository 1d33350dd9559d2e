#pragma once
// A window side for the automatic reference procedure's tests: a "window
// thread" of its own that runs the queued tasks in order, and a window and
// dialogs that write every call into a journal ("show 1", "title Dovan",
// "results 3 rows", ...) and answer as the test set them up. The test can
// hold the thread before its next task, run code on it (a click on the
// window's skip or cancel, a refresh tick) and close the window as a user
// would. Header-only.
//
//   FakeAcquisitionPort port;                    // starts its thread
//   port.resultsAnswer = [](const OxdResultsInput&) { return OxdResultsAnswer{2, {}}; };
//   cAcquisitionWindowProxy proxy({&port, &messages});
//   port.RunOnWindowThread([&] { port.window->ClickSkip(); });
//   EXPECT_EQ(port.journal.WaitFor(3, 20s)[2], "show 1");

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/AcquisitionWindowView.h"
#include "core/testsupport/EventJournal.h"
#include "reference/ScenovaChannelgroupEncoder.h"
#include "reference/ScenovaWrapper.h"

class FakeAcquisitionView : public AcquisitionWindowView {
public:
    // note writes an event down (and runs the test's hook on it).
    FakeAcquisitionView(std::function<void(const std::string&)> note, bool hasViewer, bool refuseTargets,
                        bool refuseDescription)
        : m_note(std::move(note)), m_hasViewer(hasViewer), m_refuseTargets(refuseTargets),
          m_refuseDescription(refuseDescription)
    {
    }
    ~FakeAcquisitionView() override { m_note("window destroyed"); }

    void SetHooks(std::function<void()> destroyed, std::function<void()> refresh) override
    {
        m_destroyed = std::move(destroyed);
        m_refresh = std::move(refresh);
    }
    bool HasViewer() const override { return m_hasViewer; }
    // Hosts the viewer control the component table names, as the window does.
    void HostViewer(const std::string& componentTable)
    {
        m_viewer = std::make_unique<ScenovaWrapper>();
        if (!m_viewer->Create(componentTable, {}, nullptr)) m_viewer.reset();
        m_hasViewer = m_viewer != nullptr;
    }
    void ShowAcuisitionWindow(bool show) override { Note("show", show); }
    bool SetTargetPositions(const std::vector<OxdTargetPositionID>& positions) override
    {
        Note("targets", static_cast<int>(positions.size()));
        return !positions.empty() && !m_refuseTargets;
    }
    bool SetVisualisationXML(const std::string& description) override
    {
        m_note("xml " + std::to_string(description.size()));
        if (m_viewer) {
            std::string text = description;
            std::string annotated;
            std::string needed;
            m_viewer->InitializeViewer_v1(text, annotated, needed);
        }
        return !m_refuseDescription;
    }
    void SetBarChannelGroup(uint32_t id) override { Note("bar group", static_cast<int>(id)); }
    void SetTargetChannelGroup(uint32_t id) override { Note("target group", static_cast<int>(id)); }
    void SetCameraChannelGroup(uint32_t id) override { Note("camera group", static_cast<int>(id)); }
    void SetLedFrameChannelGroup(uint32_t id) override { Note("led group", static_cast<int>(id)); }
    void SetTitleText(const std::string& text) override { m_note("title " + text); }
    void SetCompleteMessageTime(int32_t milliseconds) override { Note("complete time", milliseconds); }
    void SetCameraOrientation(int32_t index) override { Note("orientation", index); }
    void EnableRotateCamera(bool enable) override { Note("rotate enabled", enable); }
    void SetVolumeSize(float x, float y, float z) override
    {
        m_note("volume " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
    }
    void SetLedFrames(const std::vector<const ZValue*>& frames) override
    {
        Note("led frames", static_cast<int>(frames.size()));
    }
    void EnableSkipPosition(bool enable) override { Note("skip enabled", enable); }
    void SetSkipOnLastPosition(bool skip) override { Note("skip on last", skip); }
    void EnableWindowInput(bool enable) override { Note("input", enable); }
    void SetCancelCallback(AcquisitionCancelCallback callback) override
    {
        Note("cancel callback", static_cast<bool>(callback));
        cancel = std::move(callback);
    }
    void SetSkipCallback(AcquisitionSkipCallback callback) override
    {
        Note("skip callback", static_cast<bool>(callback));
        skip = std::move(callback);
    }
    void SetRotateCallback(AcquisitionRotateCallback callback) override
    {
        Note("rotate callback", static_cast<bool>(callback));
        rotate = std::move(callback);
    }
    void SetCurrentTarget(int32_t index) override { Show("target", index); }
    void SetRequiredSamples(int32_t samples) override { Show("required", samples); }
    void SetToleranceBits(int32_t bits) override { Show("tolerance", bits); }
    void SetDistance(double distance, bool valid) override { Show("distance", valid ? distance : -1.0); }
    void SetAngle(double angle, bool valid) override { Show("angle", valid ? angle : -1.0); }
    void SetNearFlag(int32_t nearFlag) override { Show("near", nearFlag); }
    void SetSampleCounter(int32_t samples) override { Show("samples", samples); }
    void SetAtTarget(bool atTarget) override { Show("at target", atTarget); }
    void UpdateDisplay(const ZAutoDovanData& data) override
    {
        displays.push_back("display");
        if (!m_viewer) return;
        // The bar's channel group: its six LEDs, then its pose.
        std::vector<ZValue*> values;
        ZAutoDovanData copy = data;
        for (ZValue3D& led : copy.m_ledValues) values.push_back(&led);
        values.push_back(&copy.m_barValue);
        const uint8_t* bytes = nullptr;
        uint16_t size = 0;
        if (m_encoder.EncodeChannelgroup(5, "std", 4, &values, &bytes, &size) == 0)
            m_viewer->SendChannels_v1(std::vector<uint8_t>(bytes, bytes + size));
        m_encoder.ReleaseBuffer();
    }

    // What a user does in the window (call on the window thread).
    void Refresh() { if (m_refresh) m_refresh(); }
    void CloseByUser() { if (m_destroyed) m_destroyed(); }

    AcquisitionCancelCallback cancel;
    AcquisitionSkipCallback skip;
    AcquisitionRotateCallback rotate;
    std::vector<std::string> displays;   // the status displays' calls, in order

private:
    template <typename Value>
    void Note(const char* what, Value value)
    {
        m_note(std::string(what) + " " + std::to_string(value));
    }
    template <typename Value>
    void Show(const char* what, Value value)
    {
        displays.push_back(std::string(what) + " " + std::to_string(value));
    }

    std::function<void(const std::string&)> m_note;
    bool m_hasViewer;
    bool m_refuseTargets;
    bool m_refuseDescription;
    std::function<void()> m_destroyed;
    std::function<void()> m_refresh;
    std::unique_ptr<ScenovaWrapper> m_viewer;
    ScenovaChannelgroupEncoder m_encoder;
};

class FakeAcquisitionPort : public AcquisitionWindowPort {
public:
    FakeAcquisitionPort() : m_thread([this] { Run(); }) {}
    ~FakeAcquisitionPort() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
            m_held = false;
            m_wake.notify_all();
        }
        m_thread.join();
    }

    bool Queue(std::function<void()> task) override
    {
        std::lock_guard lock(m_mutex);
        if (m_refusing) return false;
        m_tasks.push_back(std::move(task));
        m_wake.notify_all();
        return true;
    }
    std::unique_ptr<AcquisitionWindowView> CreateWindow() override
    {
        Note("window created");
        if (failCreate) return nullptr;
        auto made = std::make_unique<FakeAcquisitionView>([this](const std::string& event) { Note(event); },
                                                          hasViewer, refuseTargets, refuseDescription);
        if (!viewerTable.empty()) made->HostViewer(viewerTable);
        window = made.get();
        return made;
    }
    void ShowResultsDialog(const OxdResultsInput& input,
                           std::function<void(const OxdResultsAnswer&)> finished) override
    {
        lastResults = input;
        Note("results " + std::to_string(input.rows.size()) + " rows");
        if (resultsAnswer) {
            finished(resultsAnswer(input));
        } else {
            m_resultsFinished = std::move(finished);
        }
    }
    void CloseResultsDialog() override
    {
        Note("results closed");
        m_resultsFinished = nullptr;
    }
    void ShowInitProgress(int32_t percent, const std::string& text) override
    {
        Note("progress " + std::to_string(percent) + " " + text);
    }
    void CloseInitProgress() override { Note("progress closed"); }
    bool AskQuit() override
    {
        Note("ask quit");
        return quitAnswer;
    }

    // Runs code on the window thread after the tasks queued so far and waits for it.
    void RunOnWindowThread(const std::function<void()>& code)
    {
        std::mutex doneMutex;
        std::condition_variable doneChanged;
        bool done = false;
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back([&] {
                code();
                std::lock_guard doneLock(doneMutex);
                done = true;
                doneChanged.notify_all();
            });
            m_wake.notify_all();
        }
        std::unique_lock doneLock(doneMutex);
        doneChanged.wait(doneLock, [&] { return done; });
    }
    // Answers a results dialog left open (resultsAnswer empty), on the window thread.
    void AnswerResults(const OxdResultsAnswer& answer)
    {
        RunOnWindowThread([&] {
            if (m_resultsFinished) std::exchange(m_resultsFinished, nullptr)(answer);
        });
    }
    bool ResultsOpen()
    {
        bool open = false;
        RunOnWindowThread([&] { open = static_cast<bool>(m_resultsFinished); });
        return open;
    }
    // Holds the thread before its next task until Release.
    void Hold()
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void Release()
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
        m_wake.notify_all();
    }
    // From now on the port takes no task (a thread that ended).
    void Refuse()
    {
        std::lock_guard lock(m_mutex);
        m_refusing = true;
        m_tasks.clear();
    }

    // Set before the proxy is made; read on the window thread.
    bool failCreate = false;
    bool hasViewer = true;
    bool refuseTargets = false;
    bool refuseDescription = false;
    bool quitAnswer = true;
    std::string viewerTable;   // a component table: the window hosts that viewer control
    std::function<OxdResultsAnswer(const OxdResultsInput&)> resultsAnswer;
    // Runs on the window thread after each event is written down.
    std::function<void(const std::string&)> hook;

    EventJournal journal;
    FakeAcquisitionView* window = nullptr;   // the window made last; window thread only
    OxdResultsInput lastResults;             // window thread only

private:
    void Note(const std::string& event)
    {
        journal.Add(event);
        if (hook) hook(event);
    }

    void Run()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_quit || (!m_held && !m_tasks.empty()); });
                if (m_tasks.empty() || (m_quit && m_held)) return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

    std::function<void(const OxdResultsAnswer&)> m_resultsFinished;   // window thread only
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_held = false;
    bool m_quit = false;
    bool m_refusing = false;
    std::thread m_thread;
};
