// This file evaluates the road of a CRG data set: the reference line's points
// and cuts, road coordinates to plan positions and back, and the elevation
// with its border modes.
#include "crg/crg_surface.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "crg/crg_header.h"
#include "framework/road_exceptions.h"

namespace KX::Road::Crg {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A point within this fraction of an increment of the border is on it.
constexpr double kBorderTolerance = 1e-6;
// A road coordinate within this fraction of a cell of a row or a long section
// lies on it: the rounding of a coordinate found again from its plan position
// does not weigh in the next row (which may be NaN).
constexpr double kNodeTolerance = 1e-9;
// A plan point within this fraction of an interval beyond its strip still
// belongs to it (rounding of a point computed on the shared cut).
constexpr double kStripTolerance = 1e-9;
// A cell fraction in [0, 1], ends within the node tolerance onto the ends.
double Snap(double t) {
    if (!(t > kNodeTolerance)) return 0.0;
    if (!(t < 1 - kNodeTolerance)) return 1.0;
    return t;
}

bool AllFinite(const std::vector<double>& values) {
    for (double x : values)
        if (!std::isfinite(x)) return false;
    return true;
}

}  // namespace

Surface::Surface(RoadData data) : m_data(std::move(data)) {
    const RoadData& d = m_data;
    m_uEnd = d.UEnd();
    m_tolU = kBorderTolerance * d.uIncrement;
    double minStep = d.v[1] - d.v[0];
    for (size_t j = 1; j + 1 < d.nv; ++j) minStep = std::min(minStep, d.v[j + 1] - d.v[j]);
    m_tolV = kBorderTolerance * minStep;
    m_vStep = (d.v.back() - d.v.front()) / static_cast<double>(d.nv - 1);
    if (!std::isfinite(m_uEnd) || !std::isfinite(m_vStep) || !(m_vStep > 0))
        throw LoadError("the road's extent is not a finite length");

    if (d.phi.empty()) {
        m_cos0 = std::cos(d.phi0);
        m_sin0 = std::sin(d.phi0);
        const double span = m_uEnd - d.uStart;
        if (!std::isfinite(d.x0 + span * m_cos0) || !std::isfinite(d.y0 + span * m_sin0))
            throw LoadError("the reference line leaves the range of finite numbers");
    } else {
        const size_t n = d.nu - 1;  // intervals
        m_ex.resize(n);
        m_ey.resize(n);
        for (size_t k = 0; k < n; ++k) {
            m_ex[k] = std::cos(d.phi[k + 1]);
            m_ey[k] = std::sin(d.phi[k + 1]);
        }
        m_px.resize(d.nu);
        m_py.resize(d.nu);
        m_px[0] = d.x0;
        m_py[0] = d.y0;
        for (size_t i = 1; i < d.nu; ++i) {
            m_px[i] = m_px[i - 1] + d.uIncrement * m_ex[i - 1];
            m_py[i] = m_py[i - 1] + d.uIncrement * m_ey[i - 1];
        }
        m_cx.resize(d.nu);
        m_cy.resize(d.nu);
        m_cx[0] = -m_ey[0];
        m_cy[0] = m_ex[0];
        m_cx[d.nu - 1] = -m_ey[n - 1];
        m_cy[d.nu - 1] = m_ex[n - 1];
        for (size_t i = 1; i + 1 < d.nu; ++i) {
            // The bisector of the two interval normals, stretched so that its
            // projection on either is 1: (n1 + n2) / (1 + cos d). From the
            // directions, not the angles, so that headings of any size (and
            // jumps by 2 pi) give the same cut.
            const double cosChange = m_ex[i - 1] * m_ex[i] + m_ey[i - 1] * m_ey[i];
            if (!(cosChange >= 0)) {
                const double sinChange = m_ex[i - 1] * m_ey[i] - m_ey[i - 1] * m_ex[i];
                throw LoadError(FormatString("the heading changes by %g rad at row %zu (at most pi/2)",
                                             std::atan2(sinChange, cosChange), i));
            }
            const double stretch = 1.0 / (1.0 + cosChange);
            m_cx[i] = -(m_ey[i - 1] + m_ey[i]) * stretch;
            m_cy[i] = (m_ex[i - 1] + m_ex[i]) * stretch;
        }
        if (!AllFinite(m_px) || !AllFinite(m_py))
            throw LoadError("the reference line leaves the range of finite numbers");
    }
    if (!d.slope.empty()) {
        m_zr.resize(d.nu);
        m_zr[0] = d.z0;
        for (size_t i = 1; i < d.nu; ++i) m_zr[i] = m_zr[i - 1] + d.uIncrement * d.slope[i];
        if (!AllFinite(m_zr)) throw LoadError("the reference line's elevation leaves the range of finite numbers");
    } else if (!std::isfinite(d.z0 + d.slope0 * (m_uEnd - d.uStart))) {
        throw LoadError("the reference line's elevation leaves the range of finite numbers");
    }
}

