/* Flat vector and matrix functions for callers that cannot use the classes of
 * KXVector.h and KXMatrix.h. A vector is 3 doubles (x, y, z), an orientation
 * matrix 9 doubles (rows X, Y, Z) and a transformation matrix 16 doubles (rows
 * X, Y, Z, Pos of 4 values), laid out as _KX_VECTOR, _KX_OMATRIX and
 * _KX_TMATRIX. Row-vector convention: p' = p * O + Pos.
 *
 * Every function returns false, reading and writing nothing, when a required
 * pointer is null or an axis, plane or angle-sequence code is outside its
 * enumeration; true otherwise. A single matrix argument is changed in place.
 * Outputs may alias inputs. ...Deg angles are in degrees, ...Rad in radians.
 * Comparisons use KX::GetMathRes(). */
#pragma once

#include "KXUtil/KXMath.h"

/* Orientation matrices (9 doubles). */
KX_UTIL_C_API bool kxOMatrixEQ(const double* a, const double* b, bool* out);
KX_UTIL_C_API bool kxOMatrixNE(const double* a, const double* b, bool* out);
/* out = a b */
KX_UTIL_C_API bool kxOMatrixMultiply(const double* a, const double* b, double* out);
/* out = v m (row vector times matrix) */
KX_UTIL_C_API bool kxOMatrixMultiplyVector(const double* v, const double* m, double* out);
KX_UTIL_C_API bool kxOMatrixNormalize(double* m);
/* m becomes m R about a principal axis of the parent frame, then normalised. */
KX_UTIL_C_API bool kxOMatrixRotateAxisDeg(_enAxis axis, double angle, double* m);
KX_UTIL_C_API bool kxOMatrixRotateAxisRad(_enAxis axis, double angle, double* m);
/* The same about a unit axis vector. */
KX_UTIL_C_API bool kxOMatrixRotateAxisVectorDeg(const double* axis, double angle, double* m);
KX_UTIL_C_API bool kxOMatrixRotateAxisVectorRad(const double* axis, double angle, double* m);
KX_UTIL_C_API bool kxOMatrixRotateXDeg(double angle, double* m);
KX_UTIL_C_API bool kxOMatrixRotateXRad(double angle, double* m);
KX_UTIL_C_API bool kxOMatrixRotateYDeg(double angle, double* m);
KX_UTIL_C_API bool kxOMatrixRotateYRad(double angle, double* m);
KX_UTIL_C_API bool kxOMatrixRotateZDeg(double angle, double* m);
KX_UTIL_C_API bool kxOMatrixRotateZRad(double angle, double* m);
/* Row p = u1 x u2, row (p+1) mod 3 = u1, row (p+2) mod 3 = u2, normalised. */
KX_UTIL_C_API bool kxOMatrixSetOrientation(_enCSYSPlaneType p, const double* u1,
                                           const double* u2, double* m);
/* a3 about the third axis of t, then a2 about the second, then a1 about the
 * first, composed on m as it is (body-fixed sequence a1, a2, a3). */
KX_UTIL_C_API bool kxOMatrixSetOrientationEADeg(_enEAType t, double a1, double a2, double a3,
                                                double* m);
KX_UTIL_C_API bool kxOMatrixSetOrientationEARad(_enEAType t, double a1, double a2, double a3,
                                                double* m);
/* a1 about the first axis of t, then a2, then a3 (space-fixed sequence). */
KX_UTIL_C_API bool kxOMatrixSetOrientationFADeg(_enEAType t, double a1, double a2, double a3,
                                                double* m);
KX_UTIL_C_API bool kxOMatrixSetOrientationFARad(_enEAType t, double a1, double a2, double a3,
                                                double* m);
KX_UTIL_C_API bool kxOMatrixTransposeOrientation(double* m);

/* Transformation matrices (16 doubles): as their kxOMatrix twins; rotations
 * turn the origin row too, normalisation, orientation setting and
 * transposition touch only the orientation block. */
