/*
 * Keeps the scene's root node and the single view that draws it, and joins the two in whichever
 * order they come: CreateViewport gives the current root to a new render area, and SetRootNode
 * gives a new root to the area already there. A description becomes a scene in two steps,
 * BuildScene to run the builder and HandOverScene to have the builder pass its result to this
 * graph. The initialised flag gates the root and the view's camera, so Initialize has to come
 * before either can be set up.
 */
#include "viewer_control/scene/NVSGSceneGraph.h"

#include <osg/Group>
#include <osg/Node>

#include "viewer_control/nvsgCamera.h"
#include "viewer_control/scene/NVSGSceneGraphBuilder.h"
#include "viewer_control/scene/RenderArea.h"
#include "viewer_control/scene/SceneGraphPlatform.h"
#include "viewer_control/scene/nvsgSceneMappingBuilder.h"

namespace {

// The view's size as the window sees it.
class nvsgViewport final : public IViewport {
public:
    explicit nvsgViewport(RenderArea* area) : m_area(area) {}   // area outlives the viewport

    void SetSize(int width, int height) override
    {
        if (m_area != nullptr) m_area->SetViewportSize(width, height);
    }
    void GetSize(int& width, int& height) override
    {
        // Without an area the size reads as 0 by 0, so both out values are written in either case.
        width = m_area != nullptr ? m_area->GetWidth() : 0;
        height = m_area != nullptr ? m_area->GetHeight() : 0;
    }

private:
    RenderArea* m_area;
};

// The first view's camera: close enough for a scene of a few metres until
// the control's host places it.
SceneCamera MakeViewCamera()
{
    SceneCamera camera;
    camera.SetAspectRatio(1.0);
    // The starting clip planes at 0.5 and 10 take in the focus at 5.
    camera.SetNearDistance(0.5);
    camera.SetFarDistance(10.0);
    camera.SetFocusDistance(5.0);
    camera.SetAutoClipPlanes(true);
    SceneCamera::HeadLight light;
    light.ambient = {1.0f, 1.0f, 1.0f};
    light.diffuse = {1.0f, 1.0f, 1.0f};
    light.specular = {1.0f, 1.0f, 1.0f};
    light.attenuation = {1.0f, 0.0f, 0.0f};
    light.intensity = 0.5f;
    light.position = {50.0f, 50.0f, 0.0f};
    camera.AddHeadLight(light);
    return camera;
}

}  // namespace

// Members are destroyed in reverse order, so camera must stay declared after renderArea: its
// lookup and its viewport both hold a plain pointer to that area.
struct NVSGSceneGraph::Parts {
    bool initialised = false;
    osg::ref_ptr<osg::Node> root;   // the scene's root node
    size_t rootBytes = 0;           // what the root's build made
    std::array<float, 4> background{0.0f, 0.0f, 0.0f, 1.0f};
    std::unique_ptr<IViewportHolder> holder;
    std::unique_ptr<RenderArea> renderArea;
    std::unique_ptr<nvsgCamera> camera;   // its lookup reads renderArea
    nvsgSceneMappingBuilder mappingBuilder;
    NVSGSceneGraphBuilder builder;
};

NVSGSceneGraph::NVSGSceneGraph() : m_parts(std::make_unique<Parts>()) {}

NVSGSceneGraph::~NVSGSceneGraph()
{
    // At process exit the window is long gone: the view is dropped without
    // asking the holder to close a window that no longer exists.
    m_parts->camera.reset();
    m_parts->renderArea.reset();
    m_parts->holder.reset();
    // The view is gone by now, so the SetRootNode inside Terminate has no render area to inform.
    if (m_parts->initialised) Terminate();
}

void NVSGSceneGraph::Initialize()
{
    m_parts->initialised = true;
    // An empty group stands in as the root, so a view opened before any scene is built still has
    // something to draw.
    m_parts->root = SceneGraphPlatform::CreateGroup();
}

