// Unit systems, conversion factors and expressions over a small unit table
// written into a temporary directory.
#include "KXUtil/KXUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace {

// Base units m, kg, sec, N, K, rad, W; exact decimal factors where they exist.
const char* const kTable = R"(<?xml version="1.0" encoding="utf-8"?>
<!-- test table -->
<UnitInfo>
  <Type name="L">
    <Unit name="m" factor="1"/>
    <Unit name="mm" factor="0.001"/>
    <Unit name="in" factor=" 0.0254in"/>
  </Type>
  <Type name="M">
    <Unit name="kg" factor="1"/>
    <Unit name="tonne" factor="1000"/>
  </Type>
  <Type name="T">
    <Unit name="sec" factor="1"/>
    <Unit name="ms" factor="0.001"/>
  </Type>
  <Type name="F">
    <Unit name="N" factor="1"/>
    <Unit name="kN" factor="1e3"/>
  </Type>
  <Type name="K" shifting="TRUE">
    <Unit name="K" factor="1" shift="0"/>
    <Unit name="°C" factor="1" shift="273.15"/>
    <Unit name="F" factor="0.55555555555555556" shift="255.37222222222222"/>
    <Unit name="&#176;R" factor="0.55555555555555556" shift="0"/>
  </Type>
  <Type name="A" shifting="yes">
    <Unit name="rad" factor="1" shift="5"/>
    <Unit name="deg" factor="0.017453292519943295"/>
  </Type>
  <Type name="P">
    <Unit name="W" factor="1"/>
    <Unit name="千瓦" factor="1000"/>
  </Type>
  <Other name="L"><Unit name="mm" factor="7"/></Other>
</UnitInfo>
)";

class KXUnitTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Load("units.xml", kTable)); }

    bool Load(const std::string& name, const std::string& bytes) {
        return KX::Unit::Initialize(kxtest::Wide(m_dir.Write(name, bytes)).c_str());
    }

    static KX::Unit System(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> units) {
        KX::Unit u;
        for (const auto& [type, name] : units) u.SetUnit(type, name);
        return u;
    }

    kxtest::TempDir m_dir;
};

// Relative comparison for factors spanning many decades.
void ExpectRel(double actual, double expected, double tol = 1e-14) {
    EXPECT_NEAR(actual / expected, 1.0, tol) << actual << " vs " << expected;
}

