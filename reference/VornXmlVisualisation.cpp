/*
 * Collects the objects of a scene and writes them out as VRML97 text with routes. The Add methods
 * share AddObject, which checks the node name and stores the object in a single slot or a list.
 * GenerateVisualisation then empties the base-node text, lets GenerateTemplateVRML fill it from
 * the generators and the template, wraps it into the scene and adds the routes. ObjectsInOrder
 * gives these steps one common order, whatever the order of the Add calls. Failures travel as
 * return codes, with the cause raised first and the general error put on top.
 */
#include "reference/VornXmlVisualisation.h"

#include <string_view>

#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"
#include "reference/ZWRLFileHelper.h"
#include "setup_model/ZXmlExternRoute.h"
#include "setup_model/ZXmlVisualisation.h"

VornXmlVisualisation::VornXmlVisualisation(const std::string& templatePath, const std::string& programFolder)
{
    // The template is found from the program's folder; the working directory
    // stays, so no later relative path of the process moves.
    auto store = std::make_unique<ZWRLFileHelper>();
    // The store is kept only after a successful load, so a null m_templateStore is the one sign of
    // failure that GenerateTemplateVRML has to test.
    if (store->Load(MakeAbsolutePath(templatePath, programFolder))) m_templateStore = std::move(store);
}

// Defined here because the unique_ptr to ZWRLFileHelper needs the complete type to delete it, and
// the header only declares that class.
VornXmlVisualisation::~VornXmlVisualisation() = default;

// "VornCamera" with group -4 and channel 0 gives "VornCamera_-4_0". The scene's Transform and the
// route both use this name, so they must get it from the same place.
std::string VornXmlVisualisation::MakeNodeName(const std::string& baseName, int32_t groupNumber,
                                               uint32_t channelNumber)
{
    return baseName + "_" + std::to_string(groupNumber) + "_" + std::to_string(channelNumber);
}

bool VornXmlVisualisation::IsValidVRMLName(const std::string& name)
{
    if (name.empty()) return false;
    const char first = name[0];
    // A sign or digit is refused only in first place; the minus of a negative group number later
    // in the name is fine.
    if (first == '+' || first == '-' || (first >= '0' && first <= '9')) return false;
    constexpr std::string_view kRefused = "\"'#,.[]\\{}";
    for (const char c : name) {
        // Where char is signed, a byte such as 0xE4 would be -28 and count as a control character;
        // as unsigned it is 228 and passes.
        const auto code = static_cast<unsigned char>(c);
        if (code <= 32 || kRefused.find(c) != std::string_view::npos) return false;
    }
    return true;
}

// Exactly one of single and list is given, the other is null. existsCode matters only with single;
// a list takes further objects without comparing their numbers.
template <class Info>
int VornXmlVisualisation::AddObject(std::unique_ptr<Info>* single, std::vector<std::unique_ptr<Info>>* list,
                                    int existsCode, int32_t groupNumber, uint32_t channelNumber,
                                    const std::string& baseName, bool routed, DefinitionGenerator generator,
                                    void* generatorParam)
{
    if (single != nullptr && *single) return SetRootErrorFromMap(existsCode, this);
    const std::string nodeName = MakeNodeName(baseName, groupNumber, channelNumber);
    // The suffix adds only underscores, digits and a minus, none of which is refused there, so a
    // refusal here comes from the base name.
    if (!IsValidVRMLName(nodeName)) return SetRootErrorFromMap(VORNXMLVISUALISATION_NOT_A_VALID_VRML_NODE_NAME, this);
    auto info = std::make_unique<Info>();
    info->groupNumber = groupNumber;
    info->channelNumber = channelNumber;
    info->baseName = baseName;
    info->routed = routed;
    info->nodeName = nodeName;
    info->generator = generator;
    info->generatorParam = generatorParam;
    if (single != nullptr) {
        *single = std::move(info);
    } else {
        list->push_back(std::move(info));
    }
    return 0;
}

int VornXmlVisualisation::AddCamera(int32_t groupNumber, uint32_t channelNumber, const std::string& baseName,
                                    bool routed, DefinitionGenerator generator, void* generatorParam)
{
    return AddObject<CameraInfo>(&m_camera, nullptr, VORNXMLVISUALISATION_A_CAMERA_ALREADY_DEFINED, groupNumber,
                                 channelNumber, baseName, routed, generator, generatorParam);
}

int VornXmlVisualisation::AddVolume(int32_t groupNumber, uint32_t channelNumber, const std::string& baseName,
                                    bool routed, DefinitionGenerator generator, void* generatorParam)
{
    return AddObject<VolumeInfo>(&m_volume, nullptr, VORNXMLVISUALISATION_A_VOLUME_ALREADY_DEFINED, groupNumber,
                                 channelNumber, baseName, routed, generator, generatorParam);
}

int VornXmlVisualisation::AddEzq(int32_t groupNumber, uint32_t channelNumber, const std::string& baseName,
                                 bool routed, DefinitionGenerator generator, void* generatorParam)
{
    return AddObject<EzqInfo>(&m_ezq, nullptr, VORNXMLVISUALISATION_AN_EZQ_ALREADY_DEFINED, groupNumber,
                              channelNumber, baseName, routed, generator, generatorParam);
}

