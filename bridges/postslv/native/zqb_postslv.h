// C surface of the post-solver bridge's shim (libzqb_postslv.so), called by
// the assembly KX.Models.Post.PostSlv through DllImport (managed/NativeMethods.cs
// mirrors it). It owns the native half of PostSlv: the material table, the
// property array, the mesh adapter zq::InterfacePart, the contour state and
// the contact-mapping object, and hands them with the host's arrays to the
// exported functions of zqpostslv.
//
// Conventions (common/native/zqb_shim.h): a function that can fail takes the
// status first and returns its code; handles are the native objects'
// addresses, released by the matching _destroy, _end or _release (null is
// ignored); handle outputs are null after a failed call. Every host array
// comes with its length in elements and is checked against what the call
// reads or writes before zqpostslv sees it: a short array, an index or count
// out of range is ZQB_BAD_ARGUMENT naming the host member ("part.ElementNodes(3)",
// "nstrain"), never a read or write past its end. Texts are zero-terminated
// UTF-16.
#pragma once

#include <cstdint>

#include "zqb_shim.h"
#include "zqpostslv/contact_result_mapping.h"
#include "zqpostslv/strain_stress.h"

namespace zq {
struct ContourData;
}
struct ZqbContact;
struct ZqbContactResults;

extern "C" {

// ---- Records the managed side fills from the host's objects ----------------

// Host material classes, in the order in which the bridge tests them.
enum ZqbMaterialClass : int32_t {
    ZQB_MATERIAL_OTHER = 0,  // none of the classes below: its record is not written
    ZQB_MATERIAL_LINEAR_ISO = 1,
    ZQB_MATERIAL_LINEAR_ORTHOTROPIC = 2,
    ZQB_MATERIAL_LINEAR_ORTHOGONAL = 3,
    ZQB_MATERIAL_NONLINEAR_ISO_THERMAL = 4,
    ZQB_MATERIAL_NEO_HOOK = 5,
    ZQB_MATERIAL_ARRUDA = 6,
    ZQB_MATERIAL_OGDEN = 7,
    ZQB_MATERIAL_MOONEY = 8,
    ZQB_MATERIAL_PLASTIC_BI = 9,
    ZQB_MATERIAL_PLASTIC_MULTI = 10,
    ZQB_MATERIAL_LOW_DENSITY_FOAM = 11,
};

// One host material as read by the managed side: the members of its class
// (the others zero) and its sub-material. Variable-length sub-material data
// lies in the values array of the call: an Ogden law's Mu, Alpha and D at
// values[sub_first + k], [sub_first + sub_terms + k], [sub_first + 2 sub_terms + k];
// a multilinear curve's Strain and Stress at values[sub_first + k] and
// [sub_first + sub_terms + k]. Layout (x86-64): 328 bytes.
typedef struct ZqbMaterial {
    int32_t material_class;  // ZqbMaterialClass
    int32_t index;           // EntityBase.Index: the record it fills
    double density, young, shear, poisson, zeta;
    double ref_temperature, specific_heat;
    double conductivity[6];
    double expansion[3];
    double young_ortho[3], shear_ortho[3], poisson_ortho[3];
    int32_t spline_young, spline_expansion, spline_conductivity, spline_specific_heat;
    int32_t seq_ref_material;  // PlasticBi/PlasticMulti.ReferenceMaterialIndex
    int32_t sub_code;          // 1101 SubNeoHook ... 1301 SubLowDensityFoam; 0 none or another class
    int32_t sub_type;          // SubPlasticBi/SubPlasticMulti.Type
    int32_t sub_ref_spline;    // SubLowDensityFoam.ReferenceSplineIndex
    int32_t sub_terms;         // SubOgden: length of Mu; SubPlasticMulti: length of Strain
    int32_t sub_reserved;
    double sub_c10, sub_c01, sub_d;        // SubNeoHook (C10, D), SubMooney (C10, C01, D), SubArruda (D)
    double sub_mu, sub_lambda;             // SubArruda
    double sub_hard_modulus;               // SubPlasticBi.PlaHardModulus
    double sub_init_yield_stress, sub_value;  // SubPlasticBi, SubPlasticMulti
    double sub_young;                      // SubLowDensityFoam.YoungsModulus
    int64_t sub_first;
} ZqbMaterial;

// Host property interfaces, in the order in which the bridge tests them.
enum ZqbPropertyKind : int32_t {
    ZQB_PROPERTY_OTHER = 0,  // none of the three: the entry stays null
    ZQB_PROPERTY_BEAM = 1,
    ZQB_PROPERTY_SHELL = 2,
    ZQB_PROPERTY_SOLID = 3,
};

// One host property. Its name is the zero-terminated text at names[name_first]
// of the call (a null name is an empty text). Layout (x86-64): 176 bytes.
typedef struct ZqbProperty {
    int32_t kind;               // ZqbPropertyKind
    int32_t material_sequence;  // IFEProperty.MaterialSequence
    double ref_vector[3];       // IBeamProperty.ReferenceVector
    double area;                // IBeamProperty.Area
    double moment_area[6];      // IBeamProperty.MomentOfArea, host order
    double thickness;           // IShellProperty.Thickness
    double orientation[9];      // IShellProperty/ISolidProperty.Orientation
    int64_t name_first;
} ZqbProperty;

// The live lookups of a host mesh, called back by the adapter's virtual
// operations (only from the plot function, on the caller's thread). Each
// returns 0, or non-zero when the host failed (the managed side keeps the
// failure and raises it after the shim call returns). elements_fill writes at
// most capacity entries. release is called once, when the adapter is
// destroyed; an adapter that fails to build does not call it.
typedef struct ZqbPartCallbacks {
    void* context;
    int32_t (*node_from_id)(void* context, int32_t id, int32_t* node);
    int32_t (*element_from_id)(void* context, int32_t id, int32_t* element);
    int32_t (*elements_count)(void* context, int32_t node, int32_t* count);
    int32_t (*elements_fill)(void* context, int32_t node, int32_t* out, int32_t capacity);
    void (*release)(void* context);
} ZqbPartCallbacks;

// One requested contact pair (ContactInfo).
typedef struct ZqbContactPair {
    int32_t id, type, action_index, base_index;
} ZqbContactPair;

// Contour step methods, by the array of the host they fill.
enum ZqbContourMethod : int32_t {
    ZQB_CONTOUR_NODE_STRAIN = 0,
    ZQB_CONTOUR_NODE_STRESS = 1,
    ZQB_CONTOUR_ELEMENT_STRAIN = 2,
    ZQB_CONTOUR_ELEMENT_STRESS = 3,
    ZQB_CONTOUR_ELEMENTNODE_STRAIN = 4,
    ZQB_CONTOUR_ELEMENTNODE_STRESS = 5,
};

}  // extern "C"

