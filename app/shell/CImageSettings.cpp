/*
 * Loads the image-mode settings into plain members, describes the page's controls as a table and
 * writes the members back. Control ids tie the table, the access levels and the bound members
 * together. The constructor also keeps the values as shown in m_read, and Store compares against
 * them to tell a user's change from a value merely rounded or left alone. StoreSettings takes over
 * the image-mode state before it passes control to the base class, because Store depends on it.
 */
#include "app/shell/CImageSettings.h"

#include "app/shell/internal/PageStore.h"
#include "settings/VornSettings.h"

namespace {

constexpr int kLevelButtonOn = 16;
constexpr int kLevelButtonOff = 0;
constexpr double kMaxDistanceStep = 1000.0;
constexpr double kMaxTime = 30000.0;
constexpr double kMaxLedsPerPort = 255.0;

// The second column is the control's id. The constructor's access levels and Bindings use the same
// numbers, so an id changed here must change there too.
constexpr PageItem kCImageSettingsItems[] = {
    {PageItemKind::kGroup, 0, "Number of LEDs for image"},
    {PageItemKind::kNumber, 1242, "Port 1", kUnnamedLabel, 0, "", 0.0, kMaxLedsPerPort, kWholeNumber},
    {PageItemKind::kNumber, 1243, "Port 2", kUnnamedLabel, 0, "", 0.0, kMaxLedsPerPort, kWholeNumber},
    {PageItemKind::kNumber, 1244, "Port 3", kUnnamedLabel, 0, "", 0.0, kMaxLedsPerPort, kWholeNumber},
    {PageItemKind::kNumber, 1245, "Port 4", kUnnamedLabel, 0, "", 0.0, kMaxLedsPerPort, kWholeNumber},
    {PageItemKind::kEndGroup},
    {PageItemKind::kGroup, 0, "Trigger Options"},
    {PageItemKind::kRadio, 1246, "&Distance trigger "},
    {PageItemKind::kNumber, 1247, "Distance step:", 1444, 0, "mm", 0.0, kMaxDistanceStep, 2},
    {PageItemKind::kNumber, 1251, "Post trigger time:", 1445, 0, "ms", 0.0, kMaxTime, kWholeNumber},
    {PageItemKind::kRadio, 1248, "&Time trigger "},
    {PageItemKind::kNumber, 1249, "Time step:", 1446, 0, "ms", 0.0, kMaxTime, kWholeNumber},
    {PageItemKind::kRadio, 1250, "Manual trigger"},
    {PageItemKind::kEndGroup},
    {PageItemKind::kCheck, 1367, "Activate image averaging"},
};

}  // namespace

CImageSettings::CImageSettings(const VornSettings& settings)
    : PageForm(settings)
{
    ZImageModeSettings& imageMode = *m_settings.GetImageMode();
    SetLevel(kFeatureDisabledLevel, {1242, 1243});
    // Each getter overwrites this variable, so a level has to be entered in the access map before
    // the next getter is called.
    int level = 0;
    const ZMarkerList& markers = *imageMode.GetMarkerList(&level);
    m_ledCount[2] = markers.GetAmount(3);
    m_ledCount[3] = markers.GetAmount(4);
    SetLevel(level, {1244, 1245});
    // Any stored type other than 1 and 2, say 7, is shown as manual, and Store then writes 0 for
    // it.
    switch (imageMode.GetTriggerType(&level)) {
    case 1: m_trigger = kDistanceTrigger; break;
    case 2: m_trigger = kTimeTrigger; break;
    default: m_trigger = kManualTrigger; break;
    }
    SetLevel(level, {1246, 1248, 1250});
    const double distance = imageMode.GetTriggerDistance_mm(&level);
    // Only the upper end is limited: a stored 1500 is shown as 1000 and marked as corrected in
    // m_read, so that Store writes the 1000 back.
    m_distanceStep = static_cast<float>(distance > kMaxDistanceStep ? kMaxDistanceStep : distance);
    m_access.Set(1247, level);
    m_postTriggerTime = imageMode.GetDistanceTriggerDelay_ms(&level);
    m_access.Set(1251, level);
    m_timeStep = imageMode.GetTriggerTime_ms(&level);
    if (m_timeStep < 0) m_timeStep = static_cast<int>(kMaxTime);
    m_access.Set(1249, level);
    m_averagingOn = imageMode.GetAllowAveraging(&level) ? 1 : 0;
    m_access.Set(1367, level);
    m_currentLevel = m_settings.GetToolbarConfiguration()->GetEnableImageMode() != 0 ? kLevelButtonOn : kLevelButtonOff;
    // A distance above 1000 and a negative time step are corrected, and the
    // corrections stored; the digits a float drops are not.
    m_read = {m_ledCount[2], m_ledCount[3], m_distanceStep, m_timeStep,
              distance > kMaxDistanceStep || imageMode.GetTriggerTime_ms() < 0};
}

