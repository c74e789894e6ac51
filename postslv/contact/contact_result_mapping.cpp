// This file holds CcontactResultMapping: initialize (database, display faces,
// vertex mapping), calculate (distribution of one step's contact points) and
// the object's lifecycle.
#include "zqpostslv/contact_result_mapping.h"

#include <omp.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "contact/contact_geometry.h"
#include "contact/contact_log.h"
#include "contact/contact_records.h"
#include "contact/pslv_reader.h"
#include "contact/result_distribution.h"
#include "core/utf8.h"

using namespace zq::contact;

namespace {

// The profiler writes its table in ascending name order, so the leading digits put initialize
// ahead of calculate. Start and stop must use the same string, since a phase is keyed by its name.
const char* const kPhaseInitialize = "0.Initialize";
const char* const kPhaseCalculate = "1.Calculate";

// Narrows a 64-bit array size to the int32 counts kept in the record. A size of 2147483648 throws
// 1 instead of wrapping to a negative count.
int32_t checked_count(int64_t n) {
    if (n < 0 || n > std::numeric_limits<int32_t>::max()) throw 1;
    return static_cast<int32_t>(n);
}

// The display triangles of one group from its connectivity (three node
// indexes per triangle); node indexes must fit the faces' int32 entries.
void build_group_faces(const unsigned int* connectivity, int npatch,
                       zq::vector<Cface>& faces) {
    // A group without triangles keeps its empty face list. This test comes before the null check,
    // so such a group may pass a null connectivity pointer.
    if (npatch == 0) return;
    faces.resize(npatch);  // a negative count throws 2
    if (!connectivity) throw 1;
    for (int64_t t = 0; t < faces.size; ++t) {
        Cface& f = faces[t];
        f.id = static_cast<int32_t>(t);
        f.nnode = 3;
        for (int k = 0; k < 3; ++k) {
            const unsigned int n = connectivity[3 * t + k];
            // The range is tested while the value is still unsigned: 4294967295 would turn into -1
            // in the cast, which marks an unused place in node[].
            if (n > static_cast<unsigned int>(std::numeric_limits<int32_t>::max())) throw 1;
            f.node[k] = static_cast<int32_t>(n);
        }
        f.node[3] = -1;
    }
}

// Heads the log entry of one surface id. The caller passes type 0 for ids that have no record.
void log_surface_header(int32_t s, int32_t type) {
    dlog(kDashes70);
    dlog("- surface.", s);
    dlog("type = ", type);
}

}  // namespace

CcontactResultMapping::CcontactResultMapping() : plot_mode(false), debug(false), data(nullptr) {}

CcontactResultMapping::~CcontactResultMapping() { dispose(); }

// The copy is completed before the old record is deleted, so an exception while copying leaves
// this object as it was. Each object owns its own record. The process-wide debug switch is not
// touched: the copied flag takes effect at the next initialize.
CcontactResultMapping& CcontactResultMapping::operator=(const CcontactResultMapping& other) {
    if (this == &other) return *this;
    CcontactResultMappingData* copy =
        other.data ? new CcontactResultMappingData(*other.data) : nullptr;
    delete data;
    data = copy;
    plot_mode = other.plot_mode;
    debug = other.debug;
    return *this;
}

// Can be called repeatedly, since deleting null does nothing and the pointer is reset. The log
// belongs to the process, not to this object, so it is closed here even when this object holds no
// record.
void CcontactResultMapping::dispose() {
    delete data;
    data = nullptr;
    close_log();
}

