// Orientation and transformation matrices: rotations and angle sequences
// against hand-written matrices in the row convention (rows X, Y, Z, Pos;
// p' = p * O + Pos), normalisation, orientation from two vectors, products,
// the rigid inverse, float export and view semantics.
#include "KXUtil/KXMatrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kTol = 1e-14;
const double kDeg = std::acos(-1.0) / 180.0;

// Orientation block of m (3 or 4 columns) against nine row-major values.
template <class M>
void ExpectOrientation(const M& m, const double (&e)[9], double tol = kTol) {
    _KX_OMATRIX o;
    m.GetOrientation(o);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(o.m[i], e[i], tol) << "element " << i;
}

void ExpectVec(const _KX_VECTOR& v, double x, double y, double z, double tol = kTol) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// Standard column-form rotations (local to global, axes as columns); in the
// row convention the orientation is their transpose.
void Transpose(const double (&a)[9], double (&t)[9]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[i * 3 + j] = a[j * 3 + i];
}

TEST(KXMatrix, AngleFactorsAndIdentityWriters) {
    EXPECT_EQ(KX::Pi, 2 * std::asin(1.0));
    EXPECT_EQ(KX::DegreeFactor, 0.017453292519943295);
    // InitOMatrix writes the orientation block at the row stride of its size
    // and leaves the rest; InitMatrix writes a whole identity.
    double t[16];
    for (double& v : t) v = 5;
    KX::PTMatrix::InitOMatrix(t);
    const double block[16] = {1, 0, 0, 5, 0, 1, 0, 5, 0, 0, 1, 5, 5, 5, 5, 5};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(t[i], block[i]) << i;
    KX::PTMatrix::InitTMatrix(t);
    EXPECT_TRUE(KX::PTMatrixConst(t) == KX::TMatrix());
    double o[9] = {0};
    KX::POMatrix::InitOMatrix(o);
    EXPECT_TRUE(KX::POMatrixConst(o) == KX::OMatrix());
}

