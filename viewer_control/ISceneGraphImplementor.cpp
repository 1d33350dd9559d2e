/*
 * Reaches built nodes through the two property lists: one method highlights every listed material,
 * the other switches the first node whose name matches.
 */
#include "viewer_control/ISceneGraphImplementor.h"

IViewportHolder::~IViewportHolder() = default;
ISceneGraphImplementor::~ISceneGraphImplementor() = default;

void ISceneGraphImplementor::ApplyHighlight(bool on, float red, float green, float blue)
{
    for (RCPropertyRef<IMaterialProperty>& property : m_propertyList) property->Highlight(on, red, green, blue);
}

bool ISceneGraphImplementor::SetNodeVisibility(const std::string& name, bool show)
{
    for (RCPropertyRef<ISwitchProperty>& property : m_visibilityList) {
        if (!property->GetName().empty() && property->GetName() == name) {
            // Choice 0 shows and -1 hides; later nodes with the same name stay as they are.
            property->SetChoice(show ? 0 : -1);
            return true;
        }
    }
    return false;
}
