/*
 * Turns two slider positions into a measurement frequency and an averaging count, and works out
 * from the frequency and the LED count how far the visibility bar fills. The constructor goes the
 * other way, from stored values to positions. Controls are bound to the positions, while Store
 * reads the derived values, so SlidersChanged has to run after a slider moves and before Store.
 * The LED count has no such second form: it is edited directly and brought into range by
 * LedCountLeft.
 */
#include "app/shell/CPropOptimization.h"

#include <algorithm>
#include <charconv>

#include "app/shell/internal/PageStore.h"
#include "settings/VornSettings.h"

namespace {

// The lower limit holds for the number field and LedCountLeft but not for the bar, which also
// takes smaller counts while they are typed.
constexpr int kMinLeds = 9;
constexpr int kMaxLeds = 1000;

constexpr PageItem kCPropOptimizationItems[] = {
    {PageItemKind::kGroup, 1401, "Measurement Frequency"},
    {PageItemKind::kSlider, 1319, "", 0, 0, "", 1, 4},
    {PageItemKind::kNote, 1402, "Visibility"},
    {PageItemKind::kNote, 1403, "Speed"},
    {PageItemKind::kEndGroup},
    {PageItemKind::kGroup, 1398, "Averaging"},
    {PageItemKind::kSlider, 1321, "", 0, 0, "", 1, 4},
    {PageItemKind::kNote, 1399, "None"},
    {PageItemKind::kNote, 1400, "Max"},
    {PageItemKind::kEndGroup},
    {PageItemKind::kNumber, 1311, "# LEDs", 1363, 0, "", kMinLeds, kMaxLeds, kWholeNumber},
    {PageItemKind::kGroup, 1397, "Visibility"},
    {PageItemKind::kBar, 1320, "%d %%", 0, 0, "", CPropOptimization::kBarMinimum, CPropOptimization::kBarMaximum},
    {PageItemKind::kEndGroup},
    {PageItemKind::kButton, 1096, "Reset to defaults"},
};

// The factors 0.6, 1 and 3 make the averaging span a fixed time whatever the frequency: position 2
// at 30 Hz gives 6 * 30 / 10 = 18 cycles. Position 1, like a position outside the slider, gives a
// single cycle.
int AveragingFromPosition(int position, int frequency)
{
    switch (position) {
    case 2: return (6 * frequency) / 10;
    case 3: return frequency;
    case 4: return 3 * frequency;
    default: return 1;
    }
}

// The inverse of AveragingFromPosition, done in tenths so that 0.6 stays a whole number: 18 cycles
// at 30 Hz give 180 / 30 = 6, so position 2. The division truncates, so 13 cycles at 20 Hz also
// land on 6. Ratios without a case show as position 1.
int PositionFromAveraging(int averaging, int frequency)
{
    // Keeps a stored frequency of 0 from dividing by zero below.
    if (frequency == 0) return 1;
    switch ((averaging * 10) / frequency) {
    case 6: return 2;
    case 10: return 3;
    case 30: return 4;
    default: return 1;
    }
}

// The bar's value for n LEDs at f Hz; none where the bar stays as it was.
std::optional<int> VisibilityOf(int n, int f)
{
    // Zero LEDs would divide by zero below, and so would a frequency of 0 in the cycle time.
    if (n <= 0 || n > kMaxLeds || f <= 0) return std::nullopt;
    // The cycle time in microseconds less the camera's fixed 72 us, halved
    // for the two exposures, shared by the LEDs; unsigned, as the numbers
    // users know were computed, so a cycle too short for the LEDs wraps.
    const auto cycle = static_cast<unsigned>(static_cast<int>(1000000.0 / f));
    // For 12 LEDs at 10 Hz: (100000 - 72) / 2 = 49964, less 24 is 49940, and divided by 12 that is
    // 4161.
    const unsigned perLed = ((cycle - 72u) / 2u - 2u * static_cast<unsigned>(n)) / static_cast<unsigned>(n);
    return static_cast<int>(perLed);
}

}  // namespace

