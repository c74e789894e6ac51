// Table of element type codes: node count, information block size and the
// property kind each kernel needs.
#pragma once

#include <cstdint>

#include "zqpostslv/zq_material.h"
#include "zqpostslv/zq_mesh.h"

namespace zq {

enum class PropertyKind : int32_t { None, Beam, Shell, Solid };

struct ElementTypeInfo {
    int32_t nodes;       // node count; -1 for a code outside the table
    int32_t info_size;   // information block in doubles (isotropic material); 0 without a kernel
    PropertyKind kind;   // property the kernel casts to; None without a kernel
};

// Codes 0-19 as listed (13-16 unknown); every other code, such as 21, gives
// {-1, 0, None}.
const ElementTypeInfo& element_type_info(int32_t code);

// Adds the block size of an element of this code and material to *size: the
// table's size, plus 9 for an orthotropic material (except for the beam).
void element_info_size(int32_t code, const Cmaterial* material, int32_t* size);

}  // namespace zq