ZQB_API void zqb_postslv_status_free(ZqbStatus* status);
ZQB_API void zqb_postslv_text_free(char16_t* text);

// ---- Materials and properties ----------------------------------------------

// The material table of count host materials (records in host order): one
// zq::Cmaterial per material at position index, the sub-material arrays by
// kind in order of first appearance. Refused: an index outside 0 .. count-1,
// a class or sub-material code outside the tables, an Ogden law of more than
// 6 terms, sub-material data past the end of values.
ZQB_API int32_t zqb_postslv_materials_create(ZqbStatus* status, const ZqbMaterial* records, int32_t count,
                                             const double* values, int64_t nvalues, CMaterialInfo** out);
ZQB_API void zqb_postslv_materials_destroy(CMaterialInfo* materials);

// The property array of count host properties (entry i from records[i]).
// Refused: a beam, shell or solid whose material_sequence is outside
// 0 .. materials-1, a name that does not end within names.
ZQB_API int32_t zqb_postslv_properties_create(ZqbStatus* status, const ZqbProperty* records, int32_t count,
                                              const char16_t* names, int64_t nnames, int32_t materials,
                                              zq::PropertyVector** out);
ZQB_API void zqb_postslv_properties_destroy(zq::PropertyVector* properties);

// ---- Mesh adapter -----------------------------------------------------------

