#include "viewer_control/VRMLReader.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "viewer_control/VRMLNode.h"
#include "viewer_control/VRMLTokenizer.h"

namespace VRML {
namespace {

// The readers of the node-type table: the fifteen built types, then the one
// that passes a node over, then those that pass a statement over whole.
enum class Reader {
    kAppearance, kBox, kColor, kCone, kCoordinate, kCylinder, kGroup, kIndexedFaceSet, kIndexedLineSet,
    kMaterial, kNormal, kShape, kSphere, kSwitch, kTransform, kSkipUnbuilt, kSkipRoute, kSkipProto,
    kSkipExternProto, kNone
};

constexpr std::array<std::pair<std::string_view, Reader>, 57> kNodeTypeTable = {{
    {"Appearance", Reader::kAppearance}, {"Box", Reader::kBox}, {"Color", Reader::kColor},
    {"Cone", Reader::kCone}, {"Coordinate", Reader::kCoordinate}, {"Cylinder", Reader::kCylinder},
    {"Group", Reader::kGroup}, {"IndexedFaceSet", Reader::kIndexedFaceSet},
    {"IndexedLineSet", Reader::kIndexedLineSet}, {"Material", Reader::kMaterial}, {"Normal", Reader::kNormal},
    {"Shape", Reader::kShape}, {"Sphere", Reader::kSphere}, {"Switch", Reader::kSwitch},
    {"Transform", Reader::kTransform},
    {"Anchor", Reader::kSkipUnbuilt}, {"AudioClip", Reader::kSkipUnbuilt}, {"Background", Reader::kSkipUnbuilt},
    {"Billboard", Reader::kSkipUnbuilt}, {"Collision", Reader::kSkipUnbuilt},
    {"ColorInterpolator", Reader::kSkipUnbuilt}, {"CoordinateInterpolator", Reader::kSkipUnbuilt},
    {"CylinderSensor", Reader::kSkipUnbuilt}, {"DirectionalLight", Reader::kSkipUnbuilt},
    {"ElevationGrid", Reader::kSkipUnbuilt}, {"Extrusion", Reader::kSkipUnbuilt}, {"Fog", Reader::kSkipUnbuilt},
    {"FontStyle", Reader::kSkipUnbuilt}, {"ImageTexture", Reader::kSkipUnbuilt}, {"Inline", Reader::kSkipUnbuilt},
    {"LOD", Reader::kSkipUnbuilt}, {"MovieTexture", Reader::kSkipUnbuilt},
    {"NavigationInfo", Reader::kSkipUnbuilt}, {"NormalInterpolator", Reader::kSkipUnbuilt},
    {"OrientationInterpolator", Reader::kSkipUnbuilt}, {"PixelTexture", Reader::kSkipUnbuilt},
    {"PlaneSensor", Reader::kSkipUnbuilt}, {"PointLight", Reader::kSkipUnbuilt}, {"PointSet", Reader::kSkipUnbuilt},
    {"PositionInterpolator", Reader::kSkipUnbuilt}, {"ProximitySensor", Reader::kSkipUnbuilt},
    {"ScalarInterpolator", Reader::kSkipUnbuilt}, {"Script", Reader::kSkipUnbuilt}, {"Sound", Reader::kSkipUnbuilt},
    {"SphereSensor", Reader::kSkipUnbuilt}, {"SpotLight", Reader::kSkipUnbuilt}, {"Text", Reader::kSkipUnbuilt},
    {"TextureCoordinate", Reader::kSkipUnbuilt}, {"TextureTransform", Reader::kSkipUnbuilt},
    {"TimeSensor", Reader::kSkipUnbuilt}, {"TouchSensor", Reader::kSkipUnbuilt}, {"Viewpoint", Reader::kSkipUnbuilt},
    {"VisibilitySensor", Reader::kSkipUnbuilt}, {"WorldInfo", Reader::kSkipUnbuilt},
    // Statements are passed over as their own words and blocks, never with
    // the node that follows them.
    {"ROUTE", Reader::kSkipRoute}, {"PROTO", Reader::kSkipProto}, {"EXTERNPROTO", Reader::kSkipExternProto},
}};

// A DEF or USE name is read as far as a record keeps it, at the top as in a
// body: a USE finds the node that a DEF of the same name made wherever
// either stands.
constexpr size_t kNameWordLimit = Node::kMaxDefNameLength;

Reader FindNodeReader(std::string_view type)
{
    for (const auto& [name, reader] : kNodeTypeTable) {
        if (name == type) return reader;
    }
    return Reader::kSkipUnbuilt;
}

enum class Value { kSFNode, kMFNode, kSFBool, kSFFloat, kSFInt32, kSFVec3f, kSFRotation, kSFColor,
                   kMFInt32, kMFColor, kMFVec3f, kNothing };

// One accepted field: its value reader (with the fixed node reader of an
// SFNode, kNone for the type named in the text), the default of a number
// that does not convert, whether it goes into the record's slot of the same
// name, and whether it may be written more than once.
struct FieldRule {
    std::string_view name;
    Value value;
    Reader fixed = Reader::kNone;
    float fallback = 0.0f;
    bool stored = true;
    bool repeatable = false;
};

// A kind keyword of the prefix ("exposedField") with the type keywords that
// may follow it.
struct KindRule {
    std::string_view kind;
    std::vector<std::string_view> types;
};

struct NodeRules {
    std::vector<KindRule> kinds;
    std::vector<FieldRule> fields;
    size_t limit = 1;        // fields after which the node is complete
    bool oneField = false;   // only its one field, the rest of the body ignored
};

FieldRule Discarded(FieldRule rule)
{
    rule.stored = false;
    return rule;
}

FieldRule Repeatable(FieldRule rule)
{
    rule.repeatable = true;
    return rule;
}

const NodeRules& RulesOf(Reader reader)
{
    using V = Value;
    using R = Reader;
    static const std::array<NodeRules, 15> kRules = {{
        /* Appearance */ {{{"exposedField", {"SFNode"}}},
                          {{"material", V::kSFNode, R::kMaterial},
                           Discarded({"texture", V::kSFNode, R::kSkipUnbuilt}),
                           Discarded({"textureTransform", V::kSFNode, R::kSkipUnbuilt})},
                          3},
        /* Box */ {{{"field", {"SFVec3f"}}}, {{"size", V::kSFVec3f}}, 1, true},
        /* Color */ {{{"exposedField", {"MFColor"}}}, {{"color", V::kMFColor}}, 1, true},
        /* Cone */ {{{"field", {"SFBool", "SFFloat"}}},
                    {{"bottom", V::kSFBool}, {"height", V::kSFFloat, R::kNone, 2.0f},
                     {"bottomRadius", V::kSFFloat, R::kNone, 1.0f}, {"side", V::kSFBool}},
                    4},
        /* Coordinate */ {{{"exposedField", {"MFVec3f"}}}, {{"point", V::kMFVec3f}}, 1, true},
        /* Cylinder */ {{{"field", {"SFBool", "SFFloat"}}},
                        {{"bottom", V::kSFBool}, {"height", V::kSFFloat, R::kNone, 2.0f},
                         {"radius", V::kSFFloat, R::kNone, 1.0f}, {"side", V::kSFBool}, {"top", V::kSFBool}},
                        5},
        /* Group */ {{{"eventIn", {"MFNode"}}, {"exposedField", {"MFNode"}}, {"field", {"SFVec3f"}}},
                     {{"children", V::kMFNode}, Discarded({"bboxCenter", V::kSFVec3f}),
                      Discarded({"bboxSize", V::kSFVec3f}), Discarded({"addChildren", V::kNothing}),
                      Discarded({"removeChildren", V::kNothing})},
                     5},
        /* IndexedFaceSet */ {{{"exposedField", {"SFNode"}}, {"field", {"SFBool", "MFInt32", "SFFloat"}},
                               {"eventIn", {"MFInt32"}}},
                              {{"color", V::kSFNode, R::kColor}, {"coord", V::kSFNode, R::kCoordinate},
                               {"normal", V::kSFNode, R::kNormal}, {"colorIndex", V::kMFInt32},
                               {"coordIndex", V::kMFInt32}, {"normalIndex", V::kMFInt32},
                               {"colorPerVertex", V::kSFBool}, {"normalPerVertex", V::kSFBool},
                               Discarded({"texCoord", V::kSFNode}), Discarded({"ccw", V::kSFBool}),
                               Discarded({"convex", V::kSFBool}), Discarded({"solid", V::kSFBool}),
                               Discarded({"texCoordIndex", V::kMFInt32}),
                               Repeatable(Discarded({"creaseAngle", V::kSFFloat})),
                               Repeatable(Discarded({"set_colorIndex", V::kNothing})),
                               Repeatable(Discarded({"set_coordIndex", V::kNothing})),
                               Repeatable(Discarded({"set_normalIndex", V::kNothing})),
                               Repeatable(Discarded({"set_texCoordIndex", V::kNothing}))},
                              18},
        /* IndexedLineSet */ {{{"exposedField", {"SFNode"}}, {"field", {"SFBool", "MFInt32"}},
                               {"eventIn", {"MFInt32"}}},
                              {{"color", V::kSFNode, R::kColor}, {"coord", V::kSFNode, R::kCoordinate},
                               {"colorIndex", V::kMFInt32}, {"coordIndex", V::kMFInt32},
                               {"colorPerVertex", V::kSFBool},
                               Repeatable(Discarded({"set_colorIndex", V::kNothing})),
                               Repeatable(Discarded({"set_coordIndex", V::kNothing}))},
                              7},
        /* Material */ {{{"exposedField", {"SFFloat", "SFColor"}}},
                        {{"ambientIntensity", V::kSFFloat, R::kNone, 0.2f}, {"diffuseColor", V::kSFColor},
                         {"emissiveColor", V::kSFColor}, {"specularColor", V::kSFColor},
                         {"shininess", V::kSFFloat, R::kNone, 0.2f}, {"transparency", V::kSFFloat}},
                        6},
        /* Normal */ {{{"exposedField", {"MFVec3f"}}}, {{"vector", V::kMFVec3f}}, 1, true},
        /* Shape */ {{{"exposedField", {"SFNode"}}},
                     {{"appearance", V::kSFNode, R::kAppearance}, {"geometry", V::kSFNode}},
                     2},
        /* Sphere */ {{{"field", {"SFFloat"}}}, {{"radius", V::kSFFloat, R::kNone, 1.0f}}, 1, true},
        /* Switch */ {{{"exposedField", {"MFNode", "SFInt32"}}},
                      {{"choice", V::kMFNode}, {"whichChoice", V::kSFInt32, R::kNone, -1.0f}},
                      2},
        /* Transform */ {{{"exposedField", {"MFNode", "SFVec3f", "SFRotation"}}, {"field", {"SFVec3f"}},
                          {"eventIn", {"MFNode"}}},
                         {{"rotation", V::kSFRotation}, {"scaleOrientation", V::kSFRotation},
                          {"children", V::kMFNode}, {"translation", V::kSFVec3f}, {"center", V::kSFVec3f},
                          {"scale", V::kSFVec3f}, Discarded({"bboxCenter", V::kSFVec3f}),
                          Discarded({"bboxSize", V::kSFVec3f})},
                         10},
    }};
    return kRules[static_cast<size_t>(reader)];
}

std::unique_ptr<Node> CreateRecord(Reader reader)
{
    switch (reader) {
    case Reader::kAppearance: return std::make_unique<Appearance>();
    case Reader::kBox: return std::make_unique<Box>();
    case Reader::kColor: return std::make_unique<Color>();
    case Reader::kCone: return std::make_unique<Cone>();
    case Reader::kCoordinate: return std::make_unique<Coordinate>();
    case Reader::kCylinder: return std::make_unique<Cylinder>();
    case Reader::kGroup: return std::make_unique<Group>();
    case Reader::kIndexedFaceSet: return std::make_unique<IndexedFaceSet>();
    case Reader::kIndexedLineSet: return std::make_unique<IndexedLineSet>();
    case Reader::kMaterial: return std::make_unique<Material>();
    case Reader::kNormal: return std::make_unique<Normal>();
    case Reader::kShape: return std::make_unique<Shape>();
    case Reader::kSphere: return std::make_unique<Sphere>();
    case Reader::kSwitch: return std::make_unique<Switch>();
    case Reader::kTransform: return std::make_unique<Transform>();
    default: return nullptr;
    }
}

// Calls visit for every record directly below the value.
template <class Visit>
void ForEachChild(const Field* value, Visit&& visit)
{
    if (const auto* single = dynamic_cast<const SFNode*>(value)) {
        if (single->node) visit(*single->node);
    } else if (const auto* list = dynamic_cast<const MFNode*>(value)) {
        for (const std::unique_ptr<Node>& node : list->nodes) {
            if (node) visit(*node);
        }
    }
}

// Records, levels and array elements of a sub-tree, the record itself included.
struct TreeSize {
    size_t records = 0;
    size_t height = 0;
    size_t elements = 0;
};

// The elements of a field array (points, colours, indices); 0 for any other value.
size_t ElementsOf(const Field* value)
{
    if (const auto* numbers = dynamic_cast<const MultipleField<int32_t>*>(value)) return numbers->GetCount();
    if (const auto* triples = dynamic_cast<const MultipleField<Float3>*>(value)) return triples->GetCount();
    return 0;
}

TreeSize Measure(const Node& node)
{
    TreeSize size{1, 1, 0};
    const FieldSlots& slots = node.Slots();
    for (size_t i = 0; i < slots.GetSlotCount(); ++i) {
        size.elements += ElementsOf(slots.GetSlotValue(i));
        ForEachChild(slots.GetSlotValue(i), [&size](const Node& child) {
            const TreeSize below = Measure(child);
            size.records += below.records;
            size.elements += below.elements;
            size.height = std::max(size.height, below.height + 1);
        });
    }
    return size;
}

// The records named by DEF during one reading, in registration order per
// name. It does not own them; a record that the reader frees again (a node
// that failed after a named node inside it was read) leaves the table first,
// so that a later USE never copies freed memory.
class NameTable {
public:
    void Register(const Node* node)
    {
        if (node == nullptr) return;
        m_byName[node->GetDefName()].push_back(node);
        m_named.emplace(node, node->GetDefName());
    }

