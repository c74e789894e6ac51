// This file applies the modifiers of a CRG data set: NaN replacement, scale
// factors and the moves of the reference line.
#include "crg/crg_modifiers.h"

#include <cmath>
#include <memory>
#include <vector>

#include "framework/road_exceptions.h"

namespace KX::Road::Crg {

namespace {

// Changes a copy of the surface's road data and returns it. ApplyModifiers fills NaN elevations,
// then scales, then moves the reference line at most once, so the move sees the elevations and
// slopes the earlier steps left. The elevation grid is held by a shared pointer: a step that
// alters it builds a new vector and swaps the pointer, which leaves the source surface untouched.
// AnyGiven scans a run of consecutive keys and so depends on the order of ModifierKey.
bool AnyGiven(const KeyValues& m, ModifierKey first, ModifierKey last) {
    for (int k = first; k <= last; ++k)
        if (m[k].has_value()) return true;
    return false;
}

// The nearest valid value of row `row` for column j (in v; the right one on
// a tie), or NaN when the row has none.
double NearestValid(const double* row, const std::vector<double>& v, size_t j) {
    double best = std::nan(""), distance = INFINITY;
    for (size_t k = 0; k < v.size(); ++k) {
        if (std::isnan(row[k])) continue;
        const double dk = std::fabs(v[k] - v[j]);
        // With v ascending from the right border, the strict comparison keeps the first of two
        // equally near values: valid values at v = -1 and v = 1 give column v = 0 the one at -1.
        if (dk < distance) {
            distance = dk;
            best = row[k];
        }
    }
    return best;
}

void ReplaceNaN(RoadData& d, int mode, double offset) {
    const std::vector<double>& z = *d.z;
    bool any = false;
    for (double x : z) any = any || std::isnan(x);
    if (!any || mode == 0) return;
    // Neighbours are read from the old grid and results go to this copy, so a filled value is not
    // taken for a valid one: 5, NaN, NaN with offset 0.1 becomes 5, 5.1, 5.1, not 5.2 at the end.
    auto out = std::make_shared<std::vector<double>>(z);
    for (size_t i = 0; i < d.nu; ++i) {
        const double* row = z.data() + i * d.nv;
        for (size_t j = 0; j < d.nv; ++j) {
            if (!std::isnan(row[j])) continue;
            const double base = mode == 1 ? 0.0 : NearestValid(row, d.v, j);
            (*out)[i * d.nv + j] = base + offset;
        }
    }
    // May free the grid that z refers to, so z must not be read after this.
    d.z = std::move(out);
}

void Scale(RoadData& d, const KeyValues& m) {
    const double zf = m[kScaleZGrid].value_or(0.0);
    if (zf != 0) {
        auto out = std::make_shared<std::vector<double>>(*d.z);
        for (double& x : *out) {
            x *= zf;
            // Tests for infinity and not for NaN, since NaN elevations may legally remain here.
            if (std::isinf(x)) throw LoadError("SCALE_Z_GRID takes an elevation beyond the range of finite numbers");
        }
        d.z = std::move(out);
    }
    const double sf = m[kScaleSlope].value_or(0.0);
    if (sf != 0) {
        d.slope0 *= sf;
        for (double& s : d.slope) s *= sf;
    }
    const double bf = m[kScaleBanking].value_or(0.0);
    if (bf != 0) {
        d.banking0 *= bf;
        for (double& b : d.banking) b *= bf;
    }
}

// Turns the reference line by `angle` about (cx, cy), then shifts it by
// (dx, dy, dz).
void Move(RoadData& d, double angle, double cx, double cy, double dx, double dy, double dz) {
    const double c = std::cos(angle), s = std::sin(angle);
    const double rx = d.x0 - cx, ry = d.y0 - cy;
    d.x0 = cx + (rx * c - ry * s) + dx;
    d.y0 = cy + (rx * s + ry * c) + dy;
    d.z0 += dz;
    if (angle != 0) {
        d.phi0 += angle;
        // Starts at 1 because the surface takes the direction of interval k from phi[k + 1] and
        // does not use phi[0].
        for (size_t i = 1; i < d.phi.size(); ++i) d.phi[i] += angle;
    }
}

}  // namespace

RoadData ApplyModifiers(const Surface& surface, const KeyValues& m) {
    RoadData d = surface.Data();
    if (m[kGridNaNMode]) ReplaceNaN(d, static_cast<int>(*m[kGridNaNMode]), m[kGridNaNOffset].value_or(0.0));
    Scale(d, m);

    if (AnyGiven(m, kRefpointU, kRefpointPhi)) {
        const Surface scaled(d);  // the reference line as the steps before left it
        const double u0 = d.uStart, u1 = d.UEnd();
        // With a U range of 100 to 300, a fraction of 0.25 and an offset of 10, ur is 100 + 0.25 *
        // 200 + 10 = 160.
        double ur = m[kRefpointU] ? *m[kRefpointU]
                                  : (m[kRefpointUFraction] ? u0 + *m[kRefpointUFraction] * (u1 - u0) : u0);
        ur += m[kRefpointUOffset].value_or(0.0);
        double vr = m[kRefpointV] ? *m[kRefpointV]
                                  : (m[kRefpointVFraction] ? d.v.front() + *m[kRefpointVFraction] * (d.v.back() - d.v.front())
                                                           : 0.0);
        vr += m[kRefpointVOffset].value_or(0.0);
        int interval = 0;
        double xr, yr;
        scaled.UVToXY(interval, ur, vr, &xr, &yr);
        const double angle = m[kRefpointPhi].value_or(0.0) - scaled.HeadingAt(ur);
        // Turning about (xr, yr) leaves that point in place, so the shift by target minus current
        // position lands it exactly on the target.
        Move(d, angle, xr, yr, m[kRefpointX].value_or(0.0) - xr, m[kRefpointY].value_or(0.0) - yr,
             m[kRefpointZ].value_or(0.0) - scaled.ReferenceZ(ur));
    } else if (AnyGiven(m, kReflineOffsetPhi, kReflineOffsetZ)) {
        Move(d, m[kReflineOffsetPhi].value_or(0.0), m[kReflineRotCenterX].value_or(d.x0),
             m[kReflineRotCenterY].value_or(d.y0), m[kReflineOffsetX].value_or(0.0),
             m[kReflineOffsetY].value_or(0.0), m[kReflineOffsetZ].value_or(0.0));
    }
    return d;
}

}  // namespace KX::Road::Crg
