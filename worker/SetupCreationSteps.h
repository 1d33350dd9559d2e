#pragma once
// The pieces of set-up creation that are pure computation, apart from the
// worker so that their numbers can be checked alone: the LED role table with
// the global LED number lists, the camera timing, and the model of a dynamic
// reference. VornWorker::CreateXml strings them together. Values; one
// thread at a time.
//
//   LedRoleTable table;
//   table.MarkLedsFlag1(port, count, first);          // note: count before first
//   CameraTimingInput timing{...};
//   if (int status = ComputeLedPulses(table, timing, probeCycle, pulses)) return status;

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CDynRefConfiguration;
class VectorArray;
class ZZ740CycleSettings;

// What an LED of an input is used for; one entry may carry several.
enum LedRole : uint32_t {
    kLedRoleAerotip = 1,
    kLedRoleVeliq = 2,
    kLedRoleDynamicReference = 4,
    kLedRoleImageMode = 16,
    kLedRoleUserProbe = 32,
    kLedRoleReferenceBar = 64,
};

// The controller's LED inputs 0 to 4, one strober port each.
inline constexpr int kLedInputCount = 5;
// The dynamic reference's LEDs hang on this input.
inline constexpr int kDynamicReferenceInput = 3;
// A strober port counts its pulses in 16 bits: no input has more LEDs.
inline constexpr int kMaxLedsPerInput = 65535;

// Per LED input, one word of LedRole bits per LED (by its position on the
// input). Inputs outside 0 to 4 and entries beyond kMaxLedsPerInput are
// ignored: the callers check port numbers, and counts from files are clipped
// rather than allocated.
class LedRoleTable {
public:
    void Clear();
    // Grows the group to at least n entries (new ones 0); never shrinks.
    void EnsureSize(int group, int n);
    void SetFlags(int group, int first, int count, uint32_t flag);
    void ClearFlags(int group, int first, int count, uint32_t flag);
    void MarkLedsFlag1(int group, int count, int first) { MarkLeds(group, count, first, kLedRoleAerotip); }
    void MarkLedsFlag2(int group, int count, int first) { MarkLeds(group, count, first, kLedRoleVeliq); }
    void MarkLedsFlag32(int group, int count, int first) { MarkLeds(group, count, first, kLedRoleUserProbe); }
    void MarkLedsFlag64(int group, int count, int first) { MarkLeds(group, count, first, kLedRoleReferenceBar); }
    // Image-mode LEDs 0 to cg - 1 on the inputs 1 to 4 whose count is not 0.
    void MarkInputLeds(int c1, int c2, int c3, int c4);
    // On the inputs 1 to 4: every image-mode role goes, every dynamic-reference
    // LED becomes an image-mode LED.
    void ConvertDynRefFlags();
    // The dynamic-reference LEDs of the configuration on input 3: partial
    // reference -1 marks every LED up to the highest activated reference, 0
    // to 2 that reference alone (clearing the role below it). Returns the
    // number of reference points (a third of the LEDs counted before a
    // walk-around reference triples them).
    int MarkDynRefLeds(const CDynRefConfiguration& configuration, int partial, bool walkAround);
    // The same with the configuration of the one file "<name>.dat" in the
    // folder; a missing, ambiguous or unreadable file marks nothing and
    // reports nothing.
    int MarkDynRefLeds(int partial, bool walkAround, const std::string& name, const std::string& folder);

    const std::vector<uint32_t>& Group(int group) const { return m_groups[static_cast<size_t>(group)]; }

private:
    void MarkLeds(int group, int count, int first, uint32_t flag);

    std::array<std::vector<uint32_t>, kLedInputCount> m_groups;
};

// LED pulses per input, as the camera system strobes them.
using LedPulses = std::array<uint16_t, kLedInputCount>;

// The global LED numbers (from 1, inputs one after the other) of each role.
struct LedNumberLists {
    std::vector<int32_t> aerotip;
    std::vector<int32_t> veliq;
    std::vector<int32_t> dynamicReference;
    std::vector<int32_t> imageMode;
    std::vector<int32_t> userProbe;
    std::vector<int32_t> referenceBar;
};

// Every list but the Veliq one.
LedNumberLists BuildLedNumberLists(const LedRoleTable& table, const LedPulses& pulses);
// The Veliq list: the model's LEDs on input 1, numbered after the Aerotip list.
std::vector<int32_t> BuildVeliqLedNumbers(const LedRoleTable& table, int veliqLedCount, size_t aerotipListSize);

// What the camera timing reads besides the role table and the cycle settings.
struct CameraTimingInput {
    int probeType = -1;
    int probeMarkerCount = 0;
    int probeMarkerOffset = 0;
    bool countDynamicReference = false;   // the camera's reference is active and asked for
    bool countImageMode = false;          // image mode is on and asked for
    int referencePoints = 0;              // from MarkDynRefLeds, 0 without
    int32_t measurementFrequency = 0;
    int32_t optimizeNbrMarkers = 0;
    bool internalTriggering = false;      // the request's or the Veliq settings'
    int32_t internalTriggerCyclePeriod_us = 0;
    int32_t externalTriggerCyclePeriod_us = 0;
};

// What the timing works out on the way.
struct CameraTiming {
    LedPulses pulses{};
    uint32_t totalLeds = 0;          // T: the LEDs strobed per cycle
    uint32_t scanningLeds = 0;       // R: the LEDs of a scanning cycle (the count the hardware shows)
    int modeA = 0;                   // of the probe's cycle settings
    int modeB = 0;                   // of the scanning cycle settings
    uint32_t units = 1;              // Q
    int32_t scanningCycle = 0;       // S
    double maxScanningRateHz = 0.0;
};

// The pulses per input into the probe cycle settings, the measure modes and
// the scanning figures: 0, or 96929 when no LED is strobed.
[[nodiscard]] int ComputeLedPulses(const LedRoleTable& table, const CameraTimingInput& input,
                                   ZZ740CycleSettings& probeCycle, const ZZ740CycleSettings& scanningCycle,
                                   CameraTiming& timing);
// The cycle period, the exposure and its active interval of the probe cycle
// settings for the probe type, and the check that the LEDs fit the cycle: 0,
// 96968 (probe type), 96975 (measurement frequency not above 0) or 96930
// (too many LEDs, with the largest count that fits).
[[nodiscard]] int ComputeCyclePeriod(const CameraTimingInput& input, const CameraTiming& timing,
                                     ZZ740CycleSettings& probeCycle);

// The model of a usable dynamic reference, or false when the reference cannot
// be used (the set-up then gets the identity reference). ledCount is the
// length of the reference's LED list, firstMarker the first marker of the
// active partial reference.
[[nodiscard]] bool BuildDynamicReferenceModel(bool walkAround, const VectorArray& initialReference,
                                              const VectorArray& positions, int firstMarker, int ledCount,
                                              VectorArray& model);
