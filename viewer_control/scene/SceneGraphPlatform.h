#pragma once
// The scene-graph layer the viewer draws through, over OpenSceneGraph: the
// calls the scene-graph object, the builder and the properties make (groups,
// switches, transforms with a centre and a rotation quaternion, geometry
// nodes with their state sets, materials for both faces, two-sided lighting,
// blending, vertex colours, triangles, quads and triangle fans). Objects are
// held through counted handles (osg::ref_ptr): an object lives while a handle
// holds it. Only this folder includes this header; other folders see the
// scene through ISceneGraphImplementor.h and the property interfaces.
//
//   osg::ref_ptr<osg::Switch> wrapper = SceneGraphPlatform::CreateSwitch();
//   SceneGraphPlatform::AddChild(*wrapper, node.get());
//   SceneGraphPlatform::SetActive(*wrapper, 0);   // shows the node
//
// The scene is touched on the GUI thread only, so nothing here locks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include <osg/MatrixTransform>
#include <osg/ref_ptr>

#include "viewer_control/PrimitiveTessellation.h"
#include "viewer_control/Trafo.h"

namespace osg {
class Geode;
class Geometry;
class Group;
class Material;
class Node;
class StateSet;
class Switch;
}  // namespace osg

namespace SceneGraphPlatform {

using Color3 = std::array<float, 3>;

// A transform that keeps its Trafo beside its matrix, so that a mapping can
// change one part of it; CreateTransform makes these. The parts live in the
// node itself: a point moved many times a second reaches them with its
// matrix, not through a record of their own. Copying the node (osg's clone)
// gives a plain transform with the matrix alone.
//
// Aligned to a cache line, so that the flags a new translation reads share
// one with the matrix's "inverse stale" flag it writes. Transforms are made
// from a pool of their own, one after another in memory, so that a channel
// group moving hundreds of them runs through memory at an even stride.
class alignas(64) TrafoTransform final : public osg::MatrixTransform {
public:
    static void* operator new(std::size_t size, std::align_val_t);
    static void operator delete(void* block, std::size_t size, std::align_val_t) noexcept;

