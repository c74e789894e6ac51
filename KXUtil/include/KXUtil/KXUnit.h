// Unit systems and conversion factors over the process-wide unit table.
//
// A unit system (KX::Unit) maps quantity-type codes to unit names; the codes
// are single capital letters: L length, M mass, T time, F force, A angle,
// K temperature, P power, W energy. The unit table, loaded by
// KX::Unit::Initialize from XML, gives for each type the size of every unit in
// the type's base unit (factor) and, for shifting types such as temperature,
// the offset of the unit's zero in the base unit (shift):
//
//   <UnitInfo>
//     <Type name="L"> <Unit name="m" factor="1"/> <Unit name="mm" factor="0.001"/> </Type>
//     <Type name="K" shifting="true"> <Unit name="C" factor="1" shift="273.15"/> ... </Type>
//   </UnitInfo>
//
// A type or unit that the table or a unit system lacks counts as a factor of
// 0 (quotients by it give infinities or NaN). The table and the expression
// cache are shared, unsynchronised process data: load and convert on one
// thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "KXUtil/KXExport.h"

namespace KX {

class KX_UTIL_API Unit {
public:
    Unit();
    Unit(const Unit& other);
    Unit& operator=(const Unit& other);
    virtual ~Unit();

    // Sets or replaces the unit of a type (a null type is ignored, a null
    // name reads as empty text).
    void SetUnit(const wchar_t* type, const wchar_t* unitName);
    // The unit name of a type, valid until that entry changes; empty text
    // for a type this system lacks.
    const wchar_t* GetUnit(const wchar_t* type) const;
    bool IsContain(const wchar_t* type) const;
    // Table factor of this system's unit for the type.
    double GetFactor(const wchar_t* type) const;

    // Factor f with value_in_this = f * value_in_to: table[type][unit of to] /
    // table[type][unit of this]; 1.0 when to is this very object.
    double ConvertTo(const Unit& to, const wchar_t* type) const;
    // The factor of every type of this system. False (out empty) when the two
    // systems differ in their number of types or to lacks one of them.
    bool ConvertTo(const Unit& to, std::map<std::wstring, double>& out) const;

    // Adds the defaults of types missing after deserialization: K "C", P "W", W "J".
    void OnDeserialization();

    bool operator==(const Unit& other) const;

    // Loads the unit table (UTF-8, UTF-16 of either byte order, or code-page
    // text) and adds it to the process-wide table: factors of units met again
    // are replaced, a shifting Type element replaces all shifts of its type,
    // nothing is removed. False, with the tables unchanged and the reason
    // traced, when the file is not an XML document with a UnitInfo element.
    static bool Initialize(const wchar_t* path);

    // Conversion between two unit systems, which must outlive it. Factors are
    // cached per expression text and not refreshed when the systems change.
    class KX_UTIL_API ConvertFactor {
    public:
        ConvertFactor(const Unit* from, const Unit* to);
        // to is other's target (null when other is null).
        ConvertFactor(const Unit* from, const ConvertFactor* other);
        ConvertFactor(const ConvertFactor& other);
        ConvertFactor(ConvertFactor&& other) noexcept;
        ConvertFactor& operator=(const ConvertFactor& other);
        ConvertFactor& operator=(ConvertFactor&& other) noexcept;
        ~ConvertFactor();

        // Factor that takes values of the quantity written as expression from
        // the units of from to those of to. The expression is made of type
        // codes with optional integer exponents; every code after the first
        // '/' is in the denominator; other characters are skipped:
        // "F/L^2" (pressure), "M/L/T^2" = M L^-1 T^-2, "F*L" (moment).
        // 1.0 when from and to hold the same units; NaN when one is null.
        double operator[](const wchar_t* expression);

        // value (in from's unit of type) converted to to's unit with offsets:
        // (f[from] * value + s[from] - s[to]) / f[to].
        double CalculateShiftingUnit(const wchar_t* type, double value);

        // Unit consistency factor g(T) g(F) g(T) / g(M) / g(L) of from and of
        // to, g being the table factor of the system's unit; 1 for m, kg, s, N.
        double GetFromUCF() const;
        double GetToUCF() const;

        const Unit* GetFromUnit() const;
        const Unit* GetToUnit() const;

    private:
        // One cached factor: the expression text, its hash (never 0: a hash
        // of 0 marks a free slot) and the factor.
        struct CacheSlot {
            std::uint32_t hash = 0;
            double factor = 0.0;
            std::wstring text;
        };

