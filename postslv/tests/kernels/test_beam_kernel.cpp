// The beam kernel against closed forms: axial stretch, torsion and bending in
// both planes of a beam along x; a twist on top of a rigid motion of a skew
// beam whose nodes start with arbitrary rotations; the material values it
// reads; the named entries against the element table's adapters. The checks
// every row shares (block size, uniform axial strain, rigid motion, plot
// against the step) are in test_kernel_table.cpp.
#include "kernels/beam_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/math_kernel.h"
#include "elements/element_table.h"
#include "kernel_fixture.h"

namespace {

using namespace zq;
using zqtest::KernelRun;

const double kI3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const double kPi = std::acos(-1.0);
const double kL = 2.0, kArea = 0.01;
const double kR = std::sqrt(kArea / kPi);  // fibre distance

Cpbeam beam_property(const double ref[3]) {
    Cpbeam p;
    std::memcpy(p.ref_vector, ref, sizeof p.ref_vector);
    p.area = kArea;
    return p;
}

// 3-1-3 Euler angles (e0, e1, e2) of M = Rz(e2) Rx(e1) Rz(e0), away from e1 = 0.
void euler313_of(const double M[9], double e[3]) {
    auto at = [&](int i, int j) { return M[i + 3 * j]; };
    e[0] = std::atan2(at(2, 0), at(2, 1));
    e[1] = std::acos(at(2, 2));
    e[2] = std::atan2(at(0, 2), -at(1, 2));
}

// Rotation by angle t about the unit axis a (Rodrigues), column-major.
void axis_rotation(const double a[3], double t, double R[9]) {
    const double c = std::cos(t), s = std::sin(t);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const double cross = i == j ? 0.0 : (((j - i + 3) % 3 == 1 ? -1.0 : 1.0) * a[3 - i - j]);
            R[i + 3 * j] = (i == j ? c : 0.0) + (1 - c) * a[i] * a[j] + s * cross;
        }
}

void cross(const double a[3], const double b[3], double c[3]) {
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
}

void unit(double v[3]) {
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i) v[i] /= n;
}

// Both nodes and the centroid hold the same values, layer 2 equals layer 1,
// the spare strain values stay zero; returns the centroid's first layer.
void expect_one_value_set(const celement_stnsts& rec, double strain[6], double stress[6]) {
    EXPECT_EQ(rec.nnode, 2);
    const double* e[3] = {rec.strain_node[0], rec.strain_node[1], rec.strain_elem};
    const double* s[3] = {rec.stress_node[0], rec.stress_node[1], rec.stress_elem};
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 6; ++c) {
            EXPECT_EQ(e[k][c], rec.strain_elem[c]) << k << " " << c;
            EXPECT_EQ(e[k][kStrainLayer + c], rec.strain_elem[c]) << k << " " << c;
            EXPECT_EQ(s[k][c], rec.stress_elem[c]) << k << " " << c;
            EXPECT_EQ(s[k][kStressLayer + c], rec.stress_elem[c]) << k << " " << c;
            EXPECT_EQ(e[k][6 + c], 0.0);
            EXPECT_EQ(e[k][kStrainLayer + 6 + c], 0.0);
        }
    for (int c = 0; c < 6; ++c) {
        strain[c] = rec.strain_elem[c];
        stress[c] = rec.stress_elem[c];
    }
}

