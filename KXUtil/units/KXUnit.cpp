// This file contains the unit system KX::Unit and the conversion object
// KX::Unit::ConvertFactor over the process-wide unit table.
#include "KXUtil/KXUnit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "units/KXUnitTable.h"

namespace KX {

namespace {

// Maps type codes to unit names and turns the names into conversion factors, with sizes read from
// the process-wide table. ConvertFactor answers for whole expressions: operator[] compares the
// text with the last one found, Lookup probes a hash table of earlier texts, and FirstUse computes
// the factor and stores it. A stored factor is returned without another look at the units or the
// table, so load the table and set the units before an expression is first used.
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

// The pointer belongs to this unit and goes stale when the type is set again or the unit is
// destroyed. A missing type gives the same empty text as a type stored with an empty name;
// IsContain tells them apart.
const wchar_t* Unit::GetUnit(const wchar_t* type) const {
    const std::wstring* unit = Find(type);
    return unit ? unit->c_str() : L"";
}

bool Unit::IsContain(const wchar_t* type) const { return Find(type) != nullptr; }

double Unit::GetFactor(const wchar_t* type) const {
    const std::wstring* unit = Find(type);
    return unit ? LookUpUnitValue(GetUnitFactorTable(), View(type), *unit) : 0.0;
}

// The size of the target unit over this one's: with m stored as 1 and mm as 0.001, going from m to
// mm gives 0.001. ConvertFactor divides the other way round.
double Unit::ConvertTo(const Unit& to, const wchar_t* type) const {
    // The same object gives 1 even for a type without a factor, where the division below would be
    // 0/0, which is NaN.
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

// Product of the term factors of one side of an expression in a unit system,
// whose unit of a type code unit_of gives (null for a type it lacks).
template <class UnitOf>
double TermProduct(const std::vector<UnitTerm>& terms, const UnitOf& unit_of) {
    double product = 1.0;
    for (const UnitTerm& t : terms) {
        const wchar_t code[2] = {t.code, L'\0'};
        // Stays 0 when the unit lacks the type or the table lacks the code or name; the term is
        // then 0 for a positive exponent and infinite for a negative one.
        double factor = 0.0;
        if (const std::wstring* unit = unit_of(code)) {
            if (const UnitValueMap* units = t.Units()) {
                const auto it = units->find(std::wstring_view(*unit));
                if (it != units->end()) factor = it->second;
            }
        }
        // pow(x, 1) is x.
        product *= t.exponent == 1 ? factor : std::pow(factor, t.exponent);
    }
    return product;
}

// An empty side counts as 1, so "F" is divided by 1. With F at 1000 and L at 0.001, "F/L^2" is
// 1000 / 0.000001 = 1e9.
template <class UnitOf>
double ExpressionValue(const ParsedUnitExpression& e, const UnitOf& unit_of) {
    return TermProduct(e.numerator, unit_of) / TermProduct(e.denominator, unit_of);
}

// The result is 1 when the force unit equals mass times length over time squared. With T 1, F
// 1000, M 1 and L 0.001 it is 1000 / 1 / 0.001 = 1e6.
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
// A move takes the cache and the recent text, and leaves other empty.
Unit::ConvertFactor::ConvertFactor(ConvertFactor&& other) noexcept
    : m_cache(std::move(other.m_cache)), m_cached(std::exchange(other.m_cached, 0)),
      m_from(other.m_from), m_to(other.m_to) {
    m_recent = std::exchange(other.m_recent, RecentText());
    // m_cached is already 0, and the growth test in FirstUse relies on the slots and the count
    // agreeing.
    other.m_cache.clear();
}
Unit::ConvertFactor& Unit::ConvertFactor::operator=(const ConvertFactor& other) = default;
Unit::ConvertFactor& Unit::ConvertFactor::operator=(ConvertFactor&& other) noexcept {
    // Without this test a self-move would clear its own cache.
    if (this != &other) {
        m_cache = std::move(other.m_cache);
        m_cached = std::exchange(other.m_cached, 0);
        m_from = other.m_from;
        m_to = other.m_to;
        m_recent = std::exchange(other.m_recent, RecentText());
        other.m_cache.clear();
    }
    return *this;
}
Unit::ConvertFactor::~ConvertFactor() = default;

namespace {

// A hash of the characters of a text, which also gives its length; never 0.
inline std::uint32_t HashText(const wchar_t* text, std::size_t& length) {
    std::uint32_t h = 0;
    std::size_t n = 0;
    for (; text[n] != L'\0'; ++n) h = ((h << 7) | (h >> 25)) ^ static_cast<std::uint32_t>(text[n]);
    length = n;
    return (h * 2654435769u) | 1u;
}

// The first slot to probe for a hash among mask + 1 slots: the high bits of
// the hash, spread.
inline std::size_t FirstSlot(std::uint32_t hash, std::size_t mask) {
    // mask + 1 must be a power of two. "L" (76) hashes to 4168622829; without its low 8 bits that
    // is 16283682, which lands in slot 2 of 8.
    return static_cast<std::size_t>(hash >> 8) & mask;
}

inline bool SameText(const std::wstring& key, const wchar_t* text, std::size_t length) {
    if (key.size() != length) return false;
    const wchar_t* k = key.data();
    for (std::size_t i = 0; i < length; ++i)
        if (k[i] != text[i]) return false;
    return true;
}

}  // namespace

// Returns the slot that holds the text, or else the free slot where it belongs. The cache must
// have slots and at least one of them free, or the probe would not end; FirstUse keeps it at most
// half full.
inline Unit::ConvertFactor::CacheSlot& Unit::ConvertFactor::FindSlot(const wchar_t* text,
                                                                     std::size_t length,
                                                                     std::uint32_t hash) {
    const std::size_t mask = m_cache.size() - 1;
    for (std::size_t i = FirstSlot(hash, mask);; i = (i + 1) & mask) {
        CacheSlot& slot = m_cache[i];
        if (slot.hash == 0 || (slot.hash == hash && SameText(slot.text, text, length)))
            return slot;
    }
}

namespace {

// text equals the length (at most N) characters of copy and ends there.
// Reads text only up to its first character that differs, so never past its
// end. Unrolled: no loop to predict.
template <std::size_t N>
inline bool SameAsCopy(const wchar_t* text, const wchar_t* copy, std::size_t length) {
#pragma GCC unroll 16
    for (std::size_t i = 0; i < N; ++i) {
        // The end test comes before copy[i] is read, since the copy has no terminator. Against a
        // copy of "L", the text "L^2" fails here at i = 1 because '^' is not the end.
        if (i == length) return text[i] == L'\0';
        if (text[i] != copy[i]) return false;
    }
    return text[N] == L'\0';
}

}  // namespace

double Unit::ConvertFactor::operator[](const wchar_t* expression) {
    const wchar_t* const text = expression ? expression : L"";
    // The address alone proves nothing: a caller may have put new text in the same buffer, so the
    // characters are compared too.
    if (m_recent.address == text &&
        SameAsCopy<kRecentLength>(text, m_recent.text, m_recent.length))
        return m_recent.factor;
    return Lookup(text);
}

// Out of line, so that the recent text is found without its register saves.
__attribute__((noinline)) double Unit::ConvertFactor::Lookup(const wchar_t* text) {
    std::size_t length;
    const std::uint32_t hash = HashText(text, length);
    if (!m_cache.empty()) {
        const CacheSlot& slot = FindSlot(text, length, hash);
        if (slot.hash != 0) {
            // A longer text would not fit in the copy, so it leaves the previous recent text in
            // place.
            if (length <= kRecentLength) {
                m_recent.address = text;
                m_recent.factor = slot.factor;
                m_recent.length = length;
                std::copy(text, text + length, m_recent.text);
            }
            return slot.factor;
        }
    }
    return FirstUse(text, length, hash);
}

// Out of line, so that a cached factor is found without its register saves.
__attribute__((noinline)) double Unit::ConvertFactor::FirstUse(const wchar_t* text,
                                                               std::size_t length,
                                                               std::uint32_t hash) {
    if (m_from == nullptr || m_to == nullptr) return kNaN;
    double factor = 1.0;
    // Equal unit systems give 1 without reading the table, so this holds for types the table lacks
    // too.
    if (m_from != m_to && !(*m_from == *m_to)) {
        const ParsedUnitExpression& parsed = GetParsedUnitExpression(std::wstring_view(text, length));
        const Unit &from = *m_from, &to = *m_to;
        // From over to: for "F/L^2" from N (1) and m (1) to kN (1000) and mm (0.001) this is 1 /
        // 1e9 = 1e-9.
        factor = ExpressionValue(parsed, [&](const wchar_t* code) { return from.Find(code); }) /
                 ExpressionValue(parsed, [&](const wchar_t* code) { return to.Find(code); });
    }
    // Keeps at least half of the slots free. With 8 slots the fourth text still fits (8 > 8 is
    // false) and the fifth doubles them to 16.
    if (2 * (m_cached + 1) > m_cache.size()) {
        // Twice the slots (8 at first), every factor moved to its new place.
        std::vector<CacheSlot> old(m_cache.empty() ? 8 : 2 * m_cache.size());
        old.swap(m_cache);
        const std::size_t mask = m_cache.size() - 1;
        for (CacheSlot& slot : old) {
            if (slot.hash == 0) continue;
            std::size_t i = FirstSlot(slot.hash, mask);
            while (m_cache[i].hash != 0) i = (i + 1) & mask;
            m_cache[i] = std::move(slot);
        }
    }
    // Searched only after the growth, which moves the slots and would leave an earlier reference
    // dangling.
    CacheSlot& slot = FindSlot(text, length, hash);
    slot.hash = hash;
    slot.factor = factor;
    slot.text.assign(text, length);
    ++m_cached;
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
    // Goes through the base unit: 25 with factor 1 and shift 273.15, taken to a unit with factor 1
    // and shift 0, gives (25 + 273.15 - 0) / 1 = 298.15.
    return (ff * value + sf - st) / ft;
}

double Unit::ConvertFactor::GetFromUCF() const { return ConsistencyFactor(m_from); }
double Unit::ConvertFactor::GetToUCF() const { return ConsistencyFactor(m_to); }
const Unit* Unit::ConvertFactor::GetFromUnit() const { return m_from; }
const Unit* Unit::ConvertFactor::GetToUnit() const { return m_to; }

}  // namespace KX
