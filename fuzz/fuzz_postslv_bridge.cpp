// Fuzz target of the post-solver bridge's checks of host data: the shim
// functions that take the host's arrays (material and property records, the
// mesh snapshot, node-to-element lists, contour and plot arrays, contact-point
// records and geometry groups) are called with what the input describes,
// every array allocated to exactly its stated length. A call must succeed or
// refuse; any read or write past an array is a sanitizer report.
//
// Input layout (missing bytes read as 0):
//   materials: u8 count (% 4), per record u8 class (% 13), i8 index, u8 sub
//     code (% 9: none, the seven codes, 1105), u8 terms (% 9), u8 first (% 8);
//     u8 values (% 32)
//   properties: u8 count (% 4), per record u8 kind (% 5), i8 sequence,
//     u8 name first (% 8); u8 names (% 8), u8 terminated (bit 0)
//   mesh: u8 nodes (% 12), u8 elements (% 6), per element u8 host type (% 20),
//     u8 nodes listed (% 22), u8 start shift (nonzero 1 in 8), node rows u8
//     each (% nodes + 1), i8 property (% 3 - 1); u8 total shift (% 3 - 1)
//   lookups: per node u8 list length (% 4) and entries u8 (% elements + 1)
//   contour: u8 gflag (% 3), u8 lists (bit 0), u8 RI shortage (% 2), then
//     two steps of u8 method (% 7), u8 mode (% 3), u16 output length
//   plot: u8 quantity (% 3), u8 entity (% 3), u8 id (% 24), u16 rows,
//     u8 output length (% 14)
//   contact: 41 raw doubles; u8 groups (% 3), per group u8 nodes (% 5),
//     u8 triangles (% 3), u8 connectivity length (% 10), entries u8 (% 6)
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "native/contact.h"
#include "native/zqb_postslv.h"
#include "fuzz_support.h"

