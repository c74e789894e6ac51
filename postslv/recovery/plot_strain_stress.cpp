// Strain and stress of one node or one element for XY plots: the selected
// elements' plot entries recompute their values from the caller's rows, and
// the node value is the mean over the node's elements.
//
// Row order of pRC, pRI, pEC, pEI: the rows of the first selected element
// (one per element node, kernel order), then those of the next, and so on.
#include <cstdint>

#include "elements/element_kernels.h"
#include "elements/element_support.h"
#include "elements/element_table.h"
#include "recovery/strain_stress_driver.h"

using namespace zq;

namespace {

constexpr int32_t kEntityElement = 0;
constexpr int32_t kEntityNode = 1;

}  // namespace

void plot_strain_stress_nstep_common(IPartBase_new* part, double* pRC, double* pEC, double*,
                                     double* pRI, double* pEI, double* pAfI, PropertyVector* props,
                                     CMaterialInfo* mats, int32_t which, int32_t entity,
                                     int32_t layer, int32_t id, double* strain12,
                                     double* stress6) {
    for (int i = 0; i < 12; ++i) strain12[i] = 0.0;
    for (int i = 0; i < 6; ++i) stress6[i] = 0.0;
    const bool wantStrain = which == 0 || which == 1;
    const bool wantStress = which == 0 || which == 2;

    int32_t count = 0;
    int32_t node = -1;
    int32_t element = -1;
    zq::vector<int> list;
    if (entity == kEntityNode) {
        node = part->GetNodeFromID(id);
        if (node < 0 || node >= part->nnode) return;  // unknown identifier: outputs stay zero
        count = part->GetNumElementsFromNode(node);
        if (count < 0) count = 0;
        list.resize(count);
        part->GetElementsFromNode(node, list);
        if (list.size < count) count = static_cast<int32_t>(list.size);
    } else if (entity == kEntityElement) {
        element = part->GetElementFromID(id);
        if (element < 0 || element >= part->nelem) return;
        count = 1;
    }

    double Xc[kMaxElementNodes * 3], X0[kMaxElementNodes * 3];
    double Rc[kMaxElementNodes * 9], R0[kMaxElementNodes * 9];
    int32_t rows[kMaxElementNodes];
    int64_t running = 0;
    int32_t position = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t e = entity == kEntityNode ? list[i] : element;
        if (e < 0 || e >= part->nelem) continue;
        ElementNodeInfo el;
        get_element_node_info(part, e, &el);
        const int32_t nn = el.count;
        const ElementKernel& k = element_kernel(el.type);
        const bool has_nodes = element_type_info(el.type).nodes >= 0;
        if (has_nodes) {
            for (int32_t j = 0; j < nn; ++j) {
                const int64_t r = running + j;
                for (int c = 0; c < 3; ++c) {
                    Xc[3 * j + c] = pRC[3 * r + c];
                    X0[3 * j + c] = pRI[3 * r + c];
                }
                rows[j] = static_cast<int32_t>(r);
            }
            if (entity == kEntityElement) {
                position = kCentroidRows;
            } else {
                for (int32_t j = 0; j < nn; ++j)
                    if (el.nodes[j] == node) {
                        position = j;
                        break;
                    }
            }
        }
        running += nn;

        const Cfeprop* property = element_property(props, el.prop);
        const Cmaterial* material = property ? property_material(mats, property) : nullptr;
        if (!material) continue;
        double node_strain[24] = {}, node_stress[12] = {}, cen_strain[24] = {}, cen_stress[12] = {};
        const double* src_strain = nullptr;  // 12 values
        const double* src_stress = nullptr;  // 6 values
        const int32_t L = layer == 0 ? 0 : 1;
        const bool centroid = position == kCentroidRows;
        const PropertyKind kind = element_type_info(el.type).kind;
        if (kind == PropertyKind::Beam || kind == PropertyKind::Shell) {  // nodal rotations
            node_rotations_from_rows(nn, rows, pEC, Rc);
            node_rotations_from_rows(nn, rows, pEI, R0);
        }
        switch (kind) {
        case PropertyKind::Solid: {
            auto* p = dynamic_cast<const Cpsolid*>(property);
            if (!p) break;
            if (k.solid_plot_single) {
                k.solid_plot_single(Xc, X0, pAfI, p, material, wantStrain, wantStress, node_strain,
                                    node_stress);
                src_strain = node_strain;
                src_stress = node_stress;
            } else if (k.solid_plot) {
                k.solid_plot(Xc, X0, pAfI, p, material, wantStrain, wantStress, position,
                             node_strain, node_stress, cen_strain, cen_stress);
                src_strain = centroid ? cen_strain : node_strain;
                src_stress = centroid ? cen_stress : node_stress;
            }
            break;
        }
        case PropertyKind::Shell: {
            auto* p = dynamic_cast<const Cpshell*>(property);
            if (!p) break;
            if (k.shell_plot_single) {
                k.shell_plot_single(Xc, X0, Rc, R0, pAfI, p, material, wantStrain, wantStress,
                                    node_strain, node_stress);
                src_strain = node_strain + 12 * L;
                src_stress = node_stress + 6 * L;
            } else if (k.shell_plot) {
                k.shell_plot(Xc, X0, Rc, R0, pAfI, p, material, wantStrain, wantStress, position,
                             node_strain, node_stress, cen_strain, cen_stress);
                src_strain = (centroid ? cen_strain : node_strain) + 12 * L;
                src_stress = (centroid ? cen_stress : node_stress) + 6 * L;
            }
            break;
        }
        case PropertyKind::Beam: {
            auto* p = dynamic_cast<const Cpbeam*>(property);
            if (!p || !k.beam_plot) break;
            k.beam_plot(Xc, X0, Rc, R0, p->ref_vector, p, material, node_strain, node_stress);
            for (int c = 6; c < 12; ++c) node_strain[c] = 0.0;  // the beam writes six components
            src_strain = node_strain;
            src_stress = node_stress;
            break;
        }
        case PropertyKind::None:
            break;
        }
        if (!src_strain) continue;
        if (wantStrain)
            for (int c = 0; c < 12; ++c) strain12[c] += src_strain[c];
        if (wantStress)
            for (int c = 0; c < 6; ++c) stress6[c] += src_stress[c];
    }

    const double inv = 1.0 / static_cast<double>(count);
    if (wantStrain)
        for (int c = 0; c < 12; ++c) strain12[c] *= inv;
    if (wantStress)
        for (int c = 0; c < 6; ++c) stress6[c] *= inv;
}
