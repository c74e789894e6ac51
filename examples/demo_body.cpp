// The demo sections' body: building the mesh, the lookups of the mesh
// interface, and the contour passes and XY plots over it.
#include "demo_body.h"

// Nodes get one-based identifiers and zero-based rows, and each starts with an empty element list.
// What the constructor and add() collect stays hidden from the interface until finish() sets its
// pointers and counts, so the order is constructor, add() for each element, finish(), and only
// then the queries or a DemoContour.
DemoMesh::DemoMesh(int32_t nodes) : of_node(nodes) {
    for (int32_t n = 0; n < nodes; ++n) {
        ids_.push_back(n + 1);
        rows_.push_back(n);
    }
}

int32_t DemoMesh::add(zq::APIElementType type, std::initializer_list<int32_t> nodes, int32_t prop) {
    const int32_t e = static_cast<int32_t>(types_.size());
    eids_.push_back(e + 1);
    types_.push_back(type);
    props_.push_back(prop);
    // Taken before the nodes are appended, so it is the offset of this element's first entry in
    // conn_: after one two-node element the next starts at 2.
    starts_.push_back(static_cast<int32_t>(conn_.size()));
    for (int32_t v : nodes) {
        conn_.push_back(v);
        // The reverse list that the averaging over a node's elements needs. The index is
        // unchecked, so v must lie below the node count given to the constructor.
        of_node[v].push_back(e);
    }
    return e;
}

// The interface gets raw pointers into the vectors. A later add() may reallocate them, so finish()
// has to run again after it.
void DemoMesh::finish() {
    nnode = static_cast<int32_t>(ids_.size());
    id_node = ids_.data();
    idx_node = rows_.data();
    nelem = static_cast<int32_t>(types_.size());
    id_elem = eids_.data();
    type_elem = types_.data();
    prop_elem = props_.data();
    start_elem = starts_.data();
    node_elem = conn_.data();
    nnode_elem = static_cast<int32_t>(conn_.size());
}

zq::NodeElementLists DemoMesh::node_elements() const {
    zq::NodeElementLists lists(nnode);
    for (int32_t n = 0; n < nnode; ++n) GetElementsFromNode(n, lists[n]);
    return lists;
}

std::vector<double> DemoMesh::plot_rows(const std::vector<int>& elements,
                                        const std::vector<double>& per_node) const {
    std::vector<double> rows;
    for (int e : elements) {
        // No end is stored: an element ends where the next one starts, and the last at nnode_elem.
        // With starts 0, 2, 4 and 6 entries, element 2 covers entries 4 and 5.
        const int32_t end = e + 1 < nelem ? starts_[e + 1] : nnode_elem;
        for (int32_t i = starts_[e]; i < end; ++i)
            rows.insert(rows.end(), &per_node[3 * conn_[i]], &per_node[3 * conn_[i] + 3]);
    }
    return rows;
}

int32_t DemoMesh::GetNumElementsFromNode(int32_t n) const {
    return static_cast<int32_t>(of_node[n].size());
}

void DemoMesh::GetElementsFromNode(int32_t n, zq::vector<int32_t>& out) const {
    out.resize(static_cast<int64_t>(of_node[n].size()));
    for (size_t i = 0; i < of_node[n].size(); ++i) out[static_cast<int64_t>(i)] = of_node[n][i];
}

// The mesh must be finished first, since the node lists and buffers are sized from its counts.
// Only the address of the property is kept, so it must outlive the contour.
DemoContour::DemoContour(DemoMesh& m, zq::Cfeprop& property, double E, double nu)
    : mesh(m), materials(1), props(1), lists(m.node_elements()) {
    materials[0].young = E;
    // Isotropic shear modulus: E = 210000 and nu = 0.3 give about 80769.
    materials[0].shear = E / (2 * (1 + nu));
    materials[0].poisson = nu;
    materials[0].category = 1000;
    materials[0].subtype = zq::kSubtypeIsotropic;
    mats.materials = &materials;
    property.index = 0;
    property.seq_material = 0;
    props[0] = &property;
    // Needs the property and material tables filled above, and yields the length of info.
    element_init_info_size_common(&mesh, &props, &mats, size);
    info.assign(size > 0 ? size : 0, 0.0);
    offsets.assign(mesh.nelem, 0);
    records.assign(mesh.nelem, celement_stnsts{});
    // Two layers per row: 2 x 12 floats of strain, 2 x 6 of stress.
    ns.assign(24 * mesh.nnode, 0.0f);
    nt.assign(12 * mesh.nnode, 0.0f);
    es.assign(24 * mesh.nelem, 0.0f);
    et.assign(12 * mesh.nelem, 0.0f);
}

// Run this before step(), which passes on the same info and offsets.
void DemoContour::initial(const std::vector<double>& X, const std::vector<double>& euler) {
    std::vector<double> x0 = X, e0 = euler;  // the passes take non-const arrays
    fbody_strain_stress_initial_new(&mesh, nullptr, nullptr, nullptr, x0.data(), e0.data(), body,
                                    &props, &mats, nullptr, info.data(), 1, nullptr,
                                    offsets.data(), nullptr, 0, 0);
}

void DemoContour::step(const std::vector<double>& x, const std::vector<double>& euler) {
    std::vector<double> xc = x, ec = euler;
    fbody_strain_stress_nstep_new(&mesh, xc.data(), ec.data(), body, nullptr, nullptr, nullptr,
                                  &props, &mats, ns.data(), nt.data(), es.data(), et.data(),
                                  info.data(), 0, &lists, offsets.data(), records.data(), 0, 0);
}

void DemoContour::plot(int32_t entity, int32_t id, int32_t layer, const std::vector<int>& elements,
                       const std::vector<double>& x, const std::vector<double>& X,
                       const std::vector<double>& euler, double strain12[12], double stress6[6]) {
    // All row arrays must list the same elements in the same order; the initial rotations are
    // taken as zero.
    std::vector<double> rc = mesh.plot_rows(elements, x), ri = mesh.plot_rows(elements, X),
                        ec = mesh.plot_rows(elements, euler), ei(rc.size(), 0.0);
    plot_strain_stress_nstep_common(&mesh, rc.data(), ec.data(), nullptr, ri.data(), ei.data(),
                                    body, &props, &mats, 0, entity, layer, id, strain12, stress6);
}