        // The slot of an expression's factor, or the free slot where it goes
        // (the cache has slots). length is the text's length.
        CacheSlot& FindSlot(const wchar_t* text, std::size_t length, std::uint32_t hash);
        // The factor of an expression that is not the recent text: from the
        // cache, or computed and cached on its first use.
        double Lookup(const wchar_t* text);
        double FirstUse(const wchar_t* text, std::size_t length, std::uint32_t hash);

        // Factors by expression text, kept for the object's life: open
        // addressing over a power-of-two number of slots (none before the
        // first factor), at most half of them used.
        std::vector<CacheSlot> m_cache;
        std::size_t m_cached = 0;
        const Unit* m_from;
        const Unit* m_to;

        // The factor of the text last found in the cache, by the address of
        // the text and a copy of it: the same text asked for again at the same
        // address, as a literal in a loop is, is found by comparing it with
        // the copy, without hashing it. Texts longer than kRecentLength
        // characters are not kept.
        static constexpr std::size_t kRecentLength = 10;
        struct RecentText {
            const wchar_t* address = nullptr;
            double factor = 0.0;
            std::size_t length = 0;
            wchar_t text[kRecentLength] = {};
        };
        RecentText m_recent;
    };

private:
    // The unit name of a type, or null.
    const std::wstring* Find(const wchar_t* type) const;

    std::map<std::wstring, std::wstring, std::less<>> m_units;
};

}  // namespace KX

// Flat functions. All return false, doing nothing, when a pointer named in
// their comment or their output pointer is null. Texts may be null (a null
// type names no type; a null path loads nothing).
KX_UTIL_C_API bool kxUnitAllocate(KX::Unit** out);                                 // out
KX_UTIL_C_API bool kxUnitAllocateUnits(KX::Unit** out, const KX::Unit* source);   // out, source
KX_UTIL_C_API bool kxUnitDeAllocate(KX::Unit* unit);                               // unit
// Loads the unit table; true whatever KX::Unit::Initialize returned.
KX_UTIL_C_API bool kxUnitInitialize(const wchar_t* path);
KX_UTIL_C_API bool kxUnitSetUnit(KX::Unit* unit, const wchar_t* type, const wchar_t* unitName);  // unit
KX_UTIL_C_API bool kxUnitGetUnit(const KX::Unit* unit, const wchar_t* type, const wchar_t** out);  // unit
KX_UTIL_C_API bool kxUnitIsContain(const KX::Unit* unit, const wchar_t* type, bool* out);          // unit
KX_UTIL_C_API bool kxUnitGetFactor(const KX::Unit* unit, const wchar_t* type, double* out);        // unit
KX_UTIL_C_API bool kxUnitConvertTo(const KX::Unit* self, const KX::Unit* to, const wchar_t* type,
                                   double* out);                                   // self
KX_UTIL_C_API bool kxUnitOnDeserialization(KX::Unit* unit);                        // unit
KX_UTIL_C_API bool kxConvertFactorAllocate(KX::Unit::ConvertFactor** out, const KX::Unit* from,
                                           const KX::Unit* to);                    // out, from, to
// Deletes cf and both unit systems (once when from and to are the same object).
KX_UTIL_C_API bool kxConvertFactorDeAllocate(KX::Unit::ConvertFactor* cf, KX::Unit* from,
                                             KX::Unit* to);                        // cf, from, to
KX_UTIL_C_API bool kxConvertFactorOperator(KX::Unit::ConvertFactor* cf, const wchar_t* expression,
                                           double* out);                           // cf
KX_UTIL_C_API bool kxConvertFactorCalculateShiftingUnit(KX::Unit::ConvertFactor* cf, const wchar_t* type,
                                                        double value, double* out);  // cf
KX_UTIL_C_API bool kxConvertFactorGetFromUCF(const KX::Unit::ConvertFactor* cf, double* out);  // cf
KX_UTIL_C_API bool kxConvertFactorGetToUCF(const KX::Unit::ConvertFactor* cf, double* out);    // cf
// *out = a new copy of cf's target system, deleted with kxUnitDeAllocate;
// false (*out null) also when cf has no target.
KX_UTIL_C_API bool kxConvertFactorGetToUnit(const KX::Unit::ConvertFactor* cf, KX::Unit** out);  // cf
