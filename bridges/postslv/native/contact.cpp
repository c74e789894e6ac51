// This file contains the contact calls of the post-solver shim: the checks of
// the geometry groups, the record map of the host's contact points, and the
// mapping object's initialisation and calculation, whose thrown integers are
// traced as one line before they pass on.
#include "native/contact.h"

#include <cmath>
#include <cstddef>
#include <memory>

#include "KXUtil/KXDebug.h"
#include "native/host_checks.h"
#include "zqb_text.h"

using zqb::Guard;
using zqb::Require;
using zqb::postslv::Item;
using zqb::postslv::Refuse;
using zqb::postslv::RequireLength;

namespace zqb::postslv {

namespace {

// Record values first .. first + count - 1 go to the doubles at offset in Cctpoint.
struct RecordField {
    int32_t first;
    int32_t count;
    // Byte offset of the first double; with a count of 3 the values fill three consecutive doubles
    // from there.
    size_t offset;
};

// Example: {3, 3, vec_b} sends record values 3, 4 and 5 to vec_b[0], vec_b[1] and vec_b[2]. The
// entries cover 39 of the 41 values; the jump from 34 to 37 leaves room for the two face indexes,
// which are converted and not copied as doubles.
constexpr RecordField kRecordFields[] = {
    {0, 3, offsetof(Cctpoint, pos)},     {3, 3, offsetof(Cctpoint, vec_b)},
    {6, 3, offsetof(Cctpoint, vec_a)},   {9, 1, offsetof(Cctpoint, val_d)},
    {10, 1, offsetof(Cctpoint, val_a)},  {11, 1, offsetof(Cctpoint, val_b)},
    {12, 1, offsetof(Cctpoint, val_e)},  {13, 3, offsetof(Cctpoint, vec_c)},
    {16, 1, offsetof(Cctpoint, val_f)},  {17, 1, offsetof(Cctpoint, val_c)},
    {18, 1, offsetof(Cctpoint, val_g)},  {19, 1, offsetof(Cctpoint, val_m)},
    {20, 1, offsetof(Cctpoint, val_n)},  {21, 1, offsetof(Cctpoint, val_l)},
    {22, 3, offsetof(Cctpoint, vec_e)},  {25, 1, offsetof(Cctpoint, val_k)},
    {26, 1, offsetof(Cctpoint, val_j)},  {27, 3, offsetof(Cctpoint, vec_d)},
    {30, 1, offsetof(Cctpoint, val_i)},  {31, 1, offsetof(Cctpoint, val_h)},
    {32, 3, offsetof(Cctpoint, vec_f)},  {37, 1, offsetof(Cctpoint, u_i)},
    {38, 1, offsetof(Cctpoint, v_i)},    {39, 1, offsetof(Cctpoint, u_j)},
    {40, 1, offsetof(Cctpoint, v_j)},
};
constexpr int32_t kFaceI = 35;
constexpr int32_t kFaceJ = 36;

// Every record value lands exactly once: the fields above and the two face indexes.
constexpr bool covers_record() {
    // Counts how often each record value is used. An entry reaching past value 40 would index
    // outside this array, which a constant expression does not allow, so that mistake stops the
    // build as well.
    int32_t uses[kContactRecordValues] = {};
    for (const RecordField& f : kRecordFields)
        for (int32_t k = 0; k < f.count; ++k) ++uses[f.first + k];
    ++uses[kFaceI];
    ++uses[kFaceJ];
    // A count of 0 means a value was dropped, a count of 2 that two fields share it.
    for (int32_t u : uses)
        if (u != 1) return false;
    return true;
}
static_assert(covers_record(), "the record map uses every value of a contact point once");

// Converts a face index that the host sends as a double. The limits are exclusive and lie one
// beyond the int32 range, so 2147483647.9 still passes and becomes 2147483647. The condition is
// written as a negated "inside" test because NaN fails both comparisons and is thereby refused
// too.
int32_t face_index(double v, const std::string& name) {
    // Truncation toward zero is defined only for values that fit after it.
    if (!(v > -2147483649.0 && v < 2147483648.0)) Refuse(name);
    // 2.9 becomes 2 and -0.5 becomes 0.
    return static_cast<int32_t>(v);
}

}  // namespace

// Reads 41 doubles from record without a length check; the caller has to make sure they are there,
// as zqb_postslv_contact_calc does before its loop over a row.
Cctpoint ContactPoint(const double* record, const std::string& name) {
    Cctpoint p{};
    // The offsets count bytes, so they are added to a byte pointer before the cast to double*.
    auto* bytes = reinterpret_cast<unsigned char*>(&p);
    for (const RecordField& f : kRecordFields)
        for (int32_t k = 0; k < f.count; ++k)
            reinterpret_cast<double*>(bytes + f.offset)[k] = record[f.first + k];
    // The suffixes repeat kFaceI and kFaceJ as text and have to change together with them.
    p.icface_i = face_index(record[kFaceI], name + "[35]");
    p.icface_j = face_index(record[kFaceJ], name + "[36]");
    return p;
}

}  // namespace zqb::postslv

