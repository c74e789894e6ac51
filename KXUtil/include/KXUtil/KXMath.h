// Plain vector and matrix records, their enumerations, and the process-wide
// comparison tolerance and angle factors of the vector and matrix family.
// The records and enumerations are C-compatible (the flat kx... functions use
// them); the rest is C++.
//
// Layout, all doubles:
//   _KX_VECTOR   x, y, z (a row vector)
//   _KX_OMATRIX  9 values, row-major: row X (0-2), row Y (3-5), row Z (6-8);
//                the rows are the directions of a frame's axes
//   _KX_TMATRIX  16 values, row-major: rows X (0-3), Y (4-7), Z (8-11) and
//                Pos (12-15); elements 3, 7, 11 are 0 and 15 is 1, 12-14 the
//                origin. A point p maps to p * (orientation block) + origin.
#pragma once

#include "KXUtil/KXExport.h"

#ifdef __cplusplus
// A fixed underlying type keeps every int a valid value, so an out-of-range
// code from a caller can be detected instead of being undefined.
#define KX_ENUM_BASE : int
#else
#include <stdbool.h>
#define KX_ENUM_BASE
#endif

typedef struct _KX_VECTOR {
    double x, y, z;
} _KX_VECTOR;

typedef struct _KX_OMATRIX {
    double m[9];
} _KX_OMATRIX;

typedef struct _KX_TMATRIX {
    double m[16];
} _KX_TMATRIX;

// Axis code; also the row number of a matrix (4 x the value in a 4x4).
typedef enum _enAxis KX_ENUM_BASE {
    KX_AXIS_X = 0,
    KX_AXIS_Y = 1,
    KX_AXIS_Z = 2
} _enAxis;

// Plane of the two vectors given to SetOrientation; the value names the row
// computed as u1 x u2 (the plane's normal). Rows (p+1) mod 3 and (p+2) mod 3
// take u1 and u2.
typedef enum _enCSYSPlaneType KX_ENUM_BASE {
    KX_PLANE_YZ = 0,  // X = u1 x u2, Y from u1, Z from u2
    KX_PLANE_ZX = 1,  // Y = u1 x u2, Z from u1, X from u2
    KX_PLANE_XY = 2   // Z = u1 x u2, X from u1, Y from u2
} _enCSYSPlaneType;

// Rotation sequence: axis of the first angle in bits 16-19, of the second in
// bits 8-11, of the third in bits 0-3 (each an _enAxis value).
#define KX_EA_PACK(a, b, c) (((a) << 16) | ((b) << 8) | (c))
typedef enum _enEAType KX_ENUM_BASE {
    KX_EA_XYZ = KX_EA_PACK(0, 1, 2),
    KX_EA_XZY = KX_EA_PACK(0, 2, 1),
    KX_EA_YXZ = KX_EA_PACK(1, 0, 2),
    KX_EA_YZX = KX_EA_PACK(1, 2, 0),
    KX_EA_ZXY = KX_EA_PACK(2, 0, 1),
    KX_EA_ZYX = KX_EA_PACK(2, 1, 0),
    KX_EA_XYX = KX_EA_PACK(0, 1, 0),
    KX_EA_XZX = KX_EA_PACK(0, 2, 0),
    KX_EA_YXY = KX_EA_PACK(1, 0, 1),
    KX_EA_YZY = KX_EA_PACK(1, 2, 1),
    KX_EA_ZXZ = KX_EA_PACK(2, 0, 2),
    KX_EA_ZYZ = KX_EA_PACK(2, 1, 2)
} _enEAType;

#undef KX_ENUM_BASE

#ifdef __cplusplus
namespace KX {

// Absolute tolerance of every vector and matrix comparison (initially 1e-12).
// Process-wide and unsynchronised: set it before comparing on other threads.
KX_UTIL_API double GetMathRes();
KX_UTIL_API void SetMathRes(double res);

// pi = 2 asin(1) and the degree factor pi/180, set when the library loads.
// Every ...Deg operation multiplies its angles by DegreeFactor.
KX_UTIL_API extern const double Pi;
KX_UTIL_API extern const double DegreeFactor;

}  // namespace KX
#endif
