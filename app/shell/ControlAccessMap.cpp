/*
 * Applies access levels to a dialog's controls; an id without an entry counts as locked for
 * IsLocked, while Apply gives it no level treatment at all.
 */
#include "app/shell/ControlAccessMap.h"

bool ControlAccessMap::IsLocked(int controlId, int userLevel) const
{
    const auto entry = m_levels.find(controlId);
    return entry == m_levels.end() || entry->second > userLevel;
}

void ControlAccessMap::Apply(const std::vector<Control*>& children, int userLevel) const
{
    for (Control* child : children) {
        if (child->Id() == kPasswordButton) {
            child->SetShown(false);
            child->Collapse();
        }
        const auto entry = m_levels.find(child->Id());
        if (entry == m_levels.end()) continue;
        if (entry->second <= userLevel) {
            child->SetEnabled(true);
            // Shown again only at this level, because the branch below hides at no other.
            if (entry->second == kHiddenLevel) child->SetShown(true);
        } else if (entry->second == kHiddenLevel) {
            child->SetShown(false);
        } else {
            child->SetEnabled(false);
        }
    }
}
