// This file contains the parser of unit expressions such as "F/L^2" and the
// process-wide cache of parsed expressions.
#include <climits>

#include "units/KXUnitTable.h"

namespace KX {

namespace {

// Splits unit expressions into numerator and denominator terms and keeps each result for the life
// of the process under its exact text. Parsing also ties each term to its entry in the factor
// table; Units repeats that lookup later for a code that was not loaded at the time.
UnitExpressionCache& ExpressionCache() {
    static UnitExpressionCache cache;
    return cache;
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

}  // namespace

const UnitValueMap* UnitTerm::Units() const {
    if (units == nullptr) {
        const UnitFactorTable& table = GetUnitFactorTable();
        const auto it = table.find(std::wstring_view(&code, 1));
        if (it != table.end()) units = &it->second;
    }
    return units;
}

ParsedUnitExpression ParseUnitExpression(std::wstring_view expression) {
    ParsedUnitExpression parsed;
    std::vector<UnitTerm>* terms = &parsed.numerator;
    const size_t n = expression.size();
    for (size_t i = 0; i < n; ++i) {
        const wchar_t c = expression[i];
        if (c == L'/') {
            terms = &parsed.denominator;
            continue;
        }
        if (c < L'A' || c > L'Z') continue;
        UnitTerm term{c, 1, nullptr};
        // Exponent: '^', an optional sign, then all the digits that follow.
        size_t j = i + 1;
        if (j < n && expression[j] == L'^') {
            size_t k = j + 1;
            bool negative = false;
            if (k < n && (expression[k] == L'-' || expression[k] == L'+')) {
                negative = expression[k] == L'-';
                ++k;
            }
            // Without a digit here the exponent stays 1 and i does not move, so "L^x" reads as L.
            if (k < n && IsDigit(expression[k])) {
                long long value = 0;
                // Digits past the limit are still consumed, but value stops growing before it can
                // overflow: "L^99999999999" gets the exponent 2147483647.
                for (; k < n && IsDigit(expression[k]); ++k)
                    if (value < INT_MAX) value = value * 10 + (expression[k] - L'0');
                if (value > INT_MAX) value = INT_MAX;
                term.exponent = static_cast<int>(negative ? -value : value);
                // The outer loop's ++i then continues right after the last digit.
                i = k - 1;
            }
        }
        term.Units();
        terms->push_back(term);
    }
    return parsed;
}

const ParsedUnitExpression& GetParsedUnitExpression(std::wstring_view expression) {
    UnitExpressionCache& cache = ExpressionCache();
    auto it = cache.find(expression);
    if (it == cache.end())
        it = cache.emplace(std::wstring(expression), ParseUnitExpression(expression)).first;
    // References to map elements survive later insertions, so a caller may hold on to the result.
    return it->second;
}

}  // namespace KX
