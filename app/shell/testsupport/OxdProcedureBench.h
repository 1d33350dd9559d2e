#pragma once
// What a run of the automatic reference procedure needs, in a temporary
// folder: the reference-check settings with three target positions along the
// x axis at the depths of the three tolerance zones, the camera's TPC file,
// the bar's probe file, the scene template, an owner that answers like the
// GUI boundary, the fake window side and a recording for the simulated
// source. Header-only.
//
//   OxdProcedureBench bench;
//   bench.WriteRecording({bench.AtTarget(0), ...});
//   COxdUtility procedure(bench.ProcedureOptions());

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include "app_data/VornAppFileLocations.h"
#include "app/shell/AppShellRegistration.h"
#include "app/shell/COxdUtility.h"
#include "app/shell/ChannelDataQueue.h"
#include "app/shell/OxdThreadMessageQueue.h"
#include "app/shell/VornGuiBoundaryInterfaceForOxdGui.h"
#include "app/shell/testsupport/FakeAcquisitionWindow.h"
#include "archive/ZArchiveXML.h"
#include "core/testsupport/EventJournal.h"
#include "core/testsupport/TempFolder.h"
#include "math/VectorArray.h"
#include "reference/CameraModel.h"
#include "reference/ZWRLFileHelper.h"
#include "settings/DovanSettings.h"
#include "settings/VornSettings.h"
#include "settings/ZAutoDovanSettings.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZUnifiedProbeModel.h"
#include "settings/ZUnifiedProbeModelArchive.h"

// The GUI boundary as the procedure sees it: answers are kept, the settings
// handed out as copies.
class FakeOxdOwner : public VornGuiBoundaryInterfaceForOxdGui {
public:
    bool PushReferenceWarningAnswer(int answer) override
    {
        answers.Add(std::to_string(answer));
        return true;
    }
    ChannelDataQueue* GetChannelDataQueue() override { return queue; }
    bool GetActiveCameraGeometry(double* first, double* second) override
    {
        *first = kDefaultCameraH;
        *second = kDefaultCameraTgAlfa0;
        return geometryValid;
    }
    void GetSettings(VornSettings* target) override
    {
        std::lock_guard lock(m_mutex);
        target->Copy(settings);
        ++copies;
    }

    EventJournal answers;
    ChannelDataQueue* queue = nullptr;   // borrowed
    bool geometryValid = true;
    VornSettings settings;               // set before the run
    int copies = 0;

private:
    std::mutex m_mutex;
};

// The procedure's options for an installation in the folder root (its
// programs in root/bin), with the reference-check settings at settingsPath;
// its debug output goes nowhere. Every argument is borrowed and outlives the
// procedure.
inline COxdUtility::Options OxdProcedureOptions(FakeOxdOwner& owner, AcquisitionWindowPort& port,
                                                OxdThreadMessageQueue& messages, const VornAppFileLocations& locations,
                                                const std::string& root, const std::string& settingsPath)
{
    COxdUtility::Options options;
    options.owner = &owner;
    options.port = &port;
    options.messages = &messages;
    options.fileLocations = locations;
    options.programFolder = root + "/bin";
    options.settingsPath = settingsPath;
    options.dumpFolder = root + "/datadump";
    options.debugOutput = [](const std::string&) {};
    return options;
}

struct OxdProcedureBench {
    static constexpr const char* kCamera = "Z740-1234";
    static constexpr const char* kBar = "B12";
    static constexpr double kNominal[3] = {1500.0, 1000.0, 500.0};
    // Target centres (mm): zone 1, 2 and 3.
    static constexpr double kDepths[3] = {2000.0, 4000.0, 5500.0};

    OxdProcedureBench()
    {
        RegisterAppShellLibrary();
        settingsPath = root / "settings/Dovan_settings.xml";
        calibFolder = root / "calib";
        tpcPath = calibFolder + "/" + kCamera + "_1.tpc";
        for (const char* folder : {"bin", "settings", "calib", "probes", "data"}) ::mkdir((root / folder).c_str(), 0700);
        locations.SetCameraCalibrationPath(calibFolder);
        locations.SetOstrelSearchPath(root / "probes");
        locations.SetAutoDovanVRMLTemplate(root / "data/t.zwrl");

        ZCameraSpecificSettings camera;
        camera.SetCameraSerialNumber(kCamera);
        owner.settings.GetCameraSetup()->SetCameraSpecificSettings(camera);
        owner.settings.GetAutoDovanBar()->SetSerialNumber(kBar);
        owner.settings.SetMeasurementFrequency(1);   // five samples per target
        owner.queue = &queue;

        WriteReferenceSettings(0);
        FltMatrix model(3, 7);
        model.Fill(0.0);
        Require(WriteTPCFile(tpcPath, model, kDefaultCameraH, kDefaultCameraTgAlfa0), "bench file 1");
        WriteBar();
        WriteTemplate();
    }

