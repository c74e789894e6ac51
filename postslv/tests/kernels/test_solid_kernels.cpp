// Linear solid kernels: uniform strain fields on distorted shapes, rigid
// motions, the nodal extrapolation of each family and orthotropic materials,
// checked against closed-form values.
#include "kernels/solid_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/math_kernel.h"
#include "elements/element_kernels.h"
#include "elements/element_support.h"

namespace {

using namespace zq;

struct Family {
    const char* name;
    int n;
    SolidEntry entry;
    SolidPlot plot;  // null for Tet4
    void (*frame)(const double*, double*, double*);
    std::vector<double> X;  // a distorted element, kernel node order
};

std::vector<Family> families() {
    return {
        {"Tet4", 4, tet4_strain_stress, nullptr, tet_frame,
         {0.1, 0.0, 0.0, 1.3, 0.2, 0.1, 0.2, 1.1, -0.1, 0.3, 0.4, 1.4}},
        {"Pyramid5", 5, pyramid5_strain_stress, pyramid5_plot_strain_stress, quad_frame,
         // base nodes at natural (1,1), (-1,1), (-1,-1), (1,-1), then the apex; skewed
         {1.1, 0.9, 0.05, -0.9, 1.2, 0.0, -1.0, -0.8, -0.1, 1.2, -1.1, 0.0, 0.3, 0.2, 1.6}},
        {"Wedge6", 6, wedge6_strain_stress, wedge6_plot_strain_stress, wedge_frame,
         // skewed: the top triangle is not a translate of the bottom one
         {0.0, 0.0, 0.0, 2.0, 0.3, 0.0, 0.4, 1.5, 0.2,
          0.6, 0.2, 1.3, 2.4, 0.7, 1.1, 0.9, 2.0, 1.4}},
        {"Hex8", 8, hex8_strain_stress, hex8_plot_strain_stress, hex_frame,
         {0.0, 0.0, 0.0, 1.2, 0.1, -0.1, 1.4, 1.1, 0.1, -0.2, 0.9, 0.0,
          0.1, -0.1, 1.0, 1.1, 0.2, 1.3, 1.3, 1.2, 0.9, 0.2, 1.0, 1.1}},
    };
}

Cmaterial steel() {
    Cmaterial m{};
    m.young = 210000.0;
    m.shear = 210000.0 / 2.6;  // E / (2 (1 + nu)): the law is then frame independent
    m.poisson = 0.3;
    m.subtype = kSubtypeIsotropic;
    return m;
}

// x = F X + t.
std::vector<double> map_affine(const std::vector<double>& X, const double F[9], const double t[3]) {
    std::vector<double> x(X.size());
    for (size_t k = 0; k < X.size() / 3; ++k) {
        mat3_mul_av(F, &X[3 * k], &x[3 * k]);
        for (int i = 0; i < 3; ++i) x[3 * k + i] += t[i];
    }
    return x;
}

// Expected global strain of an affine motion in a co-rotational element:
// local gradient H = R^T F R0 - I, strain = sym(H) rotated back with R.
void expected_strain(const Family& f, const std::vector<double>& X, const std::vector<double>& x,
                     const double F[9], double out[6]) {
    double R0[9], R[9], c[3], RtF[9], H[9];
    f.frame(X.data(), R0, c);
    f.frame(x.data(), R, c);
    mat3_mul_atb(R, F, RtF);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += RtF[i + 3 * k] * R0[k + 3 * j];
            H[i + 3 * j] = s - (i == j ? 1.0 : 0.0);
        }
    const double local[6] = {H[0], H[4], H[8], H[3] + H[1], H[7] + H[5], H[6] + H[2]};
    rotate_voigt_tensor(local, R, kStrainKind, out);
}

void isotropic_stress(const Cmaterial& m, const double e[6], double s[6]) {
    const double l = m.young / ((1 - 2 * m.poisson) * (1 + m.poisson));
    const double tr = e[0] + e[1] + e[2];
    for (int i = 0; i < 3; ++i) s[i] = l * ((1 - 2 * m.poisson) * e[i] + m.poisson * tr);
    for (int i = 3; i < 6; ++i) s[i] = m.shear * e[i];
}

struct KernelRun {
    std::vector<double> info;
    celement_stnsts rec;
};

