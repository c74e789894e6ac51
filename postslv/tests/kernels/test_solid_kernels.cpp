// Solid kernels, family by family: the nodal extrapolation of each linear
// family, the own points and mid-side means of the quadratic families,
// orthotropic materials, the plot centroid of a distorted hexahedron, and the
// named entries against the element table's adapters, checked against
// closed-form values. The checks every row shares are in test_kernel_table.cpp.
#include "kernels/solid_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/math_kernel.h"
#include "elements/element_support.h"
#include "elements/element_table.h"
#include "kernel_fixture.h"

namespace {

using namespace zq;
using zqtest::KernelRun;
using SolidEntry = decltype(&hex8_strain_stress);
using SolidPlot = decltype(&hex8_plot_strain_stress);

const double kI3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

KernelRun run(APIElementType code, const Cmaterial& m, const Cpsolid& prop,
              const std::vector<double>& X, const std::vector<double>& x,
              const double AfI[9] = kI3) {
    return zqtest::run_element(element_type(code), prop, m, X, x, AfI);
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

const std::vector<double> kUnitCube = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0,
                                       0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};

TEST(LinearSolids, NodalStrainsOfEachFamily) {
    const double k = 1e-6;
    const Cmaterial m = zqtest::steel();
    Cpsolid prop;
    const double tol = 1e-6 * k;

    {   // Hex8, cube [0,1]^3, u_x = k x y z: exx = k y z, trilinear, exact at the corners.
        const std::vector<double>& X = kUnitCube;
        auto u = [](const double* p, double kk, double* d) {
            d[0] = kk * p[0] * p[1] * p[2];
            d[1] = d[2] = 0;
        };
        const KernelRun r = run(Hex8, m, prop, X, move(X, k, u));
        for (int n = 0; n < 8; ++n)
            EXPECT_NEAR(r.rec.strain_node[n][0], k * X[3 * n + 1] * X[3 * n + 2], tol) << n;
    }
    {   // Wedge6, right prism of height 2, u_x = k x z: exx = k z at the points
        // (z = 1 -+ 1/sqrt(3)), extrapolated linearly to z = 0 and z = 2.
        const std::vector<double> X = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 1, 0, 2, 0, 1, 2};
        auto u = [](const double* p, double kk, double* d) {
            d[0] = kk * p[0] * p[2];
            d[1] = d[2] = 0;
        };
        const KernelRun r = run(Wedge6, m, prop, X, move(X, k, u));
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
        const std::vector<double> X = {1, 1, 0, -1, 1, 0, -1, -1, 0, 1, -1, 0, 0, 0, 1};
        auto u = [](const double* p, double kk, double* d) {
            d[0] = kk * p[0] * p[1];
            d[1] = d[2] = 0;
        };
        const KernelRun r = run(Pyramid5, m, prop, X, move(X, k, u));
        const double g = 0.4879500365;
        const double want[5] = {k * g, k * g, -k * g, -k * g, 0.0};
        for (int n = 0; n < 5; ++n) EXPECT_NEAR(r.rec.strain_node[n][0], want[n], tol) << n;
        // gxy = du_x/dy = k x: node 0 from point 2 (x = +g), node 1 from point 3 (x = -g).
        EXPECT_NEAR(r.rec.strain_node[0][3], k * g, tol);
        EXPECT_NEAR(r.rec.strain_node[1][3], -k * g, tol);
    }
}

