// Post-solver database reader: the records read from a database written by the
// test, the key handling between the tables, and the exact code of every
// failure (missing and surplus rows, bad values, missing tables and files).
#include "contact/pslv_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>

#include "pslv_fixture.h"

namespace {

using namespace contact_test;
using zq::contact::Ccontact;

// A database with pair 5 (side i: polygon surface 0 on sface 3; side j:
// B-spline surface 1 on sface 0).
std::string base_rows() {
    // The third number of a surface row is the key into the description tables, so it must match
    // the argument of the row helper: surface 0 points to 3, which fan_surface_rows(3) fills.
    // Surface 1 points to 0, so surface numbers and table keys differ on both sides and a mix-up
    // shows.
    return contact_row(5, 0, 1, 1.0, -1.0) + surface_row(0, 2, 3, 4) + surface_row(1, 1, 0, 1) +
           fan_surface_rows(3) + bspline_rows(0);
}

// Each test gets its own fixture object, hence a fresh directory and empty data. A test writes the
// database, calls request() and then read(), in that order.
class PslvReader : public testing::Test {
protected:
    // Must stay declared before db, whose initialiser calls dir.path().
    TempDir dir;
    fs::path db = dir.path() / "model.pslv";
    CcontactResultMappingData d;

    // Requests the pairs (id, group i, group j) and reads the database.
    void request(std::initializer_list<std::array<int, 3>> pairs) {
        // Sets the path on every call, so a test that reads another file has to assign path_pslv
        // after request().
        d.path_pslv = db.string();
        // A resize to the same length keeps the old elements, and the loop sets only three fields
        // of each. A test that needs clean records assigns a new d first.
        d.contacts.resize(static_cast<int64_t>(pairs.size()));
        int64_t k = 0;
        for (const auto& p : pairs) {
            Ccontact& c = d.contacts[k++];
            c.id_global = p[0];
            c.iseq_geogroup = p[1];
            c.jseq_geogroup = p[2];
        }
    }
    int read() {
        // Gives -1 when nothing is thrown, otherwise the thrown int. That is either an SQLite
        // result code or the reader's own 1 or 2; SQLITE_ERROR is also 1, so those two cases share
        // a number.
        return thrown_code([&] { zq::contact::read_pslv(d); });
    }
};

TEST_F(PslvReader, ReadsContactsSurfacesAndTheirDescriptions) {
    write_db(db, base_rows());
    request({{5, 0, 1}});
    ASSERT_EQ(read(), -1);

    const int32_t version[6] = {3, 1, 0, 2024, 2, 7};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(d.version[k], version[k]);

    const Ccontact& c = d.contacts[0];
    EXPECT_EQ(c.id_global, 5);
    EXPECT_EQ(c.id_local, 105);
    EXPECT_EQ(c.type, 7);
    EXPECT_EQ(c.igseq, 0);
    EXPECT_EQ(c.jgseq, 1);
    EXPECT_EQ(c.dir_i, 1.0);
    EXPECT_EQ(c.dir_j, -1.0);
    // The groups come from the request and not from the database; reading must leave them as they
    // were set.
    EXPECT_EQ(c.iseq_geogroup, 0);
    EXPECT_EQ(c.jseq_geogroup, 1);

    // Counts distinct (surface, group) pairs, here (0, 0) and (1, 1). The next two counts split by
    // type: 1 is a B-spline, 2 a polygon surface.
    EXPECT_EQ(d.nsurface_used, 2);
    EXPECT_EQ(d.nsurface_b, 1);
    EXPECT_EQ(d.nsurface_p, 1);
    const auto* s0 = d.surfaces.find(0);
    const auto* s1 = d.surfaces.find(1);
    ASSERT_TRUE(s0 && s1);
    EXPECT_EQ(s0->type, 2);
    EXPECT_EQ(s0->sface, 3);
    EXPECT_EQ(s0->nface, 4);
    EXPECT_EQ(s0->seq_geogroup, 0);
    EXPECT_EQ(s1->type, 1);
    EXPECT_EQ(s1->seq_geogroup, 1);

    // Polygon descriptions are found by the sface value 3, not by the surface number 0.
    const auto* p = d.surfaces_p.find(3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->id, 3);
    EXPECT_EQ(p->type, 2);
    ASSERT_EQ(p->ncface, 4);
    ASSERT_EQ(p->cfaces.size, 4);
    EXPECT_EQ(p->parents.size, 0);  // nparent 0 needs no parent row
    ASSERT_EQ(p->cvertices.size, 5);
    const auto& f1 = p->cfaces[1];
    EXPECT_EQ(f1.id, 1);
    EXPECT_EQ(f1.parent, -1);
    EXPECT_EQ(f1.nnode, 3);
    // node holds 0-based indices into cvertices, with -1 in the unused fourth place of a triangle.
    // node_id is a separate number: the face calls vertex 4 104, while the vertex record itself
    // has id 204.
    EXPECT_EQ(f1.node[0], 1);
    EXPECT_EQ(f1.node[1], 2);
    EXPECT_EQ(f1.node[2], 4);
    EXPECT_EQ(f1.node[3], -1);
    EXPECT_EQ(f1.node_id[2], 104);
    // Reading alone leaves slot and the vertex parents at -1; the mapping test for parent faces
    // expects them filled only after init.
    EXPECT_EQ(f1.slot, -1);
    EXPECT_EQ(f1.orient, 1.0);
    const auto& v4 = p->cvertices[4];
    EXPECT_EQ(v4.id, 204);
    EXPECT_EQ(v4.x, 0.5);
    EXPECT_EQ(v4.y, 0.25);
    EXPECT_EQ(v4.parent1, -1);
    EXPECT_EQ(v4.parent2, -1);

    const auto* b = d.surfaces_b.find(0);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->uknots.size, 4);
    ASSERT_EQ(b->vknots.size, 4);
    EXPECT_EQ(b->uknots[2], 1.0);
    EXPECT_EQ(b->vknots[1], 0.0);
    // Three coordinates per control point in one flat array, so 4 points give 12 values and point
    // 3 starts at index 9.
    ASSERT_EQ(b->ctrpts.size, 12);
    EXPECT_EQ(b->ctrpts[3 * 3 + 0], 1.0);  // control point 3 at (1, 1, 0)
    EXPECT_EQ(b->ctrpts[3 * 3 + 1], 1.0);
    EXPECT_EQ(b->reals[1], 1.0);
}

