// Shell kernels, family by family, against values computed by hand: membrane
// stretch and shear, pure bending (the two layers opposite), the recovery
// rules on linearly varying fields, orthotropic shells along and across their
// axes, the two centroid definitions, properties of another kind, the named
// entries against the element table's adapters, and a mixed plate through the
// contour driver and the plot function. The checks every row shares are in
// test_kernel_table.cpp.
#include "kernels/shell_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "body_fixture.h"
#include "core/math_kernel.h"
#include "elements/element_support.h"
#include "elements/element_table.h"
#include "kernel_fixture.h"

namespace {

using namespace zq;
using zqtest::KernelRun;

const double kI3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr APIElementType kShells[] = {Tri3, Tri6, Quad4, Quad8};
constexpr double kThickness = 0.1;  // property_for's shells

// The row's natural node coordinates times `scale`: a flat element in the xy
// plane whose frame is the global one (triangle: e1 along edge 0-1; square:
// along the sum of the diagonals).
std::vector<double> reference_shell(const ElementType& t, double scale) {
    std::vector<double> X = zqtest::reference_nodes(t);
    for (double& v : X) v *= scale;
    return X;
}

// x = X + u(X) node by node.
template <class U>
std::vector<double> displaced(const std::vector<double>& X, U u) {
    std::vector<double> x = X;
    for (size_t k = 0; k < X.size() / 3; ++k) {
        double d[3] = {0, 0, 0};
        u(&X[3 * k], d);
        for (int c = 0; c < 3; ++c) x[3 * k + c] += d[c];
    }
    return x;
}

// 3-1-3 Euler angles of a rotation by alpha about the global y axis:
// Rz(pi/2) Rx(alpha) Rz(-pi/2).
void about_y(double alpha, double e[3]) {
    const double h = std::acos(-1.0) / 2;
    e[0] = -h;
    e[1] = alpha;
    e[2] = h;
}

// Plane-stress isotropic stress (sxx, syy, szz, sxy, syz, szx) of (exx, eyy, gxy).
void plane_stress(const Cmaterial& m, double exx, double eyy, double gxy, double s[6]) {
    const double k = m.young / (1 - m.poisson * m.poisson);
    const double v[6] = {k * (exx + m.poisson * eyy), k * (eyy + m.poisson * exx), 0, m.shear * gxy, 0, 0};
    for (int i = 0; i < 6; ++i) s[i] = v[i];
}

void expect_layer(const double* got, const double* want, double tol, const std::string& what) {
    for (int c = 0; c < 6; ++c) EXPECT_NEAR(got[c], want[c], tol) << what << " c" << c;
}

TEST(ShellKernels, MembraneStretchAndShearOfEachFamily) {
    // u = a x + g y, v = b y: exx = a, eyy = b, gxy = g in both layers; the
    // shear also turns the element by g/2, which enters at second order only.
    struct Case { const char* name; double a, b, g; } cases[] = {
        {"stretch along x", 1e-5, 0, 0},
        {"biaxial stretch", 1e-5, -4e-6, 0},
        {"shear", 0, 0, 4e-6},
    };
    const Cmaterial m = zqtest::steel();
    for (APIElementType code : kShells) {
        const ElementType& t = element_type(code);
        const auto prop = zqtest::property_for(t);
        const std::vector<double> X = reference_shell(t, 2.0);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(t.name) + ", " + c.name);
            const std::vector<double> x = displaced(X, [&](const double* p, double* d) {
                d[0] = c.a * p[0] + c.g * p[1];
                d[1] = c.b * p[1];
            });
            const KernelRun r = zqtest::run_element(t, *prop, m, X, x, kI3);
            const double e[6] = {c.a, c.b, 0, c.g, 0, 0};
            double s[6];
            plane_stress(m, c.a, c.b, c.g, s);
            const double tol_e = 1e-10, tol_s = m.young * tol_e * 2;
            for (int L = 0; L < 2; ++L) {
                expect_layer(r.rec.strain_elem + kStrainLayer * L, e, tol_e, "centroid strain");
                expect_layer(r.rec.stress_elem + kStressLayer * L, s, tol_s, "centroid stress");
                for (int k = 0; k < t.nodes; ++k) {
                    expect_layer(r.rec.strain_node[k] + kStrainLayer * L, e, tol_e, "node strain");
                    expect_layer(r.rec.stress_node[k] + kStressLayer * L, s, tol_s, "node stress");
                }
            }
        }
    }
}

