// Demo section: a bundled RDF road section (a 6 m lane with a crown, placed
// on the site plan by its reference system) opened and meshed through the
// road reader's flat functions, with the reader's messages shown through a
// callback.
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "KXRoadReader/KXRoadReader.h"

namespace {

int ShowMessage(int level, char* text) {
    const size_t n = std::strlen(text);
    std::printf("  [message level %d] %s%s", level, text, (n == 0 || text[n - 1] != '\n') ? "\n" : "");
    return 0;
}

}  // namespace

void demo_road(const char* data_dir) {
    std::printf("== Road: an RDF road section meshed through the flat functions ==\n");
    kxRoadInitialize(&ShowMessage, 3, false);
    const std::string path = std::string(data_dir) + "/road/sample_road.rdf";
    KX::IBase* road = nullptr;
    KX::Road::RoadInfo info;
    const int opened = kxRoadOpen(path.c_str(), 1.0, &road, &info);
    if (opened != 0) {
        std::printf("cannot open %s (code %d)\n", path.c_str(), opened);
        return;
    }
    std::printf("%zu nodes, %zu triangles (mesh type %d: a triangle mesh)\n", info.defaultPointCount,
                info.defaultTriaCount, info.meshType);
    std::vector<double> xyz(3 * info.defaultPointCount);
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
    code = kxRoadGetRoadMesh(road, info.defaultPointCount, xyz.data(), nullptr, tria.size(), tria.data(), 0.0,
                             true, false);
    std::printf("  code %d, triangles delivered\n", code);
    std::printf("a U/V grid asked of the RDF road:\n");
    size_t nU = 0, nV = 0;
    const double all = std::numeric_limits<double>::quiet_NaN();
    code = kxRoadFindNumUV(road, 0.5, &nU, &nV, nullptr, nullptr, all, all);
    std::printf("  code %d\n", code);
    kxRoadClose(road);
}
