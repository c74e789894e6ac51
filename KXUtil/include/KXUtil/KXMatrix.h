// 3x3 orientation matrices and 4x4 transformation matrices (row-major, rows
// X, Y, Z and, for 4x4, Pos; see KXMath.h for the records). Row-vector
// convention: a point p maps to p * O + Pos, and M * R applies M first, then R.
//
// KX::OMatrix / KX::TMatrix own their values; KX::POMatrix / KX::PTMatrix and
// the ...Const classes are views on the caller's 9 or 16 doubles. The classes
// are composed from a storage policy (KXMatrixImplT, PArrImpl, PArrImplConst),
// a size policy (OMatrixSize, TMatrixSize and their Const forms), the
// initialisation policies and the operation templates MatrixBaseConstT,
// MatrixBaseT, TMatrixConstT and TMatrixT. All operations on the orientation
// block touch the first three values of rows X, Y and Z only.
#pragma once

#include <concepts>

#include "KXUtil/KXVector.h"

namespace KX {

namespace Detail {
// Kernels on square row-major n x n arrays, n = 3 (orientation) or 4
// (transformation). In-place forms compute into a local copy first, so the
// output may alias an input.

// Every one of the count elements of a within the tolerance of b.
KX_UTIL_API bool MatEqual(const double* a, const double* b, int count);
// out = a b; Q[i][j] summed over k = 0 .. n-1 in that order.
KX_UTIL_API void MatMul(const double* a, const double* b, int n, double* out);
// out = v * (orientation block) (+ row Pos for n = 4).
KX_UTIL_API void RowTimesMatrix(const double v[3], const double* m, int n, double out[3]);
// Re-orthonormalise the orientation block, keeping the most nearly
// perpendicular pair of rows as far as possible.
KX_UTIL_API void MatNormalize(double* m, int n);
// m becomes m R(axis, angle), then MatNormalize. False (m unchanged) for an
// axis other than 0, 1, 2.
KX_UTIL_API bool MatRotateAxis(double* m, int n, int axis, double rad);
// m becomes m R(vector axis, angle), then MatNormalize.
KX_UTIL_API void MatRotateVector(double* m, int n, const double axis[3], double rad);
// Rows p = u1 x u2, (p+1) mod 3 = u1, (p+2) mod 3 = u2, then MatNormalize.
// False (m unchanged) for a plane code other than 0, 1, 2.
KX_UTIL_API bool MatSetOrientation(double* m, int n, int plane, const double u1[3],
                                   const double u2[3]);
// True when an _enEAType value is three axis fields of 0, 1 or 2 and no other
// bits (any packed sequence of X, Y, Z).
KX_UTIL_API bool IsValidEAType(int type);
// Body-fixed sequence: a3 about (t & 15), then a2 about (t >> 8 & 15), then a1
// about (t >> 16 & 15), each a MatRotateAxis on m as it is. False (m unchanged)
// for an invalid type.
KX_UTIL_API bool MatSetOrientationEA(double* m, int n, int type, double a1, double a2,
                                     double a3);
// Space-fixed sequence: a1 about (t >> 16 & 15), then a2, then a3 about (t & 15).
KX_UTIL_API bool MatSetOrientationFA(double* m, int n, int type, double a1, double a2,
                                     double a3);
// Transpose the orientation block in place.
KX_UTIL_API void MatTransposeOrientation(double* m, int n);
// Inverse of a rigid 4x4 transformation in place: orientation transposed,
// origin i = -(P . old row i). Assumes an orthonormal orientation block.
KX_UTIL_API void MatInverseTransformation(double* m);
// Copy to floats; an element within the tolerance of 0 becomes 0.
KX_UTIL_API void MatToFloat(const double* m, int count, float* out);
}  // namespace Detail

class OMatrix;
class TMatrix;

// Storage policy that owns one record R (_KX_OMATRIX or _KX_TMATRIX); starts
// at zero, the owning classes set the identity.
template <class R>
class KXMatrixImplT : public R {
public:
    KXMatrixImplT() : R{} {}
    KXMatrixImplT(const R& r) : R(r) {}
    double* GetArray() { return this->m; }
    const double* GetArray() const { return this->m; }
};

// Size policies of the read-only views.
struct OMatrixSizeConst {
    using Record = _KX_OMATRIX;
    using Owner = OMatrix;
    static constexpr int GetArraySize() { return 9; }
    static constexpr int GetColSize() { return 3; }
};
struct TMatrixSizeConst {
    using Record = _KX_TMATRIX;
    using Owner = TMatrix;
    static constexpr int GetArraySize() { return 16; }
    static constexpr int GetColSize() { return 4; }
};

// Size policies of the changeable classes D: InitMatrix() makes D the
// identity; the static InitMatrix(double*) writes an identity of this size.
template <class D>
struct OMatrixSize : OMatrixSizeConst {
    void InitMatrix() { InitMatrix(static_cast<D*>(this)->GetArray()); }
    static void InitMatrix(double* a) {
        for (int i = 0; i < 9; ++i) a[i] = (i % 4 == 0) ? 1.0 : 0.0;
    }
};
template <class D>
struct TMatrixSize : TMatrixSizeConst {
    void InitMatrix() { InitMatrix(static_cast<D*>(this)->GetArray()); }
    static void InitMatrix(double* a) {
        for (int i = 0; i < 16; ++i) a[i] = (i % 5 == 0) ? 1.0 : 0.0;
    }
};

// Initialisation policies. InitOMatrix writes an identity orientation block at
// the row stride of size policy Z, leaving the other elements; InitTMatrix
// writes a 4x4 identity.
template <class Z>
struct InitOMatrixImpl {
    static void InitOMatrix(double* a) {
        const int n = Z::GetColSize();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) a[i * n + j] = (i == j) ? 1.0 : 0.0;
    }
};
template <class Z>
struct InitTMatrixImpl {
    static void InitTMatrix(double* a) { TMatrixSize<void>::InitMatrix(a); }
};

