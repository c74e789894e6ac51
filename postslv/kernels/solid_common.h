// Pieces shared by the solid kernels: local coordinates and displacements in
// an element frame, the stress law chosen by the material, and the one-layer
// to two-layer copy of the plot adapters. Rows follow elements/element_support.h.
#pragma once

#include <cstdint>

#include "elements/constitutive.h"
#include "elements/element_table.h"

namespace zq::solid {

inline constexpr int32_t kMeasure = kLinearStrain;

inline bool is_orthotropic(const Cmaterial* m) { return m->subtype == kSubtypeOrthotropic; }

// Y_k = R^T (x_k - c) for n nodes (3 per node).
void local_coords(int32_t n, const double* x, const double R[9], const double c[3], double* Y);
// u_k = R^T (x_k - c) - Y_k: the displacement in the current element frame.
void local_displacements(int32_t n, const double* x, const double R[9], const double c[3],
                         const double* Y, double* u);
// Stresses of the rows a position selects, isotropic, or orthotropic with the
// material orientation in element axes.
void solid_stress(const Cmaterial* m, const double* orientation, int32_t position, int32_t n,
                  const double* node_strain, double* node_stress, const double* cen_strain,
                  double* cen_stress);
// Layer 1 of one strain row (kStrainLayer values) and one stress row
// (kStressLayer values) copied into layer 2, as a solid's record holds them.
void copy_to_second_layer(double* strain_row, double* stress_row);

}  // namespace zq::solid
