// Local coordinates, local displacements, the stress law of a solid and the
// second-layer copy.
#include "kernels/solid_common.h"

#include "core/math_kernel.h"

namespace zq::solid {

// Moves node positions into an element's own frame and turns the strains found there into
// stresses. Callers first build Y from the initial positions and frame, then pass it to
// local_displacements with the current ones, so a rigid motion that the frame follows leaves no
// displacement. Stresses come next, and the layer copy belongs last, on finished rows.
void local_coords(int32_t n, const double* x, const double R[9], const double c[3], double* Y) {
    for (int32_t k = 0; k < n; ++k) {
        const double d[3] = {x[3 * k] - c[0], x[3 * k + 1] - c[1], x[3 * k + 2] - c[2]};
        mat3_mul_atv(R, d, Y + 3 * k);
    }
}

void local_displacements(int32_t n, const double* x, const double R[9], const double c[3],
                         const double* Y, double* u) {
    // u first holds the current local coordinates and then has Y subtracted in place, so u and Y
    // must not overlap.
    local_coords(n, x, R, c, u);
    for (int32_t i = 0; i < 3 * n; ++i) u[i] -= Y[i];
}

void solid_stress(const Cmaterial* m, const double* orientation, int32_t position, int32_t n,
                  const double* node_strain, double* node_stress, const double* cen_strain,
                  double* cen_stress) {
    // Only the orthotropic law receives orientation, so isotropic callers may pass a pointer to
    // values that were never set.
    if (is_orthotropic(m))
        solid_stress_orthotropic(m, orientation, position, n, node_strain, node_stress,
                                 cen_strain, cen_stress);
    else
        solid_stress_isotropic(m, position, n, node_strain, node_stress, cen_strain, cen_stress);
}

void copy_to_second_layer(double* strain_row, double* stress_row) {
    for (int32_t i = 0; i < kStrainLayer; ++i) strain_row[kStrainLayer + i] = strain_row[i];
    for (int32_t i = 0; i < kStressLayer; ++i) stress_row[kStressLayer + i] = stress_row[i];
}

}  // namespace zq::solid
