#pragma once
// The rigid transform of the system: the pose of a probe, a camera or a reference object,
// the result of every best fit, the calibration of a tip.
//
// A Frame is a 4 x 4 homogeneous matrix whose columns are the unit x, y, z axes (w = 0) and
// the origin (w = 1) in parent coordinates, so that a point p given in the frame has the
// parent coordinates R p + t. Rotation blocks are used as they are: only Read and the
// orthonormalisation routines check or repair them.
//
//   Frame probe = FrameFromRollPitchYaw(0.1, 0.2, 0.3);
//   probe(0, 3) = 12.5;                                  // t_x
//   VectorArray inParent = probe.Transform(ledsInProbe);
//   Frame back = Inverse(probe);
//
// Angles are in radians unless a name says degrees. Values: one thread at a time per object.

#include <iosfwd>

#include "math/FltMatrixSet.h"
#include "math/RotationRepresentation.h"
#include "math/Vector.h"
#include "math/VectorArray.h"

class ReturnFrame;

class Frame : public VectorArray {
public:
    Frame();                                            // the identity
    Frame(const Frame& other) = default;
    Frame(Frame&& other) noexcept = default;
    explicit Frame(const FltMatrix& matrix);            // a copy of any matrix, unchecked
    // The four vectors become the columns; the bottom row is then set to (0, 0, 0, 1).
    Frame(const Vector& x, const Vector& y, const Vector& z, const Vector& origin);
    // R from the 3 x 3 rotation, column 3 the origin with its w, (3, 0..2) = 0.
    Frame(const FltMatrix& rotation, const Vector& origin);
    Frame(ReturnFrame& temporary) noexcept;
    Frame(ReturnFrame&& temporary) noexcept;
    ~Frame() override = default;

    Frame& operator=(const Frame& other) = default;
    Frame& operator=(Frame&& other) noexcept = default;
    Frame& operator=(const FltMatrix& matrix);
    Frame& operator=(ReturnFrame& temporary) noexcept;
    Frame& operator=(ReturnFrame&& temporary) noexcept;

    Vector GetOrigin() const;
    ReturnFltMatrix GetRotation() const;                // R, 3 x 3
    bool HasProperRotation(double tolerance) const;     // |1 - det R| < tolerance
    // Replaces R by the nearest proper rotation; false, R unchanged, when there is none.
    [[nodiscard]] bool OrthonormalizeRotation();
    bool IsNearIdentity(double translationTolerance, double rotationTolerance) const;

    ReturnFrame Compose(const Frame& other) const;          // this * other
    ReturnFrame ComposeInverse(const Frame& other) const;   // this * inverse(other)
    ReturnFrame InverseCompose(const Frame& other) const;   // inverse(this) * other
    Frame& operator*=(const Frame& other);
    // Inverts by transposing R. A frame whose (3, 3) is 0 maps directions only: t becomes 0.
    void Invert();

    // Frame to parent coordinates: points (w = 1) are rotated and moved, directions rotated.
    ReturnVectorArray Transform(const VectorArray& vectors) const;
    // Parent to frame coordinates, R^T (p - t) for points and R^T d for directions.
    ReturnVectorArray TransformInverse(const VectorArray& vectors) const;

    void Print(std::ostream& stream) const { VectorArray::Print(stream); }
    // Reads a vector array and accepts it only as 4 vectors with bottom row (0, 0, 0, x) and
    // det R within 0.1 of 1 (else failbit and false); R is then orthonormalised.
    [[nodiscard]] bool Read(std::istream& stream);

