/*
 * Turns a tree of VRML records into an OpenSceneGraph graph. Build first has the weigher walk the
 * records and add up what the scene would cost, and refuses a scene above the budget; otherwise it
 * walks the same records again and makes the nodes. Each visit pushes a state onto m_states, and
 * records talk to each other through it: a child writes its arrays, state set, drawable or node
 * into its parent's state, and the parent finishes from there. The budget is charged again as
 * things are made, and a failure part-way drops the whole scene. HandOverScene then passes the
 * finished root on.
 */
#include "viewer_control/scene/NVSGSceneGraphBuilder.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <utility>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/StateSet>
#include <osg/Switch>

#include "core/DebugOutput.h"
#include "core/Status.h"
#include "viewer_control/FaceSetLayout.h"
#include "viewer_control/Trafo.h"
#include "viewer_control/scene/NVSGSceneGraph.h"
#include "viewer_control/scene/SceneGraphPlatform.h"
#include "viewer_control/scene/nvsgProperties.h"
#include "viewer_control/scene/nvsgSceneMappingBuilder.h"

namespace sgp = SceneGraphPlatform;

namespace {

// VRML lengths are metres; the scene is built in millimetres.
constexpr float kBuilderMillimetresPerMetre = 1000.0f;

// What a record costs beside its geometry's arrays: the nodes, state sets,
// materials, visibility switch and properties it makes (about 1.4 KB with the
// drawing library in use, measured; the rest is room to spare).
constexpr size_t kRecordBytes = 2048;
// What one primitive list of a face set costs beside its indices.
constexpr size_t kPrimitiveListBytes = 256;

// One bit per allowed parent type, indexed by the state's own type.
constexpr uint32_t kAllowedParents[16] = {0x1,   0xF,   0xF,  0xF,   0x100, 0x10F, 0x10F, 0x10F,
                                          0xF,   0xC0,  0x10F, 0xC0, 0x10F, 0x10,  0xC0,  0x10F};

bool IsGrouping(int type)
{
    return type == kSGStateSwitch || type == kSGStateGroup || type == kSGStateTransform;
}

// Null stands for a field that is absent, so callers test the result before they read the value.
template <class T>
T* SlotAs(const VRML::Node& record, size_t slot)
{
    return record.Slots().GetSlotValueAs<T>(slot);
}

// The record an SFNode slot holds; null when absent or empty.
VRML::Node* NodeIn(const VRML::Node& record, size_t slot)
{
    const auto* field = SlotAs<VRML::SFNode>(record, slot);
    return field != nullptr ? field->node.get() : nullptr;
}

// An absent flag reads as false, so a Cone record with neither a side nor a bottom field asks for
// nothing to draw.
bool FlagIn(const VRML::Node& record, size_t slot)
{
    const auto* field = SlotAs<VRML::SFBool>(record, slot);
    return field != nullptr && field->value;
}

// The length in scene units, or -1 when the field is absent.
float LengthIn(const VRML::Node& record, size_t slot)
{
    // The -1 needs no special case in the cone and cylinder checks: it fails their test for a
    // length above zero. A field of 0.05 gives 50.
    const auto* field = SlotAs<VRML::SFFloat>(record, slot);
    return field != nullptr ? field->value * kBuilderMillimetresPerMetre : -1.0f;
}

// Also serves with a factor of 1 where a plain ratio, such as a Transform's scale, just has to
// become a Trafo vector.
Trafo::Vector3 Scaled(const VRML::Float3& v, float factor)
{
    return {v[0] * factor, v[1] * factor, v[2] * factor};
}

// A VRML rotation holds the axis in its first three numbers and the angle, in radians, in the
// fourth.
Trafo::Quaternion QuaternionOf(const std::array<float, 4>& rotation)
{
    return Trafo::FromAxisAngle(rotation[0], rotation[1], rotation[2], rotation[3]);
}

// An ambient component outside 0..1 (or not a number) falls back to 0.5.
float AmbientComponent(float diffuse, float intensity)
{
    // For example 0.8 * 0.5 gives 0.4 and is kept, while 0.9 * 2 gives 1.8 and becomes 0.5.
    // Not-a-number fails both comparisons, so it takes the fallback too.
    const float value = diffuse * intensity;
    return value >= 0.0f && value <= 1.0f ? value : 0.5f;
}

// The round shapes as their records ask for them (lengths in scene units);
// none when a record asks for nothing to draw. The build and its estimate
// read the records through these alone, so that both weigh the same shapes.
struct ConeRequest {
    float height, radius;
    bool bottom, side;
    // Uses the same segment count as the tessellation in the Cone visit; if the two differed, the
    // bytes charged would no longer match the shape made.
    TessellationSize Size() const { return ConeTessellationSize(kTessellationSegments, bottom, side); }
};
struct CylinderRequest {
    float radius, height;
    bool top, bottom, side;
    TessellationSize Size() const { return CylinderTessellationSize(kTessellationSegments, top, bottom, side); }
};

std::optional<ConeRequest> ConeRequestOf(const VRML::Node& record)
{
    // The values fill the struct by position, so their order must follow its fields: height before
    // radius here, but radius before height for the cylinder.
    const ConeRequest cone{LengthIn(record, VRML::Cone::kHeight), LengthIn(record, VRML::Cone::kBottomRadius),
                           FlagIn(record, VRML::Cone::kBottom), FlagIn(record, VRML::Cone::kSide)};
    // Written as "not above zero" rather than "zero or below" so that a length that is not a
    // number is turned away as well, together with the -1 of an absent field.
    if ((!cone.side && !cone.bottom) || !(cone.height > 0.0f) || !(cone.radius > 0.0f)) return std::nullopt;
    return cone;
}

std::optional<CylinderRequest> CylinderRequestOf(const VRML::Node& record)
{
    const CylinderRequest cylinder{LengthIn(record, VRML::Cylinder::kRadius), LengthIn(record, VRML::Cylinder::kHeight),
                                   FlagIn(record, VRML::Cylinder::kTop), FlagIn(record, VRML::Cylinder::kBottom),
                                   FlagIn(record, VRML::Cylinder::kSide)};
    // One cap alone is enough to draw; the record is refused when both caps and the side are off,
    // or when a length is not above zero.
    if ((!cylinder.side && !cylinder.top && !cylinder.bottom) || !(cylinder.height > 0.0f) ||
        !(cylinder.radius > 0.0f)) {
        return std::nullopt;
    }
    return cylinder;
}

// A Sphere's radius in scene units; none without the field.
std::optional<float> SphereRadiusOf(const VRML::Node& record)
{
    const auto* radius = SlotAs<VRML::SFFloat>(record, VRML::Sphere::kRadius);
    if (radius == nullptr) return std::nullopt;
    return radius->value * kBuilderMillimetresPerMetre;
}

// The arrays a face set's records give it, as the build stores them; null
// for none.
struct FaceSetArrays {
    // Borrowed pointers. While weighing they point into the records themselves, while building at
    // the copies held in the face set's state; whatever they point at must outlive the layout made
    // from them.
    const std::vector<Float3>* points = nullptr;
    const std::vector<Float3>* normals = nullptr;
    const std::vector<Float3>* colours = nullptr;
};

// What the layout of a face set is made from: its arrays and its index fields.
FaceSetInput FaceSetInputOf(const VRML::Node& faceSet, const FaceSetArrays& arrays)
{
    // The index lists are passed on by address, not copied, so the record must stay alive and
    // unchanged while the input is in use. A missing list is passed as null.
    const auto* coordIndex = SlotAs<VRML::MFInt32>(faceSet, VRML::IndexedFaceSet::kCoordIndex);
    const auto* normalIndex = SlotAs<VRML::MFInt32>(faceSet, VRML::IndexedFaceSet::kNormalIndex);
    const auto* colourIndex = SlotAs<VRML::MFInt32>(faceSet, VRML::IndexedFaceSet::kColorIndex);
    FaceSetInput input;
    input.points = arrays.points;
    input.coordIndex = coordIndex != nullptr ? &coordIndex->values : nullptr;
    input.normals = {arrays.normals, normalIndex != nullptr ? &normalIndex->values : nullptr,
                     FlagIn(faceSet, VRML::IndexedFaceSet::kNormalPerVertex)};
    input.colours = {arrays.colours, colourIndex != nullptr ? &colourIndex->values : nullptr,
                     FlagIn(faceSet, VRML::IndexedFaceSet::kColorPerVertex)};
    return input;
}

// What a face set's fans make: its points and as many normals (given or
// generated), a colour with alpha per point when it has colours, and every
// fan's index list. Zero for a face set that is not laid out.
size_t FaceSetBytes(size_t pointCount, const FaceSetLayoutSize& size)
{
    if (!size.laidOut) return 0;
    // With 12-byte points, 4 points in one fan of 4 indices and no colours come to 2 * 4 * 12 + 0
    // + 4 * 4 + 256 = 368 bytes. Normals are counted even when the record gives none, because the
    // build then generates them.
    return 2 * pointCount * sizeof(Float3) + size.colours * 4 * sizeof(float) + size.fanIndices * sizeof(uint32_t) +
           size.fans * kPrimitiveListBytes;
}

// Weighs a record tree as the builder walks it: the same records under the
// same parents, the same shapes and face sets, without making anything; a
// face set is weighed by the sizes of its layout, counted from its lists.
// Recursion as deep as the tree, which the reader bounds; nothing is
// allocated.
class SceneBuildWeigher final : public VRML::IVRMLVisitor {
public:
    size_t Bytes() const { return m_bytes; }

