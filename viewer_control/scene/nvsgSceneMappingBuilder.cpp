#include "viewer_control/scene/nvsgSceneMappingBuilder.h"

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/StateSet>
#include <osg/Switch>

#include "core/NoDestructor.h"
#include "viewer_control/SlabPool.h"
#include "viewer_control/ZSceneMapping.h"
#include "viewer_control/scene/NVSGSceneGraphBuilder.h"
#include "viewer_control/scene/SceneGraphPlatform.h"
#include "viewer_control/scene/nvsgProperties.h"

namespace sgp = SceneGraphPlatform;

namespace {

// The direct mappings' blocks.
SlabPool& nvsgSceneMappingBuilder_DirectTranslationPool()
{
    // Never destroyed: a mapping may be given back by a static object's end.
    static NoDestructor<SlabPool> pool(SlabPool::kAlignment);
    return *pool;
}

// A 3D mapping (Mapping: the freeze or the hide form) that moves its
// transform through the writer of the translation property it was made
// with: a value's way from the decoder into the matrix then takes one
// virtual call, the decoder's, and no look-up through the property. It
// behaves as Mapping in every other way. All it reads for a value lies in
// one cache line.
//
// Made from a pool of their own, one after another in memory, as the
// decoder calls them in the order they were made.
template <class Mapping>
class alignas(64) nvsgSceneMappingBuilder_DirectTranslation final : public Mapping {
public:
    static void* operator new(std::size_t size, std::align_val_t)
    {
        return nvsgSceneMappingBuilder_DirectTranslationPool().Allocate(size);
    }
    static void operator delete(void* block, std::size_t size, std::align_val_t) noexcept
    {
        nvsgSceneMappingBuilder_DirectTranslationPool().Free(block, size);
    }

