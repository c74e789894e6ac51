// Nodal averaging of the element records and the element-node output rows.
#include "recovery/nodal_averaging.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "recovery/element_access.h"

namespace zq {

namespace {

// Iterations per chunk of the dynamic schedule. Results do not depend on it
// (every iteration writes only its own rows).
constexpr int kNodeChunk = 128;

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

}  // namespace

void average_at_nodes(const IPartBase_new* part, const NodeElementLists* nodeElements,
                      const celement_stnsts* records, float* nodeStrain, float* nodeStress,
                      int nthreads) {
    const int32_t nnode = part->nnode;
#pragma omp parallel for schedule(dynamic, kNodeChunk) num_threads(nthreads)
    for (int32_t n = 0; n < nnode; ++n) {
        float* s = nodeStrain + kStrainRow * static_cast<int64_t>(n);
        float* t = nodeStress + kStressRow * static_cast<int64_t>(n);
        const vector<int>* list = node_list(nodeElements, n);
        const int32_t entries = list ? list_count(*list) : 0;
        int32_t count = 0;  // entries that name an element; the others are skipped
        for (int32_t i = 0; i < entries; ++i) {
            const int e = (*list)[i];
            if (!is_element(part, e)) continue;
            const celement_stnsts& r = records[e];
            const int32_t k = std::max(find_in_record(r, n), 0);
            if (count++ == 0) {
                to_float<kStrainRow>(r.strain_node[k], s);
                to_float<kStressRow>(r.stress_node[k], t);
            } else {
                for (int j = 0; j < kStrainRow; ++j) s[j] += static_cast<float>(r.strain_node[k][j]);
                for (int j = 0; j < kStressRow; ++j) t[j] += static_cast<float>(r.stress_node[k][j]);
            }
        }
        if (count == 0) {
            std::fill(s, s + kStrainRow, 0.0f);
            std::fill(t, t + kStressRow, 0.0f);
            continue;
        }
        const double inv = 1.0 / static_cast<double>(count);
        for (int j = 0; j < kStrainRow; ++j) s[j] = static_cast<float>(static_cast<double>(s[j]) * inv);
        for (int j = 0; j < kStressRow; ++j) t[j] = static_cast<float>(static_cast<double>(t[j]) * inv);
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
