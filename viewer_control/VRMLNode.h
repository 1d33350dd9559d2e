#pragma once
// The node records that the VRML97 reader builds (VRMLReader.h) and the
// visitor through which the scene-graph builder walks them.
//
// A record has a fixed list of field slots in an order the builder relies on
// (it reads slots by position: use the k... constants of each record), each
// with its VRML97 field name and a value that may be absent, also where the
// record starts with a default. An SFNode slot may hold no node and an MFNode
// may hold none elements; walkers skip both. Records form a tree: each is
// owned by one SFNode, one MFNode or the caller (the root). USE makes copies,
// and a copy has an empty DEF name, so only the record that carried the DEF
// is found by name.
//
//   VRML::Group root;
//   if (root.ParseScene(text) == 0) root.Accept(&builder);   // builder descends itself
//
// One thread at a time per tree.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "viewer_control/VRMLField.h"
#include "viewer_control/VRMLReader.h"

namespace VRML {

class IVRMLVisitor;
class Appearance;
class Box;
class Color;
class Cone;
class Coordinate;
class Cylinder;
class Group;
class IndexedFaceSet;
class IndexedLineSet;
class Material;
class Normal;
class Shape;
class Sphere;
class Switch;
class Transform;

// The field slots of a record. Destroying them destroys the sub-tree.
class FieldSlots {
public:
    struct Slot {
        std::string name;               // the VRML97 field name, fixed by the record
        std::unique_ptr<Field> value;   // absent when null
    };

    // Gives target (a record of the same type) a copy of every slot's value;
    // a slot that is absent here becomes absent there.
    virtual void CopyFieldsTo(FieldSlots& target) const;
    virtual ~FieldSlots();

    size_t GetSlotCount() const { return m_slots.size(); }
    const std::string& GetSlotName(size_t index) const { return m_slots[index].name; }
    // The value in the slot, null when absent; index below GetSlotCount().
    Field* GetSlotValue(size_t index) const { return m_slots[index].value.get(); }
    // The value when it is present and of type T, otherwise null.
    template <class T>
    T* GetSlotValueAs(size_t index) const
    {
        return dynamic_cast<T*>(GetSlotValue(index));
    }

protected:
    friend class Node;
    std::vector<Slot> m_slots;
};

class Node {
public:
    // The longest DEF name a record keeps; the reader reads DEF and USE names
    // to this length.
    static constexpr size_t kMaxDefNameLength = 255;

    virtual ~Node();
    // Calls the visitor's Visit for this record's type; nothing for null.
    // Does not descend: the visitor decides.
    virtual void Accept(IVRMLVisitor* visitor) = 0;
    // The value pointer of the slot named exactly name, so that a caller can
    // read, replace or fill it; null for the empty name or an unknown one.
    virtual std::unique_ptr<Field>* FindField(const std::string& name);
    // A deep copy of the same type with an empty DEF name. Slots absent here
    // are absent in the copy (the new record's defaults do not survive).
    virtual std::unique_ptr<Node> Clone() const = 0;
    // Clears and deletes every present value; all slots become absent.
    virtual void ClearFields();

    const std::string& GetDefName() const { return m_defName; }
    // Keeps at most kMaxDefNameLength characters.
    void SetDefName(std::string_view name);

