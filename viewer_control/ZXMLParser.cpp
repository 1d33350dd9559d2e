#include "viewer_control/ZXMLParser.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/mman.h>

#include <pugixml.hpp>

#include "core/DebugOutput.h"
#include "core/LeadingNumber.h"
#include "core/Status.h"
#include "core/ZErrorReport.h"
#include "viewer_control/VRMLNode.h"

IVisualisationScene::~IVisualisationScene() = default;
size_t IVisualisationScene::WeighSceneRecord(VRML::Node&) { return 0; }
size_t IVisualisationScene::GetSceneBuildBudget() const { return SIZE_MAX; }
ISceneMappingOwner::~ISceneMappingOwner() = default;

namespace {

// Text kept as written: entities resolved, white space and line ends untouched.
constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_ws_pcdata;

constexpr std::string_view kBeginComment = "<!--begin_offending_input-->\r\n";
constexpr std::string_view kEndComment = "<!--end_offending_input-->\r\n";

// The copy of the description that the XML parser reads in place, joined
// from pieces. A large one lies on huge pages where the system offers them,
// so that tens of megabytes cost a page fault for every 2 MiB of the copy,
// not for every 4 KiB.
class XmlParseBuffer {
public:
    explicit XmlParseBuffer(std::initializer_list<std::string_view> pieces)
    {
        for (const std::string_view piece : pieces) m_size += piece.size();
        if (m_size >= kHugePageBytes) {
            void* memory = ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (memory != MAP_FAILED) {
                static_cast<void>(::madvise(memory, m_size, MADV_HUGEPAGE));   // a hint only
                m_mapped = static_cast<char*>(memory);
            }
        }
        if (m_mapped == nullptr) m_heap.resize(m_size);
        char* to = Data();
        for (const std::string_view piece : pieces) to = std::copy(piece.begin(), piece.end(), to);
    }
    ~XmlParseBuffer()
    {
        if (m_mapped != nullptr) ::munmap(m_mapped, m_size);
    }
    XmlParseBuffer(const XmlParseBuffer&) = delete;
    XmlParseBuffer& operator=(const XmlParseBuffer&) = delete;

    char* Data() { return m_mapped != nullptr ? m_mapped : m_heap.data(); }
    size_t Size() const { return m_size; }

private:
    static constexpr size_t kHugePageBytes = size_t{2} << 20;
    size_t m_size = 0;
    char* m_mapped = nullptr;
    std::vector<char> m_heap;
};

// The XML parser's white space.
bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The scene's text, left out of the copy that the XML parser reads: the
// stretch from just after the first "<Scene" tag to the next "<", where it
// holds no "&" and no zero byte, holds more than white space and has more of
// the description after it. One character stands in for it. The parser reads
// the stretch as one stretch of character data exactly where it reads the
// stand-in as character data that starts where the stretch starts: the text
// before is the same, and neither holds a character that ends or changes
// character data, so that the parser goes on from the "<" after either in
// the same state. The parsed tree shows whether it did (Holds); where it did
// not, the whole description is parsed as it is. A scene of tens of
// megabytes is then neither copied nor scanned by the XML parser.
struct SceneStandIn {
    static constexpr char kCharacter = 'x';

    size_t at = 0;         // where the stretch starts in the description
    size_t length = 0;     // its bytes; 0 for none left out
    const char* value = nullptr;   // the stand-in's character data in the parsed copy, once it holds
    std::string_view stretch;      // the stretch in the description

    static SceneStandIn Find(std::string_view text)
    {
        constexpr std::string_view kTag = "<Scene";
        const size_t tag = text.find(kTag);
        const size_t afterName = tag == std::string_view::npos ? tag : tag + kTag.size();
        if (afterName >= text.size() || (text[afterName] != '>' && !IsXmlSpace(text[afterName]))) return {};
        const size_t close = text.find('>', afterName);
        if (close == std::string_view::npos || text[close - 1] == '/') return {};
        const size_t at = close + 1;
        const size_t end = text.find('<', at);
        if (end == std::string_view::npos) return {};
        const std::string_view stretch = text.substr(at, end - at);
        if (std::none_of(stretch.begin(), stretch.end(), [](char c) { return !IsXmlSpace(c); }) ||
            stretch.find('&') != std::string_view::npos || stretch.find('\0') != std::string_view::npos) {
            return {};
        }
        SceneStandIn standIn;
        standIn.at = at;
        standIn.length = stretch.size();
        standIn.stretch = stretch;
        return standIn;
    }

