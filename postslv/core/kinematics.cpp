// Exported kinematic functions: scaled deformation of a node and its inverse,
// local deformation vectors, and frames from two or three points.
#include "zqpostslv/kinematics.h"

#include <cmath>

#include "core/math_kernel.h"

using namespace zq;

void deformation_scaling(double* p0, double* R, double* b, double* c, double* s, double* out) {
    const double local[3] = {b[0] + c[0] * s[0], b[1] + c[1] * s[1], b[2] + c[2] * s[2]};
    double g[3];
    mat3_mul_av(R, local, g);
    out[0] = p0[0] + g[0];
    out[1] = p0[1] + g[1];
    out[2] = p0[2] + g[2];
}

void deformation_vector(double* x, double* p0, double* R, double* b, double* out) {
    const double d[3] = {x[0] - p0[0], x[1] - p0[1], x[2] - p0[2]};
    double l[3];
    mat3_mul_atv(R, d, l);
    out[0] = l[0] - b[0];
    out[1] = l[1] - b[1];
    out[2] = l[2] - b[2];
}

void deformation_vector(double* A, double* B, double* c, double* out) {
    double rel[9];
    mat3_mul_atb(B, A, rel);
    double angles[3];
    mat3_to_xyz_angles(rel, angles);
    out[0] = angles[0] - c[0];
    out[1] = angles[1] - c[1];
    out[2] = angles[2] - c[2];
}

void recover_ori_position(double* x, double* p0, double* R, double* b, double* s, double* out) {
    double S[9] = {1.0 / s[0], 0, 0, 0, 1.0 / s[1], 0, 0, 0, 1.0 / s[2]};
    double P[9];
    mat3_mul_abct(R, S, R, P);  // R S R^T
    const double d[3] = {x[0] - p0[0], x[1] - p0[1], x[2] - p0[2]};
    double q[3];
    mat3_mul_av(P, d, q);
    S[0] -= 1.0;
    S[4] -= 1.0;
    S[8] -= 1.0;
    double w[3];
    mat3_mul_abv(R, S, b, w);  // R ((S - I) b)
    for (int i = 0; i < 3; ++i) out[i] = (q[i] + p0[i]) - w[i];
}

namespace {

// Frame columns e1, e2 = e3 x e1, e3 from e1 and an unnormalised e3.
void frame_from_e1_e3(const double e1[3], double e3[3], double* frame) {
    int32_t zero;
    vec3_normalize(e3, &zero);
    double e2[3];
    vec3_cross(e3, e1, e2);
    for (int i = 0; i < 3; ++i) {
        frame[i] = e1[i];
        frame[3 + i] = e2[i];
        frame[6 + i] = e3[i];
    }
}

}  // namespace

void three_point_coor_orientation(double* p0, double* p1, double* p2, double* frame) {
    int32_t zero;
    double e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    vec3_normalize(e1, &zero);
    const double a[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    double e3[3];
    vec3_cross(e1, a, e3);
    frame_from_e1_e3(e1, e3, frame);
}

void two_point_coor_orientaion(double* p0, double* p1, double* frame) {
    int32_t zero;
    double e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    vec3_normalize(e1, &zero);
    double h[3] = {e1[0] + 1.0, e1[1], e1[2]};
    int32_t h_zero;
    vec3_normalize(h, &h_zero);
    double d;
    vec3_dot(e1, h, &d);
    // Near +x (or NaN) the bisector is too close to e1; exactly along -x the
    // bisector vanishes. Both take e1 + (0, 1, 0), not normalised.
    if (d >= 0.9 || std::isnan(d) || (h_zero && !zero)) {
        h[0] = e1[0];
        h[1] = e1[1] + 1.0;
        h[2] = e1[2];
    }
    double e3[3];
    vec3_cross(e1, h, e3);
    frame_from_e1_e3(e1, e3, frame);
}
