#pragma once
// A worker for the calibration states' tests: never connected, on a clock
// the test moves, with its program, data and diagnostics folders in a fresh
// temporary folder. A test builds the state it drives on this worker; the
// worker's own states stay untouched.

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ZErrorHandler.h"
#include "core/testsupport/ManualClock.h"
#include "core/testsupport/TempFolder.h"
#include "settings/VornSettings.h"
#include "settings/ZCameraSetup.h"
#include "worker/VornWorker.h"
#include "core/DebugOutput.h"
#include "worker/testsupport/WorkerSurroundings.h"

// The worker with its queue of pending state changes in view.
class PeekableWorker : public VornWorker {
public:
    using VornWorker::VornWorker;
    // The state changes asked for and not yet performed, oldest first.
    std::deque<uint32_t> TakePendingStateChanges() { return std::exchange(PendingStateChanges(), {}); }
};

struct CalibrationWorker : WorkerSurroundings {
    CalibrationWorker()
    {
        m_previousOutput = SetDebugOutput(&IgnoreLine);
        VornAppFileLocations locations = appSettings.GetFileLocations();
        locations.SetDynReferenceSearchPath(folder.Path());
        locations.SetOstrelSearchPath(folder.Path());
        locations.SetOstrelExe(folder / "Ostrel");
        locations.SetDovanExe(folder / "bin/Dovan");   // its results go to folder/data
        locations.SetCameraCalibrationPath(folder.Path());
        appSettings.SetFileLocations(locations);
        VornWorker::Options options;
        options.link.clock = clock.Clock();
        options.link.programFolder = folder.Path();
        options.diagnosticsFolder = folder.Path();
        worker = std::make_unique<PeekableWorker>(2600, "Vorn", "1", &boundary, &threadBoundary, appSettings, options);
    }
    ~CalibrationWorker()
    {
        worker.reset();
        SetDebugOutput(m_previousOutput);
    }

    // One camera, selected, with the given dynamic-reference file name.
    void SelectCamera(const std::string& serialNumber, const std::string& dynRefFile)
    {
        ZCameraSetup cameras = *worker->GetSettings().GetCameraSetup();
        ZCameraSpecificSettings camera;
        camera.SetCameraSerialNumber(serialNumber);
        camera.SetDynReferenceFile(dynRefFile);
        camera.SetSelected(true);
        camera.SetIsAvailable(true);
        cameras.SetCameraSpecificSettings(camera);
        worker->GetSettings().SetCameraSetup(cameras);
    }

    // The windows' serving of the launch a calibration asked for: they take
    // its request (and start the program, which a test does itself). The
    // program asked for, empty when none was.
    std::string ServeLaunch()
    {
        std::string program;
        std::string arguments;
        document.TakeLaunchRequest(program, arguments);
        return program;
    }

    // The root code of every error the worker handed to the command side,
    // oldest first; the result queue is empty afterwards.
    std::vector<int> TakeResultCodes()
    {
        std::vector<int> codes;
        for (const VornWorkerResultItem& item : TakeAll(boundary.GetResultQueue())) {
            ZErrorHandler tree;
            tree.DecodeFromString(item.text);
            codes.push_back(tree.GetErrorCode());
        }
        return codes;
    }

    TempFolder folder;
    ManualClock clock;
    std::unique_ptr<PeekableWorker> worker;

private:
    static void IgnoreLine(const std::string&) {}
    DebugOutputFunction m_previousOutput = nullptr;
};