    void Visit(VRML::Group& node) override
    {
        Enter(kSGStateGroup, [&] { VisitChildren(node, VRML::Group::kChildren); });
    }
    void Visit(VRML::Switch& node) override
    {
        Enter(kSGStateSwitch, [&] { VisitChildren(node, VRML::Switch::kChoice); });
    }
    void Visit(VRML::Transform& node) override
    {
        Enter(kSGStateTransform, [&] { VisitChildren(node, VRML::Transform::kChildren); });
    }
    void Visit(VRML::Shape& node) override
    {
        Enter(kSGStateShape, [&] {
            if (VRML::Node* appearance = NodeIn(node, VRML::Shape::kAppearance)) appearance->Accept(this);
            if (VRML::Node* geometry = NodeIn(node, VRML::Shape::kGeometry)) geometry->Accept(this);
        });
    }
    void Visit(VRML::Appearance& node) override
    {
        Enter(kSGStateAppearance, [&] {
            if (VRML::Node* material = NodeIn(node, VRML::Appearance::kMaterial)) material->Accept(this);
        });
    }
    // Nothing is added for the inside: the material, its property and its state set are covered by
    // the flat cost per record.
    void Visit(VRML::Material&) override { Enter(kSGStateMaterial, [] {}); }
    void Visit(VRML::Coordinate& node) override
    {
        KeepArray<VRML::MFVec3f>(node, VRML::Coordinate::kPoint, kSGStateCoordinate);
    }
    void Visit(VRML::Normal& node) override { KeepArray<VRML::MFVec3f>(node, VRML::Normal::kVector, kSGStateNormal); }
    void Visit(VRML::Color& node) override { KeepArray<VRML::MFColor>(node, VRML::Color::kColor, kSGStateColor); }
    // A line set draws nothing but is still counted as a record, since the build charges its scope
    // in the same way.
    void Visit(VRML::IndexedLineSet&) override { Enter(kSGStateIndexedLineSet, [] {}); }
    void Visit(VRML::IndexedFaceSet& node) override
    {
        Enter(kSGStateIndexedFaceSet, [&] {
            VRML::Node* coord = NodeIn(node, VRML::IndexedFaceSet::kCoord);
            // The same early way out as in the build: without coordinates or their index list, the
            // normal and colour records are not visited and so not counted.
            if (coord == nullptr || SlotAs<VRML::MFInt32>(node, VRML::IndexedFaceSet::kCoordIndex) == nullptr) return;
            FaceSetArrays arrays;
            // The visits below write through m_faceSet into this local struct, so the former
            // pointer has to be put back before the struct goes out of scope.
            FaceSetArrays* const outer = std::exchange(m_faceSet, &arrays);
            coord->Accept(this);
            if (VRML::Node* normal = NodeIn(node, VRML::IndexedFaceSet::kNormal)) normal->Accept(this);
            if (VRML::Node* colour = NodeIn(node, VRML::IndexedFaceSet::kColor)) colour->Accept(this);
            m_faceSet = outer;
            const size_t pointCount = arrays.points != nullptr ? arrays.points->size() : 0;
            Add(FaceSetBytes(pointCount, MeasureFaceSetLayout(FaceSetInputOf(node, arrays))));
        });
    }
    // A box costs the same whatever its dimensions, and the build draws one even without a size
    // field, so there is nothing to check first.
    void Visit(VRML::Box&) override { Enter(kSGStateBox, [&] { Add(BoxTessellationSize().Bytes()); }); }
    void Visit(VRML::Cone& node) override
    {
        Enter(kSGStateCone, [&] {
            if (const auto cone = ConeRequestOf(node)) Add(cone->Size().Bytes());
        });
    }
    void Visit(VRML::Cylinder& node) override
    {
        Enter(kSGStateCylinder, [&] {
            if (const auto cylinder = CylinderRequestOf(node)) Add(cylinder->Size().Bytes());
        });
    }
    void Visit(VRML::Sphere& node) override
    {
        Enter(kSGStateSphere, [&] {
            if (SphereRadiusOf(node)) Add(SphereTessellationSize().Bytes());
        });
    }

private:
    // A Coordinate's, Normal's or Color's array, kept for the face set above
    // it where the builder stores it (StoreArray).
    template <class Field>
    void KeepArray(VRML::Node& record, size_t slot, int type)
    {
        // Has to be read before Enter, which replaces m_parentType with this record's own type;
        // inside the lambda the test would look at the wrong record.
        const bool forFaceSet = m_parentType == kSGStateIndexedFaceSet;
        Enter(type, [&] {
            const auto* field = SlotAs<Field>(record, slot);
            // An empty array counts as none, as it does in StoreArray, so the face set is measured
            // from the same arrays the build would store.
            if (!forFaceSet || field == nullptr || field->values.empty()) return;
            // A reference to the pointer itself, so that the assignment below changes the field of
            // the face set's struct and not a local copy.
            const std::vector<Float3>*& kept = type == kSGStateCoordinate ? m_faceSet->points
                                               : type == kSGStateNormal   ? m_faceSet->normals
                                                                          : m_faceSet->colours;
            kept = &field->values;
        });
    }
    // The record counts, and its inside is weighed, where the builder takes it.
    template <class Inside>
    void Enter(int type, Inside&& inside)
    {
        // A record that may not stand here costs nothing and its whole subtree is skipped, just as
        // a visit in the build returns when its scope was not entered.
        if (!IsAllowedUnder(type, m_parentType)) return;
        Add(kRecordBytes);
        // The type is put back after the inside is weighed, so that the next sibling is checked
        // against its real parent and not against the record before it.
        const int parentType = std::exchange(m_parentType, type);
        inside();
        m_parentType = parentType;
    }
    void VisitChildren(VRML::Node& record, size_t slot)
    {
        const auto* children = SlotAs<VRML::MFNode>(record, slot);
        if (children == nullptr) return;
        for (const std::unique_ptr<VRML::Node>& child : children->nodes) {
            if (child) child->Accept(this);
        }
    }
    // Stops at SIZE_MAX instead of wrapping round: a wrapped sum could come out small and let a
    // huge scene pass the budget. The test subtracts first so that it cannot overflow itself.
    void Add(size_t bytes) { m_bytes = bytes > SIZE_MAX - m_bytes ? SIZE_MAX : m_bytes + bytes; }

