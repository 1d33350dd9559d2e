#pragma once
// The marker by which the program flags a point without a valid value: 99999 in each of
// x, y and z. Peers and stored files rely on this exact value.
//
//   if (IsInvalidVector(tip)) continue;     // a LED that was not seen
//   SetVectorInvalid(tip);

class Vector;

constexpr double kInvalidPointValue = 99999.0;

// True when x, y, z are all exactly 0, or all of magnitude 99999 or more.
bool IsInvalidPoint(const double& x, const double& y, const double& z);
// The same test, and also true whenever w is not 1.
bool IsInvalidVector(const Vector& v);
// x, y, z become 99999; w is not touched.
void SetPointInvalid(double& x, double& y, double& z);
void SetVectorInvalid(Vector& v);
