#pragma once
// How the worker stores what the controller service reports of its hardware
// (worker/HardwareDescription.h reads the documents) into its hardware
// configuration, and the warning it keeps while the handheld probe has no
// identified tip. The worker announces the changes (to its state, the
// command side and the windows); these only store and decide.
//
//   ConnectedHardware reading;
//   if (ReadHardwareDescription(text, &reading) != 0) return code;   // nothing stored
//   const HardwareChange changes = StoreDescription(reading, hardware, appSettings, settings);
//   if (changes != 0) { boundary.SetHardwareConfiguration(hardware); CheckProbeTips(); }
//
// Worker thread only, like the configuration they fill.

#include <string_view>

#include "worker/HardwareDescription.h"
#include "worker_boundary/VornWorkerHardwareConfiguration.h"

class VornAppSettings;
class VornSettings;

// The two devices whose configuration the worker follows.
inline constexpr std::string_view kCameraNetworkDriver = "Z-Network driver";
inline constexpr std::string_view kProbeFeedbackDriver = "Probe feedback driver";

// Stores a whole describe answer: controllers, cameras, Aerotip probes (with
// the tip radius from the probe file), Veliq probes, the first camera as the
// active one, and the geometry, in this order. Then, when the user wants the
// active probe chosen automatically and has chosen none that is connected, a
// default one (a change not counted in the result). Returns what changed.
[[nodiscard]] HardwareChange StoreDescription(const ConnectedHardware& reading,
                                              VornWorkerHardwareConfiguration& hardware,
                                              const VornAppSettings& appSettings, VornSettings& settings);

// Stores the controllers, cameras and geometry of a camera network driver's
// configuration event; the active camera stays as it is.
[[nodiscard]] HardwareChange StoreControllerConfiguration(const ConnectedHardware& reading,
                                                          VornWorkerHardwareConfiguration& hardware);

// Stores both probe lists of a probe feedback driver's configuration event,
// then chooses a default active probe as StoreDescription does.
[[nodiscard]] HardwareChange StoreProbeConfiguration(const ConnectedHardware& reading,
                                                     VornWorkerHardwareConfiguration& hardware,
                                                     const VornAppSettings& appSettings, VornSettings& settings);

// While the active probe is an Aerotip probe that reports tip 12 (no
// identified tip), the worker shows a held message and blocks measuring.
// Raised and cleared only in pairs, so the holds and the block count the
// worker keeps for it always return to where they were.
class ProbeTipWarning {
public:
    enum Transition { kUnchanged, kRaised, kCleared };

    // Looks at the active probe: an active Aerotip probe with tip 12 raises
    // the warning, an active probe with any other tip (or a Veliq probe)
    // clears it; without an active connected probe nothing changes.
    Transition Update(const VornWorkerHardwareConfigurationInterface& hardware);
    bool IsRaised() const { return m_raised; }

private:
    bool m_raised = false;
};
