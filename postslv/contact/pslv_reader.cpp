// This file holds read_pslv, the reader of the post-solver database, and its
// per-table readers. Each statement is the fixed text of its table followed by
// an integer key in decimal, so no text from outside reaches the SQL.
#include "contact/pslv_reader.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "contact/contact_log.h"

namespace zq::contact {

namespace {

// Read-only connection, closed on every path; close() reports the code.
class Connection {
public:
    explicit Connection(const std::string& path) {
        // With the read-only flag a missing file is an error; SQLite does not create an empty
        // database in its place.
        const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
        if (rc != SQLITE_OK) {
            dlog("fail - sqlite3 can not open pslv file");
            sqlite3_close(db_);  // a handle comes back even when the open fails
            db_ = nullptr;
            // A constructor that throws never has its destructor run, which is why the handle is
            // closed by hand just above.
            throw rc;
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        if (db_) sqlite3_close(db_);
    }
    sqlite3* get() const { return db_; }
    // Clears the handle so that the destructor does not close it a second time. SQLite reports a
    // busy code here while a statement is still unfinalised, so every Statement must be gone
    // before this call.
    int close() {
        const int rc = sqlite3_close(db_);
        db_ = nullptr;
        return rc;
    }

private:
    sqlite3* db_ = nullptr;
};

// A prepared SELECT over one key, finalised on every path.
class Statement {
public:
    // text: the statement up to the key; the key and ";" are appended.
    Statement(sqlite3* db, const char* text, int32_t key)
        : Statement(db, std::string(text) + std::to_string(key) + ";") {}
    Statement(sqlite3* db, const std::string& sql) {
        const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &st_, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st_);
            st_ = nullptr;
            throw rc;
        }
        // SQLite returns success with a null statement when the text holds no SQL. Stepping needs
        // a real one.
        if (!st_) throw 1;
    }
    // A copy would finalise the same statement twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(st_); }