CPropOptimization::CPropOptimization(const VornSettings& settings)
    : PageForm(settings)
{
    int level = 0;
    m_measurementFrequency = m_settings.GetMeasurementFrequency(&level);
    SetLevel(level, {1319, 1401, 1402});
    m_triggerAveraging = m_settings.GetTriggerAveraging(&level);
    SetLevel(level, {1321, 1398, 1399, 1400});
    m_optimizeNbrMarkers = m_settings.GetOptimizeNbrMarkers(&level);
    // The speed label follows the LED count's level, not the frequency's.
    SetLevel(level, {1311, 1363, 1397, 1403, 1320, 1096});
    // Truncates, so a stored 25 Hz shows at position 2. The stored value itself stays in
    // m_measurementFrequency, and is what Store writes, until SlidersChanged replaces it with 20.
    m_frequencyPosition = m_measurementFrequency / 10;
    // Needs the frequency read above, since the averaging is judged relative to it.
    m_averagingPosition = PositionFromAveraging(m_triggerAveraging, m_measurementFrequency);
}

std::span<const PageItem> CPropOptimization::Items() const { return kCPropOptimizationItems; }

std::vector<PageBinding> CPropOptimization::Bindings()
{
    // The pointers lead into this page, so the bindings must not outlive it.
    return {{1319, &m_frequencyPosition}, {1321, &m_averagingPosition}, {1311, &m_optimizeNbrMarkers}};
}

void CPropOptimization::SlidersChanged()
{
    // The frequency comes first because the averaging is computed from the new one.
    m_measurementFrequency = 10 * m_frequencyPosition;
    m_triggerAveraging = AveragingFromPosition(m_averagingPosition, m_measurementFrequency);
}

void CPropOptimization::ResetToDefaults()
{
    // Sets values and positions together so that they agree without SlidersChanged: position 2 at
    // 10 Hz gives 6 cycles. The LED count is left alone.
    m_triggerAveraging = 6;
    m_averagingPosition = 2;
    m_measurementFrequency = 10;
    m_frequencyPosition = 1;
}

std::string CPropOptimization::LedCountLeft(const std::string& typed)
{
    long long count = 0;
    const char* end = typed.data() + typed.size();
    const auto [stop, error] = std::from_chars(typed.data(), end, count);
    // The whole text must be consumed, so "5x" is refused although it begins with a number.
    if (!typed.empty() && error == std::errc() && stop == end) {
        m_optimizeNbrMarkers = static_cast<int>(count < kMinLeds ? kMinLeds : count > kMaxLeds ? kMaxLeds : count);
    } else if (error == std::errc::result_out_of_range) {
        // A number too large for long long leaves count unset, so the sign alone decides which
        // limit applies.
        m_optimizeNbrMarkers = typed[0] == '-' ? kMinLeds : kMaxLeds;
    }
    return std::to_string(m_optimizeNbrMarkers);
}

std::optional<int> CPropOptimization::Visibility() const
{
    return VisibilityOf(m_optimizeNbrMarkers, m_measurementFrequency);
}

std::optional<int> CPropOptimization::VisibilityWhileTyping(const std::string& typed) const
{
    int count = 0;
    const char* end = typed.data() + typed.size();
    const auto [stop, error] = std::from_chars(typed.data(), end, count);
    if (typed.empty() || error != std::errc() || stop != end) return std::nullopt;
    return VisibilityOf(count, m_measurementFrequency);
}

int CPropOptimization::VisibilityPercent(int value)
{
    // Held first so that the result stays within 0 to 100: 1036 gives 1536 * 100 / 3000 = 51, and
    // 4161 counts as 2500 and gives 100.
    const int held = std::clamp(value, kBarMinimum, kBarMaximum);
    return (held - kBarMinimum) * 100 / (kBarMaximum - kBarMinimum);
}

bool CPropOptimization::Store(VornSettings& settings) const
{
    // One flag is handed to all three calls, and its final state tells the caller whether the page
    // changed anything.
    bool changed = false;
    StoreSetting(settings, &VornSettings::GetTriggerAveraging, &VornSettings::SetTriggerAveraging,
                 m_triggerAveraging, changed);
    StoreSetting(settings, &VornSettings::GetMeasurementFrequency, &VornSettings::SetMeasurementFrequency,
                 m_measurementFrequency, changed);
    StoreSetting(settings, &VornSettings::GetOptimizeNbrMarkers, &VornSettings::SetOptimizeNbrMarkers,
                 m_optimizeNbrMarkers, changed);
    return changed;
}
