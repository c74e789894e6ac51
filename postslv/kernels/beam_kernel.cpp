// Kernel of the two-node beam: the initial length and relative orientations
// of the information block, the local vector of a step, and the one fibre
// strain and stress written to both nodes and the centroid. The contour entry
// and the plot entry build the block and the local vector with the same two
// routines.
#include "kernels/beam_kernel.h"

#include <cmath>

#include "core/math_kernel.h"
#include "elements/constitutive.h"
#include "elements/element_support.h"
#include "elements/element_table.h"
#include "zqpostslv/zq_constants.h"

namespace zq {

namespace {

// Block layout (beam_kernel.h).
constexpr int32_t kLength = 0;
constexpr int32_t kC0 = 1;
constexpr int32_t kC1 = 10;
static_assert(info_block_size(PropertyKind::Beam, 2, 0) == kBeamInfoSize,
              "the beam row's block is the one this kernel writes");

// Small angles of a near-identity rotation M: its skew entries (M(2,1),
// -M(2,0), M(1,0)), column-major.
void rotation_vector(const double M[9], double v[3]) {
    v[0] = M[5];
    v[1] = -M[2];
    v[2] = M[1];
}

// The block from the initial positions X (2 x 3), the initial nodal rotation
// matrices R (2 x 9) and the reference vector.
void beam_initial_block(const double X[6], const double R[18], const double ref[3],
                        double block[kBeamInfoSize]) {
    double F0[9], c0[3], axis[3];
    line_frame(X, X + 3, ref, F0, c0);
    for (int i = 0; i < 3; ++i) axis[i] = X[3 + i] - X[i];
    int32_t zero;
    vec3_normalize_length(axis, &block[kLength], &zero);
    mat3_mul_atb(R, F0, block + kC0);
    mat3_mul_atb(R + 9, F0, block + kC1);
}

// The current frame F and the local vector d from the current positions x
// (2 x 3), the current nodal rotation matrices Rc (2 x 9) and the block.
void beam_local_vector(const double x[6], const double Rc[18], const double block[kBeamInfoSize],
                       double F[9], double d[12]) {
    const double L0 = block[kLength];
    const double* C0 = block + kC0;
    const double* C1 = block + kC1;
    // The initial frame's third axis, carried along by node 0's rotation.
    double ref[3], c[3];
    mat3_mul_av(Rc, C0 + 6, ref);
    line_frame(x, x + 3, ref, F, c);
    double r0[3], r1[3];
    for (int i = 0; i < 3; ++i) {
        r0[i] = x[i] - c[i];
        r1[i] = x[3 + i] - c[i];
    }
    mat3_mul_atv(F, r0, d);
    mat3_mul_atv(F, r1, d + 6);
    // The axial components become the nodes' displacements from their initial places.
    d[0] += L0 * 0.5;
    d[6] -= L0 * 0.5;
    double M0[9], M1[9];
    mat3_mul_atbc(F, Rc, C0, M0);
    mat3_mul_atbc(F, Rc + 9, C1, M1);
    rotation_vector(M0, d + 3);
    rotation_vector(M1, d + 9);
}

// The radius of the circle with the section's area: the fibre distance.
double fibre_radius(const Cpbeam* property) { return std::sqrt(property->area / PI); }

// Both nodes and the centroid, both layers; spare strain values untouched.
void fill_record(const int32_t nodes[2], const double strain[6], const double stress[6],
                 celement_stnsts* record) {
    auto put = [&](double* e, double* s) {
        for (int c = 0; c < 6; ++c) {
            e[c] = e[kStrainLayer + c] = strain[c];
            s[c] = s[kStressLayer + c] = stress[c];
        }
    };
    record->nnode = 2;
    record->node[0] = nodes[0];
    record->node[1] = nodes[1];
    put(record->strain_node[0], record->stress_node[0]);
    put(record->strain_node[1], record->stress_node[1]);
    put(record->strain_elem, record->stress_elem);
}

// F0, L0, C0, C1 from X0, Q0 and the reference vector, then the current frame
// F and the local vector d from Xc and Qc, as the contour entry builds them.
void line2_plot_geometry(const double* Xc, const double* X0, const double* Qc, const double* Q0,
                         const double ref[3], double* L0, double F[9], double d[12]) {
    double block[kBeamInfoSize];
    beam_initial_block(X0, Q0, ref, block);
    *L0 = block[kLength];
    beam_local_vector(Xc, Qc, block, F, d);
}

// One value set into a strain row (24: both layers, spare values zero) and a
// stress row (12: both layers).
void write_rows(const double strain[6], const double stress[6], bool want_strain,
                bool want_stress, double* strain_row, double* stress_row) {
    if (want_strain)
        for (int L = 0; L < 2; ++L)
            for (int c = 0; c < kStrainLayer; ++c)
                strain_row[kStrainLayer * L + c] = c < 6 ? strain[c] : 0.0;
    if (want_stress)
        for (int L = 0; L < 2; ++L)
            for (int c = 0; c < kStressLayer; ++c) stress_row[kStressLayer * L + c] = stress[c];
}

}  // namespace

void line2_strain_stress(const int32_t nodes[2], const int32_t idx_node[], const double* pRC,
                         const double* pEC, const double* pRI, const double* pEI,
                         const Cpbeam* property, const Cmaterial* material, double* info,
                         int32_t flag, celement_stnsts* record) {
    if (!property || !material) return;
    if (flag == 1) {
        double X[6], R[18];
        gather_node_coords(2, nodes, idx_node, pRI, X);
        gather_node_rotations(2, nodes, idx_node, pEI, R);
        beam_initial_block(X, R, property->ref_vector, info);
    } else if (flag == 0) {
        double x[6], R[18], F[9], d[12], strain[6], stress[6];
        gather_node_coords(2, nodes, idx_node, pRC, x);
        gather_node_rotations(2, nodes, idx_node, pEC, R);
        const double r = fibre_radius(property);
        beam_local_vector(x, R, info, F, d);
        beam_strain_stress(info[kLength], r, material->young, material->shear, d, F, strain,
                           stress);
        fill_record(nodes, strain, stress, record);
    }
}

void line2_plot_strain_stress(const double* Xc, const double* X0, const double* Qc,
                              const double* Q0, const double* ref_vector, const Cpbeam* property,
                              const Cmaterial* material, double strain[6], double stress[6]) {
    if (!property || !material) return;
    const double r = fibre_radius(property);
    double L0, F[9], d[12];
    line2_plot_geometry(Xc, X0, Qc, Q0, ref_vector, &L0, F, d);
    beam_strain_stress(L0, r, material->young, material->shear, d, F, strain, stress);
}

void line2_kernel(const KernelArgs& a) {
    const auto* p = dynamic_cast<const Cpbeam*>(a.property);
    if (!p) return;
    line2_strain_stress(a.nodes, a.idx_node, a.pRC, a.pEC, a.pRI, a.pEI, p, a.material, a.info,
                        a.flag, a.record);
}

// One value set: written as the asked node's and as the centroid's, both layers.
bool line2_plot(const PlotArgs& a) {
    const auto* p = dynamic_cast<const Cpbeam*>(a.property);
    if (!p || !a.material) return false;
    double Qc[18], Q0[18], strain[6], stress[6];
    node_rotations_from_rows(2, a.rows, a.pEC, Qc);
    node_rotations_from_rows(2, a.rows, a.pEI, Q0);
    line2_plot_strain_stress(a.Xc, a.X0, Qc, Q0, p->ref_vector, p, a.material, strain, stress);
    write_rows(strain, stress, a.want_strain, a.want_stress, a.node_strain, a.node_stress);
    write_rows(strain, stress, a.want_strain, a.want_stress, a.centroid_strain,
               a.centroid_stress);
    return true;
}

}  // namespace zq