    // Whether the parser read the stand-in in the copy from buffer as
    // character data of its own that starts where the stretch starts.
    bool Holds(const pugi::xml_document& document, const char* buffer) const
    {
        const char* const expected = buffer + at;
        for (pugi::xml_node node = document.first_child(); node;) {
            if (node.type() == pugi::node_pcdata && node.value() == expected) {
                return node.value()[0] == kCharacter && node.value()[1] == '\0';
            }
            // Depth first, in document order.
            if (node.first_child()) {
                node = node.first_child();
                continue;
            }
            while (node && !node.next_sibling()) node = node.parent();
            if (node) node = node.next_sibling();
        }
        return false;
    }

    // A position in the parsed copy as a position in the description.
    size_t InDescription(size_t position) const
    {
        return length > 0 && position > at ? position + length - 1 : position;
    }

    // The text of a node: the stretch for the stand-in.
    std::string_view ValueOf(pugi::xml_node node) const
    {
        return value != nullptr && node.value() == value ? stretch : std::string_view(node.value());
    }
};

// Where the reader stands among the elements: the parent whose children it
// moves among and the element found last (none right after going in).
struct ElementCursor {
    pugi::xml_node parent;
    pugi::xml_node current;

    // The next sibling element of that name after the current one (or from
    // the first child); the cursor stays when there is none.
    bool Find(const char* name)
    {
        for (pugi::xml_node node = current ? current.next_sibling() : parent.first_child(); node;
             node = node.next_sibling()) {
            if (node.type() == pugi::node_element && std::string_view(node.name()) == name) {
                current = node;
                return true;
            }
        }
        return false;
    }
    void Into()
    {
        parent = current;
        current = pugi::xml_node();
    }
    void Out()
    {
        current = parent;
        parent = parent.parent();
    }
};

// The character data of an element; empty when it has child elements.
std::string ElementData(pugi::xml_node element, const SceneStandIn& standIn)
{
    std::string data;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) return std::string();
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) data += standIn.ValueOf(child);
    }
    return data;
}

// The same as ElementData without a copy where the element holds one stretch of
// text, the usual case: a view into the description or the document's own
// buffer. Otherwise the stretches are joined in joined, which the view then
// shows.
std::string_view ElementDataView(pugi::xml_node element, const SceneStandIn& standIn, std::string& joined)
{
    std::string_view only;
    size_t stretches = 0;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) return {};
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            if (stretches++ == 0) only = standIn.ValueOf(child);
        }
    }
    if (stretches <= 1) return only;
    joined = ElementData(element, standIn);
    return joined;
}

// Positions of elements in the original text, for the annotated copy.
class TextPositions {
public:
    explicit TextPositions(std::string_view text) : m_text(text) {}

    // The stretch that the parsed copy holds a stand-in for, once it holds.
    void SetStandIn(const SceneStandIn& standIn) { m_standIn = standIn; }

    size_t StartOf(pugi::xml_node element) const
    {
        const ptrdiff_t offset = element.offset_debug();
        const ptrdiff_t name =
            offset <= 0 ? offset : static_cast<ptrdiff_t>(m_standIn.InDescription(static_cast<size_t>(offset)));
        if (name <= 0 || static_cast<size_t>(name) > m_text.size() || m_text[static_cast<size_t>(name) - 1] != '<') {
            return m_text.size();
        }
        return static_cast<size_t>(name) - 1;
    }

