// Strain and stress driver behind the exported contour passes: information
// block offsets, the parallel element loop over the element table's kernels,
// then the nodal averaging and element-node output of nodal_averaging.h. The
// records and the element rows, far larger than the caches, are written with
// streaming stores where whole lines allow it (recovery/streaming_stores.h).
#include <omp.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

#include "elements/element_table.h"
#include "recovery/element_access.h"
#include "recovery/nodal_averaging.h"
#include "recovery/streaming_stores.h"

namespace zq {

namespace {

// Elements per chunk of the element loop's dynamic schedule. Results do not
// depend on it (every element writes only its own rows); one element per
// chunk would make the threads contend for the loop counter and share output
// cache lines.
constexpr int32_t kElementChunk = 32;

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

// Element e of a row with a kernel and an offset of its own (not skipped),
// its step writing into record (null for the initial pass).
void run_kernel(const DriverArgs& a, int32_t e, const ElementType& t, celement_stnsts* record) {
    ElementNodeInfo el;
    get_element_node_info(a.part, e, &el);
    const Cfeprop* property;
    const Cmaterial* material = element_material(a, el.prop, &property);
    if (!material) return;
    const KernelArgs k{.type = &t, .nodes = el.nodes, .idx_node = a.part->idx_node,
                       .pRC = a.pRC, .pEC = a.pEC, .pRI = a.pRI, .pEI = a.pEI, .pAfI = a.pAfI,
                       .property = property, .material = material,
                       .info = a.info + a.offsets[e], .flag = a.flag, .record = record};
    t.kernel(k);
}

// The nnode of a staged record that the kernel has not written.
constexpr int32_t kNotWritten = -1;

// The centroid rows, nnode and the node list lie one after the other, so that
// they go out as one piece.
static_assert(offsetof(celement_stnsts, stress_elem) ==
                  offsetof(celement_stnsts, strain_elem) + sizeof(celement_stnsts::strain_elem) &&
              offsetof(celement_stnsts, nnode) ==
                  offsetof(celement_stnsts, stress_elem) + sizeof(celement_stnsts::stress_elem) &&
              offsetof(celement_stnsts, node) ==
                  offsetof(celement_stnsts, nnode) + sizeof(celement_stnsts::nnode));

// What a kernel of a whole-record layout has written into the staged record of
// an n-node element, streamed into the element's record; the rest of the record
// stays as it was.
void stream_record(const celement_stnsts& staged, int32_t n, celement_stnsts* record) {
    stream_copy(record->strain_node, staged.strain_node, sizeof(staged.strain_node[0]) * n);
    stream_copy(record->stress_node, staged.stress_node, sizeof(staged.stress_node[0]) * n);
    constexpr size_t begin = offsetof(celement_stnsts, strain_elem);
    const size_t end = offsetof(celement_stnsts, node) + sizeof(staged.node[0]) * n;
    stream_copy(reinterpret_cast<char*>(record) + begin,
                reinterpret_cast<const char*>(&staged) + begin, end - begin);
}

// Rows of the element outputs of one chunk of elements, gathered to go out at
// once: the chunk's rows are contiguous, so that all but their first and last
// lines are streamed whole.
struct ElementRows {
    alignas(kCacheLine) float strain[kElementChunk * kStrainRow];
    alignas(kCacheLine) float stress[kElementChunk * kStressRow];

    void set(int32_t i, const celement_stnsts& r) {
        to_float<kStrainRow>(r.strain_elem, strain + kStrainRow * i);
        to_float<kStressRow>(r.stress_elem, stress + kStressRow * i);
    }
    void write(const DriverArgs& a, int32_t first, int32_t count) const {
        if (a.elemStrain)
            stream_copy(a.elemStrain + kStrainRow * static_cast<int64_t>(first), strain,
                        sizeof(float) * kStrainRow * count);
        if (a.elemStress)
            stream_copy(a.elemStress + kStressRow * static_cast<int64_t>(first), stress,
                        sizeof(float) * kStressRow * count);
    }
};

// Element e in a pass. In a step (flag 0) a row whose kernel writes the record
// whole has it written into the thread's staged record, which goes out to the
// element's record in streaming stores (its lines are never read), and
// written[e] receives its layout. Returns the record of the element rows (in
// the initial pass, which has no records, null).
const celement_stnsts* run_element(const DriverArgs& a, int32_t e, celement_stnsts& staged,
                                   RecordLayout* written) {
    const ElementType& t = element_type(a.part->type_elem[e]);
    celement_stnsts* record = a.flag != 1 ? a.records + e : nullptr;
    if (!t.kernel || a.offsets[e] < 0) return record;
    if (a.flag != 0 || t.record == RecordLayout::Partial) {
        run_kernel(a, e, t, record);
        return record;
    }
    staged.nnode = kNotWritten;
    run_kernel(a, e, t, &staged);
    if (staged.nnode == kNotWritten) return record;  // the kernel left it
    stream_record(staged, t.nodes, record);
    written[e] = t.record;
    return &staged;
}

// The element loop, in chunks of kElementChunk elements handed out
// dynamically; written is read in steps only.
void strain_stress_element_loop(const DriverArgs& a, int nthreads, RecordLayout* written) {
    const int32_t nelem = a.part->nelem;
    const int32_t chunks = (nelem - 1) / kElementChunk + 1;
#pragma omp parallel num_threads(nthreads)
    {
        alignas(kCacheLine) celement_stnsts staged{};
        ElementRows rows;
#pragma omp for schedule(dynamic, 1) nowait
        for (int32_t c = 0; c < chunks; ++c) {
            const int32_t first = c * kElementChunk;
            const int32_t count = std::min(kElementChunk, nelem - first);
            for (int32_t e = first; e < first + count; ++e) {
                const celement_stnsts* r = run_element(a, e, staged, written);
                if (a.flag == 0) rows.set(e - first, *r);
            }
            if (a.flag == 0) rows.write(a, first, count);
        }
        stream_fence();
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
    // What each record is known to hold after the element loop of a step.
    std::vector<RecordLayout> layouts(a.flag == 1 ? 0 : a.part->nelem, RecordLayout::Partial);
    strain_stress_element_loop(a, nthreads, layouts.data());
    if (a.flag == 1) return;
    if (a.avgMode == 0) {
        average_at_nodes(a.part, a.nodeElements, a.records, layouts.data(), a.nodeStrain,
                         a.nodeStress, nthreads);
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
