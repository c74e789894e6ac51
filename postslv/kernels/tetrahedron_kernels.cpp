// Kernel of the four-node tetrahedron: constant global derivatives from the
// tetrahedron's own Jacobian, one strain and one stress for the whole element.
#include <algorithm>

#include "core/math_kernel.h"
#include "elements/element_support.h"
#include "elements/shape_functions.h"
#include "kernels/solid_common.h"
#include "kernels/solid_kernels.h"

namespace zq {

namespace {

using namespace solid;

// Frame, local coordinates and the constant global derivatives.
void tet4_geometry(const double* X, double R0[9], double Y[12], double dN[12]) {
    // Each step feeds the next: frame, local coordinates, Jacobian, inverse, derivatives. c0 can
    // be dropped afterwards because Y already has it subtracted, while R0 is returned for the
    // material orientation.
    double c0[3], J[9], K[9];
    tet_frame(X, R0, c0);
    local_coords(4, X, R0, c0, Y);
    tet4_jacobian(J, Y);
    mat3_inverse(J, K);
    tet4_global_derivatives(dN, K);
}

// Strain (12 values, element axes) of a Tet4 from its derivatives and the
// current positions; R receives the current frame.
void tet4_strain(const double* x, const double Y[12], const double dN[12], double R[9],
                 double strain[12]) {
    double c[3], u[12];
    tet_frame(x, R, c);
    local_displacements(4, x, R, c, Y, u);
    // Slots 6 to 11 are cleared because callers copy or rotate the whole twelve-value row, and the
    // array they pass may be uninitialised.
    for (int i = 6; i < 12; ++i) strain[i] = 0.0;
    const int32_t n = 4;
    solid_point_strain(&n, dN, u, &kMeasure, strain);
}

}  // namespace

ZQ_SOLID_ENTRY(tet4_strain_stress) {
    if (!property || !material) return;
    if (flag == 1) {
        double X[12], R0[9];
        gather_node_coords(4, nodes, idx_node, pRI, X);
        tet4_geometry(X, R0, info, info + 12);
        // The block holds 12 coordinates, then 12 derivatives, so the orientation occupies
        // info[24] to info[32] and an orthotropic element needs 33 doubles.
        if (is_orthotropic(material)) mat3_mul_atbc(R0, pAfI, property->orientation, info + 24);
    } else if (flag == 0) {
        double x[12], R[9], strain[12], stress[6];
        gather_node_coords(4, nodes, idx_node, pRC, x);
        tet4_strain(x, info, info + 12, R, strain);
        // The same two arrays serve as node and centroid rows, since the element has a single
        // value set. The strain must still be in element axes here.
        solid_stress(material, info + 24, kCentroidRows, 1, strain, stress, strain, stress);
        // Both rotations work in place, with the same array as input and output. Stress and strain
        // rows take different modes, which must not be swapped.
        rotate_voigt_tensor(stress, R, kRotateStress, stress);
        rotate_voigt_tensor(strain, R, kRotateStrain, strain);
        // The arrays hold four rows of 12 strains and four of 6 stresses. Node 2, for example,
        // gets node_strain[24] to [35] and node_stress[12] to [17], identical to the other nodes.
        double node_strain[48], node_stress[24];
        for (int k = 0; k < 4; ++k) {
            for (int i = 0; i < 12; ++i) node_strain[12 * k + i] = strain[i];
            for (int i = 0; i < 6; ++i) node_stress[6 * k + i] = stress[i];
        }
        pack_solid_record(4, node_strain, node_stress, strain, stress, record);
        for (int k = 0; k < 4; ++k) record->node[k] = nodes[k];
    }
}

void tet4_plot_strain_stress(const double* Xc, const double* X0, const double* pAfI,
                             const Cpsolid* property, const Cmaterial* material, bool wantStrain,
                             bool wantStress, double strain[12], double stress[6]) {
    if (!property || !material) return;
    double R0[9], Y[12], dN[12], R[9];
    // The initial geometry is rebuilt from X0 on each call, so no information block is needed. Y
    // and dN must exist before the strain can be formed.
    tet4_geometry(X0, R0, Y, dN);
    tet4_strain(Xc, Y, dN, R, strain);
    if (wantStress) {
        double orientation[9] = {};
        if (is_orthotropic(material)) mat3_mul_atbc(R0, pAfI, property->orientation, orientation);
        // With wantStress false this is skipped and stress keeps the caller's values, while strain
        // has been written either way.
        solid_stress(material, orientation, kCentroidRows, 1, strain, stress, strain, stress);
        rotate_voigt_tensor(stress, R, kRotateStress, stress);
    }
    if (wantStrain) rotate_voigt_tensor(strain, R, kRotateStrain, strain);
}

void tet4_kernel(const KernelArgs& a) {
    const auto* p = dynamic_cast<const Cpsolid*>(a.property);
    if (!p) return;
    tet4_strain_stress(a.nodes, a.idx_node, a.pRC, a.pRI, a.pAfI, p, a.material, a.info, a.flag,
                       a.record);
}

// One value set: written as the asked node's and as the centroid's, both layers.
bool tet4_plot(const PlotArgs& a) {
    const auto* p = dynamic_cast<const Cpsolid*>(a.property);
    if (!p) return false;
    // The requested position is not consulted, because the strain is constant and each node would
    // receive the same row.
    tet4_plot_strain_stress(a.Xc, a.X0, a.pAfI, p, a.material, a.want_strain, a.want_stress,
                            a.node_strain, a.node_stress);
    // Layer 2 has to be filled before the centroid copies below, which take whole rows and so
    // carry both layers across.
    copy_to_second_layer(a.node_strain, a.node_stress);
    std::copy(a.node_strain, a.node_strain + kStrainRow, a.centroid_strain);
    std::copy(a.node_stress, a.node_stress + kStressRow, a.centroid_stress);
    return true;
}

}  // namespace zq
