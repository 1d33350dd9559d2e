#pragma once
// The hardware that the controller service reports as connected, as the
// worker keeps it: controllers, cameras with their names and geometry, the
// handheld Aerotip probes and the Veliq laser-scanner probes, with the
// worker's choice of active camera and probe, the active tip, and two figures
// of the current set-up (LED count, fastest scanning rate).
//
// A plain value: the worker owns one and fills it; the command boundary, the
// command processor and the command sources read copies. No lock; copies
// cross threads under the boundary's or the processor's lock.
//
// Every setter reports what it changed by setting bits of the caller's
// HardwareChange set, never clearing one:
//
//   HardwareChange changes = 0;
//   hardware.SetConnectedCameras(cameras, changes);
//   hardware.SetControllers(controllers, changes);
//   if (changes & kHardwareChangeCameras) ...
//
// Order and equality, which decide the change bits: strings compare byte by
// byte; the maps are ordered by key, ascending; the controller and probe
// lists are kept sorted on their first field (identity, serial number) in
// descending order, stable for equal keys. Probe records compare without
// their class and IP address.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class VornAppSettings;

// The tip number a handheld probe reports while no tip is identified.
inline constexpr int32_t kNoIdentifiedTip = 12;

// What a setter changed, bit by bit.
using HardwareChange = uint32_t;
enum HardwareChangeBit : uint32_t {
    kHardwareChangeActiveCamera = 1,
    kHardwareChangeActiveProbe = 2,
    kHardwareChangeCameras = 4,
    kHardwareChangeControllers = 8,
    kHardwareChangeAerotipProbes = 16,
    kHardwareChangeVeliqProbes = 32,
    kHardwareChangeCameraGeometry = 64,
    kHardwareChangeLedCount = 128,
    kHardwareChangeScanningRate = 256,
};

struct ControllerRecord {
    std::string identity;
    std::string ipAddress;
    // The controller's camera (the last camera with an identity that the
    // service listed up to the end of the controller).
    std::string cameraIdentity;
    bool operator==(const ControllerRecord&) const = default;
};

struct CameraGeometry {
    double h = 0.0;
    double tanAlpha = 0.0;
    bool operator==(const CameraGeometry&) const = default;
};

enum ProbeClass : int32_t {
    PROBECLASS_NONE = -1,    // no class read yet (configuration events only)
    PROBECLASS_AEROTIP = 0,  // handheld LED probe
    PROBECLASS_VELIQ = 1,    // laser-scanner probe
};

struct ProbeRecord {
    std::string serialNumber;
    int32_t tipNumber = kNoIdentifiedTip;
    int32_t portNumber = 0;
    int32_t markerOffset = 0;
    int32_t numberOfMarkers = 0;
    int32_t probeClass = PROBECLASS_NONE;
    std::string ipAddress;
    bool operator==(const ProbeRecord&) const = default;
};

using ConnectedCameraMap = std::map<std::string, std::string>;       // identity -> display name
using CameraGeometryMap = std::map<std::string, CameraGeometry>;     // identity -> geometry
using ControllerList = std::vector<ControllerRecord>;
using ProbeList = std::vector<ProbeRecord>;

// The leading decimal number of a text as the controller's texts are read:
// blanks skipped, an optional sign, the digits up to the first other
// character; 0 when there are none, saturated beyond 32 bits.
int32_t LeadingDecimal(std::string_view text);

class VornWorkerHardwareConfigurationInterface {
public:
    VornWorkerHardwareConfigurationInterface();
    VornWorkerHardwareConfigurationInterface(const VornWorkerHardwareConfigurationInterface& other);
    VornWorkerHardwareConfigurationInterface& operator=(const VornWorkerHardwareConfigurationInterface& other);
    virtual ~VornWorkerHardwareConfigurationInterface();

