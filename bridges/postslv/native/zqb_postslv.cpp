// This file contains the post-solver shim's handles for the material table,
// the property array and the mesh adapter, and its status and text release.
#include "native/zqb_postslv.h"

#include <memory>

#include "native/conversion.h"
#include "native/host_checks.h"
#include "native/interface_part.h"

using zqb::Guard;
using zqb::Require;

// Callers may keep the ZqbStatus itself on their stack, so copy its text out before this call.
ZQB_API void zqb_postslv_status_free(ZqbStatus* status) { zqb::ReleaseStatus(status); }

ZQB_API void zqb_postslv_text_free(char16_t* text) { zqb::FreeText(text); }

ZQB_API int32_t zqb_postslv_materials_create(ZqbStatus* status, const ZqbMaterial* records, int32_t count,
                                             const double* values, int64_t nvalues, CMaterialInfo** out) {
    // Cleared ahead of Guard so that a failure at any later step leaves the caller a null handle;
    // out itself may be null here, since Require reports that only inside Guard.
    if (out) *out = nullptr;
    return Guard(status, [&] {
        Require(out, "out");
        *out = zqb::postslv::BuildMaterialInfo(records, count, values, nvalues);
    });
}

ZQB_API void zqb_postslv_materials_destroy(CMaterialInfo* materials) { zqb::postslv::FreeMaterialInfo(materials); }

// materials is a count, not a handle: it bounds material_sequence, so with materials 1 a solid may
// only name sequence 0.
ZQB_API int32_t zqb_postslv_properties_create(ZqbStatus* status, const ZqbProperty* records, int32_t count,
                                              const char16_t* names, int64_t nnames, int32_t materials,
                                              zq::PropertyVector** out) {
    if (out) *out = nullptr;
    return Guard(status, [&] {
        Require(out, "out");
        *out = zqb::postslv::BuildFEPropertyInfo(records, count, names, nnames, materials);
    });
}

ZQB_API void zqb_postslv_properties_destroy(zq::PropertyVector* properties) {
    zqb::postslv::FreeFEPropertyInfo(properties);
}

// If the InterfacePart constructor throws, *out stays null and release is not called, so the
// caller still owns the callback context; after success the adapter owns it.
ZQB_API int32_t zqb_postslv_part_create(ZqbStatus* status, uint32_t nodes, uint32_t elements,
                                        uint32_t element_nodes, const int32_t* node_ids,
                                        const int32_t* element_ids, const int32_t* host_types,
                                        const int32_t* property_indexes, const uint32_t* starts,
                                        int64_t nstarts, const uint32_t* node_counts,
                                        const uint32_t* connectivity, int64_t nconnectivity,
                                        const zq::PropertyVector* properties,
                                        const ZqbPartCallbacks* callbacks, zq::IPartBase_new** out) {
    if (out) *out = nullptr;
    return Guard(status, [&] {
        Require(out, "out");
        Require(properties, "properties");
        Require(callbacks, "callbacks");
        // These four are called much later, during a plot, so a null one is refused here while the
        // caller can still be told.
        if (!callbacks->node_from_id || !callbacks->element_from_id || !callbacks->elements_count ||
            !callbacks->elements_fill)
            throw zqb::ArgumentError{ZQB_NULL_ARGUMENT, "callbacks"};
        // A mesh without nodes or elements may pass null arrays, as data() of an empty vector can
        // be null.
        if (nodes > 0) Require(node_ids, "node_ids");
        if (elements > 0) {
            Require(element_ids, "element_ids");
            Require(host_types, "host_types");
            Require(property_indexes, "property_indexes");
            Require(node_counts, "node_counts");
        }
        // mesh only borrows the caller's arrays; the constructor copies them, so they need to live
        // no longer than this call.
        zq::HostMesh mesh;
        mesh.nodes = nodes;
        mesh.elements = elements;
        mesh.element_nodes = element_nodes;
        mesh.node_ids = node_ids;
        mesh.element_ids = element_ids;
        mesh.host_types = host_types;
        mesh.property_indexes = property_indexes;
        mesh.starts = starts;
        // A null array never carries a claimed length: null starts with nstarts 2 goes on as
        // length 0.
        mesh.nstarts = starts ? nstarts : 0;
        mesh.node_counts = node_counts;
        mesh.connectivity = connectivity;
        mesh.nconnectivity = connectivity ? nconnectivity : 0;
        // Only the entry count is handed over, so the adapter gets no pointer to the property
        // array.
        mesh.properties = properties->size;
        *out = new zq::InterfacePart(mesh, *callbacks);
    });
}

// The virtual destructor makes deletion through the base reach InterfacePart, which calls release;
// the callback context must live until then.
ZQB_API void zqb_postslv_part_destroy(zq::IPartBase_new* part) { delete part; }
