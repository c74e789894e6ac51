// Routines shared by the element kernels: gathering node coordinates and
// rotations, element (co-rotational) frames, rotating result rows to global
// axes, clearing spare values, mid-side averaging and packing records.
//
// 3x3 matrices are column-major; a frame holds its unit axes e1, e2, e3 as
// columns (local to global). Components are ordered xx, yy, zz, xy, yz, zx,
// strains with engineering shears.
//
// Result rows: a strain row is 12 doubles (6 components, 6 spare zeros), a
// stress row 6. Solids and beams use one layer per node; shells two layers
// (strain rows of 24, stress rows of 12; layer 1 at z = +thickness/2 first).
// Node rows are contiguous, node after node; centroid rows are apart.
//
// Position argument: kAllRows (-1) = the centroid rows and all node rows;
// kCentroidRows (-2) = the centroid rows only; any other value = one node,
// whose rows the caller has placed at the start of the node-row buffer.
#pragma once

#include <cstdint>

#include "zqpostslv/celement_stnsts.h"

namespace zq {

inline constexpr int32_t kAllRows = -1;
inline constexpr int32_t kCentroidRows = -2;

// Calls fn(k) for the rows a position selects: k = -1 for the centroid rows,
// then k = 0 .. n-1 for kAllRows; for a single node only fn(0), its rows
// being at the start of the node-row buffer.
template <class Fn>
void for_position_rows(int32_t n, int32_t position, Fn&& fn) {
    if (position == kAllRows || position == kCentroidRows) {
        fn(-1);
        if (position == kAllRows)
            for (int32_t k = 0; k < n; ++k) fn(k);
    } else {
        fn(0);
    }
}

// Kind argument of rotate_voigt_tensor. voigt_transform_6x6 (constitutive.h)
// takes kinds of its own with other values: kTransformStress, kTransformStrain.
inline constexpr int32_t kRotateStrain = 1;
inline constexpr int32_t kRotateStress = 2;

// out[3k..3k+2] = row idx_node[nodes[k]] of xyz (3 doubles per row).
void gather_node_coords(int32_t n, const int32_t* nodes, const int32_t* idx_node,
                        const double* xyz, double* out);
// out[9k..9k+8] = euler313_to_mat3 of row idx_node[nodes[k]] of euler, each
// column normalised (a zero column stays zero).
void gather_node_rotations(int32_t n, const int32_t* nodes, const int32_t* idx_node,
                           const double* euler, double* out);
// out[9k..9k+8] = euler313_to_mat3 of row rows[k] of euler, not normalised.
void node_rotations_from_rows(int32_t n, const int32_t* rows, const double* euler, double* out);

// Frames: each writes frame[9] (axes as columns) and centre[3]. A degenerate
// axis stays zero. x holds the element's node coordinates, 3 per node.
// Beam: e1 along p2 - p1, e2 = unit(ref x e1), e3 = unit(e1 x e2).
void line_frame(const double p1[3], const double p2[3], const double ref[3], double frame[9],
                double centre[3]);
// e1 along p2 - p1, e3 normal to the triangle p1 p2 p3 (nodes 0-2 of x).
void triangle_frame(const double* x, double frame[9], double centre[3]);
// Nodes 0-3 of x; e1 along the sum of the normalised diagonals.
void quad_frame(const double* x, double frame[9], double centre[3]);
// Axes of triangle_frame of nodes 0-2; centre = mean of the 4 / 6 nodes.
void tet_frame(const double* x, double frame[9], double centre[3]);
void wedge_frame(const double* x, double frame[9], double centre[3]);
// e1 along the sum of the normalised diagonals of both faces; centre = mean of the 8 nodes.
void hex_frame(const double* x, double frame[9], double centre[3]);

// kind 1 (strain): out = R T R^T with shears halved before and doubled after;
// kind 2 (stress): the same without halving; any other kind leaves out
// unwritten. out may be v.
void rotate_voigt_tensor(const double v[6], const double R[9], int32_t kind, double out[6]);
// In place, kind 1 on the first six values of each selected strain layer
// (rows of 12 per layer; one or two layers per row).
void rotate_strain_rows_to_global(int32_t n, int32_t position, bool one_layer, const double R[9],
                                  double* node_rows, double* centroid_rows);
// In place, kind 2 on each selected stress layer (6 per layer).
void rotate_stress_rows_to_global(int32_t n, int32_t position, bool one_layer, const double R[9],
                                  double* node_rows, double* centroid_rows);

// Spare values 6-11 (and 18-23 for shells) of the centroid row and of all n
// node rows for kAllRows, otherwise of the first node row, set to zero.
void zero_shell_strain_spare(int32_t n, int32_t position, double* node_rows, double* centroid_row);
void zero_solid_strain_spare(int32_t n, int32_t position, double* node_rows, double* centroid_row);

// out[i] = (rows[a][i] + rows[b][i]) * 0.5 for rows of 6.
void average_midside(int32_t a, int32_t b, const double* rows, double out[6]);

// record.nnode = n; node rows 0..n-1 and the centroid copied (shell: two
// layers as given; solid: the one layer into both). record.node is not written.
void pack_shell_record(int32_t n, const double* node_strain, const double* node_stress,
                       const double centroid_strain[kStrainRow],
                       const double centroid_stress[kStressRow], celement_stnsts* record);
void pack_solid_record(int32_t n, const double* node_strain, const double* node_stress,
                       const double centroid_strain[kStrainLayer],
                       const double centroid_stress[kStressLayer], celement_stnsts* record);

}  // namespace zq