    virtual FieldSlots& Slots() = 0;
    const FieldSlots& Slots() const { return const_cast<Node*>(this)->Slots(); }

private:
    std::string m_defName;
};

// What the records share: the two bases, Accept, Clone and the slot access.
template <class Derived>
class Record : public FieldSlots, public Node {
public:
    void Accept(IVRMLVisitor* visitor) override;
    std::unique_ptr<Node> Clone() const override
    {
        auto copy = std::make_unique<Derived>();
        CopyFieldsTo(*copy);
        return copy;
    }
    using Node::Slots;
    FieldSlots& Slots() override { return *this; }

protected:
    void AddSlot(const char* name, std::unique_ptr<Field> value = nullptr)
    {
        m_slots.push_back(Slot{name, std::move(value)});
    }
};

class Appearance final : public Record<Appearance> {
public:
    enum : size_t { kMaterial };
    Appearance();
};

class Box final : public Record<Box> {
public:
    enum : size_t { kSize };
    Box();
};

class Color final : public Record<Color> {
public:
    enum : size_t { kColor };
    Color();
};

class Cone final : public Record<Cone> {
public:
    enum : size_t { kBottomRadius, kHeight, kSide, kBottom };
    Cone();
};

class Coordinate final : public Record<Coordinate> {
public:
    enum : size_t { kPoint };
    Coordinate();
};

class Cylinder final : public Record<Cylinder> {
public:
    enum : size_t { kBottom, kHeight, kRadius, kSide, kTop };
    Cylinder();
};

class Group final : public Record<Group> {
public:
    enum : size_t { kChildren };
    Group();
    // Reads the scene text into this fresh root: 0 when the scene was read,
    // 1 when not (bad header, nothing after it, or a reading limit met; see
    // VRMLReader.h). limitMet (may be null) receives the limit met; watcher
    // (may be null) is told of every record at the top of the text.
    [[nodiscard]] int ParseScene(std::string_view text, SceneLimit* limitMet = nullptr,
                                 ISceneReadWatcher* watcher = nullptr);
};

class IndexedFaceSet final : public Record<IndexedFaceSet> {
public:
    enum : size_t {
        kColor, kCoord, kNormal, kColorIndex, kColorPerVertex, kCoordIndex, kNormalIndex, kNormalPerVertex
    };
    IndexedFaceSet();
};

class IndexedLineSet final : public Record<IndexedLineSet> {
public:
    enum : size_t { kColor, kCoord, kColorIndex, kColorPerVertex, kCoordIndex };
    IndexedLineSet();
};

class Material final : public Record<Material> {
public:
    enum : size_t { kAmbientIntensity, kDiffuseColor, kEmissiveColor, kShininess, kSpecularColor, kTransparency };
    Material();
};

class Normal final : public Record<Normal> {
public:
    enum : size_t { kVector };
    Normal();
};

class Shape final : public Record<Shape> {
public:
    enum : size_t { kAppearance, kGeometry };
    Shape();
};

class Sphere final : public Record<Sphere> {
public:
    enum : size_t { kRadius };
    Sphere();
};

class Switch final : public Record<Switch> {
public:
    enum : size_t { kChoice, kWhichChoice };
    Switch();
};

class Transform final : public Record<Transform> {
public:
    enum : size_t { kCenter, kChildren, kRotation, kScale, kScaleOrientation, kTranslation };
    Transform();
};

// Implemented by the scene-graph builder, one Visit per record type, in
// this order (the reverse of the alphabetical one).
class IVRMLVisitor {
public:
    virtual ~IVRMLVisitor();
    virtual void Visit(Transform& node) = 0;
    virtual void Visit(Switch& node) = 0;
    virtual void Visit(Sphere& node) = 0;
    virtual void Visit(Shape& node) = 0;
    virtual void Visit(Normal& node) = 0;
    virtual void Visit(Material& node) = 0;
    virtual void Visit(IndexedLineSet& node) = 0;
    virtual void Visit(IndexedFaceSet& node) = 0;
    virtual void Visit(Group& node) = 0;
    virtual void Visit(Cylinder& node) = 0;
    virtual void Visit(Coordinate& node) = 0;
    virtual void Visit(Cone& node) = 0;
    virtual void Visit(Color& node) = 0;
    virtual void Visit(Box& node) = 0;
    virtual void Visit(Appearance& node) = 0;
};

template <class Derived>
void Record<Derived>::Accept(IVRMLVisitor* visitor)
{
    if (visitor != nullptr) visitor->Visit(static_cast<Derived&>(*this));
}

}  // namespace VRML
