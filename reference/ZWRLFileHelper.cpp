/*
 * Keeps an ordered list of named text nodes and moves it between memory and three file forms. Load
 * and Save choose the form from the path's extension and hand over to a binary or an archive
 * method; both loaders empty the store before they read. The node count is held apart from the
 * list and is the byte SaveBinary writes. The Append methods test that count first, while the
 * lookups and ExportVRML walk the list alone.
 */
#include "reference/ZWRLFileHelper.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "archive/ZArchiveXML.h"
#include "core/AtomicFileWriter.h"
#include "core/RegularFile.h"
#include "core/Status.h"

namespace {

enum class TemplateForm { None, Binary, Enciphered, Plain };

// Takes everything from the last dot on, so a dot in a folder name counts when the file has none:
// "../data/bar" yields "./data/bar" and matches no form.
TemplateForm FormOfTemplatePath(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return TemplateForm::None;
    std::string extension = path.substr(dot);
    // Only A to Z are lowered, by range, so the result does not depend on the process locale.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    if (extension == ".zwrl") return TemplateForm::Binary;
    if (extension == ".lmx") return TemplateForm::Enciphered;
    if (extension == ".xml") return TemplateForm::Plain;
    return TemplateForm::None;
}

// The text of a fixed, zero-padded field: up to its first zero, at most
// limit bytes. Older files may fill a field to its last byte.
std::string TemplateFieldText(std::string_view field, size_t limit)
{
    // If no zero is found, find gives npos and the second substr keeps the whole cut field.
    field = field.substr(0, std::min(limit, field.size()));
    return std::string(field.substr(0, field.find('\0')));
}

// Writes the lowest byte first whatever the host's byte order: 0x105 becomes 05 01 00 00.
void PutTemplateU32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i));
}

// The bytes the binary form gives a field of the size: the text, cut or padded with zeros.
std::string PaddedTemplateField(const std::string& text, size_t size)
{
    // A text as long as the field or longer leaves no room for a zero; callers that need one must
    // check the length first.
    std::string field = text.substr(0, std::min(text.size(), size));
    field.resize(size, '\0');
    return field;
}

std::string JoinTemplateNames(const std::vector<ZWRLNode>& nodes)
{
    std::string contents;
    for (const ZWRLNode& node : nodes) contents += node.name + ";";
    return contents;
}

}  // namespace

void ZWRLFileHelper::Clear()
{
    m_nodes.clear();
    m_header = kDefaultHeader;
    m_nodeCount = 0;
}

bool ZWRLFileHelper::Load(const std::string& path)
{
    switch (FormOfTemplatePath(path)) {
    case TemplateForm::Binary: return LoadBinary(path);
    case TemplateForm::Enciphered: return LoadArchive(path, true);
    case TemplateForm::Plain: return LoadArchive(path, false);
    case TemplateForm::None: break;
    }
    return false;
}

bool ZWRLFileHelper::Save(const std::string& path) const
{
    switch (FormOfTemplatePath(path)) {
    case TemplateForm::Binary: return SaveBinary(path);
    case TemplateForm::Enciphered: return SaveArchive(path, true);
    case TemplateForm::Plain: return SaveArchive(path, false);
    case TemplateForm::None: break;
    }
    return false;
}

