// This file implements the NURBS evaluator: B-spline basis values and first
// derivatives by the Cox-de Boor recursion, evaluated only over the spans
// that can be non-zero, and the rational surface point with its partial
// derivatives summed over the control points that the basis reaches.
#include "KXUtil/KXNurbs.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "math/KXVecKernel.h"

namespace KX {

namespace {

// Distance by which the parameter is kept inside the knot range.
constexpr double kClampOffset = 1e-10;

// First and last index in [0, n) whose value or derivative is non-zero; the
// terms outside add exact zeros. Returns false when there is none.
bool ActiveRange(const double* N, const double* dN, int n, int& lo, int& hi) {
    lo = 0;
    while (lo < n && N[lo] == 0.0 && dN[lo] == 0.0) ++lo;
    if (lo == n) return false;
    hi = n - 1;
    while (N[hi] == 0.0 && dN[hi] == 0.0) --hi;
    return true;
}

}  // namespace

NurbsDrawUtilImpl::NurbsDrawUtilImpl() = default;
NurbsDrawUtilImpl::NurbsDrawUtilImpl(const NurbsDrawUtilImpl&) = default;
NurbsDrawUtilImpl::NurbsDrawUtilImpl(NurbsDrawUtilImpl&&) noexcept = default;
NurbsDrawUtilImpl& NurbsDrawUtilImpl::operator=(const NurbsDrawUtilImpl&) = default;
NurbsDrawUtilImpl& NurbsDrawUtilImpl::operator=(NurbsDrawUtilImpl&&) noexcept = default;
NurbsDrawUtilImpl::~NurbsDrawUtilImpl() = default;

void NurbsDrawUtilImpl::get_coeff_nurbs(int k, double t, int n, const double* knots, double* N,
                                        double* dN) {
    if (k < 1 || n < 1 || !knots || !N || !dN) return;
    if (static_cast<std::int64_t>(k) + n > INT32_MAX) return;
    const double* T = knots;
    const int m = k + n;  // knot count

    // Clamp by the first knot (the evaluator's convention for its knot kinds).
    if (T[0] == 0.0) {
        if (t <= T[0]) t = T[0] + kClampOffset;
        if (t >= T[m - 1]) t = T[m - 1] - kClampOffset;
    } else if (T[0] < 0.0) {
        if (t <= T[1]) t = T[1] + kClampOffset;
        if (t >= T[m - 2]) t = T[m - 2] - kClampOffset;
    }

    // Order 1: the indicator of each span [t_i, t_(i+1)). lo..hi bound the
    // spans that hold t; a linear scan so that empty (repeated-knot) spans and
    // any knot order end it.
    int lo = m, hi = -1;
    for (int i = 0; i <= m - 2; ++i) {
        const bool in = T[i] <= t && t < T[i + 1];
        N[i] = in ? 1.0 : 0.0;
        dN[i] = 0.0;
        if (in) {
            lo = std::min(lo, i);
            hi = i;
        }
    }
    // t at the end of the domain belongs to no half-open span: take the last
    // non-empty one, which gives N[n-1] = 1 at a clamped end and the one-sided
    // derivatives there.
    if (hi < 0 && t == T[m - 1]) {
        for (int i = m - 2; i >= 0; --i) {
            if (T[i] < T[i + 1]) {
                N[i] = 1.0;
                lo = hi = i;
                break;
            }
        }
    }
    if (hi < 0) return;  // t outside the knots: every value and derivative is 0

    // Orders 2 .. k in place, i increasing so that N[i+1] still holds the lower
    // order. Outside lo-p .. hi both lower-order functions are 0, so the full
    // recursion would only write zeros there. 1/d is 0 for a zero-length span
    // and a term with an exactly zero N or dN factor is 0.
    for (int p = 1; p < k; ++p) {
        const int ilo = std::max(0, lo - p);
        const int ihi = std::min(hi, m - 2 - p);
        for (int i = ilo; i <= ihi; ++i) {
            const double d1 = T[i + p] - T[i];
            const double d2 = T[i + p + 1] - T[i + 1];
            const double a = t - T[i];
            const double b = T[i + p + 1] - t;
            const double n0 = N[i], n1 = N[i + 1], dn0 = dN[i], dn1 = dN[i + 1];
            const bool l = d1 != 0.0, r = d2 != 0.0;
            const double value = (l && n0 != 0.0 ? a * n0 / d1 : 0.0) +
                                 (r && n1 != 0.0 ? b * n1 / d2 : 0.0);
            // d/dt of the recursion by the product rule, terms in this order.
            const double slope = (l && n0 != 0.0 ? n0 / d1 : 0.0) -
                                 (r && n1 != 0.0 ? n1 / d2 : 0.0) +
                                 (l && dn0 != 0.0 ? a * dn0 / d1 : 0.0) +
                                 (r && dn1 != 0.0 ? b * dn1 / d2 : 0.0);
            N[i] = value;
            dN[i] = slope;
        }
    }
}

int NurbsDrawUtilImpl::get_pos_nurbs_surf(const double (*P)[4], int nu, int nv,
                                          const double* Nu, const double* Nv,
                                          const double* dNu, const double* dNv, double* S,
                                          double* Su, double* Sv) {
    for (double* out : {S, Su, Sv})
        if (out) out[0] = out[1] = out[2] = 0.0;
    if (!S || !Su || !Sv) return 1;
    if (nu < 1 || nv < 1 || !P || !Nu || !Nv || !dNu || !dNv) return 1;

    // Only control points whose u and v functions (or derivatives) are
    // non-zero contribute; the others add exact zeros.
    int ilo, ihi, jlo, jhi;
    if (!ActiveRange(Nu, dNu, nu, ilo, ihi) || !ActiveRange(Nv, dNv, nv, jlo, jhi)) return 1;

    const auto row = [&](int i, int j) -> const double* {
        return P[static_cast<std::ptrdiff_t>(j) * nu + i];
    };

    double W = 0.0, Wu = 0.0, Wv = 0.0;
    for (int j = jlo; j <= jhi; ++j) {
        for (int i = ilo; i <= ihi; ++i) {
            const double w = row(i, j)[3];
            W += Nu[i] * Nv[j] * w;
            Wu += dNu[i] * Nv[j] * w;
            Wv += Nu[i] * dNv[j] * w;
        }
    }
    if (W == 0.0) return 1;

    double s[3] = {0, 0, 0}, su[3] = {0, 0, 0}, sv[3] = {0, 0, 0};
    for (int j = jlo; j <= jhi; ++j) {
        for (int i = ilo; i <= ihi; ++i) {
            const double* p = row(i, j);
            const double w = p[3];
            const double R = Nu[i] * Nv[j] * w / W;
            const double Ru = dNu[i] * Nv[j] * w / W - R * Wu / W;
            const double Rv = Nu[i] * dNv[j] * w / W - R * Wv / W;
            for (int c = 0; c < 3; ++c) {
                s[c] += R * p[c];
                su[c] += Ru * p[c];
                sv[c] += Rv * p[c];
            }
        }
    }
    for (int c = 0; c < 3; ++c) {
        S[c] = s[c];
        Su[c] = su[c];
        Sv[c] = sv[c];
    }
    return 0;
}

int NurbsDrawUtilImpl::get_point_surface_b(_KX_BSURFACE surface, double u, double v, double* S,
                                           double* Su, double* Sv) {
    const std::int64_t nu = surface.nu, nv = surface.nv, ku = surface.ku, kv = surface.kv;
    if (nu < 1 || nv < 1 || ku < 1 || kv < 1) return 1;
    if (ku + nu > kNurbsMaxKnots || kv + nv > kNurbsMaxKnots) return 1;
    if (!surface.uknots || !surface.vknots || !surface.points || !S || !Su || !Sv) return 1;

    // Fixed work arrays; the part that the recursion uses is zeroed.
    double Nu[kNurbsMaxKnots], dNu[kNurbsMaxKnots], Nv[kNurbsMaxKnots], dNv[kNurbsMaxKnots];
    std::fill_n(Nu, ku + nu, 0.0);
    std::fill_n(dNu, ku + nu, 0.0);
    std::fill_n(Nv, kv + nv, 0.0);
    std::fill_n(dNv, kv + nv, 0.0);

    INurbsDrawUtil& self = *this;  // through the interface, so overrides apply
    self.get_coeff_nurbs(surface.ku, u, surface.nu, surface.uknots, Nu, dNu);
    self.get_coeff_nurbs(surface.kv, v, surface.nv, surface.vknots, Nv, dNv);
    return self.get_pos_nurbs_surf(surface.points, surface.nu, surface.nv, Nu, Nv, dNu, dNv, S,
                                   Su, Sv);
}

void NurbsDrawUtilImpl::vectlvec(const double* a, const double* b, double* out) {
    if (!a || !b || !out) return;
    Detail::Cross3(a, b, out);
}

void NurbsDrawUtilImpl::vectrvec(const double* a, const double* b, double& out) {
    if (!a || !b) return;
    out = Detail::Dot3(a, b);
}

void NurbsDrawUtilImpl::normalization_vec(double* v, int& zero) {
    zero = 1;
    if (!v) return;
    const double l2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (l2 == 0.0) return;
    const double l = std::sqrt(l2);
    v[0] /= l;
    v[1] /= l;
    v[2] /= l;
    zero = 0;
}

}  // namespace KX
