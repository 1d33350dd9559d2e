/*
 * Turns LED roles, probe data and cycle settings into the figures a set-up needs. Roles are marked
 * in the table as bits; the number list builders and ComputeLedPulses then read them.
 * ComputeLedPulses must run before ComputeCyclePeriod, because it fills the CameraTiming (pulse
 * total, modes, units, scanning cycle) that the second function works from. Both write into the
 * caller's probe cycle settings and report failure by a status other than 0. The dynamic reference
 * model stands apart and uses only its arguments.
 */
#include "worker/SetupCreationSteps.h"

#include <algorithm>

#include "app_data/CDynRefConfiguration.h"
#include "archive/ZArchiveXML.h"
#include "core/NumberText.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"
#include "core/ZPathTokenList.h"
#include "link/ZCycleTiming.h"
#include "math/VectorArray.h"
#include "settings/ZTimingBoardSettings.h"
#include "settings/ZZ740CycleSettings.h"
#include "worker/SetupCreation.h"
#include "core/DebugOutput.h"

namespace {

// A Veliq scanner's LEDs when it is not the measured probe: the scanning
// cycle is sized for it all the same.
constexpr uint32_t kDefaultVeliqLeds = 40;
// Upper limit of the exposure period when the probe's measure mode comes out as 0.
constexpr uint32_t kMaximumExposureModeOff = 4000;
// The lower limit for either non-zero mode, double slot or ELC3.
constexpr uint32_t kMaximumExposureModeOn = 2500;
// The active interval stays at least this far below the exposure period: 1095 allows at most 995.
constexpr uint32_t kExposureActiveMargin = 100;
constexpr uint8_t kMeasureModeDoubleSlot = 1;
constexpr uint8_t kMeasureModeExternalSample = 8;
constexpr uint8_t kMeasureModeElc3 = 64;

// Guards the subscript into the group array: a negative group cast to size_t would become a huge
// index.
bool IsLedRoleGroup(int group)
{
    return group >= 0 && group < kLedInputCount;
}

// The double-slot bit is tested first and wins when both are set: 5 and 65 give 1, 64 gives 2, 4
// gives 0.
int MeasureModeOf(uint8_t measureMode)
{
    if ((measureMode & kMeasureModeDoubleSlot) != 0) return 1;
    return (measureMode & kMeasureModeElc3) != 0 ? 2 : 0;
}

// The 1-based position of the last entry with one of the roles; 0 without.
uint16_t LastLedWithRole(const std::vector<uint32_t>& group, uint32_t roles)
{
    // Counting j one above the index lets the unsigned loop end at 0 without wrapping, and makes j
    // itself the 1-based answer. Entries {0, 32, 32, 32} give 4 for role 32.
    for (size_t j = group.size(); j > 0; --j) {
        if ((group[j - 1] & roles) != 0) return static_cast<uint16_t>(j);
    }
    return 0;
}

// The scanning cycle, the shortest period and the final fit check all take their cycle time from
// here, so they stay comparable.
int32_t TimingCycleTime(uint32_t leds, int mode, uint32_t units)
{
    return static_cast<int32_t>(ZCycleTiming::GetCyclePeriod(leds, static_cast<uint32_t>(mode), false, units));
}

// The most LEDs whose cycle fits the period, counted from the cycle time
// itself (a figure from the exposure alone can be more than fits).
uint32_t LargestFittingLedCount(uint32_t below, int mode, uint32_t units, uint32_t period)
{
    // Counts down one LED at a time and ends at 0 when not even one fits. From 40 LEDs in mode 0
    // with a period of 10000, 34 still needs 10050 and 33 needs 9758, so the answer is 33.
    uint32_t count = below;
    while (count > 0 && static_cast<uint32_t>(TimingCycleTime(count, mode, units)) > period) --count;
    return count;
}

std::string TimingText(double value)
{
    return FixedText(value, 6);
}

}  // namespace