    size_t m_bytes = 0;
    int m_parentType = kSGStateGroup;   // the builder's own group above the root record
    FaceSetArrays* m_faceSet = nullptr;   // the face set being weighed, on the stack
};

}  // namespace

// Makes no nodes and leaves the records as they are. The group that Build puts above the root is
// not in the sum, and Build does not charge it either.
size_t EstimateSceneBuild(VRML::Node& root)
{
    SceneBuildWeigher weigher;
    root.Accept(&weigher);
    return weigher.Bytes();
}

bool IsAllowedUnder(int type, int parentType)
{
    // The type indexes a table of 16 entries, and shifting a 32-bit value by 32 or more is
    // undefined, so both are checked before use. A negative type is refused here as well.
    if (type < 0 || type > 15 || parentType < 0 || parentType > 31) return false;
    // Bit n of an entry stands for parent type n. Type 9, for instance, has 0xC0, which is bits 6
    // and 7, so it may stand under parents of type 6 or 7 and no others.
    return (kAllowedParents[type] >> parentType & 1u) != 0;
}

SGBuilderState::SGBuilderState() = default;
SGBuilderState::~SGBuilderState() = default;

ISGBuilder::~ISGBuilder() = default;

// Pushes a state for one visit and pops it on every way out. The visit
// builds only when Entered() says the record is allowed where it stands.
class NVSGSceneGraphBuilder::StateScope {
public:
    // The state is pushed even when the record turns out not to be allowed, because the destructor
    // pops without asking. Scopes must therefore nest strictly, as they do when each is a local of
    // its visit.
    StateScope(NVSGSceneGraphBuilder& builder, int type, const VRML::Node& record) : m_builder(builder)
    {
        SGBuilderState* parent = m_builder.GetTopState();
        auto state = std::make_unique<SGBuilderState>();
        state->type = type;
        state->parentType = parent != nullptr ? parent->type : kSGStateNone;
        state->parent = parent;
        // Taken over once, at the push: a later change to the parent's inherited state set does
        // not reach a child that is already on the stack.
        if (parent != nullptr) state->inherited = parent->inherited;
        // Kept before the state moves into the stack. The object lives on the heap, so this
        // pointer stays good when deeper visits make the vector grow and move its elements.
        m_state = state.get();
        m_builder.m_states.push_back(std::move(state));
        // The parent check comes first so that a record in the wrong place uses up none of the
        // budget and cannot mark the build as over budget.
        m_entered = IsAllowedUnder(type, m_state->parentType) && m_builder.Afford(kRecordBytes);
        // Gives AncestorHasName something to compare when a material further down looks for a
        // request that names one of the records above it.
        if (m_entered) m_state->names.push_back(record.GetDefName());
    }
    ~StateScope() { m_builder.m_states.pop_back(); }
    StateScope(const StateScope&) = delete;
    StateScope& operator=(const StateScope&) = delete;

