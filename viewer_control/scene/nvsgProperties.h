#pragma once
// The scene properties on the drawing library's objects: each holds one
// counted handle of a Material, Transform or Switch and changes one field of
// it (SceneProperties.h gives the interfaces the mappings see). Material
// calls change both faces. A property made on a null object ignores every
// call.
//
//   auto* opacity = new nvsgTransparencyFloatProperty(material.get());   // count 1
//   opacity->SetValue(0.25f);                                             // opacity 0.75
//   opacity->ReleaseReference();                                          // the material lives on in the scene
//
// GUI thread only; used by this folder alone.

#include <array>
#include <optional>

#include <osg/ref_ptr>

#include "viewer_control/SceneProperties.h"
#include "viewer_control/scene/SceneGraphPlatform.h"

namespace osg {
class Material;
class Switch;
}  // namespace osg

// What the colour and scalar properties of one material share.
template <class Interface>
class nvsgMaterialFieldProperty : public Interface {
public:
    explicit nvsgMaterialFieldProperty(osg::Material* material);

protected:
    ~nvsgMaterialFieldProperty() override;
    osg::ref_ptr<osg::Material> m_material;
};

class nvsgDiffuseColorProperty final : public nvsgMaterialFieldProperty<IColorProperty> {
public:
    using nvsgMaterialFieldProperty::nvsgMaterialFieldProperty;
    void SetColor(float red, float green, float blue) override;
};

class nvsgEmissiveColorProperty final : public nvsgMaterialFieldProperty<IColorProperty> {
public:
    using nvsgMaterialFieldProperty::nvsgMaterialFieldProperty;
    void SetColor(float red, float green, float blue) override;
};

class nvsgSpecularColorProperty final : public nvsgMaterialFieldProperty<IColorProperty> {
public:
    using nvsgMaterialFieldProperty::nvsgMaterialFieldProperty;
    void SetColor(float red, float green, float blue) override;
};

// Ambient colour := the diffuse colour times the value.
class nvsgAmbientIntensityFloatProperty final : public nvsgMaterialFieldProperty<IFloatProperty> {
public:
    using nvsgMaterialFieldProperty::nvsgMaterialFieldProperty;
    void SetValue(float value) override;
};

// Specular exponent := value times 128.
class nvsgShininessFloatProperty final : public nvsgMaterialFieldProperty<IFloatProperty> {
public:
    using nvsgMaterialFieldProperty::nvsgMaterialFieldProperty;
    void SetValue(float value) override;
};

// Opacity := 1 - value.
class nvsgTransparencyFloatProperty final : public nvsgMaterialFieldProperty<IFloatProperty> {
public:
    using nvsgMaterialFieldProperty::nvsgMaterialFieldProperty;
    void SetValue(float value) override;
};

// Colours a sub-tree and highlights it; remembers the latest colours while
// highlighted. Starts with diffuse 0.8 grey and no emission remembered.
class nvsgMaterialProperty final : public IMaterialProperty {
public:
    explicit nvsgMaterialProperty(osg::Material* material);
    void SetDiffuseColor(float red, float green, float blue) override;
    void SetEmissiveColor(float red, float green, float blue) override;
    void SetTransparency(float transparency) override;
    void Highlight(bool on, float red, float green, float blue) override;

private:
    ~nvsgMaterialProperty() override;

    bool m_highlighted = false;
    std::array<float, 3> m_diffuse{0.8f, 0.8f, 0.8f};
    std::array<float, 3> m_emissive{0.0f, 0.0f, 0.0f};
    osg::ref_ptr<osg::Material> m_material;
};

// The translation of a Transform, given in metres, kept in millimetres;
// rotation, scale and centre stay.
class nvsgTranslationProperty final : public ITranslationProperty {
public:
    // The property's write with the transform taken out once: a mapping that
    // keeps one reaches the matrix without passing through the property for
    // every value. Only for a transform that keeps its trafo (made by
    // CreateTransform); valid while the property lives.
    class Writer {
    public:
        // None for a property without a transform or with one made elsewhere.
        static std::optional<Writer> For(const nvsgTranslationProperty& property)
        {
            if (property.m_trafo == nullptr) return std::nullopt;
            return Writer(*property.m_trafo);
        }
        void SetTranslation(float x, float y, float z) { m_transform->SetTranslation(InMillimetres(x, y, z)); }

    private:
        explicit Writer(SceneGraphPlatform::TrafoTransform& transform) : m_transform(&transform) {}
        SceneGraphPlatform::TrafoTransform* m_transform;
    };

    explicit nvsgTranslationProperty(osg::MatrixTransform* transform);
    void SetTranslation(float x, float y, float z) override;

private:
    // Scene lengths are millimetres; values arrive in metres.
    static Trafo::Vector3 InMillimetres(float x, float y, float z)
    {
        constexpr float kMillimetresPerMetre = 1000.0f;
        return {x * kMillimetresPerMetre, y * kMillimetresPerMetre, z * kMillimetresPerMetre};
    }

    ~nvsgTranslationProperty() override;
    osg::ref_ptr<osg::MatrixTransform> m_transform;
    // The same node when CreateTransform made it (it keeps its trafo), found
    // when the property is made rather than at every value.
    SceneGraphPlatform::TrafoTransform* m_trafo;
};

// The rotation of a Transform; translation and centre stay.
class nvsgRotationProperty final : public IRotationProperty {
public:
    explicit nvsgRotationProperty(osg::MatrixTransform* transform);
    void SetRotation(const float rotation[9]) override;

private:
    ~nvsgRotationProperty() override;
    osg::ref_ptr<osg::MatrixTransform> m_transform;
};

// The choice of a Switch as an integer field; shows none from the start.
class nvsgSwitchInt32Property final : public IInt32Property {
public:
    explicit nvsgSwitchInt32Property(osg::Switch* node);
    void SetValue(int value) override;

private:
    ~nvsgSwitchInt32Property() override;
    osg::ref_ptr<osg::Switch> m_switch;
};

// A named switch through which the control hides and shows a node; shows
// none from the start.
class nvsgSwitchProperty final : public ISwitchProperty {
public:
    explicit nvsgSwitchProperty(osg::Switch* node);
    void SetChoice(int choice) override;

private:
    ~nvsgSwitchProperty() override;
    osg::ref_ptr<osg::Switch> m_switch;
};

extern template class nvsgMaterialFieldProperty<IColorProperty>;
extern template class nvsgMaterialFieldProperty<IFloatProperty>;