    // The mapping keeps the property, and with it what the writer writes.
    template <class... Rest>
    nvsgSceneMappingBuilder_DirectTranslation(RCPropertyRef<nvsgTranslationProperty> translation,
                                              nvsgTranslationProperty::Writer writer, float scaleFactor, Rest&&... rest)
        : Mapping(RCPropertyRef<ITranslationProperty>(std::move(translation)), scaleFactor,
                  std::forward<Rest>(rest)...),
          m_writer(writer)
    {
    }
    void OnValue(ZValue3D* value) override
    {
        this->Show(value, [this](const ZValue3D& valid) { this->WritePose(m_writer, valid); });
    }

private:
    nvsgTranslationProperty::Writer m_writer;
};

// The 3D mapping of the form Mapping for the translation: a direct one when
// the transform keeps its trafo, as the scene-graph builder's do.
static_assert(sizeof(nvsgSceneMappingBuilder_DirectTranslation<ZSceneMapping3DHide>) == SlabPool::kAlignment);
static_assert(sizeof(nvsgSceneMappingBuilder_DirectTranslation<ZSceneMapping3DFreeze>) == SlabPool::kAlignment);
template <class Mapping, class... Rest>
std::unique_ptr<ZValueDecodingCallbackInterface> MakeTranslationMapping(
    RCPropertyRef<nvsgTranslationProperty> translation, float scaleFactor, Rest&&... rest)
{
    if (const auto writer = nvsgTranslationProperty::Writer::For(*translation)) {
        return std::make_unique<nvsgSceneMappingBuilder_DirectTranslation<Mapping>>(
            std::move(translation), *writer, scaleFactor, std::forward<Rest>(rest)...);
    }
    return std::make_unique<Mapping>(RCPropertyRef<ITranslationProperty>(std::move(translation)), scaleFactor,
                                     std::forward<Rest>(rest)...);
}

// The Material fields a 1D route can drive, and whether each is a colour.
enum class MaterialField { kNone, kAmbientIntensity, kDiffuseColor, kEmissiveColor, kShininess, kSpecularColor,
                           kTransparency };

MaterialField MaterialFieldNamed(const std::string& name)
{
    if (name == "ambientIntensity") return MaterialField::kAmbientIntensity;
    if (name == "diffuseColor") return MaterialField::kDiffuseColor;
    if (name == "emissiveColor") return MaterialField::kEmissiveColor;
    if (name == "shininess") return MaterialField::kShininess;
    if (name == "specularColor") return MaterialField::kSpecularColor;
    if (name == "transparency") return MaterialField::kTransparency;
    return MaterialField::kNone;
}

bool IsColourField(MaterialField field)
{
    return field == MaterialField::kDiffuseColor || field == MaterialField::kEmissiveColor ||
           field == MaterialField::kSpecularColor;
}

// The property for the field on the material, or none.
RCPropertyRef<RCProperty> MakeMaterialFieldProperty(MaterialField field, osg::Material* material)
{
    switch (field) {
        case MaterialField::kAmbientIntensity: return MakeRCProperty<nvsgAmbientIntensityFloatProperty>(material);
        case MaterialField::kDiffuseColor: return MakeRCProperty<nvsgDiffuseColorProperty>(material);
        case MaterialField::kEmissiveColor: return MakeRCProperty<nvsgEmissiveColorProperty>(material);
        case MaterialField::kShininess: return MakeRCProperty<nvsgShininessFloatProperty>(material);
        case MaterialField::kSpecularColor: return MakeRCProperty<nvsgSpecularColorProperty>(material);
        case MaterialField::kTransparency: return MakeRCProperty<nvsgTransparencyFloatProperty>(material);
        case MaterialField::kNone: break;
    }
    return {};
}

// The same handle as one of the kind the caller knows the property to be.
template <class Kind>
RCPropertyRef<Kind> AsPropertyOfKind(RCPropertyRef<RCProperty> property)
{
    return RCPropertyRef<Kind>(static_cast<Kind*>(property.Release()));
}

// The mapping for the field over a property of the matching kind.
std::unique_ptr<ZValueDecodingCallbackInterface> MakeMaterialFieldMapping(MaterialField field,
                                                                          RCPropertyRef<RCProperty> property,
                                                                          const SceneMappingRequest& request)
{
    const float scale = static_cast<float>(request.scale);
    if (IsColourField(field)) {
        return std::make_unique<ZSceneMapping1DSFColor>(AsPropertyOfKind<IColorProperty>(std::move(property)),
                                                        request.colourMap, request.invalidColourMap, scale);
    }
    return std::make_unique<ZSceneMapping1DSFFloat>(AsPropertyOfKind<IFloatProperty>(std::move(property)), scale);
}

// Adds the field's property on one more Material to a route's composite.
class nvsgSceneMappingBuilder_MaterialPropertyVisitor final : public PropertyVisitor {
public:
    nvsgSceneMappingBuilder_MaterialPropertyVisitor(const SceneMappingRequest& request, osg::Material* material)
        : m_request(request), m_material(material)
    {
    }

    void Visit(CompositionHelperBase* composite) override
    {
        if (composite == nullptr || m_material == nullptr || !m_request.mapping ||
            m_request.channelType != kChannel1D) {
            return;
        }
        RCPropertyRef<RCProperty> property =
            MakeMaterialFieldProperty(MaterialFieldNamed(m_request.targetField), m_material);
        // The composite was made for this field: it is of the property's kind
        // and takes the reference over.
        if (property) composite->Add(property.Release());
    }

private:
    const SceneMappingRequest& m_request;
    osg::Material* m_material;   // the visited Material; the scene holds it
};

// The composite under a route-to-children mapping made here, or null.
Property* CompositeOf(ZValueDecodingCallbackInterface* mapping)
{
    if (auto* colour = dynamic_cast<ZSceneMapping1DSFColor*>(mapping)) return colour->GetTarget();
    if (auto* number = dynamic_cast<ZSceneMapping1DSFFloat*>(mapping)) return number->GetTarget();
    return nullptr;
}

}  // namespace

ISceneMappingBuilder::~ISceneMappingBuilder() = default;

bool nvsgSceneMappingBuilder::BuildSwitchMapping(SceneMappingRequest* request, ISGBuilder* builder)
{
    if (request == nullptr) return false;
    SGBuilderState* state = builder != nullptr ? builder->GetTopState() : nullptr;
    auto* node = state != nullptr ? dynamic_cast<osg::Switch*>(state->node.get()) : nullptr;
    if (node == nullptr || request->channelType != kChannel1D || request->targetField != "whichChoice") return true;
    request->mapping = std::make_unique<ZSceneMapping1DSFInt32>(MakeRCProperty<nvsgSwitchInt32Property>(node),
                                                                static_cast<float>(request->scale));
    return true;
}

