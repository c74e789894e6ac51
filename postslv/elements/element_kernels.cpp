// Dispatch table of the element kernels by type code.
#include "elements/element_kernels.h"

#include "kernels/solid_kernels.h"

namespace zq {

namespace {

ElementKernel solid(SolidEntry e, SolidPlot p) {
    ElementKernel k;
    k.solid = e;
    k.solid_plot = p;
    return k;
}

struct KernelTable {
    ElementKernel rows[20];
    KernelTable() {
        // The tet4 row fills solid_plot_single, because the element has one value set and takes no
        // position; its solid_plot stays null, so a caller must test which plot pointer is set.
        rows[7].solid = tet4_strain_stress;
        rows[7].solid_plot_single = tet4_plot_strain_stress;
        rows[9] = solid(hex8_strain_stress, hex8_plot_strain_stress);
        rows[11] = solid(wedge6_strain_stress, wedge6_plot_strain_stress);
        rows[18] = solid(pyramid5_strain_stress, pyramid5_plot_strain_stress);
    }
};

const KernelTable kTable;
const ElementKernel kNone;

}  // namespace

const ElementKernel& element_kernel(int32_t code) {
    // Codes outside 0-19 share kNone, so the returned reference is usable without a range check by
    // the caller.
    if (code < 0 || code >= 20) return kNone;
    return kTable.rows[code];
}

}  // namespace zq