TEST(KXMatrix, DefaultsAndRotateZ90) {
    KX::TMatrix t;
    const _KX_TMATRIX id = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(t.m[i], id.m[i]);
    t.RotateZDeg(90);
    ExpectOrientation(t, {0, 1, 0, -1, 0, 0, 0, 0, 1});
    ExpectVec(_KX_VECTOR{1, 0, 0} * t, 0, 1, 0);
    EXPECT_EQ(t.m[3], 0.0);
    EXPECT_EQ(t.m[15], 1.0);
    ExpectOrientation(KX::OMatrix(), {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0.0);
}

TEST(KXMatrix, PrincipalRotationsAgainstHandMatrices) {
    const double c = std::cos(30 * kDeg), s = std::sin(30 * kDeg);
    struct Case {
        _enAxis axis;
        double column[9];  // the textbook rotation by +30 degrees
    } cases[] = {
        {KX_AXIS_X, {1, 0, 0, 0, c, -s, 0, s, c}},
        {KX_AXIS_Y, {c, 0, s, 0, 1, 0, -s, 0, c}},
        {KX_AXIS_Z, {c, -s, 0, s, c, 0, 0, 0, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.axis);
        double row[9];
        Transpose(k.column, row);
        KX::OMatrix o;
        o.RotateAxisDeg(k.axis, 30);
        ExpectOrientation(o, row);
        KX::OMatrix r;
        r.RotateAxisRad(k.axis, 30 * kDeg);
        ExpectOrientation(r, row);
        // The named forms are the same rotation.
        KX::TMatrix t;
        switch (k.axis) {
            case KX_AXIS_X: t.RotateXDeg(30); break;
            case KX_AXIS_Y: t.RotateYDeg(30); break;
            default: t.RotateZDeg(30); break;
        }
        ExpectOrientation(t, row);
        // A point turns counterclockwise about the axis: p' = R_column p.
        const _KX_VECTOR p = {1, 2, 3};
        const _KX_VECTOR q = p * o;
        ExpectVec(q, k.column[0] * 1 + k.column[1] * 2 + k.column[2] * 3,
                  k.column[3] * 1 + k.column[4] * 2 + k.column[5] * 3,
                  k.column[6] * 1 + k.column[7] * 2 + k.column[8] * 3);
    }
}

TEST(KXMatrix, RotationTurnsTheOrigin) {
    const double theta = 0.7;
    KX::TMatrix t;
    t.SetPositionVector(_KX_VECTOR{1, 0, 0});
    t.RotateZRad(theta);
    _KX_VECTOR origin;
    t.GetPositionVector(origin);
    ExpectVec(origin, std::cos(theta), std::sin(theta), 0);
    EXPECT_EQ(t.m[15], 1.0);
}

TEST(KXMatrix, RotationAboutAVector) {
    // A unit Z axis is RotateZ.
    KX::OMatrix a, b;
    a.RotateAxisDeg(KX::Vector(0, 0, 1), 40);
    b.RotateZDeg(40);
    EXPECT_TRUE(a == b);

    // 120 degrees about (1, 1, 1) carries X to Y, Y to Z and Z to X.
    const double r3 = 1 / std::sqrt(3.0);
    KX::TMatrix t;
    t.SetPositionVector(_KX_VECTOR{1, 0, 0});
    t.RotateAxisRad(KX::Vector(r3, r3, r3), 120 * kDeg);
    ExpectOrientation(t, {0, 1, 0, 0, 0, 1, 1, 0, 0});
    _KX_VECTOR origin;
    t.GetPositionVector(origin);
    ExpectVec(origin, 0, 1, 0);

    // A non-unit axis gives a matrix that the normalisation repairs.
    KX::OMatrix n;
    n.RotateAxisDeg(KX::Vector(0, 0, 2), 40);
    _KX_OMATRIX o;
    n.GetOrientation(o);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(KX::PVectorConst(o.m + 3 * i).GetMagnitude(), 1.0, kTol);
}

TEST(KXMatrix, EulerAndFixedAngleSequences) {
    const double a1 = 30 * kDeg, a2 = 40 * kDeg, a3 = 50 * kDeg;
    const double c1 = std::cos(a1), s1 = std::sin(a1), c2 = std::cos(a2), s2 = std::sin(a2),
                 c3 = std::cos(a3), s3 = std::sin(a3);
    struct Case {
        const char* name;
        _enEAType type;
        bool fixed;
        double column[9];  // closed form of the column rotation (local to global)
    } cases[] = {
        // Body-fixed 3-1-3: Rz(a1) Rx(a2) Rz(a3).
        {"ZXZ", KX_EA_ZXZ, false,
         {c1 * c3 - s1 * c2 * s3, -c1 * s3 - s1 * c2 * c3, s1 * s2,
          s1 * c3 + c1 * c2 * s3, -s1 * s3 + c1 * c2 * c3, -c1 * s2,
          s2 * s3, s2 * c3, c2}},
        // Body-fixed X-Y-Z: Rx(a1) Ry(a2) Rz(a3).
        {"XYZ", KX_EA_XYZ, false,
         {c2 * c3, -c2 * s3, s2,
          c1 * s3 + c3 * s1 * s2, c1 * c3 - s1 * s2 * s3, -c2 * s1,
          s1 * s3 - c1 * c3 * s2, c3 * s1 + c1 * s2 * s3, c1 * c2}},
        // Space-fixed X, then Y, then Z: Rz(a3) Ry(a2) Rx(a1).
        {"fixed XYZ", KX_EA_XYZ, true,
         {c3 * c2, c3 * s2 * s1 - s3 * c1, s3 * s1 + c3 * c1 * s2,
          c2 * s3, c3 * c1 + s3 * s2 * s1, c1 * s3 * s2 - c3 * s1,
          -s2, c2 * s1, c2 * c1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        double row[9];
        Transpose(k.column, row);
        KX::OMatrix rad, deg;
        KX::TMatrix t;
        if (k.fixed) {
            rad.SetOrientationFixedAngleRad(k.type, a1, a2, a3);
            deg.SetOrientationFixedAngleDeg(k.type, 30, 40, 50);
            t.SetOrientationFixedAngleDeg(k.type, 30, 40, 50);
        } else {
            rad.SetOrientationEARad(k.type, a1, a2, a3);
            deg.SetOrientationEADeg(k.type, 30, 40, 50);
            t.SetOrientationEADeg(k.type, 30, 40, 50);
        }
        ExpectOrientation(rad, row);
        ExpectOrientation(deg, row);
        ExpectOrientation(t, row);
    }
    // Body-fixed Z-X-Z with a1, a2, a3 is space-fixed Z-X-Z with a3, a2, a1.
    KX::OMatrix ea, fa;
    ea.SetOrientationEADeg(KX_EA_ZXZ, 10, 20, 30);
    fa.SetOrientationFixedAngleDeg(KX_EA_ZXZ, 30, 20, 10);
    EXPECT_TRUE(ea == fa);
}

TEST(KXMatrix, NormalizeKeepsTheMostPerpendicularPair) {
    const double h = std::sqrt(0.5), q = 1 / std::sqrt(1.09);
    struct Case {
        const char* name;
        double in[9];
        double out[9];
    } cases[] = {
        // X and Y perpendicular (k = 0, first on ties): Y kept, Z = X x Y, X = Y x Z.
        {"X-Y", {1, 0, 0, 0, 2, 0, 0.1, 0, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        // Y-Z and Z-X tie (k = 1): Z kept, X = unit(Y x Z), Y = Z x X.
        {"Y-Z", {1, 0, 0, 1, 1, 0, 0, 0, 1}, {h, -h, 0, h, h, 0, 0, 0, 1}},
        // Only Z-X perpendicular (k = 2): X kept, Y = unit(Z x X), Z = X x Y.
        {"Z-X", {1, 0, 0, 0.5, 1, 0.5, 0, 0.3, 1}, {1, 0, 0, 0, q, -0.3 * q, 0, 0.3 * q, q}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        _KX_OMATRIX rec;
        for (int i = 0; i < 9; ++i) rec.m[i] = k.in[i];
        KX::OMatrix o(rec);
        o.Normalize();
        ExpectOrientation(o, k.out);
        // The 4x4 form normalises the same block and leaves the origin.
        KX::TMatrix t;
        t.SetOrientation(rec);
        t.SetPositionVector(_KX_VECTOR{5, 6, 7});
        t.Normalize();
        ExpectOrientation(t, k.out);
        EXPECT_EQ(t.m[12], 5.0);
        EXPECT_EQ(t.m[14], 7.0);
    }
}

TEST(KXMatrix, SetOrientationFromTwoVectors) {
    const double h = std::sqrt(0.5);
    // The second vector keeps its direction here, the first does not.
    KX::OMatrix o(KX_PLANE_XY, KX::Vector(1, 0, 0), KX::Vector(1, 1, 0));
    ExpectOrientation(o, {h, -h, 0, h, h, 0, 0, 0, 1});
    // Row p is u1 x u2, the next rows u1 and u2.
    struct Case {
        _enCSYSPlaneType p;
        double expected[9];
    } cases[] = {
        {KX_PLANE_YZ, {1, 0, 0, 0, 1, 0, 0, 0, 1}},  // u1 = Y, u2 = Z
        {KX_PLANE_ZX, {0, 0, 1, 1, 0, 0, 0, 1, 0}},  // Z from Y, X from Z
        {KX_PLANE_XY, {0, 1, 0, 0, 0, 1, 1, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.p);
        const KX::TMatrix t(k.p, KX::Vector(0, 1, 0), KX::Vector(0, 0, 1), KX::Vector(1, 2, 3));
        ExpectOrientation(t, k.expected);
        EXPECT_EQ(t.m[13], 2.0);
    }
}

TEST(KXMatrix, ProductsAndPoints) {
    const _KX_OMATRIX a = {{1, 2, 3, 4, 5, 6, 7, 8, 10}};
    const _KX_OMATRIX b = {{1, 0, 2, 0, 1, 0, 3, 0, 1}};
    const KX::OMatrix ab = KX::OMatrix(a) * b;
    ExpectOrientation(ab, {10, 2, 5, 22, 5, 14, 37, 8, 24}, 0.0);

    // Rotations compose, also when a matrix is multiplied by itself.
    KX::OMatrix r;
    r.RotateZDeg(30);
    r *= r;
    KX::OMatrix r60;
    r60.RotateZDeg(60);
    EXPECT_TRUE(r == r60);

    // A translation by (1, 2, 3), then a quarter turn about Z with origin (10, 0, 0):
    // the origin of the product is (1, 2, 3) turned, plus (10, 0, 0).
    KX::TMatrix first, second;
    first.Translate(1, 2, 3);
    second.RotateZDeg(90);
    second.SetPositionVector(_KX_VECTOR{10, 0, 0});
    const KX::TMatrix both = first * second;
    ExpectVec(_KX_VECTOR{0, 0, 0} * both, 8, 1, 3);
    ExpectVec(_KX_VECTOR{1, 0, 0} * both, 8, 2, 3);
    ExpectVec((_KX_VECTOR{1, 0, 0} * first) * second, 8, 2, 3);

    // Vector forms: a view as the left operand and in place.
    double p[3] = {1, 0, 0};
    KX::PVector pv(p);
    pv *= both;
    ExpectVec(pv, 8, 2, 3);
    _KX_VECTOR v = {0, 1, 0};
    v *= KX::PTMatrixConst(both);
    ExpectVec(v, 7, 1, 3);
    ExpectVec(KX::Vector(0, 0, 1) * KX::POMatrixConst(ab), 37, 8, 24, 0.0);
}

TEST(KXMatrix, InverseTransformation) {
    KX::TMatrix t;
    t.RotateZDeg(30);
    t.SetPositionVector(_KX_VECTOR{1, 2, 3});
    KX::TMatrix inv = t;
    inv.InverseTransformationMatrix();
    EXPECT_TRUE(inv * t == KX::TMatrix());
    EXPECT_TRUE(t * inv == KX::TMatrix());
    // The origin of the inverse is -(P . row i).
    const double c = std::cos(30 * kDeg), s = std::sin(30 * kDeg);
    ExpectVec(_KX_VECTOR{0, 0, 0} * inv, -(1 * c + 2 * s), -(-1 * s + 2 * c), -3);
    // A point and back.
    ExpectVec((_KX_VECTOR{4, -5, 6} * t) * inv, 4, -5, 6);
}

TEST(KXMatrix, FloatExportUsesTheTolerance) {
    _KX_OMATRIX rec = {{1e-13, 1e-11, -1e-13, 1, 0.1, -2.5, 0, 0, 1}};
    float f[9];
    KX::POMatrixConst(rec).Get(f);
    EXPECT_EQ(f[0], 0.0f);
    EXPECT_EQ(f[1], static_cast<float>(1e-11));
    EXPECT_EQ(f[2], 0.0f);
    EXPECT_EQ(f[4], 0.1f);
    EXPECT_EQ(f[5], -2.5f);
    float g[16];
    KX::TMatrix t;
    t.Translate(1e-13, 3, 0);
    t.Get(g);
    EXPECT_EQ(g[12], 0.0f);
    EXPECT_EQ(g[13], 3.0f);
    EXPECT_EQ(g[15], 1.0f);
}

TEST(KXMatrix, OrientationAndPositionParts) {
    KX::TMatrix t;
    t.RotateXDeg(90);
    t.SetPositionVector(_KX_VECTOR{1, 2, 3});
    _KX_TMATRIX o, p;
    t.GetOrientationMatrix(o);
    t.GetPositionVector(p);
    EXPECT_EQ(o.m[12], 0.0);
    EXPECT_EQ(o.m[15], 1.0);
    EXPECT_NEAR(o.m[6], 1.0, kTol);  // row Y = (0, 0, 1)
    EXPECT_TRUE(KX::TMatrix(o) * p == t);  // rotate, then translate
    _KX_VECTOR y;
    t.GetYVector(y);
    ExpectVec(y, 0, 0, 1);
    t.GetDirectionVector(KX_AXIS_Z, y);
    ExpectVec(y, 0, -1, 0);

    KX::TMatrix u;
    u.SetOrientationMatrix(o);
    u.SetPositionVector(p);
    EXPECT_TRUE(u == t);
    u.TransposeOrientation();
    u.TransposeOrientation();
    EXPECT_TRUE(u == t);
}

TEST(KXMatrix, InvalidCodesLeaveTheMatrixUnchanged) {
    KX::OMatrix o;
    o.RotateZDeg(10);
    const KX::OMatrix before = o;
    o.RotateAxisDeg(static_cast<_enAxis>(-1), 30);
    o.RotateAxisDeg(static_cast<_enAxis>(3), 30);
    o.SetOrientation(static_cast<_enCSYSPlaneType>(-4), KX::Vector(1, 0, 0), KX::Vector(0, 1, 0));
    o.SetOrientationEADeg(static_cast<_enEAType>(0x030102), 1, 2, 3);
    o.SetOrientationFixedAngleDeg(static_cast<_enEAType>(-1), 1, 2, 3);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(o.m[i], before.m[i]);
    _KX_VECTOR v = {7, 7, 7};
    o.GetDirectionVector(static_cast<_enAxis>(5), v);
    ExpectVec(v, 7, 7, 7, 0.0);
}

TEST(KXMatrix, ViewsShareTheCallersArray) {
    double a[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double b[9] = {0};
    KX::POMatrix pa(a), pb(b);
    pb = pa;  // the pointer is copied
    pb.RotateZDeg(90);
    EXPECT_NEAR(a[1], 1.0, kTol);
    EXPECT_EQ(b[1], 0.0);

    _KX_OMATRIX rec = {{2, 0, 0, 0, 2, 0, 0, 0, 2}};
    pa = rec;  // a record is written through
    EXPECT_EQ(a[0], 2.0);
    pa[KX_AXIS_Y] = KX::Vector(4, 5, 6);  // a row view writes through too
    EXPECT_EQ(a[4], 5.0);
    EXPECT_EQ(KX::POMatrixConst(a)[KX_AXIS_Y][KX_AXIS_Z], 6.0);

    KX::OMatrix owned(pa);  // an owning copy keeps its values
    a[0] = -1;
    EXPECT_EQ(owned.m[0], 2.0);

    double t[16];
    KX::TMatrixSize<KX::PTMatrix>::InitMatrix(t);
    KX::PTMatrix pt(t);
    pt.Translate(KX::Vector(1, 2, 3));
    EXPECT_EQ(t[14], 3.0);
    EXPECT_TRUE(KX::PTMatrixConst(t) == pt);
    EXPECT_FALSE(KX::PTMatrixConst(t) != pt);
}

}  // namespace