KernelRun run(const Family& f, const Cmaterial& m, const Cpsolid& prop, const std::vector<double>& X,
        const std::vector<double>& x, const double AfI[9]) {
    std::vector<int32_t> nodes(f.n), idx(f.n);
    for (int k = 0; k < f.n; ++k) nodes[k] = idx[k] = k;
    KernelRun r;
    r.info.assign(3 * f.n * 9 + 9, -7.0);
    std::memset(&r.rec, 0, sizeof r.rec);
    f.entry(nodes.data(), idx.data(), nullptr, X.data(), AfI, &prop, &m, r.info.data(), 1, nullptr);
    f.entry(nodes.data(), idx.data(), x.data(), nullptr, nullptr, &prop, &m, r.info.data(), 0, &r.rec);
    return r;
}

const double kI3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

void expect_row(const double* got, const double* want, double tol, const char* what, int k) {
    for (int c = 0; c < 6; ++c) EXPECT_NEAR(got[c], want[c], tol) << what << " " << k << " c" << c;
}

TEST(LinearSolids, UniformStrainOnDistortedShapes) {
    // A general deformation gradient: stretch, shear and some rotation.
    const double F[9] = {1.002, 0.0005, -0.0003, 0.0012, 0.999, 0.0004, 0.0007, -0.0009, 1.0015};
    const double t[3] = {0.3, -0.2, 0.5};
    const Cmaterial m = steel();
    Cpsolid prop;
    for (const Family& f : families()) {
        SCOPED_TRACE(f.name);
        const std::vector<double> x = map_affine(f.X, F, t);
        const KernelRun r = run(f, m, prop, f.X, x, kI3);
        double e[6], s[6];
        expected_strain(f, f.X, x, F, e);
        isotropic_stress(m, e, s);
        // Derivatives enter the strain in single precision: ~1e-7 relative.
        const double tol_e = 2e-6 * 2e-3, tol_s = 210000.0 * tol_e * 3;
        EXPECT_EQ(r.rec.nnode, f.n);
        for (int k = 0; k < f.n; ++k) {
            EXPECT_EQ(r.rec.node[k], k);
            for (int L = 0; L < 2; ++L) {
                expect_row(r.rec.strain_node[k] + 12 * L, e, tol_e, "strain node", k);
                expect_row(r.rec.stress_node[k] + 6 * L, s, tol_s, "stress node", k);
                for (int c = 6; c < 12; ++c) EXPECT_EQ(r.rec.strain_node[k][12 * L + c], 0.0);
            }
        }
        expect_row(r.rec.strain_elem, e, tol_e, "strain centroid", 0);
        expect_row(r.rec.strain_elem + 12, e, tol_e, "strain centroid layer 2", 0);
        expect_row(r.rec.stress_elem, s, tol_s, "stress centroid", 0);
        EXPECT_EQ(r.rec.strain_node[f.n][0], 0.0) << "nodes beyond n untouched";
        // The block holds exactly 3n(P+1) doubles for an isotropic material.
        const int P[] = {1, 5, 2, 8};
        const int fam = f.n == 4 ? 0 : f.n == 5 ? 1 : f.n == 6 ? 2 : 3;
        EXPECT_NE(r.info[3 * f.n * (P[fam] + 1) - 1], -7.0);
        EXPECT_EQ(r.info[3 * f.n * (P[fam] + 1)], -7.0);
    }
}

TEST(LinearSolids, RigidMotionGivesNoStrain) {
    const double angles[3] = {0.7, -1.1, 2.3};
    double Q[9];
    euler313_to_mat3(angles, Q);
    const double t[3] = {5.0, -3.0, 12.0};
    const Cmaterial m = steel();
    Cpsolid prop;
    for (const Family& f : families()) {
        SCOPED_TRACE(f.name);
        const KernelRun r = run(f, m, prop, f.X, map_affine(f.X, Q, t), kI3);
        for (int k = 0; k < f.n; ++k)
            for (int c = 0; c < 6; ++c) {
                EXPECT_NEAR(r.rec.strain_node[k][c], 0.0, 1e-14);
                EXPECT_NEAR(r.rec.stress_node[k][c], 0.0, 1e-8);
            }
        for (int c = 0; c < 6; ++c) EXPECT_NEAR(r.rec.strain_elem[c], 0.0, 1e-14);
    }
}

// A reference right prism / cube / pyramid where the natural and global axes
// coincide, so a displacement field u(x) maps to closed-form strains.
std::vector<double> move(const std::vector<double>& X, double k,
                         void (*u)(const double*, double, double*)) {
    std::vector<double> x = X;
    for (size_t i = 0; i < X.size() / 3; ++i) {
        double d[3];
        u(&X[3 * i], k, d);
        for (int c = 0; c < 3; ++c) x[3 * i + c] += d[c];
    }
    return x;
}