    virtual const ControllerList& GetControllers() const { return m_controllers; }
    virtual const ConnectedCameraMap& GetConnectedCameras() const { return m_connectedCameras; }
    virtual const std::string& GetActiveCameraSerialNumber() const { return m_activeCameraSerialNumber; }
    virtual const ProbeList& GetConnectedAerotipProbes() const { return m_aerotipProbes; }
    virtual const ProbeList& GetConnectedVeliqProbes() const { return m_veliqProbes; }
    virtual const std::string& GetActiveProbeSerialNumber() const { return m_activeProbeSerialNumber; }
    // The active serial's number after its first "-" (the whole text without
    // one), leading digits only; 0 when empty or not a number.
    virtual int32_t GetActiveProbeSerialNumberValue() const;
    // A copy of the active probe's record; without an active connected
    // probe, an empty record with tip 12 and class 0.
    virtual ProbeRecord GetActiveProbe() const;
    virtual int32_t GetNumberOfConnectedCameras() const;
    virtual int32_t GetNumberOfConnectedControllers() const;
    virtual int32_t GetNumberOfConnectedAerotipProbes() const;
    virtual int32_t GetNumberOfConnectedVeliqProbes() const;
    virtual bool IsCameraConnected(const std::string& identity) const;
    virtual bool IsControllerConnected(const std::string& identity) const;
    virtual bool IsAerotipProbeConnected(const std::string& serial) const;
    virtual bool IsVeliqProbeConnected(const std::string& serial) const;
    virtual bool IsActiveProbeAerotip() const;
    virtual bool IsActiveProbeVeliq() const;
    virtual bool IsProbeConnected(const std::string& serial) const;

    double GetActiveProbeTipRadius() const { return m_activeProbeTipRadius; }
    int32_t GetActiveProbeTipNumber() const { return m_activeProbeTipNumber; }
    int32_t GetTotalNumberOfLeds() const { return m_totalNumberOfLeds; }
    double GetMaxScanningRateInHz() const { return m_maxScanningRateInHz; }
    const CameraGeometryMap& GetCameraGeometry() const { return m_cameraGeometry; }
    // False without an active camera or without its geometry; else copies it
    // to out (when given).
    bool GetActiveCameraGeometry(CameraGeometry* out) const;

    // Requirements of the toolbar's commands on the active probe.
    enum TipRequirement : int32_t {
        // An active Aerotip probe with tip 1 to 8, or an active Veliq probe.
        kTipRequirementMeasurable = 1,
        // An active Aerotip probe with tip 1 to 10.
        kTipRequirementCalibratable = 2,
    };
    // True when every requirement bit given is met.
    bool CheckActiveProbeTip(int32_t requirements) const;

    void SetTotalNumberOfLeds(int32_t count, HardwareChange& changes);
    // A change smaller than the double's epsilon, or NaN, is no change.
    void SetMaxScanningRateInHz(double rate, HardwareChange& changes);
    void SetCameraGeometry(const CameraGeometryMap& geometry, HardwareChange& changes);
    // Clears the active camera when it is no longer connected.
    void SetConnectedCameras(ConnectedCameraMap cameras, HardwareChange& changes);
    void SetControllers(ControllerList controllers, HardwareChange& changes);
    // False, nothing changed, for a camera that is not connected.
    [[nodiscard]] bool SetActiveCameraSerialNumber(const std::string& identity, HardwareChange& changes);
    // Also takes the tip of the first probe (the greatest serial number) as
    // the active tip, with its radius from the probe file, and clears the
    // active probe when it is no longer connected.
    void SetConnectedAerotipProbes(ProbeList probes, HardwareChange& changes, const VornAppSettings& appSettings);
    void SetConnectedVeliqProbes(ProbeList probes, HardwareChange& changes);
    // Makes a connected probe the active one; an Aerotip probe brings its tip
    // and fills a missing tip radius from the probe file. False, nothing
    // changed, for a serial that is not connected (or the active Veliq probe).
    [[nodiscard]] bool SetActiveProbe(const std::string& serial, HardwareChange& changes, const VornAppSettings& appSettings);
    // Without an active Aerotip probe, the first connected one becomes
    // active; else without an active Veliq probe, the first connected one.
    void SelectDefaultActiveProbe(const VornAppSettings& appSettings, HardwareChange& changes);

    // The radius of the tip in the probe's file "<probe folder>/<serial>.probe";
    // -1.0 when the file is missing or unreadable, has no Aerotip model of
    // that tip, or the serial is no plain file name.
    static double GetTipRadiusFromProbeFile(const VornAppSettings& appSettings, const std::string& serial,
                                            int32_t tipNumber);

private:
    ConnectedCameraMap m_connectedCameras;
    ControllerList m_controllers;
    std::string m_activeCameraSerialNumber;
    CameraGeometryMap m_cameraGeometry;
    ProbeList m_aerotipProbes;
    ProbeList m_veliqProbes;
    std::string m_activeProbeSerialNumber;
    double m_activeProbeTipRadius = -1.0;
    int32_t m_activeProbeTipNumber = kNoIdentifiedTip;
    int32_t m_totalNumberOfLeds = 0;
    double m_maxScanningRateInHz = 0.0;
};
