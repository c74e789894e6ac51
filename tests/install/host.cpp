// A host program against the installed libraries: its own mesh, solid
// property and material for one stretched Hex8 contour step (the library
// casts the host's property, so the types must be the same on both sides),
// KXUtil's text conversion and exception, and the road reader's flat
// functions (a grid's connectivity, a file it does not read). Exits 0 when
// every value is as computed by hand.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "KXRoadReader/KXRoadReader.h"
#include "KXUtil/KXException.h"
#include "KXUtil/KXString.h"
#include "zqpostslv/strain_stress.h"

namespace {

class HostMesh : public zq::IPartBase_new {
public:
    std::vector<int32_t> ids{1, 2, 3, 4, 5, 6, 7, 8}, rows{0, 1, 2, 3, 4, 5, 6, 7};
    std::vector<int32_t> eids{1}, props{0}, starts{0}, conn{0, 1, 2, 3, 4, 5, 6, 7};
    std::vector<zq::APIElementType> types{zq::Hex8};
    HostMesh() {
        nnode = 8;
        id_node = ids.data();
        idx_node = rows.data();
        nelem = 1;
        id_elem = eids.data();
        type_elem = types.data();
        prop_elem = props.data();
        start_elem = starts.data();
        node_elem = conn.data();
        nnode_elem = 8;
    }
    int32_t GetNodeFromID(int32_t ID) const override { return ID - 1; }
    int32_t GetElementFromID(int32_t ID) const override { return ID - 1; }
    int32_t GetNumElementsFromNode(int32_t) const override { return 1; }
    void GetElementsFromNode(int32_t, zq::vector<int32_t>& out) const override {
        out.resize(1);
        out[0] = 0;
    }
};

int failures = 0;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "host: %s\n", what);
        ++failures;
    }
}

}  // namespace

int main() {
    HostMesh mesh;
    zq::Cpsolid solid;
    solid.orientation[0] = solid.orientation[4] = solid.orientation[8] = 1.0;
    zq::PropertyVector props(1);
    props[0] = &solid;
    zq::vector<zq::Cmaterial> materials(1);
    const double E = 200000.0, nu = 0.25;
    materials[0].young = E;
    materials[0].shear = E / (2 * (1 + nu));
    materials[0].poisson = nu;
    materials[0].subtype = zq::kSubtypeIsotropic;
    CMaterialInfo mats;
    mats.materials = &materials;

    const double X[24] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};
    const double eps = 1e-3;  // stretch along x
    std::vector<double> x(X, X + 24), angles(24, 0.0), angles0(24, 0.0);
    for (int k = 0; k < 8; ++k) x[3 * k] *= 1 + eps;
    double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    int32_t size = 0;
    element_init_info_size_common(&mesh, &props, &mats, size);
    check(size == 216, "information block of one Hex8");
    std::vector<double> info(size > 0 ? size : 1);
    std::vector<int32_t> offsets(1, 0);
    std::vector<celement_stnsts> records(1, celement_stnsts{});
    zq::NodeElementLists lists(8);
    for (int n = 0; n < 8; ++n) {
        lists[n].resize(1);
        lists[n][0] = 0;
    }
    std::vector<float> node_strain(8 * 24), node_stress(8 * 12), elem_strain(24), elem_stress(12);
    std::vector<double> X0(X, X + 24);
    fbody_strain_stress_initial_new(&mesh, nullptr, nullptr, nullptr, X0.data(), angles0.data(), I,
                                    &props, &mats, nullptr, info.data(), 1, nullptr,
                                    offsets.data(), nullptr, 0, 0);
    fbody_strain_stress_nstep_new(&mesh, x.data(), angles.data(), I, nullptr, nullptr, nullptr,
                                  &props, &mats, node_strain.data(), node_stress.data(),
                                  elem_strain.data(), elem_stress.data(), info.data(), 0, &lists,
                                  offsets.data(), records.data(), 0, 0);
    // Uniaxial strain: sxx = E (1 - nu) / ((1 + nu)(1 - 2 nu)) eps, syy = szz = nu / (1 - nu) sxx.
    const double sxx = E * (1 - nu) / ((1 + nu) * (1 - 2 * nu)) * eps;
    check(records[0].nnode == 8, "the library cast the host's property and ran the kernel");
    check(std::fabs(elem_strain[0] - eps) < 1e-9, "element strain exx");
    check(std::fabs(elem_stress[0] - sxx) < 1e-3, "element stress sxx");
    check(std::fabs(node_stress[12 * 5 + 1] - nu / (1 - nu) * sxx) < 1e-3, "node stress syy");

    check(KX::ConvertStringToWString("K\xc3\xa4se", KX::GetUTF8Locale()) == L"K\u00e4se",
          "UTF-8 text widened by the library");
    try {
        throw KX::Exception::MakeException(L"host.cpp", 7, L"host %d", 7);
    } catch (const KX::Exception& e) {
        check(std::string(e.what()).find("host 7") != std::string::npos, "exception text");
    }
    // Two triangles per cell of a 3 x 2 grid: (i,j) (i,j+1) (i+1,j), (i+1,j+1) (i+1,j) (i,j+1).
    int tria[12];
    size_t connSize = 12;
    const int expected[12] = {0, 1, 2, 3, 2, 1, 2, 3, 4, 5, 4, 3};
    check(kxRoadGetTriaConnectivity(3, 2, tria, &connSize, false) == 0 && connSize == 12 &&
              std::equal(tria, tria + 12, expected),
          "road grid connectivity");
    kxRoadInitialize(nullptr, 0, false);  // no messages on the host's standard error
    KX::IBase* road = nullptr;
    check(kxRoadOpen("no_such_road.txt", 1.0, &road, nullptr) == 9 && road == nullptr,
          "road file of an unsupported kind");
    std::printf("host program: %s\n", failures == 0 ? "all values as expected" : "FAILED");
    return failures == 0 ? 0 : 1;
}