    bool Entered() const { return m_entered; }
    SGBuilderState& State() const { return *m_state; }

private:
    NVSGSceneGraphBuilder& m_builder;
    SGBuilderState* m_state;
    bool m_entered;
};

namespace {

// The first request naming the node exactly; null for a node without name.
SceneMappingRequest* FindRequest(ISceneMappingBuilder* mappingBuilder, const std::string& name)
{
    // The result points into the mapping builder's own vector, so it holds only as long as that
    // vector is not resized. With several requests for one name the first wins.
    std::vector<SceneMappingRequest>* requests = mappingBuilder != nullptr ? mappingBuilder->GetRequests() : nullptr;
    if (requests == nullptr || name.empty()) return nullptr;
    for (SceneMappingRequest& request : *requests) {
        if (request.targetNode == name) return &request;
    }
    return nullptr;
}

bool AncestorHasName(const SGBuilderState* state, const SceneMappingRequest& request)
{
    // The search includes the state it starts from and goes up to the top of the scene, whose own
    // state has no names unless something adds them.
    for (; state != nullptr; state = state->parent) {
        for (const std::string& name : state->names) {
            if (name == request.targetNode) return true;
        }
    }
    return false;
}

}  // namespace

NVSGSceneGraphBuilder::NVSGSceneGraphBuilder() = default;
NVSGSceneGraphBuilder::~NVSGSceneGraphBuilder() = default;