void NVSGSceneGraph::Terminate()
{
    ReleaseSceneData();
    // Must run while initialised is still true: SetRootNode returns early otherwise, and the old
    // root would stay referenced.
    SetRootNode(nullptr);
    m_parts->initialised = false;
}

ICamera* NVSGSceneGraph::GetCamera()
{
    // The pointer is borrowed and ends with the view, so callers should ask again rather than keep
    // it. The fallback means the answer is never null.
    if (m_parts->camera) return m_parts->camera.get();
    return &nvsgFakeCamera::GetInstance();
}

ISGBuilder* NVSGSceneGraph::GetSceneGraphBuilder()
{
    return &m_parts->builder;
}

ISceneMappingBuilder* NVSGSceneGraph::GetSceneMappingBuilder()
{
    return &m_parts->mappingBuilder;
}

void NVSGSceneGraph::CreateViewport(std::unique_ptr<IViewportHolder> holder)
{
    // Tested before the old view is taken down, so a holder that cannot be drawn on leaves the
    // present view as it is.
    if (!holder || !holder->HasRenderSurface()) return;
    // One view at a time: a second window takes the view over.
    DestroyViewport();
    auto area = std::make_unique<RenderArea>();
    if (!area->Init()) return;
    Parts& parts = *m_parts;
    parts.holder = std::move(holder);
    parts.renderArea = std::move(area);
    if (parts.initialised) {
        parts.renderArea->SetCamera(MakeViewCamera());
        // Needs parts.renderArea to be set already, because the colour is forwarded to that area.
        // It also replaces whatever background was stored before.
        SetBackgroundColour(0.3f, 0.3f, 0.5f, 0.3f, 0.3f, 0.5f);
        RenderArea* view = parts.renderArea.get();
        // Both the lookup and the viewport borrow the area by its heap address, which moving the
        // unique_ptr into parts did not change.
        parts.camera = std::make_unique<nvsgCamera>([view] { return view->GetCamera(); },
                                                    std::make_unique<nvsgViewport>(view));
        parts.renderArea->SetSceneRoot(parts.root.get());
        // The listener is optional and hears of the new camera before the holder is given its
        // viewport.
        if (m_viewportListener) m_viewportListener(parts.holder.get(), parts.camera.get());
        parts.holder->SetViewport(parts.camera->GetViewport());
    }
}

void NVSGSceneGraph::DestroyViewport()
{
    Parts& parts = *m_parts;
    parts.camera.reset();
    // Holder and area are tested separately, so a call without a view does nothing; CreateViewport
    // relies on that for the first window.
    if (parts.holder) {
        parts.holder->Close();
        parts.holder.reset();
    }
    if (parts.renderArea) {
        parts.renderArea->Destroy();
        parts.renderArea.reset();
    }
}

// A black top over a white bottom gives a mid grey of 0.5 with alpha fixed at 1. The result is
// stored even when there is no view to show it.
void NVSGSceneGraph::SetBackgroundColour(float topRed, float topGreen, float topBlue, float bottomRed,
                                         float bottomGreen, float bottomBlue)
{
    // The view has one uniform background: the mean of the two.
    m_parts->background = {(topRed + bottomRed) / 2.0f, (topGreen + bottomGreen) / 2.0f,
                           (topBlue + bottomBlue) / 2.0f, 1.0f};
    if (m_parts->renderArea) m_parts->renderArea->SetClearColour(m_parts->background);
}

void NVSGSceneGraph::ReleaseSceneData()
{
    // Only the property lists are emptied; the root node stays and goes on being drawn.
    m_propertyList.clear();
    m_visibilityList.clear();
}

void NVSGSceneGraph::Redraw(bool immediately)
{
    if (!m_parts->renderArea || !m_parts->holder) return;
    // The area is triggered first, so that if the holder paints straight away the request is
    // already in place.
    m_parts->renderArea->TriggerRedraw();
    m_parts->holder->Redraw(immediately);
}

void NVSGSceneGraph::Render()
{
    if (!m_parts->renderArea || !m_parts->root) return;
    try {
        m_parts->renderArea->RenderScene();
    } catch (...) {
        // A frame that fails to draw is dropped; the next paint tries again.
    }
}

