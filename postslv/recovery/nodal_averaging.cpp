// Nodal averaging of the element records and the element-node output rows.
#include "recovery/nodal_averaging.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "recovery/element_access.h"
#include "recovery/streaming_stores.h"

namespace zq {

namespace {

// Nodes per chunk of the dynamic schedule. Results do not depend on it (every
// node writes only its own rows).
constexpr int32_t kNodeChunk = 128;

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

// The list of node n; none (null) for a node beyond the lists the caller gave.
const vector<int>* node_list(const NodeElementLists* lists, int32_t n) {
    if (!lists || n >= lists->size) return nullptr;
    return &(*lists)[n];
}

// An entry of a node list that names an element (and so a record).
bool is_element(const IPartBase_new* part, int e) { return e >= 0 && e < part->nelem; }

// Position of node n in element e's record as find_in_record finds it, for a
// record of the given layout: a record that this step has written holds the
// element's kernel-order nodes, which the connectivity gives without touching
// the record; in a uniform record every position holds the same values (0).
int32_t node_position(const IPartBase_new* part, int32_t e, const celement_stnsts& r,
                      RecordLayout layout, int32_t n) {
    if (layout == RecordLayout::Partial) return find_in_record(r, n);
    return is_uniform(layout) ? 0 : find_element_node(part, e, n);
}

// Strain components of a layer (the rest of the layer is spare).
constexpr int kComponents = 6;
// Values of one node's output rows: kStrainRow strain, then kStressRow stress.
constexpr int kNodeValues = kStrainRow + kStressRow;

// The values of record r at position k in single precision, strain row then
// stress row, reading only the values its layout does not determine. The
// conversions are those of the whole rows: a known spare value is +0.0, a
// known layer 2 the copy of layer 1.
void node_values(const celement_stnsts& r, int32_t k, RecordLayout layout, float v[kNodeValues]) {
    const double* strain = r.strain_node[k];
    const double* stress = r.stress_node[k];
    float* vs = v + kStrainRow;
    switch (layout) {
    case RecordLayout::OneLayer:
    case RecordLayout::OneLayerUniform:
        for (int j = 0; j < kComponents; ++j)
            v[j] = v[kStrainLayer + j] = static_cast<float>(strain[j]);
        for (int j = kComponents; j < kStrainLayer; ++j) v[j] = v[kStrainLayer + j] = 0.0f;
        for (int j = 0; j < kStressLayer; ++j)
            vs[j] = vs[kStressLayer + j] = static_cast<float>(stress[j]);
        return;
    case RecordLayout::TwoLayers:
    case RecordLayout::TwoLayersUniform:
        for (int l = 0; l < kStrainRow; l += kStrainLayer) {
            for (int j = 0; j < kComponents; ++j) v[l + j] = static_cast<float>(strain[l + j]);
            for (int j = kComponents; j < kStrainLayer; ++j) v[l + j] = 0.0f;
        }
        to_float<kStressRow>(stress, vs);
        return;
    case RecordLayout::Partial:
        break;
    }
    to_float<kStrainRow>(strain, v);
    to_float<kStressRow>(stress, vs);
}

// Strain and stress values node_values reads from a row of a known layout:
// strain [0, 6) (and [12, 18) of the second layer), stress [0, 6) or [0, 12).
int strain_span(RecordLayout layout) {
    return layout == RecordLayout::TwoLayers || layout == RecordLayout::TwoLayersUniform
               ? kStrainLayer + kComponents
               : kComponents;
}
int stress_span(RecordLayout layout) {
    return layout == RecordLayout::TwoLayers || layout == RecordLayout::TwoLayersUniform
               ? kStressRow
               : kStressLayer;
}

// Asks for the lines of bytes [p, p + bytes) ahead of their use.
void prefetch(const void* p, size_t bytes) {
    const char* c = static_cast<const char*>(p);
    for (size_t i = 0; i < bytes; i += 64) __builtin_prefetch(c + i);
    __builtin_prefetch(c + bytes - 1);
}

// Starts loading what node n's mean will read of each record in its list: the
// values at the node's position, or the node list of a record of unknown
// layout, in which the position is still to be found. The gathers of
// consecutive nodes then overlap instead of each waiting for memory in turn.
void prefetch_node(const IPartBase_new* part, const NodeElementLists* lists,
                   const celement_stnsts* records, const RecordLayout* layouts, int32_t n) {
    const vector<int>* list = node_list(lists, n);
    const int32_t entries = list ? list_count(*list) : 0;
    for (int32_t i = 0; i < entries; ++i) {
        const int e = (*list)[i];
        if (!is_element(part, e)) continue;
        const celement_stnsts& r = records[e];
        const RecordLayout layout = layouts[e];
        if (layout == RecordLayout::Partial) {
            prefetch(&r.nnode, sizeof r.nnode + sizeof r.node);
            continue;
        }
        const int32_t k = std::max(node_position(part, e, r, layout, n), 0);
        prefetch(r.strain_node[k], sizeof(double) * strain_span(layout));
        prefetch(r.stress_node[k], sizeof(double) * stress_span(layout));
    }
}

// Node n's rows: the single-precision sum over the listed elements' values,
// in list order, times 1 / count in double precision; zeros without elements.
void node_mean(const IPartBase_new* part, const NodeElementLists* lists,
               const celement_stnsts* records, const RecordLayout* layouts, int32_t n,
               float strain[kStrainRow], float stress[kStressRow]) {
    float sum[kNodeValues];  // strain row, then stress row
    const vector<int>* list = node_list(lists, n);
    const int32_t entries = list ? list_count(*list) : 0;
    int32_t count = 0;  // entries that name an element; the others are skipped
    for (int32_t i = 0; i < entries; ++i) {
        const int e = (*list)[i];
        if (!is_element(part, e)) continue;
        const celement_stnsts& r = records[e];
        const RecordLayout layout = layouts[e];
        float v[kNodeValues];
        node_values(r, std::max(node_position(part, e, r, layout, n), 0), layout, v);
        if (count++ == 0)
            std::copy(v, v + kNodeValues, sum);
        else
            for (int j = 0; j < kNodeValues; ++j) sum[j] += v[j];
    }
    if (count == 0) {
        std::fill(sum, sum + kNodeValues, 0.0f);
    } else {
        const double inv = 1.0 / static_cast<double>(count);
        for (float& x : sum) x = static_cast<float>(static_cast<double>(x) * inv);
    }
    std::copy(sum, sum + kStrainRow, strain);
    std::copy(sum + kStrainRow, sum + kNodeValues, stress);
}

}  // namespace

void average_at_nodes(const IPartBase_new* part, const NodeElementLists* nodeElements,
                      const celement_stnsts* records, const RecordLayout* layouts,
                      float* nodeStrain, float* nodeStress, int nthreads) {
    const int32_t nnode = part->nnode;
    if (nnode <= 0) return;
    const int32_t chunks = (nnode - 1) / kNodeChunk + 1;
#pragma omp parallel num_threads(nthreads)
    {
        // A chunk's rows, contiguous in the outputs, go out at once.
        alignas(kCacheLine) float strain_rows[kNodeChunk * kStrainRow];
        alignas(kCacheLine) float stress_rows[kNodeChunk * kStressRow];
#pragma omp for schedule(dynamic, 1) nowait
        for (int32_t c = 0; c < chunks; ++c) {
            const int32_t first = c * kNodeChunk;
            const int32_t count = std::min(kNodeChunk, nnode - first);
            for (int32_t i = 0; i < count; ++i) {
                if (first + i + 1 < nnode)
                    prefetch_node(part, nodeElements, records, layouts, first + i + 1);
                node_mean(part, nodeElements, records, layouts, first + i,
                          strain_rows + kStrainRow * i, stress_rows + kStressRow * i);
            }
            stream_copy(nodeStrain + kStrainRow * static_cast<int64_t>(first), strain_rows,
                        sizeof(float) * kStrainRow * count);
            stream_copy(nodeStress + kStressRow * static_cast<int64_t>(first), stress_rows,
                        sizeof(float) * kStressRow * count);
        }
        stream_fence();
    }
}

void average_per_material(const IPartBase_new* part, const PropertyVector* props,
                          const NodeElementLists* nodeElements, celement_stnsts* records) {
    const int32_t nnode = part->nnode;
    // (material, element, position of the node in the element's record), reused
    std::vector<std::tuple<int32_t, int32_t, int32_t>> members;
    for (int32_t n = 0; n < nnode; ++n) {
        const vector<int>* list = node_list(nodeElements, n);
        const int32_t entries = list ? list_count(*list) : 0;
        members.clear();
        for (int32_t i = 0; i < entries; ++i) {
            const int32_t e = (*list)[i];
            if (!is_element(part, e)) continue;
            const Cfeprop* property = element_property(props, part->prop_elem[e]);
            const int32_t k = find_in_record(records[e], n);
            if (property && k >= 0) members.emplace_back(property->seq_material, e, k);
        }
        std::sort(members.begin(), members.end());
        members.erase(std::unique(members.begin(), members.end()), members.end());
        for (size_t g = 0; g < members.size();) {
            size_t end = g;
            while (end < members.size() && std::get<0>(members[end]) == std::get<0>(members[g]))
                ++end;
            double strain[kStrainRow] = {}, stress[kStressRow] = {};
            for (size_t m = g; m < end; ++m) {
                const auto [material, e, k] = members[m];
                const celement_stnsts& r = records[e];
                for (int j = 0; j < kStrainRow; ++j) strain[j] += r.strain_node[k][j];
                for (int j = 0; j < kStressRow; ++j) stress[j] += r.stress_node[k][j];
            }
            const double inv = 1.0 / static_cast<double>(end - g);
            for (double& v : strain) v *= inv;
            for (double& v : stress) v *= inv;
            for (size_t m = g; m < end; ++m) {
                const auto [material, e, k] = members[m];
                celement_stnsts& r = records[e];
                std::copy(strain, strain + kStrainRow, r.strain_node[k]);
                std::copy(stress, stress + kStressRow, r.stress_node[k]);
            }
            g = end;
        }
    }
}

void write_element_node_rows(const IPartBase_new* part, const celement_stnsts* records,
                             float* nodeStrain, float* nodeStress) {
    const int32_t nelem = part->nelem;
    int64_t row = 0;
    for (int32_t e = 0; e < nelem; ++e) {
        const int32_t count = element_node_count(part, e);
        const celement_stnsts& r = records[e];
        for (int32_t k = 0; k < count; ++k, ++row) {
            float* s = nodeStrain + kStrainRow * row;
            float* t = nodeStress + kStressRow * row;
            if (k < kMaxElementNodes) {
                to_float<kStrainRow>(r.strain_node[k], s);
                to_float<kStressRow>(r.stress_node[k], t);
            } else {  // beyond what a record holds
                std::fill(s, s + kStrainRow, 0.0f);
                std::fill(t, t + kStressRow, 0.0f);
            }
        }
    }
}

}  // namespace zq
