// This file contains the contour and plot calls of the post-solver shim: the
// contour state of zq::ContourData, the step methods by the host array they
// fill, and the XY plot of one node or element.
#include "native/contour.h"

#include <algorithm>
#include <memory>

#include "native/host_checks.h"

using zqb::Guard;
using zqb::Require;
using zqb::postslv::Item;
using zqb::postslv::Refuse;
using zqb::postslv::RequireLength;

namespace {

// Narrows the host's part to the type the calls below work with. A null part and a part of another
// dynamic type are both refused under the name "part", the first through Require and the second
// because dynamic_cast yields null.
zq::InterfacePart* adapter(zq::IPartBase_new* part) {
    auto* p = dynamic_cast<zq::InterfacePart*>(Require(part, "part"));
    if (!p) Refuse("part");
    return p;
}

// The four float slots of a step: nodeStrain, nodeStress, elemStrain, elemStress.
enum Slot { kNodeStrain, kNodeStress, kElemStrain, kElemStress };

// One step method: the slot the host's array takes, whether it works on element
// nodes (averaging mode from the host) or on nodes and elements (mode 0), the
// floats per row of the host's array and the host array's name.
struct StepMethod {
    // The order of Slot matters: zqb_postslv_contour_step takes slots up to kNodeStress as nodal
    // and slots from kElemStrain on as per element.
    Slot slot;
    bool element_nodes;
    int32_t floats;
    const char* name;
};

// Indexed directly by the host's method number, so the rows must stay in the order of the
// ZQB_CONTOUR_ constants. The element-node methods share the two node slots, because a contour
// holds either node buffers or element-node buffers.
constexpr StepMethod kStepMethods[] = {
    {kNodeStrain, false, zq::kStrainRow, "nstrain"},   // ZQB_CONTOUR_NODE_STRAIN
    {kNodeStress, false, zq::kStressRow, "nstress"},   // ZQB_CONTOUR_NODE_STRESS
    {kElemStrain, false, zq::kStrainRow, "estrain"},   // ZQB_CONTOUR_ELEMENT_STRAIN
    {kElemStress, false, zq::kStressRow, "estress"},   // ZQB_CONTOUR_ELEMENT_STRESS
    {kNodeStrain, true, zq::kStrainRow, "enstrain"},   // ZQB_CONTOUR_ELEMENTNODE_STRAIN
    {kNodeStress, true, zq::kStressRow, "enstress"},   // ZQB_CONTOUR_ELEMENTNODE_STRESS
};

double* in(const double* p) { return const_cast<double*>(p); }  // the post-solver only reads them

}  // namespace

