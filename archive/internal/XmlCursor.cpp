#include "archive/internal/XmlCursor.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <type_traits>

#include "archive/internal/ValueText.h"

namespace archive_internal {

namespace {

// A pugixml handle is the address of its node or attribute and nothing else. Asking the
// library whether one is empty, or the same as another, costs a call each time; these tests
// are made for every value read or written, so they look at the address here.
static_assert(sizeof(pugi::xml_node) == sizeof(void*) && std::is_trivially_copyable_v<pugi::xml_node>);
static_assert(sizeof(pugi::xml_attribute) == sizeof(void*) && std::is_trivially_copyable_v<pugi::xml_attribute>);
const void* AddressOf(const pugi::xml_node& node) { return std::bit_cast<const void*>(node); }
bool Exists(const pugi::xml_node& node) { return AddressOf(node) != nullptr; }
bool Exists(const pugi::xml_attribute& attribute) { return std::bit_cast<const void*>(attribute) != nullptr; }
bool Same(const pugi::xml_node& a, const pugi::xml_node& b) { return AddressOf(a) == AddressOf(b); }

// Settings files are byte strings: no encoding conversion, no end-of-line conversion (a text
// value keeps its CR LF), comments and processing instructions kept so that an update of a
// hand-edited file leaves them in place. A value of blanks alone stays a value.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_ws_pcdata_single |
                                   pugi::parse_comments | pugi::parse_pi | pugi::parse_declaration |
                                   pugi::parse_doctype;

constexpr std::string_view kXmlLineEnd = "\r\n";

// Elements with more children than this get a tag index on their first long search.
constexpr int kIndexAfterSteps = 4;
// The first size of an index: enough for the children of most settings objects (two
// kilobytes), so that neither writing nor reading one regrows it.
constexpr size_t kIndexSlots = 128;

// Compares without measuring the name first.
bool NameIs(const pugi::xml_node& node, std::string_view tag)
{
    const char* name = node.name();
    for (char c : tag) {
        if (*name++ != c) return false;
    }
    return *name == '\0';
}

// For the tag index and the tag sets: the first and the last eight bytes (overlapping in a
// short tag) each times a constant, the two products side by side rather than one after the
// other, since a tag is hashed for every value read or written; longer tags fold the words
// between into the last.
uint32_t TagHash(std::string_view tag)
{
    constexpr uint64_t kFirstFactor = 0x9E3779B97F4A7C15ull;
    constexpr uint64_t kLastFactor = 0xC2B2AE3D27D4EB4Full;
    const char* bytes = tag.data();
    const size_t size = tag.size();
    uint64_t first = 0;
    uint64_t last = 0;
    if (size < 8) {
        if (size > 0) std::memcpy(&first, bytes, size);
    } else {
        std::memcpy(&first, bytes, 8);
        std::memcpy(&last, bytes + size - 8, 8);
        for (size_t at = 8; at + 8 < size; at += 8) {
            uint64_t word = 0;
            std::memcpy(&word, bytes + at, 8);
            last = (last ^ word) * kFirstFactor;
        }
    }
    uint64_t hash = (first ^ size) * kFirstFactor + (last ^ kLastFactor) * kLastFactor;
    // The last bytes of a word reach only the top of its product (where tags that share their
    // beginning differ); fold them down and mix once more before the low bits are taken.
    hash ^= hash >> 32;
    return uint32_t((hash * kFirstFactor) >> 32);
}

// Two bits per tag in a set of 1024, from the tag's hash: a tag whose bits are not both set
// was never entered.
using TagBits = std::array<uint64_t, 16>;

bool MayHoldTag(const TagBits& bits, uint32_t hash)
{
    const uint32_t first = hash & 1023u;
    const uint32_t second = (hash >> 10) & 1023u;
    return (bits[first >> 6] >> (first & 63u) & 1u) != 0 && (bits[second >> 6] >> (second & 63u) & 1u) != 0;
}

void EnterTag(TagBits& bits, uint32_t hash)
{
    const uint32_t first = hash & 1023u;
    const uint32_t second = (hash >> 10) & 1023u;
    bits[first >> 6] |= uint64_t{1} << (first & 63u);
    bits[second >> 6] |= uint64_t{1} << (second & 63u);
}

}  // namespace

bool XmlCursor::SlotHolds(const IndexSlot& slot, uint32_t hash, std::string_view tag)
{
    return slot.hash == hash && slot.size == tag.size() &&
           std::string_view(pugi::xml_node(slot.node).name(), slot.size) == tag;
}

namespace {

// pugixml takes names as zero-ended texts.
void SetName(pugi::xml_node& node, std::string_view tag)
{
    char buffer[64];
    if (tag.size() < sizeof buffer) {
        std::memcpy(buffer, tag.data(), tag.size());
        buffer[tag.size()] = '\0';
        node.set_name(buffer);
    } else {
        node.set_name(std::string(tag).c_str());
    }
}

bool IsTextType(pugi::xml_node_type type) { return type == pugi::node_pcdata || type == pugi::node_cdata; }

bool IsTextNode(const pugi::xml_node& node) { return IsTextType(node.type()); }

// An element whose children are text only is written on one line, and so is a value that a
// hand edit gave a comment (<A>6<!-- was 4 --></A>): line breaks around the comment would
// become part of the value. An element without children, or with empty text only, is
// written as an empty-element tag.
enum class ElementShape { Empty, TextOnly, Block };

// The shape of an element from its first child on.
ElementShape ShapeFrom(pugi::xml_node child)
{
    bool anyText = false;
    bool anyOther = false;
    for (; child; child = child.next_sibling()) {
        const pugi::xml_node_type type = child.type();
        if (type == pugi::node_element) return ElementShape::Block;
        if (!IsTextType(type)) {
            anyOther = true;
        } else if (type == pugi::node_cdata || *child.value() != '\0') {
            anyText = true;
        }
    }
    if (anyText) return ElementShape::TextOnly;
    return anyOther ? ElementShape::Block : ElementShape::Empty;
}

// The text being laid out. Bytes are written straight into the string, which grows in large
// steps and is cut to what was written at the end: a document is thousands of lines of a few
// bytes each, where a capacity check and a library copy per piece cost more than the bytes.
class TextSink {
public:
    explicit TextSink(size_t expected) { m_text.resize(std::max(expected, kMinimumRoom)); }
    // Room for `size` more bytes after the end; valid until the next call.
    char* Room(size_t size)
    {
        if (m_text.size() - m_size < size) m_text.resize(std::max(m_text.size() * 2, m_size + size));
        return m_text.data() + m_size;
    }
    // The first `size` bytes of the room are now text.
    void Advance(size_t size) { m_size += size; }
    TextSink& operator+=(std::string_view bytes)
    {
        if (!bytes.empty()) std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
        m_size += bytes.size();
        return *this;
    }
    TextSink& operator+=(const char* bytes) { return *this += std::string_view(bytes); }
    TextSink& operator+=(char c)
    {
        *Room(1) = c;
        ++m_size;
        return *this;
    }
    bool EndsWith(std::string_view bytes) const
    {
        return std::string_view(m_text.data(), m_size).ends_with(bytes);
    }
    void DropLast(size_t size) { m_size -= size; }
    size_t Size() const { return m_size; }
    std::string Take()
    {
        m_text.resize(m_size);
        return std::move(m_text);
    }

private:
    static constexpr size_t kMinimumRoom = 256;
    std::string m_text;
    size_t m_size = 0;
};

// Which bytes escaping replaces: 1 in text and attributes, 2 in attributes only.
constexpr std::array<uint8_t, 256> kEscaped = [] {
    std::array<uint8_t, 256> escaped{};
    escaped[uint8_t('<')] = 1;
    escaped[uint8_t('>')] = 1;
    escaped[uint8_t('&')] = 1;
    escaped[uint8_t('"')] = 2;
    escaped[uint8_t('\'')] = 2;
    return escaped;
}();

std::string_view EntityOf(char c)
{
    switch (c) {
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '&': return "&amp;";
    case '"': return "&quot;";
    default: return "&apos;";
    }
}

// Escapes a text into a std::string or a TextSink; `level` 1 for element text, 2 for
// attribute values.
template <class Out>
void AppendEscaped(Out& out, std::string_view text, uint8_t level)
{
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t kind = kEscaped[uint8_t(text[i])];
        if (kind == 0 || kind > level) continue;
        out += text.substr(start, i - start);
        out += EntityOf(text[i]);
        start = i + 1;
    }
    out += text.substr(start);
}

// Escapes a zero-ended text; `level` 1 for element text, 2 for attribute values.
void AppendEscapedZ(TextSink& out, const char* text, uint8_t level)
{
    const char* const stops = level == 1 ? "<>&" : "<>&\"'";
    for (;;) {
        const size_t run = std::strcspn(text, stops);
        out += std::string_view(text, run);
        if (text[run] == '\0') return;
        out += EntityOf(text[run]);
        text += run + 1;
    }
}

void AppendStartTag(TextSink& out, const pugi::xml_node& element, std::string_view name)
{
    out += '<';
    out += name;
    for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        out += ' ';
        out += attribute.name();
        out += "=\"";
        AppendEscapedZ(out, attribute.value(), 2);
        out += '"';
    }
}

