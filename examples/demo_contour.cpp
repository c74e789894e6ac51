// Demo section: strain and stress contour of a steel block of Hex8 elements
// (8 x 2 x 2 elements, 400 x 100 x 100 mm) under a uniaxial stretch, the same
// stretch after a rigid rotation, and pure bending; prints the nodal von Mises
// range against the hand values and one node's values from the contour and
// from the XY-plot function.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "demo_body.h"

namespace {

constexpr int NX = 8, NY = 2, NZ = 2;
constexpr double LX = 400, LY = 100, LZ = 100;  // mm
constexpr double E = 210000, NU = 0.3;           // MPa

int node_id(int i, int j, int k) { return i + (NX + 1) * (j + (NY + 1) * k); }

void add_hex_block(demo::Mesh& mesh) {
    for (int k = 0; k < NZ; ++k)
        for (int j = 0; j < NY; ++j)
            for (int i = 0; i < NX; ++i)
                mesh.add_element(zq::Hex8, {node_id(i, j, k), node_id(i + 1, j, k),
                                            node_id(i + 1, j + 1, k), node_id(i, j + 1, k),
                                            node_id(i, j, k + 1), node_id(i + 1, j, k + 1),
                                            node_id(i + 1, j + 1, k + 1), node_id(i, j + 1, k + 1)});
    mesh.publish();
}

double von_mises(const float* s) {
    const double a = s[0] - s[1], b = s[1] - s[2], c = s[2] - s[0];
    return std::sqrt(0.5 * (a * a + b * b + c * c) + 3 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5]));
}

}  // namespace

void demo_contour(const char*) {
    std::printf("\n== Contour: steel block of %d Hex8 elements, E = %.0f MPa, nu = %.1f ==\n",
                NX * NY * NZ, E, NU);
    demo::Mesh mesh((NX + 1) * (NY + 1) * (NZ + 1));
    add_hex_block(mesh);
    std::vector<double> X;
    for (int k = 0; k <= NZ; ++k)
        for (int j = 0; j <= NY; ++j)
            for (int i = 0; i <= NX; ++i) X.insert(X.end(), {LX * i / NX, LY * j / NY, LZ * k / NZ});
    std::vector<double> euler(X.size(), 0.0);
    demo::Material steel(E, E / (2 * (1 + NU)), NU);
    zq::Cpsolid solid;
    demo::Contour contour(mesh, &solid, steel);
    contour.initial(X, euler);
    const auto& ns = contour.ns;
    const auto& nt = contour.nt;

    const double eps = 1e-3, kappa = 2e-5;  // stretch; curvature in 1/mm
    const double c = std::cos(0.5), s = std::sin(0.5);
    struct Step { const char* name; double vm_lo, vm_hi; } steps[] = {
        {"uniaxial stretch 0.1%", E * eps, E * eps},
        {"same, rotated 28.6 deg and moved", E * eps, E * eps},
        {"pure bending (2 elements deep)", 0.0, E * kappa * LZ / 2},
    };
    const int probe = node_id(NX / 2, NY / 2, NZ);  // top centre node
    for (int st = 0; st < 3; ++st) {
        std::vector<double> x(X.size());
        for (size_t n = 0; n < X.size() / 3; ++n) {
            const double* p = &X[3 * n];
            double u[3];
            if (st < 2) {  // free lateral contraction: a uniaxial stress state
                u[0] = eps * p[0];
                u[1] = -NU * eps * (p[1] - LY / 2);
                u[2] = -NU * eps * (p[2] - LZ / 2);
            } else {       // bending about y: exx = -kappa z'
                const double zc = p[2] - LZ / 2, yc = p[1] - LY / 2;
                u[0] = -kappa * p[0] * zc;
                u[1] = NU * kappa * yc * zc;
                u[2] = kappa * p[0] * p[0] / 2 + NU * kappa * (zc * zc - yc * yc) / 2;
            }
            double q[3] = {p[0] + u[0], p[1] + u[1], p[2] + u[2]};
            if (st == 1) {  // rigid rotation about z, then a shift
                const double qx = c * q[0] - s * q[1], qy = s * q[0] + c * q[1];
                q[0] = qx + 1000;
                q[1] = qy - 50;
                q[2] += 20;
            }
            x[3 * n] = q[0];
            x[3 * n + 1] = q[1];
            x[3 * n + 2] = q[2];
        }
        contour.step(x, euler);
        double lo = 1e300, hi = 0;
        for (int n = 0; n < mesh.nnode; ++n) {
            const double vm = von_mises(&nt[12 * n]);
            lo = std::min(lo, vm);
            hi = std::max(hi, vm);
        }
        std::printf("step %d, %-34s von Mises %8.3f .. %8.3f MPa (hand: %.3f .. %.3f)\n", st + 1,
                    steps[st].name, lo, hi, steps[st].vm_lo, steps[st].vm_hi);
        if (st == 2) {
            const float* e = &ns[24 * probe];
            const float* t = &nt[12 * probe];
            std::printf("node %d (top centre): exx %.4e eyy %.4e ezz %.4e, sxx %.3f MPa "
                        "(hand: exx %.4e, sxx %.3f)\n",
                        probe + 1, e[0], e[1], e[2], t[0], -kappa * LZ / 2, -E * kappa * LZ / 2);
            // The same node for an XY plot: rows of its elements in visiting order.
            std::vector<double> rc = mesh.rows_of(mesh.of_node[probe], x),
                                ri = mesh.rows_of(mesh.of_node[probe], X);
            std::vector<double> ec(rc.size(), 0.0);
            double strain12[12], stress6[6];
            plot_strain_stress_nstep_common(&mesh, rc.data(), ec.data(), nullptr, ri.data(),
                                            ec.data(), contour.body, &contour.props, &steel.table,
                                            0, 1, 0, probe + 1, strain12, stress6);
            std::printf("node %d from the XY-plot function: exx %.4e, sxx %.3f MPa\n", probe + 1,
                        strain12[0], stress6[0]);
        }
    }
}