bool nvsgSceneMappingBuilder::BuildMaterialMapping(SceneMappingRequest* request, ISGBuilder* builder)
{
    if (request == nullptr) return false;
    SGBuilderState* state = builder != nullptr ? builder->GetTopState() : nullptr;
    if (state == nullptr || !state->material || request->channelType != kChannel1D) return true;
    const MaterialField field = MaterialFieldNamed(request->targetField);
    if (field == MaterialField::kNone) return true;
    if (!request->toChildren) {
        request->mapping = MakeMaterialFieldMapping(field, MakeMaterialFieldProperty(field, state->material.get()),
                                                    *request);
        return true;
    }
    // One channel drives the field of every Material below the named node,
    // in the order they are visited, through one composite.
    if (!request->mapping) {
        RCPropertyRef<RCProperty> composite;
        if (IsColourField(field)) {
            composite = MakeRCProperty<CompositeColorProperty>();
        } else {
            composite = MakeRCProperty<CompositeFloatProperty>();
        }
        request->mapping = MakeMaterialFieldMapping(field, std::move(composite), *request);
    }
    if (Property* composite = CompositeOf(request->mapping.get())) {
        nvsgSceneMappingBuilder_MaterialPropertyVisitor visitor(*request, state->material.get());
        composite->Accept(&visitor);
    }
    return true;
}

bool nvsgSceneMappingBuilder::BuildTransformMapping(SceneMappingRequest* request, ISGBuilder* builder)
{
    if (request == nullptr) return false;
    SGBuilderState* state = builder != nullptr ? builder->GetTopState() : nullptr;
    osg::ref_ptr<osg::MatrixTransform> transform =
        state != nullptr ? dynamic_cast<osg::MatrixTransform*>(state->node.get()) : nullptr;
    if (!transform) return false;
    // The switch takes the Transform's place, so that "hide" can hide it.
    osg::ref_ptr<osg::Switch> wrapper = sgp::CreateSwitch();
    sgp::AddChild(*wrapper, transform.get());
    sgp::SetActive(*wrapper);
    state->node = wrapper;
    if (request->channelType != kChannel3D && request->channelType != kChannel6D) return false;

    // A material of its own colours the sub-tree, and highlighting reaches it.
    osg::ref_ptr<osg::StateSet> stateSet = sgp::CreateStateSet();
    osg::ref_ptr<osg::Material> material = sgp::CreateMaterial();
    sgp::AddMaterial(*stateSet, material.get());
    RCPropertyRef<IMaterialProperty> materialProperty = MakeRCProperty<nvsgMaterialProperty>(material.get());
    if (MaterialPropertyList* list = builder->GetPropertyList()) list->push_back(materialProperty.Share());
    const float scale = static_cast<float>(request->scale);
    RCPropertyRef<nvsgTranslationProperty> translation = MakeRCProperty<nvsgTranslationProperty>(transform.get());
    RCPropertyRef<ISwitchProperty> hide;
    if (request->hideInvalids) hide = MakeRCProperty<nvsgSwitchProperty>(wrapper.get());
    if (request->channelType == kChannel3D) {
        if (hide) {
            request->mapping = MakeTranslationMapping<ZSceneMapping3DHide>(std::move(translation), scale,
                                                                           std::move(materialProperty), std::move(hide));
        } else {
            request->mapping = MakeTranslationMapping<ZSceneMapping3DFreeze>(std::move(translation), scale,
                                                                             std::move(materialProperty));
        }
    } else {
        RCPropertyRef<IRotationProperty> rotation = MakeRCProperty<nvsgRotationProperty>(transform.get());
        if (hide) {
            request->mapping = std::make_unique<ZSceneMapping6DHide>(std::move(translation), std::move(rotation), scale,
                                                                     std::move(materialProperty), std::move(hide));
        } else {
            request->mapping = std::make_unique<ZSceneMapping6DFreeze>(std::move(translation), std::move(rotation),
                                                                       scale, std::move(materialProperty));
        }
    }
    state->inherited = stateSet;
    return true;
}
