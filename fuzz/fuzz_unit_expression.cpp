// Fuzz target: unit expressions ("F/L^2") through the parser and the cached
// conversion factor of KX::Unit::ConvertFactor, over a fixed unit table.
//
// Input: the expression as UTF-8 text (invalid bytes become U+FFFD). The whole
// text goes through the parser, which must find one term per capital letter,
// in order, those after the first '/' in the denominator, each with the
// exponent written after it ('^', a sign, digits; saturated at INT_MAX) or 1.
// Its first five bytes also make a short expression over "FLMT/^-2" for the
// cached factor (the process-wide cache keeps every expression, so the set of
// expressions it sees is kept small): the factor equals the quotient of the
// two systems' term products formed from their table factors, the same
// expression gives the same factor again, the reverse conversion is its
// inverse, and two systems with the same units give exactly 1.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "KXUtil/KXUnit.h"
#include "fuzz_support.h"
#include "text/KXStringUtf8.h"
#include "units/KXUnitTable.h"

namespace {

constexpr char kTable[] = R"(<?xml version="1.0" encoding="utf-8"?>
<UnitInfo>
  <Type name="L"><Unit name="m" factor="1"/><Unit name="mm" factor="0.001"/><Unit name="in" factor="0.0254"/></Type>
  <Type name="M"><Unit name="kg" factor="1"/><Unit name="tonne" factor="1000"/></Type>
  <Type name="T"><Unit name="sec" factor="1"/><Unit name="ms" factor="0.001"/></Type>
  <Type name="F"><Unit name="N" factor="1"/><Unit name="kN" factor="1000"/><Unit name="lbf" factor="4.4482216152605"/></Type>
</UnitInfo>
)";

struct Systems {
    KX::Unit from, to, from_copy;
};

const Systems& GetSystems() {
    static const Systems s = [] {
        const std::string path = zqfuzz::ScratchDir::Get().Path("units.xml");
        zqfuzz::WriteFile(path, kTable);
        const std::wstring wide(path.begin(), path.end());
        ZQ_FUZZ_CHECK(KX::Unit::Initialize(wide.c_str()), "the unit table of the target does not load");
        Systems u;
        const wchar_t* from[][2] = {{L"L", L"mm"}, {L"M", L"tonne"}, {L"T", L"ms"}, {L"F", L"kN"}};
        const wchar_t* to[][2] = {{L"L", L"in"}, {L"M", L"kg"}, {L"T", L"sec"}, {L"F", L"lbf"}};
        for (const auto& p : from) u.from.SetUnit(p[0], p[1]);
        for (const auto& p : to) u.to.SetUnit(p[0], p[1]);
        u.from_copy = u.from;
        return u;
    }();
    return s;
}

bool IsCapital(wchar_t c) { return c >= L'A' && c <= L'Z'; }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The exponent written after the capital at i: '^', an optional sign, digits.
int WrittenExponent(const std::wstring& e, size_t i) {
    size_t k = i + 1;
    if (k >= e.size() || e[k] != L'^') return 1;
    ++k;
    bool negative = false;
    if (k < e.size() && (e[k] == L'+' || e[k] == L'-')) negative = e[k++] == L'-';
    if (k >= e.size() || !IsDigit(e[k])) return 1;
    long long v = 0;
    for (; k < e.size() && IsDigit(e[k]); ++k) v = std::min<long long>(INT_MAX, v * 10 + (e[k] - L'0'));
    return static_cast<int>(negative ? -v : v);
}

double Product(const std::vector<KX::UnitTerm>& terms, const KX::Unit& u) {
    double p = 1.0;
    for (const KX::UnitTerm& t : terms) {
        const wchar_t code[2] = {t.code, L'\0'};
        p *= std::pow(u.GetFactor(code), t.exponent);
    }
    return p;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Systems& u = GetSystems();

    // The parser on the whole text.
    const std::wstring text = KX::Utf8::ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
    const KX::ParsedUnitExpression parsed = KX::ParseUnitExpression(text);
    size_t num = 0, den = 0;
    bool after_slash = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'/') after_slash = true;
        if (!IsCapital(text[i])) continue;
        const std::vector<KX::UnitTerm>& side = after_slash ? parsed.denominator : parsed.numerator;
        size_t& n = after_slash ? den : num;
        ZQ_FUZZ_CHECK(n < side.size(), "a capital letter without its term");
        ZQ_FUZZ_CHECK(side[n].code == text[i], "a term with another letter");
        ZQ_FUZZ_CHECK(side[n].exponent == WrittenExponent(text, i), "a term with another exponent");
        ++n;
    }
    ZQ_FUZZ_CHECK(num == parsed.numerator.size() && den == parsed.denominator.size(),
                  "a term without its capital letter");

    // The cached factor on a short expression.
    static constexpr wchar_t kAlphabet[] = L"FLMT/^-2";
    std::wstring expr;
    for (size_t i = 0; i < size && i < 5; ++i) expr += kAlphabet[data[i] % 8];
    KX::Unit::ConvertFactor forward(&u.from, &u.to), backward(&u.to, &u.from), same(&u.from, &u.from_copy);
    const double f = forward[expr.c_str()];
    const KX::ParsedUnitExpression& p = KX::GetParsedUnitExpression(expr);
    const double expected = (Product(p.numerator, u.from) / Product(p.denominator, u.from)) /
                            (Product(p.numerator, u.to) / Product(p.denominator, u.to));
    ZQ_FUZZ_CHECK(SameBits(f, expected), "a factor other than the quotient of the term products");
    ZQ_FUZZ_CHECK(SameBits(forward[expr.c_str()], f), "the cached factor differs from the first");
    const double b = backward[expr.c_str()];
    if (std::isnormal(f) && std::isnormal(b))
        ZQ_FUZZ_CHECK(std::fabs(f * b - 1.0) <= 1e-14, "the reverse factor is not the inverse");
    ZQ_FUZZ_CHECK(same[expr.c_str()] == 1.0, "equal unit systems give a factor other than 1");
    return 0;
}