void CcontactResultMapping::initialize(const wchar_t* path_pslv,
                                       zq::vector<ContactPairInfo>* pairs,
                                       zq::vector<double*>* nodes,
                                       zq::vector<unsigned int*>* connectivity,
                                       zq::vector<int>* npatch) {
    // The old record goes before the arguments are checked. After a failed initialize the object
    // therefore never answers with the previous database; calculate throws 1 until an initialize
    // completes.
    dispose();
    if (!path_pslv || !pairs || !nodes || !connectivity || !npatch) throw 1;
    // The member takes ownership at once, so a throw further down leaks nothing: the partly filled
    // record stays with initialized false until the next dispose.
    data = new CcontactResultMappingData();
    CcontactResultMappingData& d = *data;
    d.path_pslv = zq::wide_to_utf8(path_pslv);
    reset_calculations();
    // Copies this object's flag to the process-wide switch. It has to precede the first dlog
    // below, and calculate goes by the switch, not by the member.
    set_debug(debug);
    d.ncontact = checked_count(pairs->size);
    d.ngroup = checked_count(connectivity->size);
    // The connectivity array sets the number of groups. The other two arrays may be longer, and
    // their surplus entries are ignored.
    if (nodes->size < d.ngroup || npatch->size < d.ngroup) throw 1;

    if (debug_on()) {
        open_log(log_path_for(d.path_pslv), d.path_pslv);
        dlog(kEquals57);
        dlog("*** initialize");
        dlog(kEquals57);
        dlog("path_pslv(converted from wchar)   = ", d.path_pslv);
        dlog("no. of geometry group             = ", d.ngroup);
        dlog("no. of contact requested          = ", d.ncontact);
        dlog("plot mode                         = ", plot_mode ? "true" : "false");
        profile_reset();
        profile_start(kPhaseInitialize);
    }

    // Contacts keep the request order, because calculate takes the points of contact k from entry
    // k of its points array.
    d.contacts.resize(d.ncontact);
    for (int32_t i = 0; i < d.ncontact; ++i) {
        const ContactPairInfo& pair = (*pairs)[i];
        // The groups index the caller's arrays and the faces of each group.
        if (pair.iseq_geogroup < 0 || pair.iseq_geogroup >= d.ngroup ||
            pair.jseq_geogroup < 0 || pair.jseq_geogroup >= d.ngroup)
            throw 1;
        Ccontact& c = d.contacts[i];
        // id_global is the key by which read_pslv finds the CONTACT row. That row then overwrites
        // id and type, while the two groups stay as requested here.
        c.id_global = pair.id;
        c.type = pair.type;
        c.iseq_geogroup = pair.iseq_geogroup;
        c.jseq_geogroup = pair.jseq_geogroup;
        dlog(kDashes35);
        dlog("requested contact.", i);
        dlog_values({{"contact.id            = ", pair.id},
                     {"contact.type          = ", pair.type},
                     {"contact.iseq_geogroup = ", pair.iseq_geogroup},
                     {"contact.jseq_geogroup = ", pair.jseq_geogroup}});
    }

    dlog(kDashes35);
    dlog("*** start reading pslv file");
    // Needs the path, keys and groups set above, and fills the surface tables that the mapping
    // loop walks. Its int exceptions pass straight through to the caller.
    read_pslv(d);
    dlog("*** end reading pslv file");
    dlog("*** save geometry patch information");

    // Every group gets an entry, even an empty one, so a group number indexes both arrays
    // directly.
    d.faces_geo.resize(d.ngroup);
    d.node_faces_geo.assign(static_cast<size_t>(d.ngroup), VertexFaces());
    for (int32_t g = 0; g < d.ngroup; ++g) {
        dlog("geometry group.", g);
        build_group_faces((*connectivity)[g], (*npatch)[g], d.faces_geo[g]);
        build_vertex_faces(d.faces_geo[g], d.node_faces_geo[static_cast<size_t>(g)]);
    }

    dlog("*** make mapping information");
    const int nthreads = omp_get_max_threads();
    // The lowest id not yet logged. With surface keys 2 and 5, the loop logs 0 and 1 as unused
    // before 2, then 3 and 4 before 5. It is 64-bit because the key 2147483647 plus 1 does not fit
    // int32.
    int64_t next_id = 0;
    for (int64_t n = 0; n < d.surfaces.size(); ++n) {
        const int32_t s = d.surfaces.keys[static_cast<size_t>(n)];
        // Ids that no pair uses have no record; the log lists them as unused.
        if (debug_on())
            for (int64_t gap = next_id; gap < s; ++gap) {
                log_surface_header(static_cast<int32_t>(gap), 0);
                dlog("not used - pass");
            }
        next_id = int64_t{s} + 1;
        const Csurface& surface = d.surfaces.records[n];
        log_surface_header(s, surface.type);
        if (surface.nface == 0) {
            dlog("not used - pass");
            continue;
        }
        if (surface.type == kSurfaceBSpline) {
            dlog("nurbs - pass");
            continue;
        }
        const int32_t g = surface.seq_geogroup;
        // Nothing can be mapped onto a group without triangles. Skipping it before the coordinate
        // check lets its coordinate pointer be null, and the surface keeps mapped_group at -1.
        if (d.faces_geo[g].size == 0) continue;
        // Polygon descriptions are keyed by sface, not by the surface id s.
        Csurface_p* poly = d.surfaces_p.find(surface.sface);
        if (!poly) throw 1;
        const double* coords = (*nodes)[g];
        if (!coords) throw 1;
        match_parents(*poly);
        prepare_surface(*poly, g, coords, d.faces_geo[g], plot_mode, nthreads);
    }

    dlog("end initialize");
    dlog(kEquals57);
    if (debug_on()) profile_stop(kPhaseInitialize);
    // Set last, so a throw anywhere above leaves a record that calculate refuses.
    d.initialized = true;
}

