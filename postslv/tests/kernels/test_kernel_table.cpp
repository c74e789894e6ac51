// Every row of the element table that has a kernel, through its adapters:
// the block size it writes, uniform strain on a distorted shape, rigid
// motion, and the plot of every position against the step. A family added to
// the table is tested here without new test code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/math_kernel.h"
#include "elements/element_support.h"
#include "elements/element_table.h"
#include "kernel_fixture.h"

namespace zq {
// Test parameters print as their row's name.
void PrintTo(const ElementType* t, std::ostream* os) { *os << t->name; }
}  // namespace zq

namespace {

using zq::ElementType;
using zqtest::KernelRun;

std::vector<const ElementType*> rows_with_kernels() {
    std::vector<const ElementType*> rows;
    for (const ElementType& t : zq::element_types())
        if (t.kernel) rows.push_back(&t);
    return rows;
}

const double kI3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
// A shape map with stretch, shear and some rotation (positive determinant).
const double kShapeMap[9] = {1.1, 0.15, -0.1, 0.2, 0.95, 0.05, 0.1, -0.15, 1.2};

class KernelTable : public testing::TestWithParam<const ElementType*> {
protected:
    const ElementType& t = *GetParam();
    std::vector<double> X = zqtest::distorted_nodes(t, kShapeMap);
};

TEST(KernelTableRows, SomeRowsHaveKernels) { EXPECT_GE(rows_with_kernels().size(), 4u); }

TEST_P(KernelTable, FlagOneWritesExactlyTheRowsBlock) {
    for (const zq::Cmaterial& m : {zqtest::steel(), zqtest::orthotropic_material()}) {
        const bool ortho = m.subtype == zq::kSubtypeOrthotropic;
        SCOPED_TRACE(ortho ? "orthotropic" : "isotropic");
        const auto prop = zqtest::property_for(t);
        const KernelRun r = zqtest::run_element(t, *prop, m, X, X, kI3);
        const int32_t size = t.info_size + (ortho ? t.orthotropic_size : 0);
        for (int32_t i = 0; i < size; ++i) EXPECT_NE(r.info[i], zqtest::kCanary) << i;
        for (size_t i = size; i < r.info.size(); ++i) EXPECT_EQ(r.info[i], zqtest::kCanary) << i;
    }
    // Any other flag does nothing.
    const auto prop = zqtest::property_for(t);
    const zq::Cmaterial m = zqtest::steel();
    std::vector<double> info(t.info_size + 9, zqtest::kCanary);
    celement_stnsts rec{};
    rec.stress_elem[0] = 3.0;
    std::vector<int32_t> nodes(t.nodes);
    for (int32_t k = 0; k < t.nodes; ++k) nodes[k] = k;
    zq::KernelArgs a{.type = &t, .nodes = nodes.data(), .idx_node = nodes.data(),
                     .pRC = X.data(), .pEC = nullptr, .pRI = X.data(), .pEI = nullptr,
                     .pAfI = kI3, .property = prop.get(), .material = &m, .info = info.data(),
                     .flag = 2, .record = &rec};
    t.kernel(a);
    for (double v : info) EXPECT_EQ(v, zqtest::kCanary);
    EXPECT_EQ(rec.stress_elem[0], 3.0);
    EXPECT_EQ(rec.nnode, 0);
}

// A beam stretched uniformly along its axis by a: strain a e1 e1^T (shears
// engineering), stress E a e1 e1^T, at both nodes and the centroid, both layers.
void expect_uniform_axial_strain(const ElementType& t, const std::vector<double>& X) {
    const double a = 1.5e-3, tr[3] = {0.3, -0.2, 0.5};
    const zq::Cmaterial m = zqtest::steel();
    const auto prop = zqtest::property_for(t);
    double c[3], e1[3];
    for (int i = 0; i < 3; ++i) {
        c[i] = (X[i] + X[3 + i]) / 2;
        e1[i] = X[3 + i] - X[i];
    }
    const double len = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
    for (double& v : e1) v /= len;
    std::vector<double> x(6);
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 3; ++i) x[3 * k + i] = c[i] + (1 + a) * (X[3 * k + i] - c[i]) + tr[i];
    const KernelRun r = zqtest::run_element(t, *prop, m, X, x, kI3);
    // Voigt pairs xx yy zz xy yz zx.
    const int I[6] = {0, 1, 2, 0, 1, 2}, J[6] = {0, 1, 2, 1, 2, 0};
    double e[6], s[6];
    for (int v = 0; v < 6; ++v) {
        e[v] = (v < 3 ? 1.0 : 2.0) * a * e1[I[v]] * e1[J[v]];
        s[v] = m.young * a * e1[I[v]] * e1[J[v]];
    }
    EXPECT_EQ(r.rec.nnode, 2);
    const double* strain_rows[3] = {r.rec.strain_node[0], r.rec.strain_node[1], r.rec.strain_elem};
    const double* stress_rows[3] = {r.rec.stress_node[0], r.rec.stress_node[1], r.rec.stress_elem};
    for (int k = 0; k < 3; ++k)
        for (int L = 0; L < 2; ++L) {
            SCOPED_TRACE(std::to_string(k) + " layer " + std::to_string(L));
            for (int v = 0; v < 6; ++v) {
                EXPECT_NEAR(strain_rows[k][zq::kStrainLayer * L + v], e[v], 1e-15) << v;
                EXPECT_NEAR(stress_rows[k][zq::kStressLayer * L + v], s[v], 1e-9) << v;
                EXPECT_EQ(strain_rows[k][zq::kStrainLayer * L + 6 + v], 0.0) << "spare " << v;
            }
        }
    EXPECT_EQ(r.rec.node[0], 0);
    EXPECT_EQ(r.rec.node[1], 1);
}

