// The test body: mesh lookups, building nodes, materials, properties and
// elements, and the two contour passes over caller-owned buffers.
#include "body_fixture.h"

#include <array>
#include <cstring>
#include <vector>

namespace zqtest {

// Builds small meshes in std::vectors and runs the two contour passes over them. Nodes, materials,
// properties and elements are appended to a Body; finish then derives the lookup lists and hands
// raw pointers to the interface fields, so it has to follow the last append. A Contour sizes its
// buffers from the finished body, and its initial and step passes share info and offsets, in that
// order. The block and plate builders append but leave finish to the caller.
int32_t TestPart::GetNodeFromID(int32_t ID) const {
    for (size_t i = 0; i < ids_node.size(); ++i)
        if (ids_node[i] == ID) return static_cast<int32_t>(i);
    return -1;
}

int32_t TestPart::GetElementFromID(int32_t ID) const {
    for (size_t i = 0; i < ids_elem.size(); ++i)
        if (ids_elem[i] == ID) return static_cast<int32_t>(i);
    return -1;
}

int32_t TestPart::GetNumElementsFromNode(int32_t IdxNode) const {
    return static_cast<int32_t>(elements_of_node[IdxNode].size());
}

// Takes a node row, not an ID, with no range check. The resize replaces what out held before, and
// the element rows come out ascending because finish visits the elements in order.
void TestPart::GetElementsFromNode(int32_t IdxNode, zq::vector<int32_t>& out) const {
    const auto& l = elements_of_node[IdxNode];
    out.resize(static_cast<int64_t>(l.size()));
    for (size_t i = 0; i < l.size(); ++i) out[static_cast<int64_t>(i)] = l[i];
}

// The fields are raw pointers into the vectors, so a later push_back can leave them dangling and
// the counts stale until this runs again. nnode_elem is the total connectivity length: two Hex8
// give 16.
void TestPart::publish() {
    nnode = static_cast<int32_t>(ids_node.size());
    id_node = ids_node.data();
    idx_node = rows_node.data();
    nelem = static_cast<int32_t>(types.size());
    id_elem = ids_elem.data();
    type_elem = types.data();
    prop_elem = props_elem.data();
    start_elem = starts.data();
    node_elem = conn.data();
    nnode_elem = static_cast<int32_t>(conn.size());
}

int32_t Body::add_node(double x, double y, double z) {
    const int32_t n = static_cast<int32_t>(part.ids_node.size());
    // IDs start at 100 and rows at 0, so the two differ for every node: row 4 has ID 104.
    part.ids_node.push_back(100 + n);
    part.rows_node.push_back(n);
    X.insert(X.end(), {x, y, z});
    EI.insert(EI.end(), {0.0, 0.0, 0.0});
    return n;
}

int32_t Body::add_material(double E, double G, double nu) {
    zq::Cmaterial m{};
    m.young = E;
    m.shear = G;
    m.poisson = nu;
    m.category = 1000;
    m.subtype = zq::kSubtypeIsotropic;
    return push_material(m);
}

int32_t Body::add_orthotropic(const double E[3], const double G[3], const double nu[3]) {
    zq::Cmaterial m{};
    m.category = 1000;
    m.subtype = zq::kSubtypeOrthotropic;
    for (int i = 0; i < 3; ++i) {
        m.young_ortho[i] = E[i];
        m.shear_ortho[i] = G[i];
        m.poisson_ortho[i] = nu[i];
    }
    return push_material(m);
}

zq::Cpsolid* Body::solid_property(int32_t material, const double orientation[9]) {
    // The property index is also its position in owned_props, which is what makes the lookup and
    // the cast below valid. The returned pointer stays good as owned_props grows, because the
    // vector moves the unique_ptr and not the object, which the Body keeps owning.
    const int32_t i = add_property<zq::Cpsolid>(material);
    auto* p = static_cast<zq::Cpsolid*>(owned_props[i].get());
    const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The size comes from id because orientation is a pointer here, whose sizeof would not be the
    // nine doubles.
    std::memcpy(p->orientation, orientation ? orientation : id, sizeof id);
    return p;
}

int32_t Body::add_element(zq::APIElementType type, std::vector<int32_t> nodes, int32_t prop) {
    const int32_t e = static_cast<int32_t>(part.types.size());
    part.ids_elem.push_back(1000 + e);
    part.types.push_back(type);
    part.props_elem.push_back(prop);
    // Must be recorded before the nodes are appended, since the start is the connectivity length
    // so far: after one Hex8 the second element starts at 8.
    part.starts.push_back(static_cast<int32_t>(part.conn.size()));
    part.conn.insert(part.conn.end(), nodes.begin(), nodes.end());
    return e;
}

void Body::finish() {
    // Assigning fresh empty lists lets finish run again after more appends without listing
    // elements twice.
    part.elements_of_node.assign(part.ids_node.size(), {});
    for (size_t e = 0; e < part.types.size(); ++e) {
        // There is no closing entry in starts, so the last element ends at the end of conn.
        const int32_t end = e + 1 < part.types.size() ? part.starts[e + 1]
                                                      : static_cast<int32_t>(part.conn.size());
        for (int32_t i = part.starts[e]; i < end; ++i)
            part.elements_of_node[part.conn[i]].push_back(static_cast<int>(e));
    }
    part.publish();
    // The vector receives plain pointers in owned_props order, so an element's property number
    // indexes it directly. Ownership stays with owned_props.
    props.resize(static_cast<int64_t>(owned_props.size()));
    for (size_t i = 0; i < owned_props.size(); ++i)
        props[static_cast<int64_t>(i)] = owned_props[i].get();
    // Points into this Body, so the Body must stay where it is once finished; moving it would
    // leave the table pointing at the old object.
    mats.materials = &materials;
    node_elements.resize(part.nnode);
    for (int32_t n = 0; n < part.nnode; ++n) {
        const auto& l = part.elements_of_node[n];
        node_elements[n].resize(static_cast<int64_t>(l.size()));
        for (size_t i = 0; i < l.size(); ++i) node_elements[n][static_cast<int64_t>(i)] = l[i];
    }
}

// Grows the array by copying it into one that is an entry longer and moving that back. The size
// read at the end is the new one, so the first material gets index 0.
int32_t Body::push_material(const zq::Cmaterial& m) {
    zq::vector<zq::Cmaterial> grown(materials.size + 1);
    for (int64_t i = 0; i < materials.size; ++i) grown[i] = materials[i];
    grown[materials.size] = m;
    materials = std::move(grown);
    return static_cast<int32_t>(materials.size - 1);
}

// Needs a finished body: nelem, nnode and the tables read here are set by finish.
Contour::Contour(Body& b, int32_t mode) : body(b), avg_mode(mode) {
    int32_t size = 0;
    element_init_info_size_common(&b.part, &b.props, &b.mats, size);
    info.assign(size > 0 ? size : 0, 0.0);
    offsets.assign(b.part.nelem, 0);
    records.assign(b.part.nelem, celement_stnsts{});
    int64_t rows = b.part.nnode;
    // Two Hex8 sharing a face have 12 nodes but 16 connectivity entries, so mode 0 gets 12 rows
    // and the other modes 16. Each row holds 24 strain and 12 stress floats.
    if (mode != 0) rows = static_cast<int64_t>(b.part.conn.size());
    node_strain.assign(24 * rows, 0.0f);
    node_stress.assign(12 * rows, 0.0f);
    elem_strain.assign(24 * b.part.nelem, 0.0f);
    elem_stress.assign(12 * b.part.nelem, 0.0f);
}

// Supplies the initial positions and angles with null for the current ones, and passes the info
// and offsets that step hands over again. Run it before the first step.
void Contour::initial() {
    fbody_strain_stress_initial_new(&body.part, nullptr, nullptr, nullptr, body.X.data(),
                                    body.EI.data(), body.AfI, &body.props, &body.mats, nullptr,
                                    info.data(), 1, nullptr, offsets.data(), nullptr, avg_mode, 0);
}

void Contour::step(std::vector<double>& x, std::vector<double>& e) {
    // The body frame stays at identity, so any rigid motion has to be contained in x and e
    // themselves.
    double afc[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    fbody_strain_stress_nstep_new(&body.part, x.data(), e.data(), afc, nullptr, nullptr, nullptr,
                                  &body.props, &body.mats, node_strain.data(), node_stress.data(),
                                  elem_strain.data(), elem_stress.data(), info.data(), 0,
                                  &body.node_elements, offsets.data(), records.data(), avg_mode, 0);
}

// The result holds positions, not displacements: with F[0][0] = 1.01, the other diagonal entries 1
// and t zero, the point (1, 0, 0) becomes (1.01, 0, 0).
std::vector<double> affine(const std::vector<double>& X, const double F[3][3], const double t[3]) {
    std::vector<double> x(X.size());
    for (size_t k = 0; k < X.size() / 3; ++k)
        for (int i = 0; i < 3; ++i)
            x[3 * k + i] =
                F[i][0] * X[3 * k] + F[i][1] * X[3 * k + 1] + F[i][2] * X[3 * k + 2] + t[i];
    return x;
}

void add_block(Body& b, int nx, int ny, int nz, bool tets) {
    // x runs fastest, then y, then z, matching the add_node loops below: for nx = 2, ny = 1, id(1,
    // 1, 1) is 1 + 3 * (1 + 2) = 10. The formula counts from row 0, so the Body must have no nodes
    // yet.
    auto id = [&](int i, int j, int k) { return i + (nx + 1) * (j + (ny + 1) * k); };
    for (int k = 0; k <= nz; ++k)
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i <= nx; ++i) b.add_node(i, j, k);
    // The shear modulus is E / (2 (1 + nu)), which for nu = 0.3 is E / 2.6, so the three constants
    // agree.
    const int32_t p = b.solid_property(b.add_material(210000.0, 210000.0 / 2.6, 0.3))->index;
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const int32_t h[8] = {id(i, j, k),         id(i + 1, j, k),
                                      id(i + 1, j + 1, k), id(i, j + 1, k),
                                      id(i, j, k + 1),     id(i + 1, j, k + 1),
                                      id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)};
                if (!tets) {
                    b.add_element(zq::Hex8, std::vector<int32_t>(h, h + 8), p);
                    continue;
                }
                // Six tets around the diagonal 0-6, positively oriented.
                const int32_t ring[6] = {1, 2, 3, 7, 4, 5};
                // The ring walks the six other corners along cell edges, and each neighbouring
                // pair forms a tet with 0 and 6; the modulo closes it with 5 and 1. The first tet
                // is 0, 1, 2, 6, with volume 1/6. Opposite cell faces are cut along parallel
                // diagonals, so neighbouring cells match.
                for (int t = 0; t < 6; ++t)
                    b.add_element(zq::Tet4, {h[0], h[ring[t]], h[ring[(t + 1) % 6]], h[6]}, p);
            }
}

