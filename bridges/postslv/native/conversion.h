// Conversion of the host's materials and properties (as ZqbMaterial and
// ZqbProperty records) into the post-solver's material table and property
// array, and their release.
#pragma once

#include <cstdint>
#include <memory>

#include "native/zqb_postslv.h"

namespace zqb::postslv {

// The material table: materials[r] for every record at position r.index,
// the sub-material arrays by kind, group = rank of the kind's first
// appearance. Throws zqb::ArgumentError naming the refused member.
CMaterialInfo* BuildMaterialInfo(const ZqbMaterial* records, int32_t count, const double* values,
                                 int64_t nvalues);
void FreeMaterialInfo(CMaterialInfo* mat);

// The property array, entry i from records[i] (null for ZQB_PROPERTY_OTHER);
// names are cut to 639 wide characters.
zq::PropertyVector* BuildFEPropertyInfo(const ZqbProperty* records, int32_t count, const char16_t* names,
                                        int64_t nnames, int32_t materials);
void FreeFEPropertyInfo(zq::PropertyVector* props);

}  // namespace zqb::postslv
