// Exported kinematic functions: moving nodes between undeformed positions and
// positions under a scaled deformation, and building orthonormal frames.
// 3x3 matrices are 9 doubles, column-major; a frame holds its unit axes as
// columns (local to global).
#pragma once

#include "zqpostslv/zq_export.h"

// out = p0 + R (b + c * s), the product c * s component by component.
ZQ_EXPORT void deformation_scaling(double* p0, double* R, double* b, double* c, double* s,
                                   double* out);

// out = R^T (x - p0) - b: the local deformation of a node at global position x.
ZQ_EXPORT void deformation_vector(double* x, double* p0, double* R, double* b, double* out);

// out = xyz angles of B^T A, less c: the rotational deformation of frame A
// relative to the reference frame B.
ZQ_EXPORT void deformation_vector(double* A, double* B, double* c, double* out);

// Inverse of deformation_scaling: from a scaled position x back to
// p0 + R (b + c). With S = diag(1/s): out = p0 + R S R^T (x - p0) - R (S - I) b.
ZQ_EXPORT void recover_ori_position(double* x, double* p0, double* R, double* b, double* s,
                                    double* out);

// Frame with e1 along p1 - p0 and e3 normal to the plane of the three points.
ZQ_EXPORT void three_point_coor_orientation(double* p0, double* p1, double* p2, double* frame);

// Frame with e1 along p1 - p0 and the other axes fixed by an auxiliary vector.
// The exported name is misspelt on purpose: callers link against it as it stands.
ZQ_EXPORT void two_point_coor_orientaion(double* p0, double* p1, double* frame);
