/*
 * Wraps OpenSceneGraph in small functions that create nodes, state and geometry and change them in
 * place. Transforms made here are TrafoTransform nodes from a pool of their own, which remember
 * the parts their matrix was composed from; the free trafo functions look for such a node and fall
 * back to the bare matrix for others. A material's opacity is held in the alpha of its colours, so
 * the colour setters read it back before they write. Face sets become one triangle list, and
 * GenerateNormals can then smooth them.
 */
#include "viewer_control/scene/SceneGraphPlatform.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <osg/BlendFunc>
#include <osg/CullFace>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LightModel>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/StateSet>
#include <osg/Switch>
#include <osg/TriangleIndexFunctor>

#include "core/NoDestructor.h"
#include "viewer_control/SlabPool.h"

namespace SceneGraphPlatform {

namespace {

osg::Vec4 WithAlpha(const Color3& color, float alpha)
{
    return osg::Vec4(color[0], color[1], color[2], alpha);
}

// The front diffuse alpha stands for the whole material, since SetOpacity writes the same alpha to
// both faces and all colours.
float OpacityOf(const osg::Material& material)
{
    return material.getDiffuse(osg::Material::FRONT).a();
}

osg::ref_ptr<osg::Vec3Array> ToVec3Array(const std::vector<Float3>& values)
{
    osg::ref_ptr<osg::Vec3Array> array = new osg::Vec3Array;
    array->reserve(values.size());
    for (const Float3& v : values) array->push_back(osg::Vec3(v[0], v[1], v[2]));
    return array;
}

// The mode alone decides how the indices are grouped, in threes for triangles or fours for quads.
// Normals are bound per vertex, so there must be one for each vertex.
osg::ref_ptr<osg::Geometry> CreateIndependentPrimitives(const TessellatedPrimitive& primitive, GLenum mode)
{
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setVertexArray(ToVec3Array(primitive.vertices));
    geometry->setNormalArray(ToVec3Array(primitive.normals), osg::Array::BIND_PER_VERTEX);
    geometry->addPrimitiveSet(new osg::DrawElementsUInt(mode, primitive.indices.begin(), primitive.indices.end()));
    return geometry;
}

}  // namespace

osg::ref_ptr<osg::Group> CreateGroup()
{
    return new osg::Group;
}

osg::ref_ptr<osg::Switch> CreateSwitch()
{
    return new osg::Switch;
}

osg::ref_ptr<osg::MatrixTransform> CreateTransform()
{
    // Callers get the base type; FindTrafoTransform recovers the real one when the parts are
    // needed.
    return new TrafoTransform;
}

osg::ref_ptr<osg::Geode> CreateGeoNode()
{
    return new osg::Geode;
}

void AddChild(osg::Group& parent, osg::Node* child)
{
    if (child != nullptr) parent.addChild(child);
}

void SetActive(osg::Switch& node)
{
    node.setAllChildrenOn();
}

void SetActive(osg::Switch& node, int index)
{
    // The switch would grow its list of flags to any index it is given.
    if (index < 0 || static_cast<unsigned>(index) >= node.getNumChildren()) {
        // With two children, index 2 or -1 ends here and hides both.
        node.setAllChildrenOff();
        return;
    }
    node.setSingleChildOn(static_cast<unsigned>(index));
}

void SetInactive(osg::Switch& node)
{
    node.setAllChildrenOff();
}

namespace {

SlabPool& TrafoTransformPool()
{
    // Never destroyed: a transform may be given back by a static object's end.
    static NoDestructor<SlabPool> pool(sizeof(TrafoTransform));
    return *pool;
}

}  // namespace

// The class is aligned beyond what plain new promises, so new-expressions pick this aligned form.
// It is also final, so the size is that of the pool's blocks.
void* TrafoTransform::operator new(std::size_t size, std::align_val_t)
{
    return TrafoTransformPool().Allocate(size);
}

void TrafoTransform::operator delete(void* block, std::size_t size, std::align_val_t) noexcept
{
    // The block must go back to the pool that Allocate took it from, which this pairing ensures.
    TrafoTransformPool().Free(block, size);
}

TrafoTransform::TrafoTransform()
{
    // Goes through SetTrafo so that matrix, offset and flag agree from the start.
    SetTrafo(Trafo{});
}

TrafoTransform::~TrafoTransform() = default;

Trafo TrafoTransform::GetTrafo() const
{
    // The copy's own translation may be out of date, as SetTranslation does not touch m_trafo.
    // After SetTrafo with (1, 2, 3) and SetTranslation with (4, 5, 6), m_trafo still says (1, 2,
    // 3), so the next line puts in the current one.
    Trafo trafo = m_trafo;
    trafo.translation = m_noCentreOffset ? Trafo::Vector3{_matrix(3, 0), _matrix(3, 1), _matrix(3, 2)} : m_translation;
    return trafo;
}

void TrafoTransform::SetTrafo(const Trafo& trafo)
{
    // Also fills m_centreOffset, which the flag below is worked out from.
    const Trafo::Matrix4 m = trafo.GetMatrix(&m_centreOffset);
    m_trafo = trafo;
    m_translation = trafo.translation;
    // An exact comparison in which -0.0 equals 0.0. SetTranslation and GetTrafo both rely on this
    // flag to know where the translation is kept.
    m_noCentreOffset = m_centreOffset == Trafo::Vector3{0.0, 0.0, 0.0};
    // Marks the inverse and the bound as stale as well, so the direct writes to row 3 below need
    // no marking of their own.
    setMatrix(osg::Matrixd(m.data()));
    // For example, -0.0 + 0.0 gives +0.0, so GetTrafo would return another number than was set.
    if (m_noCentreOffset) {
        // Row 3 keeps the translation: the very numbers, as a sum with a
        // zero offset may have given another sign of zero.
        _matrix(3, 0) = trafo.translation[0];
        _matrix(3, 1) = trafo.translation[1];
        _matrix(3, 2) = trafo.translation[2];
    }
}

void SetTrafo(osg::MatrixTransform& node, const Trafo& trafo)
{
    if (TrafoTransform* record = FindTrafoTransform(node)) {
        record->SetTrafo(trafo);
        return;
    }
    node.setMatrix(osg::Matrixd(trafo.GetMatrix().data()));
}

void SetTrafoTranslation(osg::MatrixTransform& node, const Trafo::Vector3& translation)
{
    if (TrafoTransform* record = FindTrafoTransform(node)) {
        record->SetTranslation(translation);
        return;
    }
    // A plain transform has no parts to keep, so its whole matrix is replaced; a rotation or scale
    // it held is lost.
    Trafo trafo;
    trafo.translation = translation;
    SetTrafo(node, trafo);
}

TrafoTransform* FindTrafoTransform(osg::MatrixTransform& node)
{
    // The type itself is the mark: a clone or a transform from elsewhere fails the cast and gives
    // null.
    return dynamic_cast<TrafoTransform*>(&node);
}

Trafo GetTrafo(const osg::MatrixTransform& node)
{
    const auto* record = dynamic_cast<const TrafoTransform*>(&node);
    return record != nullptr ? record->GetTrafo() : Trafo{};
}

void AddGeometry(osg::Geode& node, osg::Geometry* drawable, osg::StateSet* stateSet)
{
    if (drawable == nullptr) return;
    // With a null state set the drawable keeps the one it already has.
    if (stateSet != nullptr) drawable->setStateSet(stateSet);
    node.addDrawable(drawable);
}

void GetBoundingSphere(const osg::Node& node, std::array<float, 3>& centre, float& radius)
{
    // OpenSceneGraph computes bounds on demand, so a move that marked the bound as stale shows up
    // here.
    const osg::BoundingSphere& bound = node.getBound();
    // An empty node's bound has a negative radius, which callers must not see.
    if (!bound.valid()) {
        centre = {0.0f, 0.0f, 0.0f};
        radius = 0.0f;
        return;
    }
    centre = {bound.center().x(), bound.center().y(), bound.center().z()};
    radius = bound.radius();
}

osg::ref_ptr<osg::StateSet> CreateStateSet()
{
    return new osg::StateSet;
}

osg::ref_ptr<osg::Material> CreateMaterial()
{
    return new osg::Material;
}

void AddMaterial(osg::StateSet& stateSet, osg::Material* material)
{
    if (material != nullptr) stateSet.setAttributeAndModes(material, osg::StateAttribute::ON);
}

void AddFaceAttribute(osg::StateSet& stateSet, bool twoSidedLighting, bool cullFront, bool cullBack)
{
    osg::ref_ptr<osg::LightModel> lightModel = new osg::LightModel;
    lightModel->setTwoSided(twoSidedLighting);
    stateSet.setAttributeAndModes(lightModel.get(), osg::StateAttribute::ON);
    if (!cullFront && !cullBack) {
        // Set to OFF rather than left out, so that culling turned on higher up in the scene is not
        // inherited.
        stateSet.setMode(GL_CULL_FACE, osg::StateAttribute::OFF);
        return;
    }
    // With both flags set, no polygon is drawn at all.
    const osg::CullFace::Mode mode = cullFront && cullBack ? osg::CullFace::FRONT_AND_BACK
                                     : cullFront           ? osg::CullFace::FRONT
                                                           : osg::CullFace::BACK;
    stateSet.setAttributeAndModes(new osg::CullFace(mode), osg::StateAttribute::ON);
}

void AddBlendAttribute(osg::StateSet& stateSet)
{
    stateSet.setAttributeAndModes(new osg::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA), osg::StateAttribute::ON);
    // This bin is drawn sorted by depth, far to near, because blending mixes with what is already
    // in the framebuffer.
    stateSet.setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
}

