#pragma once
// What the simulated controller service pretends to be connected to, and what
// it measures: read from a small text file (the format is described in
// sim/README-controller-service.md and by `controller-service --help`).
//
//   vornsim::ControllerServiceScenario scenario;
//   std::string error;
//   if (!vornsim::ControllerServiceScenario::Parse(text, scenario, error)) { /* error names the line */ }
//   std::string description = scenario.DescribeHardware();      // the answer to a describe request
//   vornsim::ControllerServicePose pose = scenario.PoseAt(12);  // where the probe is in cycle 12
//
// A scenario is a plain value; the service copies it when it starts and never
// changes it afterwards, so any thread may read its own copy.

#include <cstdint>
#include <string>
#include <vector>

namespace vornsim {

struct ControllerServiceCamera {
    std::string identity;  // the serial number
    std::string name;      // empty: the description leaves the Name element out
    bool hasGeometry = false;
    double h = 0.0;
    double tanAlpha = 0.0;
};

struct ControllerServiceController {
    std::string identity;
    std::string ipAddress;
    std::vector<ControllerServiceCamera> cameras;
};

struct ControllerServiceProbe {
    std::string identity;    // the serial number
    std::string probeClass;  // "Aerotip" or "VeliqProbe"
    int32_t tip = 12;
    int32_t numberOfMarkers = 0;
    int32_t markerOffset = 0;
    int32_t portNumber = 0;
    std::string ipAddress;
};

// One LED of the probe, in probe coordinates (mm), with the status its
// points carry.
struct ControllerServiceMarker {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    int32_t status = 0;
};

// A feedback text the service sends when a measurement reaches a cycle (a
// probe button pressed, say), to clients subscribed to that feedback channel.
struct ControllerServiceFeedback {
    uint64_t cycle = 0;
    uint32_t channel = 0;
    std::string text;
};

// The status of the points and poses of a probe (or bar) that is not seen
// by the cameras: carried across the room from one stop to the next, say.
// Far above every limit under which a value counts as seen.
constexpr int32_t kHiddenStatus = 255;

// The probe pose of one cycle: a rotation by angle (radians) about one axis
// of the world (0 x, 1 y, 2 z), then the origin; with the status its pose
// and points carry (0, or kHiddenStatus at a hidden stop).
struct ControllerServicePose {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double angle = 0.0;
    int axis = 2;
    int32_t status = 0;
};

// One place the probe rests at: its origin, turned by angle (radians) about
// one axis of the world (0 x, 1 y, 2 z), for a number of cycles, seen or not.
struct ControllerServiceStop {
    double x = 0.0, y = 0.0, z = 0.0;
    int axis = 2;
    double angle = 0.0;
    uint32_t cycles = 1;  // its own, or the path's when the stop line names none
    bool hidden = false;  // out of the cameras' sight while it rests here
    // The cycle of the path's period just after its last one: the sum of its
    // and the earlier stops' cycles, worked out when the stop is read (64 bits:
    // many stops of 2^32 - 1 cycles each do not overflow).
    uint64_t end = 0;
};

struct ControllerServicePath {
    enum class Kind { Fixed, Line, Circle, Stops };
    Kind kind = Kind::Fixed;
    // Fixed: the origin. Line: the start. Circle: the centre.
    double x = 0.0, y = 0.0, z = 0.0;
    // Line: the far end.
    double toX = 0.0, toY = 0.0, toZ = 0.0;
    // Circle: the radius.
    double radius = 0.0;
    // Line: cycles from one end to the other; circle: cycles per turn;
    // stops: cycles at each stop that names none of its own.
    uint32_t cycles = 1;
    // Stops: where the probe rests in turn, in the order of the file; then
    // the first again. The period is the last stop's end.
    std::vector<ControllerServiceStop> stops;
    // Stops: the service begins the path at its first stop again with every
    // measurement, rather than where time has taken it.
    bool restart = false;
};

class ControllerServiceScenario {
public:
    std::vector<ControllerServiceController> controllers;
    std::vector<ControllerServiceProbe> probes;
    std::vector<ControllerServiceMarker> markers;
    // LEDs fixed in the world (mm) on the controller's LED inputs: a dynamic
    // reference, image-mode LEDs. They never move with the probe.
    std::vector<ControllerServiceMarker> leds;
    std::vector<ControllerServiceFeedback> feedback;  // in the order of the file
    ControllerServicePath path;
    // The automatic reference bar: its LEDs in bar coordinates (mm; the bar's
    // centre the origin, its axis x), in the order they light, and where it
    // rests in turn (a path of stops). Without LEDs there is no bar.
    std::vector<ControllerServiceMarker> barLeds;
    ControllerServicePath barPath;
    uint32_t cyclePeriodUs = 10000;  // 0: cycles follow one another as fast as they can be sent

    // Reads a scenario text. On failure false, the scenario unchanged and error
    // "line N: what is wrong".
    static bool Parse(const std::string& text, ControllerServiceScenario& scenario, std::string& error);
    // Reads the file, a regular file of at most 1 MiB; errors as Parse, or the
    // file's trouble ("PATH: not a regular file", ...).
    static bool Load(const std::string& path, ControllerServiceScenario& scenario, std::string& error);

    // The hardware description the service answers a describe request with:
    // an Input element holding the camera network driver with the controllers
    // and cameras, then a Feedback element holding the probe feedback driver
    // with the probes. No line feeds or indentation; texts are escaped.
    std::string DescribeHardware() const;
    // The probe feedback driver's configuration: the probes, as
    // DescribeHardware names them inside its Configuration element.
    std::string DescribeProbes() const;

    // The pose in cycle k of the scenario (k counts from 0 at the start of
    // the service's first measurement and follows time from then on; for
    // stops that restart, the service counts k from each measurement's start).
    // Line: from the start to the far end in `cycles` cycles and back again.
    // Circle: origin at centre + radius (cos a, sin a, 0), rotated by a about
    // z, where a = 2 pi (k mod cycles) / cycles. Stops: the stop whose share
    // of the period holds k mod the period (the sum of the stops' cycles),
    // with kHiddenStatus when it is hidden; the origin when there is none.
    ControllerServicePose PoseAt(uint64_t cycle) const;
    // Where the bar rests in cycle k (its stops as the probe's, at the origin
    // when it has none).
    ControllerServicePose BarPoseAt(uint64_t cycle) const;
    // Where marker i sits in cycle k, in world coordinates; the pose origin
    // when the scenario has no markers.
    void MarkerAt(uint64_t cycle, size_t marker, double& x, double& y, double& z) const;
    // The same for a pose already worked out (the cosine and sine of its
    // angle given), as the service does once a cycle for all its points.
    void MarkerAt(const ControllerServicePose& pose, double cosine, double sine, size_t marker, double& x, double& y,
                  double& z) const;
    // Where the bar's LED i sits at a pose of the bar (the cosine and sine of
    // its angle given), in world coordinates.
    void BarLedAt(const ControllerServicePose& pose, double cosine, double sine, size_t led, double& x, double& y,
                  double& z) const;
};

}  // namespace vornsim
