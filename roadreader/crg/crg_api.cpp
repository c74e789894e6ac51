// This file implements the operations of the OpenCRG layer: the process-wide
// tables of data sets and contact points, loading, modifiers, ranges and the
// evaluation on a contact point.
//
// Data sets sit in a map under a lock. Contact points sit in chunks of slots
// that never move once allocated, so that an evaluation finds its point
// without a lock (two loads): workers evaluating their own points do not
// contend, while creation and deletion on another thread take the lock.
#include "crg/crg_api.h"

#include <atomic>
#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "crg/crg_loader.h"
#include "crg/crg_message.h"
#include "crg/crg_modifiers.h"

namespace KX::Road::Crg {

namespace {

// Keeps loaded CRG roads and evaluates positions on them through integer identifiers. Loading
// stores a Surface with its pending modifiers, and applying them builds a new Surface that takes
// the old one's place. Creating a contact point copies the shared pointer, so later changes to the
// data set do not reach that point. Evaluations then go through the point alone and take no lock
// here. A caller loads, applies modifiers, creates points, evaluates and finally deletes the
// points; the data set may be released before them.
struct DataSet {
    std::shared_ptr<const Surface> surface;
    KeyValues pending;  // modifiers for the next apply
};

// next starts at 1 because crgLoaderReadFile returns 0 for a failure.
struct DataSets {
    std::mutex lock;
    std::map<int, DataSet> sets;
    int next = 1;
};

DataSets& Sets() {
    static DataSets* sets = new DataSets;  // outlives every static destructor
    return *sets;
}

// live tells whether the slot is in use. surface and interval are plain fields, so they are
// written before live is set, and a point must not be evaluated on two threads at once.
struct ContactPoint {
    std::shared_ptr<const Surface> surface;
    int interval = 0;  // the reference-line interval last met
    std::atomic<bool> live{false};
};

// The low 12 bits of an id select the slot and the rest the chunk: id 5000 is slot 904 of chunk 1.
constexpr int kChunkBits = 12;
constexpr int kChunkSize = 1 << kChunkBits;
constexpr int kMaxChunks = 1 << 14;  // 2^26 contact points at once

// lock covers used, free and the writes to chunks. Only the chunk pointers and the live flags are
// read without it.
struct ContactPoints {
    std::mutex lock;
    std::atomic<ContactPoint*> chunks[kMaxChunks] = {};
    int used = 0;            // slots handed out at least once
    std::vector<int> free;   // slots deleted since
};

// Allocated once and not destroyed, so points can still be evaluated and deleted while static
// destructors run.
ContactPoints& Points() {
    static ContactPoints* points = new ContactPoints;
    return *points;
}

// The two acquire loads pair with the release stores in crgContactPointCreate: a chunk seen here
// has its slots constructed, and a point seen live has its surface set. The range check comes
// first because id indexes the array.
ContactPoint* FindPoint(int id) {
    if (id < 0 || id >= kMaxChunks * kChunkSize) return nullptr;
    ContactPoint* chunk = Points().chunks[id >> kChunkBits].load(std::memory_order_acquire);
    if (chunk == nullptr) return nullptr;
    ContactPoint* cp = chunk + (id & (kChunkSize - 1));
    return cp->live.load(std::memory_order_acquire) ? cp : nullptr;
}

// The live point of an evaluation, or null after a message.
ContactPoint* EvaluationPoint(const char* function, int id, const void* out1, const void* out2) {
    ContactPoint* cp = FindPoint(id);
    if (cp == nullptr) {
        crgMsgPrint(kMsgFatal, "%s : invalid contact point id <%d>\n", function, id);
        return nullptr;
    }
    // Two pointers are checked for every caller; crgEvaluv2z, with a single output, passes it
    // twice.
    if (out1 == nullptr || out2 == nullptr) {
        crgMsgPrint(kMsgFatal, "%s : an output argument is NULL\n", function);
        return nullptr;
    }
    return cp;
}

// Runs f on the data set under the lock; 0 after a message when it is not held.
template <class F>
int WithDataSet(const char* function, int id, F f) {
    // The mutex is not recursive, so f must not call anything that takes it again. The reference f
    // receives is valid only during the call, which is why callers copy the shared pointer out.
    DataSets& s = Sets();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto it = s.sets.find(id);
    if (it == s.sets.end()) {
        crgMsgPrint(kMsgFatal, "%s : invalid data set id <%d>\n", function, id);
        return 0;
    }
    return f(it->second);
}

bool ReadWholeFile(const char* path, std::string* bytes) {
    std::error_code ec;
    // Opening a directory as a stream can succeed on Linux and fail only on reading, so it is
    // refused beforehand.
    if (std::filesystem::is_directory(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // The size only serves to reserve memory; if it cannot be had, the loop still reads to the
    // end.
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec) bytes->reserve(static_cast<size_t>(size));
    // A short last block makes read fail but leaves its bytes in gcount: 70000 bytes arrive as
    // 65536 and then 4464, and the next round gets 0 and stops.
    char block[1 << 16];
    while (in.read(block, sizeof block) || in.gcount() > 0) bytes->append(block, static_cast<size_t>(in.gcount()));
    // Reaching the end sets eof and fail, so only bad marks a real read error.
    return !in.bad();
}

}  // namespace

int crgLoaderReadFile(const char* path) {
    if (path == nullptr) {
        crgMsgPrint(kMsgFatal, "crgLoaderReadFile : the file name is NULL\n");
        return 0;
    }
    LoadedRoad road;
    // Reading and parsing run before the lock is taken, so a large file does not hold up other
    // data sets. Exceptions become a message and 0 here, the specific types ahead of
    // std::exception, which would otherwise catch them.
    try {
        std::string bytes;
        if (!ReadWholeFile(path, &bytes)) {
            crgMsgPrint(kMsgFatal, "crgLoaderReadFile : %s : the file cannot be read\n", path);
            return 0;
        }
        road = LoadRoad(bytes, path);
    } catch (const LoadError& e) {
        crgMsgPrint(kMsgFatal, "crgLoaderReadFile : %s : %s\n", path, e.what());
        return 0;
    } catch (const std::bad_alloc&) {
        crgMsgPrint(kMsgFatal, "crgLoaderReadFile : %s : not enough memory for the road\n", path);
        return 0;
    } catch (const std::exception& e) {
        crgMsgPrint(kMsgFatal, "crgLoaderReadFile : %s : %s\n", path, e.what());
        return 0;
    }
    DataSets& s = Sets();
    std::lock_guard<std::mutex> guard(s.lock);
    // Stops before next++ could overflow; the last id given out is INT_MAX - 1. A file that fails
    // to load uses up no id.
    if (s.next == INT_MAX) {
        crgMsgPrint(kMsgFatal, "crgLoaderReadFile : %s : no data set identifier is left\n", path);
        return 0;
    }
    const int id = s.next++;
    s.sets[id] = DataSet{std::move(road.surface), std::move(road.modifiers)};
    return id;
}

// Only records the value; the surface stays as it is until crgDataSetModifiersApply. A value the
// file gave for the same modifier is overwritten.
int crgDataSetModifierSetInt(int dataSetId, int modifierId, int value) {
    return WithDataSet("crgDataSetModifierSetInt", dataSetId, [&](DataSet& d) {
        if (modifierId != kCrgModGridNaNMode) {
            crgMsgPrint(kMsgFatal, "crgDataSetModifierSetInt : unknown modifier <%d>\n", modifierId);
            return 0;
        }
        // modifierId is the API's number, whereas the rule table and the pending values are both
        // indexed by kGridNaNMode.
        const KeyRule& rule = ModifierKeys()[kGridNaNMode];
        if (value < rule.min || value > rule.max) {
            crgMsgPrint(kMsgFatal, "crgDataSetModifierSetInt : value <%d> is out of range for %s\n", value,
                        rule.name);
            return 0;
        }
        d.pending[kGridNaNMode] = value;
        return 1;
    });
}

// Works in three steps: copy the surface pointer and modifiers under the lock, build the new
// surface without it, then store the result under the lock. If building fails, the data set keeps
// its surface and its pending modifiers.
int crgDataSetModifiersApply(int dataSetId) {
    std::shared_ptr<const Surface> surface;
    KeyValues pending;
    if (!WithDataSet("crgDataSetModifiersApply", dataSetId, [&](DataSet& d) {
            surface = d.surface;
            pending = d.pending;
            return 1;
        }))
        return 0;
    bool any = false;
    for (const auto& m : pending) any = any || m.has_value();
    // With nothing pending, the surface is neither copied nor replaced.
    if (!any) return 1;
    std::shared_ptr<const Surface> applied;
    try {
        applied = std::make_shared<const Surface>(ApplyModifiers(*surface, pending));
    } catch (const std::exception& e) {
        crgMsgPrint(kMsgFatal, "crgDataSetModifiersApply : data set <%d> : %s\n", dataSetId, e.what());
        return 0;
    }
    // Outside the lock while it ran: the data set may be gone since.
    return WithDataSet("crgDataSetModifiersApply", dataSetId, [&](DataSet& d) {
        // Only the pointer changes, so existing contact points keep the surface they hold.
        d.surface = std::move(applied);
        for (auto& m : d.pending) m.reset();
        return 1;
    });
}

// A null output gives 0 without a message, unlike an unknown id. The values are those of the
// current surface, so modifiers count only once applied.
int crgDataSetGetURange(int dataSetId, double* uMin, double* uMax) {
    return WithDataSet("crgDataSetGetURange", dataSetId, [&](DataSet& d) {
        if (uMin == nullptr || uMax == nullptr) return 0;
        *uMin = d.surface->Data().uStart;
        *uMax = d.surface->UEnd();
        return 1;
    });
}

int crgDataSetGetVRange(int dataSetId, double* vMin, double* vMax) {
    return WithDataSet("crgDataSetGetVRange", dataSetId, [&](DataSet& d) {
        if (vMin == nullptr || vMax == nullptr) return 0;
        *vMin = d.surface->Data().v.front();
        *vMax = d.surface->Data().v.back();
        return 1;
    });
}

int crgDataSetGetIncrements(int dataSetId, double* uIncrement, double* vIncrement) {
    return WithDataSet("crgDataSetGetIncrements", dataSetId, [&](DataSet& d) {
        if (uIncrement == nullptr || vIncrement == nullptr) return 0;
        *uIncrement = d.surface->Data().uIncrement;
        *vIncrement = d.surface->Data().vIncrement;
        return 1;
    });
}

int crgDataSetRelease(int dataSetId) {
    std::shared_ptr<const Surface> last;  // freed after the lock
    DataSets& s = Sets();
    // Declared after last and so destroyed before it: the mutex is free again by the time a large
    // surface may be deallocated.
    std::lock_guard<std::mutex> guard(s.lock);
    const auto it = s.sets.find(dataSetId);
    if (it == s.sets.end()) return 0;
    last = std::move(it->second.surface);
    s.sets.erase(it);
    return 1;
}

// The lock on the data sets is released before the one on the points is taken, so the two are not
// held together.
int crgContactPointCreate(int dataSetId) {
    std::shared_ptr<const Surface> surface;
    if (!WithDataSet("crgContactPointCreate", dataSetId, [&](DataSet& d) {
            surface = d.surface;
            return 1;
        }))
        return -1;
    ContactPoints& p = Points();
    std::lock_guard<std::mutex> guard(p.lock);
    int id;
    // The most recently deleted slot is reused first, so unlike data set ids, a contact point id
    // can return for a different point.
    if (!p.free.empty()) {
        id = p.free.back();
        p.free.pop_back();
    } else {
        if (p.used == kMaxChunks * kChunkSize) {
            crgMsgPrint(kMsgFatal, "crgContactPointCreate : too many contact points (%d)\n", p.used);
            return -1;
        }
        id = p.used;
        std::atomic<ContactPoint*>& chunk = p.chunks[id >> kChunkBits];
        // Needed when id is the first slot of a chunk, such as 4096. A relaxed load is enough,
        // since chunk pointers are written only under this lock.
        if (chunk.load(std::memory_order_relaxed) == nullptr) {
            ContactPoint* fresh = new (std::nothrow) ContactPoint[kChunkSize];
            if (fresh == nullptr) {
                crgMsgPrint(kMsgFatal, "crgContactPointCreate : not enough memory\n");
                return -1;
            }
            chunk.store(fresh, std::memory_order_release);
        }
        // Counted only once the chunk exists, so after a failed allocation the next creation tries
        // the same id again.
        ++p.used;
    }
    ContactPoint* cp = p.chunks[id >> kChunkBits].load(std::memory_order_relaxed) + (id & (kChunkSize - 1));
    cp->surface = std::move(surface);
    cp->interval = 0;
    // Set last, so that a thread finding the point live also sees its surface and interval.
    cp->live.store(true, std::memory_order_release);
    return id;
}

int crgContactPointDelete(int contactPointId) {
    std::shared_ptr<const Surface> last;
    ContactPoints& p = Points();
    std::lock_guard<std::mutex> guard(p.lock);
    // Looked up under the lock, so of two deletions of one id only the first succeeds. Evaluations
    // on the point must have ended, because its surface is taken away below.
    ContactPoint* cp = FindPoint(contactPointId);
    if (cp == nullptr) {
        crgMsgPrint(kMsgFatal, "crgContactPointDelete : invalid contact point id <%d>\n", contactPointId);
        return 0;
    }
    cp->live.store(false, std::memory_order_release);
    last = std::move(cp->surface);
    p.free.push_back(contactPointId);
    return 1;
}

// The point's interval goes along with the coordinates, so the result of one call can leave state
// for the next on the same point.
int crgEvaluv2xy(int contactPointId, double u, double v, double* x, double* y) {
    ContactPoint* cp = EvaluationPoint("crgEvaluv2xy", contactPointId, x, y);
    if (cp == nullptr) return 0;
    cp->surface->UVToXY(cp->interval, u, v, x, y);
    return 1;
}

int crgEvalxy2uv(int contactPointId, double x, double y, double* u, double* v) {
    ContactPoint* cp = EvaluationPoint("crgEvalxy2uv", contactPointId, u, v);
    if (cp == nullptr) return 0;
    // A 0 here can also mean that the position is not on the road, which prints no message in this
    // function.
    return cp->surface->XYToUV(cp->interval, x, y, u, v) ? 1 : 0;
}

// Does not use the point's interval. A NaN elevation still returns 1, so callers have to test the
// value itself, for example with crgIsNan.
int crgEvaluv2z(int contactPointId, double u, double v, double* z) {
    ContactPoint* cp = EvaluationPoint("crgEvaluv2z", contactPointId, z, z);
    if (cp == nullptr) return 0;
    *z = cp->surface->UVToZ(u, v);
    return 1;
}

}  // namespace KX::Road::Crg
