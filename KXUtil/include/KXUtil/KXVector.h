// 3D row vectors: KX::Vector owns its three doubles, KX::PVector and
// KX::PVectorConst are views on three doubles (x, y, z) of the caller.
// The classes are built from a storage policy (KXVectorImpl, PArrImpl,
// PArrImplConst) and the operation templates VectorConstT (read-only) and
// VectorT (adds the changing operations). No virtual operations, no heap.
// Comparisons use the tolerance KX::GetMathRes().
#pragma once

#include <cassert>
#include <cmath>
#include <concepts>

#include "KXUtil/KXMath.h"

namespace KX {

namespace Detail {
// Kernels on three doubles shared by the classes and the flat functions.
// Tolerant equality: every |a[i] - b[i]| <= tolerance (NaN is never equal).
KX_UTIL_API bool VecEqual(const double* a, const double* b);
// Tolerant lexicographic order a < b.
KX_UTIL_API bool VecLess(const double* a, const double* b);
// a divided by its magnitude; a zero vector stays zero.
KX_UTIL_API void VecMakeUnit(double* a);
// Unit vector perpendicular to a in the plane of a and ref (falling back to
// the X and then the Y axis when a and ref are parallel).
KX_UTIL_API void VecOrtho(const double* a, const double* ref, double out[3]);
}  // namespace Detail

// Bare pointer holder under the view policies (T is double or const double).
template <class T>
struct _PARR {
    T* m_pArr = nullptr;
};

// Storage policy that owns one record.
class KXVectorImpl : public _KX_VECTOR {
public:
    KXVectorImpl() : _KX_VECTOR{0.0, 0.0, 0.0} {}
    KXVectorImpl(double x_, double y_, double z_) : _KX_VECTOR{x_, y_, z_} {}
    explicit KXVectorImpl(const double* p) : _KX_VECTOR{p[0], p[1], p[2]} {}
    KXVectorImpl(const _KX_VECTOR& v) : _KX_VECTOR(v) {}

    double* GetArray() { return reinterpret_cast<double*>(static_cast<_KX_VECTOR*>(this)); }
    const double* GetArray() const {
        return reinterpret_cast<const double*>(static_cast<const _KX_VECTOR*>(this));
    }
};

// Storage policy over the caller's doubles (null until attached).
class PArrImpl : public _PARR<double> {
public:
    PArrImpl() = default;
    explicit PArrImpl(double* p) { m_pArr = p; }
    void Attach(double* p) { m_pArr = p; }
    double* GetArray() const { return m_pArr; }
};

// Storage policy over the caller's const doubles (null until attached).
class PArrImplConst : public _PARR<const double> {
public:
    PArrImplConst() = default;
    explicit PArrImplConst(const double* p) { m_pArr = p; }
    void Attach(const double* p) { m_pArr = p; }
    const double* GetArray() const { return m_pArr; }
};

// Read-only vector operations over a storage policy S.
template <class S>
class VectorConstT : public S {
public:
    using S::S;
    VectorConstT() = default;

    bool operator<(const _KX_VECTOR& b) const { return Detail::VecLess(A(), &b.x); }

    // The axis must be KX_AXIS_X, KX_AXIS_Y or KX_AXIS_Z.
    double operator[](_enAxis a) const {
        assert(a >= 0 && a <= 2);
        return A()[a];
    }

    VectorConstT<KXVectorImpl> operator+(const _KX_VECTOR& b) const {
        const double* a = A();
        return VectorConstT<KXVectorImpl>(a[0] + b.x, a[1] + b.y, a[2] + b.z);
    }
    VectorConstT<KXVectorImpl> operator-(const _KX_VECTOR& b) const {
        const double* a = A();
        return VectorConstT<KXVectorImpl>(a[0] - b.x, a[1] - b.y, a[2] - b.z);
    }
    // Cross product this x b.
    VectorConstT<KXVectorImpl> operator*(const _KX_VECTOR& b) const {
        const double* a = A();
        return VectorConstT<KXVectorImpl>(a[1] * b.z - a[2] * b.y, a[2] * b.x - a[0] * b.z,
                                          a[0] * b.y - a[1] * b.x);
    }
    VectorConstT<KXVectorImpl> operator*(double s) const {
        const double* a = A();
        return VectorConstT<KXVectorImpl>(a[0] * s, a[1] * s, a[2] * s);
    }
    // No test of s: a zero divisor gives infinities or NaN.
    VectorConstT<KXVectorImpl> operator/(double s) const {
        const double* a = A();
        return VectorConstT<KXVectorImpl>(a[0] / s, a[1] / s, a[2] / s);
    }

