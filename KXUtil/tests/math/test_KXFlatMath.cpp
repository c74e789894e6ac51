// Flat kx... vector and matrix functions: false and untouched outputs on null
// pointers and on codes outside their enumerations, the tolerance rules,
// composition on a matrix as it is, and aliasing of outputs with inputs.
#include "KXUtil/KXFlatMath.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "KXUtil/KXMatrix.h"

namespace {

// Buffers filled with a pattern; a call that must do nothing leaves them as
// they were.
struct Buffers {
    // Sixteen doubles each, enough for a 4x4 matrix, so the same arrays also serve as 3x3
    // matrices, vectors and scalar outputs.
    double a[16], b[16], c[16];
    // Output of the EQ and NE calls. Starting from true makes a stray false visible in the
    // comparison.
    bool flag = true;
    // The constructor takes no input, so two objects start out bit for bit equal and one can serve
    // as the record of the other's initial state. The three patterns differ, so a copy from one
    // array into another would show.
    Buffers() {
        for (int i = 0; i < 16; ++i) {
            a[i] = 1.0 + i;
            b[i] = 20.0 - i;
            c[i] = -3.0 * i;
        }
    }
    // Compares bits rather than values: a changed sign of zero counts as a difference, and a NaN
    // would equal itself. The flag is compared separately, which keeps padding bytes out of the
    // result.
    bool operator==(const Buffers& o) const {
        return std::memcmp(a, o.a, sizeof a) == 0 && std::memcmp(b, o.b, sizeof b) == 0 &&
               std::memcmp(c, o.c, sizeof c) == 0 && flag == o.flag;
    }
};

// One call under test: run gets the buffers to work on and returns the function's own result, and
// name labels a failure.
struct Call {
    const char* name;
    std::function<bool(Buffers&)> run;
};

TEST(KXFlatMath, NullPointersReturnFalseAndTouchNothing) {
    // Each row passes a single null pointer and is otherwise valid, codes included, so a false
    // result can come only from that pointer. The reference vector of kxVectorGetOrthoVector has
    // no row, because null is allowed there and selects a default. Rows whose function takes no
    // other pointer leave the buffer parameter unnamed.
    const Call calls[] = {
        {"OMatrixEQ a", [](Buffers& x) { return kxOMatrixEQ(nullptr, x.b, &x.flag); }},
        {"OMatrixEQ b", [](Buffers& x) { return kxOMatrixEQ(x.a, nullptr, &x.flag); }},
        {"OMatrixEQ out", [](Buffers& x) { return kxOMatrixEQ(x.a, x.b, nullptr); }},
        {"OMatrixNE a", [](Buffers& x) { return kxOMatrixNE(nullptr, x.b, &x.flag); }},
        {"OMatrixNE out", [](Buffers& x) { return kxOMatrixNE(x.a, x.b, nullptr); }},
        {"OMatrixMultiply a", [](Buffers& x) { return kxOMatrixMultiply(nullptr, x.b, x.c); }},
        {"OMatrixMultiply b", [](Buffers& x) { return kxOMatrixMultiply(x.a, nullptr, x.c); }},
        {"OMatrixMultiply out", [](Buffers& x) { return kxOMatrixMultiply(x.a, x.b, nullptr); }},
        {"OMatrixMultiplyVector v",
         [](Buffers& x) { return kxOMatrixMultiplyVector(nullptr, x.b, x.c); }},
        {"OMatrixMultiplyVector m",
         [](Buffers& x) { return kxOMatrixMultiplyVector(x.a, nullptr, x.c); }},
        {"OMatrixMultiplyVector out",
         [](Buffers& x) { return kxOMatrixMultiplyVector(x.a, x.b, nullptr); }},
        {"OMatrixNormalize", [](Buffers&) { return kxOMatrixNormalize(nullptr); }},
        {"OMatrixRotateAxisDeg", [](Buffers&) { return kxOMatrixRotateAxisDeg(KX_AXIS_X, 1, nullptr); }},
        {"OMatrixRotateAxisRad", [](Buffers&) { return kxOMatrixRotateAxisRad(KX_AXIS_Y, 1, nullptr); }},
        {"OMatrixRotateAxisVectorDeg axis",
         [](Buffers& x) { return kxOMatrixRotateAxisVectorDeg(nullptr, 1, x.a); }},
        {"OMatrixRotateAxisVectorDeg m",
         [](Buffers& x) { return kxOMatrixRotateAxisVectorDeg(x.b, 1, nullptr); }},
        {"OMatrixRotateAxisVectorRad axis",
         [](Buffers& x) { return kxOMatrixRotateAxisVectorRad(nullptr, 1, x.a); }},
        {"OMatrixRotateAxisVectorRad m",
         [](Buffers& x) { return kxOMatrixRotateAxisVectorRad(x.b, 1, nullptr); }},
        {"OMatrixRotateXDeg", [](Buffers&) { return kxOMatrixRotateXDeg(1, nullptr); }},
        {"OMatrixRotateXRad", [](Buffers&) { return kxOMatrixRotateXRad(1, nullptr); }},
        {"OMatrixRotateYDeg", [](Buffers&) { return kxOMatrixRotateYDeg(1, nullptr); }},
        {"OMatrixRotateYRad", [](Buffers&) { return kxOMatrixRotateYRad(1, nullptr); }},
        {"OMatrixRotateZDeg", [](Buffers&) { return kxOMatrixRotateZDeg(1, nullptr); }},
        {"OMatrixRotateZRad", [](Buffers&) { return kxOMatrixRotateZRad(1, nullptr); }},
        {"OMatrixSetOrientation m",
         [](Buffers& x) { return kxOMatrixSetOrientation(KX_PLANE_XY, x.a, x.b, nullptr); }},
        {"OMatrixSetOrientation u1",
         [](Buffers& x) { return kxOMatrixSetOrientation(KX_PLANE_XY, nullptr, x.b, x.c); }},
        {"OMatrixSetOrientation u2",
         [](Buffers& x) { return kxOMatrixSetOrientation(KX_PLANE_XY, x.a, nullptr, x.c); }},
        {"OMatrixSetOrientationEADeg",
         [](Buffers&) { return kxOMatrixSetOrientationEADeg(KX_EA_ZXZ, 1, 2, 3, nullptr); }},
        {"OMatrixSetOrientationEARad",
         [](Buffers&) { return kxOMatrixSetOrientationEARad(KX_EA_ZXZ, 1, 2, 3, nullptr); }},
        {"OMatrixSetOrientationFADeg",
         [](Buffers&) { return kxOMatrixSetOrientationFADeg(KX_EA_ZXZ, 1, 2, 3, nullptr); }},
        {"OMatrixSetOrientationFARad",
         [](Buffers&) { return kxOMatrixSetOrientationFARad(KX_EA_ZXZ, 1, 2, 3, nullptr); }},
        {"OMatrixTransposeOrientation", [](Buffers&) { return kxOMatrixTransposeOrientation(nullptr); }},

        {"TMatrixEQ a", [](Buffers& x) { return kxTMatrixEQ(nullptr, x.b, &x.flag); }},
        {"TMatrixEQ b", [](Buffers& x) { return kxTMatrixEQ(x.a, nullptr, &x.flag); }},
        {"TMatrixEQ out", [](Buffers& x) { return kxTMatrixEQ(x.a, x.b, nullptr); }},
        {"TMatrixNE b", [](Buffers& x) { return kxTMatrixNE(x.a, nullptr, &x.flag); }},
        {"TMatrixNE out", [](Buffers& x) { return kxTMatrixNE(x.a, x.b, nullptr); }},
        {"TMatrixMultiply a", [](Buffers& x) { return kxTMatrixMultiply(nullptr, x.b, x.c); }},
        {"TMatrixMultiply b", [](Buffers& x) { return kxTMatrixMultiply(x.a, nullptr, x.c); }},
        {"TMatrixMultiply out", [](Buffers& x) { return kxTMatrixMultiply(x.a, x.b, nullptr); }},
        {"TMatrixMultiplyVector v",
         [](Buffers& x) { return kxTMatrixMultiplyVector(nullptr, x.b, x.c); }},
        {"TMatrixMultiplyVector m",
         [](Buffers& x) { return kxTMatrixMultiplyVector(x.a, nullptr, x.c); }},
        {"TMatrixMultiplyVector out",
         [](Buffers& x) { return kxTMatrixMultiplyVector(x.a, x.b, nullptr); }},
        {"TMatrixNormalize", [](Buffers&) { return kxTMatrixNormalize(nullptr); }},
        {"TMatrixRotateAxisDeg", [](Buffers&) { return kxTMatrixRotateAxisDeg(KX_AXIS_Z, 1, nullptr); }},
        {"TMatrixRotateAxisRad", [](Buffers&) { return kxTMatrixRotateAxisRad(KX_AXIS_Z, 1, nullptr); }},
        {"TMatrixRotateAxisVectorDeg axis",
         [](Buffers& x) { return kxTMatrixRotateAxisVectorDeg(nullptr, 1, x.a); }},
        {"TMatrixRotateAxisVectorDeg m",
         [](Buffers& x) { return kxTMatrixRotateAxisVectorDeg(x.b, 1, nullptr); }},
        {"TMatrixRotateAxisVectorRad axis",
         [](Buffers& x) { return kxTMatrixRotateAxisVectorRad(nullptr, 1, x.a); }},
        {"TMatrixRotateAxisVectorRad m",
         [](Buffers& x) { return kxTMatrixRotateAxisVectorRad(x.b, 1, nullptr); }},
        {"TMatrixRotateXDeg", [](Buffers&) { return kxTMatrixRotateXDeg(1, nullptr); }},
        {"TMatrixRotateXRad", [](Buffers&) { return kxTMatrixRotateXRad(1, nullptr); }},
        {"TMatrixRotateYDeg", [](Buffers&) { return kxTMatrixRotateYDeg(1, nullptr); }},
        {"TMatrixRotateYRad", [](Buffers&) { return kxTMatrixRotateYRad(1, nullptr); }},
        {"TMatrixRotateZDeg", [](Buffers&) { return kxTMatrixRotateZDeg(1, nullptr); }},
        {"TMatrixRotateZRad", [](Buffers&) { return kxTMatrixRotateZRad(1, nullptr); }},
        {"TMatrixSetOrientation m",
         [](Buffers& x) { return kxTMatrixSetOrientation(KX_PLANE_YZ, x.a, x.b, nullptr); }},
        {"TMatrixSetOrientation u1",
         [](Buffers& x) { return kxTMatrixSetOrientation(KX_PLANE_YZ, nullptr, x.b, x.c); }},
        {"TMatrixSetOrientation u2",
         [](Buffers& x) { return kxTMatrixSetOrientation(KX_PLANE_YZ, x.a, nullptr, x.c); }},
        {"TMatrixSetOrientationEADeg",
         [](Buffers&) { return kxTMatrixSetOrientationEADeg(KX_EA_XYZ, 1, 2, 3, nullptr); }},
        {"TMatrixSetOrientationEARad",
         [](Buffers&) { return kxTMatrixSetOrientationEARad(KX_EA_XYZ, 1, 2, 3, nullptr); }},
        {"TMatrixSetOrientationFADeg",
         [](Buffers&) { return kxTMatrixSetOrientationFADeg(KX_EA_XYZ, 1, 2, 3, nullptr); }},
        {"TMatrixSetOrientationFARad",
         [](Buffers&) { return kxTMatrixSetOrientationFARad(KX_EA_XYZ, 1, 2, 3, nullptr); }},
        {"TMatrixTransposeOrientation", [](Buffers&) { return kxTMatrixTransposeOrientation(nullptr); }},
        {"TMatrixInverseTransformationMatrix",
         [](Buffers&) { return kxTMatrixInverseTransformationMatrix(nullptr); }},

        {"VectorAdd a", [](Buffers& x) { return kxVectorAdd(nullptr, x.b, x.c); }},
        {"VectorAdd b", [](Buffers& x) { return kxVectorAdd(x.a, nullptr, x.c); }},
        {"VectorAdd out", [](Buffers& x) { return kxVectorAdd(x.a, x.b, nullptr); }},
        {"VectorSubtract a", [](Buffers& x) { return kxVectorSubtract(nullptr, x.b, x.c); }},
        {"VectorSubtract out", [](Buffers& x) { return kxVectorSubtract(x.a, x.b, nullptr); }},
        {"VectorCrossProduct b", [](Buffers& x) { return kxVectorCrossProduct(x.a, nullptr, x.c); }},
        {"VectorCrossProduct out", [](Buffers& x) { return kxVectorCrossProduct(x.a, x.b, nullptr); }},
        {"VectorDotProduct a", [](Buffers& x) { return kxVectorDotProduct(nullptr, x.b, x.c); }},
        {"VectorDotProduct out", [](Buffers& x) { return kxVectorDotProduct(x.a, x.b, nullptr); }},
        {"VectorMultiplyValue v", [](Buffers& x) { return kxVectorMultiplyValue(nullptr, 2, x.c); }},
        {"VectorMultiplyValue out", [](Buffers& x) { return kxVectorMultiplyValue(x.a, 2, nullptr); }},
        {"VectorDivideValue v", [](Buffers& x) { return kxVectorDivideValue(nullptr, 2, x.c); }},
        {"VectorDivideValue out", [](Buffers& x) { return kxVectorDivideValue(x.a, 2, nullptr); }},
        {"VectorEQ a", [](Buffers& x) { return kxVectorEQ(nullptr, x.b, &x.flag); }},
        {"VectorEQ out", [](Buffers& x) { return kxVectorEQ(x.a, x.b, nullptr); }},
        {"VectorNE b", [](Buffers& x) { return kxVectorNE(x.a, nullptr, &x.flag); }},
        {"VectorNE out", [](Buffers& x) { return kxVectorNE(x.a, x.b, nullptr); }},
        {"VectorGetMagnitude v", [](Buffers& x) { return kxVectorGetMagnitude(nullptr, x.c); }},
        {"VectorGetMagnitude out", [](Buffers& x) { return kxVectorGetMagnitude(x.a, nullptr); }},
        {"VectorGetDistance a", [](Buffers& x) { return kxVectorGetDistance(nullptr, x.b, x.c); }},
        {"VectorGetDistance b", [](Buffers& x) { return kxVectorGetDistance(x.a, nullptr, x.c); }},
        {"VectorGetDistance out", [](Buffers& x) { return kxVectorGetDistance(x.a, x.b, nullptr); }},
        {"VectorGetOrthoVector v", [](Buffers& x) { return kxVectorGetOrthoVector(nullptr, x.b, x.c); }},
        {"VectorGetOrthoVector out", [](Buffers& x) { return kxVectorGetOrthoVector(x.a, x.b, nullptr); }},
        {"VectorMakeUnitVector", [](Buffers&) { return kxVectorMakeUnitVector(nullptr); }},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.name);
        // New buffers for each call, so damage done by one function cannot carry over into the
        // check of the next.
        Buffers x;
        const Buffers before;
        EXPECT_FALSE(call.run(x));
        // The false result is not enough by itself: a function that wrote part of its output
        // before noticing the null pointer would fail here.
        EXPECT_TRUE(x == before);
    }
}