TEST_F(PslvReader, SharedSurfaceKeepsTheLargerGroup) {
    // Pairs 5 and 6 both use surface 0: on the same group it is one used
    // (surface, group) pair, on different groups two, and it keeps group 2.
    const std::string rows = base_rows() + contact_row(6, 0, 1, 1.0, 1.0);
    write_db(db, rows);
    request({{5, 0, 1}, {6, 0, 1}});
    ASSERT_EQ(read(), -1);
    EXPECT_EQ(d.nsurface_used, 2);
    EXPECT_EQ(d.surfaces.find(0)->seq_geogroup, 0);

    CcontactResultMappingData other;
    // Drops the counts and surfaces of the first read. The database can stay, because the groups
    // exist only in the request.
    d = other;
    request({{5, 0, 1}, {6, 2, 1}});
    ASSERT_EQ(read(), -1);
    // The used pairs are now (0, 0), (0, 2) and (1, 1).
    EXPECT_EQ(d.nsurface_used, 3);
    EXPECT_EQ(d.surfaces.find(0)->seq_geogroup, 2);
}

TEST_F(PslvReader, EmptyRequestStillNeedsTheVersionRows) {
    write_db(db, "");
    request({});
    ASSERT_EQ(read(), -1);
    EXPECT_EQ(d.surfaces.size(), 0);
    EXPECT_EQ(d.surfaces_b.size(), 0);
    EXPECT_EQ(d.surfaces_p.size(), 0);

    // write_db starts from a new database and adds the version rows itself, so this statement
    // alone removes one of them.
    write_db(db, "DELETE FROM VERSION WHERE ROWID = 2;");
    EXPECT_EQ(read(), SQLITE_DONE);
}