// Read-only matrix operations over storage policy S and size policy Z.
template <class S, class Z>
class MatrixBaseConstT : public S, public Z {
public:
    using Record = typename Z::Record;
    using S::S;
    MatrixBaseConstT() = default;

    // Matrix product this b (full 4x4 product for transformations).
    typename Z::Owner operator*(const Record& b) const {
        typename Z::Owner r;
        Detail::MatMul(A(), b.m, Z::GetColSize(), r.GetArray());
        return r;
    }
    // Read-only view on row X, Y or Z (the axis must be one of them).
    PVectorConst operator[](_enAxis a) const {
        assert(a >= 0 && a <= 2);
        return PVectorConst(A() + a * Z::GetColSize());
    }

    void Get(Record& out) const { Get(out.m); }
    void Get(double* out) const {
        const double* a = A();
        for (int i = 0; i < Z::GetArraySize(); ++i) out[i] = a[i];
    }
    // Floats; an element within the tolerance of 0 becomes 0.
    void Get(float* out) const { Detail::MatToFloat(A(), Z::GetArraySize(), out); }

    void GetXVector(_KX_VECTOR& v) const { GetDirectionVector(KX_AXIS_X, v); }
    void GetYVector(_KX_VECTOR& v) const { GetDirectionVector(KX_AXIS_Y, v); }
    void GetZVector(_KX_VECTOR& v) const { GetDirectionVector(KX_AXIS_Z, v); }
    // First three values of row a; v unchanged for an axis outside X, Y, Z.
    void GetDirectionVector(_enAxis a, _KX_VECTOR& v) const {
        if (a < 0 || a > 2) return;
        const double* r = A() + a * Z::GetColSize();
        v = _KX_VECTOR{r[0], r[1], r[2]};
    }
    void GetOrientation(_KX_OMATRIX& o) const {
        const double* a = A();
        const int n = Z::GetColSize();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) o.m[i * 3 + j] = a[i * n + j];
    }

protected:
    const double* A() const { return this->GetArray(); }
};

// Read-write matrix operations.
template <class S, class Z>
class MatrixBaseT : public MatrixBaseConstT<S, Z>, public InitOMatrixImpl<Z> {
    using Base = MatrixBaseConstT<S, Z>;

public:
    using Record = typename Base::Record;
    using Base::Base;
    using Base::operator[];
    MatrixBaseT() = default;

    MatrixBaseT& operator=(const Record& b) {
        Set(b);
        return *this;
    }
    // this becomes this b.
    MatrixBaseT& operator*=(const Record& b) {
        Detail::MatMul(W(), b.m, N, W());
        return *this;
    }
    // Writable view on row X, Y or Z (the axis must be one of them).
    PVector operator[](_enAxis a) {
        assert(a >= 0 && a <= 2);
        return PVector(W() + a * N);
    }