TEST(ShellKernels, PureBendingGivesOppositeLayers) {
    // Nodes at rest, each turned about y by kappa x: the normal's slope grows
    // by kappa along x, so the fibres at z = +-t/2 stretch by +-kappa t/2.
    const double kappa = 1e-4;
    const double B[9] = {1.1, 0.15, 0, 0.2, 0.95, 0, 0, 0, 1};  // keeps the plate parallel to xy
    const Cmaterial m = zqtest::steel();
    for (APIElementType code : kShells) {
        const ElementType& t = element_type(code);
        SCOPED_TRACE(t.name);
        const auto prop = zqtest::property_for(t);
        const std::vector<double> X = zqtest::distorted_nodes(t, B);
        std::vector<double> EC(3 * t.nodes);
        for (int k = 0; k < t.nodes; ++k) about_y(kappa * X[3 * k], &EC[3 * k]);
        const KernelRun r = zqtest::run_element(t, *prop, m, X, X, kI3, {}, EC);
        const double exx = kappa * kThickness / 2;
        const double e[6] = {exx, 0, 0, 0, 0, 0};
        double s[6];
        plane_stress(m, exx, 0, 0, s);
        // The rotations enter as sin(kappa x): ~1e-8 relative.
        const double tol_e = 1e-7 * exx, tol_s = 1e-7 * s[0];
        auto check = [&](const double* strain, const double* stress, const std::string& at) {
            expect_layer(strain, e, tol_e, "layer 1 strain " + at);
            expect_layer(stress, s, tol_s, "layer 1 stress " + at);
            for (int c = 0; c < 6; ++c) {
                EXPECT_EQ(strain[kStrainLayer + c], -strain[c]) << at << " c" << c;
                EXPECT_EQ(stress[kStressLayer + c], -stress[c]) << at << " c" << c;
            }
        };
        check(r.rec.strain_elem, r.rec.stress_elem, "centroid");
        for (int k = 0; k < t.nodes; ++k)
            check(r.rec.strain_node[k], r.rec.stress_node[k], "node " + std::to_string(k));
    }
}

// 3-1-3 Euler angles of M = Rz(e2) Rx(e1) Rz(e0), e1 in (0, pi): M(2,2) = cos e1,
// (M(2,0), M(2,1)) = sin e1 (sin e0, cos e0), (M(0,2), -M(1,2)) = sin e1 (sin e2, cos e2).
void euler313_of(const double M[9], double e[3]) {
    e[0] = std::atan2(M[2], M[5]);
    e[1] = std::acos(M[8]);
    e[2] = std::atan2(M[6], -M[7]);
}