// The adapter over a snapshot of a host mesh: nodes, elements and
// element_nodes are NodesCount, ElementCount and ElementsNodeCount; node_ids
// (nodes entries), element_ids, host_types, property_indexes and node_counts
// (elements entries each) are NodeId(i), ElementId(e), ElementType(e),
// UserProperty(0, e) and the length of ElementNodes(e); starts is
// ElementStartIndexes, connectivity the lists ElementNodes(e) one after the
// other. Refused (the adapter checks the mesh once, here): counts above
// INT32_MAX; a start index other than the number of nodes of the elements
// before; node lists that do not add up to element_nodes; a list whose length
// is not the node count of its element kind; a node row outside 0 .. nodes-1;
// a property index outside the property array. On success the adapter keeps
// callbacks (and calls their release when destroyed).
ZQB_API int32_t zqb_postslv_part_create(ZqbStatus* status, uint32_t nodes, uint32_t elements,
                                        uint32_t element_nodes, const int32_t* node_ids,
                                        const int32_t* element_ids, const int32_t* host_types,
                                        const int32_t* property_indexes, const uint32_t* starts,
                                        int64_t nstarts, const uint32_t* node_counts,
                                        const uint32_t* connectivity, int64_t nconnectivity,
                                        const zq::PropertyVector* properties,
                                        const ZqbPartCallbacks* callbacks, zq::IPartBase_new** out);
ZQB_API void zqb_postslv_part_destroy(zq::IPartBase_new* part);

// ---- Contours and plots -----------------------------------------------------

// Opens a contour on part: sizes the buffers for gflag (0 nodes and elements,
// otherwise element nodes and elements), runs the initial pass from RI, EI
// (3 per node row) and AfI (9), and builds the node-to-element lists from
// list_counts (one per node row; null: the host has none) and list_entries.
// Refused: short arrays, fewer lists than nodes, a list entry outside the
// elements, a mesh whose information blocks do not fit 32-bit offsets.
ZQB_API int32_t zqb_postslv_contour_start(ZqbStatus* status, zq::IPartBase_new* part,
                                          zq::PropertyVector* properties, CMaterialInfo* materials,
                                          const double* RI, int64_t nRI, const double* EI, int64_t nEI,
                                          const double* AfI, int64_t nAfI, int32_t gflag,
                                          const uint32_t* list_counts, int64_t nlists,
                                          const uint32_t* list_entries, int64_t nentries, zq::ContourData** out);
ZQB_API void zqb_postslv_contour_end(zq::ContourData* contour);

// One contour step of method (ZqbContourMethod) into the host's out (24 or 12
// floats per node, element or element node). Refused: part is not the mesh
// the contour was started on; a node or element method on a contour of
// element nodes, or a node method without node-to-element lists; an
// element-node method on a contour of nodes or with mode 0; short arrays.
ZQB_API int32_t zqb_postslv_contour_step(ZqbStatus* status, zq::ContourData* contour, zq::IPartBase_new* part,
                                         zq::PropertyVector* properties, CMaterialInfo* materials,
                                         int32_t method, const double* pRC, int64_t nRC, const double* pEC,
                                         int64_t nEC, const double* pAfC, int64_t nAfC, float* out,
                                         int64_t nout, int32_t mode);

// The strain (quantity 1, 12 values) or stress (quantity 2, 6 values) of the
// node (entity 1) or element (entity 0) with identifier id, layer bTop. The
// node arrays hold one row per element node of the elements the plot visits,
// in visiting order; the lookups that choose them run once, before the
// arrays are checked, and the plot sees the same answers.
ZQB_API int32_t zqb_postslv_plot(ZqbStatus* status, zq::IPartBase_new* part, zq::PropertyVector* properties,
                                 CMaterialInfo* materials, int32_t quantity, int32_t entity,
                                 const double* pRC, int64_t nRC, const double* pEC, int64_t nEC,
                                 const double* pAfC, int64_t nAfC, const double* pRI, int64_t nRI,
                                 const double* pEI, int64_t nEI, const double* pAfI, int64_t nAfI,
                                 int32_t bTop, int32_t id, double* out, int64_t nout);