void Surface::RowCell(double u, size_t* i, double* a) const {
    const RoadData& d = m_data;
    const size_t last = d.nu - 2;
    const double q = (u - d.uStart) / d.uIncrement;
    size_t k = !(q > 0) ? 0 : (q >= static_cast<double>(last) ? last : static_cast<size_t>(q));
    double uk = d.uStart + static_cast<double>(k) * d.uIncrement;
    if (u < uk && k > 0) {
        --k;
        uk = d.uStart + static_cast<double>(k) * d.uIncrement;
    } else if (k < last && u >= d.uStart + static_cast<double>(k + 1) * d.uIncrement) {
        ++k;
        uk = d.uStart + static_cast<double>(k) * d.uIncrement;
    }
    *i = k;
    *a = Snap((u - uk) / d.uIncrement);
}

void Surface::ColumnCell(double v, size_t* j, double* b) const {
    const std::vector<double>& vs = m_data.v;
    const size_t last = m_data.nv - 2;
    const double q = (v - vs[0]) / m_vStep;
    size_t k = !(q > 0) ? 0 : (q >= static_cast<double>(last) ? last : static_cast<size_t>(q));
    while (k > 0 && v < vs[k]) --k;
    while (k < last && v >= vs[k + 1]) ++k;
    *j = k;
    *b = Snap((v - vs[k]) / (vs[k + 1] - vs[k]));
}

double Surface::Border(double x, double lo, double hi, double tol, int mode, bool* outside) {
    if (x >= lo - tol && x <= hi + tol) {
        *outside = false;
        return std::clamp(x, lo, hi);
    }
    *outside = true;
    const double span = hi - lo;
    switch (mode) {
        case 3: {  // repeat
            double r = std::fmod(x - lo, span);
            if (r < 0) r += span;
            return std::clamp(lo + r, lo, hi);
        }
        case 4: {  // mirror
            double r = std::fmod(x - lo, 2 * span);
            if (r < 0) r += 2 * span;
            if (r > span) r = 2 * span - r;
            return std::clamp(lo + r, lo, hi);
        }
        default: return std::clamp(x, lo, hi);  // 0 and 1 do not evaluate the grid; 2 keeps the border
    }
}

double Surface::UVToZ(double u, double v) const {
    const RoadData& d = m_data;
    if (std::isnan(u) || std::isnan(v)) return kNaN;
    bool outU = false, outV = false;
    const double uu = Border(u, d.uStart, m_uEnd, m_tolU, d.border.modeU, &outU);
    const double vv = Border(v, d.v.front(), d.v.back(), m_tolV, d.border.modeV, &outV);
    const int modeU = outU ? d.border.modeU : -1, modeV = outV ? d.border.modeV : -1;
    if (modeU == 0 || modeV == 0) return kNaN;
    double offset = 0;
    if (modeU == 1 || modeU == 2) offset += d.border.offsetU;
    if (modeV == 1 || modeV == 2) offset += d.border.offsetV;
    if (modeU == 1 || modeV == 1) return offset;

    size_t i, j;
    double a, b;
    RowCell(uu, &i, &a);
    ColumnCell(vv, &j, &b);
    const double* r0 = d.z->data() + i * d.nv + j;
    const double* r1 = r0 + d.nv;
    const double w00 = (1 - a) * (1 - b), w10 = a * (1 - b), w01 = (1 - a) * b, w11 = a * b;
    double g = 0;
    if (w00 != 0) g += w00 * r0[0];
    if (w10 != 0) g += w10 * r1[0];
    if (w01 != 0) g += w01 * r0[1];
    if (w11 != 0) g += w11 * r1[1];
    const double zr = m_zr.empty() ? d.z0 + d.slope0 * (uu - d.uStart) : (1 - a) * m_zr[i] + a * m_zr[i + 1];
    const double bank = d.banking.empty() ? d.banking0 : (1 - a) * d.banking[i] + a * d.banking[i + 1];
    return g + zr + bank * vv + offset;
}

void Surface::UVToXY(int& interval, double u, double v, double* x, double* y) const {
    const RoadData& d = m_data;
    if (std::isnan(u) || std::isnan(v)) {
        *x = *y = kNaN;
        return;
    }
    if (d.phi.empty()) {
        const double s = u - d.uStart;
        *x = d.x0 + s * m_cos0 - v * m_sin0;
        *y = d.y0 + s * m_sin0 + v * m_cos0;
        return;
    }
    const size_t n = d.nu - 1;
    if (u < d.uStart) {
        const double s = u - d.uStart;
        *x = m_px[0] + s * m_ex[0] + v * m_cx[0];
        *y = m_py[0] + s * m_ey[0] + v * m_cy[0];
        interval = 0;
        return;
    }
    if (u > m_uEnd) {
        const double s = u - m_uEnd;
        *x = m_px[n] + s * m_ex[n - 1] + v * m_cx[n];
        *y = m_py[n] + s * m_ey[n - 1] + v * m_cy[n];
        interval = static_cast<int>(n - 1);
        return;
    }
    size_t i;
    double a;
    RowCell(u, &i, &a);
    *x = (1 - a) * (m_px[i] + v * m_cx[i]) + a * (m_px[i + 1] + v * m_cx[i + 1]);
    *y = (1 - a) * (m_py[i] + v * m_cy[i]) + a * (m_py[i + 1] + v * m_cy[i + 1]);
    interval = static_cast<int>(i);
}

