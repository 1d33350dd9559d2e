/*
 * Shows three on/off settings as check boxes. The constructor reads each value with its access
 * level, Bindings ties the control ids to the int members, and Store writes them back through
 * StoreSetting calls that share one changed flag, which it returns.
 */
#include "app/shell/CMeasureParams.h"

#include "app/shell/internal/PageStore.h"
#include "settings/VornSettings.h"

namespace {

constexpr PageItem kCMeasureParamsItems[] = {
    {PageItemKind::kCheck, 1282, "Allow Orange LED Measurements"},
    {PageItemKind::kCheck, 1283, "Send invisible tracking points as origin in script communication"},
    {PageItemKind::kCheck, 1285, " Activate auto-start"},
};

}  // namespace

CMeasureParams::CMeasureParams(const VornSettings& settings)
    : PageForm(settings)
{
    // Overwritten by each getter, so it must go into the access map before the next one runs.
    int level = 0;
    m_allowOrangeMeasurements = m_settings.GetAerotip()->GetAllowOrangeMeasurements(&level) ? 1 : 0;
    m_access.Set(1282, level);
    m_sendInvisiblesAsOrigin = m_settings.GetSendInvisiblesAsOrigin(&level) ? 1 : 0;
    m_access.Set(1283, level);
    m_autoStart = m_settings.GetAutoStart(&level) ? 1 : 0;
    m_access.Set(1285, level);
}

std::span<const PageItem> CMeasureParams::Items() const { return kCMeasureParamsItems; }

std::vector<PageBinding> CMeasureParams::Bindings()
{
    return {{1282, &m_allowOrangeMeasurements}, {1283, &m_sendInvisiblesAsOrigin}, {1285, &m_autoStart}};
}

bool CMeasureParams::Store(VornSettings& settings) const
{
    bool changed = false;
    // The members are ints for the check boxes and are turned back into bool here. The orange LED
    // setting belongs to the GetAerotip part of the tree, the other two to the tree itself.
    StoreSetting(settings, &VornSettings::GetAutoStart, &VornSettings::SetAutoStart, m_autoStart != 0, changed);
    StoreSetting(settings, &VornSettings::GetSendInvisiblesAsOrigin, &VornSettings::SetSendInvisiblesAsOrigin,
                 m_sendInvisiblesAsOrigin != 0, changed);
    StoreSetting(*settings.GetAerotip(), &ZProbeSettings::GetAllowOrangeMeasurements,
                 &ZProbeSettings::SetAllowOrangeMeasurements, m_allowOrangeMeasurements != 0, changed);
    return changed;
}