void add_quadratic_block(Body& b, int nx, int ny, int nz, bool tets) {
    // Nodes on the lattice of half cells, created when an element first uses them.
    const int64_t mx = 2 * nx + 1, my = 2 * ny + 1, mz = 2 * nz + 1;
    // An entry of -1 means no node yet. Face and cell centres stay so for Hex20: one cell has 27
    // lattice points but gets 20 nodes.
    std::vector<int32_t> lattice(static_cast<size_t>(mx * my * mz), -1);
    using Point = std::array<int, 3>;  // lattice coordinates (half cells)
    auto node = [&](const Point& p) {
        // A reference, so the new row is stored in the lattice and the next element asking for
        // this point gets the same node. Rows come from add_node, so the Body may already hold
        // nodes.
        int32_t& id = lattice[static_cast<size_t>(p[0] + mx * (p[1] + my * p[2]))];
        if (id < 0) id = b.add_node(0.5 * p[0], 0.5 * p[1], 0.5 * p[2]);
        return id;
    };
    auto mid = [&](const Point& p, const Point& q) {
        // Corners have even lattice coordinates, so the halving is exact: (0, 0, 0) and (2, 2, 2)
        // give (1, 1, 1), placed at 0.5 in each direction.
        return node({(p[0] + q[0]) / 2, (p[1] + q[1]) / 2, (p[2] + q[2]) / 2});
    };
    const int32_t prop = b.solid_property(b.add_material(210000.0, 210000.0 / 2.6, 0.3))->index;
    // Hex20 host order: corners, bottom edges, top edges, vertical edges.
    const int hex_edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                  {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    const int tet_edges[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const int x0 = 2 * i, y0 = 2 * j, z0 = 2 * k, x1 = x0 + 2, y1 = y0 + 2, z1 = z0 + 2;
                const Point c[8] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                                    {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
                if (!tets) {
                    std::vector<int32_t> h;
                    // Corners go in before mid-side nodes, which fixes both the connectivity order
                    // and the numbering of new nodes.
                    for (const Point& p : c) h.push_back(node(p));
                    for (const auto& e : hex_edges) h.push_back(mid(c[e[0]], c[e[1]]));
                    b.add_element(zq::Hex20, h, prop);
                    continue;
                }
                // Six tets around the diagonal 0-6, as add_block.
                const int ring[6] = {1, 2, 3, 7, 4, 5};
                for (int t = 0; t < 6; ++t) {
                    const Point q[4] = {c[0], c[ring[t]], c[ring[(t + 1) % 6]], c[6]};
                    std::vector<int32_t> h;
                    for (const Point& p : q) h.push_back(node(p));
                    for (const auto& e : tet_edges) h.push_back(mid(q[e[0]], q[e[1]]));
                    b.add_element(zq::Tet10, h, prop);
                }
            }
}

void add_plate(Body& b, int nx, int ny, double thickness) {
    // Counts from row 0, so like add_block this needs a Body without nodes.
    auto id = [&](int i, int j) { return i + (nx + 1) * j; };
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) b.add_node(i, j, 0);
    const int32_t p = b.add_property<zq::Cpshell>(b.add_material(210000.0, 210000.0 / 2.6, 0.3));
    static_cast<zq::Cpshell*>(b.owned_props[p].get())->thickness = thickness;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            b.add_element(zq::Quad4, {id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)}, p);
}

}  // namespace zqtest
