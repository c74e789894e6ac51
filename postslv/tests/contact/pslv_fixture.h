// Test fixtures of the contact mapping: post-solver databases written by the
// tests themselves (the tables and columns the reader takes, by position),
// display meshes as the caller hands them over, and contact points.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "zqpostslv/contact_result_mapping.h"

namespace contact_test {

namespace fs = std::filesystem;

// Columns by position as the reader takes them; the key column comes first.
inline const char* const kSchema = R"sql(
CREATE TABLE VERSION (NAME TEXT, MAJOR INTEGER, MINOR INTEGER, PATCH INTEGER);
CREATE TABLE CONTACT (ID_GLOBAL INTEGER, ID_LOCAL INTEGER, TYPE INTEGER, IGSEQ INTEGER,
                      JGSEQ INTEGER, DIR_I REAL, DIR_J REAL);
CREATE TABLE SURFACE (ID_SURFACE INTEGER, TYPE INTEGER, SFACE INTEGER, NFACE INTEGER);
CREATE TABLE SURFACE_B (ID_SURFACE_B INTEGER, I1 INTEGER, I2 INTEGER, I3 INTEGER, I4 INTEGER,
                        NKNOT_U INTEGER, NKNOT_V INTEGER, NCTR_U INTEGER, NCTR_V INTEGER,
                        R9 REAL, R10 REAL, R11 REAL, R12 REAL);
CREATE TABLE SURFACE_B_BASIS (ID_SURFACE_B INTEGER, SEQ INTEGER, KNOT REAL);
CREATE TABLE SURFACE_B_CTRPT (ID_SURFACE_B INTEGER, X REAL, Y REAL, Z REAL);
CREATE TABLE SURFACE_P (ID_SURFACE_P INTEGER, TYPE INTEGER, NCFACE INTEGER, NPARENT INTEGER,
                        NCVERTEX INTEGER);
CREATE TABLE SURFACE_P_FACE (ID_SURFACE_P INTEGER, ID INTEGER, PARENT INTEGER, NNODE INTEGER,
                             N0 INTEGER, N1 INTEGER, N2 INTEGER, N3 INTEGER,
                             ID0 INTEGER, ID1 INTEGER, ID2 INTEGER, ID3 INTEGER, ORIENT REAL);
CREATE TABLE SURFACE_P_FACE_PARENT (ID_SURFACE_P INTEGER, ID INTEGER, NNODE INTEGER,
    N0 INTEGER, N1 INTEGER, N2 INTEGER, N3 INTEGER, N4 INTEGER, N5 INTEGER, N6 INTEGER,
    N7 INTEGER, ID0 INTEGER, ID1 INTEGER, ID2 INTEGER, ID3 INTEGER, ID4 INTEGER,
    ID5 INTEGER, ID6 INTEGER, ID7 INTEGER);
CREATE TABLE SURFACE_P_VERTEX (ID_SURFACE_P INTEGER, ID INTEGER, FLAG INTEGER,
                               X REAL, Y REAL, Z REAL);
INSERT INTO VERSION VALUES ('pslv', 3, 1, 0);
INSERT INTO VERSION VALUES ('solver', 2024, 2, 7);
)sql";

inline std::string join(std::initializer_list<std::string> values) {
    std::string s;
    for (const std::string& v : values) s += (s.empty() ? "" : ", ") + v;
    return s;
}
inline std::string num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}
inline std::string num(int v) { return std::to_string(v); }

