// Fuzz target of the post-solver database reader and the contact mapping
// behind it: the input describes a database (which tables exist, with how
// many columns, and arbitrary rows of integers, reals, NULLs and text), the
// requested pairs and one calculation. The run must end in a thrown int or in
// a mapping and results that keep their invariants (faces of the right group,
// rows in ascending node order within the group).
//
// Input layout (missing bytes read as 0):
//   u8 flags: bit 0 plot mode, bits 1-2 number of pairs - 1
//   per pair: value id, u8 groups (bit 0 side i, bit 1 side j)
//   per table (10, fixed order): u8 mode (mode % 8: 0 absent, 1 one column
//     short, else complete), u8 rows (% 16), then per row one value per column
//   value: u8 tag; tag % 8: 0 int tag/8, 1 int -(tag/8) - 1, 2 raw int32,
//     3 real (tag/8)/8, 4 real -(tag/8)/8, 5 raw double, 6 NULL, 7 text
//   calculation: u8 kind (% 16), u8 dir (% 4), u8 points (% 8), per point
//     values icface_i, icface_j, u_i, v_i, u_j, v_j, pos x, y, z, val_a,
//     val_d, val_e
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "contact/contact_records.h"
#include "zqpostslv/contact_result_mapping.h"
#include "fuzz_support.h"

