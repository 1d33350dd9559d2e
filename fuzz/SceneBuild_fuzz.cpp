// Scene texts of visualisation descriptions, read and built into the scene
// graph with a route on the first named node of each kind the routes reach.
// Input: the scene text.
//
// Checks: a scene that was read always builds, with at least the root's
// visibility switch; indices and sizes from the text never reach memory they
// do not own, and highlighting, hiding and the bounds work on whatever was
// built (the sanitizer sees any read past an array, leak or double free).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Status.h"
#include "fuzz/FuzzSupport.h"
#include "viewer_control/VRMLNode.h"
#include "viewer_control/scene/NVSGSceneGraph.h"

namespace {

// Routes named after the DEF names the seeds use, of every channel type the
// scene-mapping builder serves.
std::vector<SceneMappingRequest> SceneBuildRoutes()
{
    std::vector<SceneMappingRequest> routes;
    const struct {
        const char* node;
        const char* field;
        int type;
        bool toChildren;
    } kinds[] = {{"T", "translation", kChannel3D, false}, {"R", "rotation", kChannel6D, false},
                 {"S", "whichChoice", kChannel1D, false}, {"M", "diffuseColor", kChannel1D, false},
                 {"G", "transparency", kChannel1D, true}};
    for (const auto& kind : kinds) {
        SceneMappingRequest route;
        route.targetNode = kind.node;
        route.targetField = kind.field;
        route.channelType = kind.type;
        route.toChildren = kind.toChildren;
        route.colourMap = FltMatrix(2, 3);
        route.invalidColourMap = FltMatrix(1, 3);
        routes.push_back(std::move(route));
    }
    return routes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    VRML::Group root;
    if (root.ParseScene(text) == 0) {
        NVSGSceneGraph graph;
        graph.Initialize();
        std::vector<SceneMappingRequest> routes = SceneBuildRoutes();
        FUZZ_CHECK(graph.BuildScene(root, routes) == 0);
        graph.HandOverScene();
        FUZZ_CHECK(!graph.GetVisibilityList().empty());   // at least the root group's
        float x = 0, y = 0, z = 0, radius = 0;
        graph.GetBoundingSphere(x, y, z, radius);
        graph.ApplyHighlight(true, 1, 0, 0);
        BestEffort(graph.SetNodeVisibility("T", false));
    }
    root.ClearFields();
    return 0;
}
