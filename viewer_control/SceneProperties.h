#pragma once
// The property interfaces through which the scene mappings write measured
// values into the scene (colours, scalars, integers, translations,
// rotations, switch choices, whole materials), and the composite properties
// that hand one value on to the same field of many materials (a route to the
// children of a node). The scene-graph library implements the interfaces on
// its nodes; the mappings see only these.
//
//   auto* all = new CompositeColorProperty();      // count 1
//   all->Add(diffuseOfFirstMaterial);              // takes the caller's reference
//   all->Add(diffuseOfSecondMaterial);
//   all->SetColor(1, 0, 0);                        // both turn red
//   all->ReleaseReference();                       // gives back both
//
// Counted as RCProperty (RCProperty.h); the viewer's one thread.

#include <vector>

#include "viewer_control/RCProperty.h"

class IColorProperty : public RCProperty {
public:
    virtual void SetColor(float red, float green, float blue) = 0;
};

class IFloatProperty : public RCProperty {
public:
    virtual void SetValue(float value) = 0;
};

class IInt32Property : public RCProperty {
public:
    virtual void SetValue(int value) = 0;
};

// Millimetres in the scene for metres given.
class ITranslationProperty : public RCProperty {
public:
    virtual void SetTranslation(float x, float y, float z) = 0;
};

// rotation[3r + c] is element r, c of the rotation applied to row vectors.
class IRotationProperty : public RCProperty {
public:
    virtual void SetRotation(const float rotation[9]) = 0;
};

// Colours a node's sub-tree for the 3D and 6D mappings, and highlights it.
class IMaterialProperty : public RCProperty {
public:
    virtual void SetDiffuseColor(float red, float green, float blue) = 0;
    virtual void SetEmissiveColor(float red, float green, float blue) = 0;
    virtual void SetTransparency(float transparency) = 0;
    // On: shows the colour with no emission until switched off, which shows
    // the latest colours set meanwhile.
    virtual void Highlight(bool on, float red, float green, float blue) = 0;
};

// The part of a composite through which properties are added and removed.
class CompositionHelperBase {
public:
    virtual ~CompositionHelperBase();
    // Takes over the caller's reference when the property is of the
    // composite's type; otherwise does nothing (the caller keeps it).
    virtual void Add(Property* property) = 0;
    // Drops every occurrence, then gives back one reference of the property,
    // also when it was not held; nothing for a property of another type.
    virtual void Remove(Property* property) = 0;
};

class PropertyVisitor {
public:
    virtual ~PropertyVisitor();
    virtual void Visit(CompositionHelperBase* composite) = 0;
};

// Holds one reference of each target, in the order added.
template <class Target>
class CompositionHelper : public CompositionHelperBase {
public:
    ~CompositionHelper() override;
    void Add(Property* property) override;
    void Remove(Property* property) override;

protected:
    std::vector<Target*> m_targets;
};

class CompositeFloatProperty final : public IFloatProperty, public CompositionHelper<IFloatProperty> {
public:
    void Accept(PropertyVisitor* visitor) override;
    void SetValue(float value) override;
};

class CompositeColorProperty final : public IColorProperty, public CompositionHelper<IColorProperty> {
public:
    void Accept(PropertyVisitor* visitor) override;
    void SetColor(float red, float green, float blue) override;
};

extern template class CompositionHelper<IFloatProperty>;
extern template class CompositionHelper<IColorProperty>;