TEST(QuadraticSolids, CornersTakeTheirPointsAndMidsidesTheMeanOfTheirEnds) {
    // Elements in natural coordinates (x, y, z = xi, eta, zeta; r, s, t for
    // the wedge). Tet10, Wedge15, Hex20: u_x = k x z, in each family's space:
    // exx = k z, gzx = k x. Pyramid13: u_x = k x y at the nodes, except the
    // apex-edge mid-side nodes, which take the mean of their two ends, so that
    // the field is k x y (exx = k y, gxy = k x). A corner (and the apex) takes
    // the strain at its own sampling point, a mid-side node the mean of its
    // two ends; the contour centroid is the mean of the points, the plot's the
    // strain at the element's centre.
    const double k = 1e-5, g = 1.0 / std::sqrt(3.0);
    const double a = 0.1381966011250105, b = 0.5854101966249685;
    const double pg = 0.4879500365, ph = 0.16548457453, ph4 = 0.69370598373;
    struct Case {
        APIElementType code;
        double points[8][3];  // sampling point of corner k, in corner order
        double centre[3];     // where the plot takes the centroid
        bool xy_field;        // the pyramid's k x y, else k x z
    } cases[] = {
        {Tet10, {{a, a, a}, {b, a, a}, {a, b, a}, {a, a, b}}, {0.25, 0.25, 0.25}, false},
        {Pyramid13, {{-pg, -pg, ph}, {pg, -pg, ph}, {pg, pg, ph}, {-pg, pg, ph}, {0, 0, ph4}},
         {0, 0, 1.0 / 3.0}, true},
        {Wedge15, {{1.0 / 6, 1.0 / 6, -g}, {2.0 / 3, 1.0 / 6, -g}, {1.0 / 6, 2.0 / 3, -g},
                   {1.0 / 6, 1.0 / 6, g}, {2.0 / 3, 1.0 / 6, g}, {1.0 / 6, 2.0 / 3, g}},
         {1.0 / 3, 1.0 / 3, 0}, false},
        {Hex20, {{-g, -g, -g}, {g, -g, -g}, {g, g, -g}, {-g, g, -g},
                 {-g, -g, g}, {g, -g, g}, {g, g, g}, {-g, g, g}}, {0, 0, 0}, false},
    };
    const Cmaterial m = zqtest::steel();
    Cpsolid prop;
    const double tol = 1e-4 * k;
    for (const Case& c : cases) {
        const ElementType& t = element_type(c.code);
        SCOPED_TRACE(t.name);
        const ShapeFamily& f = *t.shape;
        // Strain of the field at a point, element axes = global axes.
        auto field = [&](const double* p, double e[6]) {
            for (int i = 0; i < 6; ++i) e[i] = 0;
            e[0] = k * (c.xy_field ? p[1] : p[2]);
            e[c.xy_field ? 3 : 5] = k * p[0];
        };
        const std::vector<double> X = zqtest::reference_nodes(t);
        std::vector<double> x = X;
        for (int n = 0; n < t.nodes; ++n)
            x[3 * n] += k * X[3 * n] * (c.xy_field ? X[3 * n + 1] : X[3 * n + 2]);
        if (c.xy_field)
            for (int n = 9; n < 13; ++n) {  // apex-edge mid-side nodes: the mean of their ends
                const int e0 = f.corner_of_midside[n - f.corners][0], e1 = 4;
                x[3 * n] = X[3 * n] + 0.5 * ((x[3 * e0] - X[3 * e0]) + (x[3 * e1] - X[3 * e1]));
            }
        const KernelRun r = run(c.code, m, prop, X, x);

        std::vector<double> want(6 * t.nodes);
        for (int n = 0; n < f.corners; ++n) field(c.points[n], &want[6 * n]);
        for (int n = f.corners; n < t.nodes; ++n)
            for (int i = 0; i < 6; ++i)
                want[6 * n + i] = (want[6 * f.corner_of_midside[n - f.corners][0] + i] +
                                   want[6 * f.corner_of_midside[n - f.corners][1] + i]) / 2;
        for (int n = 0; n < t.nodes; ++n) {
            SCOPED_TRACE(n);
            double s[6];
            zqtest::isotropic_stress(m, &want[6 * n], s);
            for (int i = 0; i < 6; ++i) {
                EXPECT_NEAR(r.rec.strain_node[n][i], want[6 * n + i], tol) << i;
                EXPECT_NEAR(r.rec.stress_node[n][i], s[i], m.young * tol * 2) << i;
            }
            // The plot of node n: the record's value of the same step.
            const zqtest::PlotRun p = zqtest::plot_element(t, prop, m, X, x, kI3, n);
            for (int i = 0; i < zq::kStrainRow; ++i)
                EXPECT_NEAR(p.node_strain[i], r.rec.strain_node[n][i],
                            1e-12 * std::fabs(r.rec.strain_node[n][i]) + 1e-22) << i;
        }
        double mean[6] = {}, centre[6];
        for (int p = 0; p < f.points; ++p) {
            double e[6];
            field(c.points[p], e);
            for (int i = 0; i < 6; ++i) mean[i] += e[i] / f.points;
        }
        field(c.centre, centre);
        const zqtest::PlotRun p = zqtest::plot_element(t, prop, m, X, x, kI3, kCentroidRows);
        for (int i = 0; i < 6; ++i) {
            EXPECT_NEAR(r.rec.strain_elem[i], mean[i], tol) << i;
            EXPECT_NEAR(p.centroid_strain[i], centre[i], tol) << i;
        }
    }
}

