// Scene texts of visualisation descriptions, read and built into the scene
// graph with a route on the first named node of each kind the routes reach.
// Input: the scene text.
//
// Checks: the weights of the top records, taken as the reader reads them, add
// up with the root's own to the weight of the scene that the build refuses
// beyond its budget; a scene that was read builds, with at least the root's visibility
// switch, unless it would make more than the build budget (a small one here,
// so that a few kilobytes of USE copies reach it), when nothing of it stays;
// what a build leaves allocated stays within the budget (as the allocator
// counts it, not as the builder does); indices and sizes from the text never
// reach memory they do not own, and highlighting, hiding and the bounds work
// on whatever was built (the sanitizer sees any read past an array, leak or
// double free).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <sanitizer/allocator_interface.h>

#include "core/Status.h"
#include "fuzz/FuzzSupport.h"
#include "viewer_control/VRMLNode.h"
#include "viewer_control/scene/NVSGSceneGraph.h"
#include "viewer_control/scene/NVSGSceneGraphBuilder.h"

namespace {

constexpr size_t kSceneBuildFuzzBudget = size_t{16} << 20;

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

// Adds up the weights of the top records as they are read, as the
// description reader does to refuse a scene beyond the budget early.
class SceneBuildTopWeights final : public VRML::ISceneReadWatcher {
public:
    bool KeepReading(VRML::Node& topRecord) override
    {
        const size_t weight = EstimateSceneBuild(topRecord);
        bytes = weight > SIZE_MAX - bytes ? SIZE_MAX : bytes + weight;
        return true;
    }
    size_t bytes = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    VRML::Group root;
    SceneBuildTopWeights weights;
    weights.bytes = EstimateSceneBuild(root);
    if (root.ParseScene(text, nullptr, &weights) == 0) {
        FUZZ_CHECK(weights.bytes == EstimateSceneBuild(root));
        NVSGSceneGraph graph;
        graph.Initialize();
        graph.SetBuildBudget(kSceneBuildFuzzBudget);
        std::vector<SceneMappingRequest> routes = SceneBuildRoutes();
        const size_t before = __sanitizer_get_current_allocated_bytes();
        const bool built = graph.BuildScene(root, routes) == 0;
        graph.HandOverScene();
        FUZZ_CHECK(__sanitizer_get_current_allocated_bytes() <= before + kSceneBuildFuzzBudget);
        FUZZ_CHECK(graph.GetVisibilityList().empty() != built);   // at least the root group's
        float x = 0, y = 0, z = 0, radius = 0;
        graph.GetBoundingSphere(x, y, z, radius);
        graph.ApplyHighlight(true, 1, 0, 0);
        BestEffort(graph.SetNodeVisibility("T", false));
    }
    root.ClearFields();
    return 0;
}
