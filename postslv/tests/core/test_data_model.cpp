// zq::vector semantics, the shared record layout and property casts.
#include <gtest/gtest.h>

#include <cstddef>
#include <new>

#include "zqpostslv/celement_stnsts.h"
#include "zqpostslv/zq_material.h"
#include "zqpostslv/zq_property.h"
#include "zqpostslv/zq_vector.h"

namespace {

TEST(ZqVector, SizingAndRelease) {
    zq::vector<int> empty(0);
    EXPECT_EQ(empty.data, nullptr);
    EXPECT_EQ(empty.size, 0);

    zq::vector<int> v(4);
    ASSERT_NE(v.data, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], 0) << "value-initialised";
    v[2] = 7;
    int* before = v.data;
    v.resize(4);  // same size keeps data and contents
    EXPECT_EQ(v.data, before);
    EXPECT_EQ(v[2], 7);
    // Size 0 gives the array up and returns to the null state of an empty vector; begin() and
    // end() are then equal, so loops need no special case.
    v.resize(0);
    EXPECT_EQ(v.data, nullptr);
    EXPECT_EQ(v.size, 0);
    EXPECT_EQ(v.begin(), v.end());

    zq::vector<double*> ptrs(3);
    for (double* p : ptrs) EXPECT_EQ(p, nullptr);
}

TEST(ZqVector, NegativeSizeThrowsTwoAndKeepsContents) {
    EXPECT_THROW({ zq::vector<int> bad(-1); }, int);
    try {
        zq::vector<int> bad(-1);
    } catch (int code) {
        // The exception is a plain int, not a std::exception, so callers must catch int. The
        // reader tests expect this same 2 for negative counts.
        EXPECT_EQ(code, 2);
    }
    zq::vector<int> v(3);
    v[0] = 5;
    int* before = v.data;
    // The size has to be checked before the old array is released, or data would dangle here.
    EXPECT_THROW(v.resize(-5), int);
    EXPECT_EQ(v.data, before);
    EXPECT_EQ(v.size, 3);
    EXPECT_EQ(v[0], 5);
}  // the destructor then frees the original array once (checked by the sanitizers)

TEST(ZqVector, AllocationFailureKeepsContents) {
    zq::vector<double> v(2);
    v[1] = 1.5;
    // About 4.6e18 doubles need more bytes than 64 bits can count. The new array must be obtained
    // before the old one is freed, otherwise the contents checked below would be lost.
    EXPECT_THROW(v.resize(INT64_MAX / 2), std::bad_alloc);
    EXPECT_EQ(v.size, 2);
    EXPECT_EQ(v[1], 1.5);
}

TEST(ZqVector, CopiesAreDeep) {
    zq::vector<int> empty;
    zq::vector<int> copy_of_empty(empty);
    EXPECT_EQ(copy_of_empty.data, nullptr);

    zq::vector<zq::vector<int>> outer(2);
    outer[0].resize(3);
    outer[0][1] = 11;
    outer[1].resize(1);
    zq::vector<zq::vector<int>> copy(outer);
    zq::vector<zq::vector<int>> assigned;
    assigned = outer;
    // Changing the source after both copies exposes an inner array that is still shared.
    outer[0][1] = 99;
    EXPECT_EQ(copy[0][1], 11);
    EXPECT_EQ(assigned[0][1], 11);
    EXPECT_NE(assigned[0].data, outer[0].data);
    assigned = assigned;  // self-assignment keeps the contents
    EXPECT_EQ(assigned[0][1], 11);

    zq::vector<zq::vector<int>> moved(std::move(assigned));
    // A moved-from vector must be null, or two destructors would free the same array.
    EXPECT_EQ(assigned.data, nullptr);
    EXPECT_EQ(moved[0][1], 11);
    copy = std::move(moved);
    EXPECT_EQ(copy[0][1], 11);
    EXPECT_EQ(moved.size, 0);
}

TEST(ZqVector, PlasticCurvesCopyDeep) {
    zq::vector<zq::Cplasmat> a(1);
    a[0].strain.resize(2);
    a[0].strain[1] = 0.25;
    zq::vector<zq::Cplasmat> b;
    // Elements must be copied by their own assignment; a byte copy would leave both curves on one
    // strain array.
    b = a;
    a[0].strain[1] = 0.0;
    EXPECT_EQ(b[0].strain[1], 0.25);
    EXPECT_EQ(b[0].init_yield_stress, 0.0);
}

// The offsets are fixed numbers because the layout is shared, so reordering or resizing a field
// breaks it. The node strains take 20 * 24 * 8 = 3840 bytes and the node stresses 20 * 12 * 8 =
// 1920, which puts strain_elem at 5760.
TEST(DataModel, RecordLayoutIsShared) {
    EXPECT_EQ(offsetof(celement_stnsts, strain_node), 0u);
    EXPECT_EQ(offsetof(celement_stnsts, stress_node), 20u * 24 * 8);
    EXPECT_EQ(offsetof(celement_stnsts, strain_elem), 20u * 24 * 8 + 20 * 12 * 8);
    EXPECT_EQ(offsetof(celement_stnsts, stress_elem), 5760u + 24 * 8);
    EXPECT_EQ(offsetof(celement_stnsts, nnode), 5952u + 12 * 8);
    EXPECT_EQ(offsetof(celement_stnsts, node), 6048u + 4);
    EXPECT_EQ(sizeof(celement_stnsts), 6136u);
    // A data pointer and a 64-bit size fill the 16 bytes, leaving no room for a capacity field.
    EXPECT_EQ(sizeof(zq::vector<int>), 16u);
}

TEST(DataModel, PropertyOfAnotherKindCastsToNull) {
    zq::Cpshell shell;
    zq::Cfeprop* p = &shell;
    // A pointer dynamic_cast to the wrong kind yields null instead of throwing, so code can probe
    // a property's kind through the base pointer.
    EXPECT_EQ(dynamic_cast<zq::Cpsolid*>(p), nullptr);
    EXPECT_EQ(dynamic_cast<zq::Cpbeam*>(p), nullptr);
    EXPECT_EQ(dynamic_cast<zq::Cpshell*>(p), &shell);
}

}  // namespace