bool ZWRLFileHelper::LoadBinary(const std::string& path)
{
    // Cleared before the read, so each early return below leaves no old nodes behind.
    Clear();
    std::string bytes;
    if (ReadRegularFile(path, bytes) != 0) return false;
    // Needs 16 + 255 = 271 bytes. This covers the fixed indexes below and keeps "at" within the
    // bytes when the loop starts, so its subtractions cannot wrap.
    if (bytes.size() < kHeadBytes + kHeaderBytes) return false;
    // Both version bytes are signed: a minor byte of 128 reads as -128 and is refused, while major
    // 0 passes.
    const auto major = static_cast<int8_t>(bytes[0]);
    const auto minor = static_cast<int8_t>(bytes[1]);
    if (major > 1 || minor < 0) return false;
    // Taken unsigned here, so a file can bring up to 255 entries, more than SaveBinary agrees to
    // write.
    const auto count = static_cast<uint8_t>(bytes[2]);
    const std::string header =
        TemplateFieldText(std::string_view(bytes).substr(kHeadBytes, kHeaderBytes), kHeaderBytes - 1);

    // Collected aside and moved in at the end: damage in the third entry drops the first two as
    // well.
    std::vector<ZWRLNode> nodes;
    size_t at = kHeadBytes + kHeaderBytes;
    for (int i = 0; i < count; ++i) {
        // A stated size is believed only as far as the file's bytes reach: a
        // damaged entry must not make us allocate whatever it claims.
        if (bytes.size() - at < 4 + kNameBytes) return false;
        uint32_t size = 0;
        // The inner cast to uint8_t stops a byte such as 0xF0 from being sign-extended over the
        // higher bytes.
        for (int b = 0; b < 4; ++b) size |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + b])) << (8 * b);
        at += 4;
        ZWRLNode node;
        node.name = TemplateFieldText(std::string_view(bytes).substr(at, kNameBytes), kNameBytes - 1);
        at += kNameBytes;
        if (bytes.size() - at < size) return false;
        // The text ends at its first zero, or at the end of its bytes when a
        // file left the zero out: a text is never read past its entry.
        node.size = size;
        // The stated size stays with the node even when the text is shorter, so that SaveBinary
        // can restore the same padding.
        node.text = TemplateFieldText(std::string_view(bytes).substr(at, size), size);
        // Steps by the stated size, not the text's length; otherwise bytes after the first zero
        // would be read as the next entry.
        at += size;
        nodes.push_back(std::move(node));
    }
    m_nodes = std::move(nodes);
    m_header = header;
    m_nodeCount = count;
    // A well-formed file with a count of 0 also reports false.
    return !m_nodes.empty();
}

bool ZWRLFileHelper::LoadArchive(const std::string& path, bool encipher)
{
    // The archive forms carry no header text, so the default one set here stays.
    Clear();
    ZArchiveXML archive(path, 0, encipher);
    if (archive.Open(true) != 0) return false;
    std::unique_ptr<std::string[]> contents;
    int entries = 0;
    if (archive.ReadArray("contents", contents, entries) != 0 || entries < 1) {
        BestEffort(archive.Close());
        return false;
    }
    const std::string& names = contents[0];
    size_t start = 0;
    // Only names closed by a semicolon are taken: "A;B;C" yields A and B.
    for (size_t end = names.find(';'); end != std::string::npos; start = end + 1, end = names.find(';', start)) {
        ZWRLNode node;
        node.name = names.substr(start, end - start);
        std::unique_ptr<std::string[]> text;
        int textEntries = 0;
        // A listed name without a text array is skipped, and the remaining names are still read.
        if (archive.ReadArray(node.name, text, textEntries) != 0 || textEntries < 1) continue;
        node.text = text[0];
        // The archive stores no size, so one is derived that leaves room for zeros in the binary
        // form: 12 bytes of text give 15.
        node.size = static_cast<uint32_t>(std::min<size_t>(node.text.size() + 3, UINT32_MAX));
        m_nodes.push_back(std::move(node));
    }
    BestEffort(archive.Close());
    m_nodeCount = static_cast<uint8_t>(m_nodes.size());
    // True means the name list was read, even if none of its names had a text.
    return true;
}