void AppendTextNode(TextSink& out, const pugi::xml_node& node, pugi::xml_node_type type)
{
    if (type == pugi::node_cdata) {
        out += "<![CDATA[";
        out += node.value();
        out += "]]>";
    } else {
        AppendEscapedZ(out, node.value(), 1);
    }
}

// Text that stands beside elements, on lines of its own. The line ends that the layout puts
// before and after it come back as part of the text when the file is read again. So a line
// end that the text begins or ends with is left to the layout, and where the text has none
// there, the layout's is left out: the text reads back byte for byte, and a second save
// gives the bytes of the first, with no blank line added on either side. False when no
// line end is to follow.
bool AppendTextLines(TextSink& out, const pugi::xml_node& node)
{
    std::string_view text = node.value();
    if (text.starts_with(kXmlLineEnd)) {
        text.remove_prefix(kXmlLineEnd.size());
    } else if (out.EndsWith(kXmlLineEnd)) {
        out.DropLast(kXmlLineEnd.size());
    }
    const bool lineEnd = text.ends_with(kXmlLineEnd);
    if (lineEnd) text.remove_suffix(kXmlLineEnd.size());
    AppendEscaped(out, text, 1);
    return lineEnd;
}

// A comment or processing instruction, without a line end.
void AppendMarkup(TextSink& out, const pugi::xml_node& node, pugi::xml_node_type type)
{
    if (type == pugi::node_comment) {
        out += "<!--";
        out += node.value();
        out += "-->";
        return;
    }
    out += "<?";
    out += node.name();
    if (*node.value() != '\0') {
        out += ' ';
        out += node.value();
    }
    out += "?>";
}