int VornXmlVisualisation::AddLed(int32_t groupNumber, uint32_t channelNumber, const std::string& baseName,
                                 bool routed, DefinitionGenerator generator, void* generatorParam)
{
    // The 0 fills the place of existsCode, which AddObject does not read for a list.
    return AddObject<LedInfo>(nullptr, &m_leds, 0, groupNumber, channelNumber, baseName, routed, generator,
                              generatorParam);
}

int VornXmlVisualisation::AddTargetPosition(int32_t groupNumber, uint32_t channelNumber, const std::string& baseName,
                                            bool routed, DefinitionGenerator generator, void* generatorParam)
{
    return AddObject<TargetPosInfo>(nullptr, &m_targetPositions, 0, groupNumber, channelNumber, baseName, routed,
                                    generator, generatorParam);
}

int VornXmlVisualisation::AddLedNormal(int32_t groupNumber, uint32_t channelNumber, const std::string& baseName,
                                       bool routed, DefinitionGenerator generator, void* generatorParam)
{
    return AddObject<LedNormalInfo>(nullptr, &m_ledNormals, 0, groupNumber, channelNumber, baseName, routed,
                                    generator, generatorParam);
}

// Camera, volume and bar come first, then the lists, each in the order of its Add calls. The
// pointers are borrowed from the members and hold as long as this object keeps them.
std::vector<const VornXmlVisualisation::ObjectInfo*> VornXmlVisualisation::ObjectsInOrder() const
{
    std::vector<const ObjectInfo*> objects;
    if (m_camera) objects.push_back(m_camera.get());
    if (m_volume) objects.push_back(m_volume.get());
    if (m_ezq) objects.push_back(m_ezq.get());
    for (const auto& led : m_leds) objects.push_back(led.get());
    for (const auto& target : m_targetPositions) objects.push_back(target.get());
    for (const auto& normal : m_ledNormals) objects.push_back(normal.get());
    return objects;
}

// Adds to m_vrmlText without emptying it, so a direct caller gets the new text behind whatever is
// there. The template is checked before the objects, which decides the error when both are
// missing.
int VornXmlVisualisation::GenerateTemplateVRML()
{
    if (!m_templateStore) return SetRootErrorFromMap(VORNXMLVISUALISATION_NOT_A_VALID_VRML_TEMPLATE_FILE, this);
    const std::vector<const ObjectInfo*> objects = ObjectsInOrder();
    if (objects.empty()) return SetRootErrorFromMap(VORNXMLVISUALISATION_NO_OBJECTS_DEFINED, this);
    bool nothingGenerated = true;
    for (const ObjectInfo* object : objects) {
        // Looked up by base name, so several objects can share one template node.
        if (m_templateStore->HasNode(object->baseName)) continue;
        if (object->generator == nullptr) {
            return SetRootErrorFromMap(VORNXMLVISUALISATION_AN_OBJECT_CAN_NOT_BE_GENERATED, this);
        }
        // Runs once per object, not per base node. Objects that share a base node the template
        // lacks therefore need a generator that gives the definition once and then empty text, or
        // the DEF would be repeated.
        m_vrmlText += object->generator(object->generatorParam);
        // Records that a generator ran, even if its text was empty.
        nothingGenerated = false;
    }
    if (!m_templateStore->AppendDefinitions(m_vrmlText, nothingGenerated)) {
        return SetRootErrorFromMap(VORNXMLVISUALISATION_CAN_NOT_WRITE_NODES, this);
    }
    m_vrmlText += "\n";
    return 0;
}

int VornXmlVisualisation::GenerateVisualisation(ZXmlVisualisation& out)
{
    // Without this a second run would write the base nodes twice.
    m_vrmlText.clear();
    // Comes before the first change to out. The cause stays the root: a scene without objects
    // leaves 1340405 with 1340408 on top.
    if (GenerateTemplateVRML() != 0) return AddCascadedError(VORNXMLVISUALISATION_CAN_NOT_GENERATETEMPLATE, this);

    const std::vector<const ObjectInfo*> objects = ObjectsInOrder();
    std::string scene = "#VRML V2.0 utf8\n";
    // A USE can refer only to a DEF that stands earlier in the file, so the Header group goes
    // before the Transforms. With whichChoice -1 the Switch draws no child.
    scene += "Group { children [\n  DEF Header Switch { # contains reusable nodes\n"
             "   whichChoice -1\n   choice\n    [\n";
    scene += m_vrmlText + "\n";
    scene += "]\n}]\n\n}\n\n";
    for (const ObjectInfo* object : objects) {
        // Each object gets a Transform of its own around the shared base node, so a route can move
        // one object without the others.
        scene += "DEF " + object->nodeName + " Transform { children [ USE " + object->baseName + " ] } \n";
    }

    const ZXmlScene xmlScene("VRML97", scene);
    const ZXmlSceneSettings settings;
    out.SetVersion("1.0");
    out.SetScene(&xmlScene);
    out.SetSettings(&settings);
    for (const ObjectInfo* object : objects) {
        // An object that is not routed stays in the scene but gets no data.
        if (!object->routed) continue;
        // The camera in group -4, channel 0 gives the source "std[-4][0](6D)" and the target
        // "VornCamera_-4_0" with scale 1.
        const ZXmlExternRoute route("std[" + std::to_string(object->groupNumber) + "][" +
                                        std::to_string(object->channelNumber) + "](" + object->valueType + ")",
                                    object->nodeName, "1");
        out.AddExternRoute(&route);
    }
    return 0;
}