void CcontactResultMapping::calculate(zq::vector<double*>* nodes, TypeContactResult type,
                                      TypeContactEntityDirection dir,
                                      zq::vector<zq::vector<Cctpoint>>* points,
                                      zq::vector<zq::vector<CResult>>* results) {
    // The counter advances even with debugging off and for calls that fail the checks below, so a
    // logged number is the position of the call since the last initialize.
    const int32_t counter = next_calculation();
    dlog(kEquals57);
    dlog("*** calculate - ", counter);
    dlog(kEquals57);
    if (debug_on()) profile_start(kPhaseCalculate);

    if (!results) throw 1;
    // Cleared before the remaining checks, so a call that then throws does not leave the results
    // of an earlier step in the caller's array.
    results->clear();
    if (!data || !data->initialized) throw 1;
    const CcontactResultMappingData& d = *data;
    results->resize(d.ngroup);
    if (!nodes || nodes->size < d.ngroup || !points || points->size < d.ncontact) throw 1;

    // One map per group, shared by all pairs that touch the group. When both sides of a pair lie
    // on the same group, distribute_pair receives the same map twice.
    std::vector<GroupMap> maps(static_cast<size_t>(d.ngroup));
    for (int32_t k = 0; k < d.ncontact; ++k) {
        const Ccontact& c = d.contacts[k];
        const double* ci = (*nodes)[c.iseq_geogroup];
        const double* cj = (*nodes)[c.jseq_geogroup];
        // Null coordinates are accepted only for a group without display triangles.
        if ((!ci && d.faces_geo[c.iseq_geogroup].size > 0) ||
            (!cj && d.faces_geo[c.jseq_geogroup].size > 0))
            throw 1;
        distribute_pair(d, c, ci, cj, (*points)[k], type, dir,
                        maps[static_cast<size_t>(c.iseq_geogroup)],
                        maps[static_cast<size_t>(c.jseq_geogroup)]);
    }

    for (int32_t g = 0; g < d.ngroup; ++g) {
        const GroupMap& map = maps[static_cast<size_t>(g)];
        zq::vector<CResult>& row = (*results)[g];
        // A row holds only the nodes present in the group's map, not every node of the group, so
        // results must be read by the node stored in them and not by position.
        row.resize(static_cast<int64_t>(map.size()));
        int64_t k = 0;
        for (const auto& [node, entry] : map) row[k++] = CResult{node, entry.second};
    }

    if (debug_on()) {
        profile_stop(kPhaseCalculate);
        // The table is written after each calculate. Profiling is reset only in initialize, so the
        // figures cover that initialize and all calculations since.
        profile_write_table();
    }
}
