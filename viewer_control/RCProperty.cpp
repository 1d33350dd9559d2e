#include "viewer_control/RCProperty.h"

Property::~Property() = default;

void Property::Accept(PropertyVisitor*) {}

RCProperty::~RCProperty() = default;

void RCProperty::ReleaseReference()
{
    if (m_references <= 1) {
        // Intrusive counting: the holders share the property and the last one
        // to let go frees it; nothing else owns it.
        delete this;
        return;
    }
    --m_references;
}

ISwitchProperty::~ISwitchProperty() = default;
