// The process-wide unit table and the parsed unit expressions (internal).
//
// Factor table: type code -> (unit name -> size of the unit in the type's base
// unit). Shift table: the same shape, offset of the unit's zero in the base
// unit, for shifting types only. Entries are added and overwritten, never
// removed, so pointers to a type's unit map stay valid for the process.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace KX {

using UnitValueMap = std::map<std::wstring, double, std::less<>>;
using UnitFactorTable = std::map<std::wstring, UnitValueMap, std::less<>>;
using UnitShiftTable = std::map<std::wstring, UnitValueMap, std::less<>>;

UnitFactorTable& GetUnitFactorTable();
UnitShiftTable& GetUnitShiftTable();

// table[type][unit], 0 when the table lacks either; the table is not changed.
double LookUpUnitValue(const UnitFactorTable& table, std::wstring_view type, std::wstring_view unit);

// One factor of a unit expression: a type code raised to an exponent.
struct UnitTerm {
    wchar_t code;
    int exponent;
    // The factor-table entry of the code; null while the table has none. It
    // is looked up again on use until the type is loaded.
    mutable const UnitValueMap* units;

    const UnitValueMap* Units() const;
};

struct ParsedUnitExpression {
    std::vector<UnitTerm> numerator;
    std::vector<UnitTerm> denominator;
};

using UnitExpressionCache = std::map<std::wstring, ParsedUnitExpression, std::less<>>;

// Splits an expression into terms: a capital letter is a type code, '^' and a
// signed decimal integer right after it its exponent (1 without); every code
// after the first '/' is in the denominator; anything else is skipped.
ParsedUnitExpression ParseUnitExpression(std::wstring_view expression);

// ParseUnitExpression through the process-wide cache, keyed by the exact text.
const ParsedUnitExpression& GetParsedUnitExpression(std::wstring_view expression);

}  // namespace KX
