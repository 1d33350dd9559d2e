#pragma once
// The transformation of a Transform node as VRML97 describes it: centre,
// rotation, scale with its own orientation, and translation, kept apart so
// that a mapping can change the translation alone. A point p goes to
//   T * C * R * SR * S * SR^-1 * C^-1 * p
// (column vectors). GetMatrix gives that in row-vector form, as the scene
// graph takes it.
//
//   Trafo trafo;                           // identity
//   trafo.translation = {100, 0, 0};
//   Trafo::Matrix4 m = trafo.GetMatrix();  // m[12] == 100
//
// Plain value; no thread state.

#include <array>

struct Trafo {
    using Vector3 = std::array<double, 3>;
    using Quaternion = std::array<double, 4>;   // x, y, z, w; normalised when used
    using Matrix4 = std::array<double, 16>;     // row after row, row-vector form

    Vector3 centre{0.0, 0.0, 0.0};
    Quaternion orientation{0.0, 0.0, 0.0, 1.0};
    Quaternion scaleOrientation{0.0, 0.0, 0.0, 1.0};
    Vector3 scaling{1.0, 1.0, 1.0};
    Vector3 translation{0.0, 0.0, 0.0};

    // With centreOffset, also what row 3 holds beside the translation (the
    // centre less the linear part applied to it): row 3 is translation plus
    // that offset, exactly, so that a new translation alone can be written
    // into the matrix without composing it again.
    Matrix4 GetMatrix(Vector3* centreOffset = nullptr) const;
    // Takes the matrix apart again, keeping the centre: the length of each
    // of the upper three rows becomes the scaling, the rows divided by it the
    // orientation (scale orientation identity), and the translation what is
    // left of row 3 once the centre is accounted for. Exact for a rotation
    // with a scaling along the axes.
    void SetMatrix(const Matrix4& matrix);

    // The rotation (sin(angle/2) axis, cos(angle/2)); the axis is used as
    // given, not normalised, as the scene files have always been read.
    static Quaternion FromAxisAngle(double x, double y, double z, double angle);
    // The quaternion of an orthonormal rotation (column form, element [r][c]).
    static Quaternion FromRotationMatrix(const std::array<std::array<double, 3>, 3>& rotation);
};