// UTF-16 bytes of a wide text, with or without byte-order mark.
std::string Utf16(const std::wstring& text, bool littleEndian, bool bom) {
    std::string out;
    auto put = [&](unsigned u) {
        const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        if (littleEndian) out += {lo, hi};
        else out += {hi, lo};
    };
    if (bom) put(0xFEFF);
    for (wchar_t w : text) {
        const unsigned c = static_cast<unsigned>(w);
        if (c < 0x10000) {
            put(c);
        } else {
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

TEST_F(KXUnitTest, FactorsOfOneType) {
    const KX::Unit mm = System({{L"L", L"mm"}}), m = System({{L"L", L"m"}});
    EXPECT_DOUBLE_EQ(mm.GetFactor(L"L"), 0.001);
    EXPECT_DOUBLE_EQ(mm.ConvertTo(m, L"L"), 1000.0);  // 1 m = 1000 mm
    EXPECT_DOUBLE_EQ(m.ConvertTo(mm, L"L"), 0.001);
    EXPECT_DOUBLE_EQ(System({{L"L", L"in"}}).GetFactor(L"L"), 0.0254);  // blanks and trailing text
    EXPECT_EQ(mm.ConvertTo(mm, L"Q"), 1.0);                             // the same object: no lookup
    EXPECT_DOUBLE_EQ(mm.ConvertTo(System({{L"L", L"mm"}}), L"L"), 1.0);

    // Missing units count as 0: a missing target gives 0, a missing own unit a
    // quotient by zero.
    const KX::Unit furlong = System({{L"L", L"furlong"}});
    EXPECT_EQ(mm.ConvertTo(furlong, L"L"), 0.0);
    EXPECT_TRUE(std::isinf(furlong.ConvertTo(mm, L"L")));
    EXPECT_EQ(mm.GetFactor(L"M"), 0.0);
    EXPECT_STREQ(mm.GetUnit(L"M"), L"");
    EXPECT_FALSE(mm.IsContain(L"M"));
    EXPECT_TRUE(mm.IsContain(L"L"));
    // An element other than Type under UnitInfo is ignored.
    EXPECT_DOUBLE_EQ(KX::Unit(mm).GetFactor(L"L"), 0.001);
}

TEST_F(KXUnitTest, AllTypesAtOnce) {
    const KX::Unit a = System({{L"L", L"mm"}, {L"F", L"kN"}});
    std::map<std::wstring, double> out{{L"junk", 1.0}};
    ASSERT_TRUE(a.ConvertTo(System({{L"L", L"m"}, {L"F", L"N"}}), out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_DOUBLE_EQ(out[L"L"], 1000.0);
    EXPECT_DOUBLE_EQ(out[L"F"], 0.001);

    EXPECT_FALSE(a.ConvertTo(System({{L"L", L"m"}}), out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(a.ConvertTo(System({{L"L", L"m"}, {L"M", L"kg"}}), out));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(KX::Unit().ConvertTo(KX::Unit(), out));
    EXPECT_TRUE(out.empty());
}

TEST_F(KXUnitTest, Expressions) {
    const KX::Unit si = System({{L"L", L"m"}, {L"M", L"kg"}, {L"T", L"sec"}, {L"F", L"N"}});
    const KX::Unit small = System({{L"L", L"mm"}, {L"M", L"tonne"}, {L"T", L"ms"}, {L"F", L"kN"}});
    KX::Unit::ConvertFactor cf(&si, &small);
    const struct { const wchar_t* expr; double factor; } cases[] = {
        {L"L", 1000.0},          // 1 m = 1000 mm
        {L"F/L^2", 1e-9},        // 1 N/m^2 = 1e-3 kN / 1e6 mm^2
        {L"F*L", 1.0},           // 1 N m = 1e-3 kN * 1e3 mm
        {L"M/L/T^2", 1e-12},     // kg/(m s^2): 1e-3 t * 1e-3 /mm * 1e-6 /ms^2
        {L"M/T^2", 1e-9},
        {L"L^10", 1e30},         // whole exponent, not L^1 and a stray 0
        {L"L^-2", 1e-6},
        {L"L^+2", 1e6},
        {L"T^-12", 1e-36},
        {L"L^", 1000.0},         // no digits: exponent 1
        {L"mm", 1.0},            // no capital letter: no term
        {L"", 1.0},
        {L" M * L / T ^2", 1e-3},  // a blank splits '^' from its letter: M L / T
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.expr, c.expr + wcslen(c.expr)));
        ExpectRel(cf[c.expr], c.factor);
        ExpectRel(cf[c.expr], c.factor);  // cached
    }
    // A cached factor is not refreshed when the systems change.
    KX::Unit target = small;
    KX::Unit::ConvertFactor live(&si, &target);
    ExpectRel(live[L"L"], 1000.0);
    target.SetUnit(L"L", L"m");
    ExpectRel(live[L"L"], 1000.0);
    ExpectRel(KX::Unit::ConvertFactor(&si, &live)[L"L"], 1.0);  // to taken from live
}

TEST_F(KXUnitTest, FactorsAreCachedByTextNotByAddress) {
    const KX::Unit si = System({{L"L", L"m"}, {L"M", L"kg"}, {L"T", L"sec"}, {L"F", L"N"}});
    const KX::Unit small = System({{L"L", L"mm"}, {L"M", L"tonne"}, {L"T", L"ms"}, {L"F", L"kN"}});
    KX::Unit::ConvertFactor cf(&si, &small);
    // One buffer, rewritten between the lookups: each text gets its own factor,
    // also a prefix or an extension of the text asked for before at this address.
    wchar_t buffer[32];
    const struct { const wchar_t* expr; double factor; } cases[] = {
        {L"F/L^2", 1e-9},  {L"F/L^2", 1e-9},  {L"F/L", 1e-6},    {L"F/L^2", 1e-9},
        {L"F/L^2*L", 1e-12}, {L"L", 1000.0},  {L"", 1.0},        {L"F/L^2", 1e-9},
        // Longer than the texts kept by address.
        {L"F/L^2 (pressure)", 1e-9}, {L"F/L^2 (pressur)", 1e-9}, {L"F", 1e-3},
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << pass << " " << std::string(c.expr, c.expr + wcslen(c.expr)));
            wcscpy(buffer, c.expr);
            ExpectRel(cf[buffer], c.factor);
            ExpectRel(cf[c.expr], c.factor);
        }
    }
    EXPECT_EQ(cf[nullptr], 1.0);  // no text: the empty expression

    // Enough expressions for the cache to grow several times; every factor
    // stays with its text.
    const struct { const wchar_t* quantity; double factor; } kinds[] = {
        {L"L", 1000.0}, {L"F", 1e-3}, {L"F/L^2", 1e-9}, {L"M/L^3", 1e-12}};
    std::vector<std::wstring> texts;
    for (int i = 0; i < 300; ++i)
        texts.push_back(std::wstring(kinds[i % 4].quantity) + L" n" + std::to_wstring(i));
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < 300; ++i) ExpectRel(cf[texts[i].c_str()], kinds[i % 4].factor);

    // Copies keep the cached factors, which are not refreshed when the target
    // changes; a moved-from object computes them again. Each factor is asked
    // for twice, so that it is also among the texts kept by address.
    const auto twice = [](KX::Unit::ConvertFactor& c, const wchar_t* e) { c[e]; return c[e]; };
    KX::Unit target = small;
    KX::Unit::ConvertFactor live(&si, &target);
    ExpectRel(twice(live, L"F/L^2"), 1e-9);
    target.SetUnit(L"L", L"m");
    KX::Unit::ConvertFactor copy(live);
    ExpectRel(twice(copy, L"F/L^2"), 1e-9);
    ExpectRel(twice(copy, L"L"), 1.0);
    KX::Unit::ConvertFactor moved(std::move(live));
    ExpectRel(twice(moved, L"F/L^2"), 1e-9);
    ExpectRel(twice(live, L"F/L^2"), 1e-3);  // its cache went with the move
    KX::Unit::ConvertFactor assigned(&si, &si);
    ExpectRel(twice(assigned, L"F/L^2"), 1.0);
    assigned = copy;
    ExpectRel(twice(assigned, L"F/L^2"), 1e-9);
    ExpectRel(twice(assigned, L"L"), 1.0);
    KX::Unit::ConvertFactor other(&si, &si);
    ExpectRel(twice(other, L"F/L^2"), 1.0);
    other = std::move(moved);
    ExpectRel(twice(other, L"F/L^2"), 1e-9);
    ExpectRel(twice(other, L"F"), 1e-3);
    ExpectRel(twice(moved, L"F/L^2"), 1e-3);
}

TEST_F(KXUnitTest, EqualSystemsGiveOneForAnyExpression) {
    const KX::Unit a = System({{L"L", L"mm"}}), b = System({{L"L", L"mm"}});
    KX::Unit::ConvertFactor same(&a, &a), equal(&a, &b);
    EXPECT_EQ(same[L"Z/Q^3"], 1.0);
    EXPECT_EQ(equal[L"Z/Q^3"], 1.0);
    EXPECT_TRUE(std::isnan(KX::Unit::ConvertFactor(&a, static_cast<const KX::Unit*>(nullptr))[L"L"]));
}

TEST_F(KXUnitTest, LettersLoadedAfterTheFirstParseAreFound) {
    // Y is no type of the table yet: the parse of "Y" does not know it.
    const KX::Unit a = System({{L"Y", L"small"}}), b = System({{L"Y", L"big"}});
    KX::Unit::ConvertFactor before(&a, &b);
    EXPECT_TRUE(std::isnan(before[L"Y"]));  // 0 / 0
    ASSERT_TRUE(Load("y.xml", R"(<UnitInfo><Type name="Y"><Unit name="small" factor="1"/>
        <Unit name="big" factor="10"/></Type></UnitInfo>)"));
    KX::Unit::ConvertFactor after(&a, &b);
    ExpectRel(after[L"Y"], 0.1);
    ExpectRel(after[L"Y^2"], 0.01);
}

TEST_F(KXUnitTest, ShiftingUnits) {
    const KX::Unit c = System({{L"K", L"°C"}}), f = System({{L"K", L"F"}}), k = System({{L"K", L"K"}});
    const KX::Unit r = System({{L"K", L"°R"}});  // name written as a character reference
    const struct { const KX::Unit* from; const KX::Unit* to; double value, expected; } cases[] = {
        {&c, &f, 100.0, 212.0},   {&c, &f, -40.0, -40.0}, {&f, &c, 32.0, 0.0},
        {&k, &c, 0.0, -273.15},   {&c, &k, 25.0, 298.15}, {&f, &r, 0.0, 459.67},
    };
    for (const auto& t : cases) {
        KX::Unit::ConvertFactor cf(t.from, t.to);
        EXPECT_NEAR(cf.CalculateShiftingUnit(L"K", t.value), t.expected, 1e-9);
    }
    // "yes" does not mark a shifting type: the shift of rad is not read.
    const KX::Unit rad = System({{L"A", L"rad"}}), deg = System({{L"A", L"deg"}});
    EXPECT_NEAR(KX::Unit::ConvertFactor(&rad, &deg).CalculateShiftingUnit(L"A", M_PI), 180.0, 1e-12);
}

TEST_F(KXUnitTest, UnitConsistencyFactor) {
    const KX::Unit si = System({{L"L", L"m"}, {L"M", L"kg"}, {L"T", L"sec"}, {L"F", L"N"}});
    const KX::Unit mmTonne = System({{L"L", L"mm"}, {L"M", L"tonne"}, {L"T", L"sec"}, {L"F", L"N"}});
    const KX::Unit mmKg = System({{L"L", L"mm"}, {L"M", L"kg"}, {L"T", L"sec"}, {L"F", L"N"}});
    KX::Unit::ConvertFactor a(&si, &mmTonne), b(&mmKg, &si);
    EXPECT_DOUBLE_EQ(a.GetFromUCF(), 1.0);
    EXPECT_DOUBLE_EQ(a.GetToUCF(), 1.0);   // N = t mm / s^2
    EXPECT_DOUBLE_EQ(b.GetFromUCF(), 1000.0);
}

TEST_F(KXUnitTest, NonAsciiNames) {
    const KX::Unit kw = System({{L"P", L"千瓦"}}), w = System({{L"P", L"W"}});
    EXPECT_DOUBLE_EQ(kw.GetFactor(L"P"), 1000.0);
    EXPECT_DOUBLE_EQ(KX::Unit::ConvertFactor(&kw, &w)[L"P"], 1000.0);
    EXPECT_DOUBLE_EQ(System({{L"K", L"°C"}}).GetFactor(L"K"), 1.0);
}

TEST_F(KXUnitTest, ReloadingReplacesFactorsAndShifts) {
    ASSERT_TRUE(Load("second.xml", R"(<UnitInfo>
        <Type name="L"><Unit name="mm" factor="0.01"/><Unit name="cm" factor="0.01"/></Type>
        <Type name="K" shifting="true"><Unit name="°C" factor="1" shift="273.15"/></Type>
        </UnitInfo>)"));
    EXPECT_DOUBLE_EQ(System({{L"L", L"mm"}}).GetFactor(L"L"), 0.01);
    EXPECT_DOUBLE_EQ(System({{L"L", L"m"}}).GetFactor(L"L"), 1.0);  // kept
    EXPECT_DOUBLE_EQ(System({{L"L", L"cm"}}).GetFactor(L"L"), 0.01);
    // The shifts of K are now those of the second file only (F has none),
    // while the factor of F stays.
    const KX::Unit c = System({{L"K", L"°C"}}), f = System({{L"K", L"F"}});
    EXPECT_NEAR(KX::Unit::ConvertFactor(&c, &f).CalculateShiftingUnit(L"K", 0.0), 491.67, 1e-9);
}

TEST_F(KXUnitTest, Utf16Copies) {
    const std::wstring table =
        L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<UnitInfo>\r\n"
        L"  <Type name=\"W\"><Unit name=\"J\" factor=\"1\"/><Unit name=\"千焦\" factor=\"FACTOR\"/>"
        L"<Unit name=\"\U0001F525\" factor=\"3\"/></Type>\r\n</UnitInfo>\r\n";
    const KX::Unit kj = System({{L"W", L"千焦"}}), fire = System({{L"W", L"\U0001F525"}});
    const struct { const char* name; bool le, bom; const wchar_t* factor; double expected; } cases[] = {
        {"le_bom.xml", true, true, L"1000", 1000.0},
        {"be_bom.xml", false, true, L"2000", 2000.0},
        {"le.xml", true, false, L"3000", 3000.0},
        {"be.xml", false, false, L"4000", 4000.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring text = table;
        text.replace(text.find(L"FACTOR"), 6, c.factor);
        ASSERT_TRUE(Load(c.name, Utf16(text, c.le, c.bom)));
        EXPECT_DOUBLE_EQ(kj.GetFactor(L"W"), c.expected);
        EXPECT_DOUBLE_EQ(fire.GetFactor(L"W"), 3.0);
    }
}

TEST_F(KXUnitTest, BadFilesLeaveTheTablesAsTheyWere) {
    const KX::Unit mm = System({{L"L", L"mm"}});
    const struct { const char* name; const char* bytes; const char* trace; } cases[] = {
        {"noroot.xml", "<Units><Type name=\"L\"><Unit name=\"mm\" factor=\"5\"/></Type></Units>",
         "has no UnitInfo element"},
        {"empty.xml", "", "has no UnitInfo element"},
        {"broken.xml", "<UnitInfo><Type name=\"L\"><Unit name=\"mm\" factor=\"5\"/>", "unexpected end of data"},
        {"badref.xml", "<UnitInfo><Type name=\"L&#1114112;\"/></UnitInfo>", "invalid numeric character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kxtest::TraceCapture trace;
        EXPECT_FALSE(Load(c.name, c.bytes));
        EXPECT_NE(trace.Text().find(c.trace), std::string::npos) << trace.Text();
        EXPECT_DOUBLE_EQ(mm.GetFactor(L"L"), 0.001);
    }
    kxtest::TraceCapture trace;
    EXPECT_FALSE(KX::Unit::Initialize(kxtest::Wide(m_dir.Path("missing.xml")).c_str()));
    EXPECT_FALSE(KX::Unit::Initialize(nullptr));
    EXPECT_TRUE(kxUnitInitialize(kxtest::Wide(m_dir.Path("missing.xml")).c_str()));
    EXPECT_DOUBLE_EQ(mm.GetFactor(L"L"), 0.001);
}

TEST_F(KXUnitTest, ElementsWithoutNameAreSkipped) {
    kxtest::TraceCapture trace;
    ASSERT_TRUE(Load("noname.xml", R"(<UnitInfo>
        <Type><Unit name="x" factor="9"/></Type>
        <Type name="L"><Unit factor="9"/><Unit name="yd" factor="0.9144"/><Unit name="empty" factor=""/></Type>
        <Type name=""><Unit name="u" factor="2"/></Type>
        </UnitInfo>)"));
    EXPECT_NE(trace.Text().find("Type element without name"), std::string::npos);
    EXPECT_NE(trace.Text().find("Unit element without name in type L"), std::string::npos);
    EXPECT_DOUBLE_EQ(System({{L"L", L"yd"}}).GetFactor(L"L"), 0.9144);
    EXPECT_EQ(System({{L"L", L"empty"}}).GetFactor(L"L"), 0.0);
    EXPECT_DOUBLE_EQ(System({{L"", L"u"}}).GetFactor(L""), 2.0);  // present but empty name
    EXPECT_DOUBLE_EQ(System({{L"L", L"mm"}}).GetFactor(L"L"), 0.001);
}

TEST_F(KXUnitTest, DefaultsAfterDeserialization) {
    KX::Unit empty;
    empty.OnDeserialization();
    EXPECT_TRUE(empty == System({{L"K", L"C"}, {L"P", L"W"}, {L"W", L"J"}}));
    KX::Unit some = System({{L"K", L"F"}, {L"L", L"m"}});
    some.OnDeserialization();
    EXPECT_TRUE(some == System({{L"K", L"F"}, {L"L", L"m"}, {L"P", L"W"}, {L"W", L"J"}}));
}

TEST_F(KXUnitTest, FlatFunctions) {
    KX::Unit* from = nullptr;
    KX::Unit* to = nullptr;
    ASSERT_TRUE(kxUnitAllocate(&from));
    ASSERT_TRUE(kxUnitSetUnit(from, L"L", L"m"));
    ASSERT_TRUE(kxUnitSetUnit(from, L"F", L"N"));
    ASSERT_TRUE(kxUnitAllocateUnits(&to, from));
    ASSERT_TRUE(kxUnitSetUnit(to, L"L", L"mm"));
    const wchar_t* name = nullptr;
    bool has = false;
    double v = 0;
    EXPECT_TRUE(kxUnitGetUnit(to, L"L", &name));
    EXPECT_STREQ(name, L"mm");
    EXPECT_TRUE(kxUnitIsContain(from, L"F", &has) && has);
    EXPECT_TRUE(kxUnitGetFactor(to, L"L", &v));
    EXPECT_DOUBLE_EQ(v, 0.001);
    EXPECT_TRUE(kxUnitConvertTo(to, from, L"L", &v));
    EXPECT_DOUBLE_EQ(v, 1000.0);

    KX::Unit::ConvertFactor* cf = nullptr;
    ASSERT_TRUE(kxConvertFactorAllocate(&cf, from, to));
    EXPECT_TRUE(kxConvertFactorOperator(cf, L"F*L", &v));
    EXPECT_DOUBLE_EQ(v, 1000.0);  // 1 N m = 1000 N mm
    EXPECT_TRUE(kxConvertFactorGetFromUCF(cf, &v));
    EXPECT_TRUE(kxConvertFactorGetToUCF(cf, &v));
    KX::Unit* copy = nullptr;
    ASSERT_TRUE(kxConvertFactorGetToUnit(cf, &copy));
    kxUnitSetUnit(copy, L"L", L"in");
    EXPECT_STREQ(cf->GetToUnit()->GetUnit(L"L"), L"mm");  // an independent copy
    EXPECT_TRUE(kxUnitDeAllocate(copy));

    // Null pointers: false and nothing done.
    EXPECT_FALSE(kxUnitAllocate(nullptr));
    EXPECT_FALSE(kxUnitAllocateUnits(&copy, nullptr));
    EXPECT_FALSE(kxUnitDeAllocate(nullptr));
    EXPECT_FALSE(kxUnitSetUnit(nullptr, L"L", L"m"));
    EXPECT_FALSE(kxUnitGetUnit(nullptr, L"L", &name));
    EXPECT_FALSE(kxUnitIsContain(nullptr, L"L", &has));
    EXPECT_FALSE(kxUnitGetFactor(nullptr, L"L", &v));
    EXPECT_FALSE(kxUnitGetFactor(from, L"L", nullptr));
    EXPECT_FALSE(kxUnitConvertTo(nullptr, from, L"L", &v));
    EXPECT_FALSE(kxUnitOnDeserialization(nullptr));
    EXPECT_FALSE(kxConvertFactorAllocate(&cf, nullptr, to));
    EXPECT_FALSE(kxConvertFactorOperator(nullptr, L"L", &v));
    EXPECT_FALSE(kxConvertFactorCalculateShiftingUnit(nullptr, L"K", 1.0, &v));
    EXPECT_FALSE(kxConvertFactorGetFromUCF(nullptr, &v));
    EXPECT_FALSE(kxConvertFactorGetToUCF(nullptr, &v));
    EXPECT_FALSE(kxConvertFactorGetToUnit(nullptr, &copy));
    EXPECT_FALSE(kxConvertFactorDeAllocate(nullptr, from, to));
    EXPECT_FALSE(kxConvertFactorDeAllocate(cf, from, nullptr));
    EXPECT_TRUE(kxUnitInitialize(nullptr));

    EXPECT_TRUE(kxConvertFactorDeAllocate(cf, from, to));

    // The same system as source and target is deleted once (the sanitizer
    // build reports a second delete).
    KX::Unit* one = nullptr;
    ASSERT_TRUE(kxUnitAllocate(&one));
    ASSERT_TRUE(kxConvertFactorAllocate(&cf, one, one));
    EXPECT_TRUE(kxConvertFactorCalculateShiftingUnit(cf, L"K", 1.0, &v));
    EXPECT_TRUE(kxConvertFactorDeAllocate(cf, one, one));
}

}  // namespace