// An element that is not a block (its first child given), on one line.
void AppendLineElement(TextSink& out, const pugi::xml_node& node, pugi::xml_node first, ElementShape shape)
{
    const std::string_view name = node.name();
    AppendStartTag(out, node, name);
    if (shape == ElementShape::Empty) {
        out += "/>";
        return;
    }
    out += '>';
    for (pugi::xml_node child = first; child; child = child.next_sibling()) {
        const pugi::xml_node_type type = child.type();
        if (IsTextType(type)) {
            AppendTextNode(out, child, type);
        } else {
            AppendMarkup(out, child, type);
        }
    }
    out += "</";
    out += name;
    out += '>';
}

// The usual line of a value, <name>text</name> with its line end, in one piece: an element
// without attributes whose only child (`text`, null for none) is a text node that is not
// empty, its < > & escaped as the general layout escapes element text. False, and nothing
// written, for any other element; the general layout then writes it (an empty text, for one,
// makes an empty-element tag).
bool AppendPlainValueLine(TextSink& out, const pugi::xml_node& node, const pugi::xml_node& text)
{
    if (text.type() != pugi::node_pcdata || Exists(text.next_sibling()) || Exists(node.first_attribute())) return false;
    const char* value = text.value();
    if (*value == '\0') return false;
    // Names and values are a few bytes long: the line is built in place, the value checked as
    // it is copied, rather than measured and copied by library calls.
    constexpr size_t kLineRoom = 256;
    constexpr size_t kRoom = kLineRoom - 8;
    char* const line = out.Room(kLineRoom);
    const char* name = node.name();
    size_t at = 0;
    line[at++] = '<';
    const char* p = name;
    while (*p != '\0' && at < kRoom) line[at++] = *p++;
    const size_t nameSize = at - 1;
    line[at++] = '>';
    const char* v = value;
    for (; *v != '\0' && at < kRoom; ++v) {
        if (kEscaped[uint8_t(*v)] == 1) {
            const std::string_view entity = EntityOf(*v);
            if (at + entity.size() > kRoom) break;  // the long way below
            for (const char c : entity) line[at++] = c;
            continue;
        }
        line[at++] = *v;
    }
    if (*p != '\0' || *v != '\0' || at + nameSize + 3 + kXmlLineEnd.size() > kLineRoom) {
        // A long line: the same layout, grown in the output.
        const std::string_view fullName = name;
        out += '<';
        out += fullName;
        out += '>';
        AppendEscaped(out, value, 1);
        out += "</";
        out += fullName;
        out += '>';
        out += kXmlLineEnd;
        return true;
    }
    line[at++] = '<';
    line[at++] = '/';
    for (size_t i = 0; i < nameSize; ++i) line[at++] = name[i];
    line[at++] = '>';
    for (const char c : kXmlLineEnd) line[at++] = c;
    out.Advance(at);
    return true;
}

