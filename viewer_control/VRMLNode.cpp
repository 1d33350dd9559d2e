/*
 * Implements ownership, copying and lookup for the record tree, and gives each record type its
 * slots and starting values. Copying recurses: a record's Clone calls CopyFieldsTo, which clones
 * each value, and a node value clones the records it holds. The constructors must add slots in the
 * order of the record's k... constants, because callers read slots by position.
 */
#include "viewer_control/VRMLNode.h"

#include <utility>

namespace VRML {

Field::~Field() = default;

// The constructors and destructors of both node values are defined here because destroying a
// unique_ptr<Node> needs the complete Node, which VRMLField.h only declares.
SFNode::SFNode() = default;
SFNode::SFNode(std::unique_ptr<Node> node) : node(std::move(node)), set(true) {}
SFNode::~SFNode() = default;

std::unique_ptr<Field> SFNode::Clone() const
{
    // Null here makes CopyFieldsTo leave the target slot absent. A set value without a node is
    // different: it copies to a set value without a node.
    if (!set) return nullptr;
    return std::make_unique<SFNode>(node ? node->Clone() : nullptr);
}

void SFNode::Clear()
{
    node.reset();
    set = false;
}

MFNode::MFNode() = default;
MFNode::~MFNode() = default;

std::unique_ptr<Field> MFNode::Clone() const
{
    auto copy = std::make_unique<MFNode>();
    copy->nodes.reserve(nodes.size());
    // Empty elements are copied as empty, so each child keeps its index.
    for (const std::unique_ptr<Node>& node : nodes) copy->nodes.push_back(node ? node->Clone() : nullptr);
    return copy;
}

void MFNode::Clear() { nodes.clear(); }

void FieldSlots::CopyFieldsTo(FieldSlots& target) const
{
    // Assigning null matters as much as assigning a copy: a fresh Box starts with size 2 2 2, and
    // only this removes it when the source has no size. The double bound keeps the index valid in
    // both lists.
    for (size_t i = 0; i < m_slots.size() && i < target.m_slots.size(); ++i) {
        target.m_slots[i].value = m_slots[i].value ? m_slots[i].value->Clone() : nullptr;
    }
}

FieldSlots::~FieldSlots() = default;

Node::~Node() = default;

// The returned address points into the slot vector, so it holds only while the record lives and no
// slot is added.
std::unique_ptr<Field>* Node::FindField(const std::string& name)
{
    if (name.empty()) return nullptr;
    FieldSlots& slots = Slots();
    for (size_t i = 0; i < slots.GetSlotCount(); ++i) {
        if (slots.GetSlotName(i) == name) return &slots.m_slots[i].value;
    }
    return nullptr;
}

void Node::ClearFields()
{
    // Only the values go; slot names and positions stay, so FindField and the k... constants still
    // work afterwards.
    for (FieldSlots::Slot& slot : Slots().m_slots) {
        if (slot.value) slot.value->Clear();
        slot.value.reset();
    }
}

// A shorter name passes whole, since substr stops at the end of the text.
void Node::SetDefName(std::string_view name) { m_defName.assign(name.substr(0, kMaxDefNameLength)); }

IVRMLVisitor::~IVRMLVisitor() = default;

namespace {
std::unique_ptr<Field> Bool(bool value) { return std::make_unique<SFBool>(value); }
std::unique_ptr<Field> Float(float value) { return std::make_unique<SFFloat>(value); }
std::unique_ptr<Field> Vec3(float x, float y, float z) { return std::make_unique<SFVec3f>(x, y, z); }
// An angle of zero about z, which leaves a valid axis in the value.
std::unique_ptr<Field> NoRotation() { return std::make_unique<SFRotation>(0.0f, 0.0f, 1.0f, 0.0f); }
}  // namespace

Appearance::Appearance() { AddSlot("material"); }

Box::Box() { AddSlot("size", Vec3(2.0f, 2.0f, 2.0f)); }

Color::Color() { AddSlot("color"); }

Cone::Cone()
{
    AddSlot("bottomRadius", Float(1.0f));
    AddSlot("height", Float(2.0f));
    AddSlot("side", Bool(true));
    AddSlot("bottom", Bool(true));
}

Coordinate::Coordinate() { AddSlot("point"); }

Cylinder::Cylinder()
{
    AddSlot("bottom", Bool(true));
    AddSlot("height", Float(2.0f));
    AddSlot("radius", Float(1.0f));
    AddSlot("side", Bool(true));
    AddSlot("top", Bool(true));
}

Group::Group() { AddSlot("children"); }

IndexedFaceSet::IndexedFaceSet()
{
    AddSlot("color");
    AddSlot("coord");
    AddSlot("normal");
    AddSlot("colorIndex");
    AddSlot("colorPerVertex", Bool(true));
    AddSlot("coordIndex");
    AddSlot("normalIndex");
    AddSlot("normalPerVertex", Bool(true));
}

IndexedLineSet::IndexedLineSet()
{
    AddSlot("color");
    AddSlot("coord");
    AddSlot("colorIndex");
    AddSlot("colorPerVertex", Bool(true));
    AddSlot("coordIndex");
}

// No defaults here: GetSlotValue gives null for each of the six until a value is put in.
Material::Material()
{
    for (const char* name :
         {"ambientIntensity", "diffuseColor", "emissiveColor", "shininess", "specularColor", "transparency"}) {
        AddSlot(name);
    }
}

Normal::Normal() { AddSlot("vector"); }

Shape::Shape()
{
    AddSlot("appearance");
    AddSlot("geometry");
}

Sphere::Sphere() { AddSlot("radius"); }

Switch::Switch()
{
    AddSlot("choice");
    // In VRML97 a choice of -1 selects no child.
    AddSlot("whichChoice", std::make_unique<SFInt32>(-1));
}

// The starting values together amount to the identity transform; children is absent until filled.
Transform::Transform()
{
    AddSlot("center", Vec3(0.0f, 0.0f, 0.0f));
    AddSlot("children");
    AddSlot("rotation", NoRotation());
    AddSlot("scale", Vec3(1.0f, 1.0f, 1.0f));
    AddSlot("scaleOrientation", NoRotation());
    AddSlot("translation", Vec3(0.0f, 0.0f, 0.0f));
}

}  // namespace VRML