void LedRoleTable::Clear()
{
    for (std::vector<uint32_t>& group : m_groups) group.clear();
}

// Growing appends zero entries only, so roles already marked survive. The clamp comes before the
// cast to size_t, which would turn a negative n into a huge size.
void LedRoleTable::EnsureSize(int group, int n)
{
    if (!IsLedRoleGroup(group)) return;
    std::vector<uint32_t>& entries = m_groups[static_cast<size_t>(group)];
    const size_t wanted = static_cast<size_t>(std::clamp(n, 0, kMaxLedsPerInput));
    if (entries.size() < wanted) entries.resize(wanted, 0);
}

// Never grows the group: a caller that needs new entries calls EnsureSize first, or the part
// beyond the end is dropped. Roles are ORed in, so an LED keeps those it already has.
void LedRoleTable::SetFlags(int group, int first, int count, uint32_t flag)
{
    if (!IsLedRoleGroup(group)) return;
    std::vector<uint32_t>& entries = m_groups[static_cast<size_t>(group)];
    // The sum is taken in 64 bits, so a large first plus count cannot overflow int. A negative
    // first still shortens the range: first -2 and count 5 touch entries 0 to 2.
    const int64_t end = std::min<int64_t>(int64_t{first} + count, static_cast<int64_t>(entries.size()));
    for (int64_t j = std::max(first, 0); j < end; ++j) entries[static_cast<size_t>(j)] |= flag;
}

// Clips the range as SetFlags does and removes only the given bits; the group keeps its length.
void LedRoleTable::ClearFlags(int group, int first, int count, uint32_t flag)
{
    if (!IsLedRoleGroup(group)) return;
    std::vector<uint32_t>& entries = m_groups[static_cast<size_t>(group)];
    const int64_t end = std::min<int64_t>(int64_t{first} + count, static_cast<int64_t>(entries.size()));
    for (int64_t j = std::max(first, 0); j < end; ++j) entries[static_cast<size_t>(j)] &= ~flag;
}

// Takes count before first, the reverse of SetFlags; both are int, so a swap compiles silently.
// Count 3 from first 1 grows the group to 4 entries and marks entries 1 to 3.
void LedRoleTable::MarkLeds(int group, int count, int first, uint32_t flag)
{
    const int64_t end = int64_t{first} + count;
    EnsureSize(group, static_cast<int>(std::clamp<int64_t>(end, 0, kMaxLedsPerInput)));
    SetFlags(group, first, count, flag);
}

void LedRoleTable::MarkInputLeds(int c1, int c2, int c3, int c4)
{
    // counts[0] belongs to input 1, hence the g - 1 below; input 0 is not touched.
    const int counts[] = {c1, c2, c3, c4};
    for (int g = 1; g < kLedInputCount; ++g) {
        const int count = counts[g - 1];
        if (count == 0) continue;
        EnsureSize(g, count);
        SetFlags(g, 0, count, kLedRoleImageMode);
    }
}

// A second call would find no dynamic-reference role left on these inputs and would strip the
// image-mode roles the first one made.
void LedRoleTable::ConvertDynRefFlags()
{
    for (int g = 1; g < kLedInputCount; ++g) {
        for (uint32_t& entry : m_groups[static_cast<size_t>(g)]) {
            // The old image-mode bit must go before the new one is set, or the conversion would be
            // undone. An entry of 36 (user probe and reference) becomes 32, then 48; an entry of
            // 16 becomes 0.
            entry &= ~uint32_t{kLedRoleImageMode};
            if ((entry & kLedRoleDynamicReference) != 0) {
                entry &= ~uint32_t{kLedRoleDynamicReference};
                entry |= kLedRoleImageMode;
            }
        }
    }
}