void SetDiffuseColor(osg::Material& material, const Color3& color)
{
    // The opacity has to be read before the write, which replaces all four components. At opacity
    // 0.25, setting red stores (1, 0, 0, 0.25).
    material.setDiffuse(osg::Material::FRONT_AND_BACK, WithAlpha(color, OpacityOf(material)));
}

void SetAmbientColor(osg::Material& material, const Color3& color)
{
    material.setAmbient(osg::Material::FRONT_AND_BACK, WithAlpha(color, OpacityOf(material)));
}

void SetSpecularColor(osg::Material& material, const Color3& color)
{
    material.setSpecular(osg::Material::FRONT_AND_BACK, WithAlpha(color, OpacityOf(material)));
}

void SetEmissiveColor(osg::Material& material, const Color3& color)
{
    material.setEmission(osg::Material::FRONT_AND_BACK, WithAlpha(color, OpacityOf(material)));
}

Color3 GetDiffuseColor(const osg::Material& material)
{
    // Reading the front is enough, as SetDiffuseColor gives both faces the same colour.
    const osg::Vec4& diffuse = material.getDiffuse(osg::Material::FRONT);
    return {diffuse.r(), diffuse.g(), diffuse.b()};
}

void SetSpecularExponent(osg::Material& material, float exponent)
{
    material.setShininess(osg::Material::FRONT_AND_BACK, exponent);
}

