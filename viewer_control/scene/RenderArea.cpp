/*
 * Draws one scene root through an osgUtil::SceneView. The setters only store size, colour, camera
 * and root; RenderScene copies them all into the view for each frame, then runs update, cull and
 * draw in the current GL context. Init has to come before SetSceneRoot, as the root is kept in the
 * drawing state that Init makes.
 */
#include "viewer_control/scene/RenderArea.h"

#include <osg/Camera>
#include <osg/Light>
#include <osg/Node>
#include <osgUtil/SceneView>

// Keeps the OpenSceneGraph types out of the header. The counted handle on the root keeps the scene
// alive while it is shown here.
struct RenderArea::Drawing {
    osg::ref_ptr<osgUtil::SceneView> view;
    osg::ref_ptr<osg::Node> root;
};

namespace {

// The view draws into whatever framebuffer its window has bound: the Qt
// panel's is an off-screen one, whose colour buffer is an attachment. The
// scene view's own choice, the back buffer, is refused there ("invalid
// operation" after the first frame, and nothing selected); the buffers the
// window chose are kept instead.
void KeepWindowColourBuffers(osg::Camera& camera)
{
    GLint drawBuffer = GL_BACK;
    GLint readBuffer = GL_BACK;
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    camera.setDrawBuffer(static_cast<GLenum>(drawBuffer));
    camera.setReadBuffer(static_cast<GLenum>(readBuffer));
}

}  // namespace

RenderArea::RenderArea() = default;

// Defined here, where Drawing is complete, because the unique_ptr must be able to delete it.
RenderArea::~RenderArea() = default;

bool RenderArea::Init()
{
    m_drawing = std::make_unique<Drawing>();
    m_drawing->view = new osgUtil::SceneView;
    m_drawing->view->setDefaults();
    return true;
}

void RenderArea::Destroy()
{
    // Releases the root too, so it must be set again after another Init; camera, size and clear
    // colour stay.
    m_drawing.reset();
}

void RenderArea::SetViewportSize(int width, int height)
{
    // A negative size becomes 0, and with either side at 0 RenderScene draws nothing.
    m_width = width > 0 ? width : 0;
    m_height = height > 0 ? height : 0;
}

void RenderArea::SetSceneRoot(osg::Node* root)
{
    if (m_drawing) m_drawing->root = root;
}

void RenderArea::SetClearColour(const std::array<float, 4>& colour)
{
    m_clearColour = colour;
}

void RenderArea::RenderScene()
{
    // Cleared before the checks, so a request is used up even when no frame can be drawn.
    m_redrawPending = false;
    if (!m_drawing || !m_drawing->root || !m_camera || m_width == 0 || m_height == 0) return;
    osgUtil::SceneView& view = *m_drawing->view;
    view.setSceneData(m_drawing->root.get());
    view.setViewport(0, 0, m_width, m_height);
    view.setClearColor(osg::Vec4(m_clearColour[0], m_clearColour[1], m_clearColour[2], m_clearColour[3]));
    const SceneCamera& camera = *m_camera;
    constexpr double kDegreesPerRadian = 57.295779513082323;
    // The camera's angle is in radians and OpenSceneGraph wants degrees: 0.7854 becomes about 45.
    view.setProjectionMatrixAsPerspective(camera.GetFieldOfView() * kDegreesPerRadian, camera.GetAspectRatio(),
                                          camera.GetNearDistance(), camera.GetFarDistance());
    view.setComputeNearFarMode(camera.GetAutoClipPlanes() ? osg::CullSettings::COMPUTE_NEAR_FAR_USING_BOUNDING_VOLUMES
                                                          : osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    const SceneCamera::Matrix4 worldToView = camera.GetWorldToViewMatrix();
    view.setViewMatrix(osg::Matrixd(worldToView.data()));
    if (camera.HasHeadLight()) {
        const SceneCamera::HeadLight& headLight = camera.GetHeadLight();
        // In this mode the light is placed relative to the eye, so it moves with the camera.
        view.setLightingMode(osgUtil::SceneView::HEADLIGHT);
        osg::Light* light = view.getLight();
        // Scales the three colours but not their alpha, which stays 1.
        const float i = headLight.intensity;
        light->setAmbient(osg::Vec4(headLight.ambient[0] * i, headLight.ambient[1] * i, headLight.ambient[2] * i, 1));
        light->setDiffuse(osg::Vec4(headLight.diffuse[0] * i, headLight.diffuse[1] * i, headLight.diffuse[2] * i, 1));
        light->setSpecular(
            osg::Vec4(headLight.specular[0] * i, headLight.specular[1] * i, headLight.specular[2] * i, 1));
        light->setConstantAttenuation(headLight.attenuation[0]);
        light->setLinearAttenuation(headLight.attenuation[1]);
        light->setQuadraticAttenuation(headLight.attenuation[2]);
        // The last component of 1 makes this a point light, which the attenuation factors need to
        // have any effect.
        light->setPosition(osg::Vec4(headLight.position[0], headLight.position[1], headLight.position[2], 1));
    } else {
        view.setLightingMode(osgUtil::SceneView::NO_SCENEVIEW_LIGHT);
    }
    // Asked anew for each frame, with the window's framebuffer bound, and before cull, which
    // passes the camera's buffers on to the drawing stage.
    KeepWindowColourBuffers(*view.getCamera());
    view.update();
    view.cull();
    view.draw();
}
