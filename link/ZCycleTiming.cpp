/*
 * Calculates camera cycles from three building blocks: the slot count, the dead time and the
 * minimum slot. GetCyclePeriod leads from LEDs to a period. GetExposureForPeriod and
 * GetSlotForPeriodExposure lead back, each building on the function before it, with
 * GetSlotForPeriod at the bottom, and passing its refusal on as -1. Nothing is stored between
 * calls; refused input leaves a root error behind.
 */
#include "link/ZCycleTiming.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/ZErrorReport.h"
#include "link/internal/LinkErrorTexts.h"

namespace {

constexpr uint32_t kOverheadUs = 100;
// 100 ms, which is 10 Hz. GetCyclePeriod does not cut its result to this, so a caller has to
// compare.
constexpr double kMaximumCyclePeriodUs = 100000.0;

uint32_t SlotCount(uint32_t ledCount, uint32_t measureMode)
{
    // 10 LEDs make 10 slots in mode 0, 20 in mode 1 and 11 in mode 2.
    return (ledCount + (measureMode == 2 ? 1u : 0u)) * (measureMode == 1 ? 2u : 1u);
}

std::string Parameter(const char* name, double value)
{
    return ErrorParameter(std::string("$") + name, std::to_string(value));
}

// A double outside the i32 range has no truncation to it.
int32_t TruncateToInt(double value)
{
    // Written as a negation so that NaN, which fails every comparison, lands here as well and
    // gives -1.
    if (!(value > -2147483648.0 && value < 2147483648.0)) return value > 0 ? std::numeric_limits<int32_t>::max() : -1;
    return static_cast<int32_t>(value);
}

}  // namespace

uint32_t ZCycleTiming::GetDeadTime(bool extendedTiming, uint32_t units)
{
    // The test also covers 0 units, where units - 1 would wrap. 12 units give 55, the first value
    // above the fixed 50.
    const uint32_t extra = units > 1 ? 5u * (units - 1) : 0u;
    return std::max(extendedTiming ? 100u : 50u, extra);
}

uint32_t ZCycleTiming::GetMinimumExposure()
{
    return 1;
}

uint32_t ZCycleTiming::GetMinimumSlot(uint32_t measureMode, bool extendedTiming, uint32_t units)
{
    // The fixed minimum decides up to 58 units (285 + 1); at 59 units the dead time takes over
    // with 290 + 1.
    return std::max(measureMode == 2 ? 306u : 290u, GetDeadTime(extendedTiming, units) + GetMinimumExposure());
}

uint32_t ZCycleTiming::GetMaximumExposureForSlot(uint32_t slot, bool extendedTiming, uint32_t units)
{
    const uint32_t deadTime = GetDeadTime(extendedTiming, units);
    // Refused: an unsigned subtraction would hand out an exposure of four billion microseconds.
    if (slot <= deadTime) {
        SetRootErrorFromMap(ZCYCLETIMING_SLOTSHORTERTHANDEADTIME, nullptr,
                            Parameter("slot", slot) + "," + Parameter("deadTime", deadTime));
        return 0;
    }
    return std::min(slot - deadTime, 3000u);
}

double ZCycleTiming::GetMaximumCyclePeriod()
{
    return kMaximumCyclePeriodUs;
}

double ZCycleTiming::GetCyclePeriod(uint32_t ledCount, uint32_t measureMode, bool extendedTiming, uint32_t units)
{
    // 64 bits wide, because slot length times slot count can exceed 32 bits.
    const uint64_t k = SlotCount(ledCount, measureMode);
    uint64_t period = 0;
    uint64_t floor = 0;
    if (extendedTiming) {
        period = uint64_t{GetMinimumSlot(measureMode, true, units)} * k + 250;
        floor = 4000;
    } else {
        period = (uint64_t{GetMinimumSlot(measureMode, false, units)} + 2) * k + 122;
    }
    return std::max(static_cast<double>(std::max(period, floor)), 1000.0);
}

