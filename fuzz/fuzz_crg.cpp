// libFuzzer target of the CRG loader and reader: the input is written as a
// .crg file, loaded by the OpenCRG layer and opened through kxRoadOpen.
// Checked beyond "no crash": the two agree (a file the layer cannot load
// opens with code 2, one that opens has loaded), an opened road has ordered
// finite ranges and positive increments, every road coordinate found again
// from a plan position maps back to that position, and a small grid and mesh
// give only the codes the reader documents, with node numbers inside the
// grid.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "KXRoadReader/KXRoadReader.h"
#include "crg/crg_api.h"
#include "fuzz_support.h"

namespace {

using namespace KX::Road::Crg;

int DropMessage(int, char*) { return 0; }

#define Check(ok) ZQ_FUZZ_CHECK(ok, #ok)

// Plan positions of road coordinates inside and beyond the road, and back.
void Evaluate(int id) {
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0, du = 0, dv = 0;
    Check(crgDataSetGetURange(id, &u0, &u1) == 1 && crgDataSetGetVRange(id, &v0, &v1) == 1 &&
          crgDataSetGetIncrements(id, &du, &dv) == 1);
    Check(std::isfinite(u0) && std::isfinite(u1) && u0 < u1);
    Check(std::isfinite(v0) && std::isfinite(v1) && v0 < v1);
    Check(du > 0 && dv > 0);
    const int cp = crgContactPointCreate(id);
    Check(cp >= 0);
    const double size = std::fabs(u0) + std::fabs(u1) + std::fabs(v0) + std::fabs(v1);
    for (int a = -1; a <= 5; ++a)
        for (int b = -1; b <= 5; ++b) {
            const double u = u0 + (u1 - u0) * a / 4.0, v = v0 + (v1 - v0) * b / 4.0;
            double x, y, z, uc, vc, xc, yc;
            Check(crgEvaluv2xy(cp, u, v, &x, &y) == 1);
            Check(crgEvaluv2z(cp, u, v, &z) == 1);
            if (!std::isfinite(x) || !std::isfinite(y)) continue;
            if (crgEvalxy2uv(cp, x, y, &uc, &vc) != 1) continue;
            Check(crgEvaluv2xy(cp, uc, vc, &xc, &yc) == 1);
            const double tolerance = 1e-6 * (1 + std::fabs(x) + std::fabs(y) + size);
            if (std::isfinite(tolerance)) Check(std::fabs(xc - x) <= tolerance && std::fabs(yc - y) <= tolerance);
        }
    Check(crgContactPointDelete(cp) == 1);
}

void Grid(KX::IBase* road, const KX::Road::RoadInfo& info) {
    // At most 5 x 5 points over the whole road.
    const double target = std::fmax(info.uMax - info.uMin, info.vMax - info.vMin) / 4;
    std::vector<double> xyz(3 * 25), dz(25);
    size_t nU = 0, nV = 0;
    const int code = kxRoadGetRoadUVPoints(road, 25, xyz.data(), dz.data(), &nU, &nV, target, NAN, NAN);
    Check(code == 0 || code == 11);
    Check(nU >= 2 && nU <= 5 && nV >= 2 && nV <= 5);
    if (info.defaultPointCount > 4096) return;
    const size_t n = info.defaultPointCount;
    xyz.assign(3 * n, 0.0);
    std::vector<int> quads(5 * info.defaultTriaCount / 2, -1);
    const int mesh = kxRoadGetRoadMesh(road, n, xyz.data(), nullptr, quads.size(), quads.data(), 0.0, true, true);
    Check(mesh == 0 || mesh == 11);
    if (mesh != 0) return;
    for (size_t q = 0; q < quads.size(); q += 5) {
        Check(quads[q] == 4);
        for (size_t k = 1; k < 5; ++k) Check(quads[q + k] >= 0 && static_cast<size_t>(quads[q + k]) < n);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = zqfuzz::ScratchDir::Get().Path("road.crg");
    static const bool initialised = (kxRoadInitialize(&DropMessage, 5, false), true);
    (void)initialised;
    zqfuzz::WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));

    const int id = crgLoaderReadFile(path.c_str());
    if (id > 0) {
        Evaluate(id);
        crgDataSetModifierSetInt(id, kCrgModGridNaNMode, 2);
        if (crgDataSetModifiersApply(id) == 1) Evaluate(id);
        Check(crgDataSetRelease(id) == 1);
    }
    KX::IBase* road = nullptr;
    KX::Road::RoadInfo info;
    const int code = kxRoadOpen(path.c_str(), 1.0, &road, &info);
    Check(code == 0 || code == 2 || code == 6);
    Check(id > 0 || code == 2);
    Check(code != 0 || id > 0);
    if (code != 0) return 0;
    Check(info.meshType == 0 && info.uMin < info.uMax && info.vMin < info.vMax);
    Grid(road, info);
    kxRoadClose(road);
    return 0;
}