    // Just after the tag that starts at pos; quoted attribute values may hold ">".
    size_t TagEnd(size_t pos) const
    {
        char quote = 0;
        for (size_t i = pos + 1; i < m_text.size(); ++i) {
            const char c = m_text[i];
            if (quote != 0) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                return i + 1;
            }
        }
        return m_text.size();
    }

    // Just after the end tag of the element that starts at start (the
    // document is well-formed: the parser accepted it).
    size_t EndOf(pugi::xml_node element) const
    {
        size_t depth = 0;
        size_t i = StartOf(element);
        while (i < m_text.size()) {
            if (m_text[i] != '<') {
                i = std::min(m_text.find('<', i), m_text.size());
            } else if (m_text.compare(i, 4, "<!--") == 0) {
                i = After(m_text.find("-->", i + 4), 3);
            } else if (m_text.compare(i, 9, "<![CDATA[") == 0) {
                i = After(m_text.find("]]>", i + 9), 3);
            } else if (m_text.compare(i, 2, "<?") == 0) {
                i = After(m_text.find("?>", i + 2), 2);
            } else if (m_text.compare(i, 2, "<!") == 0) {
                i = After(m_text.find('>', i + 2), 1);
            } else if (m_text.compare(i, 2, "</") == 0) {
                i = TagEnd(i);
                if (depth <= 1) return i;
                --depth;
            } else {
                const size_t end = TagEnd(i);
                const bool empty = end >= 2 && m_text[end - 2] == '/';
                if (empty && depth == 0) return end;
                if (!empty) ++depth;
                i = end;
            }
        }
        return m_text.size();
    }

    // A line break right at pos, or nothing.
    size_t AfterLineBreak(size_t pos) const
    {
        if (m_text.compare(pos, 2, "\r\n") == 0) return pos + 2;
        if (pos < m_text.size() && m_text[pos] == '\n') return pos + 1;
        return pos;
    }

private:
    size_t After(size_t found, size_t length) const
    {
        return found == std::string_view::npos ? m_text.size() : found + length;
    }

    std::string_view m_text;
    SceneStandIn m_standIn;
};

// The annotated copy of a faulty description: the original text with the
// two comments inserted. The text itself is kept, so the attributes and
// white space the user wrote stay where they were.
class Annotation {
public:
    explicit Annotation(const std::string& text) : m_text(text), m_positions(text) {}

    void SetStandIn(const SceneStandIn& standIn) { m_positions.SetStandIn(standIn); }

    // The two comments around the element.
    void Enclose(pugi::xml_node element)
    {
        m_inserts.emplace_back(m_positions.StartOf(element), kBeginComment);
        m_inserts.emplace_back(m_positions.EndOf(element), kEndComment);
    }
    // The two comments together before the current element, or at the start
    // of the parent's content when there is none.
    void Together(const ElementCursor& cursor)
    {
        const size_t at = cursor.current ? m_positions.StartOf(cursor.current)
                                         : m_positions.TagEnd(m_positions.StartOf(cursor.parent));
        m_inserts.emplace_back(at, std::string(kBeginComment) + std::string(kEndComment));
    }
    // The two comments on their own lines after the element.
    void After(pugi::xml_node element)
    {
        const size_t at = m_positions.AfterLineBreak(m_positions.EndOf(element));
        m_inserts.emplace_back(at, std::string(kBeginComment) + std::string(kEndComment));
    }

