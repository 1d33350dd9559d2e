/*
 * Turns the calls of the property interfaces into SceneGraphPlatform calls on one material,
 * transform or switch. Most properties keep nothing but their handle and write straight through.
 * nvsgMaterialProperty also remembers colours, so that a highlight can be undone, and
 * nvsgTranslationProperty looks up its faster route once, when it is made.
 */
#include "viewer_control/scene/nvsgProperties.h"

#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/Switch>

#include "viewer_control/scene/SceneGraphPlatform.h"

namespace sgp = SceneGraphPlatform;

namespace {

void ShowChoice(osg::Switch* node, int choice)
{
    if (node == nullptr) return;
    // Just -1 hides by itself; other values go on as an index, and SetActive shows nothing for one
    // out of range.
    if (choice == -1) {
        sgp::SetInactive(*node);
    } else {
        sgp::SetActive(*node, choice);
    }
}

}  // namespace

template <class Interface>
nvsgMaterialFieldProperty<Interface>::nvsgMaterialFieldProperty(osg::Material* material) : m_material(material)
{
}

template <class Interface>
nvsgMaterialFieldProperty<Interface>::~nvsgMaterialFieldProperty() = default;

// The header declares these two instantiations extern, so the constructor and destructor bodies
// must be emitted here or its users would not link.
template class nvsgMaterialFieldProperty<IColorProperty>;
template class nvsgMaterialFieldProperty<IFloatProperty>;

void nvsgDiffuseColorProperty::SetColor(float red, float green, float blue)
{
    if (m_material) sgp::SetDiffuseColor(*m_material, {red, green, blue});
}

void nvsgEmissiveColorProperty::SetColor(float red, float green, float blue)
{
    if (m_material) sgp::SetEmissiveColor(*m_material, {red, green, blue});
}

void nvsgSpecularColorProperty::SetColor(float red, float green, float blue)
{
    if (m_material) sgp::SetSpecularColor(*m_material, {red, green, blue});
}

void nvsgAmbientIntensityFloatProperty::SetValue(float value)
{
    if (!m_material) return;
    // The diffuse colour is read at this moment. A later diffuse change leaves the ambient colour
    // as it was until the value is set again.
    const sgp::Color3 diffuse = sgp::GetDiffuseColor(*m_material);
    sgp::SetAmbientColor(*m_material, {diffuse[0] * value, diffuse[1] * value, diffuse[2] * value});
}

void nvsgShininessFloatProperty::SetValue(float value)
{
    // OpenGL takes exponents from 0 to 128, so values from 0 to 1 span that range; nothing is
    // clamped here.
    if (m_material) sgp::SetSpecularExponent(*m_material, value * 128.0f);
}

void nvsgTransparencyFloatProperty::SetValue(float value)
{
    if (m_material) sgp::SetOpacity(*m_material, 1.0f - value);
}

nvsgMaterialProperty::nvsgMaterialProperty(osg::Material* material) : m_material(material) {}

nvsgMaterialProperty::~nvsgMaterialProperty() = default;

void nvsgMaterialProperty::SetDiffuseColor(float red, float green, float blue)
{
    // Remembered before the check, so a colour that arrives during a highlight is there when the
    // highlight ends.
    m_diffuse = {red, green, blue};
    if (m_material && !m_highlighted) sgp::SetDiffuseColor(*m_material, m_diffuse);
}

void nvsgMaterialProperty::SetEmissiveColor(float red, float green, float blue)
{
    m_emissive = {red, green, blue};
    if (m_material && !m_highlighted) sgp::SetEmissiveColor(*m_material, m_emissive);
}

void nvsgMaterialProperty::SetTransparency(float transparency)
{
    // Not held back by a highlight, which replaces colours and leaves the opacity alone; so there
    // is nothing to remember either.
    if (m_material) sgp::SetOpacity(*m_material, 1.0f - transparency);
}

void nvsgMaterialProperty::Highlight(bool on, float red, float green, float blue)
{
    // Cleared first and set again at the very end, so a property without a material never counts
    // as highlighted.
    m_highlighted = false;
    if (!m_material) return;
    if (!on) {
        sgp::SetDiffuseColor(*m_material, m_diffuse);
        sgp::SetEmissiveColor(*m_material, m_emissive);
        return;
    }
    // Written past the remembered colours, so highlighting twice in a row changes the shown colour
    // and still returns to the mapping's own.
    sgp::SetDiffuseColor(*m_material, {red, green, blue});
    // Emission adds to the lit colour and would tint the highlight.
    sgp::SetEmissiveColor(*m_material, {0.0f, 0.0f, 0.0f});
    m_highlighted = true;
}

nvsgTranslationProperty::nvsgTranslationProperty(osg::MatrixTransform* transform)
    : m_transform(transform), m_trafo(transform != nullptr ? sgp::FindTrafoTransform(*transform) : nullptr)
{
}

nvsgTranslationProperty::~nvsgTranslationProperty() = default;

void nvsgTranslationProperty::SetTranslation(float x, float y, float z)
{
    if (m_trafo != nullptr) {
        m_trafo->SetTranslation(InMillimetres(x, y, z));
        return;
    }
    if (!m_transform) return;
    sgp::SetTrafoTranslation(*m_transform, InMillimetres(x, y, z));
}

nvsgRotationProperty::nvsgRotationProperty(osg::MatrixTransform* transform) : m_transform(transform) {}

nvsgRotationProperty::~nvsgRotationProperty() = default;

void nvsgRotationProperty::SetRotation(const float rotation[9])
{
    if (!m_transform || rotation == nullptr) return;
    // The value replaces the upper 3 x 3 of the row-vector matrix: a pure
    // rotation, so scaling goes back to 1; translation and centre stay.
    std::array<std::array<double, 3>, 3> columnForm{};
    for (int r = 0; r < 3; ++r) {
        // Transposed on the way in: the input's rows are the images of the axes, which the column
        // form keeps as columns. rotation[1], the y part of the turned x axis, goes to
        // columnForm[1][0].
        for (int c = 0; c < 3; ++c) columnForm[c][r] = rotation[3 * r + c];
    }
    // Read, changed and written back whole, which is how translation and centre survive.
    Trafo trafo = sgp::GetTrafo(*m_transform);
    trafo.orientation = Trafo::FromRotationMatrix(columnForm);
    trafo.scaleOrientation = {0.0, 0.0, 0.0, 1.0};
    trafo.scaling = {1.0, 1.0, 1.0};
    sgp::SetTrafo(*m_transform, trafo);
}

nvsgSwitchInt32Property::nvsgSwitchInt32Property(osg::Switch* node) : m_switch(node)
{
    // Making the property already changes the scene: what the switch showed before is hidden.
    if (m_switch) sgp::SetInactive(*m_switch);
}

nvsgSwitchInt32Property::~nvsgSwitchInt32Property() = default;

void nvsgSwitchInt32Property::SetValue(int value)
{
    ShowChoice(m_switch.get(), value);
}

nvsgSwitchProperty::nvsgSwitchProperty(osg::Switch* node) : m_switch(node)
{
    if (m_switch) sgp::SetInactive(*m_switch);
}

nvsgSwitchProperty::~nvsgSwitchProperty() = default;

void nvsgSwitchProperty::SetChoice(int choice)
{
    ShowChoice(m_switch.get(), choice);
}