namespace {

using Input = zqfuzz::ByteReader;

// One value as SQLite would store it.
struct Value {
    enum Kind { kInt, kReal, kNull, kText } kind = kInt;
    int64_t i = 0;
    double r = 0.0;
};

Value read_value(Input& in) {
    const uint8_t tag = in.u8();
    Value v;
    switch (tag % 8) {
        case 0: v.i = tag / 8; break;
        case 1: v.i = -(tag / 8) - 1; break;
        case 2: v.i = in.raw<int32_t>(); break;
        case 3: v.kind = Value::kReal; v.r = (tag / 8) / 8.0; break;
        case 4: v.kind = Value::kReal; v.r = -(tag / 8) / 8.0; break;
        case 5: v.kind = Value::kReal; v.r = in.raw<double>(); break;
        case 6: v.kind = Value::kNull; break;
        default: v.kind = Value::kText; break;
    }
    return v;
}

double as_real(const Value& v) { return v.kind == Value::kReal ? v.r : static_cast<double>(v.i); }
int32_t as_int(const Value& v) {
    return v.kind == Value::kInt ? static_cast<int32_t>(v.i) : static_cast<int32_t>(v.r > 0 ? 1 : 0);
}

struct Table {
    const char* name;
    const char* key;  // name of column 0
    int columns;
};
constexpr Table kTables[] = {
    {"VERSION", "NAME", 4},           {"CONTACT", "ID_GLOBAL", 7},
    {"SURFACE", "ID_SURFACE", 4},     {"SURFACE_B", "ID_SURFACE_B", 13},
    {"SURFACE_B_BASIS", "ID_SURFACE_B", 3}, {"SURFACE_B_CTRPT", "ID_SURFACE_B", 4},
    {"SURFACE_P", "ID_SURFACE_P", 5}, {"SURFACE_P_FACE", "ID_SURFACE_P", 13},
    {"SURFACE_P_FACE_PARENT", "ID_SURFACE_P", 19}, {"SURFACE_P_VERTEX", "ID_SURFACE_P", 6},
};

bool exec(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Writes the database that the input describes; false when SQLite refuses it.
bool write_database(const std::string& path, Input& in) {
    std::remove(path.c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = exec(db, "PRAGMA synchronous = OFF; PRAGMA journal_mode = OFF; BEGIN;");
    for (const Table& t : kTables) {
        const uint8_t mode = in.u8() % 8;
        const int rows = in.u8() % 16;
        if (mode == 0) continue;
        const int columns = mode == 1 ? t.columns - 1 : t.columns;
        std::string create = std::string("CREATE TABLE ") + t.name + " (" + t.key;
        std::string insert = std::string("INSERT INTO ") + t.name + " VALUES (?";
        for (int c = 1; c < columns; ++c) {
            create += ", C" + std::to_string(c);
            insert += ", ?";
        }
        ok = ok && exec(db, create + ");");
        sqlite3_stmt* st = nullptr;
        ok = ok && sqlite3_prepare_v2(db, (insert + ");").c_str(), -1, &st, nullptr) == SQLITE_OK;
        for (int r = 0; ok && r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                const Value v = read_value(in);
                switch (v.kind) {
                    case Value::kInt: sqlite3_bind_int64(st, c + 1, v.i); break;
                    case Value::kReal: sqlite3_bind_double(st, c + 1, v.r); break;
                    case Value::kNull: sqlite3_bind_null(st, c + 1); break;
                    case Value::kText: sqlite3_bind_text(st, c + 1, "x", 1, SQLITE_STATIC); break;
                }
            }
            ok = sqlite3_step(st) == SQLITE_DONE && sqlite3_reset(st) == SQLITE_OK;
        }
        sqlite3_finalize(st);
    }
    ok = ok && exec(db, "COMMIT;");
    sqlite3_close(db);
    return ok;
}

// Display groups: 0 the unit square (2 triangles), 1 a 2 x 2 grid over
// [0, 2]^2 (8 triangles) in z = 0.
struct Display {
    std::vector<double> xyz[2];
    std::vector<unsigned int> tri[2];
    zq::vector<double*> nodes{2};
    zq::vector<unsigned int*> connectivity{2};
    zq::vector<int> npatch{2};
    Display() {
        xyz[0] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
        tri[0] = {0, 1, 2, 0, 2, 3};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) xyz[1].insert(xyz[1].end(), {double(i), double(j), 0.0});
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                const unsigned a = j * 3 + i;
                tri[1].insert(tri[1].end(), {a, a + 1, a + 4, a, a + 4, a + 3});
            }
        for (int g = 0; g < 2; ++g) {
            nodes[g] = xyz[g].data();
            connectivity[g] = tri[g].data();
            npatch[g] = static_cast<int>(tri[g].size() / 3);
        }
    }
    int64_t nnode(int g) const { return static_cast<int64_t>(xyz[g].size() / 3); }
};

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void run(const std::string& path, Input& in) {
    const uint8_t flags = in.u8();
    const int npairs = 1 + ((flags >> 1) & 3);
    zq::vector<ContactPairInfo> pairs(npairs);
    for (int k = 0; k < npairs; ++k) {
        pairs[k].id = as_int(read_value(in));
        const uint8_t groups = in.u8();
        pairs[k].iseq_geogroup = groups & 1;
        pairs[k].jseq_geogroup = (groups >> 1) & 1;
    }
    if (!write_database(path, in)) return;

    Display display;
    CcontactResultMapping mapping;
    mapping.plot_mode = flags & 1;
    const std::wstring wpath(path.begin(), path.end());
    try {
        mapping.initialize(wpath.c_str(), &pairs, &display.nodes, &display.connectivity,
                           &display.npatch);
    } catch (int) {
        return;
    }

    // Every prepared polygon surface maps each vertex onto a face of its group.
    const CcontactResultMappingData& d = *mapping.data;
    for (const auto& s : d.surfaces_p.records) {
        if (s.mapped_group < 0) continue;
        check(s.mapping.size == s.cvertices.size, "one mapping per vertex");
        const int64_t nface = d.faces_geo[s.mapped_group].size;
        for (const auto& m : s.mapping)
            check(m.id_cface_geo >= -1 && m.id_cface_geo < nface, "mapped face in its group");
    }

    const int kind = in.u8() % 16;
    const int dir = in.u8() % 4;
    zq::vector<zq::vector<Cctpoint>> points(npairs);
    for (int k = 0; k < npairs; ++k) {
        const int n = in.u8() % 8;
        points[k].resize(n);
        for (Cctpoint& p : points[k]) {
            p.icface_i = as_int(read_value(in));
            p.icface_j = as_int(read_value(in));
            p.u_i = as_real(read_value(in));
            p.v_i = as_real(read_value(in));
            p.u_j = as_real(read_value(in));
            p.v_j = as_real(read_value(in));
            for (double& c : p.pos) c = as_real(read_value(in));
            p.val_a = as_real(read_value(in));
            p.val_d = as_real(read_value(in));
            p.val_e = as_real(read_value(in));
        }
    }
    zq::vector<zq::vector<CResult>> results;
    try {
        mapping.calculate(&display.nodes, static_cast<TypeContactResult>(kind),
                          static_cast<TypeContactEntityDirection>(dir), &points, &results);
    } catch (int) {
        check(results.size == 2, "rows after a failure");
        for (const auto& row : results) check(row.size == 0, "empty rows after a failure");
        return;
    }
    check(results.size == 2, "one row per group");
    for (int g = 0; g < 2; ++g) {
        int32_t last = -1;
        for (const CResult& r : results[g]) {
            check(r.id > last && r.id < display.nnode(g), "ascending nodes of the group");
            last = r.id;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(dir) + "/fuzz_pslv_" + std::to_string(getpid()) + ".db";
    }();
    Input in{data, size};
    run(path, in);
    std::remove(path.c_str());
    return 0;
}
