/*
 * Copies the dynamic reference settings into the page's fields and back. The constructor also
 * passes the level reported with each value to the controls that show it, and StoreSettings offers
 * each field to the write-back beside the value stored there. Without dynamic reference settings
 * both leave the values alone.
 */
#include "app/shell/CPDynRefAdvancedSettings.h"

CPDynRefAdvancedSettings::CPDynRefAdvancedSettings(const VornSettings& settings) : PreferencePage(settings)
{
    // Comes before the null check, so the group gets its level even when there are no settings to
    // show.
    SetLevel(kPreferencePageCurrentLevel, {kReferenceGroup});
    const ZDynRefSettings* reference = m_settings.GetDynamicReference();
    if (reference == nullptr) return;
    int level = 0;
    m_maxDeformation = reference->GetMaxResidu(&level);
    // One level variable serves all getters, so each SetLevel must follow its own getter before
    // the next one overwrites it.
    SetLevel(level, {kMaxDeformation, kMaxDeformationLabel, kMaxDeformationUnit});
    m_maxDisplacement = reference->GetMaxMovement(&level);
    SetLevel(level, {kMaxDisplacement, kMaxDisplacementLabel, kMaxDisplacementUnit});
    m_semiAutomatic = reference->GetAutoDynamicReferenceActive(&level) ? 1 : 0;
    SetLevel(level, {kSemiAutomatic});
    m_averaging = reference->GetAveragingActive(&level) ? 1 : 0;
    SetLevel(level, {kAveraging, kAveragingGroup, kAveragingUnit});
    m_averagingLength = reference->GetAveragingLengthSec(&level);
    SetLevel(level, {kAveragingLength, kAveragingLengthLabel});
}

void CPDynRefAdvancedSettings::StoreSettings(PreferenceWriteBack& back)
{
    ZDynRefSettings* reference = back.settings.GetDynamicReference();
    if (reference == nullptr) return;
    // The page holds its check boxes as 0 or 1 and the settings hold bool, hence the comparison
    // with 0.
    back.Store(reference->GetAutoDynamicReferenceActive(), m_semiAutomatic != 0,
               [&](bool v) { reference->SetAutoDynamicReferenceActive(v); });
    back.Store(reference->GetMaxMovement(), m_maxDisplacement, [&](double v) { reference->SetMaxMovement(v); });
    back.Store(reference->GetMaxResidu(), m_maxDeformation, [&](double v) { reference->SetMaxResidu(v); });
    back.Store(reference->GetAveragingActive(), m_averaging != 0, [&](bool v) { reference->SetAveragingActive(v); });
    back.Store(reference->GetAveragingLengthSec(), m_averagingLength,
               [&](double v) { reference->SetAveragingLengthSec(v); });
}
