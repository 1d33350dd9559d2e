#pragma once
// Builds the visualisation description the 3D viewer control shows during the
// automatic reference procedure: a VRML97 scene in which every object (the
// camera, its measuring volume, the bar, its LEDs, the target markers) is a
// Transform that reuses a base node, plus one extern route per moving object
// that ties a live data channel ("std", group, channel, "6D") to the object.
//
// The base nodes come from the bar's template file (ZWRLFileHelper); one the
// template lacks comes from the generator given with the object. All base
// nodes sit, defined but not drawn, in a Switch named Header.
//
//   VornXmlVisualisation scene("../data/Oxd_1234_Template.zwrl");
//   if (int err = scene.AddCamera(-4, 0, "VornCamera", true, nullptr, nullptr)) return err;
//   ZXmlVisualisation description(nullptr, nullptr);
//   if (int err = scene.GenerateVisualisation(description)) return err;
//
// A relative template path is taken from the program's folder (the working
// directory stays as it is). Errors go to the calling thread's error tree
// (module 13404). Lives on one thread's stack for one scene.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ZWRLFileHelper;
class ZXmlVisualisation;

inline constexpr int VORNXMLVISUALISATION_NOT_A_VALID_VRML_NODE_NAME = 1340400;
inline constexpr int VORNXMLVISUALISATION_A_CAMERA_ALREADY_DEFINED = 1340401;
inline constexpr int VORNXMLVISUALISATION_A_VOLUME_ALREADY_DEFINED = 1340402;
inline constexpr int VORNXMLVISUALISATION_AN_EZQ_ALREADY_DEFINED = 1340403;
inline constexpr int VORNXMLVISUALISATION_NOT_A_VALID_VRML_TEMPLATE_FILE = 1340404;
inline constexpr int VORNXMLVISUALISATION_NO_OBJECTS_DEFINED = 1340405;
inline constexpr int VORNXMLVISUALISATION_AN_OBJECT_CAN_NOT_BE_GENERATED = 1340406;
inline constexpr int VORNXMLVISUALISATION_CAN_NOT_WRITE_NODES = 1340407;
inline constexpr int VORNXMLVISUALISATION_CAN_NOT_GENERATETEMPLATE = 1340408;

// Returns the complete VRML definition of a base node ("DEF name ..."), or an
// empty text. param is the one given with the object; the caller keeps it
// alive until GenerateVisualisation has returned.
using DefinitionGenerator = std::string (*)(void* param);

class VornXmlVisualisation {
public:
    struct ObjectInfo {
        virtual ~ObjectInfo() = default;
        int32_t groupNumber = 0;
        uint32_t channelNumber = 0;
        std::string baseName;
        std::string valueType = "6D";
        bool routed = false;
        std::string nodeName;  // baseName_group_channel
        DefinitionGenerator generator = nullptr;
        void* generatorParam = nullptr;  // not owned
    };
    struct CameraInfo : ObjectInfo {};
    struct VolumeInfo : ObjectInfo {};
    struct EzqInfo : ObjectInfo {};
    struct LedInfo : ObjectInfo {};
    struct TargetPosInfo : ObjectInfo {};
    struct LedNormalInfo : ObjectInfo {};

    // Loads the template; a relative path ("../data/...") is taken from
    // programFolder, or from the running program's folder when that is empty.
    // A template that cannot be loaded shows as 1340404 on generating.
    explicit VornXmlVisualisation(const std::string& templatePath, const std::string& programFolder = {});
    virtual ~VornXmlVisualisation();
    VornXmlVisualisation(const VornXmlVisualisation&) = delete;
    VornXmlVisualisation& operator=(const VornXmlVisualisation&) = delete;

    // Each returns 0, or raises and returns 1340400 for a node name that is no
    // VRML name; the three single objects 1340401 to 1340403 when they exist.
    // A refusal changes nothing.
    [[nodiscard]] int AddCamera(int32_t groupNumber, uint32_t channelNumber, const std::string& baseName,
                                bool routed, DefinitionGenerator generator, void* generatorParam);
    [[nodiscard]] int AddVolume(int32_t groupNumber, uint32_t channelNumber, const std::string& baseName,
                                bool routed, DefinitionGenerator generator, void* generatorParam);
    [[nodiscard]] int AddEzq(int32_t groupNumber, uint32_t channelNumber, const std::string& baseName, bool routed,
                             DefinitionGenerator generator, void* generatorParam);
    [[nodiscard]] int AddLed(int32_t groupNumber, uint32_t channelNumber, const std::string& baseName, bool routed,
                             DefinitionGenerator generator, void* generatorParam);
    [[nodiscard]] int AddTargetPosition(int32_t groupNumber, uint32_t channelNumber, const std::string& baseName,
                                        bool routed, DefinitionGenerator generator, void* generatorParam);
    [[nodiscard]] int AddLedNormal(int32_t groupNumber, uint32_t channelNumber, const std::string& baseName,
                                   bool routed, DefinitionGenerator generator, void* generatorParam);

    // Appends the generated base nodes, then the template's definitions, to the
    // base-node text. 1340404 to 1340407.
    [[nodiscard]] int GenerateTemplateVRML();
    // Rebuilds the base-node text and fills out: version "1.0", empty settings,
    // the scene and the routes of the routed objects (added to those out holds).
    // 1340408 on top of the error of GenerateTemplateVRML; out is then untouched.
    [[nodiscard]] int GenerateVisualisation(ZXmlVisualisation& out);

    const std::string& GetVrmlText() const { return m_vrmlText; }

    // "<baseName>_<group>_<channel>".
    static std::string MakeNodeName(const std::string& baseName, int32_t groupNumber, uint32_t channelNumber);
    static bool IsValidVRMLName(const std::string& name);

private:
    template <class Info>
    [[nodiscard]] int AddObject(std::unique_ptr<Info>* single, std::vector<std::unique_ptr<Info>>* list, int existsCode,
                  int32_t groupNumber, uint32_t channelNumber, const std::string& baseName, bool routed,
                  DefinitionGenerator generator, void* generatorParam);
    std::vector<const ObjectInfo*> ObjectsInOrder() const;

    std::unique_ptr<CameraInfo> m_camera;
    std::unique_ptr<VolumeInfo> m_volume;
    std::unique_ptr<EzqInfo> m_ezq;
    std::vector<std::unique_ptr<LedInfo>> m_leds;
    std::vector<std::unique_ptr<TargetPosInfo>> m_targetPositions;
    std::vector<std::unique_ptr<LedNormalInfo>> m_ledNormals;
    std::string m_vrmlText;
    std::unique_ptr<ZWRLFileHelper> m_templateStore;  // null when loading failed
};
