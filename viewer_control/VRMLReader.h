#pragma once
// What the VRML97 node reader (VRML::Group::ParseScene, VRMLNode.h) accepts.
//
// The scene text starts with the header "#VRML V2.0 utf8", whose whole line
// is a comment (a remark after "utf8" is never content), and is read into
// fifteen node types: Appearance, Box, Color, Cone, Coordinate, Cylinder,
// Group, IndexedFaceSet, IndexedLineSet, Material, Normal, Shape, Sphere,
// Switch and Transform. Every other node type, and every word that names no
// type, is passed over with the next brace-delimited block and leaves an
// empty entry where a node would stand. ROUTE, PROTO and EXTERNPROTO
// statements are passed over whole (a ROUTE's four words; a PROTO's name,
// interface and body; an EXTERNPROTO's name, interface and URL), each leaving
// an empty entry. A USE at the top, as in a list, is a copy of the node it
// names (an empty entry when no node has that name); a DEF or USE name
// counts to its first Node::kMaxDefNameLength characters wherever it stands.
// Braces or brackets inside comments and quoted strings are text, never
// structure. Fields may be written as in VRML97 (radius 2) or as interface
// declarations (field SFFloat radius 2). A list field holds one
// value without brackets (children Shape { ... }) or none at all (point
// before the body's "}"); a node with an empty body (Material { }) is made
// with its defaults. Number words are read whole. Values that do not convert
// take their defaults or stay absent, and reading goes on; a node that fails
// on its own body is dropped and reading resumes after the enclosing list.
//
// Scenes come from files and peers, so the tree is bounded: a text that nests
// records deeper than kMaxSceneDepth or makes more than kMaxSceneRecords
// records (USE copies included) is refused as a whole (ParseScene gives 1).
// A USE copies what it names, field arrays included: the array elements
// (points, colours, indices) that copies add are counted against
// kMaxSceneCopiedElements, so that a text's memory stays bounded by its size
// and that budget, and a text that exceeds it is refused the same way. The
// caller learns which limit a refused text met (SceneLimit). No exception
// leaves ParseScene; running out of memory fails the text.
//
// A caller may watch the records at the top of the text as they are read
// (ISceneReadWatcher): each is complete and stays in the tree once it is
// read, so a caller that weighs them can refuse a text as soon as what it has
// read is too much, without reading the rest (SceneLimit::kBuildBudget).

#include <cstddef>

namespace VRML {

inline constexpr size_t kMaxSceneDepth = 100;
inline constexpr size_t kMaxSceneRecords = 100000;
// About 24 MB of copied points.
inline constexpr size_t kMaxSceneCopiedElements = 2000000;

// The reading limit that a refused text met, the first one; kNone for a text
// refused otherwise or read.
enum class SceneLimit { kNone, kDepth, kRecords, kCopiedElements, kBuildBudget };

class Node;

// Told of every record at the top of the scene text as soon as it is read.
class ISceneReadWatcher {
public:
    virtual ~ISceneReadWatcher() = default;
    // False stops the reading there and refuses the text with
    // SceneLimit::kBuildBudget.
    [[nodiscard]] virtual bool KeepReading(Node& topRecord) = 0;
};

}  // namespace VRML