    // t += distance * (x, y, z of directions' vector index); nothing for an index outside.
    void TranslateAlong(const VectorArray& directions, int index, double distance);
    // Rotates this frame by angle about axis 0, 1 or 2 of the pivot frame whose axes are the
    // first three columns of axesSource and whose origin is column 3 of originSource.
    // Nothing happens for another axis number or a source of fewer than 4 columns.
    void RotateAboutFrameAxis(const VectorArray& originSource, const VectorArray& axesSource,
                              int axis, double angle);
    // R = Rz(phi) Rx(tilt) Ry(spin), t = (radius cos phi, radius sin phi, z).
    void SetCylindrical(double phi, double z, double tilt, double radius, double spin);
    // The inverse of SetCylindrical; spin 0 unless the z axis is within limitAngle of the
    // vertical. Always true.
    [[nodiscard]] bool GetCylindrical(double* phi, double* z, double* tilt, double* radius, double* spin,
                        double radiusTolerance, double limitAngle) const;

    // Rotation representations. Setters write R only; getters read R only and assume a
    // proper rotation. Near a gimbal lock the Euler getters still give angles that rebuild R.
    // Resizes out to the code's parameter count and fills it; false for code 0 (out empty)
    // and codes outside 0..12 (out unchanged).
    [[nodiscard]] bool GetRotationParameters(RotationRepresentation code, FltArray& out) const;
    // False, R unchanged, for code 0, codes outside 0..12 or a wrong parameter count.
    [[nodiscard]] bool SetRotationParameters(RotationRepresentation code, FltArray parameters);

    void SetRotationFromQuaternion(const FltArray& q);  // (x, y, z, w), normalised here
    void GetQuaternion(FltArray& q) const;              // scalar part w never negative
    void SetRotationFromScrew(const Vector& v);         // rotation vector: axis times angle
    void GetScrew(Vector& v) const;                     // a direction of length 0..pi
    Vector GetScrew() const;
    void SetRollPitchYaw(double roll, double pitch, double yaw);   // Rz(yaw) Ry(pitch) Rx(roll)
    void GetRollPitchYaw(double& roll, double& pitch, double& yaw) const;
    void SetZyzEuler(double a, double b, double c);     // Rz(a) Ry(b) Rz(c)
    void GetZyzEuler(double& a, double& b, double& c) const;
    void SetZxyEuler(double a, double b, double c);     // Rz(a) Rx(b) Ry(c)
    void GetZxyEuler(double& a, double& b, double& c) const;
    void SetYzxEuler(double a, double b, double c);     // Ry(a) Rz(b) Rx(c)
    void GetYzxEuler(double& a, double& b, double& c) const;
    void SetAlphaBetaGamma(double alpha, double beta, double gamma);   // Rx Ry Rz
    void GetAlphaBetaGamma(double& alpha, double& beta, double& gamma) const;
    void SetAbcRcm(double a, double b, double c);       // Rz(A) Ry(-B) Rx(C)
    void GetAbcRcm(double& a, double& b, double& c) const;
    void SetAbcKrc(double a, double b, double c);       // Rz(A) Ry(B) Rx(C)
    void GetAbcKrc(double& a, double& b, double& c) const;

    // This matrix becomes dR, the derivative of the rotation matrix of q in the direction dq;
    // column 3 becomes 0.
    void SetRotationDerivative(const FltArray& q, const FltArray& dq);
    // With this matrix holding a rate dR of the rotation matrix of q, the rate dq of q.
    void QuaternionDerivative(const FltArray& q, FltArray& dq) const;
    ReturnFltArray QuaternionDerivative(const FltArray& q) const;

    // R the rotation by -angleDegrees about z, t = R (-x, 0, z).
    void SetFromOffsetsAndAngle(double x, double z, double angleDegrees);
    [[nodiscard]] bool GetOffsetsAndAngle(double* x, double* z, double* angleDegrees, double tolerance1,
                            double tolerance2) const;
    void SetRandomRotation();                           // t unchanged
    void SetRandom(double scale);                       // random R, t normal times scale

private:
    friend class ReturnFrame;
    friend ReturnFrame Inverse(const Frame& frame);
    // 4 x 4 with the elements unwritten, for results that write all sixteen.
    explicit Frame(ForOverwrite tag) : VectorArray(4, tag) {}
};