int LedRoleTable::MarkDynRefLeds(const CDynRefConfiguration& configuration, int partial, bool walkAround)
{
    const bool all = partial == -1;
    // The highest activated reference decides alone: with the third activated, the first two are
    // included whether or not the second is.
    if (all) partial = configuration.IsDynRef3Activated() ? 2 : configuration.IsDynRef2Activated() ? 1 : 0;
    const int64_t m1 = configuration.GetNumberOfMarkersDynRef1();
    const int64_t m2 = configuration.GetNumberOfMarkersDynRef2();
    const int64_t m3 = configuration.GetNumberOfMarkersDynRef3();
    int64_t total = 0, count = 0, first = 0;
    // The references lie one after the other on the input. With 4, 5 and 6 markers, partial 1
    // gives total 9, count 5 and first 4. A partial outside 0 to 2 leaves the three at 0, so
    // nothing is marked and 0 is returned.
    if (partial == 0) {
        total = m1, count = m1;
    } else if (partial == 1) {
        total = m1 + m2, count = m2, first = m1;
    } else if (partial == 2) {
        total = m1 + m2 + m3, count = m3, first = m1 + m2;
    }
    // Taken before the tripling below, and rounded down: 11 markers give 3 points with or without
    // walk-around.
    const int points = static_cast<int>(std::max<int64_t>(total, 0) / 3);
    if (walkAround) {
        total *= 3, count *= 3, first *= 3;
    }
    // Clips while the value is still 64 bits wide, since a tripled count may not fit an int.
    const auto clip = [](int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, 0, kMaxLedsPerInput)); };
    EnsureSize(kDynamicReferenceInput, clip(total));
    if (all) {
        SetFlags(kDynamicReferenceInput, 0, clip(total), kLedRoleDynamicReference);
    } else {
        // Only the LEDs before this reference lose the role; entries after it stay as they are.
        ClearFlags(kDynamicReferenceInput, 0, clip(first), kLedRoleDynamicReference);
        SetFlags(kDynamicReferenceInput, clip(first), clip(count), kLedRoleDynamicReference);
    }
    return points;
}

int LedRoleTable::MarkDynRefLeds(int partial, bool walkAround, const std::string& name, const std::string& folder)
{
    CDynRefConfiguration configuration;
    ZFileHandler files;
    ZPathTokenList found;
    // Exactly one match is required; otherwise the default configuration is used for marking.
    if (files.FindFiles(folder, found, name + ".dat") == 1) {
        ZArchiveXML archive(found.GetAt(0));
        // Nothing to report: the reference's own loading has said what is wrong.
        if (archive.Open(true) != 0 || configuration.ReadObject(archive) != 0) configuration = CDynRefConfiguration();
    }
    return MarkDynRefLeds(configuration, partial, walkAround);
}

// Leaves the veliq list empty, since BuildVeliqLedNumbers needs the length of the finished Aerotip
// list.
LedNumberLists BuildLedNumberLists(const LedRoleTable& table, const LedPulses& pulses)
{
    LedNumberLists lists;
    const std::vector<uint32_t>& aerotip = table.Group(0);
    // Fewer than 9 pulses, or more pulses than the group has entries, leave the Aerotip list
    // empty. Input 0 comes first, so position plus one is already the global number.
    if (pulses[0] >= 9 && pulses[0] <= aerotip.size()) {
        for (size_t j = 0; j < pulses[0]; ++j) {
            if ((aerotip[j] & kLedRoleAerotip) != 0) lists.aerotip.push_back(static_cast<int32_t>(j + 1));
        }
    }
    // Counts the pulses of the inputs before. With pulses {8, 0, 4, 5, 2}, the second LED of input
    // 2 is number 10 and input 4 starts at 18.
    int32_t offset = 0;
    for (int g = 0; g < kLedInputCount; ++g) {
        const std::vector<uint32_t>& group = table.Group(g);
        const uint16_t count = pulses[static_cast<size_t>(g)];
        if (count > 0 && count <= group.size()) {
            for (size_t j = 0; j < count; ++j) {
                const int32_t number = offset + static_cast<int32_t>(j) + 1;
                if ((group[j] & kLedRoleDynamicReference) != 0) lists.dynamicReference.push_back(number);
                if ((group[j] & kLedRoleImageMode) != 0) lists.imageMode.push_back(number);
                if ((group[j] & kLedRoleUserProbe) != 0) lists.userProbe.push_back(number);
                if ((group[j] & kLedRoleReferenceBar) != 0) lists.referenceBar.push_back(number);
            }
        }
        // An input too large for its group still takes its place in the numbering.
        offset += count;
    }
    return lists;
}