namespace {

// Passes a thrown integer on after writing it as one line of the trace.
template <class F>
void traced(F&& f) {
    // Only int is caught here; other exceptions go straight to Guard. The bare throw passes the
    // same integer on, so a thrown -2 is traced as "-2" and still arrives in the status as
    // ZQB_THROWN_INTEGER with value -2.
    try {
        f();
    } catch (int v) {
        KX::Debug::Trace("%d\n", v);
        throw;
    }
}

}  // namespace

// Checks the host's arrays, wraps them in the containers that the mapping takes, and initialises a
// new mapping object. On success the caller owns *out and gives it back through
// zqb_postslv_contact_release.
ZQB_API int32_t zqb_postslv_contact_init(ZqbStatus* status, const char16_t* path, const ZqbContactPair* pairs,
                                         int32_t npairs, const double* const* nodes, const int64_t* nnodes,
                                         const uint32_t* const* connectivity, const int64_t* nconnectivity,
                                         const int32_t* npatch, int32_t ngroups, uint8_t plot_mode,
                                         ZqbContact** out) {
    // Done before Guard so that the caller finds a null handle, not a stale one, after any
    // failure. A null out is reported inside the body.
    if (out) *out = nullptr;
    return Guard(status, [&] {
        Require(out, "out");
        // A null array is accepted when its count is 0.
        if (npairs < 0 || (npairs > 0 && !pairs)) Refuse("contactPairInfos");
        if (ngroups < 0 || (ngroups > 0 && (!nodes || !nnodes || !connectivity || !nconnectivity || !npatch)))
            Refuse("nodesGroups");
        // Held by a unique_ptr until the end, so a refusal or a thrown integer frees the
        // half-built object.
        auto c = std::make_unique<ZqbContact>();
        c->group_doubles.resize(static_cast<size_t>(ngroups));
        for (int32_t g = 0; g < ngroups; ++g) {
            // A null node array counts as empty whatever its stated length, so any connectivity
            // entry of that group is then refused.
            const int64_t doubles = nodes[g] ? nnodes[g] : 0;
            // A trailing partial node does not count: 10 doubles give 3 nodes, and valid entries
            // are 0 to 2.
            const int64_t node_count = doubles / 3;
            if (npatch[g] < 0) Refuse(Item("nPatchGroups", g));
            // Three node indexes per patch, multiplied in 64 bits because 715827883 patches would
            // already overflow an int32.
            const int64_t entries = 3 * int64_t{npatch[g]};
            const std::string name = Item("connectivitiesGroups", g);
            RequireLength(connectivity[g], nconnectivity[g], entries, name.c_str());
            for (int64_t k = 0; k < entries; ++k)
                if (connectivity[g][k] >= node_count) Refuse(name);
            // Kept for zqb_postslv_contact_calc, which checks its node arrays against this length.
            c->group_doubles[static_cast<size_t>(g)] = doubles;
        }
        zq::vector<ContactPairInfo> pv(npairs);
        for (int32_t i = 0; i < npairs; ++i)
            pv[i] = ContactPairInfo{pairs[i].id, pairs[i].type, pairs[i].action_index, pairs[i].base_index};
        zq::vector<double*> nv(ngroups);
        zq::vector<unsigned int*> cv(ngroups);
        zq::vector<int> np(ngroups);
        for (int32_t g = 0; g < ngroups; ++g) {
            // Stores the host's pointers without copying the arrays; the casts are needed because
            // the containers hold non-const pointers.
            nv[g] = const_cast<double*>(nodes[g]);
            cv[g] = const_cast<unsigned int*>(connectivity[g]);
            np[g] = npatch[g];
        }
        c->mapping.plot_mode = plot_mode != 0;
        // A named local keeps the characters alive while initialize uses c_str(). A null path
        // becomes an empty string and is not refused.
        const std::wstring wpath = zqb::MarshalString(path);
        traced([&] { c->mapping.initialize(wpath.c_str(), &pv, &nv, &cv, &np); });
        *out = c.release();
    });
}

