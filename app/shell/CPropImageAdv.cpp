#include "app/shell/CPropImageAdv.h"

#include "settings/VornSettings.h"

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
    settings.GetImageMode()->SetAllowProbeInImagemode(m_allowProbeInImageMode != 0);
    return false;
}