TEST(LinearSolids, OrthotropicAlongAndAcrossTheFibres) {
    const double E[3] = {150000, 10000, 8000}, nu[3] = {0.3, 0.2, 0.25};
    const Cmaterial m = zqtest::orthotropic_material();
    // Material stiffness in its own axes (closed form, symmetric Poisson ratios).
    const double q = (1 - 0.09 - 0.04 - 0.0625 - 2 * 0.3 * 0.2 * 0.25) / (E[0] * E[1] * E[2]);
    const double C11 = (1 - nu[1] * nu[1]) / (E[1] * E[2] * q);
    const double C22 = (1 - nu[2] * nu[2]) / (E[0] * E[2] * q);

    const std::vector<double>& X = kUnitCube;
    const double a = 1e-4;
    const double F[9] = {1 + a, 0, 0, 0, 1, 0, 0, 0, 1};  // stretch along global x
    const double t[3] = {0, 0, 0};
    const std::vector<double> x = zqtest::map_affine(X, F, t);

    struct Case { const char* name; double orientation[9]; double AfI[9]; double sxx, syy; } cases[] = {
        {"fibres along x", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, C11 * a, 0},
        // Material axis 1 along global y: x is the material's axis 2.
        {"fibres along y", {0, 1, 0, -1, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, C22 * a, 0},
        // The same turn from the body orientation instead of the property.
        {"body turned", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 1, 0, -1, 0, 0, 0, 0, 1}, C22 * a, 0},
    };
    const int32_t block = element_type(Hex8).info_size;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Cpsolid prop;
        std::memcpy(prop.orientation, c.orientation, sizeof c.orientation);
        const KernelRun r = run(Hex8, m, prop, X, x, c.AfI);
        EXPECT_NEAR(r.rec.stress_elem[0], c.sxx, 1e-6 * std::fabs(c.sxx));
        EXPECT_NEAR(r.rec.stress_node[6][0], c.sxx, 1e-6 * std::fabs(c.sxx));
        EXPECT_NEAR(r.rec.stress_elem[3], 0.0, 1e-9);
        // The block is 9 doubles longer: R0^T A_I O (the cube's frame is the identity).
        double AO[9];
        mat3_mul_atbc(kI3, c.AfI, c.orientation, AO);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(r.info[block + i], AO[i]);
    }
    // Lateral stress of the stretch along the fibres: C21 a (row 1, column 0).
    Cpsolid prop;
    std::memcpy(prop.orientation, kI3, sizeof kI3);
    const KernelRun r = run(Hex8, m, prop, X, x);
    EXPECT_NEAR(r.rec.stress_elem[1], (nu[2] * nu[1] + nu[0]) / (E[0] * E[2] * q) * a, 1e-6);
}

TEST(LinearSolids, PlotCentroidOfDistortedHexUsesCentreDerivatives) {
    // Under a non-uniform field the contour's centroid (mean of the point
    // derivatives) and the plot's (derivatives at the centre) differ.
    const std::vector<double> X = {0.0, 0.0, 0.0, 1.2, 0.1, -0.1, 1.4, 1.1, 0.1, -0.2, 0.9, 0.0,
                                   0.1, -0.1, 1.0, 1.1, 0.2, 1.3, 1.3, 1.2, 0.9, 0.2, 1.0, 1.1};
    std::vector<double> x = X;
    for (size_t i = 0; i < x.size() / 3; ++i) x[3 * i] += 1e-4 * X[3 * i] * X[3 * i + 1] * X[3 * i + 2];
    const Cmaterial m = zqtest::steel();
    Cpsolid prop;
    const KernelRun r = run(Hex8, m, prop, X, x);
    double ns[12] = {}, nt[6] = {}, cs[12] = {}, ct[6] = {};
    hex8_plot_strain_stress(x.data(), X.data(), kI3, &prop, &m, true, false, -2, ns, nt, cs, ct);
    EXPECT_GT(std::fabs(cs[0] - r.rec.strain_elem[0]), 1e-9);
    EXPECT_EQ(ct[0], 0.0) << "stress not asked: left as it was";
}