TEST(ShellKernels, RigidMotionOfTurnedNodesGivesNoStrain) {
    // Every node starts turned its own way; the body then turns by Q and the
    // nodes with it (R_k' = Q R_k): the relative orientations cancel. (Were
    // the initial turns ignored, each node would bend by its own.)
    const double angles[3] = {0.7, -1.1, 2.3}, tr[3] = {5.0, -3.0, 12.0};
    double Q[9];
    euler313_to_mat3(angles, Q);
    const double B[9] = {1.1, 0.15, -0.1, 0.2, 0.95, 0.05, 0.1, -0.15, 1.2};
    const Cmaterial m = zqtest::steel();
    for (APIElementType code : kShells) {
        const ElementType& t = element_type(code);
        SCOPED_TRACE(t.name);
        const auto prop = zqtest::property_for(t);
        const std::vector<double> X = zqtest::distorted_nodes(t, B);
        std::vector<double> EI(3 * t.nodes), EC(3 * t.nodes);
        for (int k = 0; k < t.nodes; ++k) {
            const double e0[3] = {0.3 + 0.4 * k, 0.5 + 0.1 * k, -0.2 * k};
            double R[9], QR[9];
            euler313_to_mat3(e0, R);
            mat_mul(Q, R, 3, 3, 3, QR);
            std::copy(e0, e0 + 3, &EI[3 * k]);
            euler313_of(QR, &EC[3 * k]);
        }
        const KernelRun r = zqtest::run_element(t, *prop, m, X, zqtest::map_affine(X, Q, tr), kI3, EI, EC);
        for (int c = 0; c < kStrainRow; ++c) EXPECT_NEAR(r.rec.strain_elem[c], 0.0, 1e-13) << c;
        for (int k = 0; k < t.nodes; ++k)
            for (int c = 0; c < kStressRow; ++c) EXPECT_NEAR(r.rec.stress_node[k][c], 0.0, 1e-7) << k;
    }
}

TEST(ShellKernels, RecoveryRulesOnLinearlyVaryingFields) {
    const double k = 1e-6;
    const Cmaterial m = zqtest::steel();
    const double tol = 1e-6 * k;
    {   // Quad4 and Quad8 on [0,2] x [0,1], u = k x y: exx = k y, gxy = k x,
        // bilinear, so the extrapolated corners are exact and the mid-side
        // nodes, the mean of their corners, too.
        for (APIElementType code : {Quad4, Quad8}) {
            const ElementType& t = element_type(code);
            SCOPED_TRACE(t.name);
            std::vector<double> X = zqtest::reference_nodes(t);
            for (size_t i = 0; i < X.size() / 3; ++i) {
                X[3 * i] = X[3 * i] + 1.0;           // x in [0, 2]
                X[3 * i + 1] = (X[3 * i + 1] + 1.0) / 2;  // y in [0, 1]
            }
            const std::vector<double> x = displaced(X, [&](const double* p, double* d) { d[0] = k * p[0] * p[1]; });
            const auto prop = zqtest::property_for(t);
            const KernelRun r = zqtest::run_element(t, *prop, m, X, x, kI3);
            for (int n = 0; n < t.nodes; ++n) {
                SCOPED_TRACE(n);
                const double px = X[3 * n], py = X[3 * n + 1];
                for (int L = 0; L < 2; ++L) {
                    const double* e = r.rec.strain_node[n] + kStrainLayer * L;
                    EXPECT_NEAR(e[0], k * py, tol);
                    EXPECT_NEAR(e[1], 0.0, tol);
                    EXPECT_NEAR(e[3], k * px, tol);
                    double s[6];
                    plane_stress(m, k * py, 0, k * px, s);
                    EXPECT_NEAR(r.rec.stress_node[n][kStressLayer * L], s[0], m.young * tol);
                    EXPECT_NEAR(r.rec.stress_node[n][kStressLayer * L + 3], s[3], m.young * tol);
                }
                if (n < 4) continue;
                // The mean is taken in element axes, before the rotation to global.
                const int a = n - 4, b = (n - 3) % 4;  // edges 0-1, 1-2, 2-3, 3-0
                for (int c = 0; c < kStrainRow; ++c)
                    EXPECT_NEAR(r.rec.strain_node[n][c],
                                (r.rec.strain_node[a][c] + r.rec.strain_node[b][c]) * 0.5, 1e-12 * k) << c;
            }
            EXPECT_NEAR(r.rec.strain_elem[0], k * 0.5, tol);  // the centre (1, 0.5)
        }
    }
    {   // Tri6, legs of length 3 along x and y, u = k x^2 / 2: exx = k x. A
        // corner takes its own point (x = 1/2, 2, 1/2), a mid-side node the
        // mean of its two points.
        const ElementType& t = element_type(Tri6);
        const std::vector<double> X = reference_shell(t, 3.0);
        const std::vector<double> x = displaced(X, [&](const double* p, double* d) { d[0] = k * p[0] * p[0] / 2; });
        const auto prop = zqtest::property_for(t);
        const KernelRun r = zqtest::run_element(t, *prop, m, X, x, kI3);
        const double want[6] = {0.5 * k, 2 * k, 0.5 * k, 1.25 * k, 1.25 * k, 0.5 * k};
        for (int n = 0; n < 6; ++n)
            for (int L = 0; L < 2; ++L) EXPECT_NEAR(r.rec.strain_node[n][kStrainLayer * L], want[n], tol) << n;
        const int ends[3][2] = {{0, 1}, {1, 2}, {2, 0}};
        for (int mid = 3; mid < 6; ++mid)
            for (int c = 0; c < kStrainRow; ++c)
                EXPECT_NEAR(r.rec.strain_node[mid][c], (r.rec.strain_node[ends[mid - 3][0]][c] +
                                                        r.rec.strain_node[ends[mid - 3][1]][c]) * 0.5,
                            1e-12 * k);
        EXPECT_NEAR(r.rec.strain_elem[0], k, tol);  // mean of the points: x = 1, the centroid
    }
    {   // Tri3: one value set for the element, the same rows at every node.
        const ElementType& t = element_type(Tri3);
        const std::vector<double> X = reference_shell(t, 3.0);
        const std::vector<double> x = displaced(X, [&](const double* p, double* d) { d[0] = k * p[0] * p[0] / 2; });
        const auto prop = zqtest::property_for(t);
        const KernelRun r = zqtest::run_element(t, *prop, m, X, x, kI3);
        // Nodal u = 0, 4.5 k, 0: exx = 1.5 k (the secant), gxy = 0.
        EXPECT_NEAR(r.rec.strain_elem[0], 1.5 * k, tol);
        for (int n = 0; n < 3; ++n) {
            EXPECT_EQ(0, std::memcmp(r.rec.strain_node[n], r.rec.strain_elem, sizeof r.rec.strain_elem));
            EXPECT_EQ(0, std::memcmp(r.rec.stress_node[n], r.rec.stress_elem, sizeof r.rec.stress_elem));
        }
    }
}

