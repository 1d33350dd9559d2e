#pragma once
// Unit quaternions for smooth orientation paths: logarithm, exponential and spherical
// interpolation. A ZQuaternion is a 4-element array (x, y, z, w) with w the scalar part;
// (sin(theta/2) n, cos(theta/2)) is the rotation by theta about the unit axis n.
// Frames convert to and from quaternions (Frame::GetQuaternion, FrameFromQuaternion).
//
//   ZQuaternion half;
//   Slerp(start, end, 0.5, half);
//
// Every routine works on its arguments only and may run on several threads at once.

#include "math/FltMatrix.h"

class Vector;

class ZQuaternion : public FltArray {
public:
    ZQuaternion() : FltArray(4) {}                       // elements 0
    ZQuaternion(double x, double y, double z, double w);
    ~ZQuaternion() override = default;
};

// x, y, z of out become the rotation vector of half the angle, atan2(s, w)/s (x, y, z) with
// s = |(x, y, z)|; (0, 0, 0) when s is below 1e-10. out's w is not touched.
void QuaternionLog(const FltArray& q, Vector& out);
// The inverse of QuaternionLog: (sin t/t v, cos t) with t = |v|; (0, 0, 0, 1) below 1e-10.
// A v that is not a number gives a quaternion that is not a number, never the identity:
// garbage must not pass on as a valid rotation.
void QuaternionExp(const Vector& v, FltArray& out);
// Spherical interpolation, q0 at t = 0 and q1 at t = 1, renormalised. Quaternions of
// opposite sign are not aligned first: the path then takes the longer arc.
void Slerp(const FltArray& q0, const FltArray& q1, double t, FltArray& out);
// A smooth curve through q0 at t = -1, q1 at t = 0 and q2 at t = 1.
void QuadraticSlerp(const FltArray& q0, const FltArray& q1, const FltArray& q2, double t,
                    FltArray& out);
