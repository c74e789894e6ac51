// Material checks and the derived stress-life curve: hand-computed curves for
// the three ways it is built, and every check's code in the order they run.
#include "fatigue/fatigue_material.h"
#include "fatigue_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using zq_fatigue::FatigueExteption;
using zq_fatigue::FatigueMaterial;

// A valid material with its own stress-life curve: S = 2000 N^-0.2 up to the
// knee at 1e6 cycles, surface factors 0.8 and 0.9.
FatigueMaterial base_material() { return fatigue_test::sample_material(0.8, 0.9); }

// Takes the material by value, so completing it does not touch the caller's copy. 0 stands for
// accepted.
int code_of(FatigueMaterial m) {
    try {
        zq_fatigue::complete_material(m);
    } catch (const FatigueExteption& e) {
        return e.code();
    }
    return 0;
}

TEST(FatigueMaterial, OwnCurveWithSurfaceFactors) {
    FatigueMaterial m = base_material();
    zq_fatigue::complete_material(m);
    EXPECT_EQ(m.S1, 2000);                           // SRI1 below 2 UTS
    EXPECT_EQ(m.N2, 1000);                           // 2000 * 1000^-0.2 = 502.4 <= 3000
    EXPECT_NEAR(m.S2, 2000 * std::pow(1000, -0.2), 1e-10);
    // The surface factors, 0.8 * 0.9 = 0.72, lower the curve at the knee but not at S2: 126.2
    // becomes 90.9. The segment between the two therefore gets steeper, b1 = -0.2476 instead of
    // -0.2.
    EXPECT_NEAR(m.S3, 2000 * std::pow(1e6, -0.2) * 0.72, 1e-10);
    EXPECT_NEAR(m.slope1, -0.2, 1e-14);
    // lg S3 - lg S2 = -0.6 + lg 0.72 over lg 1e6 - lg 1e3 = 3.
    EXPECT_NEAR(m.b1, (-0.6 + std::log10(0.72)) / 3, 1e-14);
    EXPECT_EQ(m.b2, -0.1);
    EXPECT_EQ(m.Nc1, 1e6);
    // The strain-life exponent takes the factors too: -0.1 - 0.0138 - 0.0065 = -0.1204.
    EXPECT_NEAR(m.b, -0.1 + std::log10(0.8) / 7 + std::log10(0.9) / 7, 1e-15);
}

TEST(FatigueMaterial, CurveFromStrainLifeValuesWhenSRI1IsZero) {
    FatigueMaterial m = base_material();
    m.SRI1 = 0;
    m.b1 = 7;  // replaced
    m.b2 = 7;  // replaced
    m.Nc1 = 7; // replaced
    m.Rc = 2e7;
    // With factors of 1 the knee stays on the line through S1 and S2, so the slope computed from
    // the two points gives b back.
    m.finish = m.treatment = 1;
    zq_fatigue::complete_material(m);
    const double sri1 = std::pow(2.0, 0.9) * 1000;  // 2^(b+1) Sf'
    // A stress range 2 Sf' (2N)^b equals 2^(b+1) Sf' N^b, so its value at N = 1 is 1866.1.
    EXPECT_NEAR(m.SRI1, sri1, 1e-10);
    EXPECT_EQ(m.Nc1, 1e7);  // Rc / 2
    EXPECT_EQ(m.b2, 0);
    EXPECT_EQ(m.S1, m.SRI1);
    EXPECT_EQ(m.N2, 1000);
    EXPECT_NEAR(m.S2, sri1 * std::pow(1000, -0.1), 1e-10);
    EXPECT_NEAR(m.S3, sri1 * std::pow(1e7, -0.1), 1e-10);
    EXPECT_NEAR(m.b1, -0.1, 1e-14);  // slope2 = b
    EXPECT_EQ(m.b, -0.1);            // factors 1: lg 1 = 0
}

