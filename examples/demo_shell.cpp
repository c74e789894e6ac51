// Demo section: strain and stress contour of a steel plate of shells (200 x
// 100 mm, 10 mm thick; the left half 2 x 2 Quad4, the right half 2 x 2 cells
// split into Tri3) in a membrane stretch, the same stretch after a rigid
// rotation that the nodal rotations follow, and pure bending; prints the
// upper and lower layers' stresses against the hand values and one element's
// and one node's values from the XY-plot function.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "demo_body.h"
#include "zqpostslv/strain_stress.h"

namespace {

constexpr int NX = 4, NY = 2;
constexpr double LX = 200, LY = 100, T = 10;  // mm
constexpr double E = 210000, NU = 0.3;        // MPa

int node_id(int i, int j) { return i + (NX + 1) * j; }

void build_plate(demo::Mesh& mesh) {
    for (int j = 0; j < NY; ++j)
        for (int i = 0; i < NX; ++i) {
            const int a = node_id(i, j), b = node_id(i + 1, j), c = node_id(i + 1, j + 1),
                      d = node_id(i, j + 1);
            if (i < NX / 2) {
                mesh.add_element(zq::Quad4, {a, b, c, d});
            } else {
                mesh.add_element(zq::Tri3, {a, b, c});
                mesh.add_element(zq::Tri3, {a, c, d});
            }
        }
    mesh.publish();
}

// 3-1-3 Euler angles of the rotation by |r| about the in-plane axis r = (rx, ry, 0):
// Rz(phi) Rx(|r|) Rz(-phi), phi the axis's angle from x.
void in_plane_rotation(double rx, double ry, double e[3]) {
    const double phi = std::atan2(ry, rx);
    e[0] = -phi;
    e[1] = std::hypot(rx, ry);
    e[2] = phi;
}

// Smallest and largest value of component c of one layer (0 upper, 1 lower)
// over the node rows.
void layer_range(const std::vector<float>& stress, int layer, int c, double* lo, double* hi) {
    *lo = 1e300;
    *hi = -1e300;
    for (size_t n = 0; n < stress.size() / 12; ++n) {
        const double v = stress[12 * n + 6 * layer + c];
        *lo = std::min(*lo, v);
        *hi = std::max(*hi, v);
    }
}

}  // namespace

