#pragma once
// Sizing of the Z740 camera cycle: how long a cycle lasts when a number of
// LEDs is flashed in it, how long each LED may be exposed when the period is
// fixed from outside (external trigger), and the conversion of a rate by the
// fixed per-cycle overhead. A cycle is a run of LED slots, each a dead time
// followed by the exposure. Times in microseconds, rates in hertz.
//
//   double period = ZCycleTiming::GetCyclePeriod(10, 0, false, 1);          // 3042.0
//   int32_t exposure = ZCycleTiming::GetExposureForPeriod(5000.0, 10, 0, false, 1);   // 435
//
// Measure mode 0, 1 or 2: mode 1 doubles every slot count, mode 2 adds one slot
// and lengthens the minimum slot. Units (1 or more): each one beyond the first
// lengthens the dead time by 5 us once that passes the fixed minimum.
//
// Stateless; any thread. Input that has no cycle (no slot: no LEDs outside
// measure mode 2; a slot shorter than its dead time; a rate whose period the
// overhead swallows) records a root error in the calling thread's error tree
// and returns the value named below, never a quotient by zero or a wrapped
// unsigned number.

#include <cstdint>

enum : int {
    ZCYCLETIMING_NOLEDS = 170900,
    ZCYCLETIMING_SLOTSHORTERTHANDEADTIME = 170901,
    ZCYCLETIMING_RATEOUTOFRANGE = 170902,
};

class ZCycleTiming {
public:
    static uint32_t GetDeadTime(bool extendedTiming, uint32_t units);
    static uint32_t GetMinimumExposure();
    static uint32_t GetMinimumSlot(uint32_t measureMode, bool extendedTiming, uint32_t units);
    // 0 with 170901 when the slot does not even hold the dead time.
    static uint32_t GetMaximumExposureForSlot(uint32_t slot, bool extendedTiming, uint32_t units);
    static double GetMaximumCyclePeriod();
    // Never below 1000.0 (4000.0 with extended timing); 0 LEDs gives the floor.
    static double GetCyclePeriod(uint32_t ledCount, uint32_t measureMode, bool extendedTiming, uint32_t units);
    // Truncated toward zero; -1 with 170900 for 0 LEDs, except in measure mode
    // 2, whose extra slot makes one slot of a cycle without LEDs.
    static int32_t GetSlotForPeriod(double period, uint32_t ledCount, uint32_t measureMode, bool extendedTiming);
    // -1 when the period is too short for the LEDs (no error recorded), or
    // with 170900 for 0 LEDs outside measure mode 2.
    static int32_t GetExposureForPeriod(double period, uint32_t ledCount, uint32_t measureMode, bool extendedTiming,
                                        uint32_t units);
    static int32_t GetSlotForPeriodExposure(double period, uint32_t ledCount, uint32_t measureMode,
                                            bool extendedTiming, uint32_t units);
    // The rate after 100 us are added to each period; 0.0 with 170902 for a
    // rate that is not positive.
    static double AddPeriodOverhead(double rate);
    // Its inverse; 0.0 with 170902 unless 0 < rate < 10 kHz (at 10 kHz the
    // whole period is overhead).
    static double RemovePeriodOverhead(double rate);
};