    TrafoTransform();
    Trafo GetTrafo() const;
    void SetTrafo(const Trafo& trafo);
    // SetTrafo with the trafo's translation alone replaced: the rest of the
    // matrix is not composed again. Inline, as the property that moves a
    // point calls it for every value.
    void SetTranslation(const Trafo::Vector3& translation)
    {
        // Every number is read into a local before anything is written: the
        // stores then need no check that they overlap the reads.
        const double x = translation[0];
        const double y = translation[1];
        const double z = translation[2];
        if (m_noCentreOffset) [[likely]] {
            // Row 3 is the translation itself, which it then also keeps.
            _matrix(3, 0) = x;
            _matrix(3, 1) = y;
            _matrix(3, 2) = z;
        } else {
            const double offsetX = m_centreOffset[0];
            const double offsetY = m_centreOffset[1];
            const double offsetZ = m_centreOffset[2];
            m_translation = {x, y, z};
            _matrix(3, 0) = x + offsetX;
            _matrix(3, 1) = y + offsetY;
            _matrix(3, 2) = z + offsetZ;
        }
        // What setMatrix does with the whole matrix, for row 3 alone; the
        // bound is marked stale only when it was computed, as osg does.
        _inverseDirty = true;
        if (_boundingSphereComputed) dirtyBound();
    }

protected:
    ~TrafoTransform() override;

private:
    // True when the centre offset is zero: row 3 of the matrix holds the
    // translation, and m_translation is not kept.
    bool m_noCentreOffset = true;
    Trafo::Vector3 m_centreOffset{};   // row 3 of the matrix less the translation
    Trafo::Vector3 m_translation{};
    Trafo m_trafo;                     // its translation is m_translation, or row 3
};

// Scene and nodes.
osg::ref_ptr<osg::Group> CreateGroup();
osg::ref_ptr<osg::Switch> CreateSwitch();
// A transform with its Trafo (TrafoTransform), holding the identity.
osg::ref_ptr<osg::MatrixTransform> CreateTransform();
osg::ref_ptr<osg::Geode> CreateGeoNode();
// Appends; children are drawn in the order added. Nothing for a null child.
void AddChild(osg::Group& parent, osg::Node* child);
// All children shown.
void SetActive(osg::Switch& node);
// Only that child shown; a negative index, or one at or beyond the number of
// children, shows none (a choice is never a length to allocate).
void SetActive(osg::Switch& node, int index);
// No child shown.
void SetInactive(osg::Switch& node);
// A transform not made by CreateTransform gets the matrix alone.
void SetTrafo(osg::MatrixTransform& node, const Trafo& trafo);
// SetTrafo with the transform's trafo, its translation replaced: the rest of
// the matrix is not composed again (a point moved many times a second). A
// transform not made by CreateTransform counts as the identity.
void SetTrafoTranslation(osg::MatrixTransform& node, const Trafo::Vector3& translation);
// The transform as made by CreateTransform; null for one made elsewhere.
TrafoTransform* FindTrafoTransform(osg::MatrixTransform& node);
// The identity for a transform not made by CreateTransform.
Trafo GetTrafo(const osg::MatrixTransform& node);
// Adds the drawable with its state set (may be null: drawn as the parents say).
void AddGeometry(osg::Geode& node, osg::Geometry* drawable, osg::StateSet* stateSet);
// Centre and radius; radius 0 and centre 0 for an empty node.
void GetBoundingSphere(const osg::Node& node, std::array<float, 3>& centre, float& radius);

// Appearance.
osg::ref_ptr<osg::StateSet> CreateStateSet();
// A material with the scene graph's defaults.
osg::ref_ptr<osg::Material> CreateMaterial();
void AddMaterial(osg::StateSet& stateSet, osg::Material* material);
// Lighting of both sides when twoSidedLighting; culling of front and back faces as given.
void AddFaceAttribute(osg::StateSet& stateSet, bool twoSidedLighting, bool cullFront, bool cullBack);
// Blends by source alpha and draws after the opaque parts.
void AddBlendAttribute(osg::StateSet& stateSet);
// Each sets the colour of front and back faces; the opacity stays.
void SetDiffuseColor(osg::Material& material, const Color3& color);
void SetAmbientColor(osg::Material& material, const Color3& color);
void SetSpecularColor(osg::Material& material, const Color3& color);
void SetEmissiveColor(osg::Material& material, const Color3& color);
Color3 GetDiffuseColor(const osg::Material& material);
void SetSpecularExponent(osg::Material& material, float exponent);
// 0 transparent .. 1 opaque, both faces, all colours.
void SetOpacity(osg::Material& material, float opacity);

// Geometry. Independent triangles or quads with their own vertices, normals
// and indices, as the tessellation made them.
osg::ref_ptr<osg::Geometry> CreateTriangles(const TessellatedPrimitive& primitive);
osg::ref_ptr<osg::Geometry> CreateQuads(const TessellatedPrimitive& primitive);
// The triangles of one fan per index list over the points, (v0, vi, vi+1)
// for each fan, drawn together as one list of triangles (none for fans of
// fewer than three indices); normals and colours, when not empty, hold one
// entry per point. Fans are taken as given: the caller has checked every
// index against the points.
osg::ref_ptr<osg::Geometry> CreateTriFans(const std::vector<Float3>& points, const std::vector<Float3>& normals,
                                          const std::vector<Float3>& colours,
                                          const std::vector<std::vector<uint32_t>>& fans);
// Smooth normals from the faces, for geometry that came without them: one per
// point, the unit sum of the face normals (each as long as twice its face's
// area) around every point at the same place.
void GenerateNormals(osg::Geometry& geometry);

}  // namespace SceneGraphPlatform
