// Reader of the post-solver database (an SQLite file): the version rows, one
// CONTACT row per requested pair, one SURFACE row per (surface, group) pair in
// use, and the B-spline (SURFACE_B, SURFACE_B_BASIS, SURFACE_B_CTRPT) or
// polygon (SURFACE_P, SURFACE_P_FACE, SURFACE_P_FACE_PARENT, SURFACE_P_VERTEX)
// description of every surface used. Columns are taken by 0-based position.
//
// The database is opened read-only and nothing is written to it. Every
// statement is finalised and the connection closed on every path. Failures are
// thrown as ints: SQLite result codes as they come (a missing table or damaged
// file from prepare, 101 for a missing row, 100 for a surplus row of a counted
// table), 2 for a negative count, 1 for a value that cannot be used as an
// index (surface ids and sface keys below 0, a surface type other than 1 or 2,
// a face vertex count other than 3 or 4, a parent vertex count other than 6 or
// 8, a vertex or parent index outside its table) or a table with fewer columns
// than are read.
#pragma once

#include "contact/contact_records.h"

namespace zq::contact {

// d.path_pslv and the keys and groups of d.contacts must be set. Fills the
// version, the contacts, the surface tables and their counts. What was filled
// before a failure stays.
void read_pslv(CcontactResultMappingData& d);

}  // namespace zq::contact