KX_UTIL_C_API bool kxTMatrixEQ(const double* a, const double* b, bool* out);
KX_UTIL_C_API bool kxTMatrixNE(const double* a, const double* b, bool* out);
/* out = a b, the full 4x4 product */
KX_UTIL_C_API bool kxTMatrixMultiply(const double* a, const double* b, double* out);
/* out = v O + Pos (a point transformed) */
KX_UTIL_C_API bool kxTMatrixMultiplyVector(const double* v, const double* m, double* out);
KX_UTIL_C_API bool kxTMatrixNormalize(double* m);
KX_UTIL_C_API bool kxTMatrixRotateAxisDeg(_enAxis axis, double angle, double* m);
KX_UTIL_C_API bool kxTMatrixRotateAxisRad(_enAxis axis, double angle, double* m);
KX_UTIL_C_API bool kxTMatrixRotateAxisVectorDeg(const double* axis, double angle, double* m);
KX_UTIL_C_API bool kxTMatrixRotateAxisVectorRad(const double* axis, double angle, double* m);
KX_UTIL_C_API bool kxTMatrixRotateXDeg(double angle, double* m);
KX_UTIL_C_API bool kxTMatrixRotateXRad(double angle, double* m);
KX_UTIL_C_API bool kxTMatrixRotateYDeg(double angle, double* m);
KX_UTIL_C_API bool kxTMatrixRotateYRad(double angle, double* m);
KX_UTIL_C_API bool kxTMatrixRotateZDeg(double angle, double* m);
KX_UTIL_C_API bool kxTMatrixRotateZRad(double angle, double* m);
KX_UTIL_C_API bool kxTMatrixSetOrientation(_enCSYSPlaneType p, const double* u1,
                                           const double* u2, double* m);
KX_UTIL_C_API bool kxTMatrixSetOrientationEADeg(_enEAType t, double a1, double a2, double a3,
                                                double* m);
KX_UTIL_C_API bool kxTMatrixSetOrientationEARad(_enEAType t, double a1, double a2, double a3,
                                                double* m);
KX_UTIL_C_API bool kxTMatrixSetOrientationFADeg(_enEAType t, double a1, double a2, double a3,
                                                double* m);
KX_UTIL_C_API bool kxTMatrixSetOrientationFARad(_enEAType t, double a1, double a2, double a3,
                                                double* m);
KX_UTIL_C_API bool kxTMatrixTransposeOrientation(double* m);
/* Rigid inverse in place: orientation transposed, origin i = -(P . row i). */
KX_UTIL_C_API bool kxTMatrixInverseTransformationMatrix(double* m);

/* Vectors (3 doubles). */
KX_UTIL_C_API bool kxVectorAdd(const double* a, const double* b, double* out);
KX_UTIL_C_API bool kxVectorSubtract(const double* a, const double* b, double* out);
KX_UTIL_C_API bool kxVectorCrossProduct(const double* a, const double* b, double* out);
KX_UTIL_C_API bool kxVectorDotProduct(const double* a, const double* b, double* out);
KX_UTIL_C_API bool kxVectorMultiplyValue(const double* v, double s, double* out);
/* Also false (out unchanged) when |s| is at most the tolerance. */
KX_UTIL_C_API bool kxVectorDivideValue(const double* v, double s, double* out);
KX_UTIL_C_API bool kxVectorEQ(const double* a, const double* b, bool* out);
KX_UTIL_C_API bool kxVectorNE(const double* a, const double* b, bool* out);
KX_UTIL_C_API bool kxVectorGetMagnitude(const double* v, double* out);
KX_UTIL_C_API bool kxVectorGetDistance(const double* a, const double* b, double* out);
/* Unit vector perpendicular to v in the plane of v and ref; a null ref means
 * (1, 0, 0). */
KX_UTIL_C_API bool kxVectorGetOrthoVector(const double* v, const double* ref, double* out);
/* In place; the zero vector stays zero. */
KX_UTIL_C_API bool kxVectorMakeUnitVector(double* v);
