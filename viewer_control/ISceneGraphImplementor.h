#pragma once
// The viewer's scene graph as the control, the window and the navigation see
// it: one object per process (GetSceneGraph in the scene-graph library) that
// holds the displayed scene, the one view onto it with its camera, the
// builders, and the two lists through which the control highlights and
// hides nodes afterwards.
//
//   ISceneGraphImplementor* graph = GetSceneGraph();
//   graph->CreateViewport(std::move(holder));   // the window's panel is up
//   graph->GetCamera()->ZoomToSphere(...);
//   graph->Render();                            // inside the panel's paint, context current
//
// GUI thread only; nothing here takes a lock.

#include <array>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "viewer_control/RCProperty.h"
#include "viewer_control/SceneProperties.h"

class ICamera;
class IViewport;
class ISGBuilder;
class ISceneMappingBuilder;

// What the viewer window offers the scene graph for its one view.
class IViewportHolder {
public:
    virtual ~IViewportHolder();
    // True while the panel that shows the scene exists and can draw (in
    // place of a live window handle).
    virtual bool HasRenderSurface() = 0;
    // The view's size, for the window to keep up to date; borrowed until
    // the view is destroyed.
    virtual void SetViewport(IViewport* viewport) = 0;
    virtual void Redraw(bool immediately) = 0;
    // Destroys the window.
    virtual void Close() = 0;
    virtual void ShowNavigationControls(bool show) = 0;
};

// The lists the control walks: one reference held per element.
using MaterialPropertyList = std::list<RCPropertyRef<IMaterialProperty>>;
using SwitchPropertyList = std::list<RCPropertyRef<ISwitchProperty>>;

class ISceneGraphImplementor {
public:
    virtual ~ISceneGraphImplementor();
    // An empty scene with a root group.
    virtual void Initialize() = 0;
    virtual void Terminate() = 0;
    // The view's camera, or the stand-in camera before a view exists; never null.
    virtual ICamera* GetCamera() = 0;
    virtual ISGBuilder* GetSceneGraphBuilder() = 0;
    virtual ISceneMappingBuilder* GetSceneMappingBuilder() = 0;
    // Takes the holder when it has a render surface and makes the view with
    // its camera and head light; without a surface, or when the view cannot
    // be made, the holder is dropped and the stand-in camera stays.
    virtual void CreateViewport(std::unique_ptr<IViewportHolder> holder) = 0;
    // Drops the camera, closes the holder and destroys the view.
    virtual void DestroyViewport() = 0;
    // The view has one uniform background: the mean of top and bottom.
    virtual void SetBackgroundColour(float topRed, float topGreen, float topBlue, float bottomRed,
                                     float bottomGreen, float bottomBlue) = 0;
    // Gives back both lists' references and the scene's built nodes.
    virtual void ReleaseSceneData() = 0;
    // Asks the holder to repaint; nothing without a view.
    virtual void Redraw(bool immediately) = 0;
    // Draws the scene into the current GL context (the panel's paint).
    virtual void Render() = 0;
    // Zeros without a scene or when the scene is empty.
    virtual void GetBoundingSphere(float& centreX, float& centreY, float& centreZ, float& radius) = 0;

    // Highlight on every material property, or off.
    void ApplyHighlight(bool on, float red, float green, float blue);
    // Shows (true) or hides the first node of the visibility list with that
    // non-empty name; false when none has it.
    [[nodiscard]] bool SetNodeVisibility(const std::string& name, bool show);
    // Called when a view is made, with its holder and camera (the navigation
    // connects here); null until set.
    void SetViewportListener(std::function<void(IViewportHolder*, ICamera*)> listener)
    {
        m_viewportListener = std::move(listener);
    }

    MaterialPropertyList& GetPropertyList() { return m_propertyList; }
    SwitchPropertyList& GetVisibilityList() { return m_visibilityList; }

protected:
    MaterialPropertyList m_propertyList;
    SwitchPropertyList m_visibilityList;
    std::function<void(IViewportHolder*, ICamera*)> m_viewportListener;
};
