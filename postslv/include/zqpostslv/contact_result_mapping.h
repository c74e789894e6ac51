// Contact result mapping: the solver's contact results, given per contact
// point on its own contact mesh, turned into per-node values of the display
// meshes (geometry groups).
//
// initialize reads the requested contacts and their contact surfaces from the
// post-solver database (an SQLite file, opened read-only), builds the display
// triangles of every geometry group and maps every vertex of the polygon
// contact surfaces onto a triangle of its group (in parallel). calculate then
// takes the contact points of one output step and one result kind and returns,
// per geometry group, one CResult per touched node in ascending node index.
//
// Geometry groups: group g has node coordinates nodes[g] (x, y, z per node,
// node n at 3n) and triangles connectivity[g] (three 0-based node indexes per
// triangle, npatch[g] triangles). The number of groups is the length of
// connectivity.
//
// Failures are thrown as plain ints: 1 for a mapping failure, a value outside
// the defined ones or bad input (null arguments, group or face indexes out of
// range, malformed database contents), 2 for a negative count, and SQLite
// result codes as they come (101 for a missing row, 100 for a surplus row).
//
// With debug on, initialize writes DEBUG_ContactResultMapping.txt into the
// database's folder and calculate appends to it, ending each calculation with
// the timing and memory profiler table. The debug switch, the calculation
// counter, the log and the profiler are process-wide: run one mapping at a
// time.
#pragma once

#include <cstdint>

#include "zqpostslv/zq_export.h"
#include "zqpostslv/zq_vector.h"

// One requested contact pair.
struct ContactPairInfo {
    int32_t id;             // the pair's key ID_GLOBAL in the database's CONTACT table
    int32_t type;           // written to the debug log only
    int32_t iseq_geogroup;  // 0-based geometry group of side i
    int32_t jseq_geogroup;  // geometry group of side j
};

// One contact point of one pair at one output step (39 doubles, 2 int32).
// u/v and icface locate the point on the contact face of each side (polygon
// surfaces); pos is its global position (B-spline surfaces). The fields marked
// "carried" take no part in the mapping.
struct Cctpoint {
    double u_i, v_i;   // face coordinates on the side-i contact face
    double u_j, v_j;   // face coordinates on the side-j contact face
    double vec_a[3];   // carried
    double vec_b[3];   // weighted component sums; length of the sum for kind 9
    double val_a;      // face-averaged (kind 5); factor of kind 12
    double val_b;      // face-averaged (kind 6); factor of kind 13
    double val_c;      // face-averaged (kind 2); factor of kind 14
    double pos[3];     // position x, y, z
    double val_d;      // summed (kind 4), per area (kind 0); kinds 10, 12
    double val_e;      // summed (kind 11); kinds 10, 12, 13
    double vec_c[3];   // carried
    double val_f;      // absolute value summed (kind 3)
    double val_g;      // face-averaged (kind 7)
    double vec_d[3];   // carried
    double val_h;      // factor of kind 14
    double val_i;      // carried
    double vec_e[3];   // carried
    double val_j, val_k, val_l;  // carried
    double val_m;      // face-averaged (kind 8)
    double vec_f[3];   // carried
    int32_t icface_i;  // index of the side-i contact face in its polygon surface
    int32_t icface_j;  // index of the side-j contact face
    double val_n;      // face-averaged (kind 1)
};
static_assert(sizeof(Cctpoint) == 39 * sizeof(double) + 2 * sizeof(int32_t),
              "Cctpoint holds 39 doubles and 2 int32 without padding");

// One mapped result: 0-based node index within its geometry group and value.
struct CResult {
    int32_t id;
    double value;
};

// Result kind. "Weighted" multiplies each point's value by the shape-function
// weight of its position on a face; "face-averaged" is the mean over the points
// of each face, then over the faces around the node.
enum TypeContactResult : int32_t {
    kContactPerAreaD = 0,     // weighted sum of val_d over the node's share of face area
    kContactMeanN = 1,        // mean of face-averaged val_n
    kContactMeanC = 2,        // mean of face-averaged val_c
    kContactSumAbsF = 3,      // weighted sum of |val_f|
    kContactSumD = 4,         // weighted sum of val_d
    kContactMeanA = 5,        // mean of face-averaged val_a
    kContactMeanB = 6,        // mean of face-averaged val_b
    kContactMeanG = 7,        // mean of face-averaged val_g
    kContactMeanM = 8,        // mean of face-averaged val_m
    kContactLengthVecB = 9,   // length of the weighted sum of vec_b
    kContactSumDMinusE = 10,  // weighted sum of val_d minus that of val_e
    kContactSumE = 11,        // weighted sum of val_e
    kContactSumADE = 12,      // weighted sum of |val_a| |val_d - val_e| / 2
    kContactSumBE = 13,       // weighted sum of |val_b val_e|
    kContactSumHC = 14,       // weighted sum of |val_h val_c|
};

// Which sides of each pair contribute: 0 both; 1 a side whose direction value
// is exactly 1.0; 2 a side whose direction value is exactly -1.0; other: none.
enum TypeContactEntityDirection : int32_t {
    kContactBothSides = 0,
    kContactPositiveSide = 1,
    kContactNegativeSide = 2,
};

struct CcontactResultMappingData;

class CcontactResultMapping {
public:
    bool plot_mode;  // set before initialize: unmappable contact vertices are tolerated
    bool debug;      // set before initialize: write the debug log and profiler table
    CcontactResultMappingData* data;  // owned; null until initialize; opaque to callers

    ZQ_EXPORT CcontactResultMapping();
    ZQ_EXPORT ~CcontactResultMapping();
    // Copies the flags and a deep copy of the source's state; the target's old
    // state is released. On failure the target is left unchanged.
    ZQ_EXPORT CcontactResultMapping& operator=(const CcontactResultMapping& other);
    CcontactResultMapping(const CcontactResultMapping& other) : CcontactResultMapping() {
        *this = other;
    }

    // path_pslv: zero-terminated wide path of the database (used as UTF-8).
    // Releases any earlier state of this object first. On failure the object
    // keeps what was built so far but cannot calculate.
    ZQ_EXPORT void initialize(const wchar_t* path_pslv, zq::vector<ContactPairInfo>* pairs,
                              zq::vector<double*>* nodes, zq::vector<unsigned int*>* connectivity,
                              zq::vector<int>* npatch);

    // nodes: the current coordinates of the groups (same node numbering as in
    // initialize); points: one row per requested pair, in request order;
    // results: replaced by one row per geometry group. Throws 1 without a
    // successful initialize; after any failure results holds empty rows.
    ZQ_EXPORT void calculate(zq::vector<double*>* nodes, TypeContactResult type,
                             TypeContactEntityDirection dir,
                             zq::vector<zq::vector<Cctpoint>>* points,
                             zq::vector<zq::vector<CResult>>* results);

private:
    ZQ_EXPORT void dispose();
};