    std::string Text() const
    {
        std::vector<std::pair<size_t, std::string>> inserts = m_inserts;
        std::stable_sort(inserts.begin(), inserts.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string text;
        text.reserve(m_text.size() + 64);
        size_t from = 0;
        for (const auto& [at, comment] : inserts) {
            const size_t clamped = std::min(at, m_text.size());
            text.append(m_text, from, clamped - from);
            text += comment;
            from = clamped;
        }
        text.append(m_text, from, std::string::npos);
        return text;
    }

private:
    const std::string& m_text;
    TextPositions m_positions;
    std::vector<std::pair<size_t, std::string>> m_inserts;
};

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool OnlyOf(std::string_view text, std::string_view allowed)
{
    return text.find_first_not_of(allowed) == std::string_view::npos;
}

// As the C library's atoi reads it: leading white space, one sign, digits;
// 0 when there is none.
int LeadingInteger(std::string_view text)
{
    int64_t value = 0;
    if (ReadLeadingNumber(text, value) == 0) return 0;
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// As atof reads it, without the locale: leading white space, one sign, then
// the longest decimal number; 0 when there is none ("--2" holds none).
double LeadingNumber(std::string_view text)
{
    double value = 0.0;
    return ReadLeadingNumber(text, value) == 0 ? 0.0 : value;
}

// The parts of a route's "from": path[group][channel](type).
struct RouteSource {
    std::string controlPathName;
    std::string groupText;
    int groupNumber = 0;
    int channelNumber = 0;
    int channelType = kChannel1D;
};

bool ParseRouteSource(std::string_view from, RouteSource& source)
{
    if (from.find(' ') != std::string_view::npos) return false;
    const size_t open = from.find('[');
    if (open == std::string_view::npos || open == 0) return false;
    const std::string_view path = from.substr(0, open);
    if (!IsAsciiLetter(path[0]) ||
        !std::all_of(path.begin(), path.end(), [](char c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_'; })) {
        return false;
    }
    const size_t groupEnd = from.find(']', open + 1);
    if (groupEnd == std::string_view::npos) return false;
    const std::string_view group = from.substr(open + 1, groupEnd - open - 1);
    if (group.empty() || group.size() > 8) return false;
    const int groupNumber = LeadingInteger(group);
    if (groupNumber == 0 && !OnlyOf(group, "0.-+")) return false;

    const size_t channelOpen = from.find('[', groupEnd + 1);
    if (channelOpen == std::string_view::npos) return false;
    const size_t channelEnd = from.find(']', channelOpen + 1);
    if (channelEnd == std::string_view::npos) return false;
    const std::string_view channel = from.substr(channelOpen + 1, channelEnd - channelOpen - 1);
    if (channel.empty() || channel.size() > 8) return false;
    const int channelNumber = LeadingInteger(channel);
    if (channelNumber < 0 || (channelNumber == 0 && !OnlyOf(channel, "0.+"))) return false;

    const size_t typeOpen = from.find('(', channelEnd + 1);
    if (typeOpen == std::string_view::npos) return false;
    const size_t typeEnd = from.find(')', typeOpen + 1);
    if (typeEnd == std::string_view::npos) return false;
    const std::string_view type = from.substr(typeOpen + 1, typeEnd - typeOpen - 1);
    constexpr std::pair<std::string_view, int> kTypes[] = {
        {"1D", kChannel1D}, {"3D", kChannel3D}, {"6D", kChannel6D}, {"Time", kChannelTime}};
    const auto known = std::find_if(std::begin(kTypes), std::end(kTypes), [type](const auto& t) { return t.first == type; });
    if (known == std::end(kTypes)) return false;

    source.controlPathName = std::string(path);
    source.groupText = std::string(group);
    source.groupNumber = groupNumber;
    source.channelNumber = channelNumber;
    source.channelType = known->second;
    return true;
}

// A colour map's text into the matrix: false when it does not read or has
// not the wanted shape (rows 0 for any number of at least one).
bool ReadColourMap(const std::string& text, int rows, FltMatrix& map)
{
    std::istringstream stream(text);
    FltMatrix read;
    if (!read.Read(stream) || read.GetColumns() != 3 || read.GetRows() < 1 || (rows != 0 && read.GetRows() != rows)) {
        return false;
    }
    map = read;
    return true;
}

FltMatrix DefaultColourMap()
{
    // Blue over green to red, as every earlier version showed values.
    static constexpr double kColumnMajor[27] = {0, 0, 0.5, 0, 0, 1, 0, 0.5, 1,  0, 1, 1, 0.5, 1, 0.5, 1, 1, 0,
                                                1, 0.5, 0, 1, 0, 0, 0.5, 0, 0};
    FltMatrix map(9, 3);
    std::copy(std::begin(kColumnMajor), std::end(kColumnMajor), map.GetElements());
    return map;
}

FltMatrix DefaultInvalidColourMap()
{
    FltMatrix map(1, 3);
    map(0, 0) = 1.0;
    map(0, 1) = 0.0;
    map(0, 2) = 0.0;
    return map;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void TraceSeconds(const char* format, double seconds)
{
    char line[96];
    std::snprintf(line, sizeof line, format, seconds);
    DebugLine(line);
}

// One call of Parse.
class DescriptionReading {
public:
    DescriptionReading(const ZXMLParser* parser, const std::string& text, std::string* annotated)
        : m_parser(parser), m_annotated(annotated), m_annotation(text)
    {
    }

    // Parses the description into document, the scene's text left out where
    // that reads the same (SceneStandIn).
    pugi::xml_parse_result Load(const std::string& text, std::unique_ptr<XmlParseBuffer>& buffer,
                                pugi::xml_document& document)
    {
        SceneStandIn standIn = SceneStandIn::Find(text);
        if (standIn.length > 0) {
            const std::string_view whole(text);
            buffer = std::make_unique<XmlParseBuffer>(std::initializer_list<std::string_view>{
                whole.substr(0, standIn.at), std::string_view(&SceneStandIn::kCharacter, 1),
                whole.substr(standIn.at + standIn.length)});
            const pugi::xml_parse_result parsed =
                document.load_buffer_inplace(buffer->Data(), buffer->Size(), kParseOptions, pugi::encoding_utf8);
            if (parsed && standIn.Holds(document, buffer->Data())) {
                standIn.value = buffer->Data() + standIn.at;
                m_standIn = standIn;
                m_annotation.SetStandIn(standIn);
                return parsed;
            }
            document.reset();
        }
        buffer = std::make_unique<XmlParseBuffer>(std::initializer_list<std::string_view>{text});
        return document.load_buffer_inplace(buffer->Data(), buffer->Size(), kParseOptions, pugi::encoding_utf8);
    }

    // The character data of an element (ElementData, ElementDataView).
    std::string Data(pugi::xml_node element) const { return ElementData(element, m_standIn); }
    std::string_view DataView(pugi::xml_node element, std::string& joined) const
    {
        return ElementDataView(element, m_standIn, joined);
    }

    int Fail(int code) { return SetRootErrorFromMap(code, m_parser); }
    int FailMarked(int code)
    {
        if (m_annotated != nullptr) *m_annotated = m_annotation.Text();
        return Fail(code);
    }
    int Enclose(int code, pugi::xml_node element)
    {
        m_annotation.Enclose(element);
        return FailMarked(code);
    }
    int Together(int code, const ElementCursor& cursor)
    {
        m_annotation.Together(cursor);
        return FailMarked(code);
    }
    int After(int code, pugi::xml_node element)
    {
        m_annotation.After(element);
        return FailMarked(code);
    }
    // The code, with the second element marked, when another element of the
    // name follows the current one; otherwise 0.
    int RefuseSecond(const ElementCursor& cursor, const char* name, int code)
    {
        ElementCursor second = cursor;
        return second.Find(name) ? Enclose(code, second.current) : 0;
    }

private:
    const ZXMLParser* m_parser;
    std::string* m_annotated;
    Annotation m_annotation;
    SceneStandIn m_standIn;
};

// The Settings element's values, or their defaults.
struct DisplaySettings {
    bool hideInvalids = true;
    FltMatrix colourMap = DefaultColourMap();
    FltMatrix invalidColourMap = DefaultInvalidColourMap();
};

int ReadSettings(ElementCursor& cursor, DescriptionReading& reading, DisplaySettings& settings)
{
    if (!cursor.Find("Settings")) return 0;
    if (const int status = reading.RefuseSecond(cursor, "Settings", ZVISUALISATIONXMLREADER_PARSE_MULTIPLESETTINGSFORBIDDEN);
        status != 0) {
        return status;
    }
    cursor.Into();
    std::string renderInvalids = "hide";
    if (cursor.Find("RenderInvalids")) {
        if (const int status = reading.RefuseSecond(cursor, "RenderInvalids", ZVISUALISATIONXMLREADER_PARSE_MULTIPLERENDERINVALIDSFORBIDDEN);
            status != 0) {
            return status;
        }
        renderInvalids = reading.Data(cursor.current);
        if (renderInvalids != "hide" && renderInvalids != "freeze") {
            return reading.Enclose(ZVISUALISATIONXMLREADER_PARSE_BADRENDERINVALIDS, cursor.current);
        }
    }
    settings.hideInvalids = renderInvalids == "hide";
    if (cursor.Find("ColourMap")) {
        if (const int status = reading.RefuseSecond(cursor, "ColourMap", ZVISUALISATIONXMLREADER_PARSE_MULTIPLESETTINGSCOLOURMAPSFORBIDDEN);
            status != 0) {
            return status;
        }
        if (!ReadColourMap(reading.Data(cursor.current), 0, settings.colourMap)) {
            return reading.Enclose(ZVISUALISATIONXMLREADER_PARSE_BADCOLOURMAP, cursor.current);
        }
    }
    if (cursor.Find("InvalidColourMap")) {
        if (const int status = reading.RefuseSecond(cursor, "InvalidColourMap", ZVISUALISATIONXMLREADER_PARSE_MULTIPLESETTINGSINVALIDCOLOURMAPSFORBIDDEN);
            status != 0) {
            return status;
        }
        if (!ReadColourMap(reading.Data(cursor.current), 1, settings.invalidColourMap)) {
            return reading.Enclose(ZVISUALISATIONXMLREADER_PARSE_BADINVALIDCOLOURMAP, cursor.current);
        }
    }
    cursor.Out();
    return 0;
}

int ReadRoute(pugi::xml_node route, bool toChildren, const DisplaySettings& settings, DescriptionReading& reading,
              std::vector<SceneMappingRequest>& requests, std::string* neededChannelGroups)
{
    const std::string from = route.attribute("from").value();
    if (from.empty()) return reading.Enclose(ZVISUALISATIONXMLREADER_PARSE_NOFROMATTRIBUTE, route);
    RouteSource source;
    if (!ParseRouteSource(from, source)) return reading.Enclose(ZVISUALISATIONXMLREADER_PARSE_BADFROMATTRIBUTE, route);

    const std::string to = route.attribute("to").value();
    if (to.empty()) return reading.Enclose(ZVISUALISATIONXMLREADER_PARSE_NOTOATTRIBUTE, route);
    const size_t dot = to.find('.');
    if (to.find(' ') != std::string::npos || dot == 0) {
        return reading.Enclose(ZVISUALISATIONXMLREADER_PARSE_BADTOATTRIBUTE, route);
    }
    if (to.back() == '.') return reading.Fail(ZVISUALISATIONXMLREADER_PARSE_EMPTYTARGETATTRIBUTE);
    if (dot != std::string::npos && to.find('.', dot + 1) != std::string::npos) {
        return reading.Enclose(ZVISUALISATIONXMLREADER_PARSE_BADTOATTRIBUTE, route);
    }

    SceneMappingRequest request;
    request.colourMap = settings.colourMap;
    request.invalidColourMap = settings.invalidColourMap;
    ElementCursor cursor{route, pugi::xml_node()};
    if (cursor.Find("ColourMap")) {
        if (const int status = reading.RefuseSecond(cursor, "ColourMap", ZVISUALISATIONXMLREADER_PARSE_MULTIPLECOLOURMAPSFORBIDDEN);
            status != 0) {
            return status;
        }
        if (!ReadColourMap(reading.Data(cursor.current), 0, request.colourMap)) {
            return reading.Together(ZVISUALISATIONXMLREADER_PARSE_BADCOLOURMAP, cursor);
        }
    }
    if (cursor.Find("InvalidColourMap")) {
        if (const int status = reading.RefuseSecond(cursor, "InvalidColourMap", ZVISUALISATIONXMLREADER_PARSE_MULTIPLEINVALIDCOLOURMAPSFORBIDDEN);
            status != 0) {
            return status;
        }
        if (!ReadColourMap(reading.Data(cursor.current), 1, request.invalidColourMap)) {
            return reading.Enclose(ZVISUALISATIONXMLREADER_PARSE_BADINVALIDCOLOURMAP, cursor.current);
        }
    }

    std::string scale = route.attribute("scale").value();
    if (scale.empty()) scale.assign(1, '1');
    request.scale = LeadingNumber(scale);
    if (request.scale == 0.0 && !OnlyOf(scale, "0.")) {
        return reading.Enclose(ZVISUALISATIONXMLREADER_PARSE_BADSCALE, route);
    }

    if (neededChannelGroups != nullptr) {
        *neededChannelGroups += "[" + source.controlPathName + ", " + source.groupText + "]";
    }
    request.targetNode = to.substr(0, dot);
    request.targetField = dot == std::string::npos ? std::string() : to.substr(dot + 1);
    request.controlPathName = source.controlPathName;
    request.groupNumber = source.groupNumber;
    request.channelNumber = source.channelNumber;
    request.hideInvalids = settings.hideInvalids;
    request.toChildren = toChildren;
    request.channelType = source.channelType;
    requests.push_back(std::move(request));
    return 0;
}

// Label and Version, in this order.
int ReadHead(ElementCursor& cursor, DescriptionReading& reading, const std::string& supportedVersion)
{
    if (cursor.Find("Label")) {
        if (const int status = reading.RefuseSecond(cursor, "Label", ZVISUALISATIONXMLREADER_PARSE_MULTIPLELABELSFORBIDDEN);
            status != 0) {
            return status;
        }
    }
    if (!cursor.Find("Version")) return reading.Together(ZVISUALISATIONXMLREADER_PARSE_NOVERSIONFOUND, cursor);
    if (const int status = reading.RefuseSecond(cursor, "Version", ZVISUALISATIONXMLREADER_PARSE_MULTIPLEVERSIONSFORBIDDEN);
        status != 0) {
        return status;
    }
    if (reading.Data(cursor.current) != supportedVersion) {
        return reading.Enclose(ZVISUALISATIONXMLREADER_PARSE_VERSIONNUMBERNOTSUPPORTED, cursor.current);
    }
    return 0;
}

// The code of a scene text the VRML reader refused: the limit it met, or
// 1290808 as for every other text it does not read.
int SceneLimitCode(VRML::SceneLimit limit)
{
    switch (limit) {
    case VRML::SceneLimit::kDepth: return ZVISUALISATIONXMLREADER_PARSE_SCENETOODEEP;
    case VRML::SceneLimit::kRecords: return ZVISUALISATIONXMLREADER_PARSE_SCENETOOMANYNODES;
    case VRML::SceneLimit::kCopiedElements: return ZVISUALISATIONXMLREADER_PARSE_SCENETOOMANYCOPIEDVALUES;
    case VRML::SceneLimit::kBuildBudget: return ZVISUALISATIONXMLREADER_PARSE_SCENEBEYONDBUILDBUDGET;
    case VRML::SceneLimit::kNone: break;
    }
    return ZVISUALISATIONXMLREADER_PARSE_NOSCENE;
}

// Weighs the scene's top records as the reader reads them, and stops the
// reading at the first that takes the scene beyond the build's budget: the
// build weighs the same records and more, and would refuse it after the whole
// text was read (seconds for tens of megabytes).
class SceneBudgetWatcher final : public VRML::ISceneReadWatcher {
public:
    SceneBudgetWatcher(IVisualisationScene& scene, VRML::Group& root)
        : m_scene(scene), m_budget(scene.GetSceneBuildBudget()), m_bytes(scene.WeighSceneRecord(root))
    {
    }

    bool KeepReading(VRML::Node& topRecord) override
    {
        const size_t bytes = m_scene.WeighSceneRecord(topRecord);
        m_bytes = bytes > SIZE_MAX - m_bytes ? SIZE_MAX : m_bytes + bytes;
        return m_bytes <= m_budget;
    }

private:
    IVisualisationScene& m_scene;
    size_t m_budget;
    size_t m_bytes;   // the root's and the top records' read so far
};

}  // namespace

ZXMLParser::ZXMLParser(IVisualisationScene& scene) : m_scene(scene) {}

ZXMLParser::~ZXMLParser() = default;

int ZXMLParser::Parse(ISceneMappingOwner* component, const std::string& xmlDescription,
                      std::string* xmlDescriptionAnnotated, std::string* neededChannelGroups)
{
    const auto start = std::chrono::steady_clock::now();
    if (neededChannelGroups != nullptr) neededChannelGroups->clear();
    DescriptionReading reading(this, xmlDescription, xmlDescriptionAnnotated);

    std::unique_ptr<XmlParseBuffer> buffer;   // outlives the document that points into it
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = reading.Load(xmlDescription, buffer, document);
    if (!parsed || !document.document_element()) return reading.Fail(ZVISUALISATIONXMLREADER_PARSE_BADXMLFILE);
    ElementCursor cursor{document, pugi::xml_node()};
    if (std::string_view(document.document_element().name()) != "Visualisation" || !cursor.Find("Visualisation")) {
        return reading.Fail(ZVISUALISATIONXMLREADER_PARSE_NOVISUALISATIONFOUND);
    }
    const size_t firstRoot = xmlDescription.find("<Visualisation>");
    if (firstRoot != std::string::npos && xmlDescription.find("<Visualisation>", firstRoot + 1) != std::string::npos) {
        return reading.Enclose(ZVISUALISATIONXMLREADER_PARSE_MULTIPLEVISUALISATIONSFOUND, cursor.current);
    }

    cursor.Into();
    if (const int status = ReadHead(cursor, reading, m_supportedVersion); status != 0) return status;
    DisplaySettings settings;
    if (const int status = ReadSettings(cursor, reading, settings); status != 0) return status;

    if (!cursor.Find("Scene")) return reading.After(ZVISUALISATIONXMLREADER_PARSE_NOSCENE, cursor.current);
    if (const int status = reading.RefuseSecond(cursor, "Scene", ZVISUALISATIONXMLREADER_PARSE_MULTIPLESCENESFORBIDDEN);
        status != 0) {
        return status;
    }
    if (std::string_view(cursor.current.attribute("format").value()) != "VRML97") {
        return reading.Enclose(ZVISUALISATIONXMLREADER_PARSE_BADSCENEFORMATATTRIBUTE, cursor.current);
    }
    std::string joinedSceneText;
    const std::string_view sceneText = reading.DataView(cursor.current, joinedSceneText);
    if (sceneText.empty()) return reading.Enclose(ZVISUALISATIONXMLREADER_PARSE_NOSCENE, cursor.current);

    std::vector<SceneMappingRequest> requests;
    for (const auto& [name, toChildren] : {std::pair{"ExternRoute", false}, std::pair{"ExternRouteToChildren", true}}) {
        while (cursor.Find(name)) {
            if (const int status = ReadRoute(cursor.current, toChildren, settings, reading, requests, neededChannelGroups);
                status != 0) {
                return status;
            }
        }
    }

    // The record tree lives for this load only; its records free their
    // sub-trees when the root goes.
    auto root = std::make_unique<VRML::Group>();
    const auto sceneStart = std::chrono::steady_clock::now();
    VRML::SceneLimit limit = VRML::SceneLimit::kNone;
    SceneBudgetWatcher budgetWatcher(m_scene, *root);
    if (root->ParseScene(sceneText, &limit, &budgetWatcher) != 0) {
        // A scene beyond the budget leaves the scene side as its build's refusal does.
        if (limit == VRML::SceneLimit::kBuildBudget) m_scene.DiscardScene();
        return reading.Fail(SceneLimitCode(limit));
    }
    TraceSeconds("Loading of VRML scene took %lf secs.\n", SecondsSince(sceneStart));

    m_scene.DiscardScene();
    if (const int built = m_scene.BuildScene(*root, requests); built != 0) {
        return reading.Fail(built == ZVISUALISATIONXMLREADER_PARSE_SCENEBEYONDBUILDBUDGET
                                ? built
                                : ZVISUALISATIONXMLREADER_PARSE_NOSCENE);
    }
    if (component != nullptr) {
        component->ClearSceneMappings();
        for (SceneMappingRequest& request : requests) {
            if (!request.mapping) continue;
            // The component records a refused registration itself; the scene loads regardless.
            BestEffort(component->RegisterInDecoder(request.controlPathName, request.groupNumber,
                                                    request.channelNumber, std::move(request.mapping)));
        }
    }
    m_scene.HandOverScene();
    TraceSeconds("Total loading of scene took %lf secs\n", SecondsSince(start));
    root->ClearFields();
    return 0;
}
