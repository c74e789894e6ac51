// This file implements the flat kx... vector and matrix functions: each wraps
// the caller's arrays in the views of KXVector.h and KXMatrix.h and runs the
// operation of the same name. The orientation (POMatrix) and transformation
// (PTMatrix) twins share one template each.
#include "KXUtil/KXFlatMath.h"

#include <cmath>

#include "KXUtil/KXMatrix.h"

namespace {

using KX::PVector;
using KX::PVectorConst;

// The enumerators arrive here as plain int, so the range is tested before any cast back.
// SetOrientation uses the same test for its plane number, which also runs from 0 to 2.
bool IsAxis(int a) { return a >= 0 && a <= 2; }

// Writes a computed vector through a view on the caller's three doubles.
void Put(double* out, const _KX_VECTOR& v) {
    // The view needs a name: PVector(out) = v would be read as the declaration of a new variable
    // out.
    PVector w(out);
    w = v;
}

// V is the writable view, C the read-only view of one matrix size.
template <class V, class C>
struct Flat {
    using Record = typename V::Record;

    // The comparison goes to *out, while the return value only says whether the pointers were
    // usable. On false *out is left unwritten, so a caller must check the return value before
    // reading it.
    static bool EQ(const double* a, const double* b, bool* out) {
        if (!a || !b || !out) return false;
        *out = C(a) == C(b);
        return true;
    }
    static bool NE(const double* a, const double* b, bool* out) {
        if (!a || !b || !out) return false;
        *out = C(a) != C(b);
        return true;
    }
    // a is the left factor. With vectors as rows, as in MultiplyVector, the product applies a
    // first and then b.
    static bool Multiply(const double* a, const double* b, double* out) {
        if (!a || !b || !out) return false;
        const auto q = C(a) * C(b);  // owning result: out may alias a or b
        q.Get(out);
        return true;
    }
    // The vector stands left of the matrix, as a row. The product is complete in r before Put
    // writes, so out may be the same array as v.
    static bool MultiplyVector(const double* v, const double* m, double* out) {
        if (!v || !m || !out) return false;
        // The cast picks the product of the plain vector type. The temporary view it refers to
        // lives until the end of the full expression, long enough for the product.
        const _KX_VECTOR r = static_cast<const _KX_VECTOR&>(PVectorConst(v)) * C(m);
        Put(out, r);
        return true;
    }
    // V(m) is a temporary view that owns nothing: the change lands in the caller's array and stays
    // there when the view goes.
    static bool Normalize(double* m) {
        if (!m) return false;
        V(m).Normalize();
        return true;
    }
    // An axis outside 0 to 2 is refused before the cast, and m then keeps its values. The angle is
    // not restricted here.
    static bool RotateAxisRad(int axis, double angle, double* m) {
        if (!m || !IsAxis(axis)) return false;
        V(m).RotateAxisRad(static_cast<_enAxis>(axis), angle);
        return true;
    }
    static bool RotateAxisDeg(int axis, double angle, double* m) {
        if (!m || !IsAxis(axis)) return false;
        V(m).RotateAxisDeg(static_cast<_enAxis>(axis), angle);
        return true;
    }
    static bool RotateAxisVectorRad(const double* axis, double angle, double* m) {
        if (!axis || !m) return false;
        const KX::Vector a(axis);  // copy: the axis may be a row of m
        V(m).RotateAxisRad(a, angle);
        return true;
    }
    static bool RotateAxisVectorDeg(const double* axis, double angle, double* m) {
        if (!axis || !m) return false;
        // Copied for the same reason as in the radian twin: writing m must not change the axis
        // while it is still being read.
        const KX::Vector a(axis);
        V(m).RotateAxisDeg(a, angle);
        return true;
    }
    // u1 and u2 are passed as views without a copy, although they may be rows of m: the kernel
    // MatSetOrientation copies both before it writes.
    static bool SetOrientation(int p, const double* u1, const double* u2, double* m) {
        if (!m || !u1 || !u2 || !IsAxis(p)) return false;
        V(m).SetOrientation(static_cast<_enCSYSPlaneType>(p), PVectorConst(u1), PVectorConst(u2));
        return true;
    }
    // t packs three axis numbers and is checked as a whole before m is touched. deg gives the unit
    // of all three angles, so degrees and radians can't be mixed in one call.
    static bool SetOrientationEA(int t, double a1, double a2, double a3, bool deg, double* m) {
        if (!m || !KX::Detail::IsValidEAType(t)) return false;
        const auto type = static_cast<_enEAType>(t);
        if (deg)
            V(m).SetOrientationEADeg(type, a1, a2, a3);
        else
            V(m).SetOrientationEARad(type, a1, a2, a3);
        return true;
    }
    // Takes the same type codes and angles as SetOrientationEA, but the kernels apply them in
    // opposite order: a1 comes first here, a3 first there. The two agree in general only when the
    // order of the turns doesn't matter, for instance when two angles are 0.
    static bool SetOrientationFA(int t, double a1, double a2, double a3, bool deg, double* m) {
        if (!m || !KX::Detail::IsValidEAType(t)) return false;
        const auto type = static_cast<_enEAType>(t);
        if (deg)
            V(m).SetOrientationFixedAngleDeg(type, a1, a2, a3);
        else
            V(m).SetOrientationFixedAngleRad(type, a1, a2, a3);
        return true;
    }
    // Swaps rows and columns in place, so a second call restores m. For orthonormal rows the
    // result is the inverse rotation.
    static bool TransposeOrientation(double* m) {
        if (!m) return false;
        V(m).TransposeOrientation();
        return true;
    }
};

using FlatO = Flat<KX::POMatrix, KX::POMatrixConst>;
using FlatT = Flat<KX::PTMatrix, KX::PTMatrixConst>;

}  // namespace

