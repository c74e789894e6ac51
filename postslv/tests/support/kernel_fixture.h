// One element run through its row of the element table, as the element loop
// and the plot function run it: the kernel adapter with flag 1 and then 0, the
// plot adapter for one position. Nodes are numbered 0 .. n-1 with the identity
// row map; coordinates are 3 doubles per node in kernel order.
#pragma once

#include <memory>
#include <vector>

#include "elements/element_table.h"

namespace zqtest {

// Steel with G = E / (2 (1 + nu)), so the law does not depend on the frame.
zq::Cmaterial steel();
zq::Cmaterial orthotropic_material();

// A property of the row's kind (identity orientation, 0.1 thick shells,
// beams with their reference vector along z).
std::unique_ptr<zq::Cfeprop> property_for(const zq::ElementType& t);

// Natural node coordinates of the row (a beam: its two ends on the x axis).
std::vector<double> reference_nodes(const zq::ElementType& t);
// x = B xi + x0 plus a deterministic wobble of a few percent of the size, for
// the reference nodes xi of the row (2D families keep z = 0 before B).
std::vector<double> distorted_nodes(const zq::ElementType& t, const double B[9]);
// x = F X + t for every node (F column-major).
std::vector<double> map_affine(const std::vector<double>& X, const double F[9], const double t[3]);

struct KernelRun {
    std::vector<double> info;  // the block, then canaries (kCanary) up to a spare length
    celement_stnsts rec;       // zero-initialised, then filled by the step
};
inline constexpr double kCanary = -7.0;

// Flag 1 from X (Euler angles EI, 3 per node) and flag 0 to x (angles EC).
// Empty angle vectors stand for zeros.
KernelRun run_element(const zq::ElementType& t, const zq::Cfeprop& property,
                      const zq::Cmaterial& material, const std::vector<double>& X,
                      const std::vector<double>& x, const double AfI[9],
                      const std::vector<double>& EI = {}, const std::vector<double>& EC = {});

struct PlotRun {
    bool added;  // the adapter wrote values
    double node_strain[zq::kStrainRow], node_stress[zq::kStressRow];
    double centroid_strain[zq::kStrainRow], centroid_stress[zq::kStressRow];
};
// The plot adapter for one position (node k or zq::kCentroidRows), outputs zeroed first.
PlotRun plot_element(const zq::ElementType& t, const zq::Cfeprop& property,
                     const zq::Cmaterial& material, const std::vector<double>& X,
                     const std::vector<double>& x, const double AfI[9], int32_t position,
                     bool want_strain = true, bool want_stress = true,
                     const std::vector<double>& EI = {}, const std::vector<double>& EC = {});

// Expected global strain of an affine motion x = F X + t of an element whose
// frames come from `frame`: local gradient H = R^T F R0 - I, strain = sym(H)
// rotated back with R (engineering shears).
void expected_affine_strain(zq::FrameFn frame, const std::vector<double>& X,
                            const std::vector<double>& x, const double F[9], double out[6]);
// A membrane motion of a flat shell: F = Q R0 (I + H) R0^T, R0 the element's
// initial frame from `frame`, H the in-plane gradient (column-major 2x2) in
// those axes, Q a rotation; the element's normal turns with Q alone.
void membrane_map(zq::FrameFn frame, const std::vector<double>& X, const double H[4],
                  const double Q[9], double F[9]);
// Expected global strain and plane stress (E, G, nu of the material) of a
// shell in the affine motion x = F X + t with F from membrane_map.
void expected_membrane(zq::FrameFn frame, const std::vector<double>& X,
                       const std::vector<double>& x, const double F[9], const zq::Cmaterial& m,
                       double strain[6], double stress[6]);
// Isotropic stress of a strain with the material's E, G and nu.
void isotropic_stress(const zq::Cmaterial& m, const double e[6], double s[6]);

}  // namespace zqtest