TEST(ShellKernels, OrthotropicAlongAndAcrossTheAxes) {
    // Plane-stress orthotropic law with k = 1 - nu1^2, E1, E2, G1 and nu1 on
    // both sides of the diagonal: a stretch a along x gives sxx = E a / k and
    // syy = nu1 E' a / k, E the modulus of the material axis along x, E' the other.
    const Cmaterial m = zqtest::orthotropic_material();
    const double E1 = m.young_ortho[0], E2 = m.young_ortho[1], nu1 = m.poisson_ortho[0];
    const double kk = 1 - nu1 * nu1, a = 1e-4;
    struct Case { const char* name; double orientation[9]; double AfI[9]; double sxx, syy; } cases[] = {
        {"axis 1 along x", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, E1 * a / kk, nu1 * E2 * a / kk},
        {"axis 1 along y", {0, 1, 0, -1, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, E2 * a / kk, nu1 * E1 * a / kk},
        {"body turned", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 1, 0, -1, 0, 0, 0, 0, 1}, E2 * a / kk, nu1 * E1 * a / kk},
    };
    for (APIElementType code : kShells) {
        const ElementType& t = element_type(code);
        const std::vector<double> X = reference_shell(t, 1.0);
        const std::vector<double> x = displaced(X, [&](const double* p, double* d) { d[0] = a * p[0]; });
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(t.name) + ", " + c.name);
            Cpshell prop;
            prop.thickness = kThickness;
            std::memcpy(prop.orientation, c.orientation, sizeof c.orientation);
            const KernelRun r = zqtest::run_element(t, prop, m, X, x, c.AfI);
            for (int L = 0; L < 2; ++L)
                for (const double* s : {r.rec.stress_elem, r.rec.stress_node[t.nodes - 1]}) {
                    EXPECT_NEAR(s[kStressLayer * L], c.sxx, 1e-9 * c.sxx);
                    EXPECT_NEAR(s[kStressLayer * L + 1], c.syy, 1e-9 * c.syy);
                    EXPECT_NEAR(s[kStressLayer * L + 3], 0.0, 1e-9 * c.sxx);
                }
            // The 9 extra doubles: F0^T A_I O, with the global frame F0.
            double AO[9];
            mat3_mul_atbc(kI3, c.AfI, c.orientation, AO);
            for (int i = 0; i < 9; ++i) EXPECT_EQ(r.info[t.info_size + i], AO[i]) << i;
            // The plot computes the orientation on the spot.
            const zqtest::PlotRun p = zqtest::plot_element(t, prop, m, X, x, c.AfI, kCentroidRows);
            EXPECT_NEAR(p.centroid_stress[0], c.sxx, 1e-9 * c.sxx);
            EXPECT_NEAR(p.centroid_stress[1], c.syy, 1e-9 * c.syy);
        }
    }
}

