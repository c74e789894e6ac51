// The contact-mapping object of PostSlv and the conversion of the host's
// 41-value contact-point records into Cctpoint.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "native/zqb_postslv.h"

// A mapping object with what its initialisation was given: the length of
// each group's node array (doubles), which every calculation must reach.
struct ZqbContact {
    CcontactResultMapping mapping;
    std::vector<int64_t> group_doubles;
};

struct ZqbContactResults {
    zq::vector<zq::vector<CResult>> rows;  // one per geometry group
};

namespace zqb::postslv {

// Values of one host contact-point record.
inline constexpr int32_t kContactRecordValues = 41;

// The Cctpoint of one record (kContactRecordValues values): every value used
// once; the face indexes (values 35 and 36) truncated toward zero. A face
// index that is not finite or does not fit an int32 is refused as name.
Cctpoint ContactPoint(const double* record, const std::string& name);

}  // namespace zqb::postslv
