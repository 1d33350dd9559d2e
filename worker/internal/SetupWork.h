#pragma once
// What one set-up creation gathers on its way, shared by the files of
// VornWorker::CreateXmlWith. Lives for one call on the worker thread.

#include <string>
#include <vector>

#include "app_data/CDynRefConfiguration.h"
#include "math/FltMatrix.h"
#include "math/VectorArray.h"
#include "settings/VornSettings.h"
#include "settings/ZCameraTemperatureTestSettings.h"
#include "settings/ZUnifiedProbeModel.h"
#include "settings/ZZ740CameraSettings.h"
#include "settings/ZZ740CycleSettings.h"
#include "worker/SetupBuilderPort.h"
#include "worker/SetupCreationSteps.h"
#include "worker/SetupXmlRequest.h"

class VornWorker;

struct SetupWork {
    SetupWork(VornWorker& worker, const SetupXmlRequest& request, SetupBuilderPort& builder)
        : worker(worker), request(request), builder(builder), settings(request.settings),
          changes(request.hardwareChanges)
    {
    }

    VornWorker& worker;
    const SetupXmlRequest& request;
    SetupBuilderPort& builder;
    VornSettings settings;   // the request's snapshot, read unless a step says the worker's
    HardwareChange changes;

    std::string camera;      // the selected camera's serial
    bool dynamicReferenceActive = false;
    CameraNameList cameras;
    std::vector<std::string> models;
    std::vector<ZCameraTemperatureTestSettings> temperatureTests;
    std::vector<FltArray> referenceTemperatures;

    ZZ740CycleSettings probeCycle;
    ZZ740CycleSettings scanningCycle;
    ZZ740CameraSettings cameraSettings{""};
    CameraTiming timing;

    LedRoleTable table;
    LedNumberLists lists;
    int referencePoints = 0;

    std::string veliqSerial;
    VectorArray veliqMarkers;
    VectorArray veliqNormals;
    FltMatrix veliqParameters;

    std::string aerotipSerial;
    int32_t tip = 12;
    VectorArray aerotipMarkers;

    ZUnifiedUserProbeModel userModel;
    std::string barSerial;
    ZUnifiedEzqModel barModel;

    CDynRefConfiguration dynRef;
    VectorArray initialReference;
    int firstMarker = 0;
    VectorArray positions;
};

// The steps of VornWorker::CreateXmlWith, in their order; each returns 0 or
// the code it reported.
[[nodiscard]] int CollectCameras(SetupWork& work);
[[nodiscard]] int MarkLedRoles(SetupWork& work);
[[nodiscard]] int LoadAerotipModel(SetupWork& work);
[[nodiscard]] int ComputeCameraTiming(SetupWork& work);
[[nodiscard]] int DefineCameraSystem(SetupWork& work);
[[nodiscard]] int DefineProbes(SetupWork& work);
// Image mode, the camera jump and temperature compensation (the dynamic
// reference is the worker's own step).
[[nodiscard]] int DefineCameraExtras(SetupWork& work);

// Whether the set-up asks for the camera's dynamic reference.
bool DynamicReferenceAsked(const SetupWork& work);