    double DotProduct(const _KX_VECTOR& b) const {
        const double* a = A();
        return a[0] * b.x + a[1] * b.y + a[2] * b.z;
    }
    double GetMagnitude() const {
        const double* a = A();
        return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    }
    double GetDistance(const _KX_VECTOR& b) const { return (*this - b).GetMagnitude(); }
    // Unit vector perpendicular to this in the plane of this and ref; NaN
    // components for a zero vector.
    VectorConstT<KXVectorImpl> GetOrthoVector(const _KX_VECTOR& ref) const {
        VectorConstT<KXVectorImpl> r;
        Detail::VecOrtho(A(), &ref.x, r.GetArray());
        return r;
    }

    void Get(_KX_VECTOR& out) const { Get(&out.x); }
    void Get(double* out) const {
        const double* a = A();
        out[0] = a[0];
        out[1] = a[1];
        out[2] = a[2];
    }

protected:
    const double* A() const { return this->GetArray(); }
};

// Read-write vector operations over a storage policy S.
template <class S>
class VectorT : public VectorConstT<S> {
public:
    using VectorConstT<S>::VectorConstT;
    using VectorConstT<S>::operator[];
    VectorT() = default;

    VectorT& operator=(const _KX_VECTOR& b) {
        Set(b);
        return *this;
    }
    // The axis must be KX_AXIS_X, KX_AXIS_Y or KX_AXIS_Z.
    double& operator[](_enAxis a) {
        assert(a >= 0 && a <= 2);
        return W()[a];
    }
    VectorT& operator+=(const _KX_VECTOR& b) { return Assign(*this + b); }
    VectorT& operator-=(const _KX_VECTOR& b) { return Assign(*this - b); }
    // this becomes this x b.
    VectorT& operator*=(const _KX_VECTOR& b) { return Assign(*this * b); }
    VectorT& operator*=(double s) { return Assign(*this * s); }
    // No test of the divisor.
    VectorT& operator/=(double s) { return Assign(*this / s); }

    // Divide by the magnitude; the zero vector stays zero.
    void MakeUnitVector() { Detail::VecMakeUnit(W()); }

    void Set(const _KX_VECTOR& b) { Set(b.x, b.y, b.z); }
    void Set(const double* p) { Set(p[0], p[1], p[2]); }
    void Set(double x, double y, double z) {
        double* a = W();
        a[0] = x;
        a[1] = y;
        a[2] = z;
    }

private:
    double* W() { return this->GetArray(); }
    VectorT& Assign(const _KX_VECTOR& v) {
        Set(v);
        return *this;
    }
};

// Owning vector; () gives (0, 0, 0).
class Vector : public VectorT<KXVectorImpl> {
public:
    using VectorT<KXVectorImpl>::VectorT;
    Vector() = default;
    Vector& operator=(const _KX_VECTOR& b) {
        Set(b);
        return *this;
    }
};

// View on three doubles of the caller. Copying a view, or assigning a PVector
// to it, copies the pointer; assigning a record writes through.
class PVector : public VectorT<PArrImpl> {
public:
    PVector() = default;
    explicit PVector(double* p) : VectorT<PArrImpl>(p) {}
    explicit PVector(_KX_VECTOR& v) : VectorT<PArrImpl>(&v.x) {}
    PVector(const PVector&) = default;
    PVector(PVector&&) = default;
    PVector& operator=(const PVector&) = default;
    PVector& operator=(PVector&&) = default;
    PVector& operator=(const _KX_VECTOR& b) {
        Set(b);
        return *this;
    }
    operator _KX_VECTOR&() const { return *reinterpret_cast<_KX_VECTOR*>(GetArray()); }
};

// Read-only view on three doubles of the caller.
class PVectorConst : public VectorConstT<PArrImplConst> {
public:
    PVectorConst() = default;
    explicit PVectorConst(const double* p) : VectorConstT<PArrImplConst>(p) {}
    explicit PVectorConst(const _KX_VECTOR& v) : VectorConstT<PArrImplConst>(&v.x) {}
    PVectorConst(const PVectorConst&) = default;
    PVectorConst(PVectorConst&&) = default;
    PVectorConst& operator=(const PVectorConst&) = default;
    PVectorConst& operator=(PVectorConst&&) = default;
    operator const _KX_VECTOR&() const {
        return *reinterpret_cast<const _KX_VECTOR*>(GetArray());
    }
};

namespace Detail {
// A vector class of this header (or one derived from it): its three values
// through GetArray, and a record view of them.
template <class V>
concept VectorOperand = std::convertible_to<const V&, const _KX_VECTOR&> && requires(const V& v) {
    { v.GetArray() } -> std::convertible_to<const double*>;
};
}  // namespace Detail

// a == b within the tolerance, b a vector class or a record; a != b is its
// negation. Both operands are deduced so that a comparison and its reversed
// C++20 form rank alike and the written order is taken (a member taking the
// record is ambiguous against the reversed form for two classes).
template <Detail::VectorOperand V, class B>
    requires std::convertible_to<const B&, const _KX_VECTOR&>
bool operator==(const V& a, const B& b) {
    const _KX_VECTOR& r = b;
    return Detail::VecEqual(a.GetArray(), &r.x);
}

}  // namespace KX