    const Node* Find(std::string_view name) const
    {
        const auto found = m_byName.find(std::string(name));
        return (found == m_byName.end() || found->second.empty()) ? nullptr : found->second.front();
    }

    void Forget(const Node& node)
    {
        const auto named = m_named.find(&node);
        if (named != m_named.end()) {
            std::vector<const Node*>& entries = m_byName[named->second];
            entries.erase(std::find(entries.begin(), entries.end(), &node));
            m_named.erase(named);
        }
        const FieldSlots& slots = node.Slots();
        for (size_t i = 0; i < slots.GetSlotCount(); ++i) {
            ForEachChild(slots.GetSlotValue(i), [this](const Node& child) { Forget(child); });
        }
    }

    void Forget(const Field& value)
    {
        ForEachChild(&value, [this](const Node& child) { Forget(child); });
    }

    bool Empty() const { return m_named.empty(); }

private:
    std::unordered_map<std::string, std::vector<const Node*>> m_byName;
    std::unordered_map<const Node*, std::string> m_named;
};

// The state of one ParseScene call.
class SceneReader {
public:
    explicit SceneReader(std::string_view text) : m_cursor(text) {}

    Cursor& GetCursor() { return m_cursor; }
    NameTable& Names() { return m_names; }
    SceneLimit LimitMet() const { return m_limitMet; }