// Everything but a block element's start: the node stands on its own line(s).
void AppendLeaf(TextSink& out, const pugi::xml_node& node, pugi::xml_node_type type)
{
    switch (type) {
    case pugi::node_element: {
        const pugi::xml_node first = node.first_child();
        AppendLineElement(out, node, first, ShapeFrom(first));
        break;
    }
    case pugi::node_pcdata:
        if (!AppendTextLines(out, node)) return;
        break;
    case pugi::node_cdata:
        AppendTextNode(out, node, type);
        break;
    case pugi::node_comment:
    case pugi::node_pi:
        AppendMarkup(out, node, type);
        break;
    case pugi::node_declaration:
        out += "<?";
        out += node.name();
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
            out += ' ';
            out += a.name();
            out += "=\"";
            AppendEscapedZ(out, a.value(), 2);
            out += '"';
        }
        out += "?>";
        break;
    case pugi::node_doctype:
        out += "<!DOCTYPE ";
        out += node.value();
        out += '>';
        break;
    default:
        return;
    }
    out += kXmlLineEnd;
}

}  // namespace

void AppendEscapedText(std::string& out, std::string_view text) { AppendEscaped(out, text, 1); }

void AppendEscapedAttribute(std::string& out, std::string_view value) { AppendEscaped(out, value, 2); }

XmlCursor::XmlCursor() { ResetPos(); }

bool XmlCursor::Parse(std::string_view text)
{
    ++m_version;
    ForgetStructure();
    const pugi::xml_parse_result result =
        m_document.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
    ResetPos();
    if (result) {
        m_error.clear();
        m_textSizeHint = text.size();
        return true;
    }
    m_error = std::string(result.description()) + " at offset " + std::to_string(result.offset);
    m_document.reset();
    ResetPos();
    return false;
}

void XmlCursor::Clear()
{
    ++m_version;
    ForgetStructure();
    m_document.reset();
    ResetPos();
    m_textSizeHint = 0;
}