TEST(KXFlatMath, CodesOutsideTheirEnumerationsReturnFalse) {
    // Valid codes are 0, 1 and 2. The list has the neighbours on both sides, -1 and 3, and the
    // extremes of int, where a range check built on arithmetic could overflow.
    const int badAxes[] = {-1, 3, INT_MIN, INT_MAX, -3};
    // The first three codes each pack one number above 2, namely 3, 15 and 4, in a different
    // position. The last two set another bit in the valid code KX_EA_ZXZ, so the value must be
    // refused as a whole even where its axis parts look right.
    const int badTypes[] = {
        KX_EA_PACK(3, 0, 2), KX_EA_PACK(0, 15, 2), KX_EA_PACK(2, 1, 4), -1, INT_MIN,
        KX_EA_ZXZ | 0x10, KX_EA_ZXZ | 0x1000000,
    };
    // Collects 86 calls: six for each of the five axis codes and eight for each of the seven angle
    // types. They run in one loop afterwards.
    std::vector<Call> calls;
    for (int a : badAxes) {
        // The same bad number is tried as an axis and as a plane, since both enumerations accept 0
        // to 2.
        const auto axis = static_cast<_enAxis>(a);
        const auto plane = static_cast<_enCSYSPlaneType>(a);
        // The captures are by value because the calls run after this loop has ended; a reference
        // to axis or plane would dangle by then.
        calls.push_back({"OMatrixRotateAxisDeg", [=](Buffers& x) { return kxOMatrixRotateAxisDeg(axis, 30, x.a); }});
        calls.push_back({"OMatrixRotateAxisRad", [=](Buffers& x) { return kxOMatrixRotateAxisRad(axis, 1, x.a); }});
        calls.push_back({"TMatrixRotateAxisDeg", [=](Buffers& x) { return kxTMatrixRotateAxisDeg(axis, 30, x.a); }});
        calls.push_back({"TMatrixRotateAxisRad", [=](Buffers& x) { return kxTMatrixRotateAxisRad(axis, 1, x.a); }});
        // All pointers are valid here, with b and c as input and a as output, so the plane code is
        // the only reason to refuse.
        calls.push_back({"OMatrixSetOrientation",
                         [=](Buffers& x) { return kxOMatrixSetOrientation(plane, x.b, x.c, x.a); }});
        calls.push_back({"TMatrixSetOrientation",
                         [=](Buffers& x) { return kxTMatrixSetOrientation(plane, x.b, x.c, x.a); }});
    }
    for (int t : badTypes) {
        const auto type = static_cast<_enEAType>(t);
        // The angles are ordinary numbers, which leaves the type as the only invalid argument of
        // the eight calls.
        calls.push_back({"OMatrixSetOrientationEADeg", [=](Buffers& x) { return kxOMatrixSetOrientationEADeg(type, 1, 2, 3, x.a); }});
        calls.push_back({"OMatrixSetOrientationEARad", [=](Buffers& x) { return kxOMatrixSetOrientationEARad(type, 1, 2, 3, x.a); }});
        calls.push_back({"OMatrixSetOrientationFADeg", [=](Buffers& x) { return kxOMatrixSetOrientationFADeg(type, 1, 2, 3, x.a); }});
        calls.push_back({"OMatrixSetOrientationFARad", [=](Buffers& x) { return kxOMatrixSetOrientationFARad(type, 1, 2, 3, x.a); }});
        calls.push_back({"TMatrixSetOrientationEADeg", [=](Buffers& x) { return kxTMatrixSetOrientationEADeg(type, 1, 2, 3, x.a); }});
        calls.push_back({"TMatrixSetOrientationEARad", [=](Buffers& x) { return kxTMatrixSetOrientationEARad(type, 1, 2, 3, x.a); }});
        calls.push_back({"TMatrixSetOrientationFADeg", [=](Buffers& x) { return kxTMatrixSetOrientationFADeg(type, 1, 2, 3, x.a); }});
        calls.push_back({"TMatrixSetOrientationFARad", [=](Buffers& x) { return kxTMatrixSetOrientationFARad(type, 1, 2, 3, x.a); }});
    }
    for (size_t i = 0; i < calls.size(); ++i) {
        // The index is needed because names repeat for each bad code. Numbers 0 to 5 belong to
        // axis code -1, 6 to 11 to code 3, and the angle types begin at 30 with eight calls each.
        SCOPED_TRACE(testing::Message() << calls[i].name << " #" << i);
        Buffers x;
        const Buffers before;
        EXPECT_FALSE(calls[i].run(x));
        EXPECT_TRUE(x == before);
    }
    // Every valid code is accepted.
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Only the return values count here; the contents of m change from call to call and are not
    // checked. The 3x3 functions use just the first nine of the sixteen doubles.
    for (int a = 0; a < 3; ++a) {
        EXPECT_TRUE(kxOMatrixRotateAxisDeg(static_cast<_enAxis>(a), 10, m));
        // The two direction vectors are rows of the matrix that receives the result, so the output
        // overlaps both inputs.
        EXPECT_TRUE(kxTMatrixSetOrientation(static_cast<_enCSYSPlaneType>(a), m, m + 4, m));
    }
    EXPECT_TRUE(kxOMatrixSetOrientationEADeg(KX_EA_ZYZ, 1, 2, 3, m));
}