bool ZWRLFileHelper::SaveBinary(const std::string& path) const
{
    // The count travels in one byte that readers take as signed.
    if (m_nodes.size() > 127) return false;
    // The whole image is built in memory first, so a refused name returns before the target file
    // is touched.
    std::string bytes;
    bytes += static_cast<char>(1);
    bytes += static_cast<char>(0);
    // The count follows the list's size modulo 256, so below the limit of 127 the two agree.
    bytes += static_cast<char>(m_nodeCount);
    bytes.append(13, '\0');
    bytes += PaddedTemplateField(m_header, kHeaderBytes);
    for (const ZWRLNode& node : m_nodes) {
        // A 32-byte name would leave no zero in its field and come back cut to 31 bytes.
        if (node.name.size() > kNameBytes - 1) return false;
        PutTemplateU32(bytes, node.size);
        bytes += PaddedTemplateField(node.name, kNameBytes);
        // Exactly node.size bytes must follow, or a reader would look for the next entry at the
        // wrong place.
        bytes += PaddedTemplateField(node.text, node.size);
    }
    return WriteFileAtomically(path, bytes) == 0;
}

bool ZWRLFileHelper::SaveArchive(const std::string& path, bool encipher) const
{
    const std::string contents = JoinTemplateNames(m_nodes);
    // Tested before the archive is created, so an empty store leaves no file.
    if (contents.empty()) return false;
    ZArchiveXML archive(path, 0, encipher);
    if (archive.OpenNew() != 0) return false;
    if (archive.WriteArray("contents", &contents, 1) != 0) {
        BestEffort(archive.Close());
        return false;
    }
    // A node the archive refuses is left out.
    for (const ZWRLNode& node : m_nodes) BestEffort(archive.WriteArray(node.name, &node.text, 1));
    // Refused nodes do not change the result. Their names remain in "contents", and LoadArchive
    // passes over names without a text.
    return archive.Close() == 0;
}

bool ZWRLFileHelper::HasNode(const std::string& name) const
{
    return !name.empty() && GetNodeText(name) != nullptr;
}

// The pointer leads into the node list: a later Clear, AddNodeFromFile or Load that reaches a
// loader can make it dangle.
const std::string* ZWRLFileHelper::GetNodeText(const std::string& name) const
{
    for (const ZWRLNode& node : m_nodes) {
        if (node.name == name) return &node.text;
    }
    return nullptr;
}

bool ZWRLFileHelper::AppendNodeTexts(std::string& output, bool clearFirst) const
{
    // Must come before the clearing, so that a false result leaves the output as it was.
    if (m_nodeCount == 0) return false;
    if (clearFirst) output.clear();
    output += m_header;
    for (const ZWRLNode& node : m_nodes) output += node.text;
    return true;
}

bool ZWRLFileHelper::AppendDefinitions(std::string& output, bool clearFirst) const
{
    if (m_nodeCount == 0) return false;
    if (clearFirst) output.clear();
    // Unlike AppendNodeTexts this adds no header, and each text gets a title line, which VRML
    // reads as a comment.
    for (const ZWRLNode& node : m_nodes) output += "#Definition of " + node.name + " node\n" + node.text + "\n";
    return !output.empty();
}

bool ZWRLFileHelper::ExportVRML(const std::string& path) const
{
    if (path.empty()) return false;
    // Starts from the default header, not the loaded one. With no nodes the file holds that line
    // alone.
    std::string bytes = kDefaultHeader;
    for (const ZWRLNode& node : m_nodes) bytes += node.text + "\n";
    return WriteFileAtomically(path, bytes) == 0;
}

bool ZWRLFileHelper::AddNodeFromFile(const std::string& path, const std::string& name)
{
    std::string bytes;
    if (ReadRegularFile(path, bytes) != 0) return false;
    ZWRLNode node;
    node.name = name.empty() ? path : name;
    // Adds one for the terminating zero and must run before the move below empties bytes: 19 bytes
    // give 20.
    node.size = static_cast<uint32_t>(std::min<size_t>(bytes.size() + 1, UINT32_MAX));
    node.text = std::move(bytes);
    m_nodes.push_back(std::move(node));
    ++m_nodeCount;
    return true;
}