std::string XmlCursor::Text() const
{
    // Escaped characters make the text somewhat longer than the estimate.
    TextSink out(m_textSizeHint + m_textSizeHint / 16 + 64);
    pugi::xml_node node = m_document.first_child();
    while (Exists(node)) {
        const pugi::xml_node_type type = node.type();
        if (type == pugi::node_element) {
            const pugi::xml_node first = node.first_child();
            if (!AppendPlainValueLine(out, node, first)) {
                const ElementShape shape = ShapeFrom(first);
                if (shape == ElementShape::Block) {
                    AppendStartTag(out, node, node.name());
                    out += '>';
                    out += kXmlLineEnd;
                    node = first;
                    continue;
                }
                AppendLineElement(out, node, first, shape);
                out += kXmlLineEnd;
            }
        } else {
            AppendLeaf(out, node, type);
        }
        // Walk up, closing every block element whose last child has been written; a loop
        // rather than recursion, so that a deeply nested document cannot exhaust the stack.
        pugi::xml_node next = node.next_sibling();
        while (!Exists(next)) {
            node = node.parent();
            if (!Exists(node) || node.type() == pugi::node_document) {
                m_textSizeHint = out.Size();
                return out.Take();
            }
            out += "</";
            out += node.name();
            out += '>';
            out += kXmlLineEnd;
            next = node.next_sibling();
        }
        node = next;
    }
    m_textSizeHint = out.Size();
    return out.Take();
}

bool XmlCursor::IsEmpty() const { return !m_document.first_child(); }

void XmlCursor::ResetPos()
{
    m_parent = m_document;
    m_main = pugi::xml_node();
    m_child = pugi::xml_node();
}

pugi::xml_node XmlCursor::FirstElement() const
{
    for (pugi::xml_node node = m_document.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element) return node;
    }
    return {};
}

bool XmlCursor::EnsureMain()
{
    if (Exists(m_main)) return true;
    m_parent = m_document;
    m_main = FirstElement();
    m_child = pugi::xml_node();
    return Exists(m_main);
}

bool XmlCursor::FindChildElem(std::string_view tag)
{
    if (!EnsureMain()) return false;
    if (!tag.empty()) {
        // Fields read in the order written take the first way; an index, where a search
        // built one, answers the others.
        if (!Exists(m_child) && FindInOrder(tag) == 1) return true;
        if (!m_indexes.empty()) {
            const int indexed = FindIndexed(tag);
            if (indexed >= 0) return indexed == 1;
        }
    }
    const bool fromStart = !m_child;
    int steps = 0;
    pugi::xml_node node = m_child ? m_child.next_sibling() : m_main.first_child();
    for (; node; node = node.next_sibling()) {
        ++steps;
        if (node.type() == pugi::node_element && (tag.empty() || NameIs(node, tag))) {
            m_child = node;
            if (fromStart && steps > kIndexAfterSteps) BuildIndex(m_main);
            return true;
        }
    }
    if (fromStart && steps > kIndexAfterSteps) BuildIndex(m_main);
    return false;
}

int XmlCursor::FindInOrder(std::string_view tag)
{
    InOrderRun& run = m_inOrder;
    pugi::xml_node next;
    if (run.version == m_version && Same(run.main, m_main)) {
        next = run.hasLast ? run.last.next_sibling() : m_main.first_child();
    } else {
        run.main = m_main;
        run.version = m_version;
        run.last = pugi::xml_node();
        run.hasLast = false;
        run.tags.fill(0);
        next = m_main.first_child();
    }
    // An empty node's type is node_null: one call per step tells both.
    for (pugi::xml_node_type type; (type = next.type()) != pugi::node_element; next = next.next_sibling()) {
        if (type == pugi::node_null) return -1;
    }
    const uint32_t hash = TagHash(tag);
    if (MayHoldTag(run.tags, hash) || !NameIs(next, tag)) return -1;
    EnterTag(run.tags, hash);
    run.last = m_child = next;
    run.hasLast = true;
    return 1;
}

XmlCursor::TagIndex* XmlCursor::IndexOf(const pugi::xml_node& element)
{
    const void* key = element.internal_object();
    if (key != m_indexedKey) {
        const auto indexed = m_indexes.find(key);
        m_indexedKey = key;
        m_indexedValue = indexed == m_indexes.end() ? nullptr : &indexed->second;
    }
    return m_indexedValue;
}