void SetOpacity(osg::Material& material, float opacity)
{
    // Changes only the alpha of the colours, and this is the value OpacityOf finds later.
    material.setAlpha(osg::Material::FRONT_AND_BACK, opacity);
}

osg::ref_ptr<osg::Geometry> CreateTriangles(const TessellatedPrimitive& primitive)
{
    return CreateIndependentPrimitives(primitive, GL_TRIANGLES);
}

osg::ref_ptr<osg::Geometry> CreateQuads(const TessellatedPrimitive& primitive)
{
    return CreateIndependentPrimitives(primitive, GL_QUADS);
}

osg::ref_ptr<osg::Geometry> CreateTriFans(const std::vector<Float3>& points, const std::vector<Float3>& normals,
                                          const std::vector<Float3>& colours,
                                          const std::vector<std::vector<uint32_t>>& fans)
{
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setVertexArray(ToVec3Array(points));
    if (!normals.empty()) geometry->setNormalArray(ToVec3Array(normals), osg::Array::BIND_PER_VERTEX);
    if (!colours.empty()) {
        osg::ref_ptr<osg::Vec4Array> colourArray = new osg::Vec4Array;
        colourArray->reserve(colours.size());
        for (const Float3& c : colours) colourArray->push_back(osg::Vec4(c[0], c[1], c[2], 1.0f));
        geometry->setColorArray(colourArray.get(), osg::Array::BIND_PER_VERTEX);
    }
    // Every fan's triangles (v0, vi, vi+1) in one list: a face set is one
    // primitive set however many polygons it has, since the steps after the
    // build (bounds, normals, drawing, release) pass over every set.
    size_t triangles = 0;
    // A fan of n indices gives n - 2 triangles, so 5 give 3. The size is tested first because the
    // subtraction is unsigned and would wrap for 0 or 1.
    for (const std::vector<uint32_t>& fan : fans) triangles += fan.size() >= 3 ? fan.size() - 2 : 0;
    // The geometry then has its points but no primitive set, so it draws nothing.
    if (triangles == 0) return geometry;
    osg::ref_ptr<osg::DrawElementsUInt> elements = new osg::DrawElementsUInt(GL_TRIANGLES);
    elements->reserve(3 * triangles);
    for (const std::vector<uint32_t>& fan : fans) {
        // Written as i + 1 < size so that an empty fan is passed over without a subtraction. The
        // fan 4, 7, 9, 2 gives (4, 7, 9) and (4, 9, 2).
        for (size_t i = 1; i + 1 < fan.size(); ++i) {
            elements->push_back(fan[0]);
            elements->push_back(fan[i]);
            elements->push_back(fan[i + 1]);
        }
    }
    geometry->addPrimitiveSet(elements.get());
    return geometry;
}

