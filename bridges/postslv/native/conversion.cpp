// This file contains the conversion of the host's materials and properties
// into the post-solver's records: which fields each host class writes, the
// sub-material arrays and their groups, the property kinds and their names.
#include "native/conversion.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "native/host_checks.h"
#include "zqb_text.h"

namespace zqb::postslv {

namespace {

// Fields of zq::Cmaterial that a host class writes (besides index, category and subtype).
enum Field : uint32_t {
    kDensity = 1u << 0,
    kYoung = 1u << 1,
    kShear = 1u << 2,
    kPoisson = 1u << 3,
    kZeta = 1u << 4,
    kRefTemperature = 1u << 5,
    kSpecificHeat = 1u << 6,
    kConductivity = 1u << 7,
    kExpansion = 1u << 8,
    kOrtho = 1u << 9,     // young_ortho, shear_ortho, poisson_ortho
    kSplines = 1u << 10,  // the four spline indexes
    kRefMaterial = 1u << 11,
};
// The thermal fields that the LinearISO and LinearOrthotropic rows share; the NonlinearISOThermal
// row takes only the reference temperature of these and gets spline indexes instead.
constexpr uint32_t kLinearThermal = kRefTemperature | kSpecificHeat | kConductivity | kExpansion;

// One row of the class table: two codes that are stored as they are and the mask that tells
// write_material which fields to copy.
struct MaterialClass {
    int32_t category;
    int32_t subtype;
    uint32_t fields;
};

// By ZqbMaterialClass value (row 0: a class outside the table, nothing written).
constexpr MaterialClass kMaterialClasses[] = {
    {0, 0, 0},
    {1000, 1001, kDensity | kYoung | kShear | kPoisson | kZeta | kLinearThermal},  // LinearISO
    {1000, 1002, kDensity | kOrtho | kZeta | kLinearThermal},                      // LinearOrthotropic
    {1000, 1002, kDensity | kPoisson | kZeta},                                     // LinearOrthogonal
    {1021, 1021, kDensity | kPoisson | kZeta | kRefTemperature | kSplines},        // NonlinearISOThermal
    {1100, 1101, kDensity | kZeta},                                                // NeoHook
    {1100, 1102, kDensity | kZeta},                                                // Arruda
    {1100, 1103, kDensity | kZeta},                                                // Ogden
    {1100, 1104, kDensity | kZeta},                                                // Mooney
    {1200, 1201, kRefMaterial},                                                    // PlasticBi
    {1200, 1202, kRefMaterial},                                                    // PlasticMulti
    {1300, 1301, kDensity | kZeta},                                                // LowDensityFoam
};
// Exclusive upper bound for material_class in BuildMaterialInfo, which then uses the class as a
// row number. The rows must therefore stay in the order of the ZqbMaterialClass values.
constexpr int32_t kMaterialClassCount = static_cast<int32_t>(std::size(kMaterialClasses));

// Sub-material codes and the table pointer each fills.
constexpr int32_t kSubCodes[] = {1101, 1102, 1103, 1104, 1201, 1202, 1301};
// BuildMaterialInfo refuses more terms than this, because fill_kind writes mu, alpha and d by
// index without a check of its own.
constexpr int32_t kOgdenTerms = 6;  // terms a zq::Cogden holds

// N is deduced from both arrays, so a host array and a record array of different lengths do not
// compile.
template <size_t N>
void copy_array(const double (&from)[N], double (&to)[N]) {
    std::copy(std::begin(from), std::end(from), std::begin(to));
}

// Writes only the fields in the mask of c; the others keep what the new record held, even if the
// host filled them in.
void write_material(const ZqbMaterial& r, const MaterialClass& c, zq::Cmaterial& m) {
    m.index = r.index;
    m.category = c.category;
    m.subtype = c.subtype;
    const uint32_t f = c.fields;
    if (f & kDensity) m.density = r.density;
    if (f & kYoung) m.young = r.young;
    if (f & kShear) m.shear = r.shear;
    if (f & kPoisson) m.poisson = r.poisson;
    if (f & kZeta) m.zeta = r.zeta;
    if (f & kRefTemperature) m.ref_temperature = r.ref_temperature;
    if (f & kSpecificHeat) m.specific_heat = r.specific_heat;
    if (f & kConductivity) copy_array(r.conductivity, m.conductivity);
    if (f & kExpansion) copy_array(r.expansion, m.expansion);
    if (f & kOrtho) {
        copy_array(r.young_ortho, m.young_ortho);
        copy_array(r.shear_ortho, m.shear_ortho);
        copy_array(r.poisson_ortho, m.poisson_ortho);
    }
    if (f & kSplines) {
        m.spline_young = r.spline_young;
        m.spline_expansion = r.spline_expansion;
        m.spline_conductivity = r.spline_conductivity;
        m.spline_specific_heat = r.spline_specific_heat;
    }
    if (f & kRefMaterial) m.seq_ref_material = r.seq_ref_material;
}

// Sub-material data of record i that lies in values: count values from first.
void require_values(const ZqbMaterial& r, int64_t per_term, int64_t nvalues, int32_t i, const char* member) {
    // per_term is 64-bit, so the product is too. The room left is found by subtraction once
    // sub_first is known to lie within the buffer. Three Ogden terms need 3 * 3 = 9 values: with
    // sub_first 4 and nvalues 12 only 8 are left, and the record is refused.
    const int64_t needed = per_term * r.sub_terms;
    if (r.sub_terms < 0 || r.sub_first < 0 || r.sub_first > nvalues || needed > nvalues - r.sub_first)
        Refuse(Item("materials", i) + ".SubMaterial." + member);
}

template <class T>
zq::vector<T>* new_records(int64_t n) {
    // The caller stores the pointer in the table before filling the array, so the owner of the
    // table frees it if a later step throws.
    return new zq::vector<T>(n);
}

// Fills the array of one sub-material kind from its records (indexes into records).
void fill_kind(CMaterialInfo& mat, int32_t code, const std::vector<int32_t>& members, const ZqbMaterial* records,
               const double* values, int32_t group) {
    const int64_t n = static_cast<int64_t>(members.size());
    // Maps a position within the kind to its host record. Members are in input order, so entry k
    // of the array is the k-th record with this code.
    auto at = [&](int64_t k) -> const ZqbMaterial& { return records[members[static_cast<size_t>(k)]]; };
    switch (code) {
    case 1101: {
        auto* v = new_records<zq::Cneohook>(n);
        mat.neohooks = v;
        for (int64_t k = 0; k < n; ++k) (*v)[k] = {at(k).sub_c10, at(k).sub_d, group};
        break;
    }
    case 1102: {
        auto* v = new_records<zq::Carruda>(n);
        mat.arrudas = v;
        for (int64_t k = 0; k < n; ++k) (*v)[k] = {at(k).sub_mu, at(k).sub_lambda, at(k).sub_d, group};
        break;
    }
    case 1103: {
        auto* v = new_records<zq::Cogden>(n);
        mat.ogdens = v;
        for (int64_t k = 0; k < n; ++k) {
            const ZqbMaterial& r = at(k);
            zq::Cogden& o = (*v)[k];
            // The values lie in three runs, one per coefficient, not term by term. With sub_first
            // 5 and two terms, mu comes from 5 and 6, alpha from 7 and 8, and d from 9 and 10.
            const double* terms = values + r.sub_first;
            for (int32_t t = 0; t < r.sub_terms; ++t) {
                o.mu[t] = terms[t];
                o.alpha[t] = terms[r.sub_terms + t];
                o.d[t] = terms[2 * r.sub_terms + t];
            }
            o.count = r.sub_terms;
            o.group = group;
        }
        break;
    }
    case 1104: {
        auto* v = new_records<zq::Cmooney>(n);
        mat.mooneys = v;
        for (int64_t k = 0; k < n; ++k) (*v)[k] = {at(k).sub_c10, at(k).sub_c01, at(k).sub_d, group};
        break;
    }
    case 1201:
    case 1202: {
        // Both plastic codes use the same record type; the code selects the table pointer here
        // and, below, the fields that differ.
        auto* v = new_records<zq::Cplasmat>(n);
        (code == 1201 ? mat.plastic_bi : mat.plastic_multi) = v;
        for (int64_t k = 0; k < n; ++k) {
            const ZqbMaterial& r = at(k);
            zq::Cplasmat& p = (*v)[k];
            // Only 1201 carries a hardening modulus; 1202 describes the curve by its points
            // instead.
            if (code == 1201) p.hard_modulus = r.sub_hard_modulus;
            p.init_yield_stress = r.sub_init_yield_stress;
            p.value = r.sub_value;
            p.type = r.sub_type;
            p.group = group;
            if (code == 1202) {
                p.count = r.sub_terms;
                // The strains come first, then as many stresses: with sub_first 4 and three terms,
                // strain reads 4 to 6 and stress 7 to 9. Zero terms give two empty arrays.
                p.strain.resize(r.sub_terms);
                p.stress.resize(r.sub_terms);
                for (int32_t t = 0; t < r.sub_terms; ++t) {
                    p.strain[t] = values[r.sub_first + t];
                    p.stress[t] = values[r.sub_first + r.sub_terms + t];
                }
            }
        }
        break;
    }
    case 1301: {
        auto* v = new_records<zq::Cfoam>(n);
        mat.foams = v;
        for (int64_t k = 0; k < n; ++k) (*v)[k] = {at(k).sub_young, at(k).sub_ref_spline, group};
        break;
    }
    }
}

// Frees the table on every path out of the build.
struct MaterialInfoOwner {
    CMaterialInfo* p = new CMaterialInfo();
    ~MaterialInfoOwner() { FreeMaterialInfo(p); }
    // Clears p as it hands the table over, so the destructor then calls FreeMaterialInfo with
    // null, which does nothing.
    CMaterialInfo* release() { return std::exchange(p, nullptr); }
};

// Holds the property array while its entries are created, so an exception halfway frees the array
// and the entries already stored in it.
struct PropertiesOwner {
    zq::PropertyVector* p = nullptr;
    ~PropertiesOwner() { FreeFEPropertyInfo(p); }
};

constexpr int kMomentOrder[6] = {0, 1, 2, 5, 3, 4};  // record entry k holds host entry kMomentOrder[k]
constexpr size_t kNameChars = 639;                  // what a zq::Cfeprop name holds before its terminator

}  // namespace

CMaterialInfo* BuildMaterialInfo(const ZqbMaterial* records, int32_t count, const double* values,
                                 int64_t nvalues) {
    // A null records pointer is accepted with a count of zero and gives a table with an empty
    // materials array.
    if (count < 0 || (count > 0 && !records)) Refuse("materials");
    // A null buffer counts as empty, so require_values refuses any record that claims one or more
    // terms.
    if (!values) nvalues = 0;
    // Check everything before anything is built.
    for (int32_t i = 0; i < count; ++i) {
        const ZqbMaterial& r = records[i];
        if (r.material_class < 0 || r.material_class >= kMaterialClassCount)
            Refuse(Item("materials", i));
        // The index is the position in the materials array, which has exactly count entries.
        if (r.index < 0 || r.index >= count) Refuse(Item("materials", i) + ".Index");
        if (r.sub_code == 0) continue;
        // fill_kind has no default case, so an unknown code that got past this point would be
        // dropped without a word.
        if (std::find(std::begin(kSubCodes), std::end(kSubCodes), r.sub_code) == std::end(kSubCodes))
            Refuse(Item("materials", i) + ".SubMaterial");
        if (r.sub_code == 1103) {
            // Only the upper limit is tested here; require_values refuses a negative number of
            // terms.
            if (r.sub_terms > kOgdenTerms) Refuse(Item("materials", i) + ".SubMaterial.Mu");
            require_values(r, 3, nvalues, i, "Mu");
        } else if (r.sub_code == 1202) {
            require_values(r, 2, nvalues, i, "Strain");
        }
    }

    // Allocation starts here. From now on a throw unwinds through the owner, which frees whatever
    // the table already points to.
    MaterialInfoOwner owner;
    CMaterialInfo& mat = *owner.p;
    mat.materials = new zq::vector<zq::Cmaterial>(count);
    // Codes in order of first appearance, each with its records in input order.
    std::vector<std::pair<int32_t, std::vector<int32_t>>> kinds;
    for (int32_t i = 0; i < count; ++i) {
        const ZqbMaterial& r = records[i];
        // The target is chosen by r.index, not by i, so records may come in any order. A record of
        // class ZQB_MATERIAL_OTHER leaves its entry as constructed, but its sub-material is still
        // collected below.
        if (r.material_class != ZQB_MATERIAL_OTHER)
            write_material(r, kMaterialClasses[r.material_class], (*mat.materials)[r.index]);
        if (r.sub_code == 0) continue;
        // A linear search is enough, since the check above admits only seven codes, and it keeps
        // the order of first appearance that the group numbers depend on.
        auto it = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return k.first == r.sub_code; });
        // insert returns an iterator to the new entry, which stays usable even if the vector had
        // to reallocate.
        if (it == kinds.end()) it = kinds.insert(kinds.end(), {r.sub_code, {}});
        it->second.push_back(i);
    }
    int32_t group = 0;
    // Sub codes 1201, 0, 1101, 1201 give group 0 to code 1201 with records 0 and 3, and group 1 to
    // code 1101 with record 2.
    for (const auto& [code, members] : kinds) fill_kind(mat, code, members, records, values, group++);
    return owner.release();
}

