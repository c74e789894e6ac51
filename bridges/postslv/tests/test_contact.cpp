// Tests of the contact calls: the record map of the host's 41-value contact
// points, the refused face indexes and geometry groups, a mapping over a test
// database, and thrown integers traced as one line and passed on.
#include "native/contact.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "host_fixture.h"
#include "pslv_fixture.h"

namespace {

using namespace bridge_test;

// Each record value equals its own position, so a field filled from the wrong place shows the
// position it was read from. The seven vectors take 21 values, the scalars 18 and the two face
// indexes 2, which accounts for all 41.
TEST(ContactRecord, EveryValueLandsInItsField) {
    double r[41];
    for (int k = 0; k < 41; ++k) r[k] = k;
    const Cctpoint p = zqb::postslv::ContactPoint(r, "p");
    // The letters of the field names don't follow the record order: vec_b starts at 3 but vec_a at
    // 6, and vec_e at 22 comes before vec_d at 27. Go by the offsets here, not by the names.
    const double* fields3[][2] = {{p.pos, r + 0},    {p.vec_b, r + 3},  {p.vec_a, r + 6},  {p.vec_c, r + 13},
                                  {p.vec_e, r + 22}, {p.vec_d, r + 27}, {p.vec_f, r + 32}};
    for (const auto& [field, from] : fields3)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(field[c], from[c]);
    const std::pair<double, int> scalars[] = {
        {p.val_d, 9},  {p.val_a, 10}, {p.val_b, 11}, {p.val_e, 12}, {p.val_f, 16}, {p.val_c, 17},
        {p.val_g, 18}, {p.val_m, 19}, {p.val_n, 20}, {p.val_l, 21}, {p.val_k, 25}, {p.val_j, 26},
        {p.val_i, 30}, {p.val_h, 31}, {p.u_i, 37},   {p.v_i, 38},   {p.u_j, 39},   {p.v_j, 40}};
    for (const auto& [value, index] : scalars) EXPECT_EQ(value, index);
    EXPECT_EQ(p.icface_i, 35);
    EXPECT_EQ(p.icface_j, 36);
}

// The range check applies to the truncated value: 2147483647.9 still gives 2147483647, while
// 2147483648.0 is one past the largest int32.
TEST(ContactRecord, FaceIndexesTruncateTowardZeroOrAreRefused) {
    double r[41] = {};
    r[35] = 35.9;
    // Tells truncation from rounding down, which would give -3 here.
    r[36] = -2.7;
    const Cctpoint p = zqb::postslv::ContactPoint(r, "p");
    EXPECT_EQ(p.icface_i, 35);
    EXPECT_EQ(p.icface_j, -2);
    r[35] = 2147483647.9;
    // Truncates to -2147483648, the smallest int32, so the record must still be accepted; a
    // refusal would throw out of the next call and fail the test.
    r[36] = -2147483648.9;
    EXPECT_EQ(zqb::postslv::ContactPoint(r, "p").icface_i, 2147483647);
    const struct {
        int index;
        double value;
        std::u16string name;
    } refused[] = {{35, std::nan(""), u"p[35]"},
                   {36, std::numeric_limits<double>::infinity(), u"p[36]"},
                   {35, 2147483648.0, u"p[35]"},
                   {36, -2147483649.0, u"p[36]"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.value);
        // A fresh zero record for each case leaves the one bad value as the only possible cause of
        // the refusal.
        double bad[41] = {};
        bad[c.index] = c.value;
        std::u16string text;
        // ContactPoint takes no status, so its refusal leaves it as an exception; Guard turns that
        // into the code and text compared here.
        EXPECT_EQ(Call([&](ZqbStatus* st) { return zqb::Guard(st, [&] { zqb::postslv::ContactPoint(bad, "p"); }); },
                       &text),
                  ZQB_BAD_ARGUMENT);
        EXPECT_EQ(text, c.name);
    }
}

using contact_test::TempDir;

// The fan surface of the post-solver's tests over the unit square, pair 5 on group 0.
struct ContactModel {
    // Declared before db because members are initialised in declaration order and db is built from
    // dir.path().
    TempDir dir;
    std::string db = (dir.path() / "model.pslv").string();
    std::vector<double> xyz = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    // Two triangles share the diagonal from node 0 to node 2; the first of them is the T0 of the
    // mapping test.
    std::vector<uint32_t> tri = {0, 1, 2, 0, 2, 3};
    ZqbContactPair pair{5, 0, 0, 0};
    ZqbContact* contact = nullptr;
    ContactModel() {
        contact_test::write_db(db, contact_test::contact_row(5, 0, 0, 1.0, -1.0) +
                                       contact_test::surface_row(0, 2, 0, 4) + contact_test::fan_surface_rows(0));
    }
    ~ContactModel() { zqb_postslv_contact_release(contact); }
    // ntri is the stated number of connectivity entries, not of triangles: two triangles make 6.
    // It is separate from tri.size() so that a test can state a wrong length over intact data.
    // nnodes likewise counts coordinates, 12 for four nodes.
    int32_t init(const std::u16string& path, int32_t npatch = 2, std::u16string* text = nullptr,
                 int64_t ntri = 6) {
        const double* nodes[] = {xyz.data()};
        const int64_t nnodes[] = {static_cast<int64_t>(xyz.size())};
        const uint32_t* conn[] = {tri.data()};
        const int64_t nconn[] = {ntri};
        return Call(
            [&](ZqbStatus* st) {
                return zqb_postslv_contact_init(st, path.c_str(), &pair, 1, nodes, nnodes, conn, nconn, &npatch, 1,
                                                0, &contact);
            },
            text);
    }
    // The row count comes from an integer division by 41, so records must hold whole records.
    // nnodes0 changes only the stated number of coordinates; xyz keeps its 12.
    int32_t calc(int32_t type, const std::vector<double>& records, ZqbContactResults** out,
                 std::u16string* text = nullptr, int64_t nnodes0 = 12) {
        const double* nodes[] = {xyz.data()};
        const int64_t nnodes[] = {nnodes0};
        const int32_t rows[] = {static_cast<int32_t>(records.size() / 41)};
        return Call(
            [&](ZqbStatus* st) {
                return zqb_postslv_contact_calc(st, contact, nodes, nnodes, 1, type, 1, records.data(),
                                                static_cast<int64_t>(records.size()), rows, 1, out);
            },
            text);
    }
};

std::u16string Path(const std::string& p) { return U(p); }

// A point on fan face F0 at (0.2, 0.3) with val_d 6 (record value 9).
std::vector<double> point_on_f0() {
    std::vector<double> r(41, 0.0);
    r[9] = 6;
    r[35] = 0;
    // Together with 0.3 below, this leaves 1 - 0.2 - 0.3 = 0.5 for the face's first vertex.
    r[37] = 0.2;
    r[38] = 0.3;
    return r;
}

TEST(Contact, MappingOverATestDatabase) {
    ContactModel m;
    ASSERT_EQ(m.init(Path(m.db)), ZQB_OK);
    ZqbContactResults* results = nullptr;
    ASSERT_EQ(m.calc(4, point_on_f0(), &results), ZQB_OK);
    // Weights of F0 at (0.2, 0.3): V0 0.5, V1 0.2, V4 0.3; V4 lies in T0 at
    // (0.25, 0.25): nodes 0, 1, 2 carry 0.65, 0.275, 0.075 of val_d.
    int32_t count = 0;
    // The count is read first because the copy below writes into arrays of three; the assertion on
    // it stops the test before a larger result could be copied.
    ASSERT_EQ(zqb_postslv_contact_results_count(nullptr, results, 0, &count), ZQB_OK);
    ASSERT_EQ(count, 3);
    int32_t ids[3];
    double values[3];
    ASSERT_EQ(zqb_postslv_contact_results_copy(nullptr, results, 0, ids, values, 3), ZQB_OK);
    // V4's weight 0.3 splits over T0 as 0.5, 0.25, 0.25. Node 0 gets 0.5 + 0.15 = 0.65, node 1
    // gets 0.2 + 0.075 = 0.275 and node 2 gets 0.075. Times 6 that is 3.9, 1.65 and 0.45, which
    // add up to 6 again; node 3 gets no entry.
    const double expected[3] = {3.9, 1.65, 0.45};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(ids[k], k);
        EXPECT_NEAR(values[k], expected[k], 1e-12);
    }
    EXPECT_EQ(zqb_postslv_contact_results_count(nullptr, results, 1, &count), ZQB_BAD_ARGUMENT);
    zqb_postslv_contact_results_free(results);
}