    void Set(const Record& b) {
        Record copy = b;  // b may be a view on this array
        double* a = W();
        for (int i = 0; i < Z::GetArraySize(); ++i) a[i] = copy.m[i];
    }
    // The orientation block from nine row-major values (a 4x4 keeps its origin).
    void SetOrientation(const _KX_OMATRIX& o) { SetOrientation(o.m); }
    void SetOrientation(const double* o) {
        double copy[9];
        for (int i = 0; i < 9; ++i) copy[i] = o[i];
        double* a = W();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) a[i * N + j] = copy[i * 3 + j];
    }
    // Row p = u1 x u2, row (p+1) mod 3 = u1, row (p+2) mod 3 = u2, normalised.
    // An invalid plane code leaves the matrix unchanged.
    void SetOrientation(_enCSYSPlaneType p, const _KX_VECTOR& u1, const _KX_VECTOR& u2) {
        Detail::MatSetOrientation(W(), N, p, &u1.x, &u2.x);
    }
    // Body-fixed angles a1, a2, a3 about the axes of t, composed on the matrix
    // as it is (an invalid type leaves it unchanged).
    void SetOrientationEADeg(_enEAType t, double a1, double a2, double a3) {
        SetOrientationEARad(t, a1 * DegreeFactor, a2 * DegreeFactor, a3 * DegreeFactor);
    }
    void SetOrientationEARad(_enEAType t, double a1, double a2, double a3) {
        Detail::MatSetOrientationEA(W(), N, t, a1, a2, a3);
    }
    // Space-fixed angles a1, a2, a3 about the axes of t.
    void SetOrientationFixedAngleDeg(_enEAType t, double a1, double a2, double a3) {
        SetOrientationFixedAngleRad(t, a1 * DegreeFactor, a2 * DegreeFactor, a3 * DegreeFactor);
    }
    void SetOrientationFixedAngleRad(_enEAType t, double a1, double a2, double a3) {
        Detail::MatSetOrientationFA(W(), N, t, a1, a2, a3);
    }
    // The matrix becomes M R about a principal axis of the parent frame (the
    // origin row of a 4x4 turns too), then Normalize. An invalid axis leaves
    // the matrix unchanged.
    void RotateAxisDeg(_enAxis a, double deg) { RotateAxisRad(a, deg * DegreeFactor); }
    void RotateAxisRad(_enAxis a, double rad) { Detail::MatRotateAxis(W(), N, a, rad); }
    // The same about a unit axis vector.
    void RotateAxisDeg(const _KX_VECTOR& axis, double deg) {
        RotateAxisRad(axis, deg * DegreeFactor);
    }
    void RotateAxisRad(const _KX_VECTOR& axis, double rad) {
        Detail::MatRotateVector(W(), N, &axis.x, rad);
    }
    void RotateXDeg(double deg) { RotateAxisDeg(KX_AXIS_X, deg); }
    void RotateXRad(double rad) { RotateAxisRad(KX_AXIS_X, rad); }
    void RotateYDeg(double deg) { RotateAxisDeg(KX_AXIS_Y, deg); }
    void RotateYRad(double rad) { RotateAxisRad(KX_AXIS_Y, rad); }
    void RotateZDeg(double deg) { RotateAxisDeg(KX_AXIS_Z, deg); }
    void RotateZRad(double rad) { RotateAxisRad(KX_AXIS_Z, rad); }
    void Normalize() { Detail::MatNormalize(W(), N); }
    void TransposeOrientation() { Detail::MatTransposeOrientation(W(), N); }

protected:
    static constexpr int N = Z::GetColSize();
    double* W() { return this->GetArray(); }

private:
    void SetDirectionVector(_enAxis a, const _KX_VECTOR& v) {
        if (a < 0 || a > 2) return;
        double* r = W() + a * N;
        r[0] = v.x;
        r[1] = v.y;
        r[2] = v.z;
    }
};

// Read-only operations that only a 4x4 transformation has.
template <class B>
class TMatrixConstT : public B {
public:
    using B::B;
    TMatrixConstT() = default;

    void GetOrientationMatrix(_KX_OMATRIX& o) const { this->GetOrientation(o); }
    // Orientation block with elements 3, 7, 11 and the origin 0 and 15 = 1.
    void GetOrientationMatrix(_KX_TMATRIX& t) const {
        const double* a = this->GetArray();
        for (int i = 0; i < 16; ++i) t.m[i] = (i < 12 && i % 4 != 3) ? a[i] : 0.0;
        t.m[15] = 1.0;
    }
    // The identity with this origin.
    void GetPositionVector(_KX_TMATRIX& t) const {
        const double* a = this->GetArray();
        double p[3] = {a[12], a[13], a[14]};
        TMatrixSize<void>::InitMatrix(t.m);
        t.m[12] = p[0];
        t.m[13] = p[1];
        t.m[14] = p[2];
    }
    void GetPositionVector(_KX_VECTOR& v) const { GetPositionVector(&v.x); }
    void GetPositionVector(double* v) const {
        const double* a = this->GetArray();
        double p[3] = {a[12], a[13], a[14]};
        v[0] = p[0];
        v[1] = p[1];
        v[2] = p[2];
    }
};