// Deleting a null pointer does nothing, so a kind whose pointer is null needs no test.
void FreeMaterialInfo(CMaterialInfo* mat) {
    if (!mat) return;
    delete mat->materials;
    delete mat->neohooks;
    delete mat->arrudas;
    delete mat->ogdens;
    delete mat->mooneys;
    delete mat->plastic_bi;
    delete mat->plastic_multi;
    delete mat->foams;
    delete mat;
}

zq::PropertyVector* BuildFEPropertyInfo(const ZqbProperty* records, int32_t count, const char16_t* names,
                                        int64_t nnames, int32_t materials) {
    if (count < 0 || (count > 0 && !records)) Refuse("feproperties");
    if (!names) nnames = 0;
    for (int32_t i = 0; i < count; ++i) {
        const ZqbProperty& r = records[i];
        if (r.kind < ZQB_PROPERTY_OTHER || r.kind > ZQB_PROPERTY_SOLID) Refuse(Item("feproperties", i));
        // Such a record gets no entry, so neither its material nor its name is checked.
        if (r.kind == ZQB_PROPERTY_OTHER) continue;
        if (r.material_sequence < 0 || r.material_sequence >= materials)
            Refuse(Item("feproperties", i) + ".MaterialSequence");
        // The name must end within the buffer.
        if (r.name_first < 0 || r.name_first >= nnames ||
            std::find(names + r.name_first, names + nnames, u'\0') == names + nnames)
            Refuse(Item("feproperties", i) + ".Name");
    }

    PropertiesOwner owner;
    owner.p = new zq::PropertyVector(count);
    for (int32_t i = 0; i < count; ++i) {
        const ZqbProperty& r = records[i];
        zq::Cfeprop* p = nullptr;
        switch (r.kind) {
        case ZQB_PROPERTY_BEAM: {
            auto* b = new zq::Cpbeam();
            p = b;
            std::copy(std::begin(r.ref_vector), std::end(r.ref_vector), b->ref_vector);
            b->area = r.area;
            // Host moments a, b, c, d, e, f are stored as a, b, c, f, d, e: entry 3 takes host
            // entry 5, and entries 4 and 5 take host entries 3 and 4.
            for (int k = 0; k < 6; ++k) b->moment_area[k] = r.moment_area[kMomentOrder[k]];
            break;
        }
        case ZQB_PROPERTY_SHELL: {
            auto* s = new zq::Cpshell();
            p = s;
            s->thickness = r.thickness;
            std::copy(std::begin(r.orientation), std::end(r.orientation), s->orientation);
            break;
        }
        case ZQB_PROPERTY_SOLID: {
            auto* s = new zq::Cpsolid();
            p = s;
            std::copy(std::begin(r.orientation), std::end(r.orientation), s->orientation);
            break;
        }
        default:
            // Continues the loop over the records, not just the switch: position i is skipped
            // rather than closed up, so later entries still match their records.
            continue;
        }
        (*owner.p)[i] = p;
        p->index = i;
        p->seq_material = r.material_sequence;
        // The first pass found a terminator at or after name_first, so the name ends within the
        // buffer.
        const std::wstring name = MarshalString(names + r.name_first);
        // The cut counts wide characters after the conversion. A name of 700 keeps its first 639,
        // and the terminator goes to position 639.
        const size_t n = std::min(name.size(), kNameChars);
        std::wmemcpy(p->name, name.data(), n);
        p->name[n] = L'\0';
    }
    // Empties the owner before it is destroyed, so the caller receives an array that is not freed
    // here.
    return std::exchange(owner.p, nullptr);
}

// Frees the entries before the array that holds their pointers; null entries left by skipped
// records do no harm.
void FreeFEPropertyInfo(zq::PropertyVector* props) {
    if (!props) return;
    for (zq::Cfeprop* p : *props) delete p;
    delete props;
}

}  // namespace zqb::postslv