    std::unique_ptr<Node> CallReader(Reader reader, std::string_view defName);
    // A copy of the first record registered under name, without the name;
    // null when none is.
    std::unique_ptr<Node> Use(std::string_view name);

private:
    std::unique_ptr<Node> ReadRecord(Reader reader, std::string_view defName);
    // Reads one field of the record; false when the node fails.
    bool ReadField(Node& record, const NodeRules& rules, std::vector<bool>& read);
    std::unique_ptr<Field> ReadValue(const FieldRule& rule);
    // Success flag, and a record or none.
    bool ReadNode(Reader fixed, std::unique_ptr<Node>& result);
    std::unique_ptr<SFNode> ReadSFNode(Reader fixed);
    std::unique_ptr<MFNode> ReadMFNode();
    std::unique_ptr<Node> SkipUnbuiltNode();
    std::unique_ptr<Node> SkipRoute();
    std::unique_ptr<Node> SkipProto(bool external);
    // Moves the cursor past the block that the next opener starts.
    void PassBlock(char opener, char closer);
    std::unique_ptr<Node> Copy(const Node& source);
    void StopAtLimit(SceneLimit limit)
    {
        m_limitMet = limit;
        m_cursor.Lose();
    }
    template <class T>
    void Discard(std::unique_ptr<T> value)
    {
        if (value && !m_names.Empty()) m_names.Forget(*value);
    }