// Every failure of the reader, from the base database changed by one statement.
TEST_F(PslvReader, FailuresEndInTheirCodes) {
    struct Case {
        const char* what;
        std::string change;
        int code;
    };
    // SQLITE_DONE means a promised row was absent, SQLITE_ROW that one more row followed the
    // declared count, as with a fifth face where NCFACE is 4. Negative counts end in 2, the code
    // zq::vector throws for a negative size. Values out of range end in 1: with 5 vertices, index
    // 4 is the last valid one, so N2 = 5 fails. The huge count has to run out of rows after the
    // four real faces, not fail on memory.
    const Case cases[] = {
        {"no version row 2", "DELETE FROM VERSION WHERE ROWID = 2;", SQLITE_DONE},
        {"no contact row", "DELETE FROM CONTACT;", SQLITE_DONE},
        {"no surface row", "DELETE FROM SURFACE WHERE ID_SURFACE = 1;", SQLITE_DONE},
        {"surplus face row", face_row(3, 4, -1, {0, 1, 2}), SQLITE_ROW},
        {"missing face row", "DELETE FROM SURFACE_P_FACE WHERE ID = 3;", SQLITE_DONE},
        {"missing vertex row", "DELETE FROM SURFACE_P_VERTEX WHERE ID = 204;", SQLITE_DONE},
        {"surplus parent row", parent_row(3, 0, {0, 1, 2, 3, 4, 0}), SQLITE_ROW},
        {"missing knot row", "DELETE FROM SURFACE_B_BASIS WHERE SEQ = 7;", SQLITE_DONE},
        {"surplus control point", "INSERT INTO SURFACE_B_CTRPT VALUES (0, 9, 9, 9);", SQLITE_ROW},
        {"surface type 3", "UPDATE SURFACE SET TYPE = 3 WHERE ID_SURFACE = 1;", 1},
        {"negative face count", "UPDATE SURFACE_P SET NCFACE = -1;", 2},
        {"negative vertex count", "UPDATE SURFACE_P SET NCVERTEX = -4;", 2},
        {"negative knot count", "UPDATE SURFACE_B SET NKNOT_V = -1;", 2},
        {"negative control point count", "UPDATE SURFACE_B SET NCTR_U = -2;", 2},
        {"huge face count", "UPDATE SURFACE_P SET NCFACE = 2147483647;", SQLITE_DONE},
        {"missing table", "DROP TABLE SURFACE_P_VERTEX;", SQLITE_ERROR},
        {"missing version table", "DROP TABLE VERSION;", SQLITE_ERROR},
        {"negative sface", "UPDATE SURFACE SET SFACE = -1 WHERE ID_SURFACE = 0;", 1},
        {"negative surface id", "UPDATE CONTACT SET JGSEQ = -1;", 1},
        {"face vertex count 5", "UPDATE SURFACE_P_FACE SET NNODE = 5 WHERE ID = 2;", 1},
        {"face vertex count 2", "UPDATE SURFACE_P_FACE SET NNODE = 2 WHERE ID = 2;", 1},
        {"face vertex past the table", "UPDATE SURFACE_P_FACE SET N2 = 5 WHERE ID = 0;", 1},
        {"face vertex -1 inside", "UPDATE SURFACE_P_FACE SET N1 = -1 WHERE ID = 0;", 1},
        {"quad without fourth vertex", "UPDATE SURFACE_P_FACE SET NNODE = 4 WHERE ID = 0;", 1},
        {"face parent past the table", "UPDATE SURFACE_P_FACE SET PARENT = 0 WHERE ID = 1;", 1},
        {"face parent below -1", "UPDATE SURFACE_P_FACE SET PARENT = -2 WHERE ID = 1;", 1},
        {"parent vertex count 7",
         "UPDATE SURFACE_P SET NPARENT = 1;" + parent_row(3, 0, {0, 1, 2, 3, 4, 0, 1}), 1},
        {"parent vertex past the table",
         "UPDATE SURFACE_P SET NPARENT = 1;" + parent_row(3, 0, {0, 1, 2, 3, 4, 9}), 1},
        {"too few columns",
         "DROP TABLE SURFACE; CREATE TABLE SURFACE (ID_SURFACE INTEGER, TYPE INTEGER, SFACE INTEGER);"
         "INSERT INTO SURFACE VALUES (0, 2, 3); INSERT INTO SURFACE VALUES (1, 1, 0);",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The change runs after the base rows, so its UPDATE and DELETE statements find something
        // to act on.
        write_db(db, base_rows() + c.change);
        // A failed read may leave d partly filled, so each case starts from empty data.
        d = CcontactResultMappingData();
        request({{5, 0, 1}});
        EXPECT_EQ(read(), c.code);
    }
}

TEST_F(PslvReader, OpensReadOnlyAndNeverCreatesAFile) {
    request({});
    const fs::path missing = dir.path() / "no_such.pslv";
    d.path_pslv = missing.string();
    // Without the create flag SQLite reports a missing file instead of making an empty one.
    EXPECT_EQ(read(), SQLITE_CANTOPEN);
    EXPECT_FALSE(fs::exists(missing));

    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // read.
    std::ofstream(db) << "this is not a database, only text that is long enough to be read\n";
    d.path_pslv = db.string();
    EXPECT_EQ(read(), SQLITE_NOTADB);

    // The reader leaves a valid database as it was (not even a journal).
    write_db(db, base_rows());
    // Taken after write_db and before the read, so that only the reader could cause a difference.
    const auto before = fs::last_write_time(db);
    const auto size = fs::file_size(db);
    request({{5, 0, 1}});
    ASSERT_EQ(read(), -1);
    EXPECT_EQ(fs::last_write_time(db), before);
    EXPECT_EQ(fs::file_size(db), size);
    // The single entry is the database itself, which also confirms that no_such.pslv was never
    // created.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

}  // namespace
