// Strain and stress driver: information block offsets, the parallel element
// loop over the kernels, nodal averaging (plain or per material group) and the
// element-node output, behind the exported contour passes.
#include "recovery/strain_stress_driver.h"

#include <omp.h>

#include <algorithm>
#include <limits>
#include <tuple>
#include <vector>

#include "elements/element_kernels.h"
#include "elements/element_table.h"

namespace zq {

namespace {

// Iterations per chunk of the dynamic schedules. Results do not depend on it
// (every iteration writes only its own rows); one iteration per chunk would
// make the threads contend for the loop counter and share output cache lines.
constexpr int kElementChunk = 32;
constexpr int kNodeChunk = 128;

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

// Hex20: host positions 12-15 (vertical edges) and 16-19 (top edges) swap.
// Wedge15: host positions 9-11 (top edges) and 12-14 (vertical edges) swap.
constexpr int32_t kHex20Order[20] = {0, 1, 2,  3,  4,  5,  6,  7,  8,  9,
                                     10, 11, 16, 17, 18, 19, 12, 13, 14, 15};
constexpr int32_t kWedge15Order[15] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 9, 10, 11};

// The property of a property index and its material; null when either is missing.
const Cmaterial* element_material(const DriverArgs& a, int32_t prop, const Cfeprop** property) {
    *property = element_property(a.props, prop);
    return *property ? property_material(a.mats, *property) : nullptr;
}

// Total information size in 64 bits; fills offsets when given. Returns -1
// when the total does not fit the int32 offsets.
int64_t fill_offsets(const DriverArgs& a, int32_t* offsets) {
    int64_t total = 0;
    const int32_t nelem = a.part->nelem;
    for (int32_t e = 0; e < nelem; ++e) {
        const Cfeprop* property;
        const Cmaterial* material = element_material(a, a.part->prop_elem[e], &property);
        int32_t size = 0;
        element_info_size(a.part->type_elem[e], material, &size);
        if (offsets) offsets[e] = static_cast<int32_t>(total);
        total += size;
        if (total > std::numeric_limits<int32_t>::max()) return -1;
    }
    return total;
}

void run_kernel(const DriverArgs& a, int32_t e, const ElementNodeInfo& el) {
    const ElementKernel& k = element_kernel(el.type);
    const Cfeprop* property;
    const Cmaterial* material = element_material(a, el.prop, &property);
    if (!material) return;
    double* block = a.info + a.offsets[e];
    celement_stnsts* record = a.flag != 1 ? a.records + e : nullptr;
    const int32_t* idx = a.part->idx_node;
    switch (element_type_info(el.type).kind) {
    case PropertyKind::Solid:
        if (auto* p = dynamic_cast<const Cpsolid*>(property); p && k.solid)
            k.solid(el.nodes, idx, a.pRC, a.pRI, a.pAfI, p, material, block, a.flag, record);
        break;
    case PropertyKind::Shell:
        if (auto* p = dynamic_cast<const Cpshell*>(property); p && k.shell)
            k.shell(el.nodes, idx, a.pRC, a.pEC, a.pRI, a.pEI, a.pAfI, p, material, block, a.flag,
                    record);
        break;
    case PropertyKind::Beam:
        if (auto* p = dynamic_cast<const Cpbeam*>(property); p && k.beam)
            k.beam(el.nodes, idx, a.pRC, a.pEC, a.pRI, a.pEI, p, material, block, a.flag, record);
        break;
    case PropertyKind::None:
        break;
    }
}

template <int N>
void to_float(const double* src, float* dst) {
    for (int i = 0; i < N; ++i) dst[i] = static_cast<float>(src[i]);
}

void strain_stress_element_loop(const DriverArgs& a, int nthreads) {
    const int32_t nelem = a.part->nelem;
#pragma omp parallel for schedule(dynamic, kElementChunk) num_threads(nthreads)
    for (int32_t e = 0; e < nelem; ++e) {
        ElementNodeInfo el;
        get_element_node_info(a.part, e, &el);
        run_kernel(a, e, el);
        if (a.flag == 0) {
            const celement_stnsts& r = a.records[e];
            if (a.elemStrain) to_float<24>(r.strain_elem, a.elemStrain + 24 * static_cast<int64_t>(e));
            if (a.elemStress) to_float<12>(r.stress_elem, a.elemStress + 12 * static_cast<int64_t>(e));
        }
    }
}

// Position of node n in a record: the first match among its nnode entries, or -1.
int32_t find_in_record(const celement_stnsts& r, int32_t n) {
    const int32_t count = std::min<int32_t>(r.nnode, kMaxElementNodes);
    for (int32_t k = 0; k < count; ++k)
        if (r.node[k] == n) return k;
    return -1;
}

int32_t list_count(const vector<int>& list) {
    // Only the low 32 bits of a list's size count.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(list.size)));
}

// Averaging mode 0: each node's rows are the single-precision mean over its
// elements' values at the node. A record without the node (an element without
// a kernel) contributes its row 0, the caller's zeros.
void average_at_nodes(const DriverArgs& a, int nthreads) {
    const int32_t nnode = a.part->nnode;
    float* const ns = a.nodeStrain;
    float* const nt = a.nodeStress;
#pragma omp parallel for schedule(dynamic, kNodeChunk) num_threads(nthreads)
    for (int32_t n = 0; n < nnode; ++n) {
        float* s = ns + 24 * static_cast<int64_t>(n);
        float* t = nt + 12 * static_cast<int64_t>(n);
        const vector<int>& list = (*a.nodeElements)[n];
        const int32_t count = list_count(list);
        if (count <= 0) {
            std::fill(s, s + 24, 0.0f);
            std::fill(t, t + 12, 0.0f);
            continue;
        }
        for (int32_t i = 0; i < count; ++i) {
            const celement_stnsts& r = a.records[list[i]];
            const int32_t k = std::max(find_in_record(r, n), 0);
            if (i == 0) {
                to_float<24>(r.strain_node[k], s);
                to_float<12>(r.stress_node[k], t);
            } else {
                for (int j = 0; j < 24; ++j) s[j] += static_cast<float>(r.strain_node[k][j]);
                for (int j = 0; j < 12; ++j) t[j] += static_cast<float>(r.stress_node[k][j]);
            }
        }
        const double inv = 1.0 / static_cast<double>(count);
        for (int j = 0; j < 24; ++j) s[j] = static_cast<float>(static_cast<double>(s[j]) * inv);
        for (int j = 0; j < 12; ++j) t[j] = static_cast<float>(static_cast<double>(t[j]) * inv);
    }
}

// Averaging mode 2: at every node, the members of each material group that
// hold the node in their record are averaged in double precision and the mean
// written back into each of them.
void average_per_material(const DriverArgs& a) {
    const int32_t nnode = a.part->nnode;
    // (material, element, position of the node in the element's record), reused
    std::vector<std::tuple<int32_t, int32_t, int32_t>> members;
    for (int32_t n = 0; n < nnode; ++n) {
        const vector<int>& list = (*a.nodeElements)[n];
        const int32_t count = list_count(list);
        members.clear();
        for (int32_t i = 0; i < count; ++i) {
            const int32_t e = list[i];
            const Cfeprop* property = element_property(a.props, a.part->prop_elem[e]);
            const int32_t k = find_in_record(a.records[e], n);
            if (property && k >= 0) members.emplace_back(property->seq_material, e, k);
        }
        std::sort(members.begin(), members.end());
        members.erase(std::unique(members.begin(), members.end()), members.end());
        for (size_t g = 0; g < members.size();) {
            size_t end = g;
            while (end < members.size() && std::get<0>(members[end]) == std::get<0>(members[g]))
                ++end;
            double strain[24] = {}, stress[12] = {};
            for (size_t m = g; m < end; ++m) {
                const auto [material, e, k] = members[m];
                const celement_stnsts& r = a.records[e];
                for (int j = 0; j < 24; ++j) strain[j] += r.strain_node[k][j];
                for (int j = 0; j < 12; ++j) stress[j] += r.stress_node[k][j];
            }
            const double inv = 1.0 / static_cast<double>(end - g);
            for (double& v : strain) v *= inv;
            for (double& v : stress) v *= inv;
            for (size_t m = g; m < end; ++m) {
                const auto [material, e, k] = members[m];
                celement_stnsts& r = a.records[e];
                std::copy(strain, strain + 24, r.strain_node[k]);
                std::copy(stress, stress + 12, r.stress_node[k]);
            }
            g = end;
        }
    }
}

// One row per element node, element after element, from the records.
void write_element_node_rows(const DriverArgs& a) {
    const int32_t nelem = a.part->nelem;
    int64_t row = 0;
    for (int32_t e = 0; e < nelem; ++e) {
        ElementNodeInfo el;
        get_element_node_info(a.part, e, &el);
        const celement_stnsts& r = a.records[e];
        for (int32_t k = 0; k < el.count; ++k, ++row) {
            float* s = a.nodeStrain + 24 * row;
            float* t = a.nodeStress + 12 * row;
            if (k < kMaxElementNodes) {
                to_float<24>(r.strain_node[k], s);
                to_float<12>(r.stress_node[k], t);
            } else {  // beyond what a record holds
                std::fill(s, s + 24, 0.0f);
                std::fill(t, t + 12, 0.0f);
            }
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
        average_at_nodes(a, nthreads);
        return;
    }
    if (a.avgMode == 2) average_per_material(a);
    write_element_node_rows(a);
}

}  // namespace

void get_element_node_info(const IPartBase_new* part, int32_t e, ElementNodeInfo* out) {
    out->type = part->type_elem[e];
    out->prop = part->prop_elem[e];
    const int32_t count = element_type_info(out->type).nodes;
    const int32_t* c = part->node_elem + part->start_elem[e];
    if (count < 0) {
        int64_t n = 0;
        if (e + 1 < part->nelem) n = int64_t{part->start_elem[e + 1]} - part->start_elem[e];
        else if (part->nnode_elem >= 0) n = int64_t{part->nnode_elem} - part->start_elem[e];
        out->count = static_cast<int32_t>(std::max<int64_t>(n, 0));
        return;
    }
    out->count = count;
    const int32_t* order = out->type == Hex20 ? kHex20Order
                           : out->type == Wedge15 ? kWedge15Order
                                                  : nullptr;
    for (int32_t k = 0; k < count; ++k) out->nodes[k] = order ? c[order[k]] : c[k];
}

const Cfeprop* element_property(const PropertyVector* props, int32_t prop) {
    if (!props || prop < 0 || prop >= props->size) return nullptr;
    return (*props)[prop];
}

const Cmaterial* property_material(const CMaterialInfo* mats, const Cfeprop* property) {
    if (!mats || !mats->materials) return nullptr;
    const int32_t m = property->seq_material;
    if (m < 0 || m >= mats->materials->size) return nullptr;
    return &(*mats->materials)[m];
}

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
