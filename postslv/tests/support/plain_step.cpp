// The plain contour step: element loop, element rows and nodal mean with
// ordinary stores and whole-record reads.
#include "plain_step.h"

#include <omp.h>

#include <algorithm>

#include "elements/element_table.h"
#include "recovery/element_access.h"
#include "recovery/nodal_averaging.h"

namespace zqtest {

namespace {

using zq::kStrainRow;
using zq::kStressRow;

// Runs the flag 0 pass of the kernels. Each iteration writes only the record and the two element
// rows of its own index, so the threads need no lock as long as the offsets give every element its
// own stretch of c.info.
void element_loop(Contour& c, const double* x, const double* e, int nthreads) {
    const zq::IPartBase_new& p = c.body.part;
#pragma omp parallel for schedule(dynamic, 32) num_threads(nthreads)
    for (int32_t el = 0; el < p.nelem; ++el) {
        const zq::ElementType& t = zq::element_type(p.type_elem[el]);
        celement_stnsts& r = c.records[el];
        // An element without a kernel, with a negative offset or without a material keeps its
        // record as it was.
        if (t.kernel && c.offsets[el] >= 0) {
            zq::ElementNodeInfo info;
            zq::get_element_node_info(&p, el, &info);
            const zq::Cfeprop* property = zq::element_property(&c.body.props, info.prop);
            const zq::Cmaterial* material =
                property ? zq::property_material(&c.body.mats, property) : nullptr;
            // The initial positions and angles are null: flag 0 works from the info block that the
            // contour's initial pass filled, so that pass has to come first.
            if (material)
                t.kernel({.type = &t, .nodes = info.nodes, .idx_node = p.idx_node, .pRC = x,
                          .pEC = e, .pRI = nullptr, .pEI = nullptr, .pAfI = nullptr,
                          .property = property, .material = material,
                          .info = c.info.data() + c.offsets[el], .flag = 0, .record = &r});
        }
        // Outside the condition, so a skipped element still gets its rows, converted from whatever
        // its record already holds.
        zq::to_float<kStrainRow>(r.strain_elem, c.elem_strain.data() + kStrainRow * int64_t{el});
        zq::to_float<kStressRow>(r.stress_elem, c.elem_stress.data() + kStressRow * int64_t{el});
    }
}

// The first position of node n in record r, or 0.
int32_t position_in_record(const celement_stnsts& r, int32_t n) {
    // The clamp keeps the search inside the record's node array; a count of zero or less skips the
    // loop and gives 0.
    const int32_t count = std::min(r.nnode, zq::kMaxElementNodes);
    for (int32_t k = 0; k < count; ++k)
        if (r.node[k] == n) return k;
    return 0;
}

// The mean at each node, summed in the output rows from whole records.
void average_at_nodes(Contour& c, int nthreads) {
    const zq::IPartBase_new& p = c.body.part;
    const zq::NodeElementLists& lists = c.body.node_elements;
#pragma omp parallel for schedule(dynamic, 128) num_threads(nthreads)
    for (int32_t n = 0; n < p.nnode; ++n) {
        float* s = c.node_strain.data() + kStrainRow * int64_t{n};
        float* t = c.node_stress.data() + kStressRow * int64_t{n};
        // A node beyond the end of the lists has no entries and ends up with zero rows.
        const int32_t entries = n < lists.size ? static_cast<int32_t>(lists[n].size) : 0;
        int32_t count = 0;
        for (int32_t i = 0; i < entries; ++i) {
            const int el = lists[n][i];
            // An invalid entry is passed over before count is raised, so it does not weigh on the
            // mean.
            if (el < 0 || el >= p.nelem) continue;
            const celement_stnsts& r = c.records[el];
            const int32_t k = position_in_record(r, n);
            // The first contribution overwrites the row, which drops the previous step's values
            // without a separate clearing pass.
            if (count++ == 0) {
                zq::to_float<kStrainRow>(r.strain_node[k], s);
                zq::to_float<kStressRow>(r.stress_node[k], t);
            } else {
                // Each value is rounded to float before it is added, so the last bits of the sum
                // depend on the order of the node's list.
                for (int j = 0; j < kStrainRow; ++j) s[j] += static_cast<float>(r.strain_node[k][j]);
                for (int j = 0; j < kStressRow; ++j) t[j] += static_cast<float>(r.stress_node[k][j]);
            }
        }
        // Leaving here also keeps the division below away from a zero count.
        if (count == 0) {
            std::fill(s, s + kStrainRow, 0.0f);
            std::fill(t, t + kStressRow, 0.0f);
            continue;
        }
        // Three elements with 1, 2 and 6 leave 1, 3 and then 9 in the row, and the factor 1/3
        // makes it 3.
        const double inv = 1.0 / static_cast<double>(count);
        for (int j = 0; j < kStrainRow; ++j) s[j] = static_cast<float>(s[j] * inv);
        for (int j = 0; j < kStressRow; ++j) t[j] = static_cast<float>(t[j] * inv);
    }
}

}  // namespace

void plain_step(Contour& c, const std::vector<double>& x, const std::vector<double>& e,
                int nthreads) {
    const zq::IPartBase_new& p = c.body.part;
    // Without elements the outputs stay untouched; they are not zeroed.
    if (p.nelem <= 0) return;
    // The parallel loop ends with a barrier, so all records are complete before a node reads those
    // of its neighbouring elements.
    element_loop(c, x.data(), e.data(), nthreads);
    if (c.avg_mode == 0) {
        average_at_nodes(c, nthreads);
        return;
    }
    // This has to run before the rows are written, because they are taken from the records it
    // works on. Modes other than 0 and 2 write the records as the kernels left them.
    if (c.avg_mode == 2)
        zq::average_per_material(&p, &c.body.props, &c.body.node_elements, c.records.data());
    zq::write_element_node_rows(&p, c.records.data(), c.node_strain.data(), c.node_stress.data());
}

}  // namespace zqtest