// A negative count, or one above the group's size, gives an empty list rather than a partial one.
// Numbers follow the position, so an LED without the role leaves a gap.
std::vector<int32_t> BuildVeliqLedNumbers(const LedRoleTable& table, int veliqLedCount, size_t aerotipListSize)
{
    std::vector<int32_t> numbers;
    const std::vector<uint32_t>& group = table.Group(1);
    if (veliqLedCount < 0 || static_cast<size_t>(veliqLedCount) > group.size()) return numbers;
    for (size_t j = 0; j < static_cast<size_t>(veliqLedCount); ++j) {
        if ((group[j] & kLedRoleVeliq) != 0) numbers.push_back(static_cast<int32_t>(aerotipListSize + j + 1));
    }
    return numbers;
}

int ComputeLedPulses(const LedRoleTable& table, const CameraTimingInput& input, ZZ740CycleSettings& probeCycle,
                     const ZZ740CycleSettings& scanningCycle, CameraTiming& timing)
{
    LedPulses& p = timing.pulses;
    const int64_t probeLeds = int64_t{input.probeMarkerCount} + input.probeMarkerOffset;
    p[0] = input.probeType == kSetupProbeAerotip ? static_cast<uint16_t>(probeLeds) : 0;
    uint32_t veliqLeds = kDefaultVeliqLeds;
    if (input.probeType == kSetupProbeVeliq) {
        // The longer of the probe's count and the marked group is strobed; this figure also
        // replaces the default in the scanning cycle.
        veliqLeds = std::max(static_cast<uint32_t>(probeLeds), static_cast<uint32_t>(table.Group(1).size()));
        p[1] = static_cast<uint16_t>(veliqLeds);
    } else {
        p[1] = 0;
    }
    // The user probe and reference bar are counted without condition, the other two roles only on
    // request.
    uint32_t roles = kLedRoleUserProbe | kLedRoleReferenceBar;
    if (input.countDynamicReference) roles |= kLedRoleDynamicReference;
    if (input.countImageMode) roles |= kLedRoleImageMode;
    // The count reaches to the last LED with a role, so LEDs without one before it are strobed
    // too: roles on LEDs 2 to 4 give 4 pulses.
    for (int g = 2; g < kLedInputCount; ++g) p[static_cast<size_t>(g)] = LastLedWithRole(table.Group(g), roles);
    // Reset here because a caller may pass in a timing that was used before.
    timing.totalLeds = 0;
    for (size_t g = 0; g < p.size(); ++g) {
        probeCycle.SetPulsesToSendToStroberPort(g, p[g]);
        timing.totalLeds += p[g];
    }
    // The pulse counts are already in the probe settings at this point, while the modes and
    // scanning figures are not yet updated.
    if (timing.totalLeds == 0) return SetRootErrorFromMap(VORNWORKER_CREATEXML_NOLEDSDEFINED);

    timing.modeA = MeasureModeOf(probeCycle.GetMeasureMode());
    if (timing.modeA == 2) DebugLine("Activating new ELC3 mode - make sure camera is at least v2.7.84!\n");
    timing.modeB = MeasureModeOf(scanningCycle.GetMeasureMode());
    // Without reference points the count is 0; the cycle calculation still gets at least one unit.
    timing.units = static_cast<uint32_t>(std::max(1, input.referencePoints));
    // veliqLeds stands in for p[1], which is 0 for other probes. A lone 9-LED Aerotip probe
    // therefore still gives 40 scanning LEDs.
    timing.scanningLeds = uint32_t{p[2]} + p[3] + p[4] + veliqLeds;
    timing.scanningCycle = TimingCycleTime(timing.scanningLeds, timing.modeB, timing.units);
    timing.maxScanningRateHz = ZCycleTiming::AddPeriodOverhead(1000000.0 / timing.scanningCycle);
    return 0;
}

