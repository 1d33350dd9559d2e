#pragma once
// The arithmetic of the acquisition window that needs no window: the frame
// and LED-pair type of each target position, the camera orientation's
// quarter turns, the two viewpoints of the 3D view and the texts the viewer
// takes for them. Lengths shown in the viewer are metres; target positions
// come in millimetres. Any thread.
//
//   Frame target;
//   if (!MakeOxdTargetFrame(position, target)) return false;   // a zero axis
//   const ViewerCameraTexts camera = ComputeViewpointCamera(0, 3.0f, 2.0f, 6.0f);

#include <string>

#include "math/Frame.h"

class OxdTargetPositionID;

// 0 when the position's ID contains "X", else 1 when it contains "D", else 2:
// which LED pair of the bar matters there.
int OxdTargetType(const std::string& id);

// The target's frame: x along the normalised axis, y and z completing it,
// origin the centre in metres. False, frame untouched, for a zero axis.
[[nodiscard]] bool MakeOxdTargetFrame(const OxdTargetPositionID& position, Frame& frame);

// A rotation about Z by index quarter turns (index above 3 taken modulo 4);
// a negative index gives the identity.
Frame CameraOrientationFrame(int index);

// The six texts of the viewer's camera, in the formats users know.
struct ViewerCameraTexts {
    std::string position;      // the eye, "%.3lf %.3lf %.3lf"
    std::string orientation;   // axis and angle (radians), "%.3lf %.3lf %.3lf %.3lf"
    std::string nearDistance, farDistance, focalDistance, zoomfactor;   // "%.3f"
};

// Viewpoint 0 or 1 onto a volume of x, y, z metres: the eye beyond one
// corner looking across the volume towards the other.
ViewerCameraTexts ComputeViewpointCamera(int viewpoint, float x, float y, float z);
