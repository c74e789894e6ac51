// Element properties. The stress recovery casts a zq::Cfeprop at run time to
// the kind the element's type code needs; a property of another kind casts to
// null. The classes carry the export macro so that the host's objects and the
// library's casts share one type identity across the shared-library boundary.
#pragma once

#include <cstdint>

#include "zqpostslv/zq_export.h"

namespace zq {

class ZQ_EXPORT Cfeprop {
public:
    virtual ~Cfeprop() = default;
    int32_t index = 0;          // position in the property vector
    int32_t seq_material = 0;   // index of the material in the zq::Cmaterial vector
    wchar_t name[640] = {};     // zero-terminated
};

// Two-node beam.
class ZQ_EXPORT Cpbeam : public Cfeprop {
public:
    double ref_vector[3] = {};   // fixes the beam's local frame
    double area = 0.0;           // section area
    double moment_area[6] = {};  // section moments (not read by the stress recovery)
};

class ZQ_EXPORT Cpshell : public Cfeprop {
public:
    double thickness = 0.0;
    double orientation[9] = {};  // material orientation, column-major (orthotropic materials)
};

class ZQ_EXPORT Cpsolid : public Cfeprop {
public:
    double orientation[9] = {};  // material orientation, column-major (orthotropic materials)
};

}  // namespace zq
