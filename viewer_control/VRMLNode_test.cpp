/*
 * Tests the record tree without the reader: trees are built by hand by writing values through the
 * pointers that FindField returns. Slot layouts are compared as text made by DescribeSlots, and
 * traversal is checked with a visitor that logs type names while it descends. The cases cover
 * defaults, lookup, deep copying, absent and empty values, clearing and the name limit. The last
 * test is separate and follows a reference-counted property through its release.
 */
#include "viewer_control/VRMLNode.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "viewer_control/RCProperty.h"

namespace {

// Records the type of every record it meets and descends into SFNode and
// MFNode values the way the scene-graph builder does, skipping none entries.
class TypeRecorder final : public VRML::IVRMLVisitor {
public:
    // In order of visit, a parent before its children.
    std::vector<std::string> seen;

    // Accept picks the overload from the record's own type, so a wrong dispatch would show up as a
    // wrong name in seen.
    void Visit(VRML::Transform& node) override { Note("Transform", node); }
    void Visit(VRML::Switch& node) override { Note("Switch", node); }
    void Visit(VRML::Sphere& node) override { Note("Sphere", node); }
    void Visit(VRML::Shape& node) override { Note("Shape", node); }
    void Visit(VRML::Normal& node) override { Note("Normal", node); }
    void Visit(VRML::Material& node) override { Note("Material", node); }
    void Visit(VRML::IndexedLineSet& node) override { Note("IndexedLineSet", node); }
    void Visit(VRML::IndexedFaceSet& node) override { Note("IndexedFaceSet", node); }
    void Visit(VRML::Group& node) override { Note("Group", node); }
    void Visit(VRML::Cylinder& node) override { Note("Cylinder", node); }
    void Visit(VRML::Coordinate& node) override { Note("Coordinate", node); }
    void Visit(VRML::Cone& node) override { Note("Cone", node); }
    void Visit(VRML::Color& node) override { Note("Color", node); }
    void Visit(VRML::Box& node) override { Note("Box", node); }
    void Visit(VRML::Appearance& node) override { Note("Appearance", node); }

private:
    // Accept does not descend, so the recursion happens here: each child's Accept leads back to a
    // Visit and then to this method. Slots are taken by position, which fixes the order of the
    // names.
    void Note(const char* type, VRML::Node& node)
    {
        seen.emplace_back(type);
        const VRML::FieldSlots& slots = node.Slots();
        for (size_t i = 0; i < slots.GetSlotCount(); ++i) {
            // The cast gives null both for an absent value and for one of another type, so such
            // slots are passed over without a separate test.
            if (const auto* single = slots.GetSlotValueAs<VRML::SFNode>(i)) {
                if (single->node) single->node->Accept(this);
            } else if (const auto* list = slots.GetSlotValueAs<VRML::MFNode>(i)) {
                for (const auto& child : list->nodes) {
                    if (child) child->Accept(this);
                }
            }
        }
    }
};

// Turns a value into comparable text: the type name, then the content for the five types tested
// below. Other types, such as SFColor or the sequences, give their name alone. The value classes
// are final and unrelated, so at most one of the casts succeeds. The set flag does not appear in
// the text.
std::string Describe(const VRML::Field* value)
{
    if (value == nullptr) return "absent";
    std::string text = value->GetTypeName();
    if (const auto* b = dynamic_cast<const VRML::SFBool*>(value)) text += b->value ? " TRUE" : " FALSE";
    if (const auto* f = dynamic_cast<const VRML::SFFloat*>(value)) text += " " + std::to_string(f->value);
    if (const auto* i = dynamic_cast<const VRML::SFInt32*>(value)) text += " " + std::to_string(i->value);
    if (const auto* v = dynamic_cast<const VRML::SFVec3f*>(value)) {
        for (float c : v->value) text += " " + std::to_string(c);
    }
    if (const auto* r = dynamic_cast<const VRML::SFRotation*>(value)) {
        for (float c : r->value) text += " " + std::to_string(c);
    }
    return text;
}

// Gives one "name=value" entry per slot in slot order, so a comparison catches a wrong name,
// order, default or slot count at once. A new Sphere gives the single entry "radius=absent".
std::vector<std::string> DescribeSlots(const VRML::Node& node)
{
    std::vector<std::string> slots;
    for (size_t i = 0; i < node.Slots().GetSlotCount(); ++i) {
        slots.push_back(node.Slots().GetSlotName(i) + "=" + Describe(node.Slots().GetSlotValue(i)));
    }
    return slots;
}

// Uses the same std::to_string as Describe, so expected and actual text agree in format: F(2) is
// "2.000000".
std::string F(float value) { return std::to_string(value); }

TEST(VRMLNode, RecordsStartWithTheirSlotsInOrderAndTheirDefaults)
{
    // The unique_ptr makes a Case movable but not copyable. The cases are therefore pushed one at
    // a time, as a braced list for the vector would have to copy them.
    struct Case { std::unique_ptr<VRML::Node> node; std::vector<std::string> slots; };
    const std::string one = F(1), two = F(2), zero = F(0);
    std::vector<Case> cases;
    cases.push_back({std::make_unique<VRML::Appearance>(), {"material=absent"}});
    cases.push_back({std::make_unique<VRML::Box>(), {"size=SFVec3f " + two + " " + two + " " + two}});
    cases.push_back({std::make_unique<VRML::Color>(), {"color=absent"}});
    cases.push_back({std::make_unique<VRML::Cone>(),
                     {"bottomRadius=SFFloat " + one, "height=SFFloat " + two, "side=SFBool TRUE", "bottom=SFBool TRUE"}});
    cases.push_back({std::make_unique<VRML::Coordinate>(), {"point=absent"}});
    cases.push_back({std::make_unique<VRML::Cylinder>(),
                     {"bottom=SFBool TRUE", "height=SFFloat " + two, "radius=SFFloat " + one, "side=SFBool TRUE",
                      "top=SFBool TRUE"}});
    cases.push_back({std::make_unique<VRML::Group>(), {"children=absent"}});
    cases.push_back({std::make_unique<VRML::IndexedFaceSet>(),
                     {"color=absent", "coord=absent", "normal=absent", "colorIndex=absent",
                      "colorPerVertex=SFBool TRUE", "coordIndex=absent", "normalIndex=absent",
                      "normalPerVertex=SFBool TRUE"}});
    cases.push_back({std::make_unique<VRML::IndexedLineSet>(),
                     {"color=absent", "coord=absent", "colorIndex=absent", "colorPerVertex=SFBool TRUE",
                      "coordIndex=absent"}});
    cases.push_back({std::make_unique<VRML::Material>(),
                     {"ambientIntensity=absent", "diffuseColor=absent", "emissiveColor=absent", "shininess=absent",
                      "specularColor=absent", "transparency=absent"}});
    cases.push_back({std::make_unique<VRML::Normal>(), {"vector=absent"}});
    cases.push_back({std::make_unique<VRML::Shape>(), {"appearance=absent", "geometry=absent"}});
    cases.push_back({std::make_unique<VRML::Sphere>(), {"radius=absent"}});
    cases.push_back({std::make_unique<VRML::Switch>(), {"choice=absent", "whichChoice=SFInt32 -1"}});
    // The axis is z and the angle 0, in the order x, y, z, angle.
    const std::string noTurn = "SFRotation " + zero + " " + zero + " " + one + " " + zero;
    cases.push_back({std::make_unique<VRML::Transform>(),
                     {"center=SFVec3f " + zero + " " + zero + " " + zero, "children=absent", "rotation=" + noTurn,
                      "scale=SFVec3f " + one + " " + one + " " + one, "scaleOrientation=" + noTurn,
                      "translation=SFVec3f " + zero + " " + zero + " " + zero}});
    for (const Case& c : cases) {
        EXPECT_EQ(DescribeSlots(*c.node), c.slots);
    }
}

TEST(VRMLNode, FindsFieldsByTheirExactName)
{
    VRML::Box box;
    EXPECT_EQ(box.FindField(""), nullptr);
    // The comparison is case-sensitive, so "Size" does not match "size".
    EXPECT_EQ(box.FindField("Size"), nullptr);
    std::unique_ptr<VRML::Field>* size = box.FindField("size");
    ASSERT_NE(size, nullptr);
    // Resets the value inside the record itself, since size is the address of the slot's pointer
    // and not a copy of it.
    size->reset();
    // The slot outlives its value, so the same address comes back and can be filled again.
    EXPECT_EQ(box.FindField("size"), size);   // also when absent
    EXPECT_EQ(box.Slots().GetSlotValue(VRML::Box::kSize), nullptr);
}

TEST(VRMLNode, CloneCopiesDeeplyWithEmptyNames)
{
    VRML::Shape shape;
    shape.SetDefName("S");
    auto box = std::make_unique<VRML::Box>();
    box->SetDefName("B");
    // Kept before the move below, which empties box. The pointer stays valid because shape then
    // owns the record until the end of the test.
    VRML::Box* original = box.get();
    *shape.FindField("geometry") = std::make_unique<VRML::SFNode>(std::move(box));

    const std::unique_ptr<VRML::Node> copy = shape.Clone();
    // Clone returns a Node pointer, so the cast is what shows that the copy is a Shape.
    ASSERT_NE(dynamic_cast<VRML::Shape*>(copy.get()), nullptr);
    EXPECT_EQ(copy->GetDefName(), "");
    auto* geometry = copy->Slots().GetSlotValueAs<VRML::SFNode>(VRML::Shape::kGeometry);
    ASSERT_NE(geometry, nullptr);
    ASSERT_NE(geometry->node, nullptr);
    // The inner record loses its name too, because each level is cloned as a new record and
    // CopyFieldsTo copies slots only.
    EXPECT_EQ(geometry->node->GetDefName(), "");
    EXPECT_EQ(copy->Slots().GetSlotValue(VRML::Shape::kAppearance), nullptr);

    auto* copiedSize = geometry->node->Slots().GetSlotValueAs<VRML::SFVec3f>(VRML::Box::kSize);
    ASSERT_NE(copiedSize, nullptr);
    // Changing the copy and then reading the original shows that the two share no value: 5 5 5
    // must not reach the box, which keeps its default 2 2 2.
    copiedSize->value = {5.0f, 5.0f, 5.0f};
    EXPECT_EQ(original->Slots().GetSlotValueAs<VRML::SFVec3f>(VRML::Box::kSize)->value,
              (VRML::Float3{2.0f, 2.0f, 2.0f}));
}

TEST(VRMLNode, CloneKeepsAnAbsentSlotAbsent)
{
    // Box is used because it starts with a default: the clone is first built with size 2 2 2, and
    // copying the slots must take that away again.
    VRML::Box box;
    box.FindField("size")->reset();
    const std::unique_ptr<VRML::Node> copy = box.Clone();
    EXPECT_EQ(copy->Slots().GetSlotValue(VRML::Box::kSize), nullptr);
}

TEST(VRMLNode, UnsetNodeValueCopiesToNothing)
{
    // A default-constructed node value has its set flag false, while the constructor used for
    // empty sets it even when given null. Both hold no node, so the flag alone decides whether a
    // copy is made.
    VRML::SFNode unset;
    EXPECT_EQ(unset.Clone(), nullptr);
    VRML::SFNode empty(nullptr);
    const auto copy = empty.Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(static_cast<VRML::SFNode&>(*copy).set);
}

TEST(VRMLNode, AcceptVisitsOnlyTheRecordsThatExist)
{
    VRML::Group root;
    auto children = std::make_unique<VRML::MFNode>();
    // Puts an empty element first, so a walk that stopped there or followed it would miss the
    // shape and the sphere or crash.
    children->nodes.push_back(nullptr);
    auto shape = std::make_unique<VRML::Shape>();
    *shape->FindField("geometry") = std::make_unique<VRML::SFNode>(nullptr);
    *shape->FindField("appearance") = std::make_unique<VRML::SFNode>(std::make_unique<VRML::Appearance>());
    children->nodes.push_back(std::move(shape));
    children->nodes.push_back(std::make_unique<VRML::Sphere>());
    *root.FindField("children") = std::move(children);

    // Must return without calling anything, as there is no visitor to call.
    root.Accept(nullptr);
    TypeRecorder recorder;
    root.Accept(&recorder);
    // The empty element and the empty geometry leave no entry. Appearance follows Shape directly
    // because its slot comes first, although geometry was filled earlier.
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"Group", "Shape", "Appearance", "Sphere"}));

    // Deletes the whole sub-tree, since the children value owns its records; root keeps the slot,
    // now absent.
    root.ClearFields();
    EXPECT_EQ(root.Slots().GetSlotValue(VRML::Group::kChildren), nullptr);
}

