// NURBS evaluator: B-spline basis functions and their first derivatives by
// the Cox-de Boor recursion, and the point and the two first partial
// derivatives of a rational B-spline surface. Stateless; every operation is
// virtual and get_point_surface_b calls the others through the interface.
#pragma once

#include <cstdint>

#include "KXUtil/KXExport.h"

// A rational B-spline surface, passed by value; the evaluator only reads it.
struct _KX_BSURFACE {
    std::int32_t nu;  // control points along u
    std::int32_t nv;  // control points along v
    std::int32_t ku;  // order (degree + 1) along u
    std::int32_t kv;  // order along v
    std::int64_t reserved;            // not read by the evaluator
    const double* uknots;             // ku + nu values
    const double* vknots;             // kv + nv values
    const double (*points)[4];        // nu x nv rows of x, y, z, weight; point
                                      // (i, j) at row j * nu + i (u fastest)
};

namespace KX {

// Largest knot count (order + control points) in one direction that
// get_point_surface_b evaluates.
constexpr int kNurbsMaxKnots = 1000;

class KX_UTIL_API INurbsDrawUtil {
public:
    // Basis of order k (degree k - 1) at parameter t over n control points and
    // the k + n knots: N[0..n-1] the values, dN[0..n-1] their derivatives in t.
    // N and dN need k + n - 1 entries; entries n .. k + n - 2 are work space.
    // The parameter is first clamped by the first knot t0: t0 = 0 keeps t
    // within 1e-10 inside the first and last knots, t0 < 0 within the second
    // and second-to-last, t0 > 0 leaves it. t equal to the last knot is taken
    // in the last non-empty span (the left limit). Nothing is written when k
    // or n is below 1 or a pointer is null.
    virtual void get_coeff_nurbs(int k, double t, int n, const double* knots, double* N,
                                 double* dN) = 0;
    // Surface point S and partial derivatives Su, Sv (3 doubles each) from the
    // basis values Nu, dNu (nu entries) and Nv, dNv (nv entries) and the
    // control points P (row j * nu + i). Returns 0, or 1 with S, Su and Sv set
    // to 0 when nu or nv is below 1, a pointer is null or the weight sum is 0.
    virtual int get_pos_nurbs_surf(const double (*P)[4], int nu, int nv, const double* Nu,
                                   const double* Nv, const double* dNu, const double* dNv,
                                   double* S, double* Su, double* Sv) = 0;
    // Both bases and the surface in one call. Returns 1 without writing S, Su
    // and Sv when an order or a count is below 1, ku + nu or kv + nv exceeds
    // kNurbsMaxKnots or a pointer is null; otherwise the result of
    // get_pos_nurbs_surf.
    virtual int get_point_surface_b(_KX_BSURFACE surface, double u, double v, double* S,
                                    double* Su, double* Sv) = 0;
    // out = a x b.
    virtual void vectlvec(const double* a, const double* b, double* out) = 0;
    // out = a . b.
    virtual void vectrvec(const double* a, const double* b, double& out) = 0;
    // v scaled to unit length and zero = 0; when |v|^2 is exactly 0 (or v is
    // null) v is left as it is and zero = 1.
    virtual void normalization_vec(double* v, int& zero) = 0;

protected:
    // Not deleted through the interface (it has no virtual destructor).
    ~INurbsDrawUtil() = default;
};

class KX_UTIL_API NurbsDrawUtilImpl : public INurbsDrawUtil {
public:
    NurbsDrawUtilImpl();
    NurbsDrawUtilImpl(const NurbsDrawUtilImpl&);
    NurbsDrawUtilImpl(NurbsDrawUtilImpl&&) noexcept;
    NurbsDrawUtilImpl& operator=(const NurbsDrawUtilImpl&);
    NurbsDrawUtilImpl& operator=(NurbsDrawUtilImpl&&) noexcept;
    ~NurbsDrawUtilImpl();

    void get_coeff_nurbs(int k, double t, int n, const double* knots, double* N,
                         double* dN) override;
    int get_pos_nurbs_surf(const double (*P)[4], int nu, int nv, const double* Nu,
                           const double* Nv, const double* dNu, const double* dNv, double* S,
                           double* Su, double* Sv) override;
    int get_point_surface_b(_KX_BSURFACE surface, double u, double v, double* S, double* Su,
                            double* Sv) override;
    void vectlvec(const double* a, const double* b, double* out) override;
    void vectrvec(const double* a, const double* b, double& out) override;
    void normalization_vec(double* v, int& zero) override;
};

}  // namespace KX
