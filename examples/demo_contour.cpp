// Demo section: strain and stress contour of a steel block of Hex8 elements
// (8 x 2 x 2 elements, 400 x 100 x 100 mm) under a uniaxial stretch, the same
// stretch after a rigid rotation, and pure bending; prints the nodal von Mises
// range against the hand values and one node's values from the contour and
// from the XY-plot function.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "zqpostslv/strain_stress.h"

namespace {

constexpr int NX = 8, NY = 2, NZ = 2;
constexpr double LX = 400, LY = 100, LZ = 100;  // mm
constexpr double E = 210000, NU = 0.3;           // MPa

int node_id(int i, int j, int k) { return i + (NX + 1) * (j + (NY + 1) * k); }

class BlockMesh : public zq::IPartBase_new {
public:
    std::vector<int32_t> ids, rows, eids, props, starts, conn;
    std::vector<zq::APIElementType> types;
    std::vector<std::vector<int>> of_node;

    BlockMesh() {
        const int nn = (NX + 1) * (NY + 1) * (NZ + 1);
        for (int n = 0; n < nn; ++n) {
            ids.push_back(n + 1);
            rows.push_back(n);
        }
        of_node.resize(nn);
        for (int k = 0; k < NZ; ++k)
            for (int j = 0; j < NY; ++j)
                for (int i = 0; i < NX; ++i) {
                    const int e = static_cast<int>(types.size());
                    const int h[8] = {node_id(i, j, k),         node_id(i + 1, j, k),
                                      node_id(i + 1, j + 1, k), node_id(i, j + 1, k),
                                      node_id(i, j, k + 1),     node_id(i + 1, j, k + 1),
                                      node_id(i + 1, j + 1, k + 1), node_id(i, j + 1, k + 1)};
                    eids.push_back(e + 1);
                    types.push_back(zq::Hex8);
                    props.push_back(0);
                    starts.push_back(static_cast<int32_t>(conn.size()));
                    for (int v : h) {
                        conn.push_back(v);
                        of_node[v].push_back(e);
                    }
                }
        nnode = nn;
        id_node = ids.data();
        idx_node = rows.data();
        nelem = static_cast<int32_t>(types.size());
        id_elem = eids.data();
        type_elem = types.data();
        prop_elem = props.data();
        start_elem = starts.data();
        node_elem = conn.data();
        nnode_elem = static_cast<int32_t>(conn.size());
    }
    int32_t GetNodeFromID(int32_t ID) const override { return ID - 1; }
    int32_t GetElementFromID(int32_t ID) const override { return ID - 1; }
    int32_t GetNumElementsFromNode(int32_t n) const override {
        return static_cast<int32_t>(of_node[n].size());
    }
    void GetElementsFromNode(int32_t n, zq::vector<int32_t>& out) const override {
        out.resize(static_cast<int64_t>(of_node[n].size()));
        for (size_t i = 0; i < of_node[n].size(); ++i) out[static_cast<int64_t>(i)] = of_node[n][i];
    }
};

double von_mises(const float* s) {
    const double a = s[0] - s[1], b = s[1] - s[2], c = s[2] - s[0];
    return std::sqrt(0.5 * (a * a + b * b + c * c) + 3 * (s[3] * s[3] + s[4] * s[4] + s[5] * s[5]));
}

}  // namespace

