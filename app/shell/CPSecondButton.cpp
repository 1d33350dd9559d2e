/*
 * Shows the function of the probe's second button as one radio group, filled from the settings on
 * construction and handed back in Store.
 */
#include "app/shell/CPSecondButton.h"

#include "app/shell/internal/PageStore.h"
#include "settings/VornSettings.h"

namespace {

constexpr PageItem kCPSecondButtonItems[] = {
    {PageItemKind::kRadio, 1222, "&No special function"},
    {PageItemKind::kRadio, 1223, "One-click scanning"},
    {PageItemKind::kRadio, 1224, "Click-and-hold scanning"},
};

}  // namespace

CPSecondButton::CPSecondButton(const VornSettings& settings)
    : PageForm(settings)
{
    int level = 0;
    m_scanButtonMode = m_settings.GetAerotip()->GetScanButtonMode(&level);
    // A single setting drives the whole group, so its access level applies to all three buttons.
    SetLevel(level, {1222, 1223, 1224});
}

std::span<const PageItem> CPSecondButton::Items() const { return kCPSecondButtonItems; }

bool CPSecondButton::Store(VornSettings& settings) const
{
    bool changed = false;
    StoreSetting(*settings.GetAerotip(), &ZProbeSettings::GetScanButtonMode, &ZProbeSettings::SetScanButtonMode,
                 m_scanButtonMode, changed);
    return changed;
}
