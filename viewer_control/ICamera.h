#pragma once
// The camera and viewport of the 3D view as the rest of the viewer sees them
// (the navigation, the control's camera texts, the window).
//
// ICamera: lengths in millimetres, angles in radians. nvsgFakeCamera stands
// in before a view exists: setters change nothing and getters leave their
// out values as they were. nvsgCamera (nvsgCamera.h) is the real one.
//
//   ICamera* camera = GetSceneGraph()->GetCamera();   // never null
//   double x = 0, y = 0, z = 0;
//   camera->GetPosition(x, y, z);                      // unchanged without a view
//
// GUI thread only.

#include <array>

class IViewport {
public:
    virtual ~IViewport();
    // The size of the drawing area in pixels; nothing without one.
    virtual void SetSize(int width, int height) = 0;
    // 0 and 0 without a drawing area.
    virtual void GetSize(int& width, int& height) = 0;
};

class ICamera {
public:
    virtual void SetPosition(double x, double y, double z) = 0;
    // Normalised before use.
    virtual void SetOrientationQuaternion(double x, double y, double z, double w) = 0;
    // The quaternion (sin(angle/2) axis, cos(angle/2)) normalised as a whole;
    // the axis itself is not normalised first.
    virtual void SetOrientation(double axisX, double axisY, double axisZ, double angle) = 0;
    virtual void SetNearDistance(double distance) = 0;
    virtual void SetFarDistance(double distance) = 0;
    virtual void SetFocalDistance(double distance) = 0;
    virtual void SetFieldOfView(double angle) = 0;
    virtual void GetPosition(double& x, double& y, double& z) = 0;
    virtual void GetOrientationQuaternion(double& x, double& y, double& z, double& w) = 0;
    // Angle 2 acos(w); the axis divided by sqrt(1 - w^2) when that is above
    // 0.001, else the quaternion's x, y, z as they are.
    virtual void GetOrientation(double& axisX, double& axisY, double& axisZ, double& angle) = 0;
    virtual void GetNearDistance(double& distance) = 0;
    virtual void GetFarDistance(double& distance) = 0;
    virtual void GetFocalDistance(double& distance) = 0;
    virtual void GetFieldOfView(double& angle) = 0;
    // Row-vector form: a view point times the matrix gives the world point;
    // the last row holds the camera position.
    virtual void GetViewToWorldMatrix(std::array<float, 16>& matrix) = 0;
    virtual void Zoom(float factor) = 0;
    // Fits three quarters of the radius; nothing for a radius not above 0.
    virtual void ZoomToSphere(float centreX, float centreY, float centreZ, float radius) = 0;
    // Turn about the camera's own axes, around the point it looks at.
    virtual void RotateAboutX(float angle) = 0;
    virtual void RotateAboutY(float angle) = 0;
    virtual void RotateAboutZ(float angle) = 0;
    // width / height, 1.0 when the height is 0.
    virtual void SetAspectRatio(int width, int height) = 0;
    virtual ~ICamera();
};

// The camera before a view exists; one per process (GetInstance).
class nvsgFakeCamera final : public ICamera {
public:
    static nvsgFakeCamera& GetInstance();

    void SetPosition(double, double, double) override {}
    void SetOrientationQuaternion(double, double, double, double) override {}
    void SetOrientation(double, double, double, double) override {}
    void SetNearDistance(double) override {}
    void SetFarDistance(double) override {}
    void SetFocalDistance(double) override {}
    void SetFieldOfView(double) override {}
    void GetPosition(double&, double&, double&) override {}
    void GetOrientationQuaternion(double&, double&, double&, double&) override {}
    void GetOrientation(double&, double&, double&, double&) override {}
    void GetNearDistance(double&) override {}
    void GetFarDistance(double&) override {}
    void GetFocalDistance(double&) override {}
    void GetFieldOfView(double&) override {}
    void GetViewToWorldMatrix(std::array<float, 16>&) override {}
    void Zoom(float) override {}
    void ZoomToSphere(float, float, float, float) override {}
    void RotateAboutX(float) override {}
    void RotateAboutY(float) override {}
    void RotateAboutZ(float) override {}
    void SetAspectRatio(int, int) override {}
};
