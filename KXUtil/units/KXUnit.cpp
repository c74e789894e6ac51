// This file contains the unit system KX::Unit and the conversion object
// KX::Unit::ConvertFactor over the process-wide unit table.
#include "KXUtil/KXUnit.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "units/KXUnitTable.h"

namespace KX {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::wstring_view View(const wchar_t* text) { return text ? std::wstring_view(text) : std::wstring_view(); }

}  // namespace

// ---- Unit ------------------------------------------------------------------

Unit::Unit() = default;
Unit::Unit(const Unit& other) = default;
Unit& Unit::operator=(const Unit& other) = default;
Unit::~Unit() = default;

const std::wstring* Unit::Find(const wchar_t* type) const {
    const auto it = m_units.find(View(type));
    return it == m_units.end() ? nullptr : &it->second;
}

void Unit::SetUnit(const wchar_t* type, const wchar_t* unitName) {
    if (type == nullptr) return;
    m_units.insert_or_assign(std::wstring(type), std::wstring(View(unitName)));
}

const wchar_t* Unit::GetUnit(const wchar_t* type) const {
    const std::wstring* unit = Find(type);
    return unit ? unit->c_str() : L"";
}

bool Unit::IsContain(const wchar_t* type) const { return Find(type) != nullptr; }

double Unit::GetFactor(const wchar_t* type) const {
    const std::wstring* unit = Find(type);
    return unit ? LookUpUnitValue(GetUnitFactorTable(), View(type), *unit) : 0.0;
}

double Unit::ConvertTo(const Unit& to, const wchar_t* type) const {
    if (&to == this) return 1.0;
    return to.GetFactor(type) / GetFactor(type);
}

bool Unit::ConvertTo(const Unit& to, std::map<std::wstring, double>& out) const {
    out.clear();
    if (m_units.size() != to.m_units.size()) return false;
    for (const auto& [type, unit] : m_units) {
        if (!to.IsContain(type.c_str())) {
            out.clear();
            return false;
        }
        out[type] = ConvertTo(to, type.c_str());
    }
    return true;
}

void Unit::OnDeserialization() {
    static const wchar_t* const kDefaults[][2] = {{L"K", L"C"}, {L"P", L"W"}, {L"W", L"J"}};
    for (const auto& d : kDefaults) m_units.try_emplace(d[0], d[1]);
}

bool Unit::operator==(const Unit& other) const { return m_units == other.m_units; }

// ---- ConvertFactor ---------------------------------------------------------

namespace {

// Product of the term factors of one side of an expression in unit system u.
double TermProduct(const std::vector<UnitTerm>& terms, const Unit& u) {
    double product = 1.0;
    for (const UnitTerm& t : terms) {
        const wchar_t code[2] = {t.code, L'\0'};
        double factor = 0.0;
        if (u.IsContain(code)) {
            if (const UnitValueMap* units = t.Units()) {
                const auto it = units->find(std::wstring_view(u.GetUnit(code)));
                if (it != units->end()) factor = it->second;
            }
        }
        product *= std::pow(factor, t.exponent);
    }
    return product;
}

double ExpressionValue(const ParsedUnitExpression& e, const Unit& u) {
    return TermProduct(e.numerator, u) / TermProduct(e.denominator, u);
}

double ConsistencyFactor(const Unit* u) {
    if (u == nullptr) return kNaN;
    return ((u->GetFactor(L"T") * u->GetFactor(L"F")) * u->GetFactor(L"T")) / u->GetFactor(L"M") /
           u->GetFactor(L"L");
}

}  // namespace

Unit::ConvertFactor::ConvertFactor(const Unit* from, const Unit* to) : m_from(from), m_to(to) {}
Unit::ConvertFactor::ConvertFactor(const Unit* from, const ConvertFactor* other)
    : m_from(from), m_to(other ? other->m_to : nullptr) {}
Unit::ConvertFactor::ConvertFactor(const ConvertFactor& other) = default;
Unit::ConvertFactor::ConvertFactor(ConvertFactor&& other) noexcept = default;
Unit::ConvertFactor& Unit::ConvertFactor::operator=(const ConvertFactor& other) = default;
Unit::ConvertFactor& Unit::ConvertFactor::operator=(ConvertFactor&& other) noexcept = default;
Unit::ConvertFactor::~ConvertFactor() = default;

double Unit::ConvertFactor::operator[](const wchar_t* expression) {
    const std::wstring_view text = View(expression);
    const auto cached = m_cache.find(text);
    if (cached != m_cache.end()) return cached->second;
    if (m_from == nullptr || m_to == nullptr) return kNaN;
    double factor = 1.0;
    if (m_from != m_to && !(*m_from == *m_to)) {
        const ParsedUnitExpression& parsed = GetParsedUnitExpression(text);
        factor = ExpressionValue(parsed, *m_from) / ExpressionValue(parsed, *m_to);
    }
    m_cache.emplace(std::wstring(text), factor);
    return factor;
}

double Unit::ConvertFactor::CalculateShiftingUnit(const wchar_t* type, double value) {
    if (m_from == nullptr || m_to == nullptr) return kNaN;
    const std::wstring_view code = View(type);
    const std::wstring_view uf = View(m_from->GetUnit(type));
    const std::wstring_view ut = View(m_to->GetUnit(type));
    const bool hasFrom = m_from->IsContain(type), hasTo = m_to->IsContain(type);
    const UnitFactorTable& factors = GetUnitFactorTable();
    const UnitShiftTable& shifts = GetUnitShiftTable();
    const double ff = hasFrom ? LookUpUnitValue(factors, code, uf) : 0.0;
    const double ft = hasTo ? LookUpUnitValue(factors, code, ut) : 0.0;
    const double sf = hasFrom ? LookUpUnitValue(shifts, code, uf) : 0.0;
    const double st = hasTo ? LookUpUnitValue(shifts, code, ut) : 0.0;
    return (ff * value + sf - st) / ft;
}

double Unit::ConvertFactor::GetFromUCF() const { return ConsistencyFactor(m_from); }
double Unit::ConvertFactor::GetToUCF() const { return ConsistencyFactor(m_to); }
const Unit* Unit::ConvertFactor::GetFromUnit() const { return m_from; }
const Unit* Unit::ConvertFactor::GetToUnit() const { return m_to; }

}  // namespace KX
