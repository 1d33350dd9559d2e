#pragma once
// The scene-graph builder: walks the record tree of the VRML97 reader once,
// as its visitor, and builds the displayed scene from the drawing library's
// nodes (groups, switches, transforms, geometry nodes with state sets and
// materials, triangles, quads and triangle fans). While it walks, it asks the
// scene-mapping builder to attach the description's routes to the nodes they
// name, and it fills the scene graph's visibility list (a named switch above
// every node it attaches, through which the control hides nodes by name) and
// property list (a material property per Material, for highlighting).
//
// VRML lengths are metres and the scene is built in millimetres: points,
// centres, translations and the sizes of the primitive shapes are multiplied
// by 1000. A record under a parent its type does not allow is skipped with
// its sub-tree; geometry that cannot be built is skipped; nothing is reported.
//
// Scenes come from files and peers, and a few bytes of text can ask for a
// great deal: every USE copy of a Sphere is tessellated anew (some 180 KB).
// So the builder counts what it makes (the geometry's arrays and an estimate
// for every node and property) against a budget, and a scene that would take
// more is not built at all (Build gives false, and the reader reports that
// the scene was beyond the budget). Before it makes anything it weighs the
// record tree as it would build it: every record and shape is known by its
// fields alone, a face set by the sizes of its layout, counted from its
// lists. A scene whose weight is beyond the budget is refused at once,
// before any memory is spent.
// Running out of memory on the way fails the build as well: no exception
// leaves Build.
//
//   NVSGSceneGraphBuilder builder;
//   if (builder.Build(&root, &mappings, &graph.GetVisibilityList(), &graph.GetPropertyList()))
//       builder.HandOverScene(graph);
//
// GUI thread only; the drawing library's types appear only in this folder.

#include <array>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <osg/ref_ptr>

#include "viewer_control/ISceneGraphImplementor.h"
#include "viewer_control/PrimitiveTessellation.h"
#include "viewer_control/VRMLNode.h"

namespace osg {
class Geometry;
class Group;
class Material;
class Node;
class StateSet;
}  // namespace osg

class ISceneMappingBuilder;
class NVSGSceneGraph;

// The bytes a scene may make unless the host sets another budget: a few
// thousand spheres, far beyond the measuring scenes.
inline constexpr size_t kDefaultSceneBuildBudget = size_t{512} << 20;

// The state kinds of the builder, one per record type it visits (and none
// for the top), in the numbering the allowed-parent table uses.
enum SGBuilderStateType : int {
    kSGStateNone = 0,
    kSGStateSwitch = 1,
    kSGStateGroup = 2,
    kSGStateTransform = 3,
    kSGStateAppearance = 4,
    kSGStateBox = 5,
    kSGStateIndexedFaceSet = 6,
    kSGStateIndexedLineSet = 7,
    kSGStateShape = 8,
    kSGStateColor = 9,
    kSGStateCone = 10,
    kSGStateCoordinate = 11,
    kSGStateCylinder = 12,
    kSGStateMaterial = 13,
    kSGStateNormal = 14,
    kSGStateSphere = 15,
};

// True when a state of that type may sit under a parent of that type.
bool IsAllowedUnder(int type, int parentType);

// One per record on the path from the root to the record being visited.
struct SGBuilderState {
    int type = kSGStateNone;
    int parentType = kSGStateNone;
    SGBuilderState* parent = nullptr;    // the state below on the stack
    std::vector<std::string> names;      // the DEF names of the records visited in this state
    osg::ref_ptr<osg::StateSet> inherited;   // drawn with by geometry without an appearance
    osg::ref_ptr<osg::Node> node;        // Group, Switch, Transform or the Shape's geometry node
    osg::ref_ptr<osg::Material> material;
    osg::ref_ptr<osg::StateSet> stateSet;    // an Appearance's, or its Shape's appearance
    osg::ref_ptr<osg::Geometry> drawable;    // a Shape's geometry
    std::vector<Float3> points, normals, colours;   // an IndexedFaceSet's arrays

    SGBuilderState();
    ~SGBuilderState();
};

// Why the last build gave no scene.
enum class SceneBuildRefusal { kNone, kNoRoot, kBudget, kMemory };

// The bytes a build of the record tree under root counts. Makes nothing; the
// walk is as deep as the tree. The weight of a root Group is its own record's
// and the weights of its children together, each weighed as a root: the
// weight of the records read so far bounds the whole scene's from below.
size_t EstimateSceneBuild(VRML::Node& root);

