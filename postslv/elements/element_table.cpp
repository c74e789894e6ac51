// Element type table: node counts, information block sizes, property kinds.
#include "elements/element_table.h"

namespace zq {

namespace {

constexpr ElementTypeInfo kUnknown = {-1, 0, PropertyKind::None};

// Indexed by type code.
constexpr ElementTypeInfo kTypes[] = {
    {2, 19, PropertyKind::Beam},     // 0 Line2
    {3, 0, PropertyKind::None},      // 1 (no kernel)
    {3, 42, PropertyKind::Shell},    // 2 Tri3
    {6, 108, PropertyKind::Shell},   // 3 Tri6
    {4, 80, PropertyKind::Shell},    // 4 Quad4
    {8, 160, PropertyKind::Shell},   // 5 Quad8
    {9, 0, PropertyKind::None},      // 6 (no kernel)
    {4, 24, PropertyKind::Solid},    // 7 Tet4
    {10, 150, PropertyKind::Solid},  // 8 Tet10
    {8, 216, PropertyKind::Solid},   // 9 Hex8
    {20, 540, PropertyKind::Solid},  // 10 Hex20
    {6, 54, PropertyKind::Solid},    // 11 Wedge6
    {15, 315, PropertyKind::Solid},  // 12 Wedge15
    kUnknown, kUnknown, kUnknown, kUnknown,  // 13-16
    {1, 0, PropertyKind::None},      // 17 (no kernel)
    {5, 90, PropertyKind::Solid},    // 18 Pyramid5
    {13, 234, PropertyKind::Solid},  // 19 Pyramid13
};
constexpr int32_t kTypeCount = static_cast<int32_t>(sizeof(kTypes) / sizeof(kTypes[0]));

}  // namespace

const ElementTypeInfo& element_type_info(int32_t code) {
    if (code < 0 || code >= kTypeCount) return kUnknown;
    return kTypes[code];
}

void element_info_size(int32_t code, const Cmaterial* material, int32_t* size) {
    const ElementTypeInfo& t = element_type_info(code);
    if (t.info_size == 0) return;
    *size += t.info_size;
    if (code != Line2 && material != nullptr && material->subtype == kSubtypeOrthotropic)
        *size += 9;
}

}  // namespace zq
