#pragma once
// The connected hardware as the worker last described it: the command
// processor keeps a copy and hands copies to the command sources. A plain
// value; whoever shares one across threads guards it.

#include <string>
#include <vector>

// One connected probe in the controller's order. (The settings' view of the
// worker's hardware has a VornWorkerProbeRecord of its own.)
struct ProbeRecord {
    std::string serialNumber;
    int tipNumber = 12;
    int values[3] = {0, 0, 0};
    int probeType = 0;          // 0 handheld probe, 1 laser-scanner probe
    std::string text;
};

struct VornWorkerHardwareConfiguration {
    std::vector<std::string> connectedCameraSerials;
    std::vector<ProbeRecord> connectedAerotipProbes;
    std::vector<ProbeRecord> connectedVeliqProbes;
    std::string activeProbeSerialNumber;
    std::string activeCameraSerialNumber;
    int activeProbeTipNumber = 12;       // 12 until known
    double activeProbeTipRadius = -1.0;  // -1 until known
};
