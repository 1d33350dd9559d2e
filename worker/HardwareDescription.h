#pragma once
// The hardware that the controller service reports: in full in its answer to
// the describe request, and change by change in the configuration events of
// its camera network driver and its probe feedback driver. These functions
// turn the service's XML into records; storing them, detecting changes and
// announcing them is the worker's hardware configuration's business.
//
// The service's documents are read as the worker always read them: each
// search for a child element moves forward only, so children must stand in
// the order the service writes them, and a child that stands before one
// already found is not seen.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "worker_boundary/VornWorkerHardwareConfigurationInterface.h"

// Error codes of the worker (module 969) raised while reading the hardware.
enum VornWorkerHardwareError : int32_t {
    VORNWORKER_UPDATECONNECTEDHARDWARE_NOINPUTAVAILABLE = 96903,
    VORNWORKER_UPDATECONNECTEDHARDWARE_NOIDENTITYTAGFOUND = 96904,
    VORNWORKER_UPDATECONNECTEDHARDWARE_NOCONFIGURATIONTAGFOUND = 96905,
    VORNWORKER_UPDATECONNECTEDHARDWARE_NOPROBEIDENTITYTAGFOUND = 96909,
    VORNWORKER_UPDATECONNECTEDHARDWARE_NOTIPTAGFOUND = 96911,
    VORNWORKER_UPDATECONNECTEDHARDWARE_INVALIDPROBETYPE = 96913,
    // Raised without a registered text: the error map's default text stands
    // for them, as logs written by earlier releases show.
    VORNWORKER_UPDATECONNECTEDHARDWARE_NONUMBEROFMARKERSTAGFOUND = 96945,
    VORNWORKER_UPDATECONNECTEDHARDWARE_NOMARKEROFFSETTAGFOUND = 96946,
    VORNWORKER_UPDATECONNECTEDHARDWARE_NOPORTNUMBERTAGFOUND = 96947,
    VORNWORKER_UPDATECONNECTEDHARDWARE_NOCLASSTAGFOUND = 96954,
    VORNWORKER_UPDATECONNECTEDHARDWARE_NOIPADDRESSTAGFOUND = 96969,
    // Ours: a document larger than any service writes is not parsed at all.
    VORNWORKER_UPDATECONNECTEDHARDWARE_DOCUMENTTOOLARGE = 96990,
};

// The largest describe answer or configuration text that is parsed. A
// service with many controllers writes a few tens of kilobytes.
inline constexpr size_t kHardwareDocumentMaxBytes = 1024 * 1024;

// Accepted ranges of the probes' numbers; a value outside counts as missing.
inline constexpr int32_t kMaxTipNumber = 255;
inline constexpr int32_t kMaxProbeMarkers = 1024;
inline constexpr int32_t kMaxMarkerOffset = 1024;
inline constexpr int32_t kMaxPortNumber = 65535;

// What one reading produces.
struct ConnectedHardware {
    ControllerList controllers;
    ConnectedCameraMap connectedCameras;   // identity -> display name
    CameraGeometryMap cameraGeometry;      // identity -> complete geometry
    ProbeList aerotipProbes;
    ProbeList veliqProbes;
    // Describe answer only: the first camera of the whole document, which
    // becomes the active camera; empty when there is none.
    std::string firstCameraIdentity;
    bool operator==(const ConnectedHardware&) const = default;
};

// Reads the describe answer strictly: the first missing or invalid element
// raises its code as the root error of the calling thread and is returned;
// *hardware is then left as it was. 0 on success.
[[nodiscard]] int ReadHardwareDescription(std::string_view description, ConnectedHardware* hardware);

// Read a configuration-change event's text of the camera network driver
// (top-level Controller elements) or of the probe feedback driver (top-level
// Probe elements). An event is never refused for what it lacks: missing
// elements keep the value read before them. Only a text over the size cap is
// refused (its code is raised and returned, *hardware untouched); 0 otherwise.
// The controller reader fills controllers, cameras and geometry; the probe
// reader fills the two probe lists.
[[nodiscard]] int ReadControllerConfiguration(std::string_view configuration, ConnectedHardware* hardware);
[[nodiscard]] int ReadProbeConfiguration(std::string_view configuration, ConnectedHardware* hardware);
