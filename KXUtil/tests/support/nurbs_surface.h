// A NURBS surface owned by a test: its knots and control points, and the
// _KX_BSURFACE view of them that the evaluator takes.
#pragma once

#include <array>
#include <vector>

#include "KXUtil/KXNurbs.h"

namespace kxtest {

struct Surface {
    int nu, nv, ku, kv;
    std::vector<double> uk, vk;
    std::vector<std::array<double, 4>> p;  // x, y, z, weight; row j * nu + i

    _KX_BSURFACE Get() const {
        _KX_BSURFACE s{};
        s.nu = nu;
        s.nv = nv;
        s.ku = ku;
        s.kv = kv;
        s.uknots = uk.data();
        s.vknots = vk.data();
        s.points = reinterpret_cast<const double(*)[4]>(p.data());
        return s;
    }
};

}  // namespace kxtest