inline std::string contact_row(int id, int igseq, int jgseq, double dir_i, double dir_j) {
    return "INSERT INTO CONTACT VALUES (" +
           join({num(id), num(id + 100), num(7), num(igseq), num(jgseq), num(dir_i), num(dir_j)}) +
           ");\n";
}
inline std::string surface_row(int id, int type, int sface, int nface) {
    return "INSERT INTO SURFACE VALUES (" + join({num(id), num(type), num(sface), num(nface)}) +
           ");\n";
}
inline std::string surface_p_row(int sp, int ncface, int nparent, int ncvertex) {
    return "INSERT INTO SURFACE_P VALUES (" +
           join({num(sp), num(2), num(ncface), num(nparent), num(ncvertex)}) + ");\n";
}
// A contact face: nodes n (3 or 4 given; a triangle gets -1 in the fourth
// place), node identifiers 100 + vertex index.
inline std::string face_row(int sp, int id, int parent, std::vector<int> n, double orient = 1.0) {
    const int nnode = static_cast<int>(n.size());
    n.resize(4, -1);
    std::string ids;
    for (int k = 0; k < 4; ++k) ids += ", " + num(n[k] >= 0 ? 100 + n[k] : -1);
    return "INSERT INTO SURFACE_P_FACE VALUES (" +
           join({num(sp), num(id), num(parent), num(nnode), num(n[0]), num(n[1]), num(n[2]),
                 num(n[3])}) +
           ids + ", " + num(orient) + ");\n";
}
// A parent face of 6 or 8 vertices, node identifiers 100 + vertex index.
inline std::string parent_row(int sp, int id, std::vector<int> n) {
    const int nnode = static_cast<int>(n.size());
    n.resize(8, -1);
    std::string s = "INSERT INTO SURFACE_P_FACE_PARENT VALUES (" + join({num(sp), num(id), num(nnode)});
    for (int k = 0; k < 8; ++k) s += ", " + num(n[k]);
    for (int k = 0; k < 8; ++k) s += ", " + num(n[k] >= 0 ? 100 + n[k] : -1);
    return s + ");\n";
}
inline std::string vertex_row(int sp, int id, double x, double y, double z) {
    return "INSERT INTO SURFACE_P_VERTEX VALUES (" +
           join({num(sp), num(id), num(0), num(x), num(y), num(z)}) + ");\n";
}
// A B-spline surface with 4 + 4 knots and 2 x 2 control points.
inline std::string bspline_rows(int sb) {
    std::string s = "INSERT INTO SURFACE_B VALUES (" +
                    join({num(sb), num(2), num(2), num(2), num(0), num(4), num(4), num(2), num(2),
                          num(0.0), num(1.0), num(0.0), num(1.0)}) +
                    ");\n";
    const double knots[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    for (int k = 0; k < 8; ++k)
        s += "INSERT INTO SURFACE_B_BASIS VALUES (" + join({num(sb), num(k), num(knots[k])}) + ");\n";
    for (int k = 0; k < 4; ++k)
        s += "INSERT INTO SURFACE_B_CTRPT VALUES (" +
             join({num(sb), num(double(k % 2)), num(double(k / 2)), num(0.0)}) + ");\n";
    return s;
}

// Writes a new database from the schema and the given statements.
inline void write_db(const fs::path& path, const std::string& sql) {
    fs::remove(path);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    char* err = nullptr;
    const std::string script =
        "PRAGMA synchronous = OFF; BEGIN;" + std::string(kSchema) + sql + "COMMIT;";
    const int rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &err);
    const std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// The two display triangles of the unit square in z = 0: nodes 0 (0,0,0),
// 1 (1,0,0), 2 (1,1,0), 3 (0,1,0); T0 = (0,1,2), T1 = (0,2,3), normals +z.
struct SquareMesh {
    std::vector<double> xyz = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    std::vector<unsigned int> tri = {0, 1, 2, 0, 2, 3};
};

// The polygon contact surface over the square: the corners V0..V3 at the
// display nodes and V4 = (0.5, 0.25, 0) inside T0, fanned into F0 = (0,1,4),
// F1 = (1,2,4), F2 = (2,3,4), F3 = (3,0,4).
inline std::string fan_surface_rows(int sp) {
    std::string s = surface_p_row(sp, 4, 0, 5);
    s += face_row(sp, 0, -1, {0, 1, 4});
    s += face_row(sp, 1, -1, {1, 2, 4});
    s += face_row(sp, 2, -1, {2, 3, 4});
    s += face_row(sp, 3, -1, {3, 0, 4});
    const double v[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0.25}};
    for (int k = 0; k < 5; ++k) s += vertex_row(sp, 200 + k, v[k][0], v[k][1], 0.0);
    return s;
}

// A temporary folder, removed with the fixture.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "zq_contact_XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The caller's arguments of initialize and calculate for a set of groups.
struct Groups {
    std::vector<std::vector<double>> xyz;
    std::vector<std::vector<unsigned int>> tri;
    zq::vector<double*> nodes;
    zq::vector<unsigned int*> connectivity;
    zq::vector<int> npatch;