// Checks the host's arrays, sizes the buffers of a new contour, runs the initial pass that fills
// them, and stores the counts that later steps are checked against. On success the caller owns
// *out and ends it with zqb_postslv_contour_end.
ZQB_API int32_t zqb_postslv_contour_start(ZqbStatus* status, zq::IPartBase_new* part,
                                          zq::PropertyVector* properties, CMaterialInfo* materials,
                                          const double* RI, int64_t nRI, const double* EI, int64_t nEI,
                                          const double* AfI, int64_t nAfI, int32_t gflag,
                                          const uint32_t* list_counts, int64_t nlists,
                                          const uint32_t* list_entries, int64_t nentries,
                                          zq::ContourData** out) {
    if (out) *out = nullptr;
    return Guard(status, [&] {
        Require(out, "out");
        zq::InterfacePart* p = adapter(part);
        Require(properties, "properties");
        Require(materials, "materials");
        // Widened to 64 bits so that the products below, such as 3 * n, are not computed in 32
        // bits.
        const int64_t n = p->nnode, m = p->nelem, k = p->nnode_elem;
        RequireLength(RI, nRI, 3 * n, "RI");
        RequireLength(EI, nEI, 3 * n, "EI");
        RequireLength(AfI, nAfI, 9, "pAfI");
        // The lists are optional. They arrive flattened: list_counts[i] entries for node i, packed
        // one after another in list_entries. Without them has_lists stays false and the nodal
        // steps are refused later.
        if (list_counts) {
            if (nlists < n) Refuse("pPart.ElementsFromNode");
            // With a null entry array only lists of length 0 pass.
            if (!list_entries) nentries = 0;
            int64_t at = 0;
            for (int64_t i = 0; i < n; ++i) {
                // Compares with what is left instead of adding to at: with 10 entries and at = 7,
                // a count of 4 exceeds the remaining 3 and is refused.
                if (list_counts[i] > nentries - at) Refuse(Item("pPart.ElementsFromNode", i));
                // Entries are zero-based element indexes, so m itself is already out of range.
                for (uint32_t j = 0; j < list_counts[i]; ++j)
                    if (list_entries[at + j] >= static_cast<uint64_t>(m)) Refuse(Item("pPart.ElementsFromNode", i));
                at += list_counts[i];
            }
        }

        auto c = std::make_unique<zq::ContourData>();
        // Filled by reference in the next call; it gives the length of info_blocks in doubles.
        int32_t size = 0;
        element_init_info_size_common(p, properties, materials, size);
        if (size < 0) Refuse("pPart");  // the blocks do not fit the post-solver's 32-bit offsets
        c->info_blocks.assign(static_cast<size_t>(size), 0.0);
        std::copy(AfI, AfI + 9, c->af_initial);
        c->info_offsets.assign(static_cast<size_t>(m), 0);
        c->records.assign(static_cast<size_t>(m), celement_stnsts{});
        c->elem_strain.assign(static_cast<size_t>(zq::kStrainRow * m), 0.0f);
        c->elem_stress.assign(static_cast<size_t>(zq::kStressRow * m), 0.0f);
        // Only one pair of nodal buffers is sized: per node when gflag is 0, per element node
        // otherwise. The other pair stays empty, which is why a step compares its method with
        // gflag before it takes the pointers.
        if (gflag == 0) {
            c->node_strain.assign(static_cast<size_t>(zq::kStrainRow * n), 0.0f);
            c->node_stress.assign(static_cast<size_t>(zq::kStressRow * n), 0.0f);
        } else {
            c->elemnode_strain.assign(static_cast<size_t>(zq::kStrainRow * k), 0.0f);
            c->elemnode_stress.assign(static_cast<size_t>(zq::kStressRow * k), 0.0f);
        }
        // Has to come after the assignments above, because it receives raw pointers into those
        // vectors. info_blocks, info_offsets and records go to every later step again, so they
        // must live as long as the contour.
        fbody_strain_stress_initial_new(p, nullptr, nullptr, nullptr, in(RI), in(EI), in(AfI), properties,
                                        materials, nullptr, c->info_blocks.data(), 1, nullptr,
                                        c->info_offsets.data(), c->records.data(), gflag, 0);
        // Second pass over the lists, copying them into the contour so that steps do not depend on
        // the host's arrays. The first pass has already checked every count and entry, so at can
        // simply be rebuilt from 0.
        if (list_counts) {
            c->node_elements.resize(n);
            int64_t at = 0;
            for (int64_t i = 0; i < n; ++i) {
                zq::vector<int>& list = c->node_elements[i];
                list.resize(list_counts[i]);
                for (int64_t j = 0; j < list.size; ++j) list[j] = static_cast<int>(list_entries[at + j]);
                at += list_counts[i];
            }
        }
        // Ties the contour to this state of the part. The counts stored next to it size the array
        // checks of each step.
        c->part_serial = p->serial();
        c->nodes = n;
        c->elements = m;
        c->element_nodes = k;
        c->gflag = gflag;
        c->has_lists = list_counts != nullptr;
        *out = c.release();
    });
}

// Frees the contour with all its buffers; null is accepted.
ZQB_API void zqb_postslv_contour_end(zq::ContourData* contour) { delete contour; }