// ---- Contact result mapping ---------------------------------------------------

// A new mapping object, initialised from the database at path for npairs
// pairs and ngroups geometry groups (nodes[g]: x y z per node, nnodes[g]
// doubles; connectivity[g]: 3 node indexes per triangle, nconnectivity[g]
// entries; npatch[g] triangles). Refused before the database is read: a
// negative triangle count, a connectivity shorter than 3 npatch[g], a node
// index outside the group's nodes. A thrown integer of the mapping is traced
// as one line and passed on; nothing is kept after a failure.
ZQB_API int32_t zqb_postslv_contact_init(ZqbStatus* status, const char16_t* path, const ZqbContactPair* pairs,
                                         int32_t npairs, const double* const* nodes, const int64_t* nnodes,
                                         const uint32_t* const* connectivity, const int64_t* nconnectivity,
                                         const int32_t* npatch, int32_t ngroups, uint8_t plot_mode,
                                         ZqbContact** out);
ZQB_API void zqb_postslv_contact_release(ZqbContact* contact);

// One calculation: nodes as in init (ngroups the same, each at least as long);
// records holds the host's 41-value contact points, rows[p] of them for pair
// p = 0 .. nrows-1, one pair after the other. Refused: face indexes (values
// 35, 36) that are not finite or do not fit an int32, short arrays. *out:
// one result row per group, released by zqb_postslv_contact_results_free.
ZQB_API int32_t zqb_postslv_contact_calc(ZqbStatus* status, ZqbContact* contact, const double* const* nodes,
                                         const int64_t* nnodes, int32_t ngroups, int32_t type, int32_t dir,
                                         const double* records, int64_t nrecords, const int32_t* rows,
                                         int32_t nrows, ZqbContactResults** out);
// Count of result row group, and its node indexes and values (capacity entries at most).
ZQB_API int32_t zqb_postslv_contact_results_count(ZqbStatus* status, const ZqbContactResults* results,
                                                  int32_t group, int32_t* count);
ZQB_API int32_t zqb_postslv_contact_results_copy(ZqbStatus* status, const ZqbContactResults* results,
                                                 int32_t group, int32_t* ids, double* values, int32_t capacity);
ZQB_API void zqb_postslv_contact_results_free(ZqbContactResults* results);

// ---- Files ---------------------------------------------------------------------

// runFatigueAnalysis on path without its extension. After a failure the
// result file (base.zqfrf) is deleted when this job created or changed it; a
// result file that the job never opened stays as it was.
ZQB_API int32_t zqb_postslv_run_fatigue(ZqbStatus* status, const char16_t* path, int32_t* result);
// convert_result_from_hpc_to_post on path without its extension.
ZQB_API int32_t zqb_postslv_convert_hpc(ZqbStatus* status, const char16_t* path, int32_t* result);

// ---- Kinematics (one point per call; reference: origin, 3, then orientation, 9) ----

ZQB_API int32_t zqb_postslv_recover_original_position(ZqbStatus* status, const double* dirty, int64_t ndirty,
                                                      const double* reference, int64_t nreference,
                                                      const double* si0, int64_t nsi0, const double* sf,
                                                      int64_t nsf, double* original, int64_t noriginal);
ZQB_API int32_t zqb_postslv_update_deformation_scale(ZqbStatus* status, const double* reference,
                                                     int64_t nreference, const double* si0, int64_t nsi0,
                                                     const double* original, int64_t noriginal,
                                                     const double* sf, int64_t nsf, double* dirty,
                                                     int64_t ndirty);
// deformation_vector on the five arrays, each from its entry offset.
ZQB_API int32_t zqb_postslv_deformation_vector(ZqbStatus* status, const double* ri, int64_t nri, int32_t ori,
                                               const double* rc, int64_t nrc, int32_t orc, const double* ac,
                                               int64_t nac, int32_t oac, const double* si0, int64_t nsi0,
                                               int32_t osi0, double* d, int64_t nd, int32_t od);