// Null is accepted, since delete does nothing with it.
ZQB_API void zqb_postslv_contact_release(ZqbContact* contact) { delete contact; }

// Maps contact-point records onto the geometry groups given to zqb_postslv_contact_init. The
// records lie one after another in a single array, and rows[p] says how many belong to row p. The
// caller owns the result and frees it with zqb_postslv_contact_results_free.
ZQB_API int32_t zqb_postslv_contact_calc(ZqbStatus* status, ZqbContact* contact, const double* const* nodes,
                                         const int64_t* nnodes, int32_t ngroups, int32_t type, int32_t dir,
                                         const double* records, int64_t nrecords, const int32_t* rows,
                                         int32_t nrows, ZqbContactResults** out) {
    if (out) *out = nullptr;
    return Guard(status, [&] {
        ZqbContact& c = *Require(contact, "contact");
        Require(out, "out");
        // The sign is tested first, so a negative count never reaches the cast to size_t.
        if (ngroups < 0 || static_cast<size_t>(ngroups) != c.group_doubles.size() ||
            (ngroups > 0 && (!nodes || !nnodes)))
            Refuse("nodesGroups");
        for (int32_t g = 0; g < ngroups; ++g) {
            const std::string name = Item("nodesGroups", g);
            RequireLength(nodes[g], nnodes[g], c.group_doubles[static_cast<size_t>(g)], name.c_str());
        }
        if (nrows < 0 || (nrows > 0 && !rows)) Refuse("contactPoints");
        // Without records only rows of length 0 pass the check below.
        if (!records) nrecords = 0;
        zq::vector<zq::vector<Cctpoint>> points(nrows);
        int64_t at = 0;  // first value of the next record
        for (int32_t p = 0; p < nrows; ++p) {
            const std::string row = Item("contactPoints", p);
            // Compares with the number of whole records left, which avoids multiplying rows[p] by
            // 41 in 32 bits. With 100 values and at = 41, 59 / 41 allows one more record.
            if (rows[p] < 0 || rows[p] > (nrecords - at) / zqb::postslv::kContactRecordValues) Refuse(row);
            points[p].resize(rows[p]);
            // at runs on across rows: with rows {2, 1} the records start at 0, 41 and 82.
            for (int32_t k = 0; k < rows[p]; ++k, at += zqb::postslv::kContactRecordValues)
                points[p][k] = zqb::postslv::ContactPoint(records + at, Item(row.c_str(), k));
        }
        zq::vector<double*> nv(ngroups);
        for (int32_t g = 0; g < ngroups; ++g) nv[g] = const_cast<double*>(nodes[g]);
        auto results = std::make_unique<ZqbContactResults>();
        traced([&] {
            c.mapping.calculate(&nv, static_cast<TypeContactResult>(type),
                                static_cast<TypeContactEntityDirection>(dir), &points, &results->rows);
        });
        *out = results.release();
    });
}

// Gives the number of results in one group, which the caller needs to size the arrays for
// zqb_postslv_contact_results_copy. *count is left untouched on failure.
ZQB_API int32_t zqb_postslv_contact_results_count(ZqbStatus* status, const ZqbContactResults* results,
                                                  int32_t group, int32_t* count) {
    return Guard(status, [&] {
        Require(results, "results");
        Require(count, "count");
        zqb::RequireIndex(group, results->rows.size, "group");
        *count = static_cast<int32_t>(results->rows[group].size);
    });
}

// Splits the results of one group into parallel arrays, with ids[k] belonging to values[k]. The
// number copied is not reported.
ZQB_API int32_t zqb_postslv_contact_results_copy(ZqbStatus* status, const ZqbContactResults* results,
                                                 int32_t group, int32_t* ids, double* values, int32_t capacity) {
    return Guard(status, [&] {
        Require(results, "results");
        zqb::RequireIndex(group, results->rows.size, "group");
        const zq::vector<CResult>& row = results->rows[group];
        // The smaller of the two sizes wins: 5 results with capacity 3 copy 3, with capacity 8
        // they copy 5 and leave the rest of the arrays alone. A negative capacity counts as 0.
        const int64_t n = std::min<int64_t>(row.size, capacity < 0 ? 0 : capacity);
        // The output arrays may be null when there is nothing to copy.
        if (n > 0) {
            Require(ids, "ids");
            Require(values, "values");
        }
        for (int64_t k = 0; k < n; ++k) {
            ids[k] = row[k].id;
            values[k] = row[k].value;
        }
    });
}

ZQB_API void zqb_postslv_contact_results_free(ZqbContactResults* results) { delete results; }