void demo_contour(const char*) {
    std::printf("\n== Contour: steel block of %d Hex8 elements, E = %.0f MPa, nu = %.1f ==\n",
                NX * NY * NZ, E, NU);
    BlockMesh mesh;
    std::vector<double> X;
    for (int k = 0; k <= NZ; ++k)
        for (int j = 0; j <= NY; ++j)
            for (int i = 0; i <= NX; ++i) X.insert(X.end(), {LX * i / NX, LY * j / NY, LZ * k / NZ});
    std::vector<double> euler(X.size(), 0.0);
    double body[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    zq::vector<zq::Cmaterial> materials(1);
    materials[0].young = E;
    materials[0].shear = E / (2 * (1 + NU));
    materials[0].poisson = NU;
    materials[0].category = 1000;
    materials[0].subtype = zq::kSubtypeIsotropic;
    CMaterialInfo mats;
    mats.materials = &materials;
    zq::Cpsolid solid;
    zq::PropertyVector props(1);
    props[0] = &solid;
    zq::NodeElementLists lists(mesh.nnode);
    for (int n = 0; n < mesh.nnode; ++n) mesh.GetElementsFromNode(n, lists[n]);

    int32_t size = 0;
    element_init_info_size_common(&mesh, &props, &mats, size);
    std::vector<double> info(size);
    std::vector<int32_t> offsets(mesh.nelem, 0);
    std::vector<celement_stnsts> records(mesh.nelem);
    std::vector<float> ns(24 * mesh.nnode), nt(12 * mesh.nnode), es(24 * mesh.nelem),
        et(12 * mesh.nelem);
    fbody_strain_stress_initial_new(&mesh, nullptr, nullptr, nullptr, X.data(), euler.data(), body,
                                    &props, &mats, nullptr, info.data(), 1, nullptr,
                                    offsets.data(), nullptr, 0, 0);

    const double eps = 1e-3, kappa = 2e-5;  // stretch; curvature in 1/mm
    const double c = std::cos(0.5), s = std::sin(0.5);
    struct Step { const char* name; double vm_lo, vm_hi; } steps[] = {
        {"uniaxial stretch 0.1%", E * eps, E * eps},
        {"same, rotated 28.6 deg and moved", E * eps, E * eps},
        {"pure bending (2 elements deep)", 0.0, E * kappa * LZ / 2},
    };
    const int probe = node_id(NX / 2, NY / 2, NZ);  // top centre node
    for (int st = 0; st < 3; ++st) {
        std::vector<double> x(X.size());
        for (size_t n = 0; n < X.size() / 3; ++n) {
            const double* p = &X[3 * n];
            double u[3];
            if (st < 2) {  // free lateral contraction: a uniaxial stress state
                u[0] = eps * p[0];
                u[1] = -NU * eps * (p[1] - LY / 2);
                u[2] = -NU * eps * (p[2] - LZ / 2);
            } else {       // bending about y: exx = -kappa z'
                const double zc = p[2] - LZ / 2, yc = p[1] - LY / 2;
                u[0] = -kappa * p[0] * zc;
                u[1] = NU * kappa * yc * zc;
                u[2] = kappa * p[0] * p[0] / 2 + NU * kappa * (zc * zc - yc * yc) / 2;
            }
            double q[3] = {p[0] + u[0], p[1] + u[1], p[2] + u[2]};
            if (st == 1) {  // rigid rotation about z, then a shift
                const double qx = c * q[0] - s * q[1], qy = s * q[0] + c * q[1];
                q[0] = qx + 1000;
                q[1] = qy - 50;
                q[2] += 20;
            }
            x[3 * n] = q[0];
            x[3 * n + 1] = q[1];
            x[3 * n + 2] = q[2];
        }
        fbody_strain_stress_nstep_new(&mesh, x.data(), euler.data(), body, nullptr, nullptr,
                                      nullptr, &props, &mats, ns.data(), nt.data(), es.data(),
                                      et.data(), info.data(), 0, &lists, offsets.data(),
                                      records.data(), 0, 0);
        double lo = 1e300, hi = 0;
        for (int n = 0; n < mesh.nnode; ++n) {
            const double vm = von_mises(&nt[12 * n]);
            lo = std::min(lo, vm);
            hi = std::max(hi, vm);
        }
        std::printf("step %d, %-34s von Mises %8.3f .. %8.3f MPa (hand: %.3f .. %.3f)\n", st + 1,
                    steps[st].name, lo, hi, steps[st].vm_lo, steps[st].vm_hi);
        if (st == 2) {
            const float* e = &ns[24 * probe];
            const float* t = &nt[12 * probe];
            std::printf("node %d (top centre): exx %.4e eyy %.4e ezz %.4e, sxx %.3f MPa "
                        "(hand: exx %.4e, sxx %.3f)\n",
                        probe + 1, e[0], e[1], e[2], t[0], -kappa * LZ / 2, -E * kappa * LZ / 2);
            // The same node for an XY plot: rows of its elements in visiting order.
            std::vector<double> rc, ri;
            for (int el : mesh.of_node[probe])
                for (int k = 0; k < 8; ++k) {
                    const int v = mesh.conn[8 * el + k];
                    rc.insert(rc.end(), &x[3 * v], &x[3 * v + 3]);
                    ri.insert(ri.end(), &X[3 * v], &X[3 * v + 3]);
                }
            std::vector<double> ec(rc.size(), 0.0);
            double strain12[12], stress6[6];
            plot_strain_stress_nstep_common(&mesh, rc.data(), ec.data(), nullptr, ri.data(),
                                            ec.data(), body, &props, &mats, 0, 1, 0, probe + 1,
                                            strain12, stress6);
            std::printf("node %d from the XY-plot function: exx %.4e, sxx %.3f MPa\n", probe + 1,
                        strain12[0], stress6[0]);
        }
    }
}
