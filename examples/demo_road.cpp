// Demo section: a bundled RDF road section (a 6 m lane with a crown, placed
// on the site plan by its reference system) opened and meshed through the
// road reader's flat functions, then a bundled CRG road (a 12 m curve with a
// heading channel, banking and a missing elevation) evaluated as a U/V grid
// and meshed, with the reader's messages shown through a callback.
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "KXRoadReader/KXRoadReader.h"

namespace {

// Adds a newline only where the text lacks one. The test for an empty text comes first, as text[n
// - 1] would otherwise read before the start.
int ShowMessage(int level, char* text) {
    const size_t n = std::strlen(text);
    std::printf("  [message level %d] %s%s", level, text, (n == 0 || text[n - 1] != '\n') ? "\n" : "");
    return 0;
}

// Opens examples/data/road/<name>; false after saying why it could not.
bool OpenBundledRoad(const char* data_dir, const char* name, KX::IBase** road, KX::Road::RoadInfo* info) {
    const std::string path = std::string(data_dir) + "/road/" + name;
    // Zero means success. On any other code the callers return without calling kxRoadClose.
    const int opened = kxRoadOpen(path.c_str(), 1.0, road, info);
    if (opened != 0) std::printf("cannot open %s (code %d)\n", path.c_str(), opened);
    return opened == 0;
}

// Runs at the end of demo_road() and relies on the message callback registered there.
void demo_crg_road(const char* data_dir) {
    std::printf("== Road: a CRG road evaluated on a U/V grid ==\n");
    KX::IBase* road = nullptr;
    KX::Road::RoadInfo info;
    if (!OpenBundledRoad(data_dir, "sample_road.crg", &road, &info)) return;
    std::printf("U %.1f .. %.1f by %.1f, V %.1f .. %.1f by %.1f (mesh type %d: a U/V grid); default grid %zu "
                "points, %zu triangles\n",
                info.uMin, info.uMax, info.uIncrement, info.vMin, info.vMax, info.vIncrement, info.meshType,
                info.defaultPointCount, info.defaultTriaCount);
    // Every 3 m along and 1.5 m across, from u = 3 on.
    size_t nU = 0, nV = 0;
    // Room for 64 points, three coordinates and one dz value each; the same 64 is passed as the
    // limit, and the call reports the grid's real size in nU and nV.
    std::vector<double> xyz(3 * 64), dz(64);
    // NaN takes the place of an end value, as the grid is to run from u = 3 onwards.
    const double end = std::numeric_limits<double>::quiet_NaN();
    int code = kxRoadGetRoadUVPoints(road, 64, xyz.data(), dz.data(), &nU, &nV, 1.5, 3.0, end);
    std::printf("grid from u = 3 at a 1.5 m spacing: code %d, %zu x %zu points (x, y on the site plan, z):\n", code,
                nU, nV);
    // The code is tested in the loop condition, so a failed call prints no rows.
    for (size_t i = 0; code == 0 && i < nU; ++i) {
        std::printf("  row %zu", i);
        for (size_t j = 0; j < nV; ++j) {
            // Points are stored row by row with V running fastest. With nV = 5, row 2 and column 1
            // is point 11, whose x is at index 33.
            const double* p = &xyz[3 * (i * nV + j)];
            std::printf("  (%7.3f %7.3f %6.3f)", p[0], p[1], p[2]);
        }
        std::printf("\n");
    }
    std::vector<double> mesh(3 * info.defaultPointCount);
    // Two triangles make one quad, and each quad takes five integers: its node count and four
    // nodes. Eight triangles thus need 5 * 8 / 2 = 20 integers. Multiplying first keeps the
    // integer division from rounding too early.
    std::vector<int> quads(5 * info.defaultTriaCount / 2);
    // The array length is passed in integers, not in elements. The two flags at the end ask for
    // quads and for the count ahead of each one.
    code = kxRoadGetRoadMesh(road, info.defaultPointCount, mesh.data(), nullptr, quads.size(), quads.data(), 0.0,
                             true, true);
    std::printf("default mesh as quads with counts: code %d, first quad (%d: %d %d %d %d)\n", code, quads[0],
                quads[1], quads[2], quads[3], quads[4]);
    kxRoadClose(road);
}

}  // namespace

void demo_road(const char* data_dir) {
    std::printf("== Road: an RDF road section meshed through the flat functions ==\n");
    // Registered before the first road is opened, so that messages raised while opening are shown
    // too.
    kxRoadInitialize(&ShowMessage, 3, false);
    KX::IBase* road = nullptr;
    KX::Road::RoadInfo info;
    // Returning here also skips the CRG part, which is started from the last line of this
    // function.
    if (!OpenBundledRoad(data_dir, "sample_road.rdf", &road, &info)) return;
    std::printf("%zu nodes, %zu triangles (mesh type %d: a triangle mesh)\n", info.defaultPointCount,
                info.defaultTriaCount, info.meshType);
    std::vector<double> xyz(3 * info.defaultPointCount);
    // Three node numbers per triangle and no counts, matching the two false flags in the call
    // below.
    std::vector<int> tria(3 * info.defaultTriaCount);
    int code = kxRoadGetRoadMesh(road, info.defaultPointCount, xyz.data(), nullptr, tria.size(), tria.data(),
                                 0.0, false, false);
    std::printf("mesh: code %d; nodes on the site plan (offset 100, 50; turned by 30 degrees):\n", code);
    for (size_t n = 0; n < info.defaultPointCount; ++n)
        std::printf("  node %2zu  %9.4f %9.4f %7.4f\n", n, xyz[3 * n], xyz[3 * n + 1], xyz[3 * n + 2]);
    std::printf("  triangles (0-based nodes):");
    for (size_t t = 0; t < info.defaultTriaCount; ++t)
        std::printf(" (%d %d %d)", tria[3 * t], tria[3 * t + 1], tria[3 * t + 2]);
    std::printf("\n");

    std::printf("a quad mesh asked of the RDF road:\n");
    // Reuses the buffers of the first mesh, so the coordinates and triangles had to be printed
    // before this call.
    code = kxRoadGetRoadMesh(road, info.defaultPointCount, xyz.data(), nullptr, tria.size(), tria.data(), 0.0,
                             true, false);
    std::printf("  code %d, triangles delivered\n", code);
    std::printf("a U/V grid asked of the RDF road:\n");
    size_t nU = 0, nV = 0;
    const double all = std::numeric_limits<double>::quiet_NaN();
    // Only the return code is of interest here: nU and nV are not read afterwards, and null is
    // passed for the two pointers after them.
    code = kxRoadFindNumUV(road, 0.5, &nU, &nV, nullptr, nullptr, all, all);
    std::printf("  code %d\n", code);
    // The RDF road is closed before the CRG road is opened, so only one handle is open at a time.
    kxRoadClose(road);
    demo_crg_road(data_dir);
}
