#pragma once
// The worker's description of the connected hardware, built from the
// controller's reports and handed to its users as a copy: the active camera
// and probe, the active tip, the LED count, the scanning rate and the
// connected cameras, probes and controllers. The worker owns one; the worker
// command boundary, the command processor, the command sources and the
// client-side hardware configuration (VornHardwareConfiguration) read copies.
// A plain value: copied whole between threads, never shared.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct VornWorkerCameraRecord {
    std::string ipAddress;
};

// One connected probe. Aerotip and Veliq probes alike; the IP address is the
// Veliq probe's.
struct VornWorkerProbeRecord {
    std::string serialNumber;
    int32_t tipNumber = 12;  // 12: no identified tip
    int32_t portNumber = 0;
    int32_t markerOffset = 0;
    int32_t numberOfMarkers = 0;
    int32_t probeClass = 0;  // 0 Aerotip, 1 Veliq
    std::string ipAddress;
};

struct VornWorkerControllerRecord {
    std::string identity;
    std::string ipAddress;
    std::string cameraIdentity;  // serial number of the controller's camera
};

class VornWorkerHardwareConfigurationInterface {
public:
    VornWorkerHardwareConfigurationInterface() = default;
    VornWorkerHardwareConfigurationInterface(const VornWorkerHardwareConfigurationInterface&) = default;
    VornWorkerHardwareConfigurationInterface& operator=(const VornWorkerHardwareConfigurationInterface&) = default;
    virtual ~VornWorkerHardwareConfigurationInterface();

    virtual std::string GetActiveCameraSerialNumber() const { return m_activeCameraSerialNumber; }
    virtual std::string GetActiveProbeSerialNumber() const { return m_activeProbeSerialNumber; }
    int GetActiveProbeTipNumber() const { return m_activeProbeTipNumber; }
    double GetActiveProbeTipRadius() const { return m_activeProbeTipRadius; }
    uint32_t GetTotalNumberOfLeds() const { return m_totalNumberOfLeds; }
    double GetMaxScanningRateInHz() const { return m_maxScanningRateInHz; }
    // Keyed by serial number, in increasing order of the key.
    virtual const std::map<std::string, VornWorkerCameraRecord>& GetCameraMap() const { return m_cameras; }
    virtual const std::vector<VornWorkerProbeRecord>& GetAerotipProbeList() const { return m_aerotipProbes; }
    virtual const std::vector<VornWorkerProbeRecord>& GetVeliqProbeList() const { return m_veliqProbes; }
    virtual const std::vector<VornWorkerControllerRecord>& GetControllerList() const { return m_controllers; }

    // Filled by the worker as the controller reports.
    std::string m_activeCameraSerialNumber;
    std::string m_activeProbeSerialNumber;
    int m_activeProbeTipNumber = 12;       // 12 until known
    double m_activeProbeTipRadius = -1.0;  // -1 until known
    uint32_t m_totalNumberOfLeds = 0;
    double m_maxScanningRateInHz = 0.0;
    std::map<std::string, VornWorkerCameraRecord> m_cameras;
    std::vector<VornWorkerProbeRecord> m_aerotipProbes;
    std::vector<VornWorkerProbeRecord> m_veliqProbes;
    std::vector<VornWorkerControllerRecord> m_controllers;
};
