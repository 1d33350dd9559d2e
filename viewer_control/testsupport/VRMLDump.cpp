/*
 * Writes a VRML record tree as text by two functions that call each other: DumpVRML walks the
 * slots of a node, and DumpVRMLField turns each slot's value into text, going back to DumpVRML for
 * child nodes. A visitor supplies the type name and a newly made record of the same type, whose
 * slots serve as the defaults. Values are compared as text, so what the number format rounds away
 * does not count as a difference.
 */
#include "viewer_control/testsupport/VRMLDump.h"

#include <cstdio>
#include <memory>

#include "viewer_control/VRMLNode.h"

namespace testsupport {
namespace {

// %g keeps six significant digits, so a float 0.1 prints as 0.1 and not as 0.100000001. The
// longest results, such as -1.23457e-308, fit the buffer with room to spare.
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

template <class Values>
std::string Numbers(const Values& values)
{
    std::string text;
    for (const auto value : values) {
        if (!text.empty()) text += ' ';
        text += Number(value);
    }
    return text;
}

// The triples (1, 0, 0) and (0, 1, 0) give "[1 0 0, 0 1 0]"; an empty list gives "[]".
template <class Triples>
std::string TripleList(const Triples& triples)
{
    std::string text = "[";
    for (size_t i = 0; i < triples.size(); ++i) text += (i == 0 ? "" : ", ") + Numbers(triples[i]);
    return text + "]";
}

// The type name and a fresh record of the same type.
class Namer final : public VRML::IVRMLVisitor {
public:
    std::string name;
    // Null until a Visit has run; DumpVRML reads it for each slot, so Accept must come first.
    std::unique_ptr<VRML::Node> fresh;

    void Visit(VRML::Transform&) override { Set<VRML::Transform>("Transform"); }
    void Visit(VRML::Switch&) override { Set<VRML::Switch>("Switch"); }
    void Visit(VRML::Sphere&) override { Set<VRML::Sphere>("Sphere"); }
    void Visit(VRML::Shape&) override { Set<VRML::Shape>("Shape"); }
    void Visit(VRML::Normal&) override { Set<VRML::Normal>("Normal"); }
    void Visit(VRML::Material&) override { Set<VRML::Material>("Material"); }
    void Visit(VRML::IndexedLineSet&) override { Set<VRML::IndexedLineSet>("IndexedLineSet"); }
    void Visit(VRML::IndexedFaceSet&) override { Set<VRML::IndexedFaceSet>("IndexedFaceSet"); }
    void Visit(VRML::Group&) override { Set<VRML::Group>("Group"); }
    void Visit(VRML::Cylinder&) override { Set<VRML::Cylinder>("Cylinder"); }
    void Visit(VRML::Coordinate&) override { Set<VRML::Coordinate>("Coordinate"); }
    void Visit(VRML::Cone&) override { Set<VRML::Cone>("Cone"); }
    void Visit(VRML::Color&) override { Set<VRML::Color>("Color"); }
    void Visit(VRML::Box&) override { Set<VRML::Box>("Box"); }
    void Visit(VRML::Appearance&) override { Set<VRML::Appearance>("Appearance"); }

private:
    template <class T>
    void Set(const char* type)
    {
        name = type;
        fresh = std::make_unique<T>();
    }
};

}  // namespace

std::string DumpVRMLField(const VRML::Field* value)
{
    using namespace VRML;
    if (value == nullptr) return "-";
    if (const auto* b = dynamic_cast<const SFBool*>(value)) return b->value ? "TRUE" : "FALSE";
    if (const auto* f = dynamic_cast<const SFFloat*>(value)) return Number(f->value);
    if (const auto* i = dynamic_cast<const SFInt32*>(value)) return std::to_string(i->value);
    if (const auto* v = dynamic_cast<const SFVec3f*>(value)) return Numbers(v->value);
    if (const auto* c = dynamic_cast<const SFColor*>(value)) return Numbers(c->value);
    if (const auto* r = dynamic_cast<const SFRotation*>(value)) return Numbers(r->value);
    if (const auto* l = dynamic_cast<const MFInt32*>(value)) {
        std::string list(1, '[');
        list += Numbers(l->values);
        list += ']';
        return list;
    }
    if (const auto* l = dynamic_cast<const MFColor*>(value)) return TripleList(l->values);
    if (const auto* l = dynamic_cast<const MFVec3f*>(value)) return TripleList(l->values);
    if (const auto* n = dynamic_cast<const SFNode*>(value)) return DumpVRML(n->node.get());
    if (const auto* l = dynamic_cast<const MFNode*>(value)) {
        std::string text = "[";
        for (size_t i = 0; i < l->nodes.size(); ++i) text += (i == 0 ? "" : ", ") + DumpVRML(l->nodes[i].get());
        return text + "]";
    }
    // A field kind with no branch above gives this text for the fresh record too, so DumpVRML
    // leaves such a slot out as unchanged.
    return "?";
}

// A node shared by several parents is written out in full under each of them.
std::string DumpVRML(const VRML::Node* node)
{
    if (node == nullptr) return "NULL";
    Namer namer;
    // Accept needs a non-const node; Namer changes only its own members, so the record stays as it
    // was.
    const_cast<VRML::Node*>(node)->Accept(&namer);
    std::string text = namer.name;
    if (!node->GetDefName().empty()) text += "#" + node->GetDefName();
    text += "{";
    const VRML::FieldSlots& slots = node->Slots();
    bool first = true;
    for (size_t i = 0; i < slots.GetSlotCount(); ++i) {
        const std::string value = DumpVRMLField(slots.GetSlotValue(i));
        // Both records are of one type, so index i names the same slot in each.
        if (value == DumpVRMLField(namer.fresh->Slots().GetSlotValue(i))) continue;
        text += (first ? "" : "; ") + slots.GetSlotName(i) + "=" + value;
        // Cleared only once a slot is written, so skipped slots leave no stray separator.
        first = false;
    }
    return text + "}";
}

}  // namespace testsupport