TEST(ShellKernels, CentroidsOfTheStepAndThePlot) {
    const Cmaterial m = zqtest::steel();
    const double k = 1e-6;
    {   // Quad8 on the square [-1,1]^2, u = k x y^2 (in the serendipity space):
        // exx = k y^2. The step's centroid takes the mean of the four point
        // derivatives, i.e. the mean of exx over the points (y^2 = 1/3): k/3;
        // the plot's takes the derivatives at the centre: 0. Not equal, even
        // for this square.
        const ElementType& t = element_type(Quad8);
        const std::vector<double> X = reference_shell(t, 1.0);
        const std::vector<double> x = displaced(X, [&](const double* p, double* d) { d[0] = k * p[0] * p[1] * p[1]; });
        const auto prop = zqtest::property_for(t);
        const KernelRun r = zqtest::run_element(t, *prop, m, X, x, kI3);
        const zqtest::PlotRun p = zqtest::plot_element(t, *prop, m, X, x, kI3, kCentroidRows);
        for (int L = 0; L < 2; ++L) {
            EXPECT_NEAR(r.rec.strain_elem[kStrainLayer * L], k / 3, 1e-6 * k);
            EXPECT_NEAR(p.centroid_strain[kStrainLayer * L], 0.0, 1e-6 * k);
        }
    }
    {   // Quad4 on a parallelogram centred at the origin, u = k x y + c x:
        // exx = k y + c, linear in the natural coordinates, so the mean of the
        // points is the centre value c for both.
        const ElementType& t = element_type(Quad4);
        const std::vector<double> X = {-1.2, -0.5, 0, 0.8, -0.5, 0, 1.2, 0.5, 0, -0.8, 0.5, 0};
        const double c = 3e-6;
        const std::vector<double> x = displaced(X, [&](const double* p, double* d) { d[0] = k * p[0] * p[1] + c * p[0]; });
        const auto prop = zqtest::property_for(t);
        const KernelRun r = zqtest::run_element(t, *prop, m, X, x, kI3);
        const zqtest::PlotRun p = zqtest::plot_element(t, *prop, m, X, x, kI3, kCentroidRows);
        for (int L = 0; L < 2; ++L) {
            EXPECT_NEAR(r.rec.strain_elem[kStrainLayer * L], c, 1e-6 * c);
            EXPECT_NEAR(p.centroid_strain[kStrainLayer * L], r.rec.strain_elem[kStrainLayer * L], 1e-9 * c);
            EXPECT_NEAR(p.centroid_strain[kStrainLayer * L + 3], 0.0, 1e-6 * c);  // gxy = k x = 0
        }
    }
}