std::span<const PageItem> CImageSettings::Items() const { return kCImageSettingsItems; }

// Of the three radio buttons only the first is bound. Its member holds the position of the chosen
// button, so the Trigger enum must keep the order of the buttons in the table.
std::vector<PageBinding> CImageSettings::Bindings()
{
    // The fields in the order in which leaving the page checks them.
    return {{1249, &m_timeStep},     {1251, &m_postTriggerTime}, {1247, &m_distanceStep},
            {1242, &m_ledCount[0]},  {1243, &m_ledCount[1]},     {1244, &m_ledCount[2]},
            {1245, &m_ledCount[3]},  {1246, &m_trigger},         {1367, &m_averagingOn}};
}

void CImageSettings::StoreSettings(PreferenceWriteBack& back)
{
    SetImageModeOn(back.imageModeOn);
    PageForm::StoreSettings(back);
}

bool CImageSettings::Store(VornSettings& settings) const
{
    ZImageModeSettings& imageMode = *settings.GetImageMode();
    bool changed = false;
    // Indexed by Trigger: distance is stored as 1, time as 2, manual as 0. The test in the call
    // below sends any other value of m_trigger to the manual entry, so the array is not read out
    // of range.
    const int triggerTypes[] = {1, 2, 0};
    StoreSetting(imageMode, &ZImageModeSettings::GetTriggerType, &ZImageModeSettings::SetTriggerType,
                 triggerTypes[m_trigger == kDistanceTrigger || m_trigger == kTimeTrigger ? m_trigger : 2], changed);
    // Counts as a change even when the stored type was manual already.
    if (m_trigger == kManualTrigger && m_imageModeOn) {
        imageMode.SetImageModeActive(false);
        changed = true;
    }
    // The page shows ports 3 and 4 only: the list is rewritten when the user
    // changed one of them, and keeps the entries of other ports otherwise.
    if (m_ledCount[2] != m_read.ledCount3 || m_ledCount[3] != m_read.ledCount4) {
        ZMarkerList markers;
        // Two counts of at most 255 each always fit the list.
        if (!markers.Add(3, m_ledCount[2]) || !markers.Add(4, m_ledCount[3])) markers.Clear();
        if (imageMode.GetMarkerList()->ToText() != markers.ToText()) changed = true;
        imageMode.SetMarkerList(markers);
    }
    // The distance in a float drops digits of the stored double.
    if (m_distanceStep != m_read.distanceStep || m_read.corrected) {
        StoreSetting(imageMode, &ZImageModeSettings::GetTriggerDistance_mm,
                     &ZImageModeSettings::SetTriggerDistance_mm, m_distanceStep, changed);
    }
    StoreSetting(imageMode, &ZImageModeSettings::GetDistanceTriggerDelay_ms,
                 &ZImageModeSettings::SetDistanceTriggerDelay_ms, m_postTriggerTime, changed);
    if (m_timeStep != m_read.timeStep || m_read.corrected) {
        StoreSetting(imageMode, &ZImageModeSettings::GetTriggerTime_ms, &ZImageModeSettings::SetTriggerTime_ms,
                     m_timeStep, changed);
    }
    StoreSetting(imageMode, &ZImageModeSettings::GetAllowAveraging, &ZImageModeSettings::SetAllowAveraging,
                 m_averagingOn == 1, changed);
    return changed;
}