bool Surface::SolveInterval(size_t k, double x, double y, double* t, double* v) const {
    // v is the signed distance from the interval's line; the cut points at
    // that v span a segment parallel to it, along which t runs from 0 to 1.
    const double vv = -m_ey[k] * (x - m_px[k]) + m_ex[k] * (y - m_py[k]);
    const double ax = m_px[k] + vv * m_cx[k], ay = m_py[k] + vv * m_cy[k];
    const double bx = m_px[k + 1] + vv * m_cx[k + 1], by = m_py[k + 1] + vv * m_cy[k + 1];
    const double extent = m_ex[k] * (bx - ax) + m_ey[k] * (by - ay);
    if (!(extent > 0)) return false;  // the two cuts cross before this v
    *t = (m_ex[k] * (x - ax) + m_ey[k] * (y - ay)) / extent;
    *v = vv;
    return true;
}

bool Surface::XYToUV(int& interval, double x, double y, double* u, double* v) const {
    const RoadData& d = m_data;
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    if (d.phi.empty()) {
        const double dx = x - d.x0, dy = y - d.y0;
        *u = d.uStart + dx * m_cos0 + dy * m_sin0;
        *v = -dx * m_sin0 + dy * m_cos0;
        return true;
    }
    const size_t n = d.nu - 1;
    // The straight continuations beyond the first and the last row.
    auto before = [&](double* uu, double* vv) {
        const double dx = x - m_px[0], dy = y - m_py[0];
        *uu = d.uStart + dx * m_ex[0] + dy * m_ey[0];
        *vv = -dx * m_ey[0] + dy * m_ex[0];
    };
    auto after = [&](double* uu, double* vv) {
        const double dx = x - m_px[n], dy = y - m_py[n];
        *uu = m_uEnd + dx * m_ex[n - 1] + dy * m_ey[n - 1];
        *vv = -dx * m_ey[n - 1] + dy * m_ex[n - 1];
    };
    auto inside = [&](size_t k, double t, double vv) {
        *u = d.uStart + (static_cast<double>(k) + t) * d.uIncrement;
        *v = vv;
        interval = static_cast<int>(k);
    };

    // Walk from the interval last met towards the strip that holds the point.
    size_t k = std::clamp<long>(interval, 0, static_cast<long>(n - 1));
    int lastMove = 0;
    for (size_t step = 0; step <= n; ++step) {
        double t, vv;
        if (!SolveInterval(k, x, y, &t, &vv)) break;
        if (t < -kStripTolerance) {
            if (k == 0) {
                before(u, v);
                interval = 0;
                return true;
            }
            if (lastMove > 0) break;  // between two strips: search them all
            --k;
            lastMove = -1;
        } else if (t > 1 + kStripTolerance) {
            if (k == n - 1) {
                after(u, v);
                interval = static_cast<int>(n - 1);
                return true;
            }
            if (lastMove < 0) break;
            ++k;
            lastMove = 1;
        } else {
            inside(k, t, vv);
            return true;
        }
    }
    // Every strip that holds the point; the one nearest the reference line.
    double bestV = std::numeric_limits<double>::infinity(), bestT = 0, bestSigned = 0;
    long best = -1;
    for (size_t c = 0; c < n; ++c) {
        double t, vv;
        if (!SolveInterval(c, x, y, &t, &vv)) continue;
        if (t >= -kStripTolerance && t <= 1 + kStripTolerance && std::fabs(vv) < bestV) {
            bestV = std::fabs(vv);
            bestT = t;
            bestSigned = vv;
            best = static_cast<long>(c);
        }
    }
    double uu, vv;
    before(&uu, &vv);
    if (uu < d.uStart && std::fabs(vv) < bestV) {
        *u = uu;
        *v = vv;
        interval = 0;
        return true;
    }
    after(&uu, &vv);
    if (uu > m_uEnd && std::fabs(vv) < bestV) {
        *u = uu;
        *v = vv;
        interval = static_cast<int>(n - 1);
        return true;
    }
    if (best < 0) return false;
    inside(static_cast<size_t>(best), bestT, bestSigned);
    return true;
}

double Surface::HeadingAt(double u) const {
    const RoadData& d = m_data;
    if (d.phi.empty()) return d.phi0;
    size_t i;
    double a;
    RowCell(std::clamp(u, d.uStart, m_uEnd), &i, &a);
    return d.phi[i + 1];
}

double Surface::ReferenceZ(double u) const {
    const RoadData& d = m_data;
    const double uu = std::clamp(u, d.uStart, m_uEnd);
    if (m_zr.empty()) return d.z0 + d.slope0 * (uu - d.uStart);
    size_t i;
    double a;
    RowCell(uu, &i, &a);
    return (1 - a) * m_zr[i] + a * m_zr[i + 1];
}

}  // namespace KX::Road::Crg