    // The next step must give a row with at least `columns` columns.
    void need_row(int columns) {
        const int rc = sqlite3_step(st_);
        // The step's own code is thrown, so a missing row gives 101 (SQLITE_DONE) and a read error
        // gives its SQLite code.
        if (rc != SQLITE_ROW) throw rc;
        if (sqlite3_column_count(st_) < columns) throw 1;
    }
    // The next step must end the rows (no surplus row).
    void need_done() {
        const int rc = sqlite3_step(st_);
        // A surplus row surfaces as 100 (SQLITE_ROW).
        if (rc != SQLITE_DONE) throw rc;
    }
    // Both getters are valid only after need_row has succeeded. SQLite converts as it reads: a
    // NULL column gives 0.
    int32_t i(int col) const { return sqlite3_column_int(st_, col); }
    double r(int col) const { return sqlite3_column_double(st_, col); }

private:
    sqlite3_stmt* st_ = nullptr;
};

// Reads exactly `count` rows of a counted table: each through read_row into a
// list, then the end of the rows. Rows are collected before the array is
// sized, so a count larger than the table ends in the step's code (101)
// without sizing anything to it.
template <class T, class F>
void read_counted(Statement& st, int64_t count, int columns, zq::vector<T>& out, F read_row) {
    // The stored count and the table must agree exactly. For a count of 3, a table with 2 rows
    // throws 101 at the third need_row, and one with 4 rows throws 100 at need_done. A count of 0
    // still requires that the table has no row for the key.
    if (count < 0) throw 2;
    std::vector<T> rows;
    for (int64_t k = 0; k < count; ++k) {
        st.need_row(columns);
        rows.push_back(read_row(st));
    }
    st.need_done();
    // Reached only after all rows have been read and checked, so a failure before this point
    // leaves out unchanged.
    out.resize(count);
    std::move(rows.begin(), rows.end(), out.begin());
}

// Row 1 fills version[0] to version[2] and row 2 fills version[3] to version[5], each from columns
// 1 to 3; column 0 is skipped.
void read_version(sqlite3* db, int32_t version[6]) {
    for (int row = 0; row < 2; ++row) {
        Statement st(db, row == 0 ? "SELECT * FROM [VERSION] WHERE ROWID = 1;"
                                  : "SELECT * FROM [VERSION] WHERE ROWID = 2;");
        st.need_row(4);
        for (int c = 0; c < 3; ++c) version[3 * row + c] = st.i(c + 1);
    }
}

// On entry only id_global and the two groups are set; id_global selects the row. The groups come
// from the request and are left alone. Only the first matching row is read.
void read_contact(sqlite3* db, Ccontact& c) {
    Statement st(db, "SELECT * FROM [CONTACT] WHERE [ID_GLOBAL] = ", c.id_global);
    st.need_row(7);
    c.id_global = st.i(0);
    c.id_local = st.i(1);
    c.type = st.i(2);
    c.igseq = st.i(3);
    c.jgseq = st.i(4);
    c.dir_i = st.r(5);
    c.dir_j = st.r(6);
    // The surface ids index the surface table.
    if (c.igseq < 0 || c.jgseq < 0) throw 1;
}

void read_surface(sqlite3* db, int32_t key, Csurface& s) {
    Statement st(db, "SELECT * FROM [SURFACE] WHERE [ID_SURFACE] = ", key);
    st.need_row(4);
    s.id = st.i(0);
    s.type = st.i(1);
    s.sface = st.i(2);
    s.nface = st.i(3);
}

void read_surface_b(sqlite3* db, int32_t key, Csurface_b& b) {
    {
        Statement st(db, "SELECT * FROM [SURFACE_B] WHERE [ID_SURFACE_B] = ", key);
        st.need_row(13);
        b.id = st.i(0);
        // Column c + 1 lands in ints[c], so the knot counts of columns 5 and 6 are ints[4] and
        // ints[5] below.
        for (int c = 0; c < 8; ++c) b.ints[c] = st.i(c + 1);
        for (int c = 0; c < 4; ++c) b.reals[c] = st.r(c + 9);
    }
    // Held in 64 bits because the sum and the product of two int32 counts can exceed int32.
    const int64_t nu = b.ints[4], nv = b.ints[5];
    const int64_t nctr_u = b.ints[6], nctr_v = b.ints[7];
    // Each count is tested on its own, since read_counted sees only the combined value: -2 x -3
    // control points would pass as 6, and -1 + 4 knots as 3.
    if (nu < 0 || nv < 0 || nctr_u < 0 || nctr_v < 0) throw 2;
    {
        Statement st(db, "SELECT * FROM [SURFACE_B_BASIS] WHERE [ID_SURFACE_B] = ", key);
        zq::vector<double> knots;
        // One table holds both knot vectors, the u knots first. With nu = 4 and nv = 3, seven rows
        // are required; rows 0 to 3 become uknots and rows 4 to 6 vknots.
        read_counted(st, nu + nv, 3, knots, [](Statement& s) { return s.r(2); });
        b.uknots.resize(nu);
        b.vknots.resize(nv);
        std::copy(knots.begin(), knots.begin() + nu, b.uknots.begin());
        std::copy(knots.begin() + nu, knots.end(), b.vknots.begin());
    }
    {
        Statement st(db, "SELECT * FROM [SURFACE_B_CTRPT] WHERE [ID_SURFACE_B] = ", key);
        // read_counted makes one element per row, so a point is read whole and flattened
        // afterwards.
        struct P { double x, y, z; };
        zq::vector<P> points;
        read_counted(st, nctr_u * nctr_v, 4, points,
                     [](Statement& s) { return P{s.r(1), s.r(2), s.r(3)}; });
        // Point k takes places 3k to 3k + 2; point 2, for example, sits at 6, 7 and 8.
        b.ctrpts.resize(3 * points.size);
        for (int64_t k = 0; k < points.size; ++k) {
            b.ctrpts[3 * k] = points[k].x;
            b.ctrpts[3 * k + 1] = points[k].y;
            b.ctrpts[3 * k + 2] = points[k].z;
        }
    }
}

// Vertex indexes 0 .. nnode-1 must lie in the vertex table; the places beyond
// the face's vertices hold -1.
void check_face_nodes(Cface& f, int32_t ncvertex) {
    // For nnode = 3 and ncvertex = 10, places 0 to 2 must hold 0 to 9 and places 3 to 7 are set to
    // -1, whatever was stored there. Both callers check nnode first, so it never exceeds the 8
    // places.
    for (int k = 0; k < 8; ++k) {
        if (k >= f.nnode) {
            f.node[k] = -1;
        } else if (f.node[k] < 0 || f.node[k] >= ncvertex) {
            throw 1;
        }
    }
}

void read_surface_p(sqlite3* db, int32_t key, Csurface_p& p) {
    {
        Statement st(db, "SELECT * FROM [SURFACE_P] WHERE [ID_SURFACE_P] = ", key);
        st.need_row(5);
        p.id = st.i(0);
        p.type = st.i(1);
        p.ncface = st.i(2);
        p.nparent = st.i(3);
        p.ncvertex = st.i(4);
    }
    // Must precede the face reader, which uses nparent and ncvertex as upper bounds for the
    // indexes it accepts.
    if (p.ncface < 0 || p.nparent < 0 || p.ncvertex < 0) throw 2;
    // Faces are checked against the counts of the SURFACE_P row, before parents and vertices are
    // read. This holds because read_counted later insists that those tables have exactly that many
    // rows.
    const int32_t nparent = p.nparent, ncvertex = p.ncvertex;
    {
        Statement st(db, "SELECT * FROM [SURFACE_P_FACE] WHERE [ID_SURFACE_P] = ", key);
        read_counted(st, p.ncface, 13, p.cfaces, [&](Statement& s) {
            Cface f;
            f.id = s.i(1);
            f.parent = s.i(2);
            f.nnode = s.i(3);
            // Columns 4 to 7 hold vertex indexes and 8 to 11 node identifiers. A contact face has
            // at most four vertices, so places 4 to 7 of both arrays keep their unused values.
            for (int k = 0; k < 4; ++k) f.node[k] = s.i(4 + k);
            for (int k = 0; k < 4; ++k) f.node_id[k] = s.i(8 + k);
            f.orient = s.r(12);
            f.slot = -1;
            if (f.nnode != 3 && f.nnode != 4) throw 1;
            // -1 stands for a face without a parent; any other value must index the parents array,
            // which is read next.
            if (f.parent < -1 || f.parent >= nparent) throw 1;
            check_face_nodes(f, ncvertex);
            return f;
        });
    }
    {
        Statement st(db, "SELECT * FROM [SURFACE_P_FACE_PARENT] WHERE [ID_SURFACE_P] = ", key);
        read_counted(st, p.nparent, 19, p.parents, [&](Statement& s) {
            Cface f;
            f.id = s.i(1);
            f.nnode = s.i(2);
            // Parents have eight places per list: columns 3 to 10 are vertex indexes and 11 to 18
            // node identifiers, hence the 19 columns required. Their own parent field stays at -1.
            for (int k = 0; k < 8; ++k) f.node[k] = s.i(3 + k);
            for (int k = 0; k < 8; ++k) f.node_id[k] = s.i(11 + k);
            if (f.nnode != 6 && f.nnode != 8) throw 1;
            check_face_nodes(f, ncvertex);
            return f;
        });
    }
    {
        Statement st(db, "SELECT * FROM [SURFACE_P_VERTEX] WHERE [ID_SURFACE_P] = ", key);
        read_counted(st, p.ncvertex, 6, p.cvertices, [](Statement& s) {
            Ccvertex v;
            v.id = s.i(1);
            v.stored = s.i(2);
            v.x = s.r(3);
            v.y = s.r(4);
            v.z = s.r(5);
            // None of the columns read gives the parent edge, so every vertex starts out with the
            // corner value.
            v.parent1 = v.parent2 = -1;
            return v;
        });
    }
}

// Sorting first is essential: std::unique drops only adjacent repeats. The ascending result is
// also what KeyedTable needs, since its find is a binary search.
template <class T>
std::vector<T> sorted_unique(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

}  // namespace

// Each stage supplies the keys of the next: contacts give surface ids, surfaces give sface keys,
// and those select the B-spline and polygon descriptions. The stages cannot be reordered.
void read_pslv(CcontactResultMappingData& d) {
    Connection db(d.path_pslv);

    dlog("read version");
    read_version(db.get(), d.version);

    dlog("read contact");
    std::vector<std::pair<int32_t, int32_t>> used;  // (surface id, group)
    for (int64_t n = 0; n < d.contacts.size; ++n) {
        Ccontact& c = d.contacts[n];
        read_contact(db.get(), c);
        // Each contact adds both of its sides, so a surface shared by several contacts appears
        // here more than once.
        used.emplace_back(c.igseq, c.iseq_geogroup);
        used.emplace_back(c.jgseq, c.jseq_geogroup);
        dlog(kDashes35);
        dlog("requested contact.", n);
        dlog_values({{"id.global = ", c.id_global},
                     {"id.local  = ", c.id_local},
                     {"type      = ", c.type},
                     {"igseq     = ", c.igseq},
                     {"jgseq     = ", c.jgseq}});
    }
    if (d.contacts.size > 0) dlog(kDashes35);

    // Sorts by surface id, then by group. (5,2), (3,0), (5,1), (3,0) become (3,0), (5,1), (5,2),
    // so nsurface_used is 3 while the surface table below gets two records, 3 and 5.
    used = sorted_unique(std::move(used));
    d.nsurface_used = static_cast<int32_t>(used.size());

    dlog("read surface");
    std::vector<int32_t> surface_ids;
    for (const auto& [s, g] : used) surface_ids.push_back(s);
    d.surfaces.assign(sorted_unique(std::move(surface_ids)));

    std::vector<int32_t> keys_b, keys_p;
    for (size_t n = 0; n < used.size(); ++n) {
        const auto [s, g] = used[n];
        // The lookup cannot miss, because the table was built from these same ids. A surface used
        // with several groups is visited once per group, in ascending order, so the last visit
        // leaves the largest group: surface 5 above ends with group 2.
        Csurface& rec = *d.surfaces.find(s);
        rec.id = s;
        rec.seq_geogroup = g;
        read_surface(db.get(), s, rec);
        // sface indexes the B-spline or polygon table.
        if (rec.sface < 0) throw 1;
        // The type is checked and the key collected even when nface is 0, so surfaces marked as
        // not used must still have a valid description in the database.
        if (rec.type == kSurfaceBSpline) {
            keys_b.push_back(rec.sface);
        } else if (rec.type == kSurfacePolygon) {
            keys_p.push_back(rec.sface);
        } else {
            throw 1;
        }
        dlog(kDashes35);
        dlog("used surface.", n);
        dlog_values({{"id    = ", rec.id},
                     {"type  = ", rec.type},
                     {"sface = ", rec.sface},
                     {"nface = ", rec.nface}});
    }
    if (!used.empty()) dlog(kDashes35);

    // A key is collected once per (surface, group) pair, so repeats are normal. Removing them
    // gives one record per key and reads each description once.
    d.surfaces_b.assign(sorted_unique(std::move(keys_b)));
    d.surfaces_p.assign(sorted_unique(std::move(keys_p)));
    d.nsurface_b = static_cast<int32_t>(d.surfaces_b.size());
    d.nsurface_p = static_cast<int32_t>(d.surfaces_p.size());

    dlog("read surface_b");
    for (int64_t n = 0; n < d.surfaces_b.size(); ++n) {
        const int32_t k = d.surfaces_b.keys[n];
        Csurface_b& rec = d.surfaces_b.records[n];
        rec.id = k;
        read_surface_b(db.get(), k, rec);
    }

    dlog("read surface_p");
    for (int64_t n = 0; n < d.surfaces_p.size(); ++n) {
        const int32_t k = d.surfaces_p.keys[n];
        Csurface_p& rec = d.surfaces_p.records[n];
        rec.id = k;
        // The record is filled in place; if this throws, the records already read stay in d.
        read_surface_p(db.get(), k, rec);
        dlog(kDashes35);
        dlog("used surface_p.", n);
        dlog_values({{"id       = ", rec.id},
                     {"type     = ", rec.type},
                     {"ncface   = ", rec.ncface},
                     {"ncvertex = ", rec.ncvertex}});
    }
    if (d.surfaces_p.size() > 0) dlog(kDashes35);

    // Closed explicitly because a destructor could not report the code. Every statement lived
    // inside a reader function and is finalised by now; on an earlier throw the destructor closes
    // the connection instead.
    const int rc = db.close();
    if (rc != SQLITE_OK) throw rc;
}

}  // namespace zq::contact
