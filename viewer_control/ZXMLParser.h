#pragma once
// The visualisation description reader: checks the XML document that tells
// the viewer what to show (a version, optional display settings, one VRML97
// scene and the external routes that tie channels to scene fields), stops at
// the first fault with a registered root error and, for most faults, hands
// back the document with the offending element between the comments
// "begin_offending_input" and "end_offending_input". A sound document has its
// scene read and built and its mappings handed to the component.
//
//   ZXMLParser parser(scene);                 // scene: the viewer's scene side
//   std::string annotated, groups;
//   if (parser.Parse(&component, description, &annotated, &groups) != 0) {
//       // the thread's error tree holds the code; annotated marks the fault
//   }
//
// The annotated copy is the original text with the two comments inserted, so
// that the user finds the fault in the layout they wrote. Runs on the viewer's
// one thread; keeps no state between calls.

#include <cstddef>
#include <string>
#include <vector>

#include "viewer_control/SceneMappingRequest.h"

namespace VRML {
class Group;
class Node;
}

inline constexpr int ZVISUALISATIONXMLREADER_PARSE_BADXMLFILE = 1290800;
inline constexpr int ZVISUALISATIONXMLREADER_PARSE_NOFROMATTRIBUTE = 1290801;
inline constexpr int ZVISUALISATIONXMLREADER_PARSE_NOTOATTRIBUTE = 1290802;
inline constexpr int ZVISUALISATIONXMLREADER_PARSE_BADFROMATTRIBUTE = 1290803;
inline constexpr int ZVISUALISATIONXMLREADER_PARSE_BADTOATTRIBUTE = 1290804;
inline constexpr int ZVISUALISATIONXMLREADER_PARSE_NOVISUALISATIONFOUND = 1290805;
inline constexpr int ZVISUALISATIONXMLREADER_PARSE_BADCOLOURMAP = 1290806;
inline constexpr int ZVISUALISATIONXMLREADER_PARSE_BADINVALIDCOLOURMAP = 1290807;
inline constexpr int ZVISUALISATIONXMLREADER_PARSE_NOSCENE = 1290808;
inline constexpr int ZVISUALISATIONXMLREADER_PARSE_BADSCALE = 1290810;
inline constexpr int ZVISUALISATIONXMLREADER_PARSE_BADRENDERINVALIDS = 1290812;
inline constexpr int ZVISUALISATIONXMLREADER_PARSE_EMPTYTARGETATTRIBUTE = 1290816;
inline constexpr int ZVISUALISATIONXMLREADER_PARSE_MULTIPLEVISUALISATIONSFOUND = 1290818;
inline constexpr int ZVISUALISATIONXMLREADER_PARSE_MULTIPLELABELSFORBIDDEN = 1290819;
inline constexpr int ZVISUALISATIONXMLREADER_PARSE_MULTIPLESETTINGSFORBIDDEN = 1290820;
inline constexpr int ZVISUALISATIONXMLREADER_PARSE_MULTIPLERENDERINVALIDSFORBIDDEN = 1290821;
inline constexpr int ZVISUALISATIONXMLREADER_PARSE_MULTIPLESETTINGSCOLOURMAPSFORBIDDEN = 1290822;
inline constexpr int ZVISUALISATIONXMLREADER_PARSE_MULTIPLESETTINGSINVALIDCOLOURMAPSFORBIDDEN = 1290823;
inline constexpr int ZVISUALISATIONXMLREADER_PARSE_MULTIPLESCENESFORBIDDEN = 1290824;
inline constexpr int ZVISUALISATIONXMLREADER_PARSE_MULTIPLEVERSIONSFORBIDDEN = 1290825;
inline constexpr int ZVISUALISATIONXMLREADER_PARSE_VERSIONNUMBERNOTSUPPORTED = 1290826;
inline constexpr int ZVISUALISATIONXMLREADER_PARSE_NOVERSIONFOUND = 1290827;
inline constexpr int ZVISUALISATIONXMLREADER_PARSE_MULTIPLECOLOURMAPSFORBIDDEN = 1290828;
inline constexpr int ZVISUALISATIONXMLREADER_PARSE_MULTIPLEINVALIDCOLOURMAPSFORBIDDEN = 1290829;
inline constexpr int ZVISUALISATIONXMLREADER_PARSE_BADSCENEFORMATATTRIBUTE = 1290830;
// This viewer's own: the limits that a scene text from a file or a peer
// meets (VRMLReader.h, NVSGSceneGraphBuilder.h), each by its code, where
// older viewers reported 1290808 for all or ran out of memory.
inline constexpr int ZVISUALISATIONXMLREADER_PARSE_SCENETOODEEP = 1290831;
inline constexpr int ZVISUALISATIONXMLREADER_PARSE_SCENETOOMANYNODES = 1290832;
inline constexpr int ZVISUALISATIONXMLREADER_PARSE_SCENETOOMANYCOPIEDVALUES = 1290833;
inline constexpr int ZVISUALISATIONXMLREADER_PARSE_SCENEBEYONDBUILDBUDGET = 1290834;

