// Tests of the conversion of host materials and properties: records placed by
// the host Index, the fields each class writes, sub-material arrays grouped
// by first appearance, beam section moments and names, and the refusals.
#include "native/conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_fixture.h"

namespace {

using namespace bridge_test;

// Runs the conversion in its constructor and keeps the code and text, so refusals can be tested
// too. It owns p and destroys it, and is therefore used as one local per test and not copied.
// Several tests pass temporary vectors and read the table after these are gone, so the table has
// to hold its own values.
struct MaterialTable {
    CMaterialInfo* p = nullptr;
    int32_t code;
    std::u16string text;
    MaterialTable(const std::vector<ZqbMaterial>& records, const std::vector<double>& values = {}) {
        code = Call(
            [&](ZqbStatus* st) {
                return zqb_postslv_materials_create(st, records.data(), static_cast<int32_t>(records.size()),
                                                    values.data(), static_cast<int64_t>(values.size()), &p);
            },
            &text);
    }
    ~MaterialTable() { zqb_postslv_materials_destroy(p); }
    // Goes through p without a check, so a test asserts the code first.
    const zq::Cmaterial& operator[](int64_t i) const { return (*p->materials)[i]; }
};

// Value initialisation sets the other fields to zero, so a record carries only what a test sets,
// and with sub_code 0 it has no sub-material.
ZqbMaterial of_class(ZqbMaterialClass c, int32_t index) {
    ZqbMaterial r{};
    r.material_class = c;
    r.index = index;
    return r;
}

// Works on its own copy of the record and returns it, so it can wrap of_class in one expression.
ZqbMaterial with_sub(ZqbMaterial r, int32_t code) {
    r.sub_code = code;
    return r;
}

TEST(MaterialConversion, RecordsArePlacedByIndex) {
    // Host order Index 2, 0, 1; record 3 is claimed by none and stays zero.
    std::vector<ZqbMaterial> in = {iso_record(2, 300), iso_record(0, 100), iso_record(1, 200), of_class(ZQB_MATERIAL_OTHER, 0)};
    in[3].density = 99;  // a class outside the table writes nothing
    MaterialTable t(in);
    ASSERT_EQ(t.code, ZQB_OK);
    // There is one entry per host record, not per index in use, which is why entry 3 exists
    // although no record names it.
    ASSERT_EQ(t.p->materials->size, 4);
    EXPECT_EQ(t[0].young, 100);
    EXPECT_EQ(t[1].young, 200);
    EXPECT_EQ(t[2].young, 300);
    EXPECT_EQ(t[2].index, 2);
    EXPECT_EQ(t[2].category, 1000);
    EXPECT_EQ(t[2].subtype, 1001);
    // The fourth record also has Index 0 and density 99, so a zero here shows that its class wrote
    // nothing over the first entry.
    EXPECT_EQ(t[0].density, 0);
    EXPECT_EQ(t[3].young, 0);
    EXPECT_EQ(t[3].subtype, 0);
}

// Records are applied in host order. The second replaces poisson (0.3 by 0.2), density (7.8 by
// 2.5) and the subtype, while young stays 100 because the orthogonal class does not write it.
TEST(MaterialConversion, LaterMaterialOfTheSameIndexWinsFieldByField) {
    ZqbMaterial iso = iso_record(0, 100, 0.3);
    iso.density = 7.8;
    ZqbMaterial orthogonal = of_class(ZQB_MATERIAL_LINEAR_ORTHOGONAL, 0);
    orthogonal.poisson = 0.2;
    orthogonal.density = 2.5;
    orthogonal.young = 555;  // not a field of the orthogonal class
    MaterialTable t({iso, orthogonal, iso_record(1)});
    ASSERT_EQ(t.code, ZQB_OK);
    EXPECT_EQ(t[0].young, 100);
    EXPECT_EQ(t[0].poisson, 0.2);
    EXPECT_EQ(t[0].density, 2.5);
    EXPECT_EQ(t[0].subtype, 1002);
    // Written by neither record, so it keeps its initial zero.
    EXPECT_EQ(t[0].young_ortho[0], 0);
}

// The records also set fields that their class does not write, and these must read zero in the
// table. That catches a conversion that copies whole records.
TEST(MaterialConversion, EachClassWritesItsFields) {
    ZqbMaterial ortho = of_class(ZQB_MATERIAL_LINEAR_ORTHOTROPIC, 0);
    ortho.young = ortho.shear = ortho.poisson = 9;  // scalars are not orthotropic fields
    for (int k = 0; k < 3; ++k) {
        ortho.young_ortho[k] = 10 + k;
        ortho.shear_ortho[k] = 20 + k;
        ortho.poisson_ortho[k] = 0.1 * (k + 1);
        ortho.expansion[k] = 1e-5 * (k + 1);
    }
    for (int k = 0; k < 6; ++k) ortho.conductivity[k] = k + 0.5;
    ortho.specific_heat = 450;
    ZqbMaterial thermal = of_class(ZQB_MATERIAL_NONLINEAR_ISO_THERMAL, 1);
    thermal.ref_temperature = 20;
    thermal.specific_heat = 450;  // not written by this class
    thermal.spline_young = 3;
    thermal.spline_specific_heat = 6;
    ZqbMaterial plastic = of_class(ZQB_MATERIAL_PLASTIC_MULTI, 2);
    plastic.seq_ref_material = 1;
    plastic.density = 1;  // not written
    ZqbMaterial foam = of_class(ZQB_MATERIAL_LOW_DENSITY_FOAM, 3);
    foam.density = 0.05;
    foam.zeta = 0.1;
    MaterialTable t({ortho, thermal, plastic, foam});
    ASSERT_EQ(t.code, ZQB_OK);
    EXPECT_EQ(t[0].subtype, 1002);
    EXPECT_EQ(t[0].young, 0);
    EXPECT_EQ(t[0].shear, 0);
    EXPECT_EQ(t[0].poisson, 0);
    EXPECT_EQ(t[0].young_ortho[2], 12);
    EXPECT_EQ(t[0].shear_ortho[1], 21);
    // Compared with the input and not with 0.3, because 0.1 * 3 in doubles is not exactly the
    // literal 0.3 and EXPECT_EQ is exact.
    EXPECT_EQ(t[0].poisson_ortho[2], ortho.poisson_ortho[2]);
    // Can be compared with a literal because 5 + 0.5 has an exact double.
    EXPECT_EQ(t[0].conductivity[5], 5.5);
    EXPECT_EQ(t[0].expansion[2], ortho.expansion[2]);
    EXPECT_EQ(t[0].specific_heat, 450);
    EXPECT_EQ(t[1].category, 1021);
    EXPECT_EQ(t[1].subtype, 1021);
    EXPECT_EQ(t[1].ref_temperature, 20);
    EXPECT_EQ(t[1].specific_heat, 0);
    EXPECT_EQ(t[1].spline_young, 3);
    EXPECT_EQ(t[1].spline_specific_heat, 6);
    EXPECT_EQ(t[2].category, 1200);
    EXPECT_EQ(t[2].subtype, 1202);
    EXPECT_EQ(t[2].seq_ref_material, 1);
    EXPECT_EQ(t[2].density, 0);
    EXPECT_EQ(t[3].category, 1300);
    EXPECT_EQ(t[3].density, 0.05);
    EXPECT_EQ(t[3].zeta, 0.1);
}

TEST(MaterialConversion, SubMaterialKindsAreGroupedByFirstAppearance) {
    // Kinds met in the order 1202, 1101, 1202: the 1202 records get group 0
    // (one array of two), the 1101 record group 1; a null sub-material adds
    // nothing, and a material outside the classes still files its own.
    std::vector<double> values = {0.0, 0.01, 100, 150, 0.0, 0.02, 0.05, 200, 260, 300};
    ZqbMaterial m0 = with_sub(of_class(ZQB_MATERIAL_PLASTIC_MULTI, 0), 1202);
    m0.sub_terms = 2;
    // A curve stores its strains first and its stresses directly after them. With first 0 and two
    // terms, the strains are values 0 and 1 (0.0, 0.01) and the stresses values 2 and 3 (100,
    // 150).
    m0.sub_first = 0;
    m0.sub_init_yield_stress = 100;
    m0.sub_type = 1;
    ZqbMaterial m1 = with_sub(of_class(ZQB_MATERIAL_OTHER, 1), 1101);
    m1.sub_c10 = 0.5;
    m1.sub_d = 0.01;
    ZqbMaterial m2 = of_class(ZQB_MATERIAL_NEO_HOOK, 2);
    ZqbMaterial m3 = with_sub(of_class(ZQB_MATERIAL_PLASTIC_MULTI, 3), 1202);
    m3.sub_terms = 3;
    // Starts after the four values of the first curve: strains at 4 to 6 (0.0, 0.02, 0.05) and
    // stresses at 7 to 9 (200, 260, 300), which uses up the ten values.
    m3.sub_first = 4;
    MaterialTable t({m0, m1, m2, m3}, values);
    ASSERT_EQ(t.code, ZQB_OK);
    // The pointers are checked with ASSERT because the arrays are dereferenced below.
    ASSERT_NE(t.p->plastic_multi, nullptr);
    ASSERT_NE(t.p->neohooks, nullptr);
    // A kind that no record uses keeps a null pointer; it does not get an empty array.
    EXPECT_EQ(t.p->plastic_bi, nullptr);
    EXPECT_EQ(t.p->ogdens, nullptr);
    const auto& plastic = *t.p->plastic_multi;
    ASSERT_EQ(plastic.size, 2);
    EXPECT_EQ(plastic[0].group, 0);
    // The group belongs to the kind and not to the material: the fourth material finds 1202
    // already at group 0 and joins it, although 1101 has taken group 1 in between. Inside the
    // array the records keep host order.
    EXPECT_EQ(plastic[1].group, 0);
    EXPECT_EQ(plastic[0].count, 2);
    EXPECT_EQ(plastic[0].strain[1], 0.01);
    EXPECT_EQ(plastic[0].stress[1], 150);
    EXPECT_EQ(plastic[0].init_yield_stress, 100);
    EXPECT_EQ(plastic[0].type, 1);
    EXPECT_EQ(plastic[1].count, 3);
    EXPECT_EQ(plastic[1].strain[2], 0.05);
    EXPECT_EQ(plastic[1].stress[0], 200);
    ASSERT_EQ(t.p->neohooks->size, 1);
    EXPECT_EQ((*t.p->neohooks)[0].group, 1);
    EXPECT_EQ((*t.p->neohooks)[0].c10, 0.5);
    EXPECT_EQ((*t.p->neohooks)[0].d, 0.01);
}

TEST(MaterialConversion, OgdenTermsFillTheirEntries) {
    // One law uses three runs of sub_terms values, mu, then alpha, then d. With three terms these
    // start at 0, 3 and 6, counted from sub_first, which is zero here.
    const std::vector<double> values = {1, 2, 3, 0.1, 0.2, 0.3, 7, 8, 9};
    ZqbMaterial m = with_sub(of_class(ZQB_MATERIAL_OGDEN, 0), 1103);
    m.sub_terms = 3;
    MaterialTable t({m}, values);
    ASSERT_EQ(t.code, ZQB_OK);
    const zq::Cogden& o = (*t.p->ogdens)[0];
    EXPECT_EQ(o.count, 3);
    EXPECT_EQ(o.group, 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(o.mu[k], values[static_cast<size_t>(k)]);
        EXPECT_EQ(o.alpha[k], values[static_cast<size_t>(3 + k)]);
        EXPECT_EQ(o.d[k], values[static_cast<size_t>(6 + k)]);
    }
    // Entries from count on stay zero.
    EXPECT_EQ(o.mu[3], 0);
}

TEST(MaterialConversion, BadRecordsAreRefusedByName) {
    struct Case {
        const char* what;
        ZqbMaterial record;
        int64_t values;
        std::u16string name;
    };
    ZqbMaterial seven = with_sub(of_class(ZQB_MATERIAL_OGDEN, 0), 1103);
    // Its case states 21 values, the full 3 * 7, so the refusal is due to the number of terms and
    // not to missing values.
    seven.sub_terms = 7;
    ZqbMaterial past = with_sub(of_class(ZQB_MATERIAL_OGDEN, 0), 1103);
    // Needs 3 * 2 = 6 values starting at 1, so 7 in all, while its case states 6. A check that
    // left out sub_first would let it pass.
    past.sub_terms = 2;
    past.sub_first = 1;
    ZqbMaterial curve = with_sub(of_class(ZQB_MATERIAL_PLASTIC_MULTI, 0), 1202);
    // Four strains and four stresses need 8 values, one more than its case states.
    curve.sub_terms = 4;
    ZqbMaterial code = with_sub(of_class(ZQB_MATERIAL_LINEAR_ISO, 0), 1105);
    const Case cases[] = {
        {"index past the materials", iso_record(1), 0, u"materials[0].Index"},
        {"negative index", iso_record(-1), 0, u"materials[0].Index"},
        {"unknown class", of_class(static_cast<ZqbMaterialClass>(12), 0), 0, u"materials[0]"},
        {"unknown sub-material code", code, 0, u"materials[0].SubMaterial"},
        {"Ogden law of seven terms", seven, 21, u"materials[0].SubMaterial.Mu"},
        {"Ogden terms past the values", past, 6, u"materials[0].SubMaterial.Mu"},
        {"curve past the values", curve, 7, u"materials[0].SubMaterial.Strain"},
    };
    // The buffer really holds 64 values; a case only states a smaller length, so the refusals
    // depend on that number alone.
    const std::vector<double> values(64, 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as a non-null marker so that the null check at the end proves the call itself
        // clears the output. It is neither dereferenced nor destroyed, which is why the call is
        // made directly and not through MaterialTable.
        CMaterialInfo* p = reinterpret_cast<CMaterialInfo*>(1);
        std::u16string text;
        EXPECT_EQ(Call([&](ZqbStatus* st) {
                      return zqb_postslv_materials_create(st, &c.record, 1, values.data(), c.values, &p);
                  }, &text),
                  ZQB_BAD_ARGUMENT);
        EXPECT_EQ(text, c.name);
        EXPECT_EQ(p, nullptr);
    }
}

// Counterpart of MaterialTable for properties. All names share one UTF-16 buffer in which
// name_first gives a record's start and a zero ends each name. materials is the number that the
// records' material sequences are checked against.
struct PropertyTable {
    zq::PropertyVector* p = nullptr;
    int32_t code;
    std::u16string text;
    PropertyTable(const std::vector<ZqbProperty>& records, const std::u16string& names, int32_t materials = 1) {
        code = Call(
            [&](ZqbStatus* st) {
                return zqb_postslv_properties_create(st, records.data(), static_cast<int32_t>(records.size()),
                                                     names.data(), static_cast<int64_t>(names.size()), materials, &p);
            },
            &text);
    }
    ~PropertyTable() { zqb_postslv_properties_destroy(p); }
};

TEST(PropertyConversion, KindsFieldsAndNames) {
    ZqbProperty beam{};
    beam.kind = ZQB_PROPERTY_BEAM;
    beam.area = 3.5;
    for (int k = 0; k < 6; ++k) beam.moment_area[k] = 10 + k;  // a0 .. a5
    beam.ref_vector[2] = 1;
    ZqbProperty shell{};
    shell.kind = ZQB_PROPERTY_SHELL;
    shell.thickness = 0.2;
    for (int k = 0; k < 9; ++k) shell.orientation[k] = k;
    ZqbProperty other{};  // a property of no known kind leaves its entry null
    ZqbProperty solid = solid_record(0);
    const std::u16string long_name(700, u'x');
    std::u16string names = u"beam5";
    // The zero is appended on its own because += with a literal stops before the literal's end
    // mark.
    names += u'\0';
    // Beam5 and its zero take six units, so the shell's name starts at 6; after 700 more and
    // another zero, the solid's starts at 707.
    shell.name_first = static_cast<int64_t>(names.size());
    names += long_name + u'\0';
    solid.name_first = static_cast<int64_t>(names.size());
    // Takes two UTF-16 units, a surrogate pair, which the conversion has to join into one wide
    // character; copying unit by unit would fail the comparison below.
    names += u"\U0001F600";  // one character outside the basic plane
    names += u'\0';
    PropertyTable t({beam, shell, other, solid}, names);
    ASSERT_EQ(t.code, ZQB_OK);
    ASSERT_EQ(t.p->size, 4);
    // The cast checks the class that was created, not just its fields: a property of another kind
    // gives null and the assertions below stop the test.
    auto* b = dynamic_cast<zq::Cpbeam*>((*t.p)[0]);
    auto* s = dynamic_cast<zq::Cpshell*>((*t.p)[1]);
    auto* d = dynamic_cast<zq::Cpsolid*>((*t.p)[3]);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(d, nullptr);
    // The empty entry keeps its place, so the solid after it stays at 3 and its index still equals
    // its host position.
    EXPECT_EQ((*t.p)[2], nullptr);
    // Host moments (a0 .. a5) stored as (a0, a1, a2, a5, a3, a4).
    const double moments[6] = {10, 11, 12, 15, 13, 14};
    // Entry 3 takes the host's a5 (15), and a3 and a4 (13, 14) each move up by one; a plain copy
    // would fail at entries 3 to 5.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(b->moment_area[k], moments[k]);
    EXPECT_EQ(b->area, 3.5);
    EXPECT_EQ(b->ref_vector[2], 1);
    EXPECT_EQ(std::wstring(b->name), L"beam5");
    EXPECT_EQ(b->index, 0);
    EXPECT_EQ(s->index, 1);
    EXPECT_EQ(s->thickness, 0.2);
    EXPECT_EQ(s->orientation[8], 8);
    // The 700 characters are cut to 639, and the cut name must still end in a zero, since the wide
    // string is built by reading up to one.
    EXPECT_EQ(std::wstring(s->name), std::wstring(639, L'x'));
    EXPECT_EQ(std::wstring(d->name), L"\U0001F600");
    EXPECT_EQ(d->index, 3);
}

TEST(PropertyConversion, BadRecordsAreRefusedByName) {
    ZqbProperty unended = solid_record(0);
    // The table counts one material by default, so 0 is the only valid sequence and both 1 and -1
    // are refused. Those two cases pass a single zero as names, a valid empty name, so that only
    // the sequence can be at fault.
    const struct {
        const char* what;
        ZqbProperty record;
        std::u16string names;
        std::u16string name;
    } cases[] = {
        {"material sequence past the materials", solid_record(1), std::u16string(1, u'\0'),
         u"feproperties[0].MaterialSequence"},
        {"negative material sequence", solid_record(-1), std::u16string(1, u'\0'),
         u"feproperties[0].MaterialSequence"},
        {"name without its end", unended, u"abc", u"feproperties[0].Name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only names.size() units are stated, so the zero that a string keeps after its last
        // character does not count as the end of "abc".
        PropertyTable t({c.record}, c.names);
        EXPECT_EQ(t.code, ZQB_BAD_ARGUMENT);
        EXPECT_EQ(t.text, c.name);
        // A refused table must stay null, as the destructor of PropertyTable runs for these cases
        // as well.
        EXPECT_EQ(t.p, nullptr);
    }
}

}  // namespace