// ---- orientation matrices ---------------------------------------------------

bool kxOMatrixEQ(const double* a, const double* b, bool* out) { return FlatO::EQ(a, b, out); }
bool kxOMatrixNE(const double* a, const double* b, bool* out) { return FlatO::NE(a, b, out); }
// The matrices of this group are nine doubles, row by row. out needs room for all nine and may be
// a or b.
bool kxOMatrixMultiply(const double* a, const double* b, double* out) {
    return FlatO::Multiply(a, b, out);
}
// out receives three doubles, not a matrix.
bool kxOMatrixMultiplyVector(const double* v, const double* m, double* out) {
    return FlatO::MultiplyVector(v, m, out);
}
bool kxOMatrixNormalize(double* m) { return FlatO::Normalize(m); }
// The enumerator converts to int on the way in, so a value cast from outside the enumeration
// reaches the range check and gives false.
bool kxOMatrixRotateAxisDeg(_enAxis axis, double angle, double* m) {
    return FlatO::RotateAxisDeg(axis, angle, m);
}
bool kxOMatrixRotateAxisRad(_enAxis axis, double angle, double* m) {
    return FlatO::RotateAxisRad(axis, angle, m);
}
bool kxOMatrixRotateAxisVectorDeg(const double* axis, double angle, double* m) {
    return FlatO::RotateAxisVectorDeg(axis, angle, m);
}
bool kxOMatrixRotateAxisVectorRad(const double* axis, double angle, double* m) {
    return FlatO::RotateAxisVectorRad(axis, angle, m);
}
// The X, Y and Z functions pass the fixed axis numbers 0, 1 and 2, so only a null m can make them
// return false.
bool kxOMatrixRotateXDeg(double angle, double* m) { return FlatO::RotateAxisDeg(0, angle, m); }
bool kxOMatrixRotateXRad(double angle, double* m) { return FlatO::RotateAxisRad(0, angle, m); }
bool kxOMatrixRotateYDeg(double angle, double* m) { return FlatO::RotateAxisDeg(1, angle, m); }
bool kxOMatrixRotateYRad(double angle, double* m) { return FlatO::RotateAxisRad(1, angle, m); }
bool kxOMatrixRotateZDeg(double angle, double* m) { return FlatO::RotateAxisDeg(2, angle, m); }
bool kxOMatrixRotateZRad(double angle, double* m) { return FlatO::RotateAxisRad(2, angle, m); }
bool kxOMatrixSetOrientation(_enCSYSPlaneType p, const double* u1, const double* u2, double* m) {
    return FlatO::SetOrientation(p, u1, u2, m);
}
// The true or false before m is the deg flag: the Deg and Rad functions differ in nothing else.
bool kxOMatrixSetOrientationEADeg(_enEAType t, double a1, double a2, double a3, double* m) {
    return FlatO::SetOrientationEA(t, a1, a2, a3, true, m);
}
bool kxOMatrixSetOrientationEARad(_enEAType t, double a1, double a2, double a3, double* m) {
    return FlatO::SetOrientationEA(t, a1, a2, a3, false, m);
}
bool kxOMatrixSetOrientationFADeg(_enEAType t, double a1, double a2, double a3, double* m) {
    return FlatO::SetOrientationFA(t, a1, a2, a3, true, m);
}
bool kxOMatrixSetOrientationFARad(_enEAType t, double a1, double a2, double a3, double* m) {
    return FlatO::SetOrientationFA(t, a1, a2, a3, false, m);
}
bool kxOMatrixTransposeOrientation(double* m) { return FlatO::TransposeOrientation(m); }