namespace {
// Adds each triangle's face normal, as long as twice its area, to the sum of
// the place of each of its corners.
struct AccumulateFaceNormals {
    const osg::Vec3Array* vertices = nullptr;
    const std::vector<uint32_t>* placeOf = nullptr;
    std::vector<osg::Vec3>* sums = nullptr;

    void operator()(unsigned a, unsigned b, unsigned c) const
    {
        const size_t count = vertices->size();
        // Skips a triangle that points outside the vertices, as its corners also index placeOf.
        if (a >= count || b >= count || c >= count) return;
        const osg::Vec3& v1 = (*vertices)[a];
        // The operator is osg's cross product. Left at its full length, it lets large faces weigh
        // more in the sum, and a triangle without area adds nothing.
        const osg::Vec3 normal = ((*vertices)[b] - v1) ^ ((*vertices)[c] - v1);
        (*sums)[(*placeOf)[a]] += normal;
        (*sums)[(*placeOf)[b]] += normal;
        (*sums)[(*placeOf)[c]] += normal;
    }
};
}  // namespace

void GenerateNormals(osg::Geometry& geometry)
{
    auto* vertices = dynamic_cast<osg::Vec3Array*>(geometry.getVertexArray());
    // Geometry whose points are not a Vec3Array is left as it was, and so is an empty one. Past
    // this line count is at least 1, which the sizes below rely on.
    if (vertices == nullptr || vertices->empty()) return;
    // Points at the same place share one normal, the sum of the face normals
    // around any of them made unit length: the normals OpenSceneGraph's
    // smoothing gives. The places are found by one sort of the points, which
    // keeps a face set of 100,000 polygons to a fraction of a second.
    const size_t count = vertices->size();
    // Each point carries its original index, since sorting moves it away from its position in the
    // vertex array.
    std::vector<std::pair<osg::Vec3, uint32_t>> sorted(count);
    for (size_t i = 0; i < count; ++i) sorted[i] = {(*vertices)[i], static_cast<uint32_t>(i)};
    // The index breaks ties between equal points, which gives one definite order.
    std::sort(sorted.begin(), sorted.end(), [](const auto& left, const auto& right) {
        return left.first < right.first || (!(right.first < left.first) && left.second < right.second);
    });
    std::vector<uint32_t> placeOf(count);
    uint32_t places = 0;
    for (size_t i = 0; i < count; ++i) {
        // A new place begins only where the position really grows. Points (0,0,0), (1,0,0),
        // (0,0,0) sort as 0, 2, 1 and give placeOf 0, 1, 0.
        if (i > 0 && sorted[i - 1].first < sorted[i].first) ++places;
        placeOf[sorted[i].second] = places;
    }
    // places is the last number given out, so the count of places is one more.
    std::vector<osg::Vec3> sums(static_cast<size_t>(places) + 1, osg::Vec3(0.0f, 0.0f, 0.0f));
    osg::TriangleIndexFunctor<AccumulateFaceNormals> accumulate;
    accumulate.vertices = vertices;
    accumulate.placeOf = &placeOf;
    accumulate.sums = &sums;
    // The functor breaks quads, strips and fans into triangles, so every polygon mode contributes
    // to the sums.
    geometry.accept(accumulate);
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array(count);
    for (size_t i = 0; i < count; ++i) {
        osg::Vec3 normal = sums[placeOf[i]];
        // A zero sum stays zero, as normalize does not divide by a zero length; a point that no
        // triangle uses therefore gets a zero normal.
        normal.normalize();
        (*normals)[i] = normal;
    }
    geometry.setNormalArray(normals.get(), osg::Array::BIND_PER_VERTEX);
}

}  // namespace SceneGraphPlatform
