/*
 * Shows the beeper volume from the probe settings as three radio buttons and writes the choice
 * back through Store, which reports whether it differed.
 */
#include "app/shell/CSoundSettings.h"

#include "app/shell/internal/PageStore.h"
#include "settings/VornSettings.h"

namespace {

// The order of the radio buttons carries meaning: the volume is bound to the first one and counts
// from it, 0 for Low to 2 for High.
constexpr PageItem kCSoundSettingsItems[] = {
    {PageItemKind::kGroup, 1410, "Aerotip beeper volume"},
    {PageItemKind::kRadio, 1267, "Low"},
    {PageItemKind::kRadio, 1268, "Medium"},
    {PageItemKind::kRadio, 1269, "High"},
    {PageItemKind::kEndGroup},
};

}  // namespace

CSoundSettings::CSoundSettings(const VornSettings& settings)
    : PageForm(settings)
{
    int level = 0;
    m_probeVolume = m_settings.GetAerotip()->GetProbeVolume(&level);
    SetLevel(level, {1267, 1268, 1269, 1410});
}

std::span<const PageItem> CSoundSettings::Items() const { return kCSoundSettingsItems; }

bool CSoundSettings::Store(VornSettings& settings) const
{
    bool changed = false;
    StoreSetting(*settings.GetAerotip(), &ZProbeSettings::GetProbeVolume, &ZProbeSettings::SetProbeVolume,
                 m_probeVolume, changed);
    return changed;
}