TEST(BeamKernel, StretchTorsionAndBendingOfABeamAlongX) {
    // Beam (0,0,0)-(L,0,0), reference vector z: the beam frame is the global
    // frame. Nodal rotations as 3-1-3 angles: (0, t, 0) turns about x, (t, 0,
    // 0) about z, (-pi/2, t, pi/2) about y.
    const Cmaterial m = zqtest::steel();
    const double E = m.young, G = m.shear;
    const double ref[3] = {0, 0, 1};
    const Cpbeam prop = beam_property(ref);
    const std::vector<double> X = {0, 0, 0, kL, 0, 0};
    const double a = 1e-3, t = 0.02, h = kPi / 2;
    struct Case {
        const char* name;
        double x1;             // current x of node 1 (node 0 stays)
        double ec[6];          // current angles of nodes 0 and 1
        double strain[6], stress[6];
    } cases[] = {
        {"stretch (L - L0) / L0", kL * (1 + a), {}, {a, 0, 0, 0, 0, 0}, {E * a, 0, 0, 0, 0, 0}},
        // Node 1 twisted by t about the axis: gzx = r sin(t) / L0.
        {"twist of node 1", kL, {0, 0, 0, 0, t, 0},
         {0, 0, 0, 0, 0, kR * std::sin(t) / kL}, {0, 0, 0, 0, 0, G * kR * std::sin(t) / kL}},
        // Opposite twists -t, +t: the frame follows node 0, F = Rx(-t); node 1
        // is 2t away from it: gam = r sin(2t) / L0 along (e1, e3), e3 = (0,
        // sin t, cos t), so gxy = gam sin t and gzx = gam cos t.
        {"opposite twists", kL, {0, -t, 0, 0, t, 0},
         {0, 0, 0, kR * std::sin(2 * t) / kL * std::sin(t), 0, kR * std::sin(2 * t) / kL * std::cos(t)},
         {0, 0, 0, G * kR * std::sin(2 * t) / kL * std::sin(t), 0,
          G * kR * std::sin(2 * t) / kL * std::cos(t)}},
        // Rotations -t, +t about z: u5 = -sin t, u11 = sin t, so
        // eps = -r ((-4/L)(-sin t) + (-2/L) sin t) = -2 r sin(t) / L0.
        {"bending about z", kL, {-t, 0, 0, t, 0, 0},
         {-2 * kR * std::sin(t) / kL, 0, 0, 0, 0, 0}, {-2 * E * kR * std::sin(t) / kL, 0, 0, 0, 0, 0}},
        // Rotations -t, +t about y: u4 = -sin t, u10 = sin t; the same sign
        // as about z (the two bending terms are taken with the same sign).
        {"bending about y", kL, {-h, -t, h, -h, t, h},
         {-2 * kR * std::sin(t) / kL, 0, 0, 0, 0, 0}, {-2 * E * kR * std::sin(t) / kL, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> x = {0, 0, 0, c.x1, 0, 0};
        const std::vector<double> ec(c.ec, c.ec + 6);
        const KernelRun r = zqtest::run_element(element_type(Line2), prop, m, X, x, kI3, {}, ec);
        double e[6], s[6];
        expect_one_value_set(r.rec, e, s);
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(e[i], c.strain[i], 1e-15) << i;
            EXPECT_NEAR(s[i], c.stress[i], 1e-9) << i;
        }
        // Block: L0, and the relative orientations C0 = C1 = the identity.
        EXPECT_EQ(r.info[0], kL);
        for (int i = 0; i < 9; ++i) {
            EXPECT_EQ(r.info[1 + i], kI3[i]);
            EXPECT_EQ(r.info[10 + i], kI3[i]);
        }
    }
}

TEST(BeamKernel, TwistOnARigidMotionOfASkewBeamWithTurnedNodes) {
    // Initial: a skew beam, nodes turned arbitrarily. Current: the whole beam
    // moved rigidly by (Q, tr), node 1 twisted further by t about the beam
    // axis. The initial rotations cancel through the relative orientations;
    // what remains is the twist: gam = r sin(t) / L0 in the current frame
    // Q F0, F0 = (e1 along the beam, e2 = unit(ref x e1), e3 = e1 x e2).
    const Cmaterial m = zqtest::steel();
    const double ref[3] = {0, 0, 1};
    const Cpbeam prop = beam_property(ref);
    double axis[3] = {1, 2, -0.5};
    unit(axis);
    const double L0 = 2.5, t = 0.03;
    const double X0[3] = {0.3, -0.2, 0.5};
    const std::vector<double> X = {X0[0], X0[1], X0[2], X0[0] + L0 * axis[0],
                                   X0[1] + L0 * axis[1], X0[2] + L0 * axis[2]};
    const double ei[6] = {0.4, 0.9, -0.3, -1.2, 0.5, 2.0};
    const double q_angles[3] = {0.7, -1.1, 2.3}, tr[3] = {5, -3, 12};
    double Q[9], R0[9], R1[9], twist[9], QR0[9], TR1[9], QTR1[9];
    euler313_to_mat3(q_angles, Q);
    euler313_to_mat3(ei, R0);
    euler313_to_mat3(ei + 3, R1);
    axis_rotation(axis, t, twist);
    mat_mul(Q, R0, 3, 3, 3, QR0);
    mat_mul(twist, R1, 3, 3, 3, TR1);
    mat_mul(Q, TR1, 3, 3, 3, QTR1);
    std::vector<double> ec(6);
    euler313_of(QR0, &ec[0]);
    euler313_of(QTR1, &ec[3]);
    std::vector<double> x(6);
    for (int k = 0; k < 2; ++k) {
        mat3_mul_av(Q, &X[3 * k], &x[3 * k]);
        for (int i = 0; i < 3; ++i) x[3 * k + i] += tr[i];
    }
    const std::vector<double> EI(ei, ei + 6);
    const KernelRun r = zqtest::run_element(element_type(Line2), prop, m, X, x, kI3, EI, ec);

    double f2[3], f3[3], e1[3], e3[3];
    cross(ref, axis, f2);
    unit(f2);
    cross(axis, f2, f3);
    mat3_mul_av(Q, axis, e1);
    mat3_mul_av(Q, f3, e3);
    const double gam = kR * std::sin(t) / L0;
    const int I[6] = {0, 1, 2, 0, 1, 2}, J[6] = {0, 1, 2, 1, 2, 0};
    double e[6], s[6];
    expect_one_value_set(r.rec, e, s);
    for (int v = 0; v < 6; ++v) {
        // strain tensor gam/2 (e1 e3^T + e3 e1^T); engineering shears doubled.
        const double sym = e1[I[v]] * e3[J[v]] + e3[I[v]] * e1[J[v]];
        EXPECT_NEAR(e[v], (v < 3 ? 0.5 : 1.0) * gam * sym, 1e-12) << v;
        EXPECT_NEAR(s[v], m.shear * gam * sym, 1e-6) << v;
    }
    EXPECT_NEAR(r.info[0], L0, 1e-15);

    // The plot entry, from the rows' Euler angles, gives the same values.
    const zqtest::PlotRun p =
        zqtest::plot_element(element_type(Line2), prop, m, X, x, kI3, 1, true, true, EI, ec);
    ASSERT_TRUE(p.added);
    for (int L = 0; L < 2; ++L)
        for (int c = 0; c < 6; ++c) {
            EXPECT_NEAR(p.node_strain[kStrainLayer * L + c], e[c], 1e-15) << c;
            EXPECT_NEAR(p.centroid_strain[kStrainLayer * L + c], e[c], 1e-15) << c;
            EXPECT_NEAR(p.node_stress[kStressLayer * L + c], s[c], 1e-9) << c;
            EXPECT_NEAR(p.centroid_stress[kStressLayer * L + c], s[c], 1e-9) << c;
        }
}

TEST(BeamKernel, ReadsYoungAndShearWhateverTheSubtype) {
    // An orthotropic material: the beam still takes young and shear, and its
    // block does not grow.
    Cmaterial m = zqtest::orthotropic_material();
    m.young = 70000;
    m.shear = 26000;
    const double ref[3] = {0, 0, 1};
    const Cpbeam prop = beam_property(ref);
    const std::vector<double> X = {0, 0, 0, kL, 0, 0};
    const double a = 2e-4, t = 0.01;
    const std::vector<double> x = {0, 0, 0, kL * (1 + a), 0, 0};
    const std::vector<double> ec = {0, 0, 0, 0, t, 0};
    const KernelRun r = zqtest::run_element(element_type(Line2), prop, m, X, x, kI3, {}, ec);
    EXPECT_NEAR(r.rec.stress_elem[0], 70000 * a, 1e-9);
    EXPECT_NEAR(r.rec.stress_elem[5], 26000 * kR * std::sin(t) / kL, 1e-9);
    EXPECT_EQ(r.info[kBeamInfoSize], zqtest::kCanary) << "no orientation block";
}

TEST(BeamKernel, NamedEntriesMatchTheAdaptersAndSkipNullArguments) {
    const Cmaterial m = zqtest::steel();
    const double ref[3] = {0.2, -0.1, 1};
    const Cpbeam prop = beam_property(ref);
    const std::vector<double> X = {0.1, 0.2, 0.3, 1.9, 0.7, -0.4};
    const std::vector<double> x = {0.15, 0.18, 0.31, 1.97, 0.74, -0.42};
    const std::vector<double> ei = {0.1, 0.2, 0.3, -0.2, 0.4, 0.1};
    const std::vector<double> ec = {0.11, 0.21, 0.28, -0.18, 0.43, 0.09};
    const KernelRun r = zqtest::run_element(element_type(Line2), prop, m, X, x, kI3, ei, ec);

    const int32_t nodes[2] = {0, 1};
    std::vector<double> info(r.info.size(), zqtest::kCanary);
    celement_stnsts rec{};
    line2_strain_stress(nodes, nodes, nullptr, nullptr, X.data(), ei.data(), &prop, &m,
                        info.data(), 1, nullptr);
    line2_strain_stress(nodes, nodes, x.data(), ec.data(), nullptr, nullptr, &prop, &m,
                        info.data(), 0, &rec);
    EXPECT_EQ(info, r.info);
    EXPECT_EQ(0, std::memcmp(&rec, &r.rec, sizeof rec));

    // The named plot entry takes the rotation matrices as the plot function builds them.
    double Qc[18], Q0[18], strain[6], stress[6];
    for (int k = 0; k < 2; ++k) {
        euler313_to_mat3(&ec[3 * k], Qc + 9 * k);
        euler313_to_mat3(&ei[3 * k], Q0 + 9 * k);
    }
    line2_plot_strain_stress(x.data(), X.data(), Qc, Q0, prop.ref_vector, &prop, &m, strain,
                             stress);
    const zqtest::PlotRun p =
        zqtest::plot_element(element_type(Line2), prop, m, X, x, kI3, 0, true, true, ei, ec);
    EXPECT_EQ(0, std::memcmp(strain, p.node_strain, sizeof strain));
    EXPECT_EQ(0, std::memcmp(stress, p.node_stress, sizeof stress));
    for (int c = 0; c < 6; ++c) {
        EXPECT_NEAR(strain[c], r.rec.strain_elem[c], 1e-15);
        EXPECT_NEAR(stress[c], r.rec.stress_elem[c], 1e-9);
    }

    // A null property or material: nothing read, nothing written.
    std::vector<double> untouched(r.info.size(), zqtest::kCanary);
    celement_stnsts zero{};
    for (int flag : {1, 0}) {
        line2_strain_stress(nodes, nodes, x.data(), ec.data(), X.data(), ei.data(), nullptr, &m,
                            untouched.data(), flag, &zero);
        line2_strain_stress(nodes, nodes, x.data(), ec.data(), X.data(), ei.data(), &prop,
                            nullptr, untouched.data(), flag, &zero);
    }
    for (double v : untouched) EXPECT_EQ(v, zqtest::kCanary);
    EXPECT_EQ(zero.nnode, 0);
    double none[6] = {};
    line2_plot_strain_stress(x.data(), X.data(), Qc, Q0, prop.ref_vector, nullptr, &m, none, none);
    for (double v : none) EXPECT_EQ(v, 0.0);
}

}  // namespace