// Answers a search from the first child, or from a child of the same tag, through the
// current element's index when it has one: 1 found (the child moved), 0 none (nothing
// moved), -1 when the index cannot answer.
int XmlCursor::FindIndexed(std::string_view tag)
{
    TagIndex* index = IndexOf(m_main);
    if (index == nullptr) return -1;
    if (m_child) {
        if (!NameIs(m_child, tag)) return -1;
        return index->unique ? 0 : -1;  // the only child with the tag, or walk on
    }
    if (index->unique && m_lastIndex == index) {
        pugi::xml_node next = m_lastNode.next_sibling();
        while (next && next.type() != pugi::node_element) next = next.next_sibling();
        if (next && NameIs(next, tag)) {
            m_child = m_lastNode = next;
            return 1;
        }
    }
    const uint32_t hash = TagHash(tag);
    const size_t mask = index->slots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const IndexSlot& slot = index->slots[at];
        if (slot.node == nullptr) return 0;
        if (!SlotHolds(slot, hash, tag)) continue;
        m_child = m_lastNode = pugi::xml_node(slot.node);
        m_lastIndex = index;
        return 1;
    }
}

void XmlCursor::AddToIndex(TagIndex& index, const pugi::xml_node& node, std::string_view tag)
{
    if ((index.count + 1) * 2 > index.slots.size()) {
        std::vector<IndexSlot> old(std::max(kIndexSlots, index.slots.size() * 2));
        old.swap(index.slots);
        const size_t mask = index.slots.size() - 1;
        for (const IndexSlot& slot : old) {
            if (slot.node == nullptr) continue;
            size_t at = slot.hash & mask;
            while (index.slots[at].node != nullptr) at = (at + 1) & mask;
            index.slots[at] = slot;
        }
    }
    const uint32_t hash = TagHash(tag);
    const size_t mask = index.slots.size() - 1;
    size_t at = hash & mask;
    for (; index.slots[at].node != nullptr; at = (at + 1) & mask) {
        if (SlotHolds(index.slots[at], hash, tag)) {
            index.unique = false;
            return;
        }
    }
    index.slots[at] = {node.internal_object(), hash, uint32_t(tag.size())};
    ++index.count;
}

void XmlCursor::BuildIndex(const pugi::xml_node& element)
{
    TagIndex& index = m_indexes[element.internal_object()];
    m_indexedKey = nullptr;
    index.slots.assign(kIndexSlots, IndexSlot());
    index.count = 0;
    index.unique = true;
    for (pugi::xml_node node = element.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element) AddToIndex(index, node, node.name());
    }
    m_lastIndex = nullptr;
}

bool XmlCursor::NextChildIs(std::string_view tag)
{
    if (!m_main || !m_child) return false;
    for (pugi::xml_node node = m_child.next_sibling(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) continue;
        if (!NameIs(node, tag)) return false;
        m_child = node;
        return true;
    }
    return false;
}

void XmlCursor::MoveToLastChild()
{
    EnsureMain();
    if (!m_main) return;
    for (pugi::xml_node node = m_main.last_child(); node; node = node.previous_sibling()) {
        if (node.type() == pugi::node_element) {
            m_child = node;
            return;
        }
    }
    m_child = pugi::xml_node();
}

bool XmlCursor::IntoElem()
{
    if (!m_child) return false;
    m_parent = m_main;
    m_main = m_child;
    m_child = pugi::xml_node();
    return true;
}

bool XmlCursor::OutOfElem()
{
    if (!m_main || !m_parent || m_parent.type() == pugi::node_document) return false;
    m_child = m_main;
    m_main = m_parent;
    m_parent = m_parent.parent();
    return true;
}

void XmlCursor::AddElem(std::string_view tag)
{
    ++m_version;
    ForgetStructure();
    pugi::xml_node node = m_document.prepend_child(pugi::node_element);
    SetName(node, tag);
    AddToTextSize(tag, {});
    m_parent = m_document;
    m_main = node;
    m_child = pugi::xml_node();
}