TEST_P(KernelTable, UniformStrainOnADistortedShape) {
    if (t.property == zq::PropertyKind::Beam) {
        expect_uniform_axial_strain(t, X);
        return;
    }
    const zq::Cmaterial m = zqtest::steel();
    const auto prop = zqtest::property_for(t);
    const double tr[3] = {0.3, -0.2, 0.5};
    double F[9], e[6], s[6];
    std::vector<double> x, EC;
    if (t.property == zq::PropertyKind::Solid) {
        // A general deformation gradient: stretch, shear and some rotation.
        const double G[9] = {1.002, 0.0005, -0.0003, 0.0012, 0.999, 0.0004, 0.0007, -0.0009, 1.0015};
        std::copy(G, G + 9, F);
        x = zqtest::map_affine(X, F, tr);
        zqtest::expected_affine_strain(t.frame, X, x, F, e);
        zqtest::isotropic_stress(m, e, s);
    } else if (t.property == zq::PropertyKind::Shell) {
        // Membrane stretch and shear in the element's (tilted) plane, then a
        // rigid rotation that the nodal rotations follow: no bending.
        const double H[4] = {0.002, 0.0007, -0.0004, -0.001};
        const double angles[3] = {0.4, 0.9, -0.6};
        double Q[9];
        zq::euler313_to_mat3(angles, Q);
        zqtest::membrane_map(t.frame, X, H, Q, F);
        x = zqtest::map_affine(X, F, tr);
        for (int k = 0; k < t.nodes; ++k) EC.insert(EC.end(), angles, angles + 3);
        zqtest::expected_membrane(t.frame, X, x, F, m, e, s);
    } else {
        FAIL() << t.name << ": no uniform-strain case for this property kind in this test yet";
    }
    const KernelRun r = zqtest::run_element(t, *prop, m, X, x, kI3, {}, EC);
    // Solid derivatives enter the strain in single precision: ~1e-7 relative.
    const double tol_e = 2e-6 * 2e-3, tol_s = m.young * tol_e * 3;
    auto expect_row = [&](const double* got, const double* want, double tol, const std::string& what) {
        for (int c = 0; c < 6; ++c) EXPECT_NEAR(got[c], want[c], tol) << what << " c" << c;
    };
    EXPECT_EQ(r.rec.nnode, t.nodes);
    for (int k = 0; k < t.nodes; ++k) {
        EXPECT_EQ(r.rec.node[k], k);
        for (int L = 0; L < 2; ++L) {
            const std::string at = "node " + std::to_string(k) + " layer " + std::to_string(L);
            expect_row(r.rec.strain_node[k] + zq::kStrainLayer * L, e, tol_e, "strain " + at);
            expect_row(r.rec.stress_node[k] + zq::kStressLayer * L, s, tol_s, "stress " + at);
            for (int c = 6; c < 12; ++c) EXPECT_EQ(r.rec.strain_node[k][12 * L + c], 0.0) << at;
        }
    }
    for (int L = 0; L < 2; ++L) {
        expect_row(r.rec.strain_elem + zq::kStrainLayer * L, e, tol_e, "strain centroid");
        expect_row(r.rec.stress_elem + zq::kStressLayer * L, s, tol_s, "stress centroid");
    }
    if (t.nodes < zq::kMaxElementNodes) {
        EXPECT_EQ(r.rec.strain_node[t.nodes][0], 0.0) << "nodes beyond n untouched";
    }
}

