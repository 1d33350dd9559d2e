/*
 * Turns decoded channel values into writes on scene properties. The 1D mappings do the whole job
 * in OnValue: reject a missing value or target, judge the value, scale it in double precision,
 * test the product again and only then convert and write. The 3D and 6D mappings are driven from
 * the template in the header, which classifies a value and calls back for the pose; here are its
 * constructor, its colour writing and the 6D pose code. The properties arrive as references that
 * are moved down the constructor chain into the members.
 */
#include "viewer_control/ZSceneMapping.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "archive/ZValue.h"

namespace {

struct SceneMappingColour {
    float diffuse[3];
    float emissive[3];
    float transparency;
};

constexpr SceneMappingColour kNominalColour{{0.0f, 1.0f, 0.0f}, {0.0f, 0.25f, 0.0f}, 0.0f};
constexpr SceneMappingColour kMeaningfulColour{{1.0f, 0.5f, 0.0f}, {0.5f, 0.25f, 0.0f}, 0.0f};
constexpr SceneMappingColour kInvalidColour{{1.0f, 0.0f, 0.0f}, {0.25f, 0.0f, 0.0f}, 0.5f};

// Row of a colour map as a colour; the caller checked the row and columns.
void ShowMapRow(IColorProperty& target, const FltMatrix& map, int row)
{
    target.SetColor(static_cast<float>(map(row, 0)), static_cast<float>(map(row, 1)), static_cast<float>(map(row, 2)));
}

bool IsUsableColourMap(const FltMatrix& map)
{
    // Rows are read at columns 0 to 2 only, so a map may be wider than three columns but not
    // narrower.
    return map.GetRows() > 0 && map.GetColumns() >= 3;
}

// Rounds half away from zero within the range of int: a scaled value far
// outside it, or a scale that overflows, must not reach the conversion.
int RoundToInt32(double w)
{
    const double clamped = std::clamp(w, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX));
    const double rounded = std::round(clamped);
    return static_cast<int>(std::clamp(rounded, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

}  // namespace

ZSceneMapping::~ZSceneMapping() = default;

bool ZSceneMapping1D::IsValid(const ZValue1D& value) const
{
    // A status equal to the threshold still passes: 100 is valid against the default 100. The
    // nominal threshold plays no part for 1D values.
    return !(static_cast<float>(value.GetStatus()) > m_meaningfulThreshold) && !std::isnan(value.GetScalar());
}

ZSceneMapping1DSFColor::ZSceneMapping1DSFColor(RCPropertyRef<IColorProperty> target, const FltMatrix& colourMap,
                                               const FltMatrix& invalidColourMap, float scaleFactor)
    : ZSceneMapping1D(scaleFactor), m_target(std::move(target)), m_colourMap(colourMap),
      m_invalidColourMap(invalidColourMap)
{
}

void ZSceneMapping1DSFColor::OnValue(ZValue1D* value)
{
    if (value == nullptr || !m_target) return;
    const double v = value->GetScalar() * static_cast<double>(m_scaleFactor);
    // The product is tested as well as the value, because an infinite scalar times a scale of 0 is
    // NaN. An infinite product is not caught here; it is clamped to 0 or 1 below.
    if (!IsValid(*value) || std::isnan(v)) {
        // Without a usable invalid map the colour stays as the last value left it.
        if (IsUsableColourMap(m_invalidColourMap)) ShowMapRow(*m_target, m_invalidColourMap, 0);
        return;
    }
    if (!IsUsableColourMap(m_colourMap)) return;
    const int rows = m_colourMap.GetRows();
    // Clamped first, so that the bin is always a row of the map.
    const double scaled = std::clamp(v, 0.0, 1.0) * rows;
    // With 4 rows, 0.5 gives 2.0 and so row 2, while 1.0 gives 4.0, one past the end, which the
    // minimum brings back to row 3.
    const int row = std::min(static_cast<int>(std::floor(scaled)), rows - 1);
    ShowMapRow(*m_target, m_colourMap, row);
}

ZSceneMapping1DSFFloat::ZSceneMapping1DSFFloat(RCPropertyRef<IFloatProperty> target, float scaleFactor)
    : ZSceneMapping1D(scaleFactor), m_target(std::move(target))
{
}

void ZSceneMapping1DSFFloat::OnValue(ZValue1D* value)
{
    if (value == nullptr || !m_target || !IsValid(*value)) return;
    const double v = value->GetScalar() * static_cast<double>(m_scaleFactor);
    if (std::isnan(v)) return;
    m_target->SetValue(static_cast<float>(v));
}

ZSceneMapping1DSFInt32::ZSceneMapping1DSFInt32(RCPropertyRef<IInt32Property> target, float scaleFactor)
    : ZSceneMapping1D(scaleFactor), m_target(std::move(target))
{
}

void ZSceneMapping1DSFInt32::OnValue(ZValue1D* value)
{
    if (value == nullptr || !m_target || !IsValid(*value)) return;
    const double w = value->GetScalar() * static_cast<double>(m_scaleFactor);
    // Must come before RoundToInt32, which cannot handle NaN.
    if (std::isnan(w)) return;
    m_target->SetValue(RoundToInt32(w));
}

template <class Value, class Pose>
ZSceneMappingPose<Value, Pose>::ZSceneMappingPose(float scaleFactor, RCPropertyRef<IMaterialProperty> material,
                                                  RCPropertyRef<ISwitchProperty> hide)
    : ZSceneMapping(scaleFactor), m_switch(std::move(hide)), m_material(std::move(material))
{
    // Needs the switch and material members set. With a switch, m_hidden starts as true, so no
    // class is steady and the first valid value goes through ShowChange, which makes the node
    // visible. With neither switch nor material, both valid classes are steady at once.
    FindSteadyClasses();
}

// The class's colours stay in the material until another class comes;
// writing them again with every value only cost time.
template <class Value, class Pose>
void ZSceneMappingPose<Value, Pose>::ShowClassColour(SceneValueClass valueClass)
{
    // The material must exist, since it is used below without a test; WriteColour checks that
    // before calling. Storing the class here is what lets WriteColour skip the next value of the
    // same class.
    m_shownClass = valueClass;
    const SceneMappingColour& colour = valueClass == SceneValueClass::kNominal      ? kNominalColour
                                       : valueClass == SceneValueClass::kMeaningful ? kMeaningfulColour
                                                                                    : kInvalidColour;
    m_material->SetDiffuseColor(colour.diffuse[0], colour.diffuse[1], colour.diffuse[2]);
    m_material->SetEmissiveColor(colour.emissive[0], colour.emissive[1], colour.emissive[2]);
    m_material->SetTransparency(colour.transparency);
}

ZSceneMapping3D::ZSceneMapping3D(RCPropertyRef<ITranslationProperty> translation, float scaleFactor,
                                 RCPropertyRef<IMaterialProperty> material, RCPropertyRef<ISwitchProperty> hide)
    : ZSceneMappingPose(scaleFactor, std::move(material), std::move(hide)), m_translation(std::move(translation))
{
}

ZSceneMapping3DFreeze::ZSceneMapping3DFreeze(RCPropertyRef<ITranslationProperty> translation, float scaleFactor,
                                             RCPropertyRef<IMaterialProperty> material)
    : ZSceneMapping3D(std::move(translation), scaleFactor, std::move(material), {})
{
}

ZSceneMapping3DHide::ZSceneMapping3DHide(RCPropertyRef<ITranslationProperty> translation, float scaleFactor,
                                         RCPropertyRef<IMaterialProperty> material,
                                         RCPropertyRef<ISwitchProperty> hide)
    : ZSceneMapping3D(std::move(translation), scaleFactor, std::move(material), std::move(hide))
{
}

ZSceneMapping6D::ZSceneMapping6D(RCPropertyRef<ITranslationProperty> translation,
                                 RCPropertyRef<IRotationProperty> rotation, float scaleFactor,
                                 RCPropertyRef<IMaterialProperty> material, RCPropertyRef<ISwitchProperty> hide)
    : ZSceneMappingPose(scaleFactor, std::move(material), std::move(hide)), m_translation(std::move(translation)),
      m_rotation(std::move(rotation))
{
}

bool ZSceneMapping6D::HasPose(const ZValue6D& value)
{
    const Frame& frame = value.GetValue();
    // The size is checked before any element is read. SetPose relies on this and does no check of
    // its own.
    if (frame.GetRows() < 3 || frame.GetColumns() < 4) return false;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            // All twelve elements count, even when the mapping has no rotation property: one NaN
            // in the rotation part makes the whole value invalid.
            if (std::isnan(frame(r, c))) return false;
        }
    }
    return true;
}