TEST(ShellKernels, PropertyOfAnotherKindIsSkipped) {
    const Cmaterial m = zqtest::steel();
    for (APIElementType code : kShells) {
        const ElementType& t = element_type(code);
        SCOPED_TRACE(t.name);
        const std::vector<double> X = reference_shell(t, 1.0);
        const std::vector<double> x = displaced(X, [](const double* p, double* d) { d[0] = 1e-3 * p[0]; });
        // A solid property on a shell: the adapters do nothing.
        Cpsolid solid;
        const KernelRun r = zqtest::run_element(t, solid, m, X, x, kI3);
        for (double v : r.info) EXPECT_EQ(v, zqtest::kCanary);
        EXPECT_EQ(r.rec.nnode, 0);
        EXPECT_EQ(r.rec.strain_elem[0], 0.0);
        const zqtest::PlotRun p = zqtest::plot_element(t, solid, m, X, x, kI3, kCentroidRows);
        EXPECT_FALSE(p.added);
        EXPECT_EQ(p.centroid_strain[0], 0.0);
        // A position outside the element: nothing written, nothing added.
        const auto prop = zqtest::property_for(t);
        for (int32_t pos : {kAllRows, -3, t.nodes}) {
            const zqtest::PlotRun q = zqtest::plot_element(t, *prop, m, X, x, kI3, pos);
            EXPECT_FALSE(q.added) << pos;
            for (double v : q.node_strain) EXPECT_EQ(v, 0.0);
            for (double v : q.centroid_strain) EXPECT_EQ(v, 0.0);
        }
    }
    // The named entries with a null property or material do nothing.
    std::vector<double> info(element_type(Quad4).info_size + 9, zqtest::kCanary);
    const int32_t nodes[4] = {0, 1, 2, 3};
    const std::vector<double> X = reference_shell(element_type(Quad4), 1.0);
    const std::vector<double> E(12, 0.0);
    Cpshell shell;
    shell.thickness = kThickness;
    celement_stnsts rec{};
    quad4_strain_stress(nodes, nodes, nullptr, nullptr, X.data(), E.data(), kI3, nullptr, &m,
                        info.data(), 1, nullptr);
    quad4_strain_stress(nodes, nodes, X.data(), E.data(), nullptr, nullptr, nullptr, &shell, nullptr,
                        info.data(), 0, &rec);
    for (double v : info) EXPECT_EQ(v, zqtest::kCanary);
    EXPECT_EQ(rec.nnode, 0);
}

