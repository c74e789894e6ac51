// Strain and stress driver behind the exported contour passes: information
// block offsets, the parallel element loop over the element table's kernels,
// then the nodal averaging and element-node output of nodal_averaging.h.
#include <omp.h>

#include <limits>
#include <vector>

#include "elements/element_table.h"
#include "recovery/element_access.h"
#include "recovery/nodal_averaging.h"

namespace zq {

namespace {

// Iterations per chunk of the element loop's dynamic schedule. Results do not
// depend on it (every iteration writes only its own rows); one iteration per
// chunk would make the threads contend for the loop counter and share output
// cache lines.
constexpr int kElementChunk = 32;

struct DriverArgs {
    const IPartBase_new* part;
    const double* pRC;
    const double* pEC;
    const double* pRI;
    const double* pEI;
    const double* pAfI;
    const PropertyVector* props;
    const CMaterialInfo* mats;
    float* nodeStrain;
    float* nodeStress;
    float* elemStrain;
    float* elemStress;
    double* info;
    int32_t flag;
    const NodeElementLists* nodeElements;
    int32_t* offsets;
    celement_stnsts* records;
    int32_t avgMode;
};

// The property of a property index and its material; null when either is missing.
const Cmaterial* element_material(const DriverArgs& a, int32_t prop, const Cfeprop** property) {
    *property = element_property(a.props, prop);
    return *property ? property_material(a.mats, *property) : nullptr;
}

// Total information size in 64 bits; fills offsets when given. An element
// whose indexes are out of range gets no block and the offset kSkippedElement,
// so that the element loop of this and every later pass skips it without
// reading them. Returns -1 when the total does not fit the int32 offsets.
int64_t fill_offsets(const DriverArgs& a, int32_t* offsets) {
    int64_t total = 0;
    const int32_t nelem = a.part->nelem;
    for (int32_t e = 0; e < nelem; ++e) {
        const bool valid = element_indexes_valid(a.part, e);
        int32_t size = 0;
        if (valid) {
            const Cfeprop* property;
            const Cmaterial* material = element_material(a, a.part->prop_elem[e], &property);
            element_info_size(a.part->type_elem[e], material, &size);
        }
        if (offsets) offsets[e] = valid ? static_cast<int32_t>(total) : kSkippedElement;
        total += size;
        if (total > std::numeric_limits<int32_t>::max()) return -1;
    }
    return total;
}

// Element e of a row with a kernel and an offset of its own (not skipped).
void run_kernel(const DriverArgs& a, int32_t e, const ElementType& t) {
    ElementNodeInfo el;
    get_element_node_info(a.part, e, &el);
    const Cfeprop* property;
    const Cmaterial* material = element_material(a, el.prop, &property);
    if (!material) return;
    const KernelArgs k{.type = &t, .nodes = el.nodes, .idx_node = a.part->idx_node,
                       .pRC = a.pRC, .pEC = a.pEC, .pRI = a.pRI, .pEI = a.pEI, .pAfI = a.pAfI,
                       .property = property, .material = material,
                       .info = a.info + a.offsets[e], .flag = a.flag,
                       .record = a.flag != 1 ? a.records + e : nullptr};
    t.kernel(k);
}

void strain_stress_element_loop(const DriverArgs& a, int nthreads) {
    const int32_t nelem = a.part->nelem;
#pragma omp parallel for schedule(dynamic, kElementChunk) num_threads(nthreads)
    for (int32_t e = 0; e < nelem; ++e) {
        const ElementType& t = element_type(a.part->type_elem[e]);
        if (t.kernel && a.offsets[e] >= 0) run_kernel(a, e, t);
        if (a.flag == 0) {
            const celement_stnsts& r = a.records[e];
            if (a.elemStrain)
                to_float<kStrainRow>(r.strain_elem, a.elemStrain + kStrainRow * static_cast<int64_t>(e));
            if (a.elemStress)
                to_float<kStressRow>(r.stress_elem, a.elemStress + kStressRow * static_cast<int64_t>(e));
        }
    }
}

void fbody_strain_stress_common(const DriverArgs& a) {
    if (a.part->nelem <= 0) return;
    int nthreads = omp_get_max_threads();
    if (a.flag == 1 || a.offsets[0] == -1) {
        if (fill_offsets(a, a.offsets) < 0) {
            a.offsets[0] = -1;  // refused: nothing is computed, the next call tries again
            return;
        }
        nthreads = 1;
    }
    strain_stress_element_loop(a, nthreads);
    if (a.flag == 1) return;
    if (a.avgMode == 0) {
        average_at_nodes(a.part, a.nodeElements, a.records, a.nodeStrain, a.nodeStress, nthreads);
        return;
    }
    if (a.avgMode == 2) average_per_material(a.part, a.props, a.nodeElements, a.records);
    write_element_node_rows(a.part, a.records, a.nodeStrain, a.nodeStress);
}

}  // namespace

}  // namespace zq

