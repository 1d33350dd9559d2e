#pragma once
// The viewer's scene graph: the one object per process (GetSceneGraph) that
// holds the displayed scene, its one view with the camera, the scene-graph
// builder with its scene-mapping builder, and the lists of material and
// visibility properties of the scene shown. It is also the scene side that
// the visualisation description reader drives (ZXMLParser.h).
//
//   NVSGSceneGraph* graph = GetSceneGraph();   // made and initialised on first use
//   ZXMLParser parser(*graph);                 // builds scenes into it
//   graph->CreateViewport(std::move(holder));  // once the window's panel is up
//
// GUI thread only. The drawing library's types stay in this folder's sources;
// osg::Node is only named here.

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "viewer_control/ISceneGraphImplementor.h"
#include "viewer_control/ZXMLParser.h"

namespace osg {
class Node;
}  // namespace osg

class RenderArea;

class NVSGSceneGraph final : public ISceneGraphImplementor, public IVisualisationScene {
public:
    NVSGSceneGraph();
    // Terminates when still initialised. A view still there is dropped
    // without its holder's Close: the window ends its view (DestroyViewport)
    // while it still exists.
    ~NVSGSceneGraph() override;
    NVSGSceneGraph(const NVSGSceneGraph&) = delete;
    NVSGSceneGraph& operator=(const NVSGSceneGraph&) = delete;

    void Initialize() override;
    void Terminate() override;
    ICamera* GetCamera() override;
    ISGBuilder* GetSceneGraphBuilder() override;
    ISceneMappingBuilder* GetSceneMappingBuilder() override;
    void CreateViewport(std::unique_ptr<IViewportHolder> holder) override;
    void DestroyViewport() override;
    void SetBackgroundColour(float topRed, float topGreen, float topBlue, float bottomRed, float bottomGreen,
                             float bottomBlue) override;
    void ReleaseSceneData() override;
    void Redraw(bool immediately) override;
    void Render() override;
    void GetBoundingSphere(float& centreX, float& centreY, float& centreZ, float& radius) override;

    // The description reader's side.
    void DiscardScene() override;
    [[nodiscard]] int BuildScene(VRML::Group& root, std::vector<SceneMappingRequest>& requests) override;
    void HandOverScene() override;
    size_t WeighSceneRecord(VRML::Node& record) override;
    size_t GetSceneBuildBudget() const override;

    // Makes the node (shared) the root of the scene shown; null leaves the
    // scene without a root. Nothing before Initialize.
    void SetRootNode(osg::Node* root);
    // The scene's root; null before Initialize and after Terminate.
    osg::Node* GetRootNode() const;
    // The bytes a scene built from a description may make; beyond them the
    // scene is refused (NVSGSceneGraphBuilder.h). Applies from the next build.
    void SetBuildBudget(size_t bytes);
    size_t GetBuildBudget() const;
    // The bytes the build of the scene shown made (NVSGSceneGraphBuilder's
    // count); 0 for none or a root set from outside.
    size_t GetSceneBytes() const;
    // Red, green, blue, alpha.
    std::array<float, 4> GetBackgroundColour() const;
    // The view; null without one.
    RenderArea* GetRenderArea() const;

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

// The process's scene graph, made and initialised on first use and
// terminated at exit.
NVSGSceneGraph* GetSceneGraph();