TEST(Contact, GroupsThatDoNotFitTheirArraysAreRefusedBeforeTheDatabase) {
    ContactModel m;
    std::u16string text;
    m.tri[4] = 4;  // a node index past the group's four nodes
    EXPECT_EQ(m.init(Path(m.db), 2, &text), ZQB_BAD_ARGUMENT);
    EXPECT_EQ(text, u"connectivitiesGroups[0]");
    // Restored so that the next refusal can come only from the stated length.
    m.tri[4] = 2;
    EXPECT_EQ(m.init(Path(m.db), 2, &text, 5), ZQB_BAD_ARGUMENT);  // 2 triangles need 6 entries
    EXPECT_EQ(text, u"connectivitiesGroups[0]");
    EXPECT_EQ(m.init(Path(m.db), -1, &text), ZQB_BAD_ARGUMENT);
    EXPECT_EQ(text, u"nPatchGroups[0]");
    // Refused calls must leave the handle null: the same model is initialised for real next, and
    // the destructor releases just one contact.
    EXPECT_EQ(m.contact, nullptr);

    ASSERT_EQ(m.init(Path(m.db)), ZQB_OK);
    ZqbContactResults* results = nullptr;
    // One coordinate fewer than the four nodes of the square need.
    EXPECT_EQ(m.calc(4, point_on_f0(), &results, &text, 11), ZQB_BAD_ARGUMENT);
    EXPECT_EQ(text, u"nodesGroups[0]");
    std::vector<double> bad = point_on_f0();
    bad[35] = std::nan("");
    EXPECT_EQ(m.calc(4, bad, &results, &text), ZQB_BAD_ARGUMENT);
    // The last index is the position inside the record, as in the p[35] of the record tests; the
    // part before it locates the record.
    EXPECT_EQ(text, u"contactPoints[0][0][35]");
    EXPECT_EQ(results, nullptr);
}