// Changing operations that only a 4x4 transformation has.
template <class B>
class TMatrixT : public TMatrixConstT<B>, public InitTMatrixImpl<TMatrixSizeConst> {
public:
    using TMatrixConstT<B>::TMatrixConstT;
    TMatrixT() = default;

    // In place; assumes an orthonormal orientation block.
    void InverseTransformationMatrix() { Detail::MatInverseTransformation(this->GetArray()); }
    void SetOrientationMatrix(const _KX_OMATRIX& o) { this->SetOrientation(o.m); }
    void SetOrientationMatrix(const _KX_TMATRIX& t) {
        _KX_OMATRIX o;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) o.m[i * 3 + j] = t.m[i * 4 + j];
        this->SetOrientation(o.m);
    }
    void SetPositionVector(const _KX_TMATRIX& t) { SetPositionVector(t.m + 12); }
    void SetPositionVector(const _KX_VECTOR& v) { SetPositionVector(&v.x); }
    void SetPositionVector(const double* v) {
        double p[3] = {v[0], v[1], v[2]};
        double* a = this->GetArray();
        a[12] = p[0];
        a[13] = p[1];
        a[14] = p[2];
    }
    // The origin moves by the vector.
    void Translate(const _KX_VECTOR& v) { Translate(v.x, v.y, v.z); }
    void Translate(const double* v) { Translate(v[0], v[1], v[2]); }
    void Translate(double x, double y, double z) {
        double* a = this->GetArray();
        a[12] += x;
        a[13] += y;
        a[14] += z;
    }
};

// Owning 3x3 orientation; () is the identity.
class OMatrix : public MatrixBaseT<KXMatrixImplT<_KX_OMATRIX>, OMatrixSize<OMatrix>> {
    using Base = MatrixBaseT<KXMatrixImplT<_KX_OMATRIX>, OMatrixSize<OMatrix>>;

public:
    OMatrix() { InitMatrix(); }
    OMatrix(const _KX_OMATRIX& o) : Base(o) {}
    // SetOrientation(p, u1, u2) on a zero matrix.
    OMatrix(_enCSYSPlaneType p, const _KX_VECTOR& u1, const _KX_VECTOR& u2) {
        SetOrientation(p, u1, u2);
    }
    OMatrix& operator=(const _KX_OMATRIX& o) {
        Set(o);
        return *this;
    }
};

// View on 9 doubles of the caller. Copying a view, or assigning a POMatrix to
// it, copies the pointer; assigning a record writes through.
class POMatrix : public MatrixBaseT<PArrImpl, OMatrixSize<POMatrix>> {
    using Base = MatrixBaseT<PArrImpl, OMatrixSize<POMatrix>>;

public:
    POMatrix() = default;
    explicit POMatrix(double* p) : Base(p) {}
    explicit POMatrix(_KX_OMATRIX& o) : Base(o.m) {}
    POMatrix(const POMatrix&) = default;
    POMatrix(POMatrix&&) = default;
    POMatrix& operator=(const POMatrix&) = default;
    POMatrix& operator=(POMatrix&&) = default;
    POMatrix& operator=(const _KX_OMATRIX& o) {
        Set(o);
        return *this;
    }
    operator _KX_OMATRIX&() const { return *reinterpret_cast<_KX_OMATRIX*>(GetArray()); }
};

// Read-only view on 9 doubles of the caller.
class POMatrixConst : public MatrixBaseConstT<PArrImplConst, OMatrixSizeConst> {
    using Base = MatrixBaseConstT<PArrImplConst, OMatrixSizeConst>;

public:
    POMatrixConst() = default;
    explicit POMatrixConst(const double* p) : Base(p) {}
    explicit POMatrixConst(const _KX_OMATRIX& o) : Base(o.m) {}
    POMatrixConst(const POMatrixConst&) = default;
    POMatrixConst(POMatrixConst&&) = default;
    POMatrixConst& operator=(const POMatrixConst&) = default;
    POMatrixConst& operator=(POMatrixConst&&) = default;
    operator const _KX_OMATRIX&() const {
        return *reinterpret_cast<const _KX_OMATRIX*>(GetArray());
    }
};

