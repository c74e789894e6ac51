// The contact result mapping object: the vertex mapping built by initialize,
// validation of the caller's arguments, surfaces shared between groups, the
// object's lifecycle and copies, and the debug log with its profiler table.
#include "zqpostslv/contact_result_mapping.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "contact/contact_records.h"
#include "pslv_fixture.h"

namespace {

using namespace contact_test;

// Builds the SQL for the smallest complete model: contact 5 with surface 0 on both of its sides,
// and surface 0 as a type 2 surface whose 4 faces start at face 0. Tests append further statements
// to this text to change a single property, so the order matters: the rows must exist before an
// UPDATE can touch them.
std::string fan_rows() {
    return contact_row(5, 0, 0, 1.0, -1.0) + surface_row(0, 2, 0, 4) + fan_surface_rows(0);
}

// A contact point that carries the value 6 and names face 0 on side i only. With u = 0.2 and v =
// 0.3 the three corners of that face get the weights 1 - 0.2 - 0.3 = 0.5, 0.2 and 0.3. The
// expected sums in the tests below rest on these numbers.
Cctpoint point_on_f0() {
    PointValues pv;
    pv.val_d = 6;
    Cctpoint p = make_point(pv);
    p.icface_i = 0;
    p.u_i = 0.2;
    p.v_i = 0.3;
    return p;
}

// Reads a log without its line ends. A file that cannot be opened gives an empty list, so a
// missing log shows up as a failed size or search check in the test that reads it.
std::vector<std::string> lines_of(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Gives each test a fresh model whose display side is one square of two triangles, group 0. Tests
// that need a second group add it themselves before calling init, because the mapping is built
// there.
class Mapping : public testing::Test {
protected:
    Model model;
    void SetUp() override { model.groups.add_square(); }
};

TEST_F(Mapping, VerticesMapOntoTheDisplayTriangles) {
    // The init helper returns the thrown code, and -1 stands for no exception. The four numbers of
    // a pair are the contact id, its type, and the display groups of side i and side j.
    ASSERT_EQ(model.init(fan_rows(), {{5, 0, 0, 0}}), -1);
    const auto* s = model.mapping.data->surfaces_p.find(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mapped_group, 0);
    // V0 lies on both triangles at the same angle: the lower face wins.
    const struct {
        // Here u weighs the second corner of the display triangle and v the third, the first
        // getting 1 - u - v. Vertex 4 at (0.25, 0.25) therefore takes half from the first corner
        // and a quarter from each of the others. Vertex 3 is the one vertex that needs triangle 1.
        int face;
        double u, v;
    } expected[5] = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 0.25, 0.25}};
    ASSERT_EQ(s->mapping.size, 5);
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(s->mapping[k].id_cface_geo, expected[k].face);
        EXPECT_NEAR(s->mapping[k].u, expected[k].u, 1e-14);
        EXPECT_NEAR(s->mapping[k].v, expected[k].v, 1e-14);
    }
    for (const auto& f : s->cfaces) EXPECT_TRUE(f.assigned);
    // The surface's own vertex-to-face lists.
    EXPECT_EQ(s->vertex_faces.size(), 5);
    // Vertex 4 is the hub of the fan, so all four faces must list it, in ascending order.
    const auto v4 = s->vertex_faces[4];
    EXPECT_EQ(std::vector<int32_t>(v4.begin(), v4.end()), (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(Mapping, UnmappableVerticesFailOrAreToleratedInPlotMode) {
    // The surface turned over (faces and vertex normals -z) faces away from
    // the display by 180 degrees: no vertex has a candidate face.
    std::string rows = fan_rows();
    // SQLite evaluates every right-hand side before it assigns, so this swaps the two columns
    // without a temporary. Swapping two corners reverses the turning sense of each face and with
    // it the direction of its normal.
    rows += "UPDATE SURFACE_P_FACE SET N1 = N2, N2 = N1;";
    EXPECT_EQ(model.init(rows, {{5, 0, 0, 0}}), 1);
    int code = 0;
    model.calc(4, 0, rows_of({{point_on_f0()}}), &code);
    EXPECT_EQ(code, 1);  // a failed initialize cannot calculate

    // The third argument switches plot mode on. The same rows that failed above now pass: each
    // vertex keeps -1 as its face and the contact faces stay unassigned.
    ASSERT_EQ(model.init(rows, {{5, 0, 0, 0}}, true), -1);
    const auto* s = model.mapping.data->surfaces_p.find(0);
    for (const auto& m : s->mapping) EXPECT_EQ(m.id_cface_geo, -1);
    for (const auto& f : s->cfaces) EXPECT_FALSE(f.assigned);
    // Points on faces that are not assigned contribute nothing.
    const auto results = model.calc(4, 0, rows_of({{point_on_f0()}}));
    EXPECT_EQ(results[0].size, 0);
}

TEST_F(Mapping, CallerArgumentsAreChecked) {
    struct Case {
        const char* what;
        std::initializer_list<ContactPairInfo> pairs;
        int code;
    };
    // Only group 0 exists, so 1 is the first index out of range and -1 lies below it. An unknown
    // contact id reports SQLITE_DONE, the code SQLite gives when a query has no further row,
    // instead of the general code 1.
    const Case cases[] = {
        {"group i past the groups", {{5, 0, 1, 0}}, 1},
        {"negative group j", {{5, 0, 0, -1}}, 1},
        {"contact not in the database", {{9, 0, 0, 0}}, SQLITE_DONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(model.init(fan_rows(), c.pairs), c.code);
    }

    // These calls go to the class directly because the helper has no way to pass null or malformed
    // arguments. Each one spoils a single argument and keeps the others valid, so the code can be
    // tied to that argument.
    CcontactResultMapping m;
    auto pairs = pairs_of({{5, 0, 0, 0}});
    const std::wstring path = model.db.wstring();
    Groups& g = model.groups;
    EXPECT_EQ(thrown_code([&] { m.initialize(nullptr, &pairs, &g.nodes, &g.connectivity, &g.npatch); }), 1);
    EXPECT_EQ(thrown_code([&] { m.initialize(path.c_str(), nullptr, &g.nodes, &g.connectivity, &g.npatch); }), 1);
    // An empty node list means that group 0, which the pair asks for, has no coordinates to refer
    // to.
    zq::vector<double*> no_nodes;
    EXPECT_EQ(thrown_code([&] { m.initialize(path.c_str(), &pairs, &no_nodes, &g.connectivity, &g.npatch); }), 1);
    // A negative triangle count has a code of its own, 2, unlike the other argument errors here.
    zq::vector<int> negative(1);
    negative[0] = -2;
    EXPECT_EQ(thrown_code([&] { m.initialize(path.c_str(), &pairs, &g.nodes, &g.connectivity, &negative); }), 2);
    zq::vector<unsigned int*> no_triangles(1);
    EXPECT_EQ(thrown_code([&] { m.initialize(path.c_str(), &pairs, &g.nodes, &no_triangles, &g.npatch); }), 1);
    // 0x80000000 is 2147483648, one more than the largest signed 32-bit integer, so the index must
    // be rejected before it is used as a signed vertex number. The six entries match the two
    // triangles of the square.
    std::vector<unsigned int> huge = {0, 1, 0x80000000u, 0, 2, 3};
    zq::vector<unsigned int*> huge_index(1);
    huge_index[0] = huge.data();
    EXPECT_EQ(thrown_code([&] { m.initialize(path.c_str(), &pairs, &g.nodes, &huge_index, &g.npatch); }), 1);

    // calculate before any initialize, and with missing arguments.
    CcontactResultMapping fresh;
    // Starts with three rows so that the check after the failed call can tell a cleared output
    // from an untouched one.
    zq::vector<zq::vector<CResult>> results(3);
    auto points = rows_of({{point_on_f0()}});
    EXPECT_EQ(thrown_code([&] { fresh.calculate(&g.nodes, kContactSumD, kContactBothSides, &points, &results); }), 1);
    EXPECT_EQ(results.size, 0);
    EXPECT_EQ(thrown_code([&] { fresh.calculate(&g.nodes, kContactSumD, kContactBothSides, &points, nullptr); }), 1);
    ASSERT_EQ(model.init(fan_rows(), {{5, 0, 0, 0}}), -1);
    EXPECT_EQ(thrown_code([&] { model.mapping.calculate(nullptr, kContactSumD, kContactBothSides, &points, &results); }), 1);
    // The object is initialized now, so the output already has its one row for the one display
    // group although the call fails on the missing nodes. A caller must go by the exception and
    // not by the size of the output.
    EXPECT_EQ(results.size, 1);
    zq::vector<double*> null_coords(1);
    EXPECT_EQ(thrown_code([&] { model.mapping.calculate(&null_coords, kContactSumD, kContactBothSides, &points, &results); }), 1);
}

TEST_F(Mapping, SurfaceSharedByTwoGroupsServesOnlyTheGroupItIsMappedOn) {
    // Pairs 5 and 6 use surface 0 on groups 0 and 1; it is mapped onto group 1
    // (the larger), so pair 5's points cannot use its mapping.
    model.groups.add_square();
    // Contact 6 reuses surface 0 on both sides, so one surface is requested on two groups. A
    // surface holds a single mapped_group, hence only one of them can be served.
    const std::string rows = fan_rows() + contact_row(6, 0, 0, 1.0, -1.0);
    ASSERT_EQ(model.init(rows, {{5, 0, 0, 0}, {6, 0, 1, 1}}), -1);
    EXPECT_EQ(model.mapping.data->surfaces_p.find(0)->mapped_group, 1);

    int code = 0;
    // The rows of points follow the order of the requested pairs: the point belongs to pair 5 here
    // and to pair 6 in the next call. That second call leaves group 0 empty and fills group 1.
    model.calc(4, 1, rows_of({{point_on_f0()}, {}}), &code);
    EXPECT_EQ(code, 1);
    const auto results = model.calc(4, 1, rows_of({{}, {point_on_f0()}}));
    EXPECT_EQ(results[0].size, 0);
    // The point weighs its face corners V0, V1 and V4 by 0.5, 0.2 and 0.3, and V4 spreads over
    // nodes 0, 1 and 2 by 0.5, 0.25 and 0.25. Node 0 gets 6 * (0.5 + 0.3 * 0.5) = 3.9, node 1 gets
    // 6 * (0.2 + 0.3 * 0.25) = 1.65 and node 2 gets 6 * 0.3 * 0.25 = 0.45. The three add up to 6,
    // so nothing of the value is lost.
    expect_row(results[1], {{0, 3.9}, {1, 1.65}, {2, 0.45}});

    // A surface marked not used (nface 0) is never prepared: its points fail.
    Model unused;
    unused.groups.add_square();
    // The face count is set to 0 after the surface row has been inserted. Initialize still
    // succeeds and the surface is still found, but its mapped_group stays -1, and the error comes
    // only when a point refers to it.
    ASSERT_EQ(unused.init(fan_rows() + "UPDATE SURFACE SET NFACE = 0;", {{5, 0, 0, 0}}), -1);
    EXPECT_EQ(unused.mapping.data->surfaces_p.find(0)->mapped_group, -1);
    unused.calc(4, 1, rows_of({{point_on_f0()}}), &code);
    EXPECT_EQ(code, 1);
}

TEST_F(Mapping, EmptyRequestAndUntouchedNodes) {
    // With no pairs requested there is nothing to map, yet the output keeps one row per display
    // group, here a single empty one.
    ASSERT_EQ(model.init(fan_rows(), {}), -1);
    const auto results = model.calc(4, 0, {});
    ASSERT_EQ(results.size, 1);
    EXPECT_EQ(results[0].size, 0);
}

TEST_F(Mapping, CopiesAreDeepAndReleaseTheOldState) {
    ASSERT_EQ(model.init(fan_rows(), {{5, 0, 0, 0}}), -1);
    const auto expected = model.calc(0, 0, rows_of({{point_on_f0()}}));

    CcontactResultMapping copy;
    {
        Model other;
        other.groups = model.groups;
        // The extra empty group makes this state differ from that of the fixture's model. If
        // anything of it survived the second assignment, the result below would have two rows
        // instead of one.
        other.groups.add({}, {});
        ASSERT_EQ(other.init(fan_rows(), {{5, 0, 0, 0}}), -1);
        copy = other.mapping;  // copy holds state of its own
        copy = model.mapping;  // the old state is released
        // Both this object and the other model end with the block, before copy is used. If copy
        // shared memory with either of them, the calculation after the block would read released
        // state.
        CcontactResultMapping constructed(copy);
        EXPECT_NE(constructed.data, copy.data);
    }
    zq::vector<zq::vector<CResult>> results;
    auto points = rows_of({{point_on_f0()}});
    copy.calculate(&model.groups.nodes, kContactPerAreaD, kContactBothSides, &points, &results);
    ASSERT_EQ(results.size, 1);
    ASSERT_EQ(results[0].size, expected[0].size);
    for (int64_t k = 0; k < results[0].size; ++k) {
        EXPECT_EQ(results[0][k].id, expected[0][k].id);
        // Compared exactly and not within a tolerance: the copy holds the same numbers and runs
        // the same steps, so even the last bit has to agree.
        EXPECT_EQ(results[0][k].value, expected[0][k].value);
    }
    // Assigning from an object that was never initialized drops the held state and leaves data
    // null. The self-assignment after it therefore runs on an object without state.
    CcontactResultMapping empty;
    copy = empty;
    EXPECT_EQ(copy.data, nullptr);
    copy = copy;
}

TEST_F(Mapping, DebugLogBesideTheDatabase) {
    // The database sits in a folder of its own; the log goes there.
    const fs::path sub = model.dir.path() / "run";
    fs::create_directory(sub);
    model.db = sub / "model.pslv";
    // The caller passes contact type 3 while the database row holds type 7. The expected log shows
    // both, which proves that the requested values and the stored ones are printed from their own
    // sources.
    ASSERT_EQ(model.init(fan_rows(), {{5, 3, 0, 0}}, false, true), -1);
    const fs::path log = sub / "DEBUG_ContactResultMapping.txt";
    model.calc(4, 0, rows_of({{point_on_f0()}}));

    const std::vector<std::string> lines = lines_of(log);
    const std::string eq(57, '='), dash(35, '-');
    // The start of the log is fixed text compared line by line, so a line added to or moved within
    // the log must be changed here too. The patch boundary at its end is a cube: the largest
    // extent is 1, so each side reaches 0.5 + 0.0001 from the centre, giving -0.0001 to 1.0001 in
    // x and y and -0.5001 to 0.5001 in z.
    const std::vector<std::string> head = {
        eq,
        "*** initialize",
        eq,
        "path_pslv(converted from wchar)   = " + model.db.string(),
        "no. of geometry group             = 1",
        "no. of contact requested          = 1",
        "plot mode                         = false",
        dash,
        "requested contact.0",
        "contact.id            = 5",
        "contact.type          = 3",
        "contact.iseq_geogroup = 0",
        "contact.jseq_geogroup = 0",
        dash,
        "*** start reading pslv file",
        "read version",
        "read contact",
        dash,
        "requested contact.0",
        "id.global = 5",
        "id.local  = 105",
        "type      = 7",
        "igseq     = 0",
        "jgseq     = 0",
        dash,
        "read surface",
        dash,
        "used surface.0",
        "id    = 0",
        "type  = 2",
        "sface = 0",
        "nface = 4",
        dash,
        "read surface_b",
        "read surface_p",
        dash,
        "used surface_p.0",
        "id       = 0",
        "type     = 2",
        "ncface   = 4",
        "ncvertex = 5",
        dash,
        "*** end reading pslv file",
        "*** save geometry patch information",
        "geometry group.0",
        "*** make mapping information",
        std::string(70, '-'),
        "- surface.0",
        "type = 2",
        "geometry patch boundary min. = -0.0001, -0.0001, -0.5001",
        "geometry patch boundary max. = 1.0001, 1.0001, 0.5001",
    };
    ASSERT_GE(lines.size(), head.size() + 1);
    for (size_t k = 0; k < head.size(); ++k) EXPECT_EQ(lines[k], head[k]) << "line " << k;
    // Only the leading digits are compared, since the rest depends on number formatting. The mean
    // of the fan's 8 distinct edges is (4 + 2 * sqrt(0.3125) + 2 * sqrt(0.8125)) / 8, about 0.865.
    EXPECT_EQ(lines[head.size()].rfind("radius_cvertex_ct = 0.86", 0), 0u) << lines[head.size()];

    // calculate: its header and the profiler table, w = 12 ("0.Initialize").
    const auto calc = std::find(lines.begin(), lines.end(), "*** calculate - 1");
    ASSERT_NE(calc, lines.end());
    EXPECT_EQ(*(calc - 1), eq);
    // The table is found by the backslash that opens its header, as its position depends on what
    // calculate logs before it.
    const auto table = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& l) { return l.rfind("\\", 0) == 0; });
    ASSERT_NE(table, lines.end());
    EXPECT_EQ(*table, "\\" + std::string(12, ' ') + "MEMORY(MB)" + std::string(6, ' ') +
                          "TIME(SEC)" + std::string(6, ' ') + "COUNT");
    ASSERT_GE(lines.end() - table, 3);
    EXPECT_EQ(table[1].substr(0, 13), " 0.Initialize");
    // The row must be as wide as the header: 1 leading character, 12 for the name, 10 for the
    // memory, 15 for the time and 11 for the count, 49 in all. The shorter name 1.Calculate is
    // padded to the same 12 characters.
    EXPECT_EQ(table[1].size(), 1u + 12 + 10 + 15 + 11);
    EXPECT_EQ(table[1].substr(table[1].size() - 2), " 1");
    EXPECT_EQ(table[2].substr(0, 13), " 1.Calculate ");

    // A second initialize truncates the log and starts again.
    ASSERT_EQ(model.init(fan_rows(), {{5, 3, 0, 0}}, false, true), -1);
    const auto again = lines_of(log);
    EXPECT_EQ(std::count(again.begin(), again.end(), "*** initialize"), 1);
    EXPECT_EQ(std::find(again.begin(), again.end(), "*** calculate - 1"), again.end());
}

TEST_F(Mapping, DebugLogListsEverySurfaceId) {
    // Surfaces 1 (B-spline) and 3 (polygon) are used; ids 0 and 2 are listed
    // as not used.
    const std::string rows = contact_row(5, 3, 1, 1.0, -1.0) + surface_row(3, 2, 0, 4) +
                             surface_row(1, 1, 0, 1) + fan_surface_rows(0) + bspline_rows(0);
    ASSERT_EQ(model.init(rows, {{5, 0, 0, 0}}, false, true), -1);
    const auto lines = lines_of(model.dir.path() / "DEBUG_ContactResultMapping.txt");
    auto at = std::find(lines.begin(), lines.end(), "*** make mapping information");
    ASSERT_NE(at, lines.end());
    const std::string dash(70, '-');
    const std::vector<std::string> expected = {
        dash, "- surface.0", "type = 0", "not used - pass",
        dash, "- surface.1", "type = 1", "nurbs - pass",
        dash, "- surface.2", "type = 0", "not used - pass",
        dash, "- surface.3", "type = 2",
    };
    ASSERT_GE(lines.end() - at, static_cast<long>(expected.size()) + 1);
    for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(at[1 + k], expected[k]) << k;
    EXPECT_EQ(at[1 + expected.size()].rfind("geometry patch boundary min. = ", 0), 0u);
}

TEST_F(Mapping, DebugLogListsFailuresInVertexOrder) {
    // The turned-over surface faces away from the display: every vertex
    // fails, and the lines of the parallel loop come in vertex order.
    std::string rows = fan_rows() + "UPDATE SURFACE_P_FACE SET N1 = N2, N2 = N1;";
    // Plot mode is off, so initialize fails with code 1, but all five vertices are reported first
    // and not just the one that failed first.
    ASSERT_EQ(model.init(rows, {{5, 0, 0, 0}}, false, true), 1);
    const auto lines = lines_of(model.dir.path() / "DEBUG_ContactResultMapping.txt");
    std::vector<std::string> failed;
    // The vertex id stands on the line after the message, so the loop stops one line early to keep
    // k + 1 inside the list.
    for (size_t k = 0; k + 1 < lines.size(); ++k)
        if (lines[k].rfind("Fail - there is no suitable geometry patch", 0) == 0)
            failed.push_back(lines[k + 1]);
    EXPECT_EQ(failed, (std::vector<std::string>{"contact vertex.200", "contact vertex.201",
                                                "contact vertex.202", "contact vertex.203",
                                                "contact vertex.204"}));
    const auto normal = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("contact vertex normal = ", 0) == 0;
    });
    ASSERT_NE(normal, lines.end());
    // The last component printed is z. It is -1 because the swapped corners turned the averaged
    // vertex normal away from the display's +z.
    EXPECT_EQ(normal->substr(normal->size() - 4), ", -1") << *normal;
}