    // The two-triangle square of SquareMesh, scaled.
    void add_square(double scale = 1.0) {
        const SquareMesh square;
        std::vector<double> x = square.xyz;
        for (double& v : x) v *= scale;
        add(x, square.tri);
    }
    void add(const std::vector<double>& x, const std::vector<unsigned int>& t) {
        xyz.push_back(x);
        tri.push_back(t);
        nodes.resize(static_cast<int64_t>(xyz.size()));
        connectivity.resize(static_cast<int64_t>(xyz.size()));
        npatch.resize(static_cast<int64_t>(xyz.size()));
        for (size_t g = 0; g < xyz.size(); ++g) {
            nodes[g] = xyz[g].empty() ? nullptr : xyz[g].data();
            connectivity[g] = tri[g].empty() ? nullptr : tri[g].data();
            npatch[g] = static_cast<int>(tri[g].size() / 3);
        }
    }
};

inline zq::vector<ContactPairInfo> pairs_of(std::initializer_list<ContactPairInfo> list) {
    zq::vector<ContactPairInfo> v(static_cast<int64_t>(list.size()));
    int64_t k = 0;
    for (const ContactPairInfo& p : list) v[k++] = p;
    return v;
}

// A contact point with the values used by the result kinds.
struct PointValues {
    double val_a = 0, val_b = 0, val_c = 0, val_d = 0, val_e = 0, val_f = 0, val_g = 0,
           val_h = 0, val_m = 0, val_n = 0;
    double vec_b[3] = {0, 0, 0};
};
inline Cctpoint make_point(const PointValues& pv) {
    Cctpoint p{};
    p.val_a = pv.val_a;
    p.val_b = pv.val_b;
    p.val_c = pv.val_c;
    p.val_d = pv.val_d;
    p.val_e = pv.val_e;
    p.val_f = pv.val_f;
    p.val_g = pv.val_g;
    p.val_h = pv.val_h;
    p.val_m = pv.val_m;
    p.val_n = pv.val_n;
    for (int a = 0; a < 3; ++a) p.vec_b[a] = pv.vec_b[a];
    return p;
}

inline zq::vector<zq::vector<Cctpoint>> rows_of(std::initializer_list<std::vector<Cctpoint>> rows) {
    zq::vector<zq::vector<Cctpoint>> out(static_cast<int64_t>(rows.size()));
    int64_t r = 0;
    for (const auto& row : rows) {
        out[r].resize(static_cast<int64_t>(row.size()));
        for (size_t k = 0; k < row.size(); ++k) out[r][static_cast<int64_t>(k)] = row[k];
        ++r;
    }
    return out;
}

// A thrown int, or -1 when nothing was thrown.
template <class F>
int thrown_code(F f) {
    try {
        f();
    } catch (int code) {
        return code;
    }
    return -1;
}

// One database and its display groups, initialised into a mapping object.
struct Model {
    TempDir dir;
    fs::path db = dir.path() / "model.pslv";
    Groups groups;
    zq::vector<ContactPairInfo> pairs;
    CcontactResultMapping mapping;

    // Writes the database from rows and initialises; returns the thrown code
    // (-1 for none).
    int init(const std::string& rows, std::initializer_list<ContactPairInfo> requested,
             bool plot_mode = false, bool debug = false) {
        write_db(db, rows);
        pairs = pairs_of(requested);
        mapping.plot_mode = plot_mode;
        mapping.debug = debug;
        const std::wstring path = db.wstring();
        return thrown_code([&] {
            mapping.initialize(path.c_str(), &pairs, &groups.nodes, &groups.connectivity,
                               &groups.npatch);
        });
    }
    // Calculates one kind; code receives the thrown int (-1 for none).
    zq::vector<zq::vector<CResult>> calc(int kind, int dir,
                                         zq::vector<zq::vector<Cctpoint>> points,
                                         int* code = nullptr) {
        zq::vector<zq::vector<CResult>> results;
        const int c = thrown_code([&] {
            mapping.calculate(&groups.nodes, static_cast<TypeContactResult>(kind),
                              static_cast<TypeContactEntityDirection>(dir), &points, &results);
        });
        if (code) *code = c;
        else EXPECT_EQ(c, -1) << "calculate threw";
        return results;
    }
};

// Expects a result row to hold exactly these (node, value) entries, in order.
inline void expect_row(const zq::vector<CResult>& row,
                       const std::vector<std::pair<int, double>>& expected, double tol = 1e-12) {
    ASSERT_EQ(row.size, static_cast<int64_t>(expected.size()));
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(row[static_cast<int64_t>(k)].id, expected[k].first) << "entry " << k;
        EXPECT_NEAR(row[static_cast<int64_t>(k)].value, expected[k].second, tol) << "entry " << k;
    }
}

}  // namespace contact_test