// Expects a timing from a successful ComputeLedPulses. Refusals inside the switch leave the
// periods in the settings unchanged.
int ComputeCyclePeriod(const CameraTimingInput& input, const CameraTiming& timing, ZZ740CycleSettings& probeCycle)
{
    uint32_t cycle = 0;
    uint32_t exposure = 0;
    uint32_t active = 0;
    const uint32_t units = timing.units;
    switch (input.probeType) {
    case kSetupProbeVeliq:
        if (input.internalTriggering) {
            exposure = probeCycle.GetExposurePeriod();
            active = probeCycle.GetExposureActiveInterval();
            cycle = static_cast<uint32_t>(input.internalTriggerCyclePeriod_us);
            // Only a timing board has this switch; the cast gives null for other settings, which
            // are then left alone.
            if (auto* board = dynamic_cast<ZTimingBoardSettings*>(probeCycle.GetControllerInterfaceSettings())) {
                board->SetUseExternalSampleIn(0);
            }
            // Drops just the external-sample bit: mode 12 becomes 4.
            probeCycle.SetMeasureMode(probeCycle.GetMeasureMode() & ~kMeasureModeExternalSample);
            DebugLine("Internal triggering Mode");
            const double rate = input.internalTriggerCyclePeriod_us > 0 ? 1000000.0 / input.internalTriggerCyclePeriod_us : 0.0;
            DebugLine("Scanning rate = " + TimingText(rate) + " Hz, Cycle period = " +
                            TimingText(input.internalTriggerCyclePeriod_us) + " us");
        } else {
            // An external period shorter than the scanning cycle is raised to it: 1000 against
            // 2750 gives 2750.
            const int32_t period = std::max(input.externalTriggerCyclePeriod_us, timing.scanningCycle);
            cycle = static_cast<uint32_t>(period);
            const uint32_t mode = static_cast<uint32_t>(timing.modeB);
            exposure = static_cast<uint32_t>(
                ZCycleTiming::GetSlotForPeriodExposure(period, timing.scanningLeds, mode, false, units));
            active = static_cast<uint32_t>(
                ZCycleTiming::GetExposureForPeriod(period, timing.scanningLeds, mode, false, units));
            DebugLine("External triggering Mode");
            const double rate = period > 0 ? ZCycleTiming::AddPeriodOverhead(1000000.0 / period) : 0.0;
            DebugLine("External scanning rate = " + TimingText(rate) + " Hz, Cycle period = " + TimingText(period) + " us");
        }
        break;
    // The reference bar keeps its stored cycle and exposure; only the fit check below can refuse
    // them.
    case kSetupProbeReferenceBar:
        cycle = probeCycle.GetCyclePeriod();
        exposure = probeCycle.GetExposurePeriod();
        active = probeCycle.GetExposureActiveInterval();
        break;
    case kSetupProbeNone:
    case kSetupProbeAerotip:
    case kSetupProbeUser: {
        // The frequency divides below: a stored 0 or less is refused first.
        if (input.measurementFrequency <= 0) {
            return SetRootErrorFromMap(VORNWORKER_CREATEXML_INVALIDMEASUREMENTFREQUENCY, nullptr,
                                       ErrorParameter("$MeasurementFrequency",
                                                      std::to_string(input.measurementFrequency)));
        }
        const uint32_t mode = static_cast<uint32_t>(timing.modeA);
        // Whole microseconds, rounded down: 100 Hz gives 10000, 3 Hz gives 333333.
        const uint32_t requested = static_cast<uint32_t>(1000000 / input.measurementFrequency);
        // Sized for the marker count to optimize for, not for the LEDs really strobed; those are
        // checked at the end. Ten markers in mode 0 with one unit need 3042.
        const uint32_t shortest =
            static_cast<uint32_t>(TimingCycleTime(static_cast<uint32_t>(std::max(input.optimizeNbrMarkers, 0)), timing.modeA, units));
        cycle = std::max(requested, shortest);
        // -1 (the cycle cannot hold the LEDs) compares as the largest unsigned
        // number: the caps below then apply, as they always did.
        exposure = std::min(static_cast<uint32_t>(ZCycleTiming::GetSlotForPeriodExposure(
                                cycle, timing.totalLeds, mode, false, units)),
                            timing.modeA != 0 ? kMaximumExposureModeOn : kMaximumExposureModeOff);
        // For 9 LEDs in 10000 us the exposure period is 1095, so the active interval is held to
        // 995.
        active = std::min(static_cast<uint32_t>(
                              ZCycleTiming::GetExposureForPeriod(cycle, timing.totalLeds, mode, false, units)),
                          exposure - kExposureActiveMargin);
        break;
    }
    default:
        return SetRootErrorFromMap(VORNWORKER_CREATEXML_ILLEGAL_ACTIVEPROBE);
    }
    probeCycle.SetCyclePeriod(cycle);
    probeCycle.SetExposurePeriod(exposure);
    probeCycle.SetExposureActiveInterval(active);

    // Runs for each accepted probe type, after the new periods were stored, so a refusal here
    // leaves them in the settings.
    if (static_cast<uint32_t>(TimingCycleTime(timing.totalLeds, timing.modeA, units)) > cycle) {
        const uint32_t fits = LargestFittingLedCount(timing.totalLeds, timing.modeA, units, cycle);
        return SetRootErrorFromMap(VORNWORKER_CREATEXML_TOOMANYLEDSDEFINED, nullptr,
                                   ErrorParameter("$MaxNumberOfLeds", std::to_string(fits)));
    }
    return 0;
}