TEST(LinearSolids, NodalStrainsOfEachFamily) {
    const double k = 1e-6;
    const Cmaterial m = steel();
    Cpsolid prop;
    std::vector<Family> fams = families();
    const double tol = 1e-6 * k;

    {   // Hex8, cube [0,1]^3, u_x = k x y z: exx = k y z, trilinear, exact at the corners.
        Family f = fams[3];
        f.X = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
        auto u = [](const double* p, double kk, double* d) {
            d[0] = kk * p[0] * p[1] * p[2];
            d[1] = d[2] = 0;
        };
        const KernelRun r = run(f, m, prop, f.X, move(f.X, k, u), kI3);
        for (int n = 0; n < 8; ++n)
            EXPECT_NEAR(r.rec.strain_node[n][0], k * f.X[3 * n + 1] * f.X[3 * n + 2], tol) << n;
    }
    {   // Wedge6, right prism of height 2, u_x = k x z: exx = k z at the points
        // (z = 1 -+ 1/sqrt(3)), extrapolated linearly to z = 0 and z = 2.
        Family f = fams[2];
        f.X = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 1, 0, 2, 0, 1, 2};
        auto u = [](const double* p, double kk, double* d) {
            d[0] = kk * p[0] * p[2];
            d[1] = d[2] = 0;
        };
        const KernelRun r = run(f, m, prop, f.X, move(f.X, k, u), kI3);
        for (int n = 0; n < 6; ++n) EXPECT_NEAR(r.rec.strain_node[n][0], n < 3 ? 0.0 : 2 * k, tol) << n;
        for (int c = 0; c < 6; ++c) {
            EXPECT_EQ(r.rec.strain_node[0][c], r.rec.strain_node[2][c]);
            EXPECT_EQ(r.rec.strain_node[3][c], r.rec.strain_node[5][c]);
        }
        EXPECT_NEAR(r.rec.strain_elem[0], k, tol);  // mean of the two points: z = 1
    }
    {   // Pyramid5 with base [-1,1]^2 and apex (0,0,1): x = xi, y = eta, z = zeta.
        // u_x = k x y: exx = k y. Node 0 (+1,+1) takes point 2 (+g,+g): k g;
        // node 2 (-1,-1) point 0: -k g; the apex point 4 at y = 0.
        Family f = fams[1];
        f.X = {1, 1, 0, -1, 1, 0, -1, -1, 0, 1, -1, 0, 0, 0, 1};
        auto u = [](const double* p, double kk, double* d) {
            d[0] = kk * p[0] * p[1];
            d[1] = d[2] = 0;
        };
        const KernelRun r = run(f, m, prop, f.X, move(f.X, k, u), kI3);
        const double g = 0.4879500365;
        const double want[5] = {k * g, k * g, -k * g, -k * g, 0.0};
        for (int n = 0; n < 5; ++n) EXPECT_NEAR(r.rec.strain_node[n][0], want[n], tol) << n;
        // gxy = du_x/dy = k x: node 0 from point 2 (x = +g), node 1 from point 3 (x = -g).
        EXPECT_NEAR(r.rec.strain_node[0][3], k * g, tol);
        EXPECT_NEAR(r.rec.strain_node[1][3], -k * g, tol);
    }
}

