// What every contour section of the demo sets up, as a host would: a mesh over
// std::vectors (node n has identifier n + 1 and input row n; element e has
// identifier e + 1), a one-material table, and the caller-owned buffers of a
// contour (averaging mode 0, one output row per node) with its two passes.
#pragma once

#include <cstdint>
#include <vector>

#include "zqpostslv/strain_stress.h"

namespace demo {

class Mesh : public zq::IPartBase_new {
public:
    std::vector<int32_t> ids, rows, eids, props, starts, conn;
    std::vector<zq::APIElementType> types;
    std::vector<std::vector<int>> of_node;

    explicit Mesh(int nodes) : of_node(nodes) {
        for (int n = 0; n < nodes; ++n) {
            ids.push_back(n + 1);
            rows.push_back(n);
        }
    }
    // Element of the given type and nodes (host order), property 0.
    void add_element(zq::APIElementType type, const std::vector<int32_t>& nodes) {
        const int e = static_cast<int>(types.size());
        eids.push_back(e + 1);
        types.push_back(type);
        props.push_back(0);
        starts.push_back(static_cast<int32_t>(conn.size()));
        for (int32_t v : nodes) {
            conn.push_back(v);
            of_node[v].push_back(e);
        }
    }
    // Points the interface at the vectors; after the last element.
    void publish() {
        nnode = static_cast<int32_t>(ids.size());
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
    // The rows of the given elements in visiting order, as the XY-plot function
    // reads them: one row of per_node (3 doubles per node) per element node, in
    // the host's order (the kernels' order for every family but Hex20 and Wedge15).
    std::vector<double> rows_of(const std::vector<int>& elements,
                                const std::vector<double>& per_node) const {
        std::vector<double> rows;
        for (int e : elements) {
            const size_t end = e + 1 < static_cast<int>(starts.size()) ? starts[e + 1] : conn.size();
            for (size_t i = starts[e]; i < end; ++i)
                rows.insert(rows.end(), &per_node[3 * conn[i]], &per_node[3 * conn[i] + 3]);
        }
        return rows;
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

// One isotropic linear material, the table the stress recovery reads.
struct Material {
    zq::vector<zq::Cmaterial> list{1};
    CMaterialInfo table;
    Material(double E, double G, double nu) {
        list[0].young = E;
        list[0].shear = G;
        list[0].poisson = nu;
        list[0].category = 1000;
        list[0].subtype = zq::kSubtypeIsotropic;
        table.materials = &list;
    }
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;
};

// The buffers of one contour of a published mesh with one property.
struct Contour {
    Mesh& mesh;
    zq::PropertyVector props{1};
    CMaterialInfo* mats;
    double body[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    zq::NodeElementLists lists;
    int32_t size = 0;
    std::vector<double> info;
    std::vector<int32_t> offsets;
    std::vector<celement_stnsts> records;
    std::vector<float> ns, nt, es, et;  // node strain, node stress, element strain, element stress

    Contour(Mesh& m, zq::Cfeprop* property, Material& material)
        : mesh(m), mats(&material.table), lists(m.nnode), offsets(m.nelem, 0),
          records(m.nelem), ns(24 * m.nnode), nt(12 * m.nnode), es(24 * m.nelem),
          et(12 * m.nelem) {
        props[0] = property;
        for (int n = 0; n < m.nnode; ++n) m.GetElementsFromNode(n, lists[n]);
        element_init_info_size_common(&mesh, &props, mats, size);
        info.assign(size, 0.0);
    }
    void initial(std::vector<double>& X, std::vector<double>& euler) {
        fbody_strain_stress_initial_new(&mesh, nullptr, nullptr, nullptr, X.data(), euler.data(),
                                        body, &props, mats, nullptr, info.data(), 1, nullptr,
                                        offsets.data(), nullptr, 0, 0);
    }
    void step(std::vector<double>& x, std::vector<double>& euler) {
        fbody_strain_stress_nstep_new(&mesh, x.data(), euler.data(), body, nullptr, nullptr,
                                      nullptr, &props, mats, ns.data(), nt.data(), es.data(),
                                      et.data(), info.data(), 0, &lists, offsets.data(),
                                      records.data(), 0, 0);
    }
};

}  // namespace demo
