#pragma once
// The advanced dynamic-reference page's model: the tolerances of the dynamic
// reference, its semi-automatic detection and the averaging filter (keys of
// the dynamic-reference settings). The page refuses to be left while a
// tolerance or the averaging length lies outside its range.
//
// GUI thread only.

#include "app/shell/PreferencePage.h"

class CPDynRefAdvancedSettings : public PreferencePage {
public:
    // Control ids.
    enum : int {
        kMaxDeformation = 1303,
        kMaxDeformationLabel = 1404,
        kMaxDeformationUnit = 1405,
        kMaxDisplacement = 1304,
        kMaxDisplacementLabel = 1406,
        kMaxDisplacementUnit = 1407,
        kSemiAutomatic = 1237,
        kAveraging = 1428,
        kAveragingGroup = 1429,
        kAveragingUnit = 1430,
        kAveragingLength = 1426,
        kAveragingLengthLabel = 1427,
        kReferenceGroup = 1408,
    };
    static constexpr int kToleranceHigh = 10;        // mm
    static constexpr int kAveragingLengthHigh = 600;  // s

    explicit CPDynRefAdvancedSettings(const VornSettings& settings);

    void StoreSettings(PreferenceWriteBack& back) override;

    double m_maxDeformation = 0.0;     // mm (MaxResidu)
    double m_maxDisplacement = 0.0;    // mm (MaxMovement)
    int m_semiAutomatic = 0;
    int m_averaging = 0;
    double m_averagingLength = 1.0;    // s
};
