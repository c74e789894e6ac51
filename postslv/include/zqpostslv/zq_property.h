// Element properties. The stress recovery casts a zq::Cfeprop at run time to
// the kind the element's type code needs; a property of another kind casts to
// null.
#pragma once

#include <cstdint>

namespace zq {

class Cfeprop {
public:
    virtual ~Cfeprop() = default;
    int32_t index = 0;          // position in the property vector
    int32_t seq_material = 0;   // index of the material in the zq::Cmaterial vector
    wchar_t name[640] = {};     // zero-terminated
};

// Two-node beam.
class Cpbeam : public Cfeprop {
public:
    double ref_vector[3] = {};   // fixes the beam's local frame
    double area = 0.0;           // section area
    double moment_area[6] = {};  // section moments (not read by the stress recovery)
};

class Cpshell : public Cfeprop {
public:
    double thickness = 0.0;
    double orientation[9] = {};  // material orientation, column-major (orthotropic materials)
};

class Cpsolid : public Cfeprop {
public:
    double orientation[9] = {};  // material orientation, column-major (orthotropic materials)
};

}  // namespace zq
