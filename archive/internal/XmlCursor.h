#pragma once
// The settings archive's view of its XML document: pugixml holds and parses the tree; this
// cursor walks it the way the archive's format expects (a parent element, a current element
// and a current child of it), and Text() lays the document out as settings files always were:
// one element per line, no indentation, lines ended by CR LF, the predefined entities escaped.
// Bytes are kept as they are (Windows-1252 in older files); nothing is converted.
//
// Owned by one archive and used by one thread at a time.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

namespace archive_internal {

class XmlCursor {
public:
    XmlCursor();

    // Replaces the document by the parsed text and resets the position. On failure the
    // document is empty and the error text says where parsing stopped.
    bool Parse(std::string_view text);
    const std::string& GetError() const { return m_error; }
    // Empties the document and the position.
    void Clear();
    // The document in the archive's line layout.
    std::string Text() const;
    bool IsEmpty() const;

    // Positions. ResetPos forgets all three, so that the next child search runs over the
    // children of the first top-level element; ResetChildPos only forgets the child.
    void ResetPos();
    void ResetChildPos() { m_child = NoNode(); }

    // Finds the next child element of the current element after the current child, with the
    // tag (any tag when empty). Without a current element the first top-level element
    // becomes current first. Nothing moves when none is found.
    bool FindChildElem(std::string_view tag = {});
    // The element after the current child when it has the tag; no search.
    bool NextChildIs(std::string_view tag);
    // Moves the child position to the last child element.
    void MoveToLastChild();
    // Steps into the current child (it becomes the current element) and back out.
    bool IntoElem();
    bool OutOfElem();

    // Adds an element (and its text unless empty) as the first top-level element, or as a
    // child after the current child (at the end when there is none); it becomes current.
    void AddElem(std::string_view tag);
    void AddChildElem(std::string_view tag, std::string_view text);
    // What FindReplaceable, MoveToLastChild and AddChildElem do together, in one pass, when
    // the current element is one this cursor created and holds no child with the tag yet (a
    // new document written field by field): the child is added at the end and becomes
    // current. False, and nothing but the first top-level element made current, otherwise.
    // tag.data()[tag.size()] is a zero byte (the tag is a C string or a std::string).
    bool AppendNewChild(std::string_view tag, std::string_view text);
    // Empties the current child of text, attributes and children, keeping its place and tag,
    // then gives it the text (none when empty).
    void ResetChildContent(std::string_view text);

    // Finds, from the first child, the first child element with the tag whose "ref" is absent,
    // 0 (or not a number) or `ref`: the element that a write replaces. When there is none the
    // child position is on the last child with the tag (none when there is none).
    bool FindReplaceable(std::string_view tag, long ref);

    bool HasChild() const { return !m_child.empty(); }
    std::string GetChildTag() const;
    // Empty when absent.
    std::string GetChildAttrib(const char* name) const;
    bool HasChildAttrib(const char* name) const;
    // The attribute read as a decimal integer with leading blanks and a sign allowed; 0 when
    // absent or not a number.
    long GetChildAttribNumber(const char* name) const;
    void SetChildAttrib(const char* name, std::string_view value);
    void SetChildAttrib(const char* name, long value);
    void SetAttrib(const char* name, std::string_view value);
    // The text of the current child (all its text nodes); empty when none.
    std::string GetChildData() const;
    // The same text, without a copy when the child holds one text node; otherwise gathered
    // in `scratch`. Valid until the document or `scratch` changes.
    std::string_view GetChildDataView(std::string& scratch) const;
    int CountChildChildren() const;

    // Unnamed values are read in order: after a read accepted a child under a tag with the
    // reference number `ref`, a later search of the same element for that tag may start
    // behind it while nothing in the document has changed and the tag's consumed number has
    // not fallen below `ref` (every earlier child was refused already, and still would be).
    void RememberAccepted(std::string_view tag, long ref);
    bool ResumeAfterAccepted(std::string_view tag, long consumed);

    // A saved position, restored exactly.
    struct Position {
        pugi::xml_node parent, main, child;
    };
    Position SavePos() const { return {m_parent, m_main, m_child}; }
    void RestorePos(const Position& pos);

private:
    // An empty handle made without a call into pugixml (a handle is its node's address alone),
    // for steps taken for every value.
    static pugi::xml_node NoNode() { return std::bit_cast<pugi::xml_node>(static_cast<void*>(nullptr)); }