TEST(LinearSolids, OrthotropicAlongAndAcrossTheFibres) {
    const double E[3] = {150000, 10000, 8000}, G[3] = {5000, 3000, 4000}, nu[3] = {0.3, 0.2, 0.25};
    Cmaterial m{};
    m.subtype = kSubtypeOrthotropic;
    for (int i = 0; i < 3; ++i) {
        m.young_ortho[i] = E[i];
        m.shear_ortho[i] = G[i];
        m.poisson_ortho[i] = nu[i];
    }
    // Material stiffness in its own axes (closed form, symmetric Poisson ratios).
    const double q = (1 - 0.09 - 0.04 - 0.0625 - 2 * 0.3 * 0.2 * 0.25) / (E[0] * E[1] * E[2]);
    const double C11 = (1 - nu[1] * nu[1]) / (E[1] * E[2] * q);
    const double C22 = (1 - nu[2] * nu[2]) / (E[0] * E[2] * q);

    Family f = families()[3];
    f.X = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
    const double a = 1e-4;
    const double F[9] = {1 + a, 0, 0, 0, 1, 0, 0, 0, 1};  // stretch along global x
    const double t[3] = {0, 0, 0};
    const std::vector<double> x = map_affine(f.X, F, t);

    struct Case { const char* name; double orientation[9]; double AfI[9]; double sxx, syy; } cases[] = {
        {"fibres along x", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, C11 * a, 0},
        // Material axis 1 along global y: x is the material's axis 2.
        {"fibres along y", {0, 1, 0, -1, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, C22 * a, 0},
        // The same turn from the body orientation instead of the property.
        {"body turned", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 1, 0, -1, 0, 0, 0, 0, 1}, C22 * a, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Cpsolid prop;
        std::memcpy(prop.orientation, c.orientation, sizeof c.orientation);
        const KernelRun r = run(f, m, prop, f.X, x, c.AfI);
        EXPECT_NEAR(r.rec.stress_elem[0], c.sxx, 1e-6 * std::fabs(c.sxx));
        EXPECT_NEAR(r.rec.stress_node[6][0], c.sxx, 1e-6 * std::fabs(c.sxx));
        EXPECT_NEAR(r.rec.stress_elem[3], 0.0, 1e-9);
        // The block is 9 doubles longer: R0^T A_I O (the cube's frame is the identity).
        double AO[9];
        mat3_mul_atbc(kI3, c.AfI, c.orientation, AO);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(r.info[216 + i], AO[i]);
    }
    // Lateral stress of the stretch along the fibres: C21 a (row 1, column 0).
    Cpsolid prop;
    std::memcpy(prop.orientation, kI3, sizeof kI3);
    const KernelRun r = run(f, m, prop, f.X, x, kI3);
    EXPECT_NEAR(r.rec.stress_elem[1], (nu[2] * nu[1] + nu[0]) / (E[0] * E[2] * q) * a, 1e-6);
}

TEST(LinearSolids, PlotMatchesTheStepOnAParallelepiped) {
    const double F[9] = {1.001, 0.0002, 0.0, 0.0004, 0.9995, 0.0003, -0.0001, 0.0002, 1.0008};
    const double t[3] = {1, 2, 3};
    const Cmaterial m = steel();
    Cpsolid prop;
    for (const Family& f : families()) {
        SCOPED_TRACE(f.name);
        const std::vector<double> x = map_affine(f.X, F, t);
        const KernelRun r = run(f, m, prop, f.X, x, kI3);
        if (!f.plot) {
            double strain[12], stress[6];
            tet4_plot_strain_stress(x.data(), f.X.data(), kI3, &prop, &m, true, true, strain, stress);
            for (int c = 0; c < 6; ++c) {
                EXPECT_EQ(strain[c], r.rec.strain_elem[c]);
                EXPECT_EQ(stress[c], r.rec.stress_elem[c]);
            }
            continue;
        }
        for (int pos = -2; pos < f.n; ++pos) {
            if (pos == -1) continue;
            double ns[12] = {}, nt[6] = {}, cs[12] = {}, ct[6] = {};
            f.plot(x.data(), f.X.data(), kI3, &prop, &m, true, true, pos, ns, nt, cs, ct);
            const double* want_e = pos == -2 ? r.rec.strain_elem : r.rec.strain_node[pos];
            const double* want_s = pos == -2 ? r.rec.stress_elem : r.rec.stress_node[pos];
            const double* got_e = pos == -2 ? cs : ns;
            const double* got_s = pos == -2 ? ct : nt;
            // Equal up to the single-precision derivatives (~1e-7 relative):
            // the plot's centroid uses the centre derivatives, exact for this field too.
            for (int c = 0; c < 6; ++c) {
                EXPECT_NEAR(got_e[c], want_e[c], 1e-6 * std::fabs(want_e[c]) + 1e-15) << pos;
                EXPECT_NEAR(got_s[c], want_s[c], 1e-6 * std::fabs(want_s[c]) + 1e-9) << pos;
            }
        }
    }
}

TEST(LinearSolids, PlotCentroidOfDistortedHexUsesCentreDerivatives) {
    // Under a non-uniform field the contour's centroid (mean of the point
    // derivatives) and the plot's (derivatives at the centre) differ.
    Family f = families()[3];
    std::vector<double> x = f.X;
    for (size_t i = 0; i < x.size() / 3; ++i) x[3 * i] += 1e-4 * f.X[3 * i] * f.X[3 * i + 1] * f.X[3 * i + 2];
    const Cmaterial m = steel();
    Cpsolid prop;
    const KernelRun r = run(f, m, prop, f.X, x, kI3);
    double ns[12] = {}, nt[6] = {}, cs[12] = {}, ct[6] = {};
    hex8_plot_strain_stress(x.data(), f.X.data(), kI3, &prop, &m, true, false, -2, ns, nt, cs, ct);
    EXPECT_GT(std::fabs(cs[0] - r.rec.strain_elem[0]), 1e-9);
    EXPECT_EQ(ct[0], 0.0) << "stress not asked: left as it was";
}

}  // namespace