TEST(ShellKernels, NamedEntriesMatchTheTableAdapters) {
    using ShellEntry = decltype(&quad4_strain_stress);
    using ShellPlot = decltype(&quad4_plot_strain_stress);
    struct Named { APIElementType code; ShellEntry entry; ShellPlot plot; } named[] = {
        {Tri3, tri3_strain_stress, nullptr},
        {Tri6, tri6_strain_stress, tri6_plot_strain_stress},
        {Quad4, quad4_strain_stress, quad4_plot_strain_stress},
        {Quad8, quad8_strain_stress, quad8_plot_strain_stress},
    };
    const double B[9] = {1.0, 0.1, 0.2, -0.1, 1.1, 0.3, 0.05, 0.0, 0.9};
    const double F[9] = {1.003, 0.001, 0.0, -0.002, 0.998, 0.0005, 0.0, 0.0007, 1.001};
    const double tr[3] = {0.1, 0.2, 0.3};
    const Cmaterial m = zqtest::orthotropic_material();
    Cpshell prop;
    prop.thickness = 0.2;
    const double O[9] = {0.8, 0.6, 0, -0.6, 0.8, 0, 0, 0, 1};
    std::memcpy(prop.orientation, O, sizeof O);
    for (const Named& c : named) {
        const ElementType& row = element_type(c.code);
        SCOPED_TRACE(row.name);
        const int32_t n = row.nodes;
        const std::vector<double> X = zqtest::distorted_nodes(row, B);
        const std::vector<double> x = zqtest::map_affine(X, F, tr);
        std::vector<double> EI(3 * n), EC(3 * n);
        for (int k = 0; k < 3 * n; ++k) {
            EI[k] = 0.01 * std::sin(0.7 * k);
            EC[k] = 0.02 * std::cos(1.3 * k);
        }
        const KernelRun r = zqtest::run_element(row, prop, m, X, x, kI3, EI, EC);
        std::vector<int32_t> nodes(n);
        for (int32_t k = 0; k < n; ++k) nodes[k] = k;
        std::vector<double> info(r.info.size(), zqtest::kCanary);
        celement_stnsts rec{};
        c.entry(nodes.data(), nodes.data(), nullptr, nullptr, X.data(), EI.data(), kI3, &prop, &m,
                info.data(), 1, nullptr);
        c.entry(nodes.data(), nodes.data(), x.data(), EC.data(), nullptr, nullptr, nullptr, &prop, &m,
                info.data(), 0, &rec);
        EXPECT_EQ(info, r.info);
        EXPECT_EQ(0, std::memcmp(&rec, &r.rec, sizeof rec));

        double Qc[9 * 8], Q0[9 * 8];
        node_rotations_from_rows(n, nodes.data(), EC.data(), Qc);
        node_rotations_from_rows(n, nodes.data(), EI.data(), Q0);
        if (!c.plot) {
            double strain[24] = {}, stress[12] = {};
            tri3_plot_strain_stress(x.data(), X.data(), Qc, Q0, kI3, &prop, &m, true, true, strain, stress);
            const zqtest::PlotRun p = zqtest::plot_element(row, prop, m, X, x, kI3, 1, true, true, EI, EC);
            EXPECT_EQ(0, std::memcmp(strain, p.node_strain, sizeof strain));
            EXPECT_EQ(0, std::memcmp(stress, p.centroid_stress, sizeof stress));
            continue;
        }
        for (int pos : {-2, 0, n - 1}) {
            double ns[24] = {}, nt[12] = {}, cs[24] = {}, ct[12] = {};
            c.plot(x.data(), X.data(), Qc, Q0, kI3, &prop, &m, true, true, pos, ns, nt, cs, ct);
            const zqtest::PlotRun p = zqtest::plot_element(row, prop, m, X, x, kI3, pos, true, true, EI, EC);
            EXPECT_EQ(0, std::memcmp(pos == -2 ? cs : ns, pos == -2 ? p.centroid_strain : p.node_strain, sizeof ns));
            EXPECT_EQ(0, std::memcmp(pos == -2 ? ct : nt, pos == -2 ? p.centroid_stress : p.node_stress, sizeof nt));
        }
    }
}

