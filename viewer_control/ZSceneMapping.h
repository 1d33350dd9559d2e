#pragma once
// The scene mappings: the callbacks the channel-group decoder calls with each
// measured value of a channel (ZValueDecodingCallbackInterface.h). A mapping
// judges the value's status against the two thresholds the host sets, scales
// it and writes it into the scene through its properties (SceneProperties.h):
//
// - 1D: a colour picked from a colour map, a float, or an integer (a switch
//   choice); an invalid value shows the invalid colour or is ignored.
// - 3D: the translation of a Transform; 6D: its translation and rotation.
//   The node is coloured green (nominal), orange (meaningful) or red
//   (invalid). "Freeze" keeps an invalid value's node where it was last
//   valid; "hide" hides it until the next valid value.
//
// A value that is not a number (in any element used) counts as invalid, and
// scaled numbers are clamped before they become integers or map rows.
//
//   auto mapping = std::make_unique<ZSceneMapping1DSFFloat>(std::move(transparency), 1.0f);
//   mapping->SetMeaningfulThreshold(100.0f);
//   mapping->OnValue(&value);                                                      // decoder's thread
//
// A mapping holds the reference of each property handed to it (RCPropertyRef)
// and gives it back when it goes. The viewer's one thread.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "archive/ZValue.h"
#include "math/FltMatrix.h"
#include "viewer_control/SceneProperties.h"
#include "viewer_control/ZValueDecodingCallbackInterface.h"

// The thresholds and the scale every mapping carries. Not deleted through:
// a mapping goes through its decoder interface, so that this part adds no
// table pointer of its own to the mapping.
class ZSceneMapping {
protected:
    explicit ZSceneMapping(float scaleFactor) : m_scaleFactor(scaleFactor) {}
    ~ZSceneMapping();

    float m_meaningfulThreshold = 100.0f;
    float m_nominalThreshold = 0.0f;
    float m_scaleFactor;
};

// Valid when the status is at most the meaningful threshold and the number is one.
class ZSceneMapping1D : public ZSceneMapping, public ZValueDecodingCallbackInterface1D {
public:
    void SetScaleFactor(float factor) override { m_scaleFactor = factor; }
    void SetMeaningfulThreshold(float threshold) override { m_meaningfulThreshold = threshold; }
    void SetNominalThreshold(float threshold) override { m_nominalThreshold = threshold; }

protected:
    explicit ZSceneMapping1D(float scaleFactor) : ZSceneMapping(scaleFactor) {}
    bool IsValid(const ZValue1D& value) const;
};

// Picks row i of the colour map for the scaled value clamped to 0..1 (n rows
// split 0..1 into n bins, the last closed at 1); invalid values show row 0
// of the invalid colour map. An empty map shows nothing.
class ZSceneMapping1DSFColor final : public ZSceneMapping1D {
public:
    ZSceneMapping1DSFColor(RCPropertyRef<IColorProperty> target, const FltMatrix& colourMap,
                           const FltMatrix& invalidColourMap, float scaleFactor);
    void OnValue(ZValue1D* value) override;
    // The property written, so that a route to children can fill its composite.
    IColorProperty* GetTarget() const { return m_target.Get(); }

private:
    RCPropertyRef<IColorProperty> m_target;
    FltMatrix m_colourMap;
    FltMatrix m_invalidColourMap;
};

// The scaled value; invalid values leave the field as it was.
class ZSceneMapping1DSFFloat final : public ZSceneMapping1D {
public:
    ZSceneMapping1DSFFloat(RCPropertyRef<IFloatProperty> target, float scaleFactor);
    void OnValue(ZValue1D* value) override;
    IFloatProperty* GetTarget() const { return m_target.Get(); }

private:
    RCPropertyRef<IFloatProperty> m_target;
};

// The scaled value rounded half away from zero, within the range of int;
// invalid values leave the field as it was.
class ZSceneMapping1DSFInt32 final : public ZSceneMapping1D {
public:
    ZSceneMapping1DSFInt32(RCPropertyRef<IInt32Property> target, float scaleFactor);
    void OnValue(ZValue1D* value) override;

private:
    RCPropertyRef<IInt32Property> m_target;
};

