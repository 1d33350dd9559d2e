#pragma once
// The forms in which an orientation travels: the codes and names the measurement set-up
// writes for a 6D channel's rotation convention, their parameter names, and the routines
// that move angles to the equivalent value nearest a previous one, so that a stream of
// measured orientations has no jumps of 2 pi or flips between equivalent solutions.
//
// The conversions between a frame's rotation and each form are members of Frame.
//
//   int code = RotationRepresentationFromName("zyz-euler");     // 4
//   const char* const* names = GetRotationParameterNames(code);  // "Z", "Y", "Zdot"
//
// Everything here is constant data or works on its arguments only.

class FltArray;
class Vector;

// Codes as stored in set-up files and sent to the controller service.
enum RotationRepresentation : int {
    kRotationNone = 0,
    kRotationQuaternion = 1,
    kRotationScrew = 2,
    kRotationRollPitchYaw = 3,
    kRotationZyzEuler = 4,
    kRotationZxyEuler = 5,
    kRotationAbcRcm = 6,
    kRotationAbcKrc = 7,
    kRotationAlphaBetaGamma = 8,
    kRotationMatrixColumnwise = 9,
    kRotationMatrixRowwise = 10,
    kRotationYzxEuler = 11,
    kRotationSteerCamberSpin = 12,
};

// "none" ... "steer-camber-spin"; "none" for a code outside 0..12.
const char* GetRotationRepresentationName(int code);
// The code whose name equals name exactly (case-sensitive); 0 when none does or name is null.
int RotationRepresentationFromName(const char* name);
// Parameters of a code: 4, 3 or 9; 0 for "none" and codes outside 1..12.
int GetRotationParameterCount(int code);
// The first of the code's parameter names, followed by its others; for a code outside 1..12
// the start of the list (the quaternion's names).
const char* const* GetRotationParameterNames(int code);

// Moves *angle by the multiple of period that brings it nearest to reference.
void MakeAngleClose(double reference, double* angle, double period);
// q becomes -q when its four-element dot product with reference is negative.
void AlignQuaternionSign(const FltArray& reference, FltArray& q);
// Moves the rotation vector v by whole turns along its own direction towards reference.
void MakeRotationVectorClose(const Vector& reference, Vector& v);
// Takes the other solution (a1 + pi, pi - a2, a3 + pi) when a1 is nearer an odd multiple of
// pi away from reference1.
void FlipEulerAnglesIfCloser(double reference1, double* a1, double* a2, double* a3);
// At gimbal lock (lockAngle within 0.001 above a multiple of pi) only a1 - s a3 is free
// (s = cos lockAngle rounded); it takes the reference's value, a1 + s a3 stays.
void AdjustAnglesAtGimbalLock(double lockAngle, double reference1, double reference3, double* a1,
                              double* a3);
// Roll-pitch-yaw style triples (lock at +-pi/2): flip, gimbal lock, then wrap each angle.
void MakeEulerAnglesClose(double r1, double r2, double r3, double* a1, double* a2, double* a3);

// The flip step with the proper-Euler rule (a1 + pi, -a2, a3 + pi).
void FlipProperEulerAngles(double r1, double& a1, double& a2, double& a3);
// Continuity of angle triples against the previous triple (r1, r2, r3), one per convention.
void MakeAnglesContinuousProperEuler(double r1, double r2, double r3, double& a1, double& a2,
                                     double& a3);
void MakeAnglesContinuousTaitBryan(double r1, double r2, double r3, double& a1, double& a2,
                                   double& a3);
void MakeAnglesContinuousTaitBryanMirrored(double r1, double r2, double r3, double& a1, double& a2,
                                           double& a3);
// The mirrored Tait-Bryan rule on the reversed triples.
void MakeAnglesContinuousReversed(double r1, double r2, double r3, double& a1, double& a2,
                                  double& a3);
// The reversed rule with the middle angles negated on the way in and back.
void MakeAnglesContinuousReversedNegated(double r1, double r2, double r3, double& a1, double& a2,
                                         double& a3);