void demo_shell(const char*) {
    std::printf("\n== Shells: steel plate %.0f x %.0f x %.0f mm, 4 Quad4 and 8 Tri3, "
                "E = %.0f MPa, nu = %.1f ==\n", LX, LY, T, E, NU);
    demo::Mesh mesh((NX + 1) * (NY + 1));
    build_plate(mesh);
    std::vector<double> X;
    for (int j = 0; j <= NY; ++j)
        for (int i = 0; i <= NX; ++i) X.insert(X.end(), {LX * i / NX, LY * j / NY, 0.0});
    std::vector<double> euler0(X.size(), 0.0);
    demo::Material steel(E, E / (2 * (1 + NU)), NU);
    zq::Cpshell shell;
    shell.thickness = T;
    demo::Contour ct(mesh, &shell, steel);
    ct.initial(X, euler0);
    std::printf("information array: %d doubles (4 x 80 for Quad4, 8 x 42 for Tri3)\n", ct.size);

    const double eps = 2e-4, kappa = 1e-5;  // stretch; curvature in 1/mm
    const double th = std::acos(-1.0) / 6;   // 30 degrees
    const double c = std::cos(th), s = std::sin(th);
    const double sig = E * eps, sb = E * kappa * T / 2;
    for (int st = 0; st < 3; ++st) {
        std::vector<double> x(X.size()), euler(X.size(), 0.0);
        for (size_t n = 0; n < X.size() / 3; ++n) {
            const double px = X[3 * n], py = X[3 * n + 1] - LY / 2;
            double q[3];
            if (st < 2) {  // free lateral contraction: sxx = E eps, syy = 0
                q[0] = px * (1 + eps);
                q[1] = LY / 2 + py * (1 - NU * eps);
                q[2] = 0;
            } else {       // bent about y: the nodes on a circle of radius 1 / kappa,
                           // each element's edges along x keeping their length (no
                           // membrane strain), the anticlastic curvature -nu kappa
                           // free: syy = 0
                const double R = 1 / kappa, dx = LX / NX;
                const double a = px / dx * 2 * std::asin(dx / (2 * R));  // turn of the node
                q[0] = R * std::sin(a);
                q[1] = LY / 2 + py;
                q[2] = R * std::cos(a) - R + NU * kappa * py * py / 2;
                in_plane_rotation(NU * kappa * py, a, &euler[3 * n]);
            }
            if (st == 1) {  // rigid rotation about z by 30 degrees, then a shift;
                            // the nodes turn with the plate
                const double qx = c * q[0] - s * q[1], qy = s * q[0] + c * q[1];
                q[0] = qx + 500;
                q[1] = qy - 20;
                q[2] += 40;
                euler[3 * n] = th;
            }
            x[3 * n] = q[0];
            x[3 * n + 1] = q[1];
            x[3 * n + 2] = q[2];
        }
        ct.step(x, euler);
        const std::vector<float>& ns = ct.ns;
        const std::vector<float>& nt = ct.nt;
        double lo1, hi1, lo2, hi2;
        if (st == 0) {
            layer_range(nt, 0, 0, &lo1, &hi1);
            layer_range(nt, 1, 0, &lo2, &hi2);
            std::printf("step 1, membrane stretch 0.02%%: sxx upper %.2f .. %.2f, lower %.2f .. "
                        "%.2f MPa (hand: %.2f in both layers)\n", lo1, hi1, lo2, hi2, sig);
            layer_range(nt, 0, 1, &lo1, &hi1);
            std::printf("        syy upper %.2f .. %.2f MPa (hand: 0); node 1: exx %.3e eyy %.3e "
                        "(hand: %.3e %.3e)\n", lo1, hi1, ns[0], ns[1], eps, -NU * eps);
        } else if (st == 1) {
            const float* t = &nt[12 * node_id(2, 1)];
            std::printf("step 2, the same turned 30 deg about z: node %d sxx %.2f syy %.2f sxy "
                        "%.2f MPa (hand: %.2f %.2f %.2f)\n", node_id(2, 1) + 1, t[0], t[1], t[3],
                        sig * c * c, sig * s * s, sig * s * c);
        } else {
            layer_range(nt, 0, 0, &lo1, &hi1);
            layer_range(nt, 1, 0, &lo2, &hi2);
            std::printf("step 3, pure bending, radius %.0f m: sxx upper %.3f .. %.3f, lower %.3f "
                        ".. %.3f MPa (hand: +-%.3f)\n", 1e-3 / kappa, lo1, hi1, lo2, hi2, sb);
            layer_range(nt, 0, 1, &lo1, &hi1);
            std::printf("        syy upper %.3f .. %.3f MPa (hand: 0); node 1: exx %.3e / %.3e, "
                        "eyy %.3e / %.3e (hand: +-%.3e, -+%.3e)\n", lo1, hi1, ns[0], ns[12],
                        ns[1], ns[13], kappa * T / 2, NU * kappa * T / 2);

            // XY plots: one Quad4 (its centroid) in each layer, and a node
            // shared by Quad4 and Tri3 elements (the mean over its elements).
            double strain12[12], stress6[6];
            auto plot = [&](int32_t entity, int32_t id, int32_t layer, const std::vector<int>& els) {
                std::vector<double> rc = mesh.rows_of(els, x), ri = mesh.rows_of(els, X),
                                    ec = mesh.rows_of(els, euler), ei(rc.size(), 0.0);
                plot_strain_stress_nstep_common(&mesh, rc.data(), ec.data(), nullptr, ri.data(),
                                                ei.data(), ct.body, &ct.props, &steel.table, 0,
                                                entity, layer, id, strain12, stress6);
            };
            for (int layer = 0; layer < 2; ++layer) {
                plot(0, 1, layer, {0});
                std::printf("XY plot, element 1 (Quad4), %s layer: exx %.3e, sxx %.3f MPa\n",
                            layer == 0 ? "upper" : "lower", strain12[0], stress6[0]);
            }
            const int probe = node_id(2, 1);
            const std::vector<int>& els = mesh.of_node[probe];
            plot(1, probe + 1, 0, els);
            std::printf("XY plot, node %d (%zu elements), upper layer: sxx %.3f MPa; contour "
                        "%.3f MPa\n", probe + 1, els.size(), stress6[0], nt[12 * probe]);
        }
    }
}
