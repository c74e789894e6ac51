// A stand-in for the COSIN road library, built into an installation folder
// of its own (<folder>/lib/linux64/libcri.so) for the tests. It exports the
// library's 11 entry points (a variant built with CRI_STANDIN_WITHOUT_<name>
// defined leaves that one out) and evaluates roads described by
// a small text file of its own, one directive per line (lengths in the
// file's units, angles in degrees):
//
//   range u0 u1 v0 v1        road size [0..3]
//   intervals nu nv          road size [6], [7]; without it size [4..7] are
//                            not written
//   course x0 y0 heading s   the reference line: (x0, y0) + u (cos, sin)(heading),
//                            direction s (cos, sin)(heading)
//   surface a b c            height z = a + b x + c y
//   offset k                 height offset dz = k x
//   nan_z_beyond x           z is NaN where x > this
//   nan_dz_beyond x          dz is NaN where x > this
//   message level text       sent through criInit's callback while loading
//
// A file that cannot be read, or has no range line, gives load status 1; an
// evaluation of a road that is not loaded, or with an output flag the caller
// did not clear, aborts.
// Hooks for the tests (criStandin...) report what the library was given.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#define CRI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr size_t kInitBlockSize = 864;

struct Road {
    double range[4] = {0, 0, 0, 0};
    bool hasIntervals = false;
    double intervals[2] = {0, 0};
    double x0 = 0, y0 = 0, heading = 0, directionScale = 1;
    double a = 0, b = 0, c = 0, k = 0;
    double nanZBeyond = INFINITY, nanDzBeyond = INFINITY;
};

using MessageFn = void (*)(int, const char*);

struct State {
    std::mutex lock;
    std::map<int, Road> roads;
    std::vector<int> loadedIds;
    unsigned char initBlock[kInitBlockSize] = {};
    int initCalls = 0;
    MessageFn callback = nullptr;
};

State& Get() {
    static State state;
    return state;
}

bool Find(int id, Road* road) {
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    const auto it = s.roads.find(id);
    if (it == s.roads.end()) return false;
    *road = it->second;
    return true;
}

}  // namespace

CRI_EXPORT int criInit(const unsigned char* block) {
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    std::memcpy(s.initBlock, block, kInitBlockSize);
    std::memcpy(&s.callback, block + 8, sizeof s.callback);
    ++s.initCalls;
    return 0;
}

CRI_EXPORT void criLoadRoadData(int roadId, int* status, const char* path) {
    State& s = Get();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.loadedIds.push_back(roadId);
    }
    *status = 1;
    std::ifstream in(path);
    if (!in) return;
    Road road;
    bool hasRange = false;
    std::vector<std::pair<int, std::string>> messages;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "range") {
            hasRange = static_cast<bool>(words >> road.range[0] >> road.range[1] >> road.range[2] >> road.range[3]);
        } else if (key == "intervals") {
            road.hasIntervals = static_cast<bool>(words >> road.intervals[0] >> road.intervals[1]);
        } else if (key == "course") {
            words >> road.x0 >> road.y0 >> road.heading >> road.directionScale;
        } else if (key == "surface") {
            words >> road.a >> road.b >> road.c;
        } else if (key == "offset") {
            words >> road.k;
        } else if (key == "nan_z_beyond") {
            words >> road.nanZBeyond;
        } else if (key == "nan_dz_beyond") {
            words >> road.nanDzBeyond;
        } else if (key == "message") {
            int level = 0;
            words >> level;
            std::string text;
            std::getline(words >> std::ws, text);
            messages.emplace_back(level, text);
        }
    }
    if (!hasRange) return;
    MessageFn callback;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.roads[roadId] = road;
        callback = s.callback;
    }
    for (const auto& m : messages)
        if (callback) callback(m.first, m.second.c_str());
    *status = 0;
}

#ifndef CRI_STANDIN_WITHOUT_criGetRoadSize
CRI_EXPORT void criGetRoadSize(int roadId, double* size) {
    Road r;
    if (!Find(roadId, &r)) return;
    for (int k = 0; k < 4; ++k) size[k] = r.range[k];
    if (r.hasIntervals) {
        size[4] = 111.0;  // values the reader ignores
        size[5] = 222.0;
        size[6] = r.intervals[0];
        size[7] = r.intervals[1];
    }
}
#endif

CRI_EXPORT void criEvaluateRoadCourse(int roadId, double u, double* x0, double* y0, double* out3,
                                      double* dx, double* dy, double* out6, double* out7, int* out8) {
    Road r;
    if (!Find(roadId, &r) || *out8 != 0) std::abort();
    const double h = r.heading * kPi / 180.0;
    *x0 = r.x0 + u * std::cos(h);
    *y0 = r.y0 + u * std::sin(h);
    *dx = r.directionScale * std::cos(h);
    *dy = r.directionScale * std::sin(h);
    *out3 = *out6 = *out7 = -7.0;
    *out8 = 5;
}

CRI_EXPORT void criEvaluateRoadHeight(int roadId, double zero, double x, double y, double* z,
                                      double* out2, double* out3, double* dz, double* out5,
                                      int* out6) {
    Road r;
    if (!Find(roadId, &r) || zero != 0.0 || *out6 != 0) std::abort();
    *z = x > r.nanZBeyond ? NAN : r.a + r.b * x + r.c * y;
    *dz = x > r.nanDzBeyond ? NAN : r.k * x;
    *out2 = *out3 = *out5 = -9.0;
    *out6 = 3;
}

#ifndef CRI_STANDIN_WITHOUT_criClose
CRI_EXPORT void criClose() {}
#endif
#ifndef CRI_STANDIN_WITHOUT_criGenerateRGR
CRI_EXPORT void criGenerateRGR() {}
#endif
#ifndef CRI_STANDIN_WITHOUT_criGetInstallationInfo
CRI_EXPORT void criGetInstallationInfo() {}
#endif
#ifndef CRI_STANDIN_WITHOUT_criGetRoadProperties
CRI_EXPORT void criGetRoadProperties() {}
#endif
#ifndef CRI_STANDIN_WITHOUT_criSetTireSide
CRI_EXPORT void criSetTireSide() {}
#endif
#ifndef CRI_STANDIN_WITHOUT_criUpdateRoadData
CRI_EXPORT void criUpdateRoadData() {}
#endif

// Test hooks.
CRI_EXPORT int criStandinInitCalls(unsigned char* block) {
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    std::memcpy(block, s.initBlock, kInitBlockSize);
    return s.initCalls;
}

CRI_EXPORT int criStandinLoadedIds(int* ids, int capacity) {
    State& s = Get();
    std::lock_guard<std::mutex> guard(s.lock);
    const int n = static_cast<int>(s.loadedIds.size());
    for (int k = 0; k < n && k < capacity; ++k) ids[k] = s.loadedIds[k];
    return n;
}
