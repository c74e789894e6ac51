// Demo section: strain and stress contour of a steel cantilever of Line2 beam
// elements (1000 mm, round section of 20 mm diameter, clamped at x = 0) in
// axial stretch, torsion and bending under a tip load, each against the hand
// formula; then the XY-plot function for one element.
#include <cmath>
#include <cstdio>
#include <vector>

#include "demo_body.h"

namespace {

constexpr int NE = 4;                           // elements
constexpr double L = 1000, D = 20;              // mm
constexpr double E = 210000, G = E / 2.6;       // MPa
const double kPi = std::acos(-1.0);
const double R = D / 2, A = kPi * R * R, I = kPi * R * R * R * R / 4;  // mm, mm^2, mm^4

// Euler-Bernoulli cantilever under a tip load P along y: deflection and slope.
double deflection(double P, double x) { return P * x * x * (3 * L - x) / (6 * E * I); }
double slope(double P, double x) { return P * x * (2 * L - x) / (2 * E * I); }

}  // namespace

void demo_beam(const char*) {
    std::printf("\n== Beam: steel cantilever of %d Line2 elements, %.0f mm, round section "
                "d = %.0f mm (A = %.2f mm^2, I = %.1f mm^4) ==\n", NE, L, D, A, I);
    demo::Mesh mesh(NE + 1);
    for (int e = 0; e < NE; ++e) mesh.add_element(zq::Line2, {e, e + 1});
    mesh.publish();
    const double le = L / NE;
    std::vector<double> X;
    for (int n = 0; n <= NE; ++n) X.insert(X.end(), {le * n, 0.0, 0.0});
    std::vector<double> euler0(X.size(), 0.0);
    demo::Material steel(E, G, 0.3);
    zq::Cpbeam beam;
    beam.ref_vector[2] = 1.0;  // local y = global y, local z = global z
    beam.area = A;
    demo::Contour contour(mesh, &beam, steel);
    contour.initial(X, euler0);
    std::printf("information array: %d doubles (19 per beam)\n", contour.size);
    const auto& nt = contour.nt;
    const auto& es = contour.es;
    const auto& et = contour.et;

    // 1. Axial stretch: exx = eps, sxx = E eps.
    const double eps = 5e-4;
    std::vector<double> x = X, euler = euler0;
    for (int n = 0; n <= NE; ++n) x[3 * n] *= 1 + eps;
    contour.step(x, euler);
    std::printf("step 1, stretch 0.05%%:       exx %.4e, sxx %8.3f MPa in every element "
                "(hand: eps %.4e, E eps %8.3f)\n", es[0], et[0], eps, E * eps);

    // 2. Torsion: the twist grows linearly to theta at the tip; the shear at
    // the surface is r theta / L, the shear stress G r theta / L.
    const double theta = 0.01;
    x = X;
    for (int n = 0; n <= NE; ++n) euler[3 * n + 1] = theta * n / NE;  // 3-1-3 (0, t, 0): about x
    contour.step(x, euler);
    const float* g = &es[24 * (NE - 1)];
    const double gam = std::sqrt(g[3] * g[3] + g[4] * g[4] + g[5] * g[5]);
    const float* t = &et[12 * (NE - 1)];
    std::printf("step 2, tip twisted 0.01 rad: shear %.4e, shear stress %8.3f MPa "
                "(hand: r theta / L %.4e, G r theta / L %8.3f)\n", gam,
                std::sqrt(t[3] * t[3] + t[4] * t[4] + t[5] * t[5]), R * theta / L,
                G * R * theta / L);

    // 3. Bending under a tip load P along y, chosen for 10 MPa at the root:
    // each element reports the fibre stress at its first node (y = +r, in
    // compression), -P (L - x) r / I. Node rotations are the slopes about z;
    // the nodes sit on the chords of the deflection curve, each element
    // keeping its length, so no axial strain enters.
    const double P = 10.0 * I / (L * R);
    double p[3] = {0, 0, 0};
    for (int n = 0; n <= NE; ++n) {
        x[3 * n] = p[0];
        x[3 * n + 1] = p[1];
        x[3 * n + 2] = 0;
        euler[3 * n] = slope(P, le * n);  // 3-1-3 (t, 0, 0): about z
        euler[3 * n + 1] = 0;
        const double phi = std::atan2(deflection(P, le * (n + 1)) - deflection(P, le * n), le);
        p[0] += le * std::cos(phi);
        p[1] += le * std::sin(phi);
    }
    contour.step(x, euler);
    std::printf("step 3, tip load %.3f N (tip deflection %.3f mm, hand P L^3 / 3EI %.3f):\n", P,
                x[3 * NE + 1], deflection(P, L));
    for (int e = 0; e < NE; ++e)
        std::printf("  element %d: sxx %8.3f MPa (hand: -P (L - x) r / I = %8.3f at x = %4.0f)\n",
                    e + 1, et[12 * e], -P * (L - le * e) * R / I, le * e);
    std::printf("  node 2 (mean of elements 1 and 2): sxx %8.3f MPa (hand %8.3f)\n", nt[12 * 1],
                -P * (2 * L - le) * R / I / 2);

    // The XY-plot function for element 2: its rows are its two nodes.
    std::vector<double> rc(&x[3], &x[9]), ri(&X[3], &X[9]), ec(&euler[3], &euler[9]),
        ei(&euler0[3], &euler0[9]);
    double strain12[12], stress6[6];
    plot_strain_stress_nstep_common(&mesh, rc.data(), ec.data(), nullptr, ri.data(), ei.data(),
                                    contour.body, &contour.props, &steel.table, 0, 0, 0, 2,
                                    strain12, stress6);
    std::printf("  element 2 from the XY-plot function: exx %.4e, sxx %8.3f MPa\n", strain12[0],
                stress6[0]);
}
