#include "app/shell/CPropImageAdv.h"

#include "settings/VornSettings.h"
#include "settings/ZImageModeSettings.h"

namespace {

constexpr PageItem kCPropImageAdvItems[] = {
    {PageItemKind::kGroup, 1409, "Image Mode"},
    {PageItemKind::kCheck, 1315, "Activate the Aerotip in Image Mode"},
    {PageItemKind::kEndGroup},
};

}  // namespace

CPropImageAdv::CPropImageAdv(const VornSettings& settings)
    : PageForm(settings)
{
    int level = 0;
    m_allowProbeInImageMode = m_settings.GetImageMode()->GetAllowProbeInImagemode(&level) ? 1 : 0;
    SetLevel(level, {1315, 1409});
}

std::span<const PageItem> CPropImageAdv::Items() const { return kCPropImageAdvItems; }

bool CPropImageAdv::Store(VornSettings& settings) const
{
    // A change counts, so that it reaches the worker and the settings file:
    // both take the settings from the worker's copy.
    ZImageModeSettings& imageMode = *settings.GetImageMode();
    const bool allowed = m_allowProbeInImageMode != 0;
    if (imageMode.GetAllowProbeInImagemode() == allowed) return false;
    imageMode.SetAllowProbeInImagemode(allowed);
    return true;
}
