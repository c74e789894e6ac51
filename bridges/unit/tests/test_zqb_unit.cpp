// Tests of the unit shim's C surface: refused arguments with their codes and
// names, handles cleared on failure, text conversion at the surface, the
// factor list and the conversion object's private copies. The managed tests
// cover the bridge's behaviour; these also run every path under the leak
// checker without Mono.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "native/zqb_unit.h"

namespace {

// Exercises the shim through its C functions, and looks into KX::Unit directly where the inside
// state matters. Text reads a status, Take consumes a returned text, and UnitHandle owns a unit
// for the length of a test. The tests move from refused calls to text conversion, the factor list
// and conversion objects. The unit table loaded in the last test isn't tied to a unit handle,
// whereas the factor list test is written for a state without one, so their order matters.
std::u16string Text(const ZqbStatus& s) { return s.text ? std::u16string(s.text, s.length) : u""; }

// Takes the text of a successful get and frees it.
std::u16string Take(ZqbText t) {
    // The text is copied by its length before the free, as t.data is gone afterwards.
    std::u16string s(t.data, t.length);
    zqb_unit_text_free(t.data);
    return s;
}

struct UnitHandle {
    KX::Unit* p = nullptr;
    // EXPECT is used because the ASSERT macros return from the function, which a constructor
    // doesn't allow. After a failed create p stays null, which the destructor's call ignores.
    UnitHandle() { EXPECT_EQ(zqb_unit_create(nullptr, &p), ZQB_OK); }
    ~UnitHandle() { zqb_unit_destroy(p); }
    void Set(const char16_t* type, const char16_t* name) { EXPECT_EQ(zqb_unit_set_unit(nullptr, p, type, name), ZQB_OK); }
};

// Runs one refused call per row and compares the code and the argument name in the status.
TEST(ZqbUnit, NullArgumentsAreRefusedWithTheirNames) {
    UnitHandle u;
    KX::Unit* out = nullptr;
    ZqbText text{};
    uint8_t flag = 0;
    double value = 0;
    ZqbFactorList* list = nullptr;
    KX::Unit::ConvertFactor* cf = nullptr;
    KX::Unit *a = nullptr, *b = nullptr;
    struct Case {
        const char* call;
        std::function<int32_t(ZqbStatus*)> run;
        std::u16string name;
    };
    // The lambdas capture the locals by reference, so each run sees the values set at the top of
    // the loop below. A row leaves one required argument null and keeps those checked before it
    // valid, so that the name reported is the one under test.
    const Case cases[] = {
        {"create", [&](ZqbStatus* s) { return zqb_unit_create(s, nullptr); }, u"out"},
        {"copy", [&](ZqbStatus* s) { return zqb_unit_copy(s, nullptr, &out); }, u"source"},
        {"set", [&](ZqbStatus* s) { return zqb_unit_set_unit(s, nullptr, u"L", u"m"); }, u"unit"},
        {"get", [&](ZqbStatus* s) { return zqb_unit_get_unit(s, u.p, u"L", nullptr); }, u"out"},
        {"is_contain", [&](ZqbStatus* s) { return zqb_unit_is_contain(s, nullptr, u"L", &flag); }, u"unit"},
        {"get_factor", [&](ZqbStatus* s) { return zqb_unit_get_factor(s, u.p, u"L", nullptr); }, u"out"},
        {"convert_to", [&](ZqbStatus* s) { return zqb_unit_convert_to(s, u.p, nullptr, u"L", &value); }, u"to"},
        {"convert_to_all", [&](ZqbStatus* s) { return zqb_unit_convert_to_all(s, u.p, u.p, &flag, &list, nullptr); },
         u"count"},
        {"list_item", [&](ZqbStatus* s) { return zqb_unit_factor_list_item(s, nullptr, 0, &text, &value); }, u"list"},
        {"on_deserialization", [&](ZqbStatus* s) { return zqb_unit_on_deserialization(s, nullptr); }, u"unit"},
        {"equals", [&](ZqbStatus* s) { return zqb_unit_equals(s, nullptr, u.p, &flag); }, u"left"},
        {"initialize", [&](ZqbStatus* s) { return zqb_unit_initialize(s, u"x.xml", nullptr); }, u"loaded"},
        {"cf_create", [&](ZqbStatus* s) { return zqb_unit_cf_create(s, u.p, nullptr, &cf, &a, &b); }, u"to"},
        {"cf_create_from", [&](ZqbStatus* s) { return zqb_unit_cf_create_from(s, u.p, nullptr, &cf, &a, &b); },
         u"other"},
        {"cf_get", [&](ZqbStatus* s) { return zqb_unit_cf_get(s, nullptr, u"L", &value); }, u"factor"},
        {"cf_shifting", [&](ZqbStatus* s) { return zqb_unit_cf_shifting(s, nullptr, u"K", 1.0, &value); }, u"factor"},
        {"cf_from_ucf", [&](ZqbStatus* s) { return zqb_unit_cf_from_ucf(s, nullptr, &value); }, u"factor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // The address of value serves only as a non-null marker and is never dereferenced.
        // Starting from null would let a call that forgot to clear its outputs pass.
        out = reinterpret_cast<KX::Unit*>(&value);  // handle outputs must be cleared
        list = reinterpret_cast<ZqbFactorList*>(&value);
        cf = reinterpret_cast<KX::Unit::ConvertFactor*>(&value);
        a = b = out;
        ZqbStatus s{};
        EXPECT_EQ(c.run(&s), ZQB_NULL_ARGUMENT);
        EXPECT_EQ(s.code, ZQB_NULL_ARGUMENT);
        EXPECT_EQ(Text(s), c.name);
        // Each pass frees its own status text, which the leak checker would otherwise report.
        zqb_unit_status_free(&s);
        EXPECT_EQ(s.text, nullptr);
        // The outputs are compared only for the calls that receive them; in the other rows the
        // marker rightly stays in place.
        if (std::string_view(c.call) == "copy") {
            EXPECT_EQ(out, nullptr);
        }
        if (std::string_view(c.call) == "convert_to_all") {
            EXPECT_EQ(list, nullptr);
        }
        if (std::string_view(c.call).starts_with("cf_create")) {
            EXPECT_EQ(cf, nullptr);
            EXPECT_EQ(a, nullptr);
            EXPECT_EQ(b, nullptr);
        }
    }
}

TEST(ZqbUnit, TextIsUtf16OnTheSurfaceAndUtf32Inside) {
    UnitHandle u;
    // U+1D11E takes two UTF-16 units, D834 and DD1E, so this name has three units outside but two
    // wide characters inside.
    u.Set(u"L", u"\U0001D11Em");
    // The explicit lengths 3 and 8 keep the embedded zeros, which a plain literal would cut off.
    // The shim must stop at them and store T with sec.
    u.Set(std::u16string(u"T\0x", 3).c_str(), std::u16string(u"sec\0junk", 8).c_str());
    // Null texts read as empty, so this stores an empty name under the empty type, found by
    // IsContain below.
    u.Set(nullptr, nullptr);
    const std::wstring inside = u.p->GetUnit(L"L");
    // ASSERT stops the test here, since the next line indexes into the string.
    ASSERT_EQ(inside.size(), 2u);
    EXPECT_EQ(static_cast<uint32_t>(inside[0]), 0x1D11Eu);
    EXPECT_STREQ(u.p->GetUnit(L"T"), L"sec");
    EXPECT_TRUE(u.p->IsContain(L""));

    ZqbText t{};
    ASSERT_EQ(zqb_unit_get_unit(nullptr, u.p, u"L", &t), ZQB_OK);
    // The text is also zero-terminated, and its length doesn't count that zero.
    EXPECT_EQ(t.data[t.length], 0);
    EXPECT_EQ(Take(t), u"\U0001D11Em");
    // A type the unit lacks gives success with an empty text, which Take still frees.
    ASSERT_EQ(zqb_unit_get_unit(nullptr, u.p, u"missing", &t), ZQB_OK);
    EXPECT_EQ(Take(t), u"");
    // 9 is neither of the two possible results, so a call that wrote nothing would show.
    uint8_t contained = 9;
    ASSERT_EQ(zqb_unit_is_contain(nullptr, u.p, u"T", &contained), ZQB_OK);
    EXPECT_EQ(contained, 1);
}

TEST(ZqbUnit, FactorListHoldsTheMapAndRefusesIndexesOutsideIt) {
    // Without a loaded table every factor is a quotient of zeros; the list
    // is about order, count and bounds.
    UnitHandle a, b, small;
    // The types are set out of order, so the sorted order expected below can't come from
    // insertion.
    for (const char16_t* type : {u"W", u"A", u"L"}) {
        a.Set(type, u"x");
        b.Set(type, u"y");
    }
    small.Set(u"L", u"m");
    uint8_t converted = 9;
    ZqbFactorList* list = nullptr;
    int32_t count = -1;
    ASSERT_EQ(zqb_unit_convert_to_all(nullptr, a.p, b.p, &converted, &list, &count), ZQB_OK);
    EXPECT_EQ(converted, 1);
    ASSERT_EQ(count, 3);
    const char16_t* order[] = {u"A", u"L", u"W"};
    for (int32_t i = 0; i < count; ++i) {
        ZqbText code{};
        double f = 0;
        ASSERT_EQ(zqb_unit_factor_list_item(nullptr, list, i, &code, &f), ZQB_OK);
        EXPECT_EQ(Take(code), order[i]);
    }
    // -1 and 3 lie just outside the valid range 0 to 2; the two extremes would reveal a cast or
    // overflow made before the check.
    for (int32_t bad : {-1, 3, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(bad);
        ZqbStatus s{};
        ZqbText code{};
        double f = 0;
        EXPECT_EQ(zqb_unit_factor_list_item(&s, list, bad, &code, &f), ZQB_BAD_ARGUMENT);
        EXPECT_EQ(Text(s), u"index");
        // A refused index leaves code untouched, so there is no text to free.
        EXPECT_EQ(code.data, nullptr);
        zqb_unit_status_free(&s);
    }
    zqb_unit_factor_list_free(list);

    // small has L but lacks W and A, so the conversion reports 0 with no entries. The call itself
    // succeeds, and its list needs freeing like a full one.
    ASSERT_EQ(zqb_unit_convert_to_all(nullptr, a.p, small.p, &converted, &list, &count), ZQB_OK);
    EXPECT_EQ(converted, 0);
    EXPECT_EQ(count, 0);
    zqb_unit_factor_list_free(list);
    zqb_unit_factor_list_free(nullptr);
}

TEST(ZqbUnit, ConversionObjectsConvertBetweenPrivateCopies) {
    // The process id keeps runs at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("zqb_unit_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "units.xml";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before Initialize reads it.
    std::ofstream(path) << "<UnitInfo><Type name=\"L\"><Unit name=\"m\" factor=\"1\"/>"
                           "<Unit name=\"mm\" factor=\"0.001\"/><Unit name=\"in\" factor=\"0.0254\"/></Type>"
                           "</UnitInfo>";
    const std::u16string upath = zqb::ToUtf16(path.wstring());
    uint8_t loaded = 9;
    ASSERT_EQ(zqb_unit_initialize(nullptr, upath.c_str(), &loaded), ZQB_OK);
    EXPECT_EQ(loaded, 1);
    // A failed load returns ZQB_OK with loaded 0 and must keep the earlier table: the factors
    // checked below still come from the first file.
    ASSERT_EQ(zqb_unit_initialize(nullptr, u"/nonexistent/units.xml", &loaded), ZQB_OK);
    EXPECT_EQ(loaded, 0);
    std::filesystem::remove_all(dir);

    UnitHandle m, mm, in;
    m.Set(u"L", u"m");
    mm.Set(u"L", u"mm");
    in.Set(u"L", u"in");
    KX::Unit::ConvertFactor* cf = nullptr;
    KX::Unit *from = nullptr, *to = nullptr;
    ASSERT_EQ(zqb_unit_cf_create(nullptr, m.p, mm.p, &cf, &from, &to), ZQB_OK);
    EXPECT_NE(from, m.p);
    EXPECT_NE(to, mm.p);
    // The object points at the very copies handed out, which is why they may be destroyed only
    // after it.
    EXPECT_EQ(cf->GetFromUnit(), from);
    EXPECT_EQ(cf->GetToUnit(), to);
    // If cf read mm itself, the factor below would become 1 / 0.0254, about 39.37, in place of 1 /
    // 0.001 = 1000.
    mm.Set(u"L", u"in");  // the host changes its system afterwards
    double f = 0;
    ASSERT_EQ(zqb_unit_cf_get(nullptr, cf, u"L", &f), ZQB_OK);
    EXPECT_DOUBLE_EQ(f, 1000.0);

    // A conversion object from in to cf's target (mm, as copied).
    KX::Unit::ConvertFactor* cf2 = nullptr;
    KX::Unit *from2 = nullptr, *to2 = nullptr;
    // The target is the copy inside cf, still in mm though mm.p now says in, so the factor is
    // 0.0254 / 0.001 = 25.4.
    ASSERT_EQ(zqb_unit_cf_create_from(nullptr, in.p, cf, &cf2, &from2, &to2), ZQB_OK);
    EXPECT_NE(to2, to);
    // Releasing cf and its copies before cf2 is used proves that cf2 took copies of its own.
    zqb_unit_cf_destroy(cf);
    zqb_unit_destroy(from);
    zqb_unit_destroy(to);
    ASSERT_EQ(zqb_unit_cf_get(nullptr, cf2, u"L", &f), ZQB_OK);
    EXPECT_DOUBLE_EQ(f, 25.4);
    uint8_t equal = 9;
    // to2 holds mm and mm.p holds in, so the two units must differ.
    ASSERT_EQ(zqb_unit_equals(nullptr, to2, mm.p, &equal), ZQB_OK);
    EXPECT_EQ(equal, 0);
    zqb_unit_cf_destroy(cf2);
    zqb_unit_destroy(from2);
    zqb_unit_destroy(to2);
    zqb_unit_cf_destroy(nullptr);
    zqb_unit_destroy(nullptr);
}

}  // namespace