void ZSceneMapping6D::SetPose(const ZValue6D& value)
{
    const Frame& frame = value.GetValue();
    const double scale = m_scaleFactor;
    // Either property may be absent, and the other is still written. Column 3 of the frame holds
    // the translation.
    if (m_translation) {
        m_translation->SetTranslation(static_cast<float>(frame(0, 3) * scale), static_cast<float>(frame(1, 3) * scale),
                                      static_cast<float>(frame(2, 3) * scale));
    }
    if (m_rotation) {
        // Column by column, column 0 first; the rotation is not scaled.
        float rotation[9];
        for (int c = 0; c < 3; ++c) {
            // For example, row 1 of column 2 lands at index 3 * 2 + 1 = 7.
            for (int r = 0; r < 3; ++r) rotation[3 * c + r] = static_cast<float>(frame(r, c));
        }
        m_rotation->SetRotation(rotation);
    }
}

ZSceneMapping6DFreeze::ZSceneMapping6DFreeze(RCPropertyRef<ITranslationProperty> translation,
                                             RCPropertyRef<IRotationProperty> rotation, float scaleFactor,
                                             RCPropertyRef<IMaterialProperty> material)
    : ZSceneMapping6D(std::move(translation), std::move(rotation), scaleFactor, std::move(material), {})
{
}

ZSceneMapping6DHide::ZSceneMapping6DHide(RCPropertyRef<ITranslationProperty> translation,
                                         RCPropertyRef<IRotationProperty> rotation, float scaleFactor,
                                         RCPropertyRef<IMaterialProperty> material,
                                         RCPropertyRef<ISwitchProperty> hide)
    : ZSceneMapping6D(std::move(translation), std::move(rotation), scaleFactor, std::move(material), std::move(hide))
{
}

// The header declares these two instantiations extern, and the bodies of the constructor and
// ShowClassColour stand only in this file. Another Value and Pose pair would need its own line
// here, or its users would not link.
template class ZSceneMappingPose<ZValue3D, ZSceneMapping3D>;
template class ZSceneMappingPose<ZValue6D, ZSceneMapping6D>;