int32_t ZCycleTiming::GetSlotForPeriod(double period, uint32_t ledCount, uint32_t measureMode, bool extendedTiming)
{
    // Measure mode 2 has its extra slot even without LEDs: only a cycle of
    // no slot at all has no slot length.
    const uint32_t k = SlotCount(ledCount, measureMode);
    if (k == 0) {
        SetRootErrorFromMap(ZCYCLETIMING_NOLEDS, nullptr, Parameter("period", period));
        return -1;
    }
    // GetCyclePeriod's formula solved for the slot: (3042 - 122) / 10 - 2 = 290. A period shorter
    // than the fixed part gives a negative slot without an error.
    const double slot = extendedTiming ? (period - 250.0) / k : (period - 122.0) / k - 2.0;
    return TruncateToInt(slot);
}

int32_t ZCycleTiming::GetExposureForPeriod(double period, uint32_t ledCount, uint32_t measureMode,
                                           bool extendedTiming, uint32_t units)
{
    const int32_t slot = GetSlotForPeriod(period, ledCount, measureMode, extendedTiming);
    // The sign is tested first: cast to unsigned, a negative slot would look huge and pass as long
    // enough.
    if (slot < 0 || static_cast<uint32_t>(slot) < GetMinimumSlot(measureMode, extendedTiming, units)) return -1;
    const int64_t exposure = int64_t{slot} - GetDeadTime(extendedTiming, units);
    if (exposure < GetMinimumExposure()) return -1;
    // The exposure may take at most 12 % of the period: 600 us of 5000.
    const int64_t cap = TruncateToInt(period * 0.12);
    return static_cast<int32_t>(std::min(exposure, cap));
}

int32_t ZCycleTiming::GetSlotForPeriodExposure(double period, uint32_t ledCount, uint32_t measureMode,
                                               bool extendedTiming, uint32_t units)
{
    const int32_t exposure = GetExposureForPeriod(period, ledCount, measureMode, extendedTiming, units);
    if (exposure == -1) return -1;
    const int64_t needed = int64_t{GetDeadTime(extendedTiming, units)} + exposure;
    // The minimum slot wins when the cap cuts the exposure short: one LED at 1000 us gets 120,
    // needs 170 and still returns 290.
    return static_cast<int32_t>(std::max<int64_t>(GetMinimumSlot(measureMode, extendedTiming, units), needed));
}

double ZCycleTiming::AddPeriodOverhead(double rate)
{
    // Refuses NaN through the negation, and infinity, whose period of 0 would otherwise come out
    // as 10 kHz.
    if (!(rate > 0.0) || !std::isfinite(rate)) {
        SetRootErrorFromMap(ZCYCLETIMING_RATEOUTOFRANGE, nullptr, Parameter("rate", rate));
        return 0.0;
    }
    return 1000000.0 / (1000000.0 / rate + kOverheadUs);
}

double ZCycleTiming::RemovePeriodOverhead(double rate)
{
    // At 10 kHz and above the 100 us overhead is the whole period or more:
    // refused, never a division by zero or a negative rate.
    if (!(rate > 0.0) || !(1000000.0 / rate > kOverheadUs)) {
        SetRootErrorFromMap(ZCYCLETIMING_RATEOUTOFRANGE, nullptr, Parameter("rate", rate));
        return 0.0;
    }
    return 1000000.0 / (1000000.0 / rate - kOverheadUs);
}

std::span<const ErrorText> CycleTimingErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {170900, true, "ZCycleTiming Error  \n\t The camera cycle has no LEDs. (ZCYCLETIMING_NOLEDS)"},
        {170901, true,
         "ZCycleTiming Error  \n\t The slot is not longer than the dead time. (ZCYCLETIMING_SLOTSHORTERTHANDEADTIME)"},
        {170902, true,
         "ZCycleTiming Error  \n\t The rate must be above 0 Hz and, without its overhead, below 10 kHz. "
         "(ZCYCLETIMING_RATEOUTOFRANGE)"},
    };
    return kTexts;
}