// A plate in the xy plane: two Quad4 (x in [0,2]), two Tri3 splitting the
// cell x in [2,3], all 0.1 thick; and a Quad4 with a solid property on nodes
// of its own. Every node turned about y by kappa x: pure bending.
TEST(ShellKernels, MixedPlateThroughTheDriverAndThePlot) {
    zqtest::Body b;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 4; ++i) b.add_node(i, j, 0);  // node i + 4j
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) b.add_node(10 + i, j, 0);  // 8-11: the solid-property quad
    const int32_t mat = b.add_material(210000.0, 210000.0 / 2.6, 0.3);
    const int32_t shell = b.add_property<Cpshell>(mat);
    static_cast<Cpshell*>(b.owned_props[shell].get())->thickness = kThickness;
    const int32_t solid = b.solid_property(mat)->index;
    b.add_element(Quad4, {0, 1, 5, 4}, shell);
    b.add_element(Quad4, {1, 2, 6, 5}, shell);
    b.add_element(Tri3, {2, 3, 7}, shell);
    b.add_element(Tri3, {2, 7, 6}, shell);
    b.add_element(Quad4, {8, 9, 11, 10}, solid);
    b.finish();
    const double kappa = 1e-4;
    std::vector<double> x = b.X, e(b.X.size());
    for (int32_t n = 0; n < b.part.nnode; ++n) about_y(kappa * b.X[3 * n], &e[3 * n]);

    const double exx = kappa * kThickness / 2;
    double s[6];
    plane_stress(b.materials[mat], exx, 0, 0, s);
    zqtest::Contour ct(b, 0);
    ASSERT_EQ(ct.info.size(), 2 * 80 + 2 * 42 + 80u);
    ct.initial();
    ct.step(x, e);
    for (int32_t n = 0; n < 8; ++n) {
        SCOPED_TRACE(n);
        EXPECT_NEAR(ct.node_strain[24 * n], exx, 1e-6 * exx);
        EXPECT_NEAR(ct.node_strain[24 * n + 12], -exx, 1e-6 * exx);
        EXPECT_NEAR(ct.node_stress[12 * n], s[0], 1e-6 * s[0]);
        EXPECT_NEAR(ct.node_stress[12 * n + 7], -s[1], 1e-6 * s[0]);
    }
    // The solid-property quad is skipped: record and rows as the caller left them.
    EXPECT_EQ(ct.records[4].nnode, 0);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(ct.elem_strain[24 * 4 + i], 0.0f);

    // XY plots: the rows of the visited elements in order, node by node.
    auto plot = [&](int32_t entity, int32_t id, int32_t layer, const std::vector<int32_t>& elements,
                    double strain[12], double stress[6]) {
        std::vector<double> rc, ri, ec, ei;
        for (int32_t el : elements) {
            const int32_t start = b.part.starts[el];
            for (int32_t k = 0; k < element_type(b.part.types[el]).nodes; ++k) {
                const int32_t v = b.part.conn[start + k];
                rc.insert(rc.end(), &x[3 * v], &x[3 * v + 3]);
                ri.insert(ri.end(), &b.X[3 * v], &b.X[3 * v + 3]);
                ec.insert(ec.end(), &e[3 * v], &e[3 * v + 3]);
                ei.insert(ei.end(), {0.0, 0.0, 0.0});
            }
        }
        plot_strain_stress_nstep_common(&b.part, rc.data(), ec.data(), nullptr, ri.data(), ei.data(),
                                        b.AfI, &b.props, &b.mats, 0, entity, layer, id, strain, stress);
    };
    double strain[12], stress[6];
    for (int32_t el : {0, 2}) {  // a Quad4 (centroid rows) and a Tri3 (its one value set)
        SCOPED_TRACE(el);
        plot(0, b.part.ids_elem[el], 0, {el}, strain, stress);
        EXPECT_NEAR(strain[0], exx, 1e-6 * exx);
        EXPECT_NEAR(stress[0], s[0], 1e-6 * s[0]);
        EXPECT_NEAR(strain[0], ct.elem_strain[24 * el], 1e-6 * exx);  // the contour's centroid
        plot(0, b.part.ids_elem[el], 1, {el}, strain, stress);
        EXPECT_NEAR(strain[0], -exx, 1e-6 * exx);
        EXPECT_NEAR(stress[1], -s[1], 1e-6 * s[0]);
    }
    // Node 2: used by the second Quad4 and both Tri3, in that order.
    plot(1, b.part.ids_node[2], 1, {1, 2, 3}, strain, stress);
    EXPECT_NEAR(strain[0], -exx, 1e-6 * exx);
    EXPECT_NEAR(strain[0], ct.node_strain[24 * 2 + 12], 1e-6 * exx);
    EXPECT_NEAR(stress[0], ct.node_stress[12 * 2 + 6], 1e-6 * s[0]);
}

}  // namespace