class ISGBuilder {
public:
    virtual ~ISGBuilder();
    // False for a null root, for a scene that would make more than the
    // budget allows and when memory runs out; then nothing is kept and the
    // lists are left empty. The lists (may be null) are emptied and filled;
    // the mapping builder (may be null) makes the routes' mappings.
    [[nodiscard]] virtual bool Build(VRML::Node* root, ISceneMappingBuilder* mappingBuilder,
                                     SwitchPropertyList* visibilityList, MaterialPropertyList* propertyList) = 0;
    // Makes the scene built last the one shown; the builder keeps none.
    virtual void HandOverScene(NVSGSceneGraph& graph) = 0;
    // The state of the record being visited (the mapping builder reads and
    // replaces its node and sets its inherited state set); null outside a build.
    virtual SGBuilderState* GetTopState() = 0;
    // The scene graph's property list during and after a build; may be null.
    virtual MaterialPropertyList* GetPropertyList() = 0;
};

class NVSGSceneGraphBuilder final : public VRML::IVRMLVisitor, public ISGBuilder {
public:
    NVSGSceneGraphBuilder();
    ~NVSGSceneGraphBuilder() override;

    bool Build(VRML::Node* root, ISceneMappingBuilder* mappingBuilder, SwitchPropertyList* visibilityList,
               MaterialPropertyList* propertyList) override;
    void HandOverScene(NVSGSceneGraph& graph) override;
    SGBuilderState* GetTopState() override;
    MaterialPropertyList* GetPropertyList() override { return m_propertyList; }
    // The root built last, until handed over; null otherwise.
    osg::Group* GetBuiltRoot() const;
    // The bytes a scene may make; applies from the next build on.
    void SetBuildBudget(size_t bytes) { m_budget = bytes; }
    size_t GetBuildBudget() const { return m_budget; }
    // Why the last build gave no scene; kNone after one that gave a scene.
    SceneBuildRefusal GetRefusal() const { return m_refusal; }
    // The bytes the last build counted as made (none for a scene refused at once).
    size_t GetBytesMade() const { return m_made; }
    // Forgets the last build's count and refusal, as for a scene that was
    // refused before its build.
    void ForgetLastBuild()
    {
        m_made = 0;
        m_refusal = SceneBuildRefusal::kNone;
    }

    void Visit(VRML::Transform& node) override;
    void Visit(VRML::Switch& node) override;
    void Visit(VRML::Sphere& node) override;
    void Visit(VRML::Shape& node) override;
    void Visit(VRML::Normal& node) override;
    void Visit(VRML::Material& node) override;
    void Visit(VRML::IndexedLineSet& node) override;
    void Visit(VRML::IndexedFaceSet& node) override;
    void Visit(VRML::Group& node) override;
    void Visit(VRML::Cylinder& node) override;
    void Visit(VRML::Coordinate& node) override;
    void Visit(VRML::Cone& node) override;
    void Visit(VRML::Color& node) override;
    void Visit(VRML::Box& node) override;
    void Visit(VRML::Appearance& node) override;

private:
    class StateScope;
    void AttachToParent(osg::Node* node, const std::string& name);
    void PlaceDrawable(osg::Geometry* drawable, const std::string& name);
    void VisitChildren(VRML::Node& record, size_t slot);
    // Copies a Coordinate's, Normal's or Color's array into its face set.
    void StoreArray(const std::vector<Float3>* values, float factor);
    // Counts bytes about to be made; false, from then on for the whole
    // build, once they would exceed the budget.
    [[nodiscard]] bool Afford(size_t bytes);
    // Makes the shape when its size fits the budget.
    template <class Tessellate>
    void PlacePrimitive(const TessellationSize& size, Tessellate&& tessellate, bool quads, const std::string& name);

    ISceneMappingBuilder* m_mappingBuilder = nullptr;
    SwitchPropertyList* m_visibilityList = nullptr;
    MaterialPropertyList* m_propertyList = nullptr;
    std::deque<std::unique_ptr<SGBuilderState>> m_states;
    osg::ref_ptr<osg::Group> m_root;
    size_t m_budget = kDefaultSceneBuildBudget;
    size_t m_made = 0;            // bytes counted in this build
    bool m_overBudget = false;    // this build stops making anything
    SceneBuildRefusal m_refusal = SceneBuildRefusal::kNone;
};