    static void Require(bool ok, const char* what)
    {
        if (!ok) throw std::runtime_error(what);
    }

    void WriteReferenceSettings(int orientation, double nominalLength = 1500.0)
    {
        DovanSettings settings;
        settings.m_cameraOrientation = orientation;
        settings.m_nominalLength = nominalLength;
        Oxd_Settings& oxd = settings.GetOxdSettings();
        std::vector<OxdTargetPositionID> targets(3);
        for (size_t t = 0; t < 3; ++t) {
            targets[t].m_id = "X";
            targets[t].m_id += std::to_string(t + 1);
            targets[t].m_vecCenter = Vector(0.0, 0.0, kDepths[t], 1.0);
            targets[t].m_vecAxis = Vector(1.0, 0.0, 0.0, 0.0);
        }
        oxd.SetTargetPositions(targets);
        Oxd_CameraInfo info;
        info.m_startRange = 1000;
        info.m_endRange = 1999;
        info.m_targetPositionIndeces = {0, 1, 2};
        oxd.SetCameraInfos({info});
        oxd.SetCalibIndices(calibIndices);
        ZArchiveXML archive(settingsPath);
        Require((archive.OpenNew() == 0 && settings.WriteObject(archive) == 0 && archive.Close() == 0), "bench file 2");
    }

    // The bar's probe file, under the bar's serial; probeSerial is what the file says of itself.
    void WriteBar(const std::string& probeSerial = kBar)
    {
        ZUnifiedEzqModel model;
        VectorArray lengths(3, 0.0);
        VectorArray normals(6, 0.0);
        VectorArray exposure(6, 0.0);
        for (int p = 0; p < 3; ++p) lengths(0, p) = kNominal[p];
        for (int led = 0; led < 6; ++led) normals(1, led) = 1.0;   // every LED faces +y of the bar
        model.GetMarkers() = VectorArray(6, 1.0);
        model.SetLengths(lengths);
        model.SetNormals(normals);
        model.GetExposureIndex() = exposure;
        ZUnifiedProbeModelArchive file;
        file.SetVersion("2.0");
        file.SetProbeName("Reference bar");
        file.SetProbeSerialNumber(probeSerial);
        file.AddProbeModel(model);
        Require((file.WriteToFile(root / "probes/B12.probe") == 0), "bench file 3");
    }

    void WriteTemplate()
    {
        ZWRLFileHelper store;
        for (const char* name : {"VornCamera", "VornLed", "Vorn_Z740_Volume"}) {
            WriteWholeFile(root / "node.wrl", std::string("DEF ") + name + " Group {}");
            Require(store.AddNodeFromFile(root / "node.wrl", name), "bench file 4");
        }
        Require(store.Save(root / "data/t.zwrl"), "bench file 5");
    }

    COxdUtility::Options ProcedureOptions()
    {
        COxdUtility::Options options = OxdProcedureOptions(owner, port, messages, locations, root.Path(), settingsPath);
        options.debugOutput = [this](const std::string& line) { debug.Add(line); };
        return options;
    }

    // One line of a recording: the bar with its X pair of length xLength
    // centred at (x, 0, depth) along the x axis; the D and Z pairs beside it.
    static std::string RecordingLine(double x, double depth, double xLength)
    {
        std::string line(17 + 48 * 6, ' ');
        const double halves[3] = {xLength / 2, kNominal[1] / 2, kNominal[2] / 2};
        for (int led = 0; led < 6; ++led) {
            const int pair = led / 2;
            const double side = led % 2 == 0 ? -1.0 : 1.0;
            char text[64];
            std::snprintf(text, sizeof text, "%11.4f %11.4f %11.4f", x + side * halves[pair], 20.0 * pair, depth);
            line.replace(17 + 48 * static_cast<size_t>(led), std::string(text).size(), text);
        }
        return line;
    }
    // At target t, the X pair measured longer than nominal by a scale error.
    static std::string AtTarget(size_t t, double scale = 1.0002)
    {
        return RecordingLine(0.0, kDepths[t], kNominal[0] * scale);
    }

    std::string WriteRecording(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        const std::string path = root / "recording.txt";
        WriteWholeFile(path, text);
        return path;
    }

    // Until the procedure took every record the source gave (or a deadline passed).
    bool WaitForQueueEmpty(ChannelDataQueue& source)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (source.GetCount() != 0) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    TempFolder root;
    std::string settingsPath;
    std::string calibFolder;
    std::string tpcPath;
    std::vector<int32_t> calibIndices = {9};
    VornAppFileLocations locations;
    FakeAcquisitionPort port;
    OxdThreadMessageQueue messages;
    ChannelDataQueue queue;
    FakeOxdOwner owner;
    EventJournal debug;
};