// Computes one step and writes the quantity chosen by method into the host's array. The contour
// must come from zqb_postslv_contour_start with a gflag that suits the method: nonzero for
// element-node methods, 0 for the others.
ZQB_API int32_t zqb_postslv_contour_step(ZqbStatus* status, zq::ContourData* contour, zq::IPartBase_new* part,
                                         zq::PropertyVector* properties, CMaterialInfo* materials,
                                         int32_t method, const double* pRC, int64_t nRC, const double* pEC,
                                         int64_t nEC, const double* pAfC, int64_t nAfC, float* out,
                                         int64_t nout, int32_t mode) {
    return Guard(status, [&] {
        zq::ContourData& c = *Require(contour, "contour");
        zq::InterfacePart* p = adapter(part);
        Require(properties, "properties");
        Require(materials, "materials");
        if (p->serial() != c.part_serial) Refuse("part");  // another mesh replaced the contour's
        // Must precede the table lookup, which has no check of its own.
        zqb::RequireIndex(method, std::size(kStepMethods), "method");
        const StepMethod& s = kStepMethods[method];
        if (s.element_nodes) {
            if (c.gflag == 0) Refuse("contour");  // started for nodes and elements
            // Mode 0 is what the node and element methods pass to the solver, so an element-node
            // method needs another value.
            if (mode == 0) Refuse("gflag");
        } else {
            if (c.gflag != 0) Refuse("contour");  // started for element nodes
            // Applies to the nodal methods only; element methods work without lists.
            if (s.slot <= kNodeStress && !c.has_lists) Refuse("contour");  // nothing to average over
        }
        RequireLength(pRC, nRC, 3 * c.nodes, "pRC");
        RequireLength(pEC, nEC, 3 * c.nodes, "pEC");
        RequireLength(pAfC, nAfC, 9, "pAfC");
        // Row count of the host's array: elements for "estrain" and "estress", element nodes for
        // "enstrain" and "enstress", nodes for "nstrain" and "nstress".
        const int64_t rows = s.slot >= kElemStrain ? c.elements : s.element_nodes ? c.element_nodes : c.nodes;
        RequireLength(out, nout, s.floats * rows, s.name);

        // The solver call takes four output arrays while the host supplies one; the contour's own
        // buffers serve for the other three.
        float* slots[4];
        if (s.element_nodes) {
            slots[kNodeStrain] = c.elemnode_strain.data();
            slots[kNodeStress] = c.elemnode_stress.data();
        } else {
            slots[kNodeStrain] = c.node_strain.data();
            slots[kNodeStress] = c.node_stress.data();
        }
        slots[kElemStrain] = c.elem_strain.data();
        slots[kElemStress] = c.elem_stress.data();
        // Must follow the assignments above, since it replaces one of them. For method 2,
        // "estrain", slots[2] becomes the host's array and the other three stay with the contour.
        slots[s.slot] = out;
        // Uses af_initial and the blocks, offsets and records kept since the start. For node and
        // element methods the host's mode is ignored and 0 is passed.
        fbody_strain_stress_nstep_new(p, in(pRC), in(pEC), in(pAfC), nullptr, nullptr, c.af_initial, properties,
                                      materials, slots[kNodeStrain], slots[kNodeStress], slots[kElemStrain],
                                      slots[kElemStress], c.info_blocks.data(), 0, &c.node_elements,
                                      c.info_offsets.data(), c.records.data(), s.element_nodes ? mode : 0, 0);
    });
}

ZQB_API int32_t zqb_postslv_plot(ZqbStatus* status, zq::IPartBase_new* part, zq::PropertyVector* properties,
                                 CMaterialInfo* materials, int32_t quantity, int32_t entity,
                                 const double* pRC, int64_t nRC, const double* pEC, int64_t nEC,
                                 const double* pAfC, int64_t nAfC, const double* pRI, int64_t nRI,
                                 const double* pEI, int64_t nEI, const double* pAfI, int64_t nAfI,
                                 int32_t bTop, int32_t id, double* out, int64_t nout) {
    return Guard(status, [&] {
        zq::InterfacePart* p = adapter(part);
        Require(properties, "properties");
        Require(materials, "materials");
        if (quantity != 1 && quantity != 2) Refuse("quantity");
        if (entity != 0 && entity != 1) Refuse("entity");
        // The required length depends on quantity, so quantity is checked first.
        RequireLength(out, nout, quantity == 1 ? zq::kStrainLayer : zq::kStressLayer,
                      quantity == 1 ? "strain" : "stress");
        RequireLength(pAfC, nAfC, 9, "pAfC");
        RequireLength(pAfI, nAfI, 9, "pAfI");
        // Calls EndPlot on every way out of the body, including a refusal or a solver exception.
        // It is set up before BeginPlot, so EndPlot also runs when BeginPlot itself throws.
        struct PlotScope {
            zq::InterfacePart* p;
            ~PlotScope() { p->EndPlot(); }
        } scope{p};
        // The row count is known only once the plot has begun, so the four arrays that depend on
        // it are checked here and not with the others above.
        const int64_t rows = p->BeginPlot(entity, id);
        RequireLength(pRC, nRC, 3 * rows, "pRC");
        RequireLength(pEC, nEC, 3 * rows, "pEC");
        RequireLength(pRI, nRI, 3 * rows, "pRI");
        RequireLength(pEI, nEI, 3 * rows, "pEI");
        // Scratch space for the quantity that was not asked for: with quantity 1 the strain goes
        // to out, while the stress lands here and is dropped.
        double strain[zq::kStrainLayer] = {};
        double stress[zq::kStressLayer] = {};
        plot_strain_stress_nstep_common(p, in(pRC), in(pEC), in(pAfC), in(pRI), in(pEI), in(pAfI), properties,
                                        materials, quantity, entity, bTop, id, quantity == 1 ? out : strain,
                                        quantity == 2 ? out : stress);
    });
}