// On false the caller's model is left untouched; it is assigned only after the checks pass.
bool BuildDynamicReferenceModel(bool walkAround, const VectorArray& initialReference, const VectorArray& positions,
                                int firstMarker, int ledCount, VectorArray& model)
{
    const int m = initialReference.GetCount();
    const int n = ledCount;
    // A read beyond the last column stops at the last column, as it did.
    const auto copyColumn = [](const VectorArray& from, int64_t column, VectorArray& to, int target) {
        // A target beyond the model is dropped. The walk-around loop relies on this: with 4
        // initial points and 12 LEDs its last pass aims at column 16 of 16.
        if (from.GetCount() == 0 || target >= to.GetCount()) return;
        const int source = static_cast<int>(std::clamp<int64_t>(column, 0, from.GetCount() - 1));
        for (int row = 0; row < 4; ++row) to(row, target) = from(row, source);
    };
    if (walkAround) {
        // Needs more than 8 LEDs and at most three per initial point: with 4 points, 9 to 12 pass.
        if (n <= 8 || int64_t{3} * m < n) return false;
        model = VectorArray(4 * m, 1.0);
        // The positions hold three columns per marker, so the first marker's offset is tripled
        // here but not for the initial points below.
        for (int j = 0; j < n; ++j) copyColumn(positions, int64_t{3} * firstMarker + j, model, j);
        for (int j = 0; j <= n / 3; ++j) copyColumn(initialReference, int64_t{firstMarker} + j, model, n + j);
        return true;
    }
    // Fewer than three LEDs make no reference the builder could fit.
    if (m <= 2 || m < n || n < 3) return false;
    model = VectorArray(n, 1.0);
    for (int j = 0; j < n; ++j) copyColumn(initialReference, int64_t{firstMarker} + j, model, j);
    return true;
}