std::ostream& operator<<(std::ostream& stream, const Frame& frame);
std::istream& operator>>(std::istream& stream, Frame& frame);

// The temporary through which frame operations hand their result over. The frame it takes
// over is left holding the identity.
class ReturnFrame : public Frame {
public:
    explicit ReturnFrame(Frame& result) noexcept;
    ReturnFrame(ReturnFrame&& other) noexcept;
    ReturnFrame(const ReturnFrame&) = delete;
    ReturnFrame& operator=(const ReturnFrame&) = delete;
    ~ReturnFrame() override = default;

private:
    friend class Frame;
    friend ReturnFrame Inverse(const Frame& frame);
    // The result of a frame operation, built in place: 4 x 4 with the elements unwritten.
    explicit ReturnFrame(ForOverwrite tag) : Frame(tag) {}
};

inline Frame::Frame(ReturnFrame&& temporary) noexcept
{
    TakeOver(temporary);
}

// In the caller: the result is built in place and the receiver's hand-over is a copy the
// compiler can see through.
inline ReturnFrame Frame::Compose(const Frame& other) const
{
    ReturnFrame result(ForOverwrite{});
    if (!geometry::IsFrameShaped(*this) || !geometry::IsFrameShaped(other)) {
        result.FltMatrix::SetSize(0, 0);
        return result;
    }
    if (geometry::HasPointFrameBottomRow(other.GetElements())) {
        geometry::MultiplyByPointFrame4x4(GetElements(), other.GetElements(), result.GetElements());
    } else {
        geometry::Multiply4x4(GetElements(), other.GetElements(), result.GetElements());
    }
    return result;
}

// The inverse by transposition; a frame whose (3, 3) is 0 gives a zero column 3.
ReturnFrame Inverse(const Frame& frame);

// (t of to - t of from) . (direction index); not a number for an index outside the array.
double OriginDisplacementAlong(const Frame& from, const Frame& to, const VectorArray& directions,
                               int index);
// Signed angle from a's vector ia to b's vector ib about axis 0, 1 or 2 of frame, in
// (-pi, pi]; 0 when a projection has length 0; not a number for an index or axis outside.
double AngleAboutFrameAxis(const VectorArray& a, int ia, const VectorArray& b, int ib,
                           const Frame& frame, int axis);
ReturnFrame FrameFromCylindrical(double phi, double z, double tilt, double radius, double spin);

// Pure rotation frames of each representation.
ReturnFrame FrameFromQuaternion(const FltArray& q);
ReturnFrame FrameFromScrew(const Vector& v);
ReturnFrame FrameFromRollPitchYaw(double roll, double pitch, double yaw);
ReturnFrame FrameFromZyzEuler(double a, double b, double c);
ReturnFrame FrameFromZxyEuler(double a, double b, double c);
ReturnFrame FrameFromYzxEuler(double a, double b, double c);
ReturnFrame FrameFromAlphaBetaGamma(double alpha, double beta, double gamma);
ReturnFrame FrameFromAbcRcm(double a, double b, double c);
ReturnFrame FrameFromAbcKrc(double a, double b, double c);
ReturnFrame RotationDerivative(const FltArray& q, const FltArray& dq);
ReturnFrame RandomFrame(double scale);

// Replaces the upper-left 3 x 3 block of a matrix of at least 3 x 3 by the nearest proper
// rotation. False, matrix unchanged, for a reflection, a failed decomposition or a block
// that cannot be completed to a rotation.
[[nodiscard]] bool OrthonormalizeRotation(FltMatrix& matrix);

// A set of frames; element access without a bounds check.
class FrameSet : public FltMatrixSet {
public:
    FrameSet();
    explicit FrameSet(int count);                       // count identity frames
    Frame& GetFrame(int index) { return static_cast<Frame&>(GetMatrix(index)); }
    const Frame& GetFrame(int index) const { return static_cast<const Frame&>(GetMatrix(index)); }
};
