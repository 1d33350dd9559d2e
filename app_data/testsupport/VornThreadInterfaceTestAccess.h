#pragma once
// What the tests set and read of the process-wide probe-frame buffer besides
// its frames: the slots made, the bound, the frames dropped for it and where
// its debug lines go. Header-only.

#include <cstddef>
#include <cstdint>

#include "app_data/VornThreadInterface.h"

class VornThreadInterfaceTestAccess {
public:
    using DebugOutput = void (*)(const char* line);

    static size_t GetProbeFrameSlots() { return VornThreadInterface::GetProbeFrameSlots(); }
    static size_t GetProbeFrameCapacity() { return VornThreadInterface::GetProbeFrameCapacity(); }
    static void SetProbeFrameCapacity(size_t frames) { VornThreadInterface::SetProbeFrameCapacity(frames); }
    static uint64_t GetDroppedProbeFrames() { return VornThreadInterface::GetDroppedProbeFrames(); }
    // Null restores stderr.
    static void SetDebugOutput(DebugOutput output) { VornThreadInterface::SetDebugOutput(output); }
};
