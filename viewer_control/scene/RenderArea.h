#pragma once
// The one view onto the scene: it draws a scene root with its camera into the
// GL context that is current when RenderScene is called (the viewer window's
// panel makes its context current, then paints through the scene graph).
// It holds the view state: the camera (SceneCamera.h) and the clear colour;
// the scene root it draws is shared with the scene-graph object.
//
//   RenderArea area;
//   area.Init();
//   area.SetViewportSize(640, 480);
//   area.SetSceneRoot(root);           // root: the scene's node
//   area.SetCamera(SceneCamera{});
//   area.RenderScene();                // context current
//
// GUI thread only. No OpenSceneGraph type in this header.

#include <array>
#include <memory>
#include <optional>

#include "viewer_control/SceneCamera.h"

namespace osg {
class Node;
}  // namespace osg

class RenderArea {
public:
    RenderArea();
    ~RenderArea();
    RenderArea(const RenderArea&) = delete;
    RenderArea& operator=(const RenderArea&) = delete;

    // Prepares the drawing; false when it cannot. Needs no GL context yet.
    [[nodiscard]] bool Init();
    // Drops the drawing state; the view draws nothing afterwards.
    void Destroy();
    void SetViewportSize(int width, int height);
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // The scene root it draws (shared; may be null).
    void SetSceneRoot(osg::Node* root);
    // Gives the view its camera.
    void SetCamera(const SceneCamera& camera) { m_camera = camera; }
    // The view's camera; null before SetCamera.
    SceneCamera* GetCamera() { return m_camera ? &*m_camera : nullptr; }
    void SetClearColour(const std::array<float, 4>& colour);
    // Marks the view as needing a new frame; the panel asks IsRedrawPending.
    void TriggerRedraw() { m_redrawPending = true; }
    bool IsRedrawPending() const { return m_redrawPending; }
    // Draws one frame into the current GL context; nothing before Init or
    // without a scene root.
    void RenderScene();

private:
    struct Drawing;
    std::unique_ptr<Drawing> m_drawing;
    std::optional<SceneCamera> m_camera;
    int m_width = 0;
    int m_height = 0;
    bool m_redrawPending = false;
    std::array<float, 4> m_clearColour{0.0f, 0.0f, 0.0f, 1.0f};
};
