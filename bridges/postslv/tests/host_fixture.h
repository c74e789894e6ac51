// Fixtures of the shim's tests: a host mesh as the managed side hands it over
// (its snapshot arrays and live lookups over std::vectors, with call counts),
// the material and property records of a linear isotropic solid, and the
// status helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "native/zqb_postslv.h"

namespace bridge_test {

inline std::u16string Text(const ZqbStatus& s) { return s.text ? std::u16string(s.text, s.length) : u""; }

// The code of a call, its status text kept in *text and released.
template <class F>
int32_t Call(F f, std::u16string* text = nullptr) {
    ZqbStatus st{};
    const int32_t code = f(&st);
    if (text) *text = Text(st);
    zqb_postslv_status_free(&st);
    return code;
}

inline std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A host mesh: node rows 0 .. n-1 with identifiers 100 + row, elements with
// identifiers 500 + position; the lookups answer from the same tables.
struct HostMesh {
    std::vector<int32_t> node_ids;
    std::vector<int32_t> element_ids, host_types, props;
    std::vector<uint32_t> starts, node_counts, connectivity;
    std::vector<std::vector<uint32_t>> elements_of_node;
    uint32_t element_nodes = 0;
    int lookups = 0, releases = 0;
    bool fail_lookups = false;

    void add_nodes(int n) {
        for (int i = 0; i < n; ++i) node_ids.push_back(100 + static_cast<int32_t>(node_ids.size()));
        elements_of_node.resize(node_ids.size());
    }
    void add_element(int32_t host_type, std::vector<uint32_t> rows, int32_t prop = 0) {
        const uint32_t e = static_cast<uint32_t>(element_ids.size());
        element_ids.push_back(500 + static_cast<int32_t>(e));
        host_types.push_back(host_type);
        props.push_back(prop);
        starts.push_back(element_nodes);
        node_counts.push_back(static_cast<uint32_t>(rows.size()));
        for (uint32_t r : rows) {
            connectivity.push_back(r);
            if (r < elements_of_node.size()) elements_of_node[r].push_back(e);
        }
        element_nodes += static_cast<uint32_t>(rows.size());
    }

    static HostMesh& of(void* c) { return *static_cast<HostMesh*>(c); }
    ZqbPartCallbacks callbacks() {
        ZqbPartCallbacks cb{};
        cb.context = this;
        cb.node_from_id = [](void* c, int32_t id, int32_t* out) {
            HostMesh& m = of(c);
            ++m.lookups;
            *out = static_cast<int32_t>(static_cast<uint32_t>(id - 100));  // unsigned on the host side
            return m.fail_lookups ? 1 : 0;
        };
        cb.element_from_id = [](void* c, int32_t id, int32_t* out) {
            HostMesh& m = of(c);
            ++m.lookups;
            *out = id - 500;
            return m.fail_lookups ? 1 : 0;
        };
        cb.elements_count = [](void* c, int32_t node, int32_t* out) {
            HostMesh& m = of(c);
            ++m.lookups;
            *out = static_cast<int32_t>(m.elements_of_node.at(static_cast<size_t>(node)).size());
            return m.fail_lookups ? 1 : 0;
        };
        cb.elements_fill = [](void* c, int32_t node, int32_t* out, int32_t capacity) {
            HostMesh& m = of(c);
            ++m.lookups;
            const auto& list = m.elements_of_node.at(static_cast<size_t>(node));
            for (int32_t k = 0; k < capacity && k < static_cast<int32_t>(list.size()); ++k)
                out[k] = static_cast<int32_t>(list[static_cast<size_t>(k)]);
            return m.fail_lookups ? 1 : 0;
        };
        cb.release = [](void* c) { ++of(c).releases; };
        return cb;
    }

    // zqb_postslv_part_create over this mesh; *part null on failure.
    int32_t create(const zq::PropertyVector* properties, zq::IPartBase_new** part, std::u16string* text = nullptr) {
        const ZqbPartCallbacks cb = callbacks();
        return Call(
            [&](ZqbStatus* st) {
                return zqb_postslv_part_create(
                    st, static_cast<uint32_t>(node_ids.size()), static_cast<uint32_t>(element_ids.size()),
                    element_nodes, node_ids.data(), element_ids.data(), host_types.data(), props.data(),
                    starts.data(), static_cast<int64_t>(starts.size()), node_counts.data(), connectivity.data(),
                    static_cast<int64_t>(connectivity.size()), properties, &cb, part);
            },
            text);
    }
};

// Host ElementType values used by the tests.
inline constexpr int32_t kHostHex8 = 14;
inline constexpr int32_t kHostTet4 = 8;

// Two unit cubes side by side along x: nodes (i, j, k) for i = 0..2, j, k = 0..1
// at row i + 3 j + 6 k; element 0 spans x 0..1, element 1 x 1..2.
struct TwoCubes {
    HostMesh mesh;
    std::vector<double> X;  // positions, 3 per row
    TwoCubes() {
        mesh.add_nodes(12);
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 3; ++i) X.insert(X.end(), {double(i), double(j), double(k)});
        for (uint32_t i = 0; i < 2; ++i) {
            auto r = [&](uint32_t a, uint32_t j, uint32_t k) { return a + 3 * j + 6 * k; };
            // Hex8 node order: bottom face counter-clockwise, then the top face.
            mesh.add_element(kHostHex8, {r(i, 0, 0), r(i + 1, 0, 0), r(i + 1, 1, 0), r(i, 1, 0), r(i, 0, 1),
                                         r(i + 1, 0, 1), r(i + 1, 1, 1), r(i, 1, 1)});
        }
    }
};

// A linear isotropic material record (E 200, nu 0.25, G 80) at index.
inline ZqbMaterial iso_record(int32_t index, double E = 200.0, double nu = 0.25) {
    ZqbMaterial r{};
    r.material_class = ZQB_MATERIAL_LINEAR_ISO;
    r.index = index;
    r.young = E;
    r.poisson = nu;
    r.shear = E / (2 * (1 + nu));
    return r;
}

inline ZqbProperty solid_record(int32_t material) {
    ZqbProperty p{};
    p.kind = ZQB_PROPERTY_SOLID;
    p.material_sequence = material;
    p.orientation[0] = p.orientation[4] = p.orientation[8] = 1.0;
    return p;
}

// The material table and property array of one solid property over the given
// materials; released with the fixture.
struct Tables {
    CMaterialInfo* materials = nullptr;
    zq::PropertyVector* properties = nullptr;
    explicit Tables(std::vector<ZqbMaterial> mats = {iso_record(0)},
                    std::vector<ZqbProperty> props = {solid_record(0)}) {
        const char16_t names[] = u"p";
        EXPECT_EQ(zqb_postslv_materials_create(nullptr, mats.data(), static_cast<int32_t>(mats.size()), nullptr, 0,
                                               &materials),
                  ZQB_OK);
        EXPECT_EQ(zqb_postslv_properties_create(nullptr, props.data(), static_cast<int32_t>(props.size()), names, 2,
                                                static_cast<int32_t>(mats.size()), &properties),
                  ZQB_OK);
    }
    ~Tables() {
        zqb_postslv_properties_destroy(properties);
        zqb_postslv_materials_destroy(materials);
    }
};

}  // namespace bridge_test