TEST(SolidKernels, NamedEntriesMatchTheTableAdaptersAndSkipANullProperty) {
    // The named entries with their own argument lists compute what the
    // element loop computes through the rows.
    struct Named { APIElementType code; SolidEntry entry; SolidPlot plot; } named[] = {
        {Pyramid5, pyramid5_strain_stress, pyramid5_plot_strain_stress},
        {Wedge6, wedge6_strain_stress, wedge6_plot_strain_stress},
        {Hex8, hex8_strain_stress, hex8_plot_strain_stress},
        {Tet10, tet10_strain_stress, tet10_plot_strain_stress},
        {Pyramid13, pyramid13_strain_stress, pyramid13_plot_strain_stress},
        {Wedge15, wedge15_strain_stress, wedge15_plot_strain_stress},
        {Hex20, hex20_strain_stress, hex20_plot_strain_stress},
        {Tet4, tet4_strain_stress, nullptr},
    };
    const double B[9] = {1.0, 0.1, 0.0, -0.1, 1.1, 0.2, 0.05, 0.0, 0.9};
    const double F[9] = {1.003, 0.001, 0.0, -0.002, 0.998, 0.0005, 0.0, 0.0007, 1.001};
    const double t[3] = {0.1, 0.2, 0.3};
    const Cmaterial m = zqtest::orthotropic_material();
    const double O[9] = {0.8, 0.6, 0, -0.6, 0.8, 0, 0, 0, 1};
    for (const Named& c : named) {
        const ElementType& row = element_type(c.code);
        SCOPED_TRACE(row.name);
        Cpsolid prop;
        std::memcpy(prop.orientation, O, sizeof O);
        const std::vector<double> X = zqtest::distorted_nodes(row, B);
        const std::vector<double> x = zqtest::map_affine(X, F, t);
        const KernelRun r = zqtest::run_element(row, prop, m, X, x, kI3);
        std::vector<int32_t> nodes(row.nodes);
        for (int32_t k = 0; k < row.nodes; ++k) nodes[k] = k;
        std::vector<double> info(r.info.size(), zqtest::kCanary);
        celement_stnsts rec{};
        c.entry(nodes.data(), nodes.data(), nullptr, X.data(), kI3, &prop, &m, info.data(), 1,
                nullptr);
        c.entry(nodes.data(), nodes.data(), x.data(), nullptr, nullptr, &prop, &m, info.data(), 0,
                &rec);
        EXPECT_EQ(info, r.info);
        EXPECT_EQ(0, std::memcmp(&rec, &r.rec, sizeof rec));
        // A null property (the orthotropic material would read its
        // orientation): nothing read, nothing written.
        std::vector<double> untouched(r.info.size(), zqtest::kCanary);
        celement_stnsts zero{};
        c.entry(nodes.data(), nodes.data(), nullptr, X.data(), kI3, nullptr, &m, untouched.data(),
                1, nullptr);
        c.entry(nodes.data(), nodes.data(), x.data(), nullptr, nullptr, nullptr, &m, info.data(), 0,
                &zero);
        for (double v : untouched) EXPECT_EQ(v, zqtest::kCanary);
        EXPECT_EQ(zero.nnode, 0);
        if (!c.plot) {
            double strain[12], stress[6];
            tet4_plot_strain_stress(x.data(), X.data(), kI3, &prop, &m, true, true, strain, stress);
            const zqtest::PlotRun p = zqtest::plot_element(row, prop, m, X, x, kI3, 2);
            EXPECT_EQ(0, std::memcmp(strain, p.node_strain, sizeof strain));
            EXPECT_EQ(0, std::memcmp(stress, p.centroid_stress, sizeof stress));
            continue;
        }
        for (int pos : {-2, 0, row.nodes - 1}) {
            double ns[12] = {}, nt[6] = {}, cs[12] = {}, ct[6] = {};
            c.plot(x.data(), X.data(), kI3, &prop, &m, true, true, pos, ns, nt, cs, ct);
            const zqtest::PlotRun p = zqtest::plot_element(row, prop, m, X, x, kI3, pos);
            EXPECT_EQ(0, std::memcmp(pos == -2 ? cs : ns,
                                     pos == -2 ? p.centroid_strain : p.node_strain, sizeof ns));
            EXPECT_EQ(0, std::memcmp(pos == -2 ? ct : nt,
                                     pos == -2 ? p.centroid_stress : p.node_stress, sizeof nt));
        }
        double ns[12] = {}, nt[6] = {}, cs[12] = {}, ct[6] = {};
        c.plot(x.data(), X.data(), kI3, nullptr, &m, true, true, 0, ns, nt, cs, ct);
        for (double v : ns) EXPECT_EQ(v, 0.0);
        for (double v : nt) EXPECT_EQ(v, 0.0);
    }
}

}  // namespace