// At 1000 cycles the material's own line is still at 502.4, above the cap of 400. The first
// segment therefore runs flat until the line comes down to 400, and N2 moves from 1000 out to
// 3125.
TEST(FatigueMaterial, FirstSegmentCappedAtTwiceUTS) {
    FatigueMaterial m = base_material();
    m.UTS = 200;  // 2 UTS = 400 < SRI1 * 1000^-0.2 = 502.4
    zq_fatigue::complete_material(m);
    EXPECT_EQ(m.S1, 400);
    EXPECT_EQ(m.S2, 400);
    EXPECT_NEAR(m.N2, 3125, 1e-9);  // (400 / 2000)^(1 / -0.2) = 5^5
    EXPECT_EQ(m.slope1, 0);         // flat first segment
}

TEST(FatigueMaterial, ChecksInOrder) {
    using Edit = std::function<void(FatigueMaterial&)>;
    // Most cases break one rule. Those named "before" break two, and the code returned shows which
    // check runs first. In "b1 zero above 2 UTS" the cap 1000 lies below SRI1 = 2000, so the
    // crossing life would need the exponent 1/b1. In "SRI1 zero, Rc 2" the derived knee Rc / 2 is
    // 1 cycle, whose logarithm is 0.
    struct Case {
        const char* name;
        Edit edit;
        int code;
    } cases[] = {
        {"valid", [](FatigueMaterial&) {}, 0},
        {"SRI1 and Sf' zero", [](FatigueMaterial& m) { m.SRI1 = 0; m.Sf = 0; }, 400},
        {"400 before 410", [](FatigueMaterial& m) { m.SRI1 = 0; m.Sf = 0; m.finish = 0; }, 400},
        {"Nc1' zero", [](FatigueMaterial& m) { m.Nc1 = 0; }, 408},
        {"Nc1' negative", [](FatigueMaterial& m) { m.Nc1 = -5; }, 408},
        {"SRI1 zero, Rc zero", [](FatigueMaterial& m) { m.SRI1 = 0; m.Rc = 0; }, 409},
        {"SRI1 zero, b zero", [](FatigueMaterial& m) { m.SRI1 = 0; m.Rc = 2e7; m.b = 0; }, 416},
        {"b1 zero above 2 UTS", [](FatigueMaterial& m) { m.b1 = 0; m.UTS = 500; }, 417},
        {"UTS negative", [](FatigueMaterial& m) { m.UTS = -1; }, 420},
        {"SRI1 negative", [](FatigueMaterial& m) { m.SRI1 = -100; }, 420},
        {"Finish zero", [](FatigueMaterial& m) { m.finish = 0; }, 410},
        {"410 before 412", [](FatigueMaterial& m) { m.finish = 0; m.Rc = -1; }, 410},
        {"Treatment negative", [](FatigueMaterial& m) { m.treatment = -1; }, 411},
        {"SRI1 zero, Rc 2", [](FatigueMaterial& m) { m.SRI1 = 0; m.Rc = 2; }, 421},
        {"Nc1' one", [](FatigueMaterial& m) { m.Nc1 = 1; }, 422},
        {"Rc negative", [](FatigueMaterial& m) { m.Rc = -1; }, 412},
        {"Rc one", [](FatigueMaterial& m) { m.Rc = 1; }, 423},
        {"Rc zero is accepted", [](FatigueMaterial& m) { m.Rc = 0; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh valid material for each case, so no edit carries over into the next.
        FatigueMaterial m = base_material();
        c.edit(m);
        EXPECT_EQ(code_of(m), c.code);
    }
}

// Rc = 0 passes the checks when the material has its own curve, and the surface factors 0.8 and
// 0.9 then leave b alone. The comparison is exact because no correction may be added.
TEST(FatigueMaterial, RcZeroLeavesBUnchanged) {
    FatigueMaterial m = base_material();
    m.Rc = 0;
    zq_fatigue::complete_material(m);
    EXPECT_EQ(m.b, -0.1);
}

}  // namespace