namespace {

using Input = zqfuzz::ByteReader;

// The host's live lookups: identifiers 100 + node row and 500 + element position.
struct Lookups {
    std::vector<std::vector<int32_t>> lists;
    static Lookups& of(void* c) { return *static_cast<Lookups*>(c); }
    ZqbPartCallbacks callbacks() {
        ZqbPartCallbacks cb{};
        cb.context = this;
        cb.node_from_id = [](void*, int32_t id, int32_t* out) { *out = id - 100; return 0; };
        cb.element_from_id = [](void*, int32_t id, int32_t* out) { *out = id - 500; return 0; };
        cb.elements_count = [](void* c, int32_t node, int32_t* out) {
            const auto& l = of(c).lists;
            *out = node >= 0 && node < static_cast<int32_t>(l.size()) ? static_cast<int32_t>(l[node].size()) : 0;
            return 0;
        };
        cb.elements_fill = [](void* c, int32_t node, int32_t* out, int32_t capacity) {
            const auto& l = of(c).lists;
            if (node < 0 || node >= static_cast<int32_t>(l.size())) return 1;
            for (int32_t k = 0; k < capacity && k < static_cast<int32_t>(l[node].size()); ++k) out[k] = l[node][k];
            return 0;
        };
        cb.release = [](void*) {};
        return cb;
    }
};

constexpr int32_t kSubCodes[] = {0, 1101, 1102, 1103, 1104, 1201, 1202, 1301, 1105};

void run_contact(Input& in) {
    double record[41];
    for (double& v : record) v = in.f64();
    try {
        zqb::Guard(nullptr, [&] { zqb::postslv::ContactPoint(record, "p"); });
    } catch (...) {
        __builtin_trap();  // the barrier lets nothing through
    }
    const int32_t groups = in.u8() % 3;
    std::vector<std::vector<double>> nodes(static_cast<size_t>(groups));
    std::vector<std::vector<uint32_t>> conn(static_cast<size_t>(groups));
    std::vector<const double*> np;
    std::vector<const uint32_t*> cp;
    std::vector<int64_t> nn, nc;
    std::vector<int32_t> npatch;
    for (int32_t g = 0; g < groups; ++g) {
        nodes[g].assign(3u * (in.u8() % 5), 0.0);
        npatch.push_back(in.u8() % 3);
        conn[g].resize(in.u8() % 10);
        for (uint32_t& c : conn[g]) c = in.u8() % 6;
        np.push_back(nodes[g].data());
        cp.push_back(conn[g].data());
        nn.push_back(static_cast<int64_t>(nodes[g].size()));
        nc.push_back(static_cast<int64_t>(conn[g].size()));
    }
    const ZqbContactPair pair{1, 0, 0, 0};
    ZqbContact* contact = nullptr;
    ZqbStatus st{};
    // No database there: the groups are checked first, then opening fails.
    zqb_postslv_contact_init(&st, u"/nonexistent/zq_fuzz.pslv", &pair, 1, np.data(), nn.data(), cp.data(), nc.data(),
                             npatch.data(), groups, 0, &contact);
    zqb_postslv_status_free(&st);
    zqb_postslv_contact_release(contact);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    ZqbStatus st{};

    // Materials.
    std::vector<ZqbMaterial> mats(in.u8() % 4);
    for (ZqbMaterial& m : mats) {
        m = ZqbMaterial{};
        m.material_class = in.u8() % 13;
        m.index = in.i8();
        m.sub_code = kSubCodes[in.u8() % 9];
        m.sub_terms = in.u8() % 9;
        m.sub_first = in.u8() % 8;
    }
    std::vector<double> values(in.u8() % 32, 1.0);
    CMaterialInfo* materials = nullptr;
    zqb_postslv_materials_create(&st, mats.data(), static_cast<int32_t>(mats.size()), values.data(),
                                 static_cast<int64_t>(values.size()), &materials);
    zqb_postslv_status_free(&st);

    // Properties.
    std::vector<ZqbProperty> props(in.u8() % 4);
    for (ZqbProperty& p : props) {
        p = ZqbProperty{};
        p.kind = in.u8() % 5;
        p.material_sequence = in.i8();
        p.name_first = in.u8() % 8;
    }
    std::vector<char16_t> names(in.u8() % 8, u'n');
    if ((in.u8() & 1) && !names.empty()) names.back() = 0;
    zq::PropertyVector* properties = nullptr;
    zqb_postslv_properties_create(&st, props.data(), static_cast<int32_t>(props.size()), names.data(),
                                  static_cast<int64_t>(names.size()), static_cast<int32_t>(mats.size()), &properties);
    zqb_postslv_status_free(&st);

    // Mesh.
    const uint32_t nodes = in.u8() % 12;
    const uint32_t elements = in.u8() % 6;
    std::vector<int32_t> node_ids(nodes), ids(elements), types(elements), prop_index(elements);
    std::vector<uint32_t> starts(elements), counts(elements), connectivity;
    uint32_t running = 0;
    for (uint32_t i = 0; i < nodes; ++i) node_ids[i] = 100 + static_cast<int32_t>(i);
    for (uint32_t e = 0; e < elements; ++e) {
        ids[e] = 500 + static_cast<int32_t>(e);
        types[e] = in.u8() % 20;
        counts[e] = in.u8() % 22;
        const uint8_t shift = in.u8();
        starts[e] = running + (shift % 8 == 0 ? 1u : 0u);
        for (uint32_t k = 0; k < counts[e]; ++k) connectivity.push_back(in.u8() % (nodes + 1));
        prop_index[e] = in.u8() % 3 - 1;
        running += counts[e];
    }
    const uint32_t total = running + static_cast<uint32_t>(in.u8() % 3) - 1u;
    Lookups lookups;
    lookups.lists.resize(nodes);
    for (auto& l : lookups.lists) {
        l.resize(in.u8() % 4);
        for (int32_t& e : l) e = in.u8() % (elements + 1);
    }
    const ZqbPartCallbacks cb = lookups.callbacks();
    zq::IPartBase_new* part = nullptr;
    if (properties) {
        zqb_postslv_part_create(&st, nodes, elements, total, node_ids.data(), ids.data(), types.data(),
                                prop_index.data(), starts.data(), static_cast<int64_t>(starts.size()), counts.data(),
                                connectivity.data(), static_cast<int64_t>(connectivity.size()), properties, &cb,
                                &part);
        zqb_postslv_status_free(&st);
    }

    if (part && materials) {
        const int32_t gflag = in.u8() % 3;
        const bool lists = in.u8() & 1;
        std::vector<uint32_t> list_counts, entries;
        for (const auto& l : lookups.lists) {
            list_counts.push_back(static_cast<uint32_t>(l.size()));
            for (int32_t e : l) entries.push_back(static_cast<uint32_t>(e));
        }
        std::vector<double> RI(3u * nodes - (nodes ? in.u8() % 2 : 0), 0.5), EI(3u * nodes, 0.0), af(9, 0.0);
        af[0] = af[4] = af[8] = 1.0;
        zq::ContourData* contour = nullptr;
        zqb_postslv_contour_start(&st, part, properties, materials, RI.data(), static_cast<int64_t>(RI.size()),
                                  EI.data(), static_cast<int64_t>(EI.size()), af.data(), 9, gflag,
                                  lists ? list_counts.data() : nullptr, static_cast<int64_t>(list_counts.size()),
                                  entries.data(), static_cast<int64_t>(entries.size()), &contour);
        zqb_postslv_status_free(&st);
        std::vector<double> RC(3u * nodes, 0.6), EC(3u * nodes, 0.0);
        for (int s = 0; s < 2 && contour; ++s) {
            const int32_t method = in.u8() % 7;
            const int32_t mode = in.u8() % 3;
            std::vector<float> out(in.u16() % 2048);
            zqb_postslv_contour_step(&st, contour, part, properties, materials, method, RC.data(),
                                     static_cast<int64_t>(RC.size()), EC.data(), static_cast<int64_t>(EC.size()),
                                     af.data(), 9, out.data(), static_cast<int64_t>(out.size()), mode);
            zqb_postslv_status_free(&st);
        }
        zqb_postslv_contour_end(contour);

        const int32_t quantity = in.u8() % 3;
        const int32_t entity = in.u8() % 3;
        const uint8_t id = in.u8() % 24;
        const size_t rows = in.u16() % 128;
        std::vector<double> pRC(3 * rows, 0.6), pEC(3 * rows, 0.0), pRI(3 * rows, 0.5), pEI(3 * rows, 0.0);
        std::vector<double> out(in.u8() % 14);
        zqb_postslv_plot(&st, part, properties, materials, quantity, entity, pRC.data(),
                         static_cast<int64_t>(pRC.size()), pEC.data(), static_cast<int64_t>(pEC.size()), af.data(), 9,
                         pRI.data(), static_cast<int64_t>(pRI.size()), pEI.data(), static_cast<int64_t>(pEI.size()),
                         af.data(), 9, 0, (entity == 0 ? 500 : 100) + id, out.data(),
                         static_cast<int64_t>(out.size()));
        zqb_postslv_status_free(&st);
    }
    zqb_postslv_part_destroy(part);
    zqb_postslv_properties_destroy(properties);
    zqb_postslv_materials_destroy(materials);

    run_contact(in);
    return 0;
}
