#pragma once
// The connected hardware as client software sees it: active camera and
// probe, the active tip, the LED count, the scanning rate and the serial
// numbers of the connected cameras and probes. Built fresh from the worker's
// description on each change, then written for the clients (XML archives
// only) or used to bring the camera set-up in line with what is connected.

#include <cstdint>
#include <string>
#include <vector>

#include "core/ZAnyObject.h"

class ZCameraSetup;

class VornHardwareConfiguration : public ZAnyObject {
    VORN_DECLARE_CLASS(VornHardwareConfiguration)
public:
    using SerialNumbers = std::vector<std::string>;

    VornHardwareConfiguration();
    ~VornHardwareConfiguration() override;

    const std::string& GetActiveCameraSerialNumber() const { return m_connected.activeCameraSerialNumber; }
    const std::string& GetActiveProbeSerialNumber() const { return m_connected.activeProbeSerialNumber; }
    const std::string& GetVeliqCameraSerialNumber() const { return m_connected.veliqCameraSerialNumber; }
    int GetActiveProbeTipNumber() const { return m_connected.activeProbeTipNumber; }
    double GetActiveProbeTipRadius() const { return m_connected.activeProbeTipRadius; }
    uint32_t GetTotalNumberOfLeds() const { return m_connected.totalNumberOfLeds; }
    double GetMaxScanningRateInHz() const { return m_connected.maxScanningRateInHz; }
    const SerialNumbers& GetConnectedCameraSerialNumbers() const { return m_connected.cameras; }
    const SerialNumbers& GetConnectedAerotipList() const { return m_connected.aerotipProbes; }
    const SerialNumbers& GetConnectedVeliqProbeList() const { return m_connected.veliqProbes; }
    int GetNumberOfConnectedCameras() const { return static_cast<int>(m_connected.cameras.size()); }
    int GetNumberOfConnectedAerotipProbes() const { return static_cast<int>(m_connected.aerotipProbes.size()); }
    int GetNumberOfConnectedVeliqProbes() const { return static_cast<int>(m_connected.veliqProbes.size()); }

    bool IsCameraConnected(const std::string& serialNumber) const;
    bool IsAerotipProbeConnected(const std::string& serialNumber) const;
    bool IsVeliqProbeConnected(const std::string& serialNumber) const;
    bool IsActiveProbeAnAerotipProbe() const;
    bool IsActiveProbeAVeliqProbe() const;

    // The connected hardware as one value; SetConnected replaces the whole
    // description. The worker's side fills it (worker_boundary/'s
    // SetFromWorkerConfiguration), as this library sits below the worker.
    struct Connected {
        std::string activeCameraSerialNumber;
        std::string activeProbeSerialNumber;
        std::string veliqCameraSerialNumber;
        int32_t activeProbeTipNumber = 12;
        double activeProbeTipRadius = -1.0;
        uint32_t totalNumberOfLeds = 0;
        double maxScanningRateInHz = 0.0;
        SerialNumbers cameras;
        SerialNumbers aerotipProbes;
        SerialNumbers veliqProbes;
    };
    void SetConnected(Connected connected);
    // Adds newly connected cameras, marks cameras (un)available, moves the
    // selection to the active camera and gives the Veliq probe's camera the
    // first priority; *changed tells whether the set-up changed.
    void UpdateCameraSetup(ZCameraSetup& setup, bool* changed) const;
    // Selects the first available camera when the selected one is not;
    // sets *changed then, never clears it.
    static void SelectFirstAvailableCamera(ZCameraSetup& setup, bool* changed);

    // 0, or 159100 / 159101 above the archive's error.
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

private:
    Connected m_connected;
};

enum : int {
    VORNHARDWARECONFIGURATION_READOBJECT = 159100,
    VORNHARDWARECONFIGURATION_WRITEOBJECT = 159101,
};
