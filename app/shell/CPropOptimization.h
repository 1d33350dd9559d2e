#pragma once
// The "Preferences::Aerotip Optimization" page: the measurement frequency
// and the trigger averaging, each chosen on a slider of four positions, and
// the number of LEDs to optimise for, with a bar that shows how visible the
// probe's LEDs stay at that frequency. See PageForm.h.

#include <optional>
#include <string>

#include "app/shell/PageForm.h"

class CPropOptimization : public PageForm {
public:
    explicit CPropOptimization(const VornSettings& settings);

    const char* Caption() const override { return "Preferences::Aerotip Optimization"; }
    std::span<const PageItem> Items() const override;
    std::vector<PageBinding> Bindings() override;
    bool Store(VornSettings& settings) const override;

    // Recomputes frequency and averaging from the two slider positions.
    void SlidersChanged();
    // Averaging 6 at position 2, frequency 10 at position 1.
    void ResetToDefaults();
    // The LED count as typed, brought into 9 ... 1000; a text that is no
    // whole number leaves the count as it was. Returns the text to show.
    std::string LedCountLeft(const std::string& typed);
    // The bar's value for the current frequency and LED count; none for an
    // LED count of 0 or above 1000 (the bar stays as it was).
    std::optional<int> Visibility() const;
    // The bar's value while the LED count is being typed, before the field
    // is left: the count as typed, unclamped, at the current frequency; none
    // for a text that is no whole number, and as Visibility otherwise.
    std::optional<int> VisibilityWhileTyping(const std::string& typed) const;
    // The bar's text for that value: the share of the bar it fills, in
    // percent (the value held within the bar's range first), "%d %%" as the
    // bar's kit formats it. The value itself is microseconds of light per LED,
    // no percentage: 4161 at 10 Hz for 12 LEDs fills the bar, "100 %".
    static int VisibilityPercent(int value);

    static constexpr int kBarMinimum = -500;
    static constexpr int kBarMaximum = 2500;

    int m_measurementFrequency = 10;   // Hz, 10 x the frequency slider's position
    int m_triggerAveraging = 6;        // cycles
    int m_optimizeNbrMarkers = 12;
    int m_frequencyPosition = 1;       // 1 ... 4
    int m_averagingPosition = 2;       // 1 ... 4
};