// How a 3D or 6D value is shown.
enum class SceneValueClass : uint8_t { kNominal, kMeaningful, kInvalid };

// Nominal up to the nominal threshold, meaningful up to the meaningful one,
// invalid above it (or when the value is not a number). Pose is the derived
// mapping that reads and writes the pose (HasPose, SetPose), called without a
// virtual call for every value. The decoder's interface comes first, so that
// its call reaches OnValue without adjusting the object's address on the way.
template <class Value, class Pose>
class ZSceneMappingPose : public ZValueDecodingCallbackInterfaceOf<Value>, public ZSceneMapping {
public:
    void SetScaleFactor(float factor) override { m_scaleFactor = factor; }
    void SetMeaningfulThreshold(float threshold) override { m_meaningfulThreshold = threshold; }
    void SetNominalThreshold(float threshold) override { m_nominalThreshold = threshold; }
    void OnValue(Value* value) override
    {
        Show(value, [this](const Value& valid) { static_cast<Pose&>(*this).SetPose(valid); });
    }

protected:
    // hide: none for the freeze variants.
    ZSceneMappingPose(float scaleFactor, RCPropertyRef<IMaterialProperty> material,
                      RCPropertyRef<ISwitchProperty> hide);

    // What OnValue does, with setPose(value) writing the pose of a valid
    // value: a mapping made for a property whose type it knows passes a
    // direct call of it.
    template <class SetPose>
    void Show(Value* value, SetPose&& setPose)
    {
        if (value == nullptr) return;
        const SceneValueClass valueClass = Classify(*value);
        // Most values are valid, of the class shown, on a node shown: the
        // pose alone is written, as the last thing done, so that this path
        // calls nothing and keeps nothing across a call.
        if (((m_steadyClasses >> static_cast<int>(valueClass)) & 1) != 0) [[likely]] {
            setPose(*value);
            return;
        }
        ShowChange(*value, valueClass, setPose);
    }

private:
    SceneValueClass Classify(const Value& value) const
    {
        if (!Pose::HasPose(value)) return SceneValueClass::kInvalid;
        const float status = static_cast<float>(value.GetStatus());
        if (status <= m_nominalThreshold) [[likely]] return SceneValueClass::kNominal;
        if (status <= m_meaningfulThreshold) return SceneValueClass::kMeaningful;
        return SceneValueClass::kInvalid;
    }
    // The valid classes whose values change the pose alone: the node shows
    // the class's colours (or has no material) and is not hidden.
    void FindSteadyClasses()
    {
        m_steadyClasses = 0;
        if (m_switch && m_hidden) return;
        for (const SceneValueClass valid : {SceneValueClass::kNominal, SceneValueClass::kMeaningful}) {
            if (!m_material || m_shownClass == valid) m_steadyClasses |= 1u << static_cast<int>(valid);
        }
    }
    // Show's part for a value that changes more than the pose.
    template <class SetPose>
    [[gnu::noinline]] void ShowChange(Value& value, SceneValueClass valueClass, SetPose setPose)
    {
        if (valueClass == SceneValueClass::kInvalid) {
            if (!m_switch) {
                WriteColour(valueClass);   // freeze: red where it was last valid
            } else if (!m_hidden) {
                m_switch->SetChoice(-1);
                m_hidden = true;
            }
        } else {
            setPose(value);
            WriteColour(valueClass);
            if (m_switch && m_hidden) {
                m_switch->SetChoice(0);
                m_hidden = false;
            }
        }
        FindSteadyClasses();
    }
    // Shows the class's colours when the material shows another class's.
    void WriteColour(SceneValueClass valueClass)
    {
        if (m_material && m_shownClass != valueClass) ShowClassColour(valueClass);
    }
    void ShowClassColour(SceneValueClass valueClass);

    // Given back material first, then switch, after the derived poses.
    RCPropertyRef<ISwitchProperty> m_switch;
    RCPropertyRef<IMaterialProperty> m_material;
    // The class whose colours the material shows; none before the first value.
    std::optional<SceneValueClass> m_shownClass;
    bool m_hidden = true;
    // Bit c set: a value of class c changes the pose alone (FindSteadyClasses).
    unsigned m_steadyClasses = 0;
};