// The scene side the reader drives once the description is sound: the
// scene-graph builder with its scene-mapping builder. Borrowed by the parser;
// it outlives the parser.
class IVisualisationScene {
public:
    virtual ~IVisualisationScene();
    // Drops the scene shown, before a new one is built, and before a scene
    // is refused for the budget while its text is read.
    virtual void DiscardScene() = 0;
    // Builds the scene from the record tree and, for each request whose
    // targetNode names a node it builds, sets the request's mapping where it
    // can serve the field and channel type. 0; non-zero when the build
    // failed: ZVISUALISATIONXMLREADER_PARSE_SCENEBEYONDBUILDBUDGET for a scene
    // that would take more than the build allows, which the reader raises as
    // it is; for any other value it raises ZVISUALISATIONXMLREADER_PARSE_NOSCENE.
    [[nodiscard]] virtual int BuildScene(VRML::Group& root, std::vector<SceneMappingRequest>& requests) = 0;
    // Makes the built scene the one shown.
    virtual void HandOverScene() = 0;
    // The bytes BuildScene counts for the record as the root it is given, or
    // as a record at the top of its scene (the same under the root's group);
    // the weight of a root is its own and its top records' together. Makes
    // nothing. 0 for a scene side that weighs nothing.
    [[nodiscard]] virtual size_t WeighSceneRecord(VRML::Node& record);
    // The bytes beyond which BuildScene refuses a scene for its budget.
    [[nodiscard]] virtual size_t GetSceneBuildBudget() const;
};

// The component's side: it owns the mappings of the description shown.
class ISceneMappingOwner {
public:
    virtual ~ISceneMappingOwner();
    // Clears the decoder's registrations and deletes every mapping held.
    virtual void ClearSceneMappings() = 0;
    // Takes the mapping and registers it for the channel; a failure is the
    // component's to record and does not stop the loading.
    [[nodiscard]] virtual int RegisterInDecoder(const std::string& controlPathName, int groupNumber,
                                                int channelNumber,
                                                std::unique_ptr<ZValueDecodingCallbackInterface> mapping) = 0;
};

class ZXMLParser {
public:
    // scene: borrowed, outlives the parser.
    explicit ZXMLParser(IVisualisationScene& scene);
    virtual ~ZXMLParser();

    // 0 when the description was accepted and its scene loaded, otherwise the
    // code of the first fault, set as the thread's root error. A scene text
    // that meets a limit of the reader or the build gives that limit's code;
    // a scene beyond the build's budget is refused as soon as the records read
    // at the top of its text weigh more than the budget, without reading the
    // rest (a fault further on is then not reported). neededChannelGroups
    // (may be null) receives "[path, group]" for every route that passed its
    // checks; annotated (may be null) receives the marked document when a fault
    // is marked. component (may be null) receives the mappings.
    [[nodiscard]] int Parse(ISceneMappingOwner* component, const std::string& xmlDescription,
                            std::string* xmlDescriptionAnnotated, std::string* neededChannelGroups);

private:
    const std::string m_supportedVersion = "1.0";
    IVisualisationScene& m_scene;
};
