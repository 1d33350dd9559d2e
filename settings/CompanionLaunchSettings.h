#pragma once
// The installation's setting of the companion programs (Ostrel, Dovan): how
// long a calibration waits for the companion it started to open its channel
// before it gives up. It belongs to the machine, so it stays out of the
// settings tree; the application keeps it beside its own settings (as
// ControllerLinkSettings) and reads it at the current level of its archive.
//
// The default is the ten seconds a companion has always had. A machine whose
// programs start slowly (programs built with run-time checks, a machine busy
// with other work) may give them longer.

#include <cstdint>

class ZArchive;

struct CompanionLaunchSettings {
    static constexpr uint32_t kDefaultLaunchLimitMs = 10000;
    // Values outside keep the default: a limit that no companion could meet,
    // or one that lets a lost companion hold the calibration for hours.
    static constexpr uint32_t kMinLaunchLimitMs = 1000;
    static constexpr uint32_t kMaxLaunchLimitMs = 600000;

    uint32_t launchLimitMs = kDefaultLaunchLimitMs;   // "CompanionLaunchLimit_ms"

    // Reads the key at the archive's current level; a key that is missing,
    // cannot be read or lies outside the range keeps the value. 0, or the
    // archive's code when the key could not be read.
    [[nodiscard]] int Read(ZArchive& archive);
    // 0, or the archive's code when the key could not be written.
    [[nodiscard]] int Write(ZArchive& archive) const;
};
