/*
 * Lets one float or colour drive a whole list of properties. Add keeps a property only if it has
 * the helper's target type, and SetValue or SetColor then passes its value to the targets in list
 * order.
 */
#include "viewer_control/SceneProperties.h"

#include <algorithm>

CompositionHelperBase::~CompositionHelperBase() = default;
PropertyVisitor::~PropertyVisitor() = default;

template <class Target>
CompositionHelper<Target>::~CompositionHelper()
{
    // Add stores the pointer without calling AddReference, so the reference given back here is one
    // the caller handed over.
    for (Target* target : m_targets) target->ReleaseReference();
}

template <class Target>
void CompositionHelper<Target>::Add(Property* property)
{
    if (auto* target = dynamic_cast<Target*>(property)) m_targets.push_back(target);
}

template <class Target>
void CompositionHelper<Target>::Remove(Property* property)
{
    auto* target = dynamic_cast<Target*>(property);
    if (target == nullptr) return;
    m_targets.erase(std::remove(m_targets.begin(), m_targets.end(), target), m_targets.end());
    target->ReleaseReference();
}

// The template bodies exist only in this source file, so a further target type needs its own line
// here or its users fail to link.
template class CompositionHelper<IFloatProperty>;
template class CompositionHelper<IColorProperty>;

void CompositeFloatProperty::Accept(PropertyVisitor* visitor)
{
    if (visitor != nullptr) visitor->Visit(this);
}

void CompositeFloatProperty::SetValue(float value)
{
    for (IFloatProperty* target : m_targets) target->SetValue(value);
}

void CompositeColorProperty::Accept(PropertyVisitor* visitor)
{
    if (visitor != nullptr) visitor->Visit(this);
}

void CompositeColorProperty::SetColor(float red, float green, float blue)
{
    for (IColorProperty* target : m_targets) target->SetColor(red, green, blue);
}