// Both lists may be null. Given ones are emptied, filled during the visits and emptied again if
// the build fails. With a null root it returns at once and leaves the lists and any earlier result
// untouched. True means that a root is ready, which may be an empty group when the root record
// drew nothing or was not allowed.
bool NVSGSceneGraphBuilder::Build(VRML::Node* root, ISceneMappingBuilder* mappingBuilder,
                                  SwitchPropertyList* visibilityList, MaterialPropertyList* propertyList)
{
    // Sum, flag and refusal start afresh so that one builder can build several scenes in turn; a
    // flag left over would make every Afford fail.
    m_made = 0;
    m_overBudget = false;
    m_refusal = SceneBuildRefusal::kNone;
    if (root == nullptr) {
        m_refusal = SceneBuildRefusal::kNoRoot;
        return false;
    }
    m_mappingBuilder = mappingBuilder;
    m_visibilityList = visibilityList;
    m_propertyList = propertyList;
    if (m_visibilityList != nullptr) m_visibilityList->clear();
    if (m_propertyList != nullptr) m_propertyList->clear();
    osg::ref_ptr<osg::Group> group;
    const auto start = std::chrono::steady_clock::now();
    // A scene that needs exactly the budget passes, in line with Afford, which also refuses only
    // what goes beyond it.
    if (EstimateSceneBuild(*root) > m_budget) {
        // Refused before anything is made: building it first cost the whole
        // budget's memory and seconds of the viewer's thread.
        m_overBudget = true;
        m_refusal = SceneBuildRefusal::kBudget;
    } else {
        try {
            // The scene's top: a group of ours above the root record's own.
            auto top = std::make_unique<SGBuilderState>();
            // The root record finds this state as its parent: the type decides whether the record
            // is allowed, and the node is the container it gets attached to.
            top->type = kSGStateGroup;
            group = sgp::CreateGroup();
            top->node = group;
            m_states.push_back(std::move(top));
            root->Accept(this);
        } catch (const std::bad_alloc&) {
            // The visits' states went with their scopes; the rest goes below.
            m_overBudget = true;
            // Set here so that the check after the build does not report the failure as a budget
            // refusal.
            m_refusal = SceneBuildRefusal::kMemory;
        }
    }
    // The states hold references to nodes, state sets and drawables; clearing them also removes
    // the top state, which no scope pops.
    m_states.clear();
    if (m_overBudget) {
        // Afford raises the flag without giving a reason, so a build that ran out part-way still
        // has kNone here and gets its reason now.
        if (m_refusal == SceneBuildRefusal::kNone) m_refusal = SceneBuildRefusal::kBudget;
        // Nothing of a scene that was not built stays: the properties hold its nodes.
        group = nullptr;
        if (m_visibilityList != nullptr) m_visibilityList->clear();
        if (m_propertyList != nullptr) m_propertyList->clear();
    }
    char line[96];
    // The time includes the estimate, and the line is written for refused scenes as well. A text
    // too long for the buffer is cut, not written past its end.
    std::snprintf(line, sizeof line, "Parsing the VRML scene to NVSG scene graph took %lf secs.\n",
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    DebugLine(line);
    m_root = group;
    m_mappingBuilder = nullptr;
    m_visibilityList = nullptr;
    return m_root != nullptr;
}

void NVSGSceneGraphBuilder::HandOverScene(NVSGSceneGraph& graph)
{
    // The graph has to receive the root before this builder lets go of it; the other way round it
    // would be handed null. Afterwards GetBuiltRoot returns null until the next successful build.
    graph.SetRootNode(m_root.get());
    m_root = nullptr;
}

SGBuilderState* NVSGSceneGraphBuilder::GetTopState()
{
    return m_states.empty() ? nullptr : m_states.back().get();
}

osg::Group* NVSGSceneGraphBuilder::GetBuiltRoot() const
{
    return m_root.get();
}

// The flag latches: after one refusal every later request fails too, so the remaining visits
// return quickly. With a budget of 5000 and 4096 spent, a record of 2048 is refused, and so is a
// later request for 100. The sum never passes the budget, which keeps the subtraction from
// wrapping.
bool NVSGSceneGraphBuilder::Afford(size_t bytes)
{
    if (m_overBudget || bytes > m_budget - m_made) {
        m_overBudget = true;
        return false;
    }
    m_made += bytes;
    return true;
}

// Must be called while the visit's own state is still on top, because the container is taken from
// that state's parent. Under a parent that is not a group, switch or transform it does nothing,
// and the node goes when its last reference does.
void NVSGSceneGraphBuilder::AttachToParent(osg::Node* node, const std::string& name)
{
    const SGBuilderState* state = GetTopState();
    if (node == nullptr || state == nullptr || state->parent == nullptr || !IsGrouping(state->parentType)) return;
    osg::Group* container = state->parent->node != nullptr ? state->parent->node->asGroup() : nullptr;
    if (container == nullptr) return;
    // Without a list nobody could reach the switch by name, so the node goes straight into its
    // container.
    if (m_visibilityList == nullptr) {
        sgp::AddChild(*container, node);
        return;
    }
    // Every attached node gets a named switch above it, through which the
    // control hides it by name afterwards.
    osg::ref_ptr<osg::Switch> wrapper = sgp::CreateSwitch();
    sgp::AddChild(*wrapper, node);
    sgp::SetActive(*wrapper);
    RCPropertyRef<ISwitchProperty> visibility = MakeRCProperty<nvsgSwitchProperty>(wrapper.get());
    visibility->SetName(name.c_str());
    // Child 0 is the attached node, the only one put into the wrapper, so this choice shows it.
    visibility->SetChoice(0);
    // The list takes over this reference, so the property outlives the build and can still work
    // the switch later.
    m_visibilityList->push_back(std::move(visibility));
    sgp::AddChild(*container, wrapper.get());
}

// Geometry reaches the scene in one of two ways. Under a Shape it is left in the Shape's state,
// which joins it with its appearance after both were visited; directly under a grouping record it
// gets a geode of its own with the inherited state set. Under other parents it is dropped.
void NVSGSceneGraphBuilder::PlaceDrawable(osg::Geometry* drawable, const std::string& name)
{
    SGBuilderState* state = GetTopState();
    if (drawable == nullptr || state == nullptr) return;
    if (state->parentType == kSGStateShape) {
        // The parent's state now holds a reference of its own, which keeps the drawable alive once
        // the caller's goes. The parent is not null here, since the parent type was read from it.
        state->parent->drawable = drawable;
        return;
    }
    if (!IsGrouping(state->parentType)) return;
    osg::ref_ptr<osg::Geode> geode = sgp::CreateGeoNode();
    sgp::AddGeometry(*geode, drawable, state->inherited.get());
    AttachToParent(geode.get(), name);
}

// Takes the tessellation as a callable so that its cost can be charged before it runs; it is
// called once or not at all. Quads tells which kind of primitives the callable returns.
template <class Tessellate>
void NVSGSceneGraphBuilder::PlacePrimitive(const TessellationSize& size, Tessellate&& tessellate, bool quads,
                                           const std::string& name)
{
    // Weighed before it is made: a shape beyond the budget is never tessellated.
    if (!Afford(size.Bytes())) return;
    const TessellatedPrimitive primitive = tessellate();
    // The temporary reference lives until the end of this statement, long enough for PlaceDrawable
    // to store the drawable somewhere that keeps it.
    PlaceDrawable((quads ? sgp::CreateQuads(primitive) : sgp::CreateTriangles(primitive)).get(), name);
}

// The calling visit's state is on top during the walk, so each child finds it as its parent. Empty
// entries are skipped.
void NVSGSceneGraphBuilder::VisitChildren(VRML::Node& record, size_t slot)
{
    auto* children = SlotAs<VRML::MFNode>(record, slot);
    if (children == nullptr) return;
    for (const std::unique_ptr<VRML::Node>& child : children->nodes) {
        if (child) child->Accept(this);
    }
}

void NVSGSceneGraphBuilder::Visit(VRML::Group& node)
{
    StateScope scope(*this, kSGStateGroup, node);
    if (!scope.Entered()) return;
    // The node has to be in the state before the children are visited, since they attach
    // themselves to it.
    scope.State().node = sgp::CreateGroup();
    VisitChildren(node, VRML::Group::kChildren);
    AttachToParent(scope.State().node.get(), node.GetDefName());
}

void NVSGSceneGraphBuilder::Visit(VRML::Switch& node)
{
    StateScope scope(*this, kSGStateSwitch, node);
    if (!scope.Entered()) return;
    osg::ref_ptr<osg::Switch> built = sgp::CreateSwitch();
    scope.State().node = built;
    if (m_mappingBuilder != nullptr) {
        // Runs with this switch's state on top of the stack and before any child is built. The
        // request is null when none names this record, and the call is made all the same.
        BestEffort(m_mappingBuilder->BuildSwitchMapping(FindRequest(m_mappingBuilder, node.GetDefName()), this));
    }
    VisitChildren(node, VRML::Switch::kChoice);
    const auto* choice = SlotAs<VRML::SFInt32>(node, VRML::Switch::kWhichChoice);
    // In VRML a negative whichChoice shows none of the children; a record without the field is
    // treated the same way.
    if (choice != nullptr && choice->value >= 0) {
        sgp::SetActive(*built, choice->value);
    } else {
        sgp::SetInactive(*built);
    }
    AttachToParent(scope.State().node.get(), node.GetDefName());
}

void NVSGSceneGraphBuilder::Visit(VRML::Transform& node)
{
    StateScope scope(*this, kSGStateTransform, node);
    if (!scope.Entered()) return;
    SGBuilderState& state = scope.State();
    osg::ref_ptr<osg::MatrixTransform> transform = sgp::CreateTransform();
    state.node = transform;
    osg::ref_ptr<osg::Node> mappingWrapper;
    if (m_mappingBuilder != nullptr &&
        m_mappingBuilder->BuildTransformMapping(FindRequest(m_mappingBuilder, node.GetDefName()), this)) {
        // When the mapping succeeds, the node it left in the state is what the parent must
        // receive, so it is set aside here and attached at the end.
        mappingWrapper = state.node;
        state.node = transform;   // the children go into the Transform
    }
    VisitChildren(node, VRML::Transform::kChildren);
    Trafo trafo;
    // Centre and translation are lengths and become millimetres, so 0.25 turns into 250; scale is
    // a ratio and keeps its value. A field the record lacks leaves the Trafo's own default in
    // place.
    if (const auto* centre = SlotAs<VRML::SFVec3f>(node, VRML::Transform::kCenter)) {
        trafo.centre = Scaled(centre->value, kBuilderMillimetresPerMetre);
    }
    if (const auto* rotation = SlotAs<VRML::SFRotation>(node, VRML::Transform::kRotation)) {
        trafo.orientation = QuaternionOf(rotation->value);
    }
    if (const auto* scale = SlotAs<VRML::SFVec3f>(node, VRML::Transform::kScale)) {
        trafo.scaling = Scaled(scale->value, 1.0f);
    }
    if (const auto* orientation = SlotAs<VRML::SFRotation>(node, VRML::Transform::kScaleOrientation)) {
        trafo.scaleOrientation = QuaternionOf(orientation->value);
    }
    if (const auto* translation = SlotAs<VRML::SFVec3f>(node, VRML::Transform::kTranslation)) {
        trafo.translation = Scaled(translation->value, kBuilderMillimetresPerMetre);
    }
    // Goes to the transform made above, whichever node the mapping left in the state.
    sgp::SetTrafo(*transform, trafo);
    // A failed mapping left its switch in the Transform's place: the
    // children went into that switch, beside the Transform.
    AttachToParent(mappingWrapper ? mappingWrapper.get() : state.node.get(), node.GetDefName());
}

void NVSGSceneGraphBuilder::Visit(VRML::Shape& node)
{
    StateScope scope(*this, kSGStateShape, node);
    if (!scope.Entered()) return;
    SGBuilderState& state = scope.State();
    osg::ref_ptr<osg::Geode> geode = sgp::CreateGeoNode();
    state.node = geode;
    // Neither visit touches the geode: the appearance leaves a state set in this state and the
    // geometry leaves a drawable, and the two are joined below.
    if (VRML::Node* appearance = NodeIn(node, VRML::Shape::kAppearance)) appearance->Accept(this);
    if (VRML::Node* geometry = NodeIn(node, VRML::Shape::kGeometry)) geometry->Accept(this);
    // A shape whose geometry is missing, refused or a line set leaves no drawable; its geode is
    // not attached and goes with the scope.
    if (!state.drawable) return;
    // A state set from the shape's own appearance replaces the inherited one; the two are not
    // merged here.
    sgp::AddGeometry(*geode, state.drawable.get(), state.stateSet ? state.stateSet.get() : state.inherited.get());
    AttachToParent(geode.get(), node.GetDefName());
}

void NVSGSceneGraphBuilder::Visit(VRML::Appearance& node)
{
    StateScope scope(*this, kSGStateAppearance, node);
    if (!scope.Entered()) return;
    const auto* materialField = SlotAs<VRML::SFNode>(node, VRML::Appearance::kMaterial);
    if (materialField == nullptr) return;   // the Shape draws with what it inherits
    SGBuilderState& state = scope.State();
    // Has to exist before the material is visited, because the material adds itself to its
    // parent's state set. If the material field is present but empty, the set stays without a
    // material and still takes the place of the inherited one.
    state.stateSet = sgp::CreateStateSet();
    if (materialField->node) materialField->node->Accept(this);
    sgp::AddFaceAttribute(*state.stateSet, true, false, false);
    // Only a Shape picks the state set up; under another parent it goes with this visit.
    if (state.parentType == kSGStateShape) state.parent->stateSet = state.stateSet;
}

void NVSGSceneGraphBuilder::Visit(VRML::Material& node)
{
    StateScope scope(*this, kSGStateMaterial, node);
    if (!scope.Entered()) return;
    SGBuilderState& state = scope.State();
    osg::ref_ptr<osg::Material> material = sgp::CreateMaterial();
    // Put into the state before the mappings run, since they are given this builder and can reach
    // the material through its top state.
    state.material = material;
    RCPropertyRef<nvsgMaterialProperty> property = MakeRCProperty<nvsgMaterialProperty>(material.get());
    // A grey to start from, which stays if the record has no diffuse colour and no mapping sets
    // one.
    property->SetDiffuseColor(0.5f, 0.5f, 0.5f);
    if (std::vector<SceneMappingRequest>* requests =
            m_mappingBuilder != nullptr ? m_mappingBuilder->GetRequests() : nullptr) {
        // Every request that applies is carried out, not just the first as with switches and
        // transforms. This happens before the record's own colours are written below.
        for (SceneMappingRequest& request : *requests) {
            // A request for children matches a record above this one and not the material's own
            // name, so the search starts at the parent; any other request must name this material
            // exactly.
            const bool applies = request.toChildren
                                     ? state.parent != nullptr && AncestorHasName(state.parent, request)
                                     : request.targetNode == node.GetDefName();
            if (applies) BestEffort(m_mappingBuilder->BuildMaterialMapping(&request, this));
        }
    }
    const auto* diffuse = SlotAs<VRML::SFColor>(node, VRML::Material::kDiffuseColor);
    const auto* ambient = SlotAs<VRML::SFFloat>(node, VRML::Material::kAmbientIntensity);
    // VRML gives the ambient colour as a share of the diffuse one, so both fields are needed: a
    // diffuse 0.8 with an intensity of 0.2 gives 0.16.
    if (diffuse != nullptr && ambient != nullptr) {
        sgp::SetAmbientColor(*material, {AmbientComponent(diffuse->value[0], ambient->value),
                                         AmbientComponent(diffuse->value[1], ambient->value),
                                         AmbientComponent(diffuse->value[2], ambient->value)});
    }
    if (diffuse != nullptr) property->SetDiffuseColor(diffuse->value[0], diffuse->value[1], diffuse->value[2]);
    if (const auto* emissive = SlotAs<VRML::SFColor>(node, VRML::Material::kEmissiveColor)) {
        property->SetEmissiveColor(emissive->value[0], emissive->value[1], emissive->value[2]);
    }
    if (const auto* specular = SlotAs<VRML::SFColor>(node, VRML::Material::kSpecularColor)) {
        sgp::SetSpecularColor(*material, specular->value);
    }
    if (const auto* shininess = SlotAs<VRML::SFFloat>(node, VRML::Material::kShininess)) {
        // VRML's shininess runs from 0 to 1 and the fixed-function exponent from 0 to 128, so 0.2
        // becomes 25.6.
        sgp::SetSpecularExponent(*material, shininess->value * 128.0f);
    }
    bool blends = false;
    if (const auto* transparency = SlotAs<VRML::SFFloat>(node, VRML::Material::kTransparency)) {
        // A transparency of 0.25 gives an opacity of 0.75 and turns blending on; with 0 the
        // opacity is 1 and the shape is drawn without it.
        const float opacity = 1.0f - transparency->value;
        sgp::SetOpacity(*material, opacity);
        blends = opacity < 1.0f;
    }
    if (state.parentType == kSGStateAppearance && state.parent->stateSet) {
        sgp::AddMaterial(*state.parent->stateSet, material.get());
        if (blends) sgp::AddBlendAttribute(*state.parent->stateSet);
    }
    // The list keeps the property for highlighting; without a list it goes
    // with this visit.
    if (m_propertyList != nullptr) m_propertyList->push_back(std::move(property));
}

// Writes into the state above the one on top, which the parent check shows to be a face set. The
// factor is 1000 for points and 1 for normals and colours, which are not lengths. It relies on the
// caller's scope: with an empty stack there would be no state to read.
void NVSGSceneGraphBuilder::StoreArray(const std::vector<Float3>* values, float factor)
{
    SGBuilderState* state = GetTopState();
    if (values == nullptr || values->empty() || state->parentType != kSGStateIndexedFaceSet) return;
    std::vector<Float3> copy;
    copy.reserve(values->size());
    for (const Float3& v : *values) copy.push_back({v[0] * factor, v[1] * factor, v[2] * factor});
    SGBuilderState& faceSet = *state->parent;
    // Coordinate, Normal and Color visits are the callers, so the default case is the colours.
    switch (state->type) {
        case kSGStateCoordinate: faceSet.points = std::move(copy); break;
        case kSGStateNormal: faceSet.normals = std::move(copy); break;
        default: faceSet.colours = std::move(copy); break;
    }
}

void NVSGSceneGraphBuilder::Visit(VRML::Coordinate& node)
{
    StateScope scope(*this, kSGStateCoordinate, node);
    if (!scope.Entered()) return;
    const auto* points = SlotAs<VRML::MFVec3f>(node, VRML::Coordinate::kPoint);
    StoreArray(points != nullptr ? &points->values : nullptr, kBuilderMillimetresPerMetre);
}

void NVSGSceneGraphBuilder::Visit(VRML::Normal& node)
{
    StateScope scope(*this, kSGStateNormal, node);
    if (!scope.Entered()) return;
    const auto* normals = SlotAs<VRML::MFVec3f>(node, VRML::Normal::kVector);
    StoreArray(normals != nullptr ? &normals->values : nullptr, 1.0f);
}

void NVSGSceneGraphBuilder::Visit(VRML::Color& node)
{
    StateScope scope(*this, kSGStateColor, node);
    if (!scope.Entered()) return;
    const auto* colours = SlotAs<VRML::MFColor>(node, VRML::Color::kColor);
    StoreArray(colours != nullptr ? &colours->values : nullptr, 1.0f);
}

void NVSGSceneGraphBuilder::Visit(VRML::IndexedLineSet& node)
{
    // Line sets draw nothing; their records are still checked where they stand.
    StateScope scope(*this, kSGStateIndexedLineSet, node);
}

void NVSGSceneGraphBuilder::Visit(VRML::IndexedFaceSet& node)
{
    StateScope scope(*this, kSGStateIndexedFaceSet, node);
    if (!scope.Entered()) return;
    SGBuilderState& state = scope.State();
    VRML::Node* coord = NodeIn(node, VRML::IndexedFaceSet::kCoord);
    if (coord == nullptr || SlotAs<VRML::MFInt32>(node, VRML::IndexedFaceSet::kCoordIndex) == nullptr) return;
    // Each of these visits fills one array of this state through StoreArray, so all three have to
    // run before the input below is put together.
    coord->Accept(this);
    if (VRML::Node* normal = NodeIn(node, VRML::IndexedFaceSet::kNormal)) normal->Accept(this);
    if (VRML::Node* colour = NodeIn(node, VRML::IndexedFaceSet::kColor)) colour->Accept(this);

    // The input borrows the vectors of this state, which must not change until the layout is made.
    // An array that no record filled is passed here as an empty vector, where the weigher passes
    // null.
    const FaceSetInput input = FaceSetInputOf(node, {&state.points, &state.normals, &state.colours});
    // Weighed before it is laid out: a face set beyond the budget is never made.
    const FaceSetLayoutSize size = MeasureFaceSetLayout(input);
    if (!size.laidOut || !Afford(FaceSetBytes(state.points.size(), size))) return;
    FaceSetLayout layout;
    // The layout can still fail after the measuring; the bytes charged for it then stay spent.
    if (!LayOutFaceSet(input, layout)) return;
    osg::ref_ptr<osg::Geometry> fans = sgp::CreateTriFans(state.points, layout.normals, layout.colours, layout.fans);
    // Without normals in the layout the fans would have nothing to be lit by, so they are
    // generated from the geometry.
    if (layout.normals.empty()) sgp::GenerateNormals(*fans);
    PlaceDrawable(fans.get(), node.GetDefName());
}

void NVSGSceneGraphBuilder::Visit(VRML::Box& node)
{
    StateScope scope(*this, kSGStateBox, node);
    if (!scope.Entered()) return;
    const auto* size = SlotAs<VRML::SFVec3f>(node, VRML::Box::kSize);
    // A record without a size gets VRML's default box of 2 by 2 by 2 metres, which becomes 2000 on
    // each side.
    const VRML::Float3 given = size != nullptr ? size->value : VRML::Float3{2.0f, 2.0f, 2.0f};
    const float f = kBuilderMillimetresPerMetre;
    PlacePrimitive(
        BoxTessellationSize(), [&] { return TessellateBox(given[0] * f, given[1] * f, given[2] * f); }, false,
        node.GetDefName());
}

void NVSGSceneGraphBuilder::Visit(VRML::Cone& node)
{
    StateScope scope(*this, kSGStateCone, node);
    if (!scope.Entered()) return;
    // A cone that asks for nothing to draw has still paid for its record, in the estimate as well
    // as here.
    const auto cone = ConeRequestOf(node);
    if (!cone) return;
    // The lambda refers to the local cone, which is fine because PlacePrimitive calls it before it
    // returns and does not keep it.
    PlacePrimitive(
        cone->Size(),
        [&] { return TessellateCone(cone->height, cone->radius, kTessellationSegments, cone->bottom, cone->side); },
        false, node.GetDefName());
}

void NVSGSceneGraphBuilder::Visit(VRML::Cylinder& node)
{
    StateScope scope(*this, kSGStateCylinder, node);
    if (!scope.Entered()) return;
    const auto cylinder = CylinderRequestOf(node);
    if (!cylinder) return;
    PlacePrimitive(
        cylinder->Size(),
        [&] {
            // Radius comes before height here, the reverse of TessellateCone; both are plain
            // floats, so swapping them would compile without complaint.
            return TessellateCylinder(cylinder->radius, cylinder->height, kTessellationSegments, cylinder->top,
                                      cylinder->bottom, cylinder->side);
        },
        false, node.GetDefName());
}

void NVSGSceneGraphBuilder::Visit(VRML::Sphere& node)
{
    StateScope scope(*this, kSGStateSphere, node);
    if (!scope.Entered()) return;
    const auto radius = SphereRadiusOf(node);
    if (!radius) return;
    // The sphere is the one shape tessellated into quads, hence the true; the others pass false
    // and are made as triangles.
    PlacePrimitive(SphereTessellationSize(), [&] { return TessellateSphere(*radius); }, true, node.GetDefName());
}
