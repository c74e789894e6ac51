// The road of one CRG data set and its evaluation: the reference line in the
// x/y plane, the elevation grid with the reference line's elevation, slope and
// banking, and the border modes.
//
// Rows: row i (0 .. nu - 1) lies at u_i = uStart + i * uIncrement. Columns:
// column j (0 .. nv - 1) at v[j], ascending. Elevation (i, j) is z[i * nv + j].
//
// Reference line: straight at heading phi0 from (x0, y0), or, with a heading
// channel, the polyline P_0 = (x0, y0), P_i = P_(i-1) + uIncrement (cos phi[i],
// sin phi[i]) (phi[i] the heading of the interval from row i - 1 to row i).
// The lateral cut of a row is the normal of its interval at the two ends, and
// at an inner row the bisector of its two intervals stretched by 1 / cos(d/2)
// (d the heading change, taken into (-pi, pi], at most pi/2), so that the
// point v on the cut lies |v| from both interval lines. Between rows the two
// cut points are blended linearly; beyond the ends the road goes straight on.
//
// Elevation: z(u, v) = G(u, v) + Zr(u) + B(u) v, G bilinear in the grid (a
// NaN corner counts only with a non-zero weight), Zr the reference line's
// elevation (z0 plus the integral of the slope) and B the banking, both
// linear between rows. Outside the grid the border mode of each direction
// decides: 0 NaN, 1 the border offset, 2 the border value (clamped) plus the
// offset, 3 the grid repeated, 4 mirrored. A point within a millionth of an
// increment of the border counts as on it, and one within a billionth of a
// cell of a row or a long section as on that row or section.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace KX::Road::Crg {

struct BorderOptions {
    int modeU = 2, modeV = 2;
    double offsetU = 0, offsetV = 0;
};

// The road as loaded, or as modifiers left it.
struct RoadData {
    size_t nu = 0, nv = 0;
    double uStart = 0, uIncrement = 0;
    std::vector<double> v;                         // nv lateral positions, ascending
    double vIncrement = 0;                         // the V increment reported
    std::shared_ptr<const std::vector<double>> z;  // nu * nv, row-major
    double x0 = 0, y0 = 0, phi0 = 0;               // start point; heading of a straight line
    std::vector<double> phi;                       // heading channel (nu, phi[0] unused) or empty
    double z0 = 0, slope0 = 0;
    std::vector<double> slope;                     // slope channel (nu, slope[0] unused) or empty
    double banking0 = 0;
    std::vector<double> banking;                   // banking channel (nu) or empty
    BorderOptions border;

    double UEnd() const { return uStart + static_cast<double>(nu - 1) * uIncrement; }
};

class Surface {
public:
    // Derives the reference line's points, cuts and elevations. Throws
    // LoadError when they leave the range of finite numbers.
    explicit Surface(RoadData data);

    const RoadData& Data() const { return m_data; }
    double UEnd() const { return m_uEnd; }

    // `interval` is a contact point's state: the reference-line interval last
    // met (0 .. nu - 2), read as the start of the search and updated.
    void UVToXY(int& interval, double u, double v, double* x, double* y) const;
    bool XYToUV(int& interval, double x, double y, double* u, double* v) const;
    double UVToZ(double u, double v) const;

    // Heading of the reference line and its elevation Zr at u (clamped to the
    // rows).
    double HeadingAt(double u) const;
    double ReferenceZ(double u) const;

private:
    // Row cell of a u within the rows: u_i <= u < u_(i+1) (i = nu - 2 at the
    // end), a = (u - u_i) / uIncrement in [0, 1] (snapped to the ends within
    // the node tolerance).
    void RowCell(double u, size_t* i, double* a) const;
    void ColumnCell(double v, size_t* j, double* b) const;
    // Maps a coordinate outside [lo, hi] back by the border mode; false for
    // mode 0 (NaN). `outside` tells whether it was outside.
    static double Border(double x, double lo, double hi, double tol, int mode, bool* outside);
    // (t, v) of the plan point q in interval k; false when the interval's
    // strip has no extent at that v.
    bool SolveInterval(size_t k, double x, double y, double* t, double* v) const;

    RoadData m_data;
    double m_uEnd = 0;
    double m_tolU = 0, m_tolV = 0;
    double m_vStep = 0;  // mean column spacing, for the column search
    double m_cos0 = 1, m_sin0 = 0;
    // Heading channel: row points, cut vectors (per unit v) and interval
    // directions (nu - 1 of them).
    std::vector<double> m_px, m_py, m_cx, m_cy, m_ex, m_ey;
    std::vector<double> m_zr;  // slope channel: Zr at the rows
};

}  // namespace KX::Road::Crg
