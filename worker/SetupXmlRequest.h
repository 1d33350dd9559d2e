#pragma once
// What a worker state asks of the set-up creation: the task the set-up
// serves, the probe measured with and its markers, the options switched on,
// and the snapshot of the settings it is built from. A plain value; the
// set-up creation works on it and never writes it back.

#include <cstdint>

#include "math/VectorArray.h"
#include "settings/VornSettings.h"
#include "worker_boundary/VornWorkerHardwareConfigurationInterface.h"

struct SetupXmlRequest {
    SetupXmlRequest();

    int task = 0;        // what the set-up serves (0 to 5)
    int probeType = -1;  // the active, measured probe (-1 to 3)
    int flags1 = 0;      // the handheld probe's image-mode selector
    bool exclusiveScanning = false;
    bool imageMode = false;
    bool dynamicReference = false;
    bool jumpTransformation = false;
    bool temperatureCompensation = false;
    bool skipImageModeDefinition = false;
    bool useMarkerPositions = false;   // markerPositions replace the probe models
    bool enableInitialisationCaching = false;
    bool internalTriggering = false;
    bool dynamicReferenceLedsAsImageLeds = false;
    int probeMarkerCount = 0;
    int probeMarkerOffset = 0;
    int probePortNumber = 0;
    // The changes the set-up creation starts from.
    HardwareChange hardwareChanges = 0;
    VornSettings settings;
    // The probe's marker (LED) positions in millimetres, homogeneous.
    VectorArray markerPositions;
};
