// The controller's hardware description and its two configuration-change
// events, as the controller sends them: the bytes read strictly as a describe
// answer, then as each event's text.
//
// Checks: a refused description, and an event refused for its size, leave the
// caller's reading as it was; whatever is accepted holds only numbers inside
// their ranges (tip, marker count and offset, port).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "worker/HardwareDescription.h"
#include "worker/WorkerRegistration.h"

namespace {

// What a reading that fails must leave alone.
ConnectedHardware Sentinel()
{
    ConnectedHardware hardware;
    hardware.controllers = {{"old", "0.0.0.0", "oldcam"}};
    hardware.firstCameraIdentity = "oldcam";
    return hardware;
}

bool InRange(int32_t value, int32_t last) { return value >= 0 && value <= last; }

bool ProbesInRange(const ConnectedHardware& hardware)
{
    for (const auto* probes : {&hardware.aerotipProbes, &hardware.veliqProbes}) {
        for (const ProbeRecord& probe : *probes) {
            if (!InRange(probe.tipNumber, kMaxTipNumber) || !InRange(probe.numberOfMarkers, kMaxProbeMarkers) ||
                !InRange(probe.markerOffset, kMaxMarkerOffset) || !InRange(probe.portNumber, kMaxPortNumber)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RegisterLibraries();
    static const bool registered = (RegisterWorkerLibrary(), true);
    FUZZ_CHECK(registered);
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    ConnectedHardware described = Sentinel();
    if (ReadHardwareDescription(text, &described) != 0) {
        FUZZ_CHECK(described == Sentinel());
    } else {
        FUZZ_CHECK(ProbesInRange(described));
    }

    ConnectedHardware controllers = Sentinel();
    const int controllerStatus = ReadControllerConfiguration(text, &controllers);
    FUZZ_CHECK(controllerStatus == 0 || controllers == Sentinel());
    FUZZ_CHECK(controllerStatus == 0 || size > kHardwareDocumentMaxBytes);

    ConnectedHardware probes = Sentinel();
    const int probeStatus = ReadProbeConfiguration(text, &probes);
    FUZZ_CHECK(probeStatus == 0 || probes == Sentinel());
    FUZZ_CHECK(probeStatus == 0 || size > kHardwareDocumentMaxBytes);
    FUZZ_CHECK(ProbesInRange(probes));
    return 0;
}