TEST(KXFlatMath, DivideValueUsesTheTolerance) {
    const double v[3] = {1, 2, 3};
    double out[3] = {9, 9, 9};
    EXPECT_FALSE(kxVectorDivideValue(v, 1e-13, out));
    // The sign does not matter, and a magnitude of exactly 1e-12 still counts as zero. The
    // smallest divisor accepted in this test is 1e-11.
    EXPECT_FALSE(kxVectorDivideValue(v, -1e-12, out));
    EXPECT_FALSE(kxVectorDivideValue(v, 0.0, out));
    // After three refusals the output still holds its initial value, so nothing was written before
    // the divisor was checked.
    EXPECT_EQ(out[0], 9.0);
    EXPECT_TRUE(kxVectorDivideValue(v, 1e-11, out));
    // 3 divided by 1e-11 gives 3e11. The division is rounded, hence the comparison that allows a
    // few units in the last place.
    EXPECT_DOUBLE_EQ(out[2], 3e11);
}

TEST(KXFlatMath, MatrixTimesVector) {
    KX::TMatrix t;
    // Turned first and positioned second: the position is then exactly (4, 5, 6), whatever the
    // rotation did to the origin.
    t.RotateXDeg(90);
    t.SetPositionVector(_KX_VECTOR{4, 5, 6});
    const double zero[3] = {0, 0, 0}, ex[3] = {1, 0, 0};
    double out[3];
    // A zero vector cancels the rotation part, so the result is the position alone. This shows
    // that the 4x4 product treats its input as a point and adds the translation.
    ASSERT_TRUE(kxTMatrixMultiplyVector(zero, t.m, out));
    EXPECT_EQ(out[0], 4.0);
    EXPECT_EQ(out[1], 5.0);
    EXPECT_EQ(out[2], 6.0);
    const double o[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Vectors are rows multiplied from the left: (1, 0, 0) picks the first row, 1, 2, 3. With
    // column vectors the result would be 1, 4, 7.
    ASSERT_TRUE(kxOMatrixMultiplyVector(ex, o, out));
    EXPECT_EQ(out[0], 1.0);
    EXPECT_EQ(out[1], 2.0);
    EXPECT_EQ(out[2], 3.0);
    // Output aliasing the input vector.
    double p[3] = {0, 1, 0};
    // The rotation takes (0, 1, 0) to (0, 0, 1), and adding the position (4, 5, 6) gives (4, 5,
    // 7). All three inputs must be read before the first output is stored, or later components
    // would use changed values.
    ASSERT_TRUE(kxTMatrixMultiplyVector(p, t.m, p));
    // A tolerance is used because the cosine of 90 degrees computed from a rounded pi need not be
    // exactly zero.
    EXPECT_NEAR(p[0], 4.0, 1e-15);
    EXPECT_NEAR(p[1], 5.0, 1e-15);
    EXPECT_NEAR(p[2], 7.0, 1e-15);  // Y turns into Z
}

TEST(KXFlatMath, AnglesComposeOnTheMatrixAsItIs) {
    double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    ASSERT_TRUE(kxOMatrixRotateXDeg(30, m));
    // Keeps the matrix as it is after the X turn. The next angle call changes m in place, and the
    // comparison needs the earlier state.
    const KX::OMatrix start(*reinterpret_cast<const _KX_OMATRIX*>(m));
    double fresh[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Run from the identity, this yields the angle sequence alone, which serves as the right-hand
    // factor below.
    ASSERT_TRUE(kxOMatrixSetOrientationEADeg(KX_EA_ZXZ, 10, 20, 30, fresh));
    // The same angles on a matrix already turned by 30 degrees. The function multiplies onto what
    // it finds and does not reset it, so callers who want an absolute orientation must start from
    // the identity.
    ASSERT_TRUE(kxOMatrixSetOrientationEADeg(KX_EA_ZXZ, 10, 20, 30, m));
    // m R3 R2 R1 = start * (the sequence from the identity).
    bool eq = false;
    double expected[9];
    // The order of the factors matters, as rotations do not commute: the old matrix stands on the
    // left and the new sequence on the right, in line with row vectors.
    ASSERT_TRUE(kxOMatrixMultiply(start.m, fresh, expected));
    // The return value says only that the arguments were valid; the answer itself arrives in eq.
    // Both have to be checked.
    ASSERT_TRUE(kxOMatrixEQ(m, expected, &eq));
    EXPECT_TRUE(eq);
    // Proves that the starting turn had an effect: if the angle call replaced the matrix, m would
    // equal fresh. The flag now carries the answer to "not equal", so true is again the expected
    // value.
    ASSERT_TRUE(kxOMatrixNE(m, fresh, &eq));
    EXPECT_TRUE(eq);

    // The same on a 4x4 turns its origin.
    double t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
    // acos(-1) / 2 is a quarter turn in radians, given as the third angle, which for this type
    // turns about Z. The origin (1, 0, 0) therefore moves to (0, 1, 0).
    ASSERT_TRUE(kxTMatrixSetOrientationFARad(KX_EA_XYZ, 0, 0, std::acos(-1.0) / 2, t));
    EXPECT_NEAR(t[12], 0.0, 1e-15);
    EXPECT_NEAR(t[13], 1.0, 1e-15);
    // The last element must stay exactly 1, as the turn touches the three coordinates of the
    // origin but not the corner of the matrix.
    EXPECT_EQ(t[15], 1.0);
}

TEST(KXFlatMath, OrthoVectorWithDefaultReference) {
    const double z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
    double out[3];
    // A null reference is valid input here and not an error. For a vector along Z the result is
    // the X axis.
    ASSERT_TRUE(kxVectorGetOrthoVector(z, nullptr, out));
    EXPECT_NEAR(out[0], 1.0, 1e-15);
    EXPECT_NEAR(out[1], 0.0, 1e-15);
    EXPECT_NEAR(out[2], 0.0, 1e-15);
    // X cannot be its own perpendicular, so the default has to give another direction for this
    // input: the result is Y. Without this case a fixed X reference would go unnoticed.
    ASSERT_TRUE(kxVectorGetOrthoVector(x, nullptr, out));
    EXPECT_NEAR(out[0], 0.0, 1e-15);
    EXPECT_NEAR(out[1], 1.0, 1e-15);
    EXPECT_NEAR(out[2], 0.0, 1e-15);
}

TEST(KXFlatMath, OutputsMayAliasInputs) {
    double a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10};
    const double b[9] = {1, 0, 2, 0, 1, 0, 3, 0, 1};
    // The product overwrites its left factor. The first row is 1*1 + 2*0 + 3*3 = 10, then 2, then
    // 1*2 + 2*0 + 3*1 = 5. Had 10 and 2 been stored before the third sum, it would have come out
    // as 10*2 + 2*0 + 3*1 = 23.
    ASSERT_TRUE(kxOMatrixMultiply(a, b, a));
    const double ab[9] = {10, 2, 5, 22, 5, 14, 37, 8, 24};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(a[i], ab[i]);

    double t[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    ASSERT_TRUE(kxTMatrixMultiply(t, t, t));  // a half turn, origin (1, 2, 3) * t + P
    // The origin in numbers: (1, 2, 3) turned by the orientation is (-2, 1, 3), and adding the
    // position (1, 2, 3) gives (-1, 3, 6). The exact comparison is possible because all values are
    // small integers.
    const double tt[16] = {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, -1, 3, 6, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(t[i], tt[i]) << i;

    double u[3] = {1, 2, 3};
    const double v[3] = {4, 5, 6};
    // The second component is 3*4 - 1*6 = 6. If the first result, -3, were already stored in u, it
    // would become 3*4 + 3*6 = 30.
    ASSERT_TRUE(kxVectorCrossProduct(u, v, u));
    EXPECT_EQ(u[0], -3.0);
    EXPECT_EQ(u[1], 6.0);
    EXPECT_EQ(u[2], -3.0);
    // Both inputs and the output are one array, which doubles u to (-6, 12, -6). The next two
    // calls work on these values.
    ASSERT_TRUE(kxVectorAdd(u, u, u));
    EXPECT_EQ(u[1], 12.0);
    double d = 0;
    ASSERT_TRUE(kxVectorDotProduct(u, v, &d));
    // The three products of (-6, 12, -6) and (4, 5, 6). They cancel to zero, as a cross product is
    // perpendicular to its factors.
    EXPECT_EQ(d, -24.0 + 60.0 - 36.0);
    ASSERT_TRUE(kxVectorGetDistance(u, u, &d));
    EXPECT_EQ(d, 0.0);

    // The rotation axis may be a row of the matrix it turns.
    double r[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    // The axis pointer addresses the first three doubles of the matrix being written, so the
    // function has to take the axis before it stores any result. Otherwise the later rows would be
    // turned about a half-changed axis.
    ASSERT_TRUE(kxOMatrixRotateAxisVectorDeg(r, 90, r));  // about row X = Z
    // Row X lies on the axis and stays. A quarter turn about Z takes row Y from (0, 1, 0) to (-1,
    // 0, 0) and row Z from (-1, 0, 0) to (0, -1, 0).
    const double rz[9] = {0, 0, 1, -1, 0, 0, 0, -1, 0};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(r[i], rz[i], 1e-15) << i;
}

TEST(KXFlatMath, InverseAndTranspose) {
    double t[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    ASSERT_TRUE(kxTMatrixInverseTransformationMatrix(t));
    // The orientation is transposed, and the new origin is the old one turned by that transpose
    // and negated: (1, 2, 3) becomes (2, -1, 3) and then (-2, 1, -3).
    const double inv[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, -2, 1, -3, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(t[i], inv[i]) << i;
    // Affects the orientation only: element 1 goes back from -1 to 1, while the origin keeps its
    // -2. Transposing a 4x4 this way is therefore not a substitute for the inverse.
    ASSERT_TRUE(kxTMatrixTransposeOrientation(t));
    EXPECT_EQ(t[1], 1.0);
    EXPECT_EQ(t[12], -2.0);
    double v[3] = {0, 0, 0};
    // A zero vector has no direction, yet the call succeeds and leaves it zero instead of dividing
    // by its length. Callers cannot rely on the return value to learn that a unit vector came out.
    ASSERT_TRUE(kxVectorMakeUnitVector(v));
    EXPECT_EQ(v[0], 0.0);
    double mag = 0;
    const double w[3] = {2, 3, 6};
    ASSERT_TRUE(kxVectorGetMagnitude(w, &mag));
    // The squares 4, 9 and 36 add up to 49, whose root is exactly 7, so no tolerance is needed.
    EXPECT_EQ(mag, 7.0);
}

}  // namespace