using namespace zq;

void element_init_info_size_common(IPartBase_new* part, PropertyVector* props,
                                   CMaterialInfo* mats, int32_t& size) {
    DriverArgs a{};
    a.part = part;
    a.props = props;
    a.mats = mats;
    const int64_t total = fill_offsets(a, nullptr);
    size = total < 0 ? -1 : static_cast<int32_t>(total);
}

void fbody_strain_stress_initial_new(IPartBase_new* part, double*, double*, double*, double* pRI,
                                     double* pEI, double* pAfI, PropertyVector* props,
                                     CMaterialInfo* mats, float*, double* info, int32_t flag,
                                     NodeElementLists*, int32_t* offsets, celement_stnsts*,
                                     int32_t avgMode, int32_t) {
    DriverArgs a{};
    a.part = part;
    a.pRI = pRI;
    a.pEI = pEI;
    a.pAfI = pAfI;
    a.props = props;
    a.mats = mats;
    a.info = info;
    a.flag = flag;
    a.offsets = offsets;
    a.avgMode = avgMode;
    fbody_strain_stress_common(a);
}

void fbody_strain_stress_nstep_new(IPartBase_new* part, double* pRC, double* pEC, double*,
                                   double*, double*, double*, PropertyVector* props,
                                   CMaterialInfo* mats, float* nodeStrain, float* nodeStress,
                                   float* elemStrain, float* elemStress, double* info,
                                   int32_t flag, NodeElementLists* nodeElements, int32_t* offsets,
                                   celement_stnsts* records, int32_t avgMode, int32_t) {
    DriverArgs a{};
    a.part = part;
    a.pRC = pRC;
    a.pEC = pEC;
    a.props = props;
    a.mats = mats;
    a.nodeStrain = nodeStrain;
    a.nodeStress = nodeStress;
    a.elemStrain = elemStrain;
    a.elemStress = elemStress;
    a.info = info;
    a.flag = flag;
    a.nodeElements = nodeElements;
    a.offsets = offsets;
    a.records = records;
    a.avgMode = avgMode;
    fbody_strain_stress_common(a);
}

void fbody_strain_stress_initial_varnel(IPartBase_new* part, double* pRC, double* pEC,
                                        double* pAfC, double* pRI, double* pEI, double* pAfI,
                                        PropertyVector* props, CMaterialInfo* mats, float* unused,
                                        double* info, int32_t flag,
                                        NodeElementLists* nodeElements) {
    if (part->nelem <= 0) return;
    std::vector<int32_t> offsets(part->nelem, 0);
    offsets[0] = -1;
    fbody_strain_stress_initial_new(part, pRC, pEC, pAfC, pRI, pEI, pAfI, props, mats, unused,
                                    info, flag, nodeElements, offsets.data(), nullptr, 0, 0);
}

void fbody_strain_stress_nstep_varnel(IPartBase_new* part, double* pRC, double* pEC,
                                      double* pAfC, double* pRI, double* pEI, double* pAfI,
                                      PropertyVector* props, CMaterialInfo* mats,
                                      float* nodeStrain, float* nodeStress, float* elemStrain,
                                      float* elemStress, double* info, int32_t flag,
                                      NodeElementLists* nodeElements) {
    if (part->nelem <= 0) return;
    std::vector<int32_t> offsets(part->nelem, 0);
    offsets[0] = -1;
    std::vector<celement_stnsts> records(part->nelem);  // value-initialised: zeros
    fbody_strain_stress_nstep_new(part, pRC, pEC, pAfC, pRI, pEI, pAfI, props, mats, nodeStrain,
                                  nodeStress, elemStrain, elemStress, info, flag, nodeElements,
                                  offsets.data(), records.data(), 0, 0);
}