void XmlCursor::AddChildElem(std::string_view tag, std::string_view text)
{
    ++m_version;
    EnsureMain();
    if (!m_main) return;
    pugi::xml_node node = m_child ? m_main.insert_child_after(pugi::node_element, m_child)
                                  : m_main.append_child(pugi::node_element);
    SetName(node, tag);
    if (!text.empty()) node.append_child(pugi::node_pcdata).set_value(text.data(), text.size());
    AddToTextSize(tag, text);
    if (m_new.main == m_main) {
        EnterTag(m_new.tags, TagHash(tag));
    } else {
        m_new.main = node;
        m_new.tags.fill(0);
    }
    m_child = node;
    const bool appended = node == m_main.last_child();
    if (m_refused.valid && m_refused.main == m_main && !appended) m_refused.valid = false;
    TagIndex* index = IndexOf(m_main);
    if (index == nullptr) return;
    if (appended) {
        AddToIndex(*index, node, std::string_view(node.name(), tag.size()));
    } else {
        m_indexes.erase(m_main.internal_object());
        m_indexedKey = nullptr;
    }
    m_lastIndex = nullptr;
}

bool XmlCursor::AppendNewChild(std::string_view tag, std::string_view text)
{
    assert(tag.data()[tag.size()] == '\0');
    EnsureMain();
    if (!Exists(m_main) || !Same(m_new.main, m_main)) return false;
    const uint32_t hash = TagHash(tag);
    if (MayHoldTag(m_new.tags, hash)) return false;
    ++m_version;
    // Every child this cursor adds to an element it created goes after the last element
    // child, and nothing but a text that replaced the element's content before its first
    // child can stand beside them: the end is the place AddChildElem would take.
    pugi::xml_node node = m_main.append_child(pugi::node_element);
    node.set_name(tag.data());
    if (!text.empty()) node.append_child(pugi::node_pcdata).set_value(text.data(), text.size());
    AddToTextSize(tag, text);
    EnterTag(m_new.tags, hash);
    m_child = node;
    if (m_indexes.empty()) return true;
    if (TagIndex* index = IndexOf(m_main)) {
        AddToIndex(*index, node, std::string_view(node.name(), tag.size()));
        m_lastIndex = nullptr;
    }
    return true;
}

void XmlCursor::ResetChildContent(std::string_view text)
{
    ++m_version;
    if (!m_child) return;
    // Elements inside go away; an index of theirs could name freed nodes.
    if (m_child.find_child([](const pugi::xml_node& n) { return n.type() == pugi::node_element; })) ForgetStructure();
    if (m_refused.main == m_main) m_refused.valid = false;  // its "ref" goes
    m_child.remove_children();
    m_child.remove_attributes();
    if (!text.empty()) m_child.append_child(pugi::node_pcdata).set_value(text.data(), text.size());
    m_textSizeHint += text.size();
}

std::string XmlCursor::GetChildTag() const { return m_child ? m_child.name() : ""; }

std::string XmlCursor::GetChildAttrib(const char* name) const
{
    if (!m_child) return {};
    return m_child.attribute(name).value();
}

bool XmlCursor::HasChildAttrib(const char* name) const { return m_child && m_child.attribute(name); }

long XmlCursor::GetChildAttribNumber(const char* name) const
{
    if (!m_child) return 0;
    return static_cast<long>(ParseLeadingInteger(m_child.attribute(name).value()));
}

namespace {

// The bytes an attribute adds to the text: ` name="value"`.
size_t AttributeTextSize(const char* name, std::string_view value) { return std::strlen(name) + value.size() + 4; }

void SetAttribute(pugi::xml_node& node, const char* name, std::string_view value)
{
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute) attribute = node.append_attribute(name);
    attribute.set_value(value.data(), value.size());
}

}  // namespace