// Owning 4x4 transformation; () is the identity.
class TMatrix
    : public TMatrixT<MatrixBaseT<KXMatrixImplT<_KX_TMATRIX>, TMatrixSize<TMatrix>>> {
    using Base = TMatrixT<MatrixBaseT<KXMatrixImplT<_KX_TMATRIX>, TMatrixSize<TMatrix>>>;

public:
    TMatrix() { InitMatrix(); }
    TMatrix(const _KX_TMATRIX& t) : Base(t) {}
    // Identity, then SetOrientation(p, u1, u2), then origin = position.
    TMatrix(_enCSYSPlaneType p, const _KX_VECTOR& u1, const _KX_VECTOR& u2,
            const _KX_VECTOR& position) {
        InitMatrix();
        SetOrientation(p, u1, u2);
        SetPositionVector(position);
    }
    TMatrix& operator=(const _KX_TMATRIX& t) {
        Set(t);
        return *this;
    }
};

// View on 16 doubles of the caller (pointer semantics as POMatrix).
class PTMatrix : public TMatrixT<MatrixBaseT<PArrImpl, TMatrixSize<PTMatrix>>> {
    using Base = TMatrixT<MatrixBaseT<PArrImpl, TMatrixSize<PTMatrix>>>;

public:
    PTMatrix() = default;
    explicit PTMatrix(double* p) : Base(p) {}
    explicit PTMatrix(_KX_TMATRIX& t) : Base(t.m) {}
    PTMatrix(const PTMatrix&) = default;
    PTMatrix(PTMatrix&&) = default;
    PTMatrix& operator=(const PTMatrix&) = default;
    PTMatrix& operator=(PTMatrix&&) = default;
    PTMatrix& operator=(const _KX_TMATRIX& t) {
        Set(t);
        return *this;
    }
    operator _KX_TMATRIX&() const { return *reinterpret_cast<_KX_TMATRIX*>(GetArray()); }
};

// Read-only view on 16 doubles of the caller.
class PTMatrixConst : public TMatrixConstT<MatrixBaseConstT<PArrImplConst, TMatrixSizeConst>> {
    using Base = TMatrixConstT<MatrixBaseConstT<PArrImplConst, TMatrixSizeConst>>;

public:
    PTMatrixConst() = default;
    explicit PTMatrixConst(const double* p) : Base(p) {}
    explicit PTMatrixConst(const _KX_TMATRIX& t) : Base(t.m) {}
    PTMatrixConst(const PTMatrixConst&) = default;
    PTMatrixConst(PTMatrixConst&&) = default;
    PTMatrixConst& operator=(const PTMatrixConst&) = default;
    PTMatrixConst& operator=(PTMatrixConst&&) = default;
    operator const _KX_TMATRIX&() const {
        return *reinterpret_cast<const _KX_TMATRIX*>(GetArray());
    }
};

namespace Detail {
// A matrix class of this header (or one derived from it): its record type,
// element count and values.
template <class M>
concept MatrixOperand = requires(const M& m) {
    typename M::Record;
    { M::GetArraySize() } -> std::convertible_to<int>;
    { m.GetArray() } -> std::convertible_to<const double*>;
};
}  // namespace Detail

// a == b when every element is within the tolerance; b is a matrix class or a
// record of the same size; a != b is its negation. Both operands are deduced
// so that a comparison and its reversed C++20 form rank alike and the written
// order is taken (a member taking the record is ambiguous against the
// reversed form for two classes).
template <Detail::MatrixOperand M, class B>
    requires std::convertible_to<const B&, const typename M::Record&>
bool operator==(const M& a, const B& b) {
    const typename M::Record& r = b;
    return Detail::MatEqual(a.GetArray(), r.m, M::GetArraySize());
}

namespace Detail {
template <class M>
concept MatrixClass = std::same_as<M, OMatrix> || std::same_as<M, POMatrix> ||
                      std::same_as<M, POMatrixConst> || std::same_as<M, TMatrix> ||
                      std::same_as<M, PTMatrix> || std::same_as<M, PTMatrixConst>;
}  // namespace Detail

// Row vector times matrix: vx X + vy Y + vz Z, plus the origin for a 4x4.
template <Detail::MatrixClass M>
_KX_VECTOR operator*(const _KX_VECTOR& v, const M& m) {
    _KX_VECTOR r;
    Detail::RowTimesMatrix(&v.x, m.GetArray(), M::GetColSize(), &r.x);
    return r;
}
template <Detail::MatrixClass M>
_KX_VECTOR operator*(const PVector& v, const M& m) {
    return static_cast<const _KX_VECTOR&>(v) * m;
}
// v becomes v * m.
template <Detail::MatrixClass M>
_KX_VECTOR& operator*=(_KX_VECTOR& v, const M& m) {
    v = v * m;
    return v;
}
template <Detail::MatrixClass M>
PVector& operator*=(PVector& v, const M& m) {
    v = static_cast<const _KX_VECTOR&>(v) * m;
    return v;
}

}  // namespace KX