// ---- transformation matrices ------------------------------------------------

bool kxTMatrixEQ(const double* a, const double* b, bool* out) { return FlatT::EQ(a, b, out); }
bool kxTMatrixNE(const double* a, const double* b, bool* out) { return FlatT::NE(a, b, out); }
// The matrices of this group are sixteen doubles, row by row, with the translation in elements 12
// to 14. Passing a nine-double orientation matrix would read past its end.
bool kxTMatrixMultiply(const double* a, const double* b, double* out) {
    return FlatT::Multiply(a, b, out);
}
// v and out remain three doubles although the matrix is 4x4. The kernel adds the translation row,
// so v is treated as a point: (0, 0, 0) gives elements 12 to 14 of m.
bool kxTMatrixMultiplyVector(const double* v, const double* m, double* out) {
    return FlatT::MultiplyVector(v, m, out);
}
// Only the orientation block is made orthonormal; the translation row keeps its values.
bool kxTMatrixNormalize(double* m) { return FlatT::Normalize(m); }
bool kxTMatrixRotateAxisDeg(_enAxis axis, double angle, double* m) {
    return FlatT::RotateAxisDeg(axis, angle, m);
}
bool kxTMatrixRotateAxisRad(_enAxis axis, double angle, double* m) {
    return FlatT::RotateAxisRad(axis, angle, m);
}
bool kxTMatrixRotateAxisVectorDeg(const double* axis, double angle, double* m) {
    return FlatT::RotateAxisVectorDeg(axis, angle, m);
}
bool kxTMatrixRotateAxisVectorRad(const double* axis, double angle, double* m) {
    return FlatT::RotateAxisVectorRad(axis, angle, m);
}
bool kxTMatrixRotateXDeg(double angle, double* m) { return FlatT::RotateAxisDeg(0, angle, m); }
bool kxTMatrixRotateXRad(double angle, double* m) { return FlatT::RotateAxisRad(0, angle, m); }
bool kxTMatrixRotateYDeg(double angle, double* m) { return FlatT::RotateAxisDeg(1, angle, m); }
bool kxTMatrixRotateYRad(double angle, double* m) { return FlatT::RotateAxisRad(1, angle, m); }
bool kxTMatrixRotateZDeg(double angle, double* m) { return FlatT::RotateAxisDeg(2, angle, m); }
bool kxTMatrixRotateZRad(double angle, double* m) { return FlatT::RotateAxisRad(2, angle, m); }
bool kxTMatrixSetOrientation(_enCSYSPlaneType p, const double* u1, const double* u2, double* m) {
    return FlatT::SetOrientation(p, u1, u2, m);
}
bool kxTMatrixSetOrientationEADeg(_enEAType t, double a1, double a2, double a3, double* m) {
    return FlatT::SetOrientationEA(t, a1, a2, a3, true, m);
}
bool kxTMatrixSetOrientationEARad(_enEAType t, double a1, double a2, double a3, double* m) {
    return FlatT::SetOrientationEA(t, a1, a2, a3, false, m);
}
bool kxTMatrixSetOrientationFADeg(_enEAType t, double a1, double a2, double a3, double* m) {
    return FlatT::SetOrientationFA(t, a1, a2, a3, true, m);
}
bool kxTMatrixSetOrientationFARad(_enEAType t, double a1, double a2, double a3, double* m) {
    return FlatT::SetOrientationFA(t, a1, a2, a3, false, m);
}
// The translation row isn't touched, so this inverts the rotation alone.
// kxTMatrixInverseTransformationMatrix also converts the translation.
bool kxTMatrixTransposeOrientation(double* m) { return FlatT::TransposeOrientation(m); }
// Has no orientation twin, because without a translation the transposition is already the inverse.
// The kernel relies on an orthonormal orientation block, so a scaled or skewed matrix must be
// normalised first.
bool kxTMatrixInverseTransformationMatrix(double* m) {
    if (!m) return false;
    KX::PTMatrix(m).InverseTransformationMatrix();
    return true;
}