TEST_P(KernelTable, RigidMotionGivesNoStrain) {
    const double angles[3] = {0.7, -1.1, 2.3};
    double Q[9];
    zq::euler313_to_mat3(angles, Q);
    const double tr[3] = {5.0, -3.0, 12.0};
    const zq::Cmaterial m = zqtest::steel();
    const auto prop = zqtest::property_for(t);
    // Nodal rotations follow the motion (read by kernels with nodal rotations).
    std::vector<double> EC;
    for (int k = 0; k < t.nodes; ++k) EC.insert(EC.end(), angles, angles + 3);
    const KernelRun r = zqtest::run_element(t, *prop, m, X, zqtest::map_affine(X, Q, tr), kI3, {}, EC);
    for (int k = 0; k < t.nodes; ++k)
        for (int c = 0; c < zq::kStrainRow; ++c) {
            EXPECT_NEAR(r.rec.strain_node[k][c], 0.0, 1e-14) << k << " " << c;
            if (c < zq::kStressRow) {
                EXPECT_NEAR(r.rec.stress_node[k][c], 0.0, 1e-8) << k << " " << c;
            }
        }
    for (int c = 0; c < zq::kStrainRow; ++c) EXPECT_NEAR(r.rec.strain_elem[c], 0.0, 1e-14);
    for (int c = 0; c < zq::kStressRow; ++c) EXPECT_NEAR(r.rec.stress_elem[c], 0.0, 1e-8);
}

TEST_P(KernelTable, PlotOfEveryPositionEqualsTheStep) {
    const double F[9] = {1.001, 0.0002, 0.0, 0.0004, 0.9995, 0.0003, -0.0001, 0.0002, 1.0008};
    const double tr[3] = {1, 2, 3};
    const zq::Cmaterial m = zqtest::steel();
    const auto prop = zqtest::property_for(t);
    const std::vector<double> x = zqtest::map_affine(X, F, tr);
    const KernelRun r = zqtest::run_element(t, *prop, m, X, x, kI3);
    for (int pos = zq::kCentroidRows; pos < t.nodes; ++pos) {
        if (pos == zq::kAllRows) continue;
        SCOPED_TRACE(pos);
        const zqtest::PlotRun p = zqtest::plot_element(t, *prop, m, X, x, kI3, pos);
        ASSERT_TRUE(p.added);
        const bool centroid = pos == zq::kCentroidRows;
        const double* want_e = centroid ? r.rec.strain_elem : r.rec.strain_node[pos];
        const double* want_s = centroid ? r.rec.stress_elem : r.rec.stress_node[pos];
        const double* got_e = centroid ? p.centroid_strain : p.node_strain;
        const double* got_s = centroid ? p.centroid_stress : p.node_stress;
        // Both layers. Equal up to the single-precision derivatives (~1e-7
        // relative): the plot's centroid uses the centre derivatives, the
        // step's the mean of the points', both exact for a uniform field.
        for (int c = 0; c < zq::kStrainRow; ++c)
            EXPECT_NEAR(got_e[c], want_e[c], 1e-6 * std::fabs(want_e[c]) + 1e-15) << c;
        for (int c = 0; c < zq::kStressRow; ++c)
            EXPECT_NEAR(got_s[c], want_s[c], 1e-6 * std::fabs(want_s[c]) + 1e-9) << c;
        if (t.nodal_rule) continue;
        // One value set for the element: the plot repeats the step's arithmetic.
        for (int c = 0; c < zq::kStrainRow; ++c) EXPECT_EQ(got_e[c], want_e[c]) << c;
        for (int c = 0; c < zq::kStressRow; ++c) EXPECT_EQ(got_s[c], want_s[c]) << c;
    }
    // Strain only: the stress rows stay as they were.
    const zqtest::PlotRun p = zqtest::plot_element(t, *prop, m, X, x, kI3, 0, true, false);
    for (double v : p.node_stress) EXPECT_EQ(v, 0.0);
    EXPECT_NE(p.node_strain[0], 0.0);
    // A property of another kind: nothing written, nothing added.
    zq::Cfeprop plain;
    const zqtest::PlotRun none = zqtest::plot_element(t, plain, m, X, x, kI3, 0);
    EXPECT_FALSE(none.added);
    for (double v : none.node_strain) EXPECT_EQ(v, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Rows, KernelTable, testing::ValuesIn(rows_with_kernels()),
                         [](const testing::TestParamInfo<const ElementType*>& info) {
                             return std::string(info.param->name);
                         });

}  // namespace
