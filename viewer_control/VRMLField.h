#pragma once
// The field values that VRML97 node records hold (see VRMLNode.h), one class
// per field type the viewer reads. A value belongs to exactly one owner: a
// record's field slot, an SFNode or an MFNode. Values made by the reader and
// every copy carry a set flag true; Clear drops the value (a sequence frees its
// elements, a node value deletes its nodes).
//
//   auto size = std::make_unique<VRML::SFVec3f>(1.0f, 2.0f, 3.0f);
//   std::unique_ptr<VRML::Field> copy = size->Clone();   // "SFVec3f", set
//
// No thread state; one thread at a time per tree.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VRML {

class Node;

class Field {
public:
    virtual ~Field();
    // The VRML97 type name ("SFVec3f", ...).
    virtual std::string GetTypeName() const = 0;
    // A copy with the set flag true; nodes are copied deeply. The copy of an
    // SFNode whose set flag is false is null.
    virtual std::unique_ptr<Field> Clone() const = 0;
    // Drops the value: the set flag goes false, sequences become empty.
    virtual void Clear() = 0;
};

// A single value of type T with its set flag.
template <class T>
class SingleField : public Field {
public:
    SingleField() = default;
    explicit SingleField(const T& value) : value(value), set(true) {}
    void Clear() override { set = false; }

    T value{};
    bool set = false;
};

class SFBool final : public SingleField<bool> {
public:
    using SingleField::SingleField;
    std::string GetTypeName() const override { return "SFBool"; }
    std::unique_ptr<Field> Clone() const override { return std::make_unique<SFBool>(value); }
};

class SFInt32 final : public SingleField<int32_t> {
public:
    using SingleField::SingleField;
    std::string GetTypeName() const override { return "SFInt32"; }
    std::unique_ptr<Field> Clone() const override { return std::make_unique<SFInt32>(value); }
};

class SFFloat final : public SingleField<float> {
public:
    using SingleField::SingleField;
    std::string GetTypeName() const override { return "SFFloat"; }
    std::unique_ptr<Field> Clone() const override { return std::make_unique<SFFloat>(value); }
};

using Float3 = std::array<float, 3>;

// x, y, z.
class SFVec3f final : public SingleField<Float3> {
public:
    using SingleField::SingleField;
    SFVec3f(float x, float y, float z) : SingleField(Float3{x, y, z}) {}
    std::string GetTypeName() const override { return "SFVec3f"; }
    std::unique_ptr<Field> Clone() const override { return std::make_unique<SFVec3f>(value); }
};

// Red, green, blue, each kept within 0 to 1 by the colour rule of the reader.
class SFColor final : public SingleField<Float3> {
public:
    using SingleField::SingleField;
    SFColor(float red, float green, float blue) : SingleField(Float3{red, green, blue}) {}
    std::string GetTypeName() const override { return "SFColor"; }
    std::unique_ptr<Field> Clone() const override { return std::make_unique<SFColor>(value); }
};

// Axis x, y, z, then the angle as written (radians).
class SFRotation final : public SingleField<std::array<float, 4>> {
public:
    using SingleField::SingleField;
    SFRotation(float x, float y, float z, float angle) : SingleField(std::array<float, 4>{x, y, z, angle}) {}
    std::string GetTypeName() const override { return "SFRotation"; }
    std::unique_ptr<Field> Clone() const override { return std::make_unique<SFRotation>(value); }
};

// A sequence of plain elements; elements are only appended.
template <class T>
class MultipleField : public Field {
public:
    void Clear() override { values.clear(); }
    size_t GetCount() const { return values.size(); }

    std::vector<T> values;
};

class MFInt32 final : public MultipleField<int32_t> {
public:
    std::string GetTypeName() const override { return "MFInt32"; }
    std::unique_ptr<Field> Clone() const override { return std::make_unique<MFInt32>(*this); }
};

class MFColor final : public MultipleField<Float3> {
public:
    std::string GetTypeName() const override { return "MFColor"; }
    std::unique_ptr<Field> Clone() const override { return std::make_unique<MFColor>(*this); }
};

class MFVec3f final : public MultipleField<Float3> {
public:
    std::string GetTypeName() const override { return "MFVec3f"; }
    std::unique_ptr<Field> Clone() const override { return std::make_unique<MFVec3f>(*this); }
};

// One node record (owned; may be none) and a set flag.
class SFNode final : public Field {
public:
    SFNode();
    explicit SFNode(std::unique_ptr<Node> node);
    ~SFNode() override;
    std::string GetTypeName() const override { return "SFNode"; }
    std::unique_ptr<Field> Clone() const override;
    void Clear() override;

    std::unique_ptr<Node> node;
    bool set = false;
};

// A sequence of node records (owned); an element may be none.
class MFNode final : public Field {
public:
    MFNode();
    ~MFNode() override;
    std::string GetTypeName() const override { return "MFNode"; }
    std::unique_ptr<Field> Clone() const override;
    void Clear() override;
    size_t GetCount() const { return nodes.size(); }

    std::vector<std::unique_ptr<Node>> nodes;
};

}  // namespace VRML