TEST_F(Mapping, NoLogWithoutDebug) {
    ASSERT_EQ(model.init(fan_rows(), {{5, 0, 0, 0}}), -1);
    model.calc(0, 0, rows_of({{point_on_f0()}}));
    EXPECT_FALSE(fs::exists(model.dir.path() / "DEBUG_ContactResultMapping.txt"));
    // Counting the folder entries catches a stray file under any name: the database must be the
    // only one left after both calls.
    EXPECT_EQ(std::distance(fs::directory_iterator(model.dir.path()), fs::directory_iterator()), 1);
}

TEST_F(Mapping, LogNeverReplacesTheDatabase) {
    // A database that carries the log's own name is read, not truncated.
    model.db = model.dir.path() / "DEBUG_ContactResultMapping.txt";
    write_db(model.db, fan_rows());
    // The same rows go in both times, so log output written into the database, or a truncation of
    // it, would show as a changed size.
    const auto size = fs::file_size(model.db);
    ASSERT_EQ(model.init(fan_rows(), {{5, 0, 0, 0}}, false, true), -1);
    EXPECT_EQ(fs::file_size(model.db), size);
}

TEST_F(Mapping, LogOfAPathWithoutFolderGoesToTheCurrentFolder) {
    const fs::path cwd = fs::current_path();
    fs::current_path(model.dir.path());
    model.db = "model.pslv";
    // The current folder belongs to the whole process. The outcomes are kept in variables and
    // checked only after the old folder is restored, so that no early exit from a check can leave
    // later tests in the wrong folder.
    const int code = model.init(fan_rows(), {{5, 0, 0, 0}}, false, true);
    const bool logged = fs::exists(model.dir.path() / "DEBUG_ContactResultMapping.txt");
    fs::current_path(cwd);
    EXPECT_EQ(code, -1);
    EXPECT_TRUE(logged);
}

}  // namespace
