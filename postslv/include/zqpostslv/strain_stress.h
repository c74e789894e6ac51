// Exported strain and stress recovery of one flexible body.
//
// A contour runs in two phases: element_init_info_size_common sizes the
// per-element information array, fbody_strain_stress_initial_new (flag 1)
// fills it from the initial configuration, and fbody_strain_stress_nstep_new
// (flag 0) recovers every output step. The caller owns and zero-initialises
// every buffer: information array, offsets (int32 per element; a first entry of
// -1 means "not filled yet"), records (one celement_stnsts per element),
// node-to-element lists and the single-precision outputs.
//
// The pass that fills the offsets checks each element's indexes: its
// connectivity slice (start_elem and the node count, against nnode_elem when
// given), its node numbers (0 .. nnode-1) and their rows idx_node (0 ..
// nnode-1). An element with one out of range gets no block and the offset
// INT32_MIN; every pass skips it as an element without a kernel. Node list
// entries outside 0 .. nelem-1 are skipped.
//
// Node arrays, 3 doubles per node row (row of node n = idx_node[n]): pRC/pRI
// current/initial positions, pEC/pEI current/initial 3-1-3 Euler angles;
// pAfC/pAfI the body orientation (9 doubles, column-major; pAfC is not read).
//
// Outputs, 24 strain floats and 12 stress floats per row (two layers of
// exx eyy ezz gxy gyz gzx + 6 zeros, and of sxx syy szz sxy syz szx):
// elemStrain/elemStress one row per element; nodeStrain/nodeStress one row per
// node number for avgMode 0, otherwise one row per element node (the rows of
// element e start at the node count of elements 0..e-1); avgMode 2 averages
// per material group first.
#pragma once

#include <cstdint>

#include "zqpostslv/celement_stnsts.h"
#include "zqpostslv/zq_export.h"
#include "zqpostslv/zq_material.h"
#include "zqpostslv/zq_mesh.h"
#include "zqpostslv/zq_property.h"
#include "zqpostslv/zq_vector.h"

namespace zq {
// Properties indexed by prop_elem; node-to-element lists indexed by node number.
using PropertyVector = vector<Cfeprop*>;
using NodeElementLists = vector<vector<int>>;
}  // namespace zq

// size = total information block size in doubles; -1 when it does not fit an int32.
ZQ_EXPORT void element_init_info_size_common(zq::IPartBase_new* part, zq::PropertyVector* props,
                                             CMaterialInfo* mats, int32_t& size);

ZQ_EXPORT void fbody_strain_stress_initial_new(
    zq::IPartBase_new* part, double* pRC, double* pEC, double* pAfC, double* pRI, double* pEI,
    double* pAfI, zq::PropertyVector* props, CMaterialInfo* mats, float* unused, double* info, int32_t flag,
    zq::NodeElementLists* nodeElements, int32_t* offsets, celement_stnsts* records, int32_t avgMode,
    int32_t reserved);

ZQ_EXPORT void fbody_strain_stress_nstep_new(
    zq::IPartBase_new* part, double* pRC, double* pEC, double* pAfC, double* pRI, double* pEI,
    double* pAfI, zq::PropertyVector* props, CMaterialInfo* mats, float* nodeStrain, float* nodeStress,
    float* elemStrain, float* elemStress, double* info, int32_t flag,
    zq::NodeElementLists* nodeElements, int32_t* offsets, celement_stnsts* records, int32_t avgMode,
    int32_t reserved);

// As fbody_strain_stress_initial_new with offsets of its own.
ZQ_EXPORT void fbody_strain_stress_initial_varnel(
    zq::IPartBase_new* part, double* pRC, double* pEC, double* pAfC, double* pRI, double* pEI,
    double* pAfI, zq::PropertyVector* props, CMaterialInfo* mats, float* unused, double* info, int32_t flag,
    zq::NodeElementLists* nodeElements);

// As fbody_strain_stress_nstep_new with offsets and zeroed records of its own
// and averaging mode 0.
ZQ_EXPORT void fbody_strain_stress_nstep_varnel(
    zq::IPartBase_new* part, double* pRC, double* pEC, double* pAfC, double* pRI, double* pEI,
    double* pAfI, zq::PropertyVector* props, CMaterialInfo* mats, float* nodeStrain, float* nodeStress,
    float* elemStrain, float* elemStress, double* info, int32_t flag,
    zq::NodeElementLists* nodeElements);

// Strain (12 values of one layer) and stress (6 values) of one node (entity 1,
// the mean over its elements) or one element (entity 0, its centroid) for XY
// plots. which: 0 both, 1 strain, 2 stress. layer: 0 a shell's upper surface,
// otherwise the lower. The node arrays hold one row per element node in
// visiting order (see the implementation notes); pAfC is not read.
ZQ_EXPORT void plot_strain_stress_nstep_common(
    zq::IPartBase_new* part, double* pRC, double* pEC, double* pAfC, double* pRI, double* pEI,
    double* pAfI, zq::PropertyVector* props, CMaterialInfo* mats, int32_t which, int32_t entity,
    int32_t layer, int32_t id, double* strain12, double* stress6);