    // The first child of each tag of one element, so that a search from the first child does
    // not walk every sibling (settings objects hold hundreds of fields): an open-addressing
    // table on a hash of the tag, at most half full. A later child of a tag is found by
    // walking on from the one before.
    struct IndexSlot {
        pugi::xml_node_struct* node = nullptr;  // null in a free slot
        uint32_t hash = 0;
        uint32_t size = 0;  // of the tag; its bytes are the node's name
    };
    struct TagIndex {
        std::vector<IndexSlot> slots;  // a power of two long
        size_t count = 0;
        bool unique = true;  // no two children share a tag
    };

    static bool SlotHolds(const IndexSlot& slot, uint32_t hash, std::string_view tag);
    pugi::xml_node FirstElement() const;
    // Makes the first top-level element current when none is; whether one is current.
    bool EnsureMain();
    int FindIndexed(std::string_view tag);
    void BuildIndex(const pugi::xml_node& element);
    TagIndex* IndexOf(const pugi::xml_node& element);
    // Enters a child (`tag` its name) as the first of its tag unless one is there already.
    static void AddToIndex(TagIndex& index, const pugi::xml_node& node, std::string_view tag);
    // Answers a search from the first child when the fields of an element are read in the
    // order they stand, without an index: 1 found, -1 when it cannot tell.
    int FindInOrder(std::string_view tag);
    // Drops everything that names nodes by address, for changes that may free nodes.
    void ForgetStructure()
    {
        m_indexes.clear();
        m_indexedKey = nullptr;
        m_lastIndex = nullptr;
        m_refused.valid = false;
        m_inOrder.main = pugi::xml_node();
        m_new.main = pugi::xml_node();
    }
    // A "ref" attribute of a child of `parent` was given `value`.
    void NoteRefChange(const pugi::xml_node& parent, const char* name, std::string_view value);

    pugi::xml_document m_document;
    pugi::xml_node m_parent;
    pugi::xml_node m_main;
    pugi::xml_node m_child;
    std::string m_error;
    // Built for elements whose searches walk many children; kept true to the tree by every
    // change the cursor makes, and dropped whole when elements are removed.
    std::unordered_map<const void*, TagIndex> m_indexes;
    // The element whose index was looked up last and its index (null for none).
    const void* m_indexedKey = nullptr;
    TagIndex* m_indexedValue = nullptr;
    struct AcceptedChild {
        pugi::xml_node main, child;
        std::string tag;
        long ref = 0;
        uint64_t version = 0;
    };
    AcceptedChild m_accepted;
    uint64_t m_version = 1;  // advanced by every change of the document
    // Where the last indexed search stopped, so that walking the children of one tag is linear.
    // With a unique index the next search usually asks for the child after the last found.
    const TagIndex* m_lastIndex = nullptr;
    pugi::xml_node m_lastNode;
    // What FindReplaceable learnt: every child of `main` with the tag, from the first through
    // `last`, has a "ref" other than 0 and within [low, high]. Writing many unnamed values of
    // one keyword into one element then stays linear.
    struct RefusedRun {
        pugi::xml_node main, last;
        std::string tag;
        long low = 0, high = 0;
        bool valid = false;
    };
    RefusedRun m_refused;
    // Reading an object's fields in the order written: each search from the first child has
    // found the element after the one before. The first elements of `main` through `last`
    // were each the first of its tag, and `tags` holds two bits of the hash of each of their
    // tags. A tag whose bits are clear stands nowhere before `last`, so that the element
    // after `last`, when it has the tag, is the first of it. A set bit, or any change of the
    // document, sends the search the long way.
    struct InOrderRun {
        pugi::xml_node main, last;
        bool hasLast = false;
        uint64_t version = 0;
        std::array<uint64_t, 16> tags{};
    };
    InOrderRun m_inOrder;
    // An element this cursor created, whose children have all been added by it since: two
    // bits of the hash of each of their tags are set in `tags`. A tag whose bits are clear
    // has no child there, so that a write into a new document need not search for an
    // element to replace. Children removed leave their bits set, which only costs a search.
    struct NewElement {
        pugi::xml_node main;
        std::array<uint64_t, 16> tags{};
    };
    NewElement m_new;
    // About the length of the next text laid out, so that it is built without regrowing: the
    // length of the last text laid out or parsed, plus the lines and attributes added since.
    // It errs on the large side (a replaced value or attribute counts twice).
    mutable size_t m_textSizeHint = 0;
    void AddToTextSize(std::string_view tag, std::string_view text)
    {
        m_textSizeHint += 2 * tag.size() + text.size() + kLineOverhead;
    }
    // "<", ">", "</", ">" and the CR LF of a value's line.
    static constexpr size_t kLineOverhead = 7;
};

// The predefined-entity escaping of element text (< & >) and of attribute values (also " ').
void AppendEscapedText(std::string& out, std::string_view text);
void AppendEscapedAttribute(std::string& out, std::string_view value);

}  // namespace archive_internal