class ZSceneMapping3D : public ZSceneMappingPose<ZValue3D, ZSceneMapping3D> {
protected:
    ZSceneMapping3D(RCPropertyRef<ITranslationProperty> translation, float scaleFactor,
                    RCPropertyRef<IMaterialProperty> material, RCPropertyRef<ISwitchProperty> hide);

    // Writes the translation of a value already judged valid into the
    // property, which may be of a derived type called without a virtual call.
    template <class Translation>
    void WritePose(Translation& translation, const ZValue3D& value) const
    {
        const Vector& point = value.GetValue();
        const double scale = m_scaleFactor;
        translation.SetTranslation(static_cast<float>(point[0] * scale), static_cast<float>(point[1] * scale),
                                   static_cast<float>(point[2] * scale));
    }

private:
    friend class ZSceneMappingPose<ZValue3D, ZSceneMapping3D>;
    void SetPose(const ZValue3D& value)
    {
        if (m_translation) WritePose(*m_translation, value);
    }
    // True when every number the pose uses is one.
    static bool HasPose(const ZValue3D& value)
    {
        const Vector& point = value.GetValue();
        if (point.GetRows() < 3 || point.GetColumns() < 1) return false;
        // One test of the three, not three branches: a point is nearly always whole.
        // x and y are read as the one 16-byte pair that the decoder has just
        // written them as (and that the pose is read as): a load of y alone
        // from within that store is not forwarded on every processor, and
        // then waits for the store, on every value of every group.
        using Pair = double __attribute__((vector_size(16)));
        Pair xy;
        std::memcpy(&xy, point.GetElements(), sizeof xy);
        const auto xyMissing = xy != xy;
        const int missing = static_cast<int>(xyMissing[0] != 0) | static_cast<int>(xyMissing[1] != 0) |
                            static_cast<int>(std::isnan(point[2]));
        return missing == 0;
    }

    RCPropertyRef<ITranslationProperty> m_translation;
};

// Not final: a builder that knows its properties derives a direct form.
class ZSceneMapping3DFreeze : public ZSceneMapping3D {
public:
    ZSceneMapping3DFreeze(RCPropertyRef<ITranslationProperty> translation, float scaleFactor,
                          RCPropertyRef<IMaterialProperty> material);
};

class ZSceneMapping3DHide : public ZSceneMapping3D {
public:
    ZSceneMapping3DHide(RCPropertyRef<ITranslationProperty> translation, float scaleFactor,
                        RCPropertyRef<IMaterialProperty> material, RCPropertyRef<ISwitchProperty> hide);
};

class ZSceneMapping6D : public ZSceneMappingPose<ZValue6D, ZSceneMapping6D> {
protected:
    ZSceneMapping6D(RCPropertyRef<ITranslationProperty> translation, RCPropertyRef<IRotationProperty> rotation,
                    float scaleFactor, RCPropertyRef<IMaterialProperty> material, RCPropertyRef<ISwitchProperty> hide);

private:
    friend class ZSceneMappingPose<ZValue6D, ZSceneMapping6D>;
    // Writes translation and rotation of a value already judged valid.
    void SetPose(const ZValue6D& value);
    // True when every number the pose uses is one.
    static bool HasPose(const ZValue6D& value);

    RCPropertyRef<ITranslationProperty> m_translation;
    RCPropertyRef<IRotationProperty> m_rotation;
};

class ZSceneMapping6DFreeze final : public ZSceneMapping6D {
public:
    ZSceneMapping6DFreeze(RCPropertyRef<ITranslationProperty> translation, RCPropertyRef<IRotationProperty> rotation,
                          float scaleFactor, RCPropertyRef<IMaterialProperty> material);
};

class ZSceneMapping6DHide final : public ZSceneMapping6D {
public:
    ZSceneMapping6DHide(RCPropertyRef<ITranslationProperty> translation, RCPropertyRef<IRotationProperty> rotation,
                        float scaleFactor, RCPropertyRef<IMaterialProperty> material,
                        RCPropertyRef<ISwitchProperty> hide);
};

extern template class ZSceneMappingPose<ZValue3D, ZSceneMapping3D>;
extern template class ZSceneMappingPose<ZValue6D, ZSceneMapping6D>;
