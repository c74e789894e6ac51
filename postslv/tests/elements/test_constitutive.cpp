// Stiffness matrices, point strains, stresses of result rows and the beam
// fibre values, against closed-form results.
#include "elements/constitutive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "elements/element_support.h"

namespace {

using namespace zq;

double at6(const double D[36], int i, int j) { return D[i + 6 * j]; }

TEST(Constitutive, IsotropicStiffness) {
    double D[36];
    isotropic_stiffness_6x6(D, 1.0, 0.5, 0.0);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(at6(D, i, j), i != j ? 0.0 : (i < 3 ? 1.0 : 0.5)) << i << "," << j;
    // E = 210, nu = 0.3: lambda + 2 mu = E (1 - nu) / ((1 + nu)(1 - 2 nu)) = 282.69...
    isotropic_stiffness_6x6(D, 210.0, 80.0, 0.3);
    EXPECT_NEAR(at6(D, 0, 0), 210.0 * 0.7 / (1.3 * 0.4), 1e-12);
    EXPECT_NEAR(at6(D, 1, 0), 210.0 * 0.3 / (1.3 * 0.4), 1e-12);
    EXPECT_EQ(at6(D, 4, 4), 80.0);  // the stored G, not E / (2 (1 + nu))
}

TEST(Constitutive, PlaneStressIsotropic) {
    double D[9];
    plane_stress_isotropic_matrix(D, 100.0, 7.0, 0.25);
    EXPECT_NEAR(D[0], 100.0 / (1 - 0.0625), 1e-12);
    EXPECT_NEAR(D[3], 25.0 / (1 - 0.0625), 1e-12);
    EXPECT_EQ(D[8], 7.0);
    EXPECT_EQ(D[2], 0.0);
}

TEST(Constitutive, VoigtTransformOfIdentityIsIdentity) {
    const double I3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int kind : {kTransformStress, kTransformStrain}) {
        double T[36];
        voigt_transform_6x6(I3, T, kind);
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j) EXPECT_EQ(at6(T, i, j), i == j ? 1.0 : 0.0);
    }
}

TEST(Constitutive, VoigtTransformMatchesTensorRotation) {
    // Strain and stress transforms agree with R T R^T on a full tensor.
    const double c = std::cos(0.7), s = std::sin(0.7);
    const double R[9] = {c, s, 0, -s * 0.6, c * 0.6, 0.8, s * 0.8, -c * 0.8, 0.6};
    const double v[6] = {0.3, -0.2, 0.5, 0.4, -0.1, 0.25};
    for (int kind : {kTransformStress, kTransformStrain}) {
        double T[36], out[6], ref[6];
        voigt_transform_6x6(R, T, kind);
        for (int i = 0; i < 6; ++i) {
            out[i] = 0;
            for (int j = 0; j < 6; ++j) out[i] += at6(T, i, j) * v[j];
        }
        rotate_voigt_tensor(v, R, kind == kTransformStress ? kRotateStress : kRotateStrain, ref);
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(out[i], ref[i], 1e-15) << kind << " " << i;
    }
}

TEST(Constitutive, OrthotropicEqualModuliIsIsotropic) {
    const double E[3] = {70, 70, 70}, G[3] = {26, 26, 26}, nu[3] = {0.33, 0.33, 0.33};
    const double I3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double Do[36], Di[36];
    orthotropic_stiffness_6x6(Do, E, G, nu, I3);
    isotropic_stiffness_6x6(Di, 70, 26, 0.33);
    for (int i = 0; i < 36; ++i) EXPECT_NEAR(Do[i], Di[i], 1e-11) << i;
}