// ---- vectors ----------------------------------------------------------------

bool kxVectorAdd(const double* a, const double* b, double* out) {
    // As in the other vector functions that use Put, the result is computed before anything is
    // written, so out may be one of the inputs.
    if (!a || !b || !out) return false;
    Put(out, PVectorConst(a) + PVectorConst(b));
    return true;
}
bool kxVectorSubtract(const double* a, const double* b, double* out) {
    if (!a || !b || !out) return false;
    Put(out, PVectorConst(a) - PVectorConst(b));
    return true;
}
bool kxVectorCrossProduct(const double* a, const double* b, double* out) {
    if (!a || !b || !out) return false;
    // Between two vector views * is the cross product, so the order matters: (1, 0, 0) and (0, 1,
    // 0) give (0, 0, 1), swapped they give (0, 0, -1).
    Put(out, PVectorConst(a) * PVectorConst(b));
    return true;
}
bool kxVectorDotProduct(const double* a, const double* b, double* out) {
    if (!a || !b || !out) return false;
    *out = PVectorConst(a).DotProduct(PVectorConst(b));
    return true;
}
bool kxVectorMultiplyValue(const double* v, double s, double* out) {
    if (!v || !out) return false;
    // With a number on the right * scales. Unlike the division below, no value of s is refused,
    // and 0 gives the zero vector.
    Put(out, PVectorConst(v) * s);
    return true;
}
bool kxVectorDivideValue(const double* v, double s, double* out) {
    // Divisors within the process-wide tolerance count as zero. At the initial 1e-12, s = 1e-13 is
    // refused and out stays unwritten, while 1e-11 or -2 is accepted; SetMathRes moves this limit.
    if (!v || !out || std::fabs(s) <= KX::GetMathRes()) return false;
    Put(out, PVectorConst(v) / s);
    return true;
}
bool kxVectorEQ(const double* a, const double* b, bool* out) {
    if (!a || !b || !out) return false;
    *out = PVectorConst(a) == PVectorConst(b);
    return true;
}
bool kxVectorNE(const double* a, const double* b, bool* out) {
    if (!a || !b || !out) return false;
    *out = PVectorConst(a) != PVectorConst(b);
    return true;
}
bool kxVectorGetMagnitude(const double* v, double* out) {
    if (!v || !out) return false;
    *out = PVectorConst(v).GetMagnitude();
    return true;
}
bool kxVectorGetDistance(const double* a, const double* b, double* out) {
    if (!a || !b || !out) return false;
    *out = PVectorConst(a).GetDistance(PVectorConst(b));
    return true;
}
bool kxVectorGetOrthoVector(const double* v, const double* ref, double* out) {
    // ref is missing from the check because null is allowed for it and selects the X axis as
    // reference.
    if (!v || !out) return false;
    static const double kAxisX[3] = {1.0, 0.0, 0.0};
    Put(out, PVectorConst(v).GetOrthoVector(PVectorConst(ref ? ref : kAxisX)));
    return true;
}
// Changes v in place. The returned true only confirms the pointer and says nothing about the
// length v had.
bool kxVectorMakeUnitVector(double* v) {
    if (!v) return false;
    PVector(v).MakeUnitVector();
    return true;
}