TEST(VRMLNode, KeepsDefNamesUpToTheirLimit)
{
    VRML::Sphere sphere;
    // Of the 300 characters the first 255 remain.
    sphere.SetDefName(std::string(300, 'n'));
    EXPECT_EQ(sphere.GetDefName(), std::string(VRML::Node::kMaxDefNameLength, 'n'));
}

// Reports its own destruction through an outside counter, which can still be read after the object
// is gone.
class CountedSwitch final : public ISwitchProperty {
public:
    explicit CountedSwitch(int* destroyed) : m_destroyed(destroyed) {}
    void SetChoice(int choice) override { lastChoice = choice; }
    int lastChoice = -2;

private:
    // Private, so the test can neither delete the object directly nor place it on the stack; it
    // has to go through ReleaseReference.
    ~CountedSwitch() override { ++*m_destroyed; }
    int* m_destroyed;
};

TEST(RCProperty, LastReleaseDeletesTheProperty)
{
    int destroyed = 0;
    auto* property = new CountedSwitch(&destroyed);
    // The creator starts out holding one reference and has to release it.
    EXPECT_EQ(property->GetReferenceCount(), 1);
    property->AddReference();
    // The count goes from 1 to 2 and back to 1, so the object must still exist.
    property->ReleaseReference();
    EXPECT_EQ(destroyed, 0);
    property->SetName("Lamp");
    EXPECT_EQ(property->GetName(), "Lamp");
    // A null name is accepted and reads back as the empty string.
    property->SetName(nullptr);
    EXPECT_EQ(property->GetName(), "");
    // Gives up the creator's reference, the last one. The property pointer dangles from here on,
    // so only the counter is read.
    property->ReleaseReference();
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
