// 3D vectors: tolerant comparison and order, arithmetic, unit and
// perpendicular vectors, and the pointer semantics of the views.
#include "KXUtil/KXVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

void ExpectVec(const _KX_VECTOR& v, double x, double y, double z, double tol = 1e-15) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

TEST(KXVector, ToleranceInEqualityAndOrder) {
    ASSERT_EQ(KX::GetMathRes(), 1e-12);
    // Offsets from 0 so that the differences are exactly 1 or 2 tolerances.
    struct Case {
        int axis;
        double offset;
        bool equal;
    } cases[] = {
        {0, 1e-12, true}, {1, 1e-12, true}, {2, 1e-12, true},
        {0, 2e-12, false}, {1, 2e-12, false}, {2, 2e-12, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis << " offset " << c.offset);
        const KX::Vector a;
        KX::Vector b;
        b[static_cast<_enAxis>(c.axis)] = c.offset;
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(a != b, !c.equal);
        // Unequal vectors are ordered by the differing component; equal ones not at all.
        EXPECT_EQ(a < b, !c.equal);
        EXPECT_FALSE(b < a);
    }
    // The first component that differs decides, even when a later one says otherwise.
    EXPECT_TRUE(KX::Vector(0, 5, 0) < KX::Vector(1, 0, 0));
    EXPECT_TRUE(KX::Vector(0, 0, 5) < KX::Vector(0, 1, 0));
    EXPECT_FALSE(KX::Vector(0, 1, 0) < KX::Vector(0, 0, 5));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(KX::Vector(nan, 0, 0) == KX::Vector(nan, 0, 0));

    // The tolerance is read afresh by every comparison.
    KX::SetMathRes(1e-3);
    EXPECT_TRUE(KX::Vector(0, 0, 0) == KX::Vector(0, 0, 9e-4));
    KX::SetMathRes(1e-12);
    EXPECT_FALSE(KX::Vector(0, 0, 0) == KX::Vector(0, 0, 9e-4));
}

TEST(KXVector, Arithmetic) {
    const KX::Vector a(1, 2, 3), b(4, 5, 6);
    ExpectVec(a + b, 5, 7, 9);
    ExpectVec(a - b, -3, -3, -3);
    ExpectVec(a * b, -3, 6, -3);  // (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4)
    ExpectVec(KX::Vector(1, 0, 0) * KX::Vector(0, 1, 0), 0, 0, 1);
    ExpectVec(a * 2.0, 2, 4, 6);
    ExpectVec(a / 2.0, 0.5, 1, 1.5);
    EXPECT_EQ(a.DotProduct(b), 32.0);
    EXPECT_EQ(KX::Vector(3, 4, 12).GetMagnitude(), 13.0);
    EXPECT_EQ(a.GetDistance(KX::Vector(4, 6, 15)), 13.0);
    EXPECT_TRUE(std::isinf((a / 0.0).x));  // no test of the divisor

    KX::Vector c = a;
    c += b;
    ExpectVec(c, 5, 7, 9);
    c -= b;
    ExpectVec(c, 1, 2, 3);
    c *= b;
    ExpectVec(c, -3, 6, -3);
    c *= -1.0;
    ExpectVec(c, 3, -6, 3);
    c /= 3.0;
    ExpectVec(c, 1, -2, 1);
    EXPECT_EQ(c[KX_AXIS_Y], -2.0);

    double out[3];
    a.Get(out);
    EXPECT_EQ(out[2], 3.0);
    c.Set(out);
    ExpectVec(c, 1, 2, 3);
}

TEST(KXVector, MakeUnitVector) {
    KX::Vector v(3, 0, 4);
    v.MakeUnitVector();
    ExpectVec(v, 0.6, 0, 0.8);
    KX::Vector zero;
    zero.MakeUnitVector();
    ExpectVec(zero, 0, 0, 0, 0.0);
}

TEST(KXVector, OrthoVector) {
    // The expected result is the part of ref perpendicular to a, normalised.
    const double r26 = std::sqrt(26.0);
    struct Case {
        KX::Vector a, ref, expected;
    } cases[] = {
        {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
        {{2, 0, 0}, {1, 1, 5}, {0, 1 / r26, 5 / r26}},
        {{0, 0, 1}, {1, 0, 0}, {1, 0, 0}},
        // a parallel to ref: a x ref = 0, then a x X = 0, so a x Y is used.
        {{1, 0, 0}, {2, 0, 0}, {0, 1, 0}},
        // a parallel to ref only: falls back to the X axis.
        {{0, 0, 3}, {0, 0, -1}, {1, 0, 0}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& e = cases[i].expected;
        ExpectVec(cases[i].a.GetOrthoVector(cases[i].ref), e.x, e.y, e.z);
    }
    EXPECT_TRUE(std::isnan(KX::Vector().GetOrthoVector(KX::Vector(1, 0, 0)).x));
}

TEST(KXVector, ViewsShareTheCallersArray) {
    double first[3] = {1, 2, 3};
    double second[3] = {7, 8, 9};
    KX::PVector p(first), q(second);
    q = p;  // a view assigned to a view: both refer to first
    q[KX_AXIS_X] = 10;
    EXPECT_EQ(first[0], 10.0);
    EXPECT_EQ(second[0], 7.0);

    _KX_VECTOR rec = {4, 5, 6};
    p = rec;  // a record assigned to a view writes through
    EXPECT_EQ(first[1], 5.0);
    KX::PVector r(rec);
    r.Set(0, 0, 1);
    EXPECT_EQ(rec.z, 1.0);

    KX::Vector owned(p);  // an owning copy does not follow the array
    first[2] = -1;
    EXPECT_EQ(owned.z, 6.0);
    EXPECT_EQ(owned.x, 4.0);
    owned = KX::PVectorConst(second);
    ExpectVec(owned, 7, 8, 9);

    KX::PVector none;
    EXPECT_EQ(none.GetArray(), nullptr);
    none.Attach(second);
    EXPECT_EQ(none[KX_AXIS_Z], 9.0);

    // Views combine with owning vectors in every operation.
    const KX::PVectorConst c(first);
    ExpectVec(c + owned, 11, 13, 8);  // first is (4, 5, -1) by now
}

}  // namespace
