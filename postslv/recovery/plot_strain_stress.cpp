// Strain and stress of one node or one element for XY plots: the selected
// elements' plot entries recompute their values from the caller's rows, and
// the node value is the mean over the node's elements.
//
// Row order of pRC, pRI, pEC, pEI: the rows of the first selected element
// (one per element node, kernel order), then those of the next, and so on.
#include <cstdint>

#include "elements/element_support.h"
#include "elements/element_table.h"
#include "recovery/element_access.h"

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
    for (int i = 0; i < kStrainLayer; ++i) strain12[i] = 0.0;
    for (int i = 0; i < kStressLayer; ++i) stress6[i] = 0.0;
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
    int32_t rows[kMaxElementNodes];
    int64_t running = 0;
    int32_t position = 0;
    const int32_t L = layer == 0 ? 0 : 1;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t e = entity == kEntityNode ? list[i] : element;
        if (e < 0 || e >= part->nelem) continue;
        if (!element_indexes_valid(part, e)) {  // as an element without a plot entry
            running += element_node_count(part, e);
            continue;
        }
        ElementNodeInfo el;
        get_element_node_info(part, e, &el);
        const int32_t nn = el.count;
        const ElementType& t = element_type(el.type);
        if (t.nodes >= 0) {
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

        if (!t.plot) continue;
        const Cfeprop* property = element_property(props, el.prop);
        const Cmaterial* material = property ? property_material(mats, property) : nullptr;
        if (!material) continue;
        double node_strain[kStrainRow] = {}, node_stress[kStressRow] = {};
        double cen_strain[kStrainRow] = {}, cen_stress[kStressRow] = {};
        const PlotArgs args{.type = &t, .Xc = Xc, .X0 = X0, .rows = rows, .pEC = pEC,
                            .pEI = pEI, .pAfI = pAfI, .property = property,
                            .material = material, .want_strain = wantStrain,
                            .want_stress = wantStress, .position = position,
                            .node_strain = node_strain, .node_stress = node_stress,
                            .centroid_strain = cen_strain, .centroid_stress = cen_stress};
        if (!t.plot(args)) continue;  // a property of another kind: nothing to add
        const bool centroid = position == kCentroidRows;
        const double* src_strain = (centroid ? cen_strain : node_strain) + kStrainLayer * L;
        const double* src_stress = (centroid ? cen_stress : node_stress) + kStressLayer * L;
        if (wantStrain)
            for (int c = 0; c < kStrainLayer; ++c) strain12[c] += src_strain[c];
        if (wantStress)
            for (int c = 0; c < kStressLayer; ++c) stress6[c] += src_stress[c];
    }

    // A node that no element uses (count 0) gets 0 * (1 / 0), not a number, in
    // the wanted outputs: kept on purpose, callers receive NaN for such a node.
    const double inv = 1.0 / static_cast<double>(count);
    if (wantStrain)
        for (int c = 0; c < kStrainLayer; ++c) strain12[c] *= inv;
    if (wantStress)
        for (int c = 0; c < kStressLayer; ++c) stress6[c] *= inv;
}
