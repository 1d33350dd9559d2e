/*
 * Loads the probe's scan trigger mode and its time and distance steps into page members on
 * construction, and hands them to the probe settings in Store. The item table describes the
 * controls, and Bindings connects members to them by control id.
 */
#include "app/shell/CPScan.h"

#include "app/shell/internal/PageStore.h"
#include "settings/VornSettings.h"

namespace {

constexpr PageItem kCPScanItems[] = {
    {PageItemKind::kRadio, 1298, "&Continuously"},
    {PageItemKind::kRadio, 1299, "&Time"},
    {PageItemKind::kRadio, 1300, "&Distance"},
    {PageItemKind::kNumber, 1265, "T&ime step", 1381, 1382, "ms", 100.0, 1e308, kAnyDecimals},
    {PageItemKind::kNumber, 1264, "Distance step", 1383, 1384, "mm", 0.0, 1e308, 2},
};

}  // namespace

CPScan::CPScan(const VornSettings& settings)
    : PageForm(settings)
{
    const ZProbeSettings& probe = *m_settings.GetAerotip();
    int level = 0;
    // Each getter overwrites level with the access level of its own setting, so every SetLevel has
    // to run before the next read.
    m_scanTriggerMode = probe.GetScanTriggerMode(&level);
    SetLevel(level, {1298, 1299, 1300});
    m_scanTimeStep = probe.GetScanTimeStep_ms(&level);
    SetLevel(level, {1265, 1381, 1382});
    m_scanPositionStep = probe.GetScanPositionStep_mm(&level);
    SetLevel(level, {1264, 1383, 1384});
}

std::span<const PageItem> CPScan::Items() const { return kCPScanItems; }

std::vector<PageBinding> CPScan::Bindings()
{
    // The radio group is bound once, through its first button 1298; the mode 0, 1 or 2 follows the
    // order of the three radio items.
    return {{1298, &m_scanTriggerMode}, {1265, &m_scanTimeStep}, {1264, &m_scanPositionStep}};
}

bool CPScan::Store(VornSettings& settings) const
{
    ZProbeSettings& probe = *settings.GetAerotip();
    bool changed = false;
    StoreSetting(probe, &ZProbeSettings::GetScanTriggerMode, &ZProbeSettings::SetScanTriggerMode, m_scanTriggerMode,
                 changed);
    StoreSetting(probe, &ZProbeSettings::GetScanPositionStep_mm, &ZProbeSettings::SetScanPositionStep_mm,
                 m_scanPositionStep, changed);
    StoreSetting(probe, &ZProbeSettings::GetScanTimeStep_ms, &ZProbeSettings::SetScanTimeStep_ms, m_scanTimeStep,
                 changed);
    return changed;
}
