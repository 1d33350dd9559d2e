/*
 * Loads the pre-touch switch and active time from the probe settings into two bound members and
 * writes them back through Store, which reports whether something differed. One access level
 * governs all four controls; it comes from the delay setting combined with the toolbar's pre-touch
 * flag.
 */
#include "app/shell/CPropPreTouchPoint.h"

#include <cstdint>

#include "app/shell/internal/PageStore.h"
#include "settings/VornSettings.h"

namespace {

constexpr PageItem kCPropPreTouchPointItems[] = {
    {PageItemKind::kCheck, 1510, "Activate PreTouch function"},
    {PageItemKind::kNumber, 1311, "PreTouch Active Time [s]:", 1511, 0, "", 0.0, INT32_MAX, kWholeNumber},
    {PageItemKind::kNote, 1520, "Enter 0 for infinite"},
};

}  // namespace

CPropPreTouchPoint::CPropPreTouchPoint(const VornSettings& settings)
    : PageForm(settings)
{
    const ZProbeSettings& probe = *m_settings.GetAerotip();
    // Kept as an int because the check box is bound to one; Store turns it back with a comparison
    // against 0.
    m_preTouchActive = probe.GetPreTouchPointMode() ? 1 : 0;
    int level = 0;
    // This call also fills level, so it has to come before SetLevel.
    m_preTouchDelay = static_cast<uint32_t>(probe.GetPreTouchpointDelay_ms(&level));
    SetLevel(FeatureAccessLevel(level, m_settings.GetToolbarConfiguration()->GetEnablePreTouch()), {1510, 1311, 1511, 1520});
}

std::span<const PageItem> CPropPreTouchPoint::Items() const { return kCPropPreTouchPointItems; }

bool CPropPreTouchPoint::Store(VornSettings& settings) const
{
    ZProbeSettings& probe = *settings.GetAerotip();
    // Both calls below share this flag, so it tells about the page as a whole.
    bool changed = false;
    StoreSetting(probe, &ZProbeSettings::GetPreTouchPointMode, &ZProbeSettings::SetPreTouchPointMode,
                 m_preTouchActive != 0, changed);
    StoreSetting(probe, &ZProbeSettings::GetPreTouchpointDelay_ms, &ZProbeSettings::SetPreTouchpointDelay_ms,
                 m_preTouchDelay, changed);
    return changed;
}
