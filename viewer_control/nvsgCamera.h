#pragma once
// The camera of the 3D view: ICamera over the SceneCamera that the render
// area draws with. It holds no camera of its own: it borrows the render
// area's through a lookup that may answer none (no view yet, or the view
// gone), and then does nothing, as the stand-in camera does. It owns the
// viewport object it hands to the window.
//
//   nvsgCamera camera([&area] { return area.GetCamera(); }, std::move(viewport));
//   camera.ZoomToSphere(0, 0, 0, 400);   // fits a sphere of radius 300
//
// GUI thread only.

#include <functional>
#include <memory>

#include "viewer_control/ICamera.h"
#include "viewer_control/SceneCamera.h"

class nvsgCamera final : public ICamera {
public:
    // cameraLookup: called for each operation; the camera it gives is
    // borrowed for that operation only. viewport: owned, may be null.
    nvsgCamera(std::function<SceneCamera*()> cameraLookup, std::unique_ptr<IViewport> viewport);
    ~nvsgCamera() override;

    // The viewport handed to the window; null when none was given.
    IViewport* GetViewport() const { return m_viewport.get(); }

    void SetPosition(double x, double y, double z) override;
    void SetOrientationQuaternion(double x, double y, double z, double w) override;
    void SetOrientation(double axisX, double axisY, double axisZ, double angle) override;
    void SetNearDistance(double distance) override;
    void SetFarDistance(double distance) override;
    void SetFocalDistance(double distance) override;
    void SetFieldOfView(double angle) override;
    void GetPosition(double& x, double& y, double& z) override;
    void GetOrientationQuaternion(double& x, double& y, double& z, double& w) override;
    void GetOrientation(double& axisX, double& axisY, double& axisZ, double& angle) override;
    void GetNearDistance(double& distance) override;
    void GetFarDistance(double& distance) override;
    void GetFocalDistance(double& distance) override;
    void GetFieldOfView(double& angle) override;
    void GetViewToWorldMatrix(std::array<float, 16>& matrix) override;
    void Zoom(float factor) override;
    void ZoomToSphere(float centreX, float centreY, float centreZ, float radius) override;
    void RotateAboutX(float angle) override;
    void RotateAboutY(float angle) override;
    void RotateAboutZ(float angle) override;
    void SetAspectRatio(int width, int height) override;

private:
    std::function<SceneCamera*()> m_cameraLookup;
    std::unique_ptr<IViewport> m_viewport;
};
