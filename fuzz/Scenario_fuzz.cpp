// Scenario texts of the simulated controller service, which the tests and
// `scripts/run` hand it (sim/README-controller-service.md). The input is the
// text.
//
// Checks: a text that is refused names the line and leaves the scenario as it
// was; one that is taken describes its hardware and gives a finite pose and
// marker positions for the first cycles and a late one (for numbers of a
// sane size).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "sim/ControllerServiceScenario.h"

namespace {

// A scenario that a refused text must leave alone.
constexpr const char* kKept = "controller \"kept\" 127.0.0.1\ncamera 1\nmarker 1 2 3\npose fixed 1 2 3\n";

bool Finite(const vornsim::ControllerServiceScenario& scenario)
{
    const vornsim::ControllerServicePath& path = scenario.path;
    for (double value : {path.x, path.y, path.z, path.toX, path.toY, path.toZ, path.radius})
        if (!(std::fabs(value) <= 1e100)) return false;
    for (const vornsim::ControllerServiceStop& stop : path.stops)
        if (!(std::fabs(stop.x) + std::fabs(stop.y) + std::fabs(stop.z) + std::fabs(stop.angle) <= 1e100)) return false;
    for (const vornsim::ControllerServiceMarker& marker : scenario.markers)
        if (!(std::fabs(marker.x) + std::fabs(marker.y) + std::fabs(marker.z) <= 1e100)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    vornsim::ControllerServiceScenario scenario;
    std::string error;
    FUZZ_CHECK(vornsim::ControllerServiceScenario::Parse(kKept, scenario, error));
    const std::string before = scenario.DescribeHardware();

    if (!vornsim::ControllerServiceScenario::Parse(text, scenario, error)) {
        FUZZ_CHECK(error.starts_with("line "));
        FUZZ_CHECK(scenario.DescribeHardware() == before);
        FUZZ_CHECK(scenario.markers.size() == 1 && scenario.path.x == 1.0);
        return 0;
    }
    (void)scenario.DescribeHardware();
    const bool finite = Finite(scenario);
    for (const uint64_t cycle : {uint64_t{0}, uint64_t{1}, uint64_t{scenario.path.cycles}, uint64_t{1} << 40}) {
        const vornsim::ControllerServicePose pose = scenario.PoseAt(cycle);
        if (finite) FUZZ_CHECK(std::isfinite(pose.x) && std::isfinite(pose.y) && std::isfinite(pose.z));
        for (size_t marker = 0; marker < scenario.markers.size() && marker < 16; ++marker) {
            double x = 0.0;
            double y = 0.0;
            double z = 0.0;
            scenario.MarkerAt(cycle, marker, x, y, z);
            if (finite) FUZZ_CHECK(std::isfinite(x) && std::isfinite(y) && std::isfinite(z));
        }
    }
    return 0;
}