void NVSGSceneGraph::GetBoundingSphere(float& centreX, float& centreY, float& centreZ, float& radius)
{
    // Without a root the answer is a centre at the origin and a radius of 0, which
    // nvsgCamera::ZoomToSphere ignores.
    std::array<float, 3> centre{0.0f, 0.0f, 0.0f};
    radius = 0.0f;
    if (m_parts->root) SceneGraphPlatform::GetBoundingSphere(*m_parts->root, centre, radius);
    centreX = centre[0];
    centreY = centre[1];
    centreZ = centre[2];
}

void NVSGSceneGraph::DiscardScene()
{
    ReleaseSceneData();
    m_parts->builder.ForgetLastBuild();
}

int NVSGSceneGraph::BuildScene(VRML::Group& root, std::vector<SceneMappingRequest>& requests)
{
    Parts& parts = *m_parts;
    // The mapping builder borrows the caller's vector for this build only; the pointer is cleared
    // after Build returns so that it does not outlast the vector.
    parts.mappingBuilder.SetRequests(&requests);
    const bool built = parts.builder.Build(&root, &parts.mappingBuilder, &m_visibilityList, &m_propertyList);
    parts.mappingBuilder.SetRequests(nullptr);
    // The reader raises the error for a scene that was not built.
    if (built) return 0;
    // A refusal for any reason other than the budget is reported as no scene.
    return parts.builder.GetRefusal() == SceneBuildRefusal::kBudget ? ZVISUALISATIONXMLREADER_PARSE_SCENEBEYONDBUILDBUDGET
                                                                    : ZVISUALISATIONXMLREADER_PARSE_NOSCENE;
}

size_t NVSGSceneGraph::WeighSceneRecord(VRML::Node& record)
{
    return EstimateSceneBuild(record);
}

size_t NVSGSceneGraph::GetSceneBuildBudget() const
{
    return m_parts->builder.GetBuildBudget();
}

void NVSGSceneGraph::HandOverScene()
{
    m_parts->builder.HandOverScene(*this);
    // SetRootNode resets rootBytes to 0, so the count is written after the handover; written
    // earlier, it would be lost if the handover sets the root.
    if (m_parts->initialised) m_parts->rootBytes = m_parts->builder.GetBytesMade();
}

void NVSGSceneGraph::SetRootNode(osg::Node* root)
{
    if (!m_parts->initialised) return;
    // The ref_ptr takes its own share of the node and gives up its share of the previous root, so
    // the caller need not keep the node alive.
    m_parts->root = root;
    m_parts->rootBytes = 0;
    if (m_parts->renderArea) m_parts->renderArea->SetSceneRoot(root);
}

void NVSGSceneGraph::SetBuildBudget(size_t bytes)
{
    m_parts->builder.SetBuildBudget(bytes);
}

size_t NVSGSceneGraph::GetBuildBudget() const
{
    return m_parts->builder.GetBuildBudget();
}

size_t NVSGSceneGraph::GetSceneBytes() const
{
    return m_parts->rootBytes;
}

osg::Node* NVSGSceneGraph::GetRootNode() const
{
    // Borrowed: a caller that needs the node beyond the next change of root must hold its own
    // osg::ref_ptr.
    return m_parts->root.get();
}

std::array<float, 4> NVSGSceneGraph::GetBackgroundColour() const
{
    return m_parts->background;
}

RenderArea* NVSGSceneGraph::GetRenderArea() const
{
    return m_parts->renderArea.get();
}

NVSGSceneGraph* GetSceneGraph()
{
    // Made on first use; its destructor terminates it at exit.
    static NVSGSceneGraph* const graph = [] {
        // The inner static is the object itself and the outer one only a pointer to it. The lambda
        // is the outer one's initialiser, so Initialize runs once, before the first caller
        // receives the graph.
        static NVSGSceneGraph instance;
        instance.Initialize();
        return &instance;
    }();
    return graph;
}
