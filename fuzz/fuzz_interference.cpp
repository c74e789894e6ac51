// libFuzzer target for InterferenceManager::GetInterference over arbitrary
// surface meshes: cell sizes (including zero, negative, NaN, infinite and
// denormal ones), surface counts, face vertex counts of any sign, vertex
// arrays shorter or longer than their faces, boxes that miss their vertices,
// and coordinates that are huge or not finite.
//
// Input layout: byte cell selector (a table entry, or a raw double after it),
// byte surface count (255: null list), then per surface: byte face count,
// one signed byte per face count, byte vertex count, one coded byte per
// coordinate, byte box flag (0: the vertices' box, else six coded values).
// A coded byte is (b - 128) / 16, except 0 NaN, 1 infinity, 2 1e300,
// 3 -1e300, 4 a raw double from the next 8 bytes.
//
// Checks: a bad cell or list throws the integer 2 and leaves the result
// empty; otherwise there are n(n-1)/2 records in pair order, each clearance
// lies in [0, cell], every penetration distance is negative, the counts match
// the arrays, and a second run over the same result gives the same numbers.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "zqpostslv/interference.h"
#include "fuzz_support.h"

namespace {

struct Reader : zqfuzz::ByteReader {
    uint8_t byte() { return u8(); }
    double raw() { return f64(); }
    double coded() {
        const uint8_t b = byte();
        switch (b) {
            case 0: return std::numeric_limits<double>::quiet_NaN();
            case 1: return std::numeric_limits<double>::infinity();
            case 2: return 1e300;
            case 3: return -1e300;
            case 4: return raw();
            default: return (b - 128) / 16.0;
        }
    }
};

void require(bool ok) {
    if (!ok) std::abort();
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    static const double kCells[] = {0.5, 0.1, 1.0, 2.0, 1e-9, 1e-300, 5e-324, 1e300, 0.0, -1.0,
                                    std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity()};
    constexpr size_t kNumCells = sizeof kCells / sizeof kCells[0];
    const uint8_t sel = in.byte();
    const double cell = sel < kNumCells ? kCells[sel] : in.raw();
    const uint8_t count_byte = in.byte();
    const bool null_list = count_byte == 255;
    const int64_t n = count_byte % 5;

    zq::vector<zqpost::Cbdsurf_info> surfaces(n);
    for (int64_t s = 0; s < n; ++s) {
        zqpost::Cbdsurf_info& surf = surfaces[s];
        surf.id = static_cast<int32_t>(s);
        const int nf = in.byte() % 16;
        surf.face_vertex_counts.resize(nf);
        for (int k = 0; k < nf; ++k) surf.face_vertex_counts[k] = static_cast<int8_t>(in.byte());
        const int nv = in.byte() % 64;
        surf.vertices.resize(3 * nv);
        for (int k = 0; k < 3 * nv; ++k) surf.vertices[k] = in.coded();
        if (in.byte() == 0) {
            for (int c = 0; c < 3; ++c) {
                surf.box_min[c] = nv > 0 ? surf.vertices[c] : 0.0;
                surf.box_max[c] = surf.box_min[c];
            }
            for (int k = 0; k < 3 * nv; ++k) {
                surf.box_min[k % 3] = std::fmin(surf.box_min[k % 3], surf.vertices[k]);
                surf.box_max[k % 3] = std::fmax(surf.box_max[k % 3], surf.vertices[k]);
            }
        } else {
            for (double& v : surf.box_min) v = in.coded();
            for (double& v : surf.box_max) v = in.coded();
        }
    }

    InterferenceManager m;
    zqpost::Cinterference_res res;
    const bool bad = null_list || !(std::isfinite(cell) && cell > 0.0);
    try {
        m.GetInterference(cell, null_list ? nullptr : &surfaces, res);
        require(!bad);
    } catch (int code) {
        require(bad && code == 2 && res.pairs.size == 0);
        return 0;
    }

    require(res.pairs.size == n * (n - 1) / 2);
    int64_t k = 0;
    for (int32_t i = 0; i + 1 < n; ++i) {
        for (int32_t j = i + 1; j < n; ++j, ++k) {
            const zqpost::Cinterference_pair& p = res.pairs[k];
            require(p.index == k && p.i == i && p.j == j);
            require(p.clearance >= 0.0 && p.clearance <= cell);
            require(p.npoints == p.points.size);
            for (const zqpost::Cinterference_point& pt : p.points) require(pt.distance < 0.0);
        }
    }

    // The same call over the same result: overwritten in place, same numbers.
    std::vector<double> first;
    for (const zqpost::Cinterference_pair& p : res.pairs) {
        first.push_back(p.clearance);
        for (const zqpost::Cinterference_point& pt : p.points) first.push_back(pt.distance);
    }
    m.GetInterference(cell, &surfaces, res);
    size_t at = 0;
    for (const zqpost::Cinterference_pair& p : res.pairs) {
        require(at < first.size() && same_bits(first[at++], p.clearance));
        for (const zqpost::Cinterference_point& pt : p.points)
            require(at < first.size() && same_bits(first[at++], pt.distance));
    }
    require(at == first.size());
    m.FreeLibrary(res);
    require(res.pairs.size == 0 && res.pairs.data == nullptr);
    return 0;
}