    Cursor m_cursor;
    NameTable m_names;
    size_t m_depth = 0;     // records being read, the one at hand included
    size_t m_records = 0;   // records made so far, copies included
    size_t m_copiedElements = 0;   // array elements that USE copies made so far
    SceneLimit m_limitMet = SceneLimit::kNone;
};

std::unique_ptr<Node> SceneReader::CallReader(Reader reader, std::string_view defName)
{
    if (reader == Reader::kSkipUnbuilt) return SkipUnbuiltNode();
    if (reader == Reader::kSkipRoute) return SkipRoute();
    if (reader == Reader::kSkipProto || reader == Reader::kSkipExternProto) {
        return SkipProto(reader == Reader::kSkipExternProto);
    }
    return ReadRecord(reader, defName);
}

void SceneReader::PassBlock(char opener, char closer)
{
    if (m_cursor.IsLost()) return;
    const size_t open = m_cursor.Next(opener, m_cursor.pos);
    m_cursor.pos = open == kLost ? kLost : FindBlockEnd(m_cursor, m_cursor.pos, opener, closer);
}

std::unique_ptr<Node> SceneReader::SkipUnbuiltNode()
{
    PassBlock('{', '}');
    return nullptr;
}

// PROTO name [ interface ] { body }, or EXTERNPROTO name [ interface ] and
// its URL: one quoted string, one word, or a list of strings in brackets.
std::unique_ptr<Node> SceneReader::SkipProto(bool external)
{
    std::string_view name;
    if (m_cursor.IsLost() || !ReadWord(m_cursor, kTopWordLimit, name)) return nullptr;
    PassBlock('[', ']');
    if (!external) {
        PassBlock('{', '}');
        return nullptr;
    }
    const size_t at = SkipBlanks(m_cursor.text, m_cursor.pos);
    if (at == kLost) {
        m_cursor.Lose();
    } else if (m_cursor.text[at] == '[') {
        m_cursor.pos = FindBlockEnd(m_cursor, at, '[', ']');
    } else if (m_cursor.text[at] == '"') {
        m_cursor.pos = QuotedEnd(m_cursor.text, at);
    } else {
        std::string_view url;
        static_cast<void>(ReadWord(m_cursor, kTopWordLimit, url));
    }
    return nullptr;
}

// ROUTE from.field TO to.field: the statement's own words and nothing more.
std::unique_ptr<Node> SceneReader::SkipRoute()
{
    std::string_view word;
    for (int i = 0; i < 3 && !m_cursor.IsLost(); ++i) {
        if (!ReadWord(m_cursor, kTopWordLimit, word)) break;
    }
    return nullptr;
}

std::unique_ptr<Node> SceneReader::Copy(const Node& source)
{
    // A copy costs memory that its few words of text do not: a named array of
    // 20,000 points used 20,000 times took gigabytes. Copies are counted
    // against a budget of their own and a text that exceeds it is refused.
    const TreeSize size = Measure(source);
    const SceneLimit limit = m_depth + size.height > kMaxSceneDepth       ? SceneLimit::kDepth
                             : m_records + size.records > kMaxSceneRecords ? SceneLimit::kRecords
                             : size.elements > kMaxSceneCopiedElements - m_copiedElements
                                 ? SceneLimit::kCopiedElements
                                 : SceneLimit::kNone;
    if (limit != SceneLimit::kNone) {
        StopAtLimit(limit);
        return nullptr;
    }
    m_records += size.records;
    m_copiedElements += size.elements;
    return source.Clone();
}

std::unique_ptr<Node> SceneReader::Use(std::string_view name)
{
    const Node* named = m_names.Find(name);
    return named != nullptr ? Copy(*named) : nullptr;
}

bool SceneReader::ReadNode(Reader fixed, std::unique_ptr<Node>& result)
{
    result.reset();
    std::string_view word;
    if (m_cursor.IsLost() || !ReadWord(m_cursor, kBodyWordLimit, word)) return false;
    if (word == "USE") {
        if (m_cursor.IsLost() || !ReadWord(m_cursor, kNameWordLimit, word)) return false;
        result = Use(word);
        return true;
    }
    if (word == "DEF") {
        std::string_view name;
        std::string_view type;
        if (m_cursor.IsLost() || !ReadWord(m_cursor, kNameWordLimit, name)) return false;
        if (m_cursor.IsLost() || !ReadWord(m_cursor, kBodyWordLimit, type)) return false;
        result = CallReader(FindNodeReader(type), name);
        m_names.Register(result.get());
        return true;
    }
    if (word == "NULL") return true;
    result = CallReader(fixed != Reader::kNone ? fixed : FindNodeReader(word), {});
    return true;
}

std::unique_ptr<SFNode> SceneReader::ReadSFNode(Reader fixed)
{
    std::unique_ptr<Node> node;
    if (!ReadNode(fixed, node)) {
        m_cursor.Lose();
        return nullptr;
    }
    return std::make_unique<SFNode>(std::move(node));
}

std::unique_ptr<MFNode> SceneReader::ReadMFNode()
{
    auto list = std::make_unique<MFNode>();
    const bool read = ReadList(m_cursor, [this, &list](Cursor&) {
        std::unique_ptr<Node> node;
        if (!ReadNode(Reader::kNone, node)) return false;
        list->nodes.push_back(std::move(node));
        return true;
    });
    if (read) return list;
    Discard(std::move(list));
    return nullptr;
}

std::unique_ptr<Field> SceneReader::ReadValue(const FieldRule& rule)
{
    switch (rule.value) {
    case Value::kSFNode: return ReadSFNode(rule.fixed);
    case Value::kMFNode: return ReadMFNode();
    case Value::kSFBool: return ReadSFBool(m_cursor, true);
    case Value::kSFFloat: return ReadSFFloat(m_cursor, rule.fallback);
    case Value::kSFInt32: return ReadSFInt32(m_cursor, static_cast<int32_t>(rule.fallback));
    case Value::kSFVec3f: return ReadSFVec3f(m_cursor);
    case Value::kSFRotation: return ReadSFRotation(m_cursor);
    case Value::kSFColor: return ReadSFColor(m_cursor);
    case Value::kMFInt32: return ReadMFInt32(m_cursor);
    case Value::kMFColor: return ReadMFColor(m_cursor);
    case Value::kMFVec3f: return ReadMFVec3f(m_cursor);
    case Value::kNothing: return nullptr;
    }
    return nullptr;
}

bool SceneReader::ReadField(Node& record, const NodeRules& rules, std::vector<bool>& read)
{
    auto next = [this](std::string_view& word) {
        return !m_cursor.IsLost() && ReadWord(m_cursor, kBodyWordLimit, word);
    };
    std::string_view name;
    if (!next(name)) return false;
    // The optional kind and type words of an interface-style declaration are
    // passed over, not compared with the field that follows.
    const auto kind = std::find_if(rules.kinds.begin(), rules.kinds.end(),
                                   [name](const KindRule& rule) { return rule.kind == name; });
    if (kind != rules.kinds.end()) {
        if (!next(name)) return false;
        if (std::find(kind->types.begin(), kind->types.end(), name) != kind->types.end() && !next(name)) {
            return false;
        }
    } else if (std::any_of(rules.kinds.begin(), rules.kinds.end(), [name](const KindRule& rule) {
                   return std::find(rule.types.begin(), rule.types.end(), name) != rule.types.end();
               })) {
        if (!next(name)) return false;
    }
    const auto field = std::find_if(rules.fields.begin(), rules.fields.end(),
                                    [name](const FieldRule& rule) { return rule.name == name; });
    if (field == rules.fields.end()) return false;
    const size_t index = static_cast<size_t>(field - rules.fields.begin());
    if (read[index] && !field->repeatable) return false;
    read[index] = true;
    std::unique_ptr<Field> value = ReadValue(*field);
    if (!field->stored) {
        Discard(std::move(value));
        return true;
    }
    std::unique_ptr<Field>* slot = record.FindField(std::string(field->name));
    Discard(std::exchange(*slot, std::move(value)));
    return true;
}

std::unique_ptr<Node> SceneReader::ReadRecord(Reader reader, std::string_view defName)
{
    if (m_cursor.IsLost()) return nullptr;
    const size_t open = m_cursor.Next('{', m_cursor.pos);
    const size_t bodyEnd = open == kLost ? kLost : FindBlockEnd(m_cursor, m_cursor.pos, '{', '}');
    if (bodyEnd == kLost) {
        m_cursor.Lose();
        return nullptr;
    }
    if (m_depth + 1 > kMaxSceneDepth || m_records + 1 > kMaxSceneRecords) {
        StopAtLimit(m_depth + 1 > kMaxSceneDepth ? SceneLimit::kDepth : SceneLimit::kRecords);
        return nullptr;
    }
    ++m_records;
    ++m_depth;
    std::unique_ptr<Node> record = CreateRecord(reader);
    record->SetDefName(defName);
    const NodeRules& rules = RulesOf(reader);
    std::vector<bool> read(rules.fields.size(), false);
    m_cursor.pos = open + 1;
    const size_t firstWord = SkipSeparators(m_cursor.text, m_cursor.pos);
    bool failed = false;
    // An empty body gives the node with its defaults.
    const bool empty = firstWord == kLost || firstWord >= bodyEnd;
    if (empty) m_cursor.pos = bodyEnd;
    for (size_t fields = 1; !empty; ++fields) {
        if (!ReadField(*record, rules, read)) {
            failed = true;
            break;
        }
        if (rules.oneField) {
            if (!m_cursor.IsLost()) m_cursor.pos = bodyEnd;
            break;
        }
        m_cursor.pos = SkipSeparators(m_cursor.text, m_cursor.pos);
        if (m_cursor.IsLost()) break;
        if (m_cursor.pos >= bodyEnd || fields >= rules.limit) {
            m_cursor.pos = bodyEnd;
            break;
        }
    }
    --m_depth;
    if (failed) {
        m_cursor.Lose();
        Discard(std::move(record));
        return nullptr;
    }
    return record;
}

// The scene text's top-level records appended to the list in slot (made
// there after the header when it holds none): 0, or 1 when not read, with
// the limit met in limitMet. The watcher (may be null) sees each top record.
int ReadVRMLSceneInto(std::string_view text, std::unique_ptr<Field>& slot, SceneLimit& limitMet,
                      ISceneReadWatcher* watcher)
{
    SceneReader reader(text);
    Cursor& cursor = reader.GetCursor();
    if (cursor.text.empty() || cursor.text[0] != '#') return 1;
    cursor.pos = 1;
    for (const std::string_view expected : {"VRML", "V2.0", "utf8"}) {
        std::string_view word;
        if (cursor.IsLost() || !ReadWord(cursor, kTopWordLimit, word) || word != expected) return 1;
    }
    // The header line is a comment whole: what follows "utf8" on it (a
    // remark, a quote, a brace) is never content. It ends at a line feed or
    // a carriage return.
    if (cursor.IsLost()) return 1;
    const size_t headerEnd = cursor.text.find_first_of("\n\r", cursor.pos);
    if (headerEnd == std::string_view::npos) return 1;
    cursor.pos = headerEnd + 1;
    if (SkipSeparators(cursor.text, cursor.pos) == kLost) return 1;
    cursor.structureFrom = cursor.pos;

    if (dynamic_cast<MFNode*>(slot.get()) == nullptr) slot = std::make_unique<MFNode>();
    auto& children = static_cast<MFNode&>(*slot);
    std::string_view word;
    while (!cursor.IsLost() && ReadWord(cursor, kTopWordLimit, word)) {
        std::string_view defName;
        std::unique_ptr<Node> node;
        if (word == "USE") {
            // Another instance of a named node, as in a list: it has no body
            // of its own, so it never takes the next node's.
            if (cursor.IsLost() || !ReadWord(cursor, kNameWordLimit, word)) break;
            node = reader.Use(word);
        } else {
            if (word == "DEF") {
                if (cursor.IsLost() || !ReadWord(cursor, kNameWordLimit, defName)) break;
                if (cursor.IsLost() || !ReadWord(cursor, kTopWordLimit, word)) break;
            }
            node = reader.CallReader(FindNodeReader(word), defName);
        }
        if (!defName.empty()) reader.Names().Register(node.get());
        Node* const read = node.get();
        children.nodes.push_back(std::move(node));
        if (read != nullptr && watcher != nullptr && reader.LimitMet() == SceneLimit::kNone &&
            !watcher->KeepReading(*read)) {
            limitMet = SceneLimit::kBuildBudget;
            return 1;
        }
    }
    limitMet = reader.LimitMet();
    if (limitMet != SceneLimit::kNone) return 1;
    return children.GetCount() > 0 ? 0 : 1;
}

}  // namespace

int Group::ParseScene(std::string_view text, SceneLimit* limitMet, ISceneReadWatcher* watcher)
{
    std::unique_ptr<Field>& slot = m_slots[kChildren].value;
    const auto* before = dynamic_cast<const MFNode*>(slot.get());
    const size_t childrenBefore = before != nullptr ? before->nodes.size() : 0;
    SceneLimit limit = SceneLimit::kNone;
    if (limitMet == nullptr) limitMet = &limit;
    *limitMet = SceneLimit::kNone;
    try {
        return ReadVRMLSceneInto(text, slot, *limitMet, watcher);
    } catch (...) {
        // Out of memory (or any other failure of a library call) fails the
        // text; the records it made so far go, those from before stay.
        if (auto* children = dynamic_cast<MFNode*>(slot.get())) children->nodes.resize(childrenBefore);
        return 1;
    }
}

}  // namespace VRML