TEST(Contact, ThrownIntegersAreTracedAsOneLineAndPassedOn) {
    ContactModel m;
    ZqbStatus st{};
    // The trace appears only because kTraceOn, at the end of the file, sets KX_TRACE during static
    // initialisation, before any test runs. Captures cannot overlap, so each one is read before
    // the next starts.
    testing::internal::CaptureStderr();
    // No such database: SQLite cannot open it (14); nothing is kept.
    const int32_t code = m.init(Path(m.db + ".missing"), 2);
    const std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, ZQB_THROWN_INTEGER);
    EXPECT_EQ(trace, "14\n");
    EXPECT_EQ(m.contact, nullptr);

    ASSERT_EQ(m.init(Path(m.db)), ZQB_OK);
    ZqbContactResults* results = nullptr;
    testing::internal::CaptureStderr();
    // Calls the function directly because the calc helper cannot pass null groups. Kind 99 is
    // wrong too, so a bad argument here, and not a thrown integer, shows which check runs first.
    const int32_t calc = zqb_postslv_contact_calc(&st, m.contact, nullptr, nullptr, 1, 99, 1, nullptr, 0, nullptr,
                                                  0, &results);
    EXPECT_EQ(calc, ZQB_BAD_ARGUMENT);  // the groups are checked first
    zqb_postslv_status_free(&st);
    EXPECT_EQ(m.calc(99, point_on_f0(), &results, nullptr), ZQB_THROWN_INTEGER);  // no result kind 99
    // The capture spans both calls, so this also shows that the refused groups leave no trace
    // line.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "1\n");
    EXPECT_EQ(results, nullptr);
}

}  // namespace

// The trace goes to standard error only when KX_TRACE is set before its first use.
static const bool kTraceOn = [] { return setenv("KX_TRACE", "1", 1) == 0; }();