void XmlCursor::SetChildAttrib(const char* name, std::string_view value)
{
    ++m_version;
    if (!m_child) return;
    SetAttribute(m_child, name, value);
    m_textSizeHint += AttributeTextSize(name, value);
    NoteRefChange(m_main, name, value);
}

void XmlCursor::SetChildAttrib(const char* name, long value)
{
    SetChildAttrib(name, std::string_view(FormatSigned(value)));
}

void XmlCursor::SetAttrib(const char* name, std::string_view value)
{
    ++m_version;
    if (!m_main) return;
    SetAttribute(m_main, name, value);
    m_textSizeHint += AttributeTextSize(name, value);
    NoteRefChange(m_parent, name, value);
}

void XmlCursor::NoteRefChange(const pugi::xml_node& parent, const char* name, std::string_view value)
{
    if (!m_refused.valid || m_refused.main != parent || std::strcmp(name, "ref") != 0) return;
    const long ref = static_cast<long>(ParseLeadingInteger(value));
    if (ref == 0) {
        m_refused.valid = false;
        return;
    }
    m_refused.low = std::min(m_refused.low, ref);
    m_refused.high = std::max(m_refused.high, ref);
}

bool XmlCursor::FindReplaceable(std::string_view tag, long ref)
{
    EnsureMain();
    m_child = pugi::xml_node();
    if (!m_main) return false;
    if (m_new.main == m_main && !MayHoldTag(m_new.tags, TagHash(tag))) return false;
    RefusedRun& run = m_refused;
    // A search that cannot resume leaves what was learnt of another element or tag in place
    // until it refuses a child itself.
    bool extending = run.valid && run.main == m_main && run.tag == tag && (ref < run.low || ref > run.high);
    if (extending) m_child = run.last;
    while (FindChildElem(tag)) {
        const long childRef = GetChildAttribNumber("ref");
        if (childRef == 0 || childRef == ref) return true;
        if (extending) {
            run.low = std::min(run.low, childRef);
            run.high = std::max(run.high, childRef);
        } else {
            run.main = m_main;
            run.tag.assign(tag);
            run.low = run.high = childRef;
            run.valid = true;
            extending = true;
        }
        run.last = m_child;
    }
    return false;
}

std::string XmlCursor::GetChildData() const
{
    std::string text;
    if (!m_child) return text;
    for (pugi::xml_node node = m_child.first_child(); node; node = node.next_sibling()) {
        if (IsTextNode(node)) text += node.value();
    }
    return text;
}

std::string_view XmlCursor::GetChildDataView(std::string& scratch) const
{
    if (!Exists(m_child)) return {};
    // The usual value: one text node alone.
    const pugi::xml_node first = m_child.first_child();
    if (first.type() == pugi::node_pcdata && !Exists(first.next_sibling())) return first.value();
    pugi::xml_node text;
    for (pugi::xml_node node = m_child.first_child(); node; node = node.next_sibling()) {
        if (!IsTextNode(node)) continue;
        if (text) {
            scratch = GetChildData();
            return scratch;
        }
        text = node;
    }
    return text ? std::string_view(text.value()) : std::string_view();
}

int XmlCursor::CountChildChildren() const
{
    int count = 0;
    if (!m_child) return 0;
    for (pugi::xml_node node = m_child.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element) ++count;
    }
    return count;
}

void XmlCursor::RememberAccepted(std::string_view tag, long ref)
{
    m_accepted.main = m_main;
    m_accepted.child = m_child;
    m_accepted.tag.assign(tag);
    m_accepted.ref = ref;
    m_accepted.version = m_version;
}

bool XmlCursor::ResumeAfterAccepted(std::string_view tag, long consumed)
{
    EnsureMain();
    if (!m_main || m_accepted.version != m_version || m_accepted.main != m_main || m_accepted.tag != tag ||
        consumed < m_accepted.ref) {
        return false;
    }
    m_child = m_accepted.child;
    return true;
}

void XmlCursor::RestorePos(const Position& pos)
{
    m_parent = pos.parent;
    m_main = pos.main;
    m_child = pos.child;
}

}  // namespace archive_internal
