// Linear elastic material laws and strain measures of the element kernels:
// point strains of solids and shell layers, isotropic and orthotropic
// stiffness (3D and plane stress), the 6x6 Voigt transformation, stresses of
// result rows, and the fibre strain and stress of a two-node beam.
//
// Matrices are column-major (6x6: entry (i, j) at i + 6j). Components are
// ordered xx, yy, zz, xy, yz, zx; strains carry engineering shears. Result
// rows and the position argument follow element_support.h.
#pragma once

#include <cstdint>

#include "zqpostslv/zq_material.h"

namespace zq {

inline constexpr int32_t kGreenLagrange = 1;
inline constexpr int32_t kLinearStrain = 2;

// Strain at a point of a solid from dN (dN/dx, dN/dy, dN/dz per node) and
// disp (u, v, w per node). The derivatives are rounded to single precision
// first, on purpose: every solid's recovered strain is pinned to that rounding. Measure 2 linear, 1 Green-Lagrange; any other measure leaves out unwritten.
void solid_point_strain(const int32_t* n, const double* dN, const double* disp,
                        const int32_t* measure, double out[6]);
// Strain at height z of a shell point from dN (dN/dx, dN/dy per node) and disp
// (u, v, w, rx, ry, rz per node); the in-plane displacement at z is
// (u + z ry, v - z rx). ezz, gyz and gzx are 0.
void shell_point_strain(const int32_t* n, const double* dN, const double* disp, double z,
                        const int32_t* measure, double out[6]);

void isotropic_stiffness_6x6(double D[36], double E, double G, double nu);
// Orthotropic stiffness in the material axes, transformed by the rotation R
// (material axes to element axes): D = T_stress(R) D_mat T_strain(R^T).
void orthotropic_stiffness_6x6(double D[36], const double E[3], const double G[3],
                               const double nu[3], const double R[9]);
// Kind argument of voigt_transform_6x6: 0 for stresses, any other value for
// strains; not the values of rotate_voigt_tensor's kRotateStrain, kRotateStress.
inline constexpr int32_t kTransformStress = 0;
inline constexpr int32_t kTransformStrain = 1;

// 6x6 transformation of the tensor rotation M T M^T in Voigt form;
// kTransformStress for stresses, any other kind for strains with engineering shears.
void voigt_transform_6x6(const double M[9], double T[36], int32_t kind);
// [sxx, syy, sxy] = D [exx, eyy, gxy]; D is 3x3 column-major.
void plane_stress_isotropic_matrix(double D[9], double E, double G, double nu);
void plane_stress_orthotropic_matrix(double D[9], const double E[3], const double G[3],
                                     const double nu[3], const double R[9]);

// Stresses of the rows a position selects, solids: strain rows of 12, stress rows of 6.
void solid_stress_isotropic(const Cmaterial* material, int32_t position, int32_t n,
                            const double* node_strain, double* node_stress,
                            const double* centroid_strain, double* centroid_stress);
void solid_stress_orthotropic(const Cmaterial* material, const double R[9], int32_t position,
                              int32_t n, const double* node_strain, double* node_stress,
                              const double* centroid_strain, double* centroid_stress);
// Shells, two layers: strain rows of 24, stress rows of 12; szz, syz, szx = 0.
void shell_stress_isotropic(const Cmaterial* material, int32_t position, int32_t n,
                            const double* node_strain, double* node_stress,
                            const double* centroid_strain, double* centroid_stress);
void shell_stress_orthotropic(const Cmaterial* material, const double R[9], int32_t position,
                              int32_t n, const double* node_strain, double* node_stress,
                              const double* centroid_strain, double* centroid_stress);

// Fibre strain and stress of a two-node beam of initial length L at fibre
// distance r, from the local displacements and rotations u (node 1: u0-u5 =
// ux, uy, uz, rx, ry, rz; node 2: u6-u11); results in global components via
// the beam frame R.
void beam_strain_stress(double L, double r, double E, double G, const double u[12],
                        const double R[9], double strain[6], double stress[6]);

}  // namespace zq
