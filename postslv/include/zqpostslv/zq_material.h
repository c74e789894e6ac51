// Materials of a flexible body: the material record, the sub-material records
// and the material table CMaterialInfo.
#pragma once

#include <cstdint>

#include "zqpostslv/zq_vector.h"

namespace zq {

// Material subtypes the stress recovery distinguishes; every subtype other
// than kSubtypeOrthotropic is treated as linear isotropic.
inline constexpr int32_t kSubtypeIsotropic = 1001;
inline constexpr int32_t kSubtypeOrthotropic = 1002;

struct Cmaterial {
    double density;
    double young;             // E (isotropic)
    double shear;             // G (isotropic; used as stored, never derived)
    double poisson;           // nu (isotropic)
    double zeta;              // damping ratio
    int32_t category;         // 1000 linear, 1100 hyperelastic, 1200 plastic, 1300 foam
    int32_t subtype;          // 1001, 1002, 1021, 1101-1104, 1201, 1202, 1301
    int32_t index;            // host material index
    int32_t seq_ref_material; // reference material (plastic kinds)
    double expansion[3];
    double conductivity[6];
    double specific_heat;
    double ref_temperature;
    int32_t spline_young;
    int32_t spline_expansion;
    int32_t spline_conductivity;
    int32_t spline_specific_heat;
    double young_ortho[3];    // E1, E2, E3
    double shear_ortho[3];    // G1, G2, G3
    double poisson_ortho[3];  // nu1, nu2, nu3
};

struct Cneohook {
    double c10;
    double d;
    int32_t group;
};

struct Carruda {
    double mu;
    double lambda;
    double d;
    int32_t group;
};

struct Cogden {
    double mu[6];
    double alpha[6];
    double d[6];
    int32_t count;  // number of terms
    int32_t group;
};

struct Cmooney {
    double c10;
    double c01;
    double d;
    int32_t group;
};

struct Cplasmat {
    double hard_modulus;
    double init_yield_stress;
    double value;
    double value2;                 // not written by the bridge
    zq::vector<double> strain;     // multilinear curve
    zq::vector<double> stress;
    int32_t count = 0;             // curve length
    int32_t type = 0;
    int32_t group = 0;
};

struct Cfoam {
    double young;
    int32_t ref_spline;
    int32_t group;
};

}  // namespace zq

// Material table: pointers to the record vectors, null for kinds no material uses.
struct CMaterialInfo {
    zq::vector<zq::Cmaterial>* materials = nullptr;   // the only member the stress recovery reads
    zq::vector<zq::Cneohook>* neohooks = nullptr;     // subtype 1101
    zq::vector<zq::Carruda>* arrudas = nullptr;       // 1102
    zq::vector<zq::Cogden>* ogdens = nullptr;         // 1103
    zq::vector<zq::Cmooney>* mooneys = nullptr;       // 1104
    zq::vector<zq::Cplasmat>* plastic_bi = nullptr;   // 1201
    zq::vector<zq::Cplasmat>* plastic_multi = nullptr;// 1202
    zq::vector<zq::Cfoam>* foams = nullptr;           // 1301
};