TEST(Constitutive, OrthotropicAlongAndAcrossItsAxes) {
    const double E[3] = {150, 10, 8}, G[3] = {5, 3, 4}, nu[3] = {0.3, 0.2, 0.25};
    const double I3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Material axis 1 along element y, axis 2 along -x, axis 3 along z.
    const double Rz90[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    double Dm[36], De[36];
    orthotropic_stiffness_6x6(Dm, E, G, nu, I3);
    orthotropic_stiffness_6x6(De, E, G, nu, Rz90);
    // A stretch along the element's x is a stretch across the fibres.
    EXPECT_NEAR(at6(De, 0, 0), at6(Dm, 1, 1), 1e-10);
    EXPECT_NEAR(at6(De, 1, 1), at6(Dm, 0, 0), 1e-10);
    EXPECT_NEAR(at6(De, 2, 2), at6(Dm, 2, 2), 1e-10);
    EXPECT_NEAR(at6(De, 3, 3), G[0], 1e-12);
    EXPECT_NEAR(at6(De, 4, 4), G[2], 1e-12);  // element yz is material zx
    EXPECT_NEAR(at6(De, 5, 5), G[1], 1e-12);
    // Closed form of the material matrix along axis 1 (symmetric Poisson ratios).
    const double q = (1 - 0.09 - 0.04 - 0.0625 - 2 * 0.3 * 0.2 * 0.25) / (150.0 * 10 * 8);
    EXPECT_NEAR(at6(Dm, 0, 0), (1 - 0.04) / (10.0 * 8 * q), 1e-9);
    EXPECT_NEAR(at6(Dm, 1, 0), (0.25 * 0.2 + 0.3) / (150.0 * 8 * q), 1e-9);
}

TEST(Constitutive, PlaneStressOrthotropicRotated) {
    const double E[3] = {100, 20, 20}, G[3] = {9, 9, 9}, nu[3] = {0.25, 0.25, 0.25};
    const double I3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double Rz90[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    double D0[9], D[9];
    plane_stress_orthotropic_matrix(D0, E, G, nu, I3);
    const double k = 1 - 0.0625;
    EXPECT_NEAR(D0[0], 100 / k, 1e-12);
    EXPECT_NEAR(D0[4], 20 / k, 1e-12);
    EXPECT_NEAR(D0[1], 0.25 * 20 / k, 1e-12);  // row 1, column 0
    EXPECT_EQ(D0[8], 9.0);
    plane_stress_orthotropic_matrix(D, E, G, nu, Rz90);
    EXPECT_NEAR(D[0], 20 / k, 1e-12);
    EXPECT_NEAR(D[4], 100 / k, 1e-12);
    EXPECT_NEAR(D[8], 9.0, 1e-12);
}

TEST(Constitutive, SolidPointStrain) {
    // One derivative of 0.1 with a unit displacement: the single-precision 0.1.
    const int32_t one = 1, linear = kLinearStrain, green = kGreenLagrange, other = 3;
    const double dN1[3] = {0.1, 0, 0}, u1[3] = {1, 0, 0};
    double e[6];
    solid_point_strain(&one, dN1, u1, &linear, e);
    EXPECT_EQ(e[0], static_cast<double>(0.1f));
    EXPECT_NEAR(e[0], 0.100000001490116, 1e-15);

    // Two "nodes" whose derivatives sum to a gradient: u = (a x, 0, b x) gives
    // exx = a, gzx = b (linear) and exx = a + (a^2 + b^2)/2 (Green-Lagrange).
    const int32_t two = 2;
    const double dN[6] = {-0.5, 0, 0, 0.5, 0, 0};  // nodes at x = -1 and x = +1
    const double a = 0.25, b = 0.125;              // exact in single precision
    const double u[6] = {-a, 0, -b, a, 0, b};
    solid_point_strain(&two, dN, u, &linear, e);
    const double lin[6] = {a, 0, 0, 0, 0, b};
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(e[i], lin[i]);
    solid_point_strain(&two, dN, u, &green, e);
    EXPECT_DOUBLE_EQ(e[0], a + (a * a + b * b) / 2);
    EXPECT_DOUBLE_EQ(e[5], b);
    EXPECT_EQ(e[1], 0.0);
    double keep[6] = {7, 7, 7, 7, 7, 7};
    solid_point_strain(&two, dN, u, &other, keep);
    EXPECT_EQ(keep[0], 7.0);
}

TEST(Constitutive, ShellPointStrain) {
    const int32_t two = 2, linear = kLinearStrain;
    const double dN[4] = {-0.5, 0, 0.5, 0};
    // Membrane stretch only: the same strain at z and -z.
    const double membrane[12] = {-0.1, 0, 0, 0, 0, 0, 0.1, 0, 0, 0, 0, 0};
    double top[6], bottom[6];
    shell_point_strain(&two, dN, membrane, 0.5, &linear, top);
    shell_point_strain(&two, dN, membrane, -0.5, &linear, bottom);
    EXPECT_DOUBLE_EQ(top[0], 0.1);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(top[i], bottom[i]);
    // Bending: ry = +-kappa at the two nodes gives exx = z * kappa.
    const double kappa = 0.02;
    const double bend[12] = {0, 0, 0, 0, -kappa, 0, 0, 0, 0, 0, kappa, 0};
    shell_point_strain(&two, dN, bend, 0.5, &linear, top);
    shell_point_strain(&two, dN, bend, -0.5, &linear, bottom);
    EXPECT_DOUBLE_EQ(top[0], 0.5 * kappa);
    EXPECT_DOUBLE_EQ(bottom[0], -0.5 * kappa);
    EXPECT_EQ(top[2], 0.0);
}

TEST(Constitutive, StressRowsByPosition) {
    Cmaterial m{};
    m.young = 1.0;
    m.shear = 0.5;
    m.poisson = 0.0;
    // Node k strain row has exx = k + 1; the centroid exx = 10.
    double strain[3 * 12] = {}, stress[3 * 6], cstrain[12] = {}, cstress[6];
    for (int k = 0; k < 3; ++k) strain[12 * k] = k + 1;
    cstrain[0] = 10;
    auto reset = [&] {
        for (double& v : stress) v = -1;
        for (double& v : cstress) v = -1;
    };
    reset();
    solid_stress_isotropic(&m, kAllRows, 3, strain, stress, cstrain, cstress);
    EXPECT_EQ(cstress[0], 10.0);
    EXPECT_EQ(stress[12], 3.0);
    reset();
    solid_stress_isotropic(&m, kCentroidRows, 3, strain, stress, cstrain, cstress);
    EXPECT_EQ(cstress[0], 10.0);
    EXPECT_EQ(stress[0], -1.0);
    reset();
    solid_stress_isotropic(&m, 2, 3, strain, stress, cstrain, cstress);
    EXPECT_EQ(stress[0], 1.0);  // the first row, whatever node it holds
    EXPECT_EQ(stress[6], -1.0);
    EXPECT_EQ(cstress[0], -1.0);
}

TEST(Constitutive, ZeroStrainSkipsInfiniteStiffnessInSolidsOnly) {
    Cmaterial m{};
    m.young = 1.0;
    m.shear = std::numeric_limits<double>::infinity();
    m.poisson = 0.0;
    double strain[12] = {0.5}, stress[6], cs[12] = {}, cst[6];
    solid_stress_isotropic(&m, 0, 1, strain, stress, cs, cst);
    for (double v : stress) EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(stress[0], 0.5);

    double sstrain[24] = {0.5}, sstress[12], scs[24] = {}, scst[12];
    shell_stress_isotropic(&m, 0, 1, sstrain, sstress, scs, scst);
    EXPECT_TRUE(std::isnan(sstress[3])) << "0 * infinity: shells form every product";
    EXPECT_EQ(sstress[2], 0.0);
    EXPECT_EQ(sstress[6 + 0], 0.0);  // layer 2 has no strain
}

TEST(Constitutive, BeamAxialAndTorsion) {
    const double L = 2.0, r = 0.1, E = 200.0, G = 80.0;
    const double I3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double u[12] = {};
    u[6] = L * 0.001;
    double strain[6], stress[6];
    beam_strain_stress(L, r, E, G, u, I3, strain, stress);
    EXPECT_NEAR(strain[0], 0.001, 1e-18);
    EXPECT_NEAR(stress[0], E * 0.001, 1e-15);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(strain[i], 0.0);

    // Beam along global y: the axial strain shows as eyy; a twist gives the
    // zx shear r (rx2 - rx1) / L, rotated to the global yz/xy pair.
    const double Rz90[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    double t[12] = {};
    t[9] = 0.04;
    beam_strain_stress(L, r, E, G, t, Rz90, strain, stress);
    EXPECT_NEAR(strain[4], r * 0.04 / L, 1e-17);  // local zx becomes global yz
    EXPECT_NEAR(stress[4], G * r * 0.04 / L, 1e-15);
    EXPECT_NEAR(strain[0], 0.0, 1e-18);

    // Bending: u7 = uy of node 2 gives -r 6/L^2 uy.
    double w[12] = {};
    w[7] = 0.01;
    beam_strain_stress(L, r, E, G, w, I3, strain, stress);
    EXPECT_NEAR(strain[0], -r * 6 / (L * L) * 0.01, 1e-17);
}

}  // namespace
