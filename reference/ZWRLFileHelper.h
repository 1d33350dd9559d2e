#pragma once
// A store of named VRML97 node definitions read from a visualisation template:
// the shape of a camera, of a measuring volume, of one LED. The scene of the
// automatic reference procedure loads one template per reference bar, asks
// whether it defines a node of a given name and copies every definition into
// the scene text it builds.
//
// Three file forms, chosen by the extension (any case): ".zwrl" binary,
// ".lmx" enciphered XML archive (the archive's default key), ".xml" plain XML
// archive. The binary form, little-endian, no padding:
//
//   major version u8 (1) | minor version u8 (0) | node count u8 | 13 zero bytes |
//   header text, 255 bytes zero-padded | per node: size u32, name (32 bytes,
//   zero-padded), size bytes of text holding its terminating zero
//
// The XML forms hold a one-entry text array "contents" with every node name
// followed by ";", and one one-entry text array per node named after it.
//
//   ZWRLFileHelper templates;
//   if (!templates.Load(MakeAbsolutePath("../data/Oxd_Bar_Template.zwrl"))) return ...;
//   if (templates.HasNode("Camera")) templates.AppendDefinitions(scene, false);
//
// Results are bools; only the archives record errors in the thread's tree. A
// failed load leaves the store empty. One thread at a time.

#include <cstdint>
#include <string>
#include <vector>

struct ZWRLNode {
    std::string name;  // at most 31 bytes in the binary form
    uint32_t size = 0;  // bytes the text takes in the binary form, its zero included
    std::string text;   // the VRML fragment, without its terminating zero
};

class ZWRLFileHelper {
public:
    static constexpr const char* kDefaultHeader = "#VRML V2.0 utf8\n";
    static constexpr size_t kHeaderBytes = 255;
    static constexpr size_t kNameBytes = 32;
    static constexpr size_t kHeadBytes = 16;

    ZWRLFileHelper() = default;
    virtual ~ZWRLFileHelper() = default;

    // Every node gone, node count 0, the default header.
    void Clear();
    // Loads the form the extension names; false for another extension (store
    // unchanged) and for a file that cannot be read (store empty).
    [[nodiscard]] bool Load(const std::string& path);
    // Writes the form the extension names; the old file stays intact on failure.
    // The binary form refuses more than 127 nodes or a name over 31 bytes; the
    // XML forms refuse an empty store.
    [[nodiscard]] bool Save(const std::string& path) const;

    // An empty name is never found; lookups take the first match.
    bool HasNode(const std::string& name) const;
    // The text of the first node of that name, or null.
    const std::string* GetNodeText(const std::string& name) const;
    // False (output unchanged) with a node count of 0; else the header and every text.
    [[nodiscard]] bool AppendNodeTexts(std::string& output, bool clearFirst) const;
    // False (output unchanged) with a node count of 0; else per node
    // "#Definition of <name> node\n<text>\n"; true when the output is not empty.
    [[nodiscard]] bool AppendDefinitions(std::string& output, bool clearFirst) const;
    // A VRML file: the default header line, then each text and a line feed.
    [[nodiscard]] bool ExportVRML(const std::string& path) const;
    // The whole file as one more node, named name or, when that is empty, path.
    [[nodiscard]] bool AddNodeFromFile(const std::string& path, const std::string& name);

    const std::vector<ZWRLNode>& GetNodes() const { return m_nodes; }
    const std::string& GetHeader() const { return m_header; }

private:
    [[nodiscard]] bool LoadBinary(const std::string& path);
    [[nodiscard]] bool LoadArchive(const std::string& path, bool encipher);
    [[nodiscard]] bool SaveBinary(const std::string& path) const;
    [[nodiscard]] bool SaveArchive(const std::string& path, bool encipher) const;

    std::vector<ZWRLNode> m_nodes;
    std::string m_header = kDefaultHeader;
    uint8_t m_nodeCount = 0;  // as the binary form carries it
};
