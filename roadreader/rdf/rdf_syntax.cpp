// This file matches the lines and values of RDF road files and converts
// their numbers.
#include "rdf/rdf_syntax.h"

#include <clocale>
#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace KX::Road::Rdf {

namespace {

constexpr size_t npos = std::string_view::npos;

bool IsQuote(char c) { return c == '\'' || c == '"'; }

// Returns s.size() when only blanks are left, so callers test the result against the size before
// they read a character.
size_t SkipSpaces(std::string_view s, size_t p) {
    while (p < s.size() && IsSpace(s[p])) ++p;
    return p;
}

// \s+ : at least one blank; npos when there is none.
size_t SkipSomeSpaces(std::string_view s, size_t p) {
    // The end of the line does not count as a blank here, so a separator that must be followed by
    // another number fails at once.
    if (p >= s.size() || !IsSpace(s[p])) return npos;
    return SkipSpaces(s, p);
}

size_t SkipDigits(std::string_view s, size_t p) {
    while (p < s.size() && IsDigit(s[p])) ++p;
    return p;
}

// \s*(\$[\s\S]*)?$ from p: blanks, then the end or a '$' comment.
bool TailIsComment(std::string_view s, size_t p) {
    // Blanks before the '$' are optional: "5$note" and "5  $note" both pass with p just after the
    // 5, while "5 6" does not.
    p = SkipSpaces(s, p);
    return p == s.size() || s[p] == '$';
}

// ($|\s+[\s\S]*$) from p: the end, or a blank and anything.
bool TailIsFree(std::string_view s, size_t p) { return p == s.size() || IsSpace(s[p]); }

// Three NUMs separated by \s+, from p: the end of the third, or npos.
size_t MatchThreeNumbers(std::string_view s, size_t p, std::string_view parts[3]) {
    for (int k = 0; k < 3; ++k) {
        if (k > 0 && (p = SkipSomeSpaces(s, p)) == npos) return npos;
        const size_t e = MatchNumber(s, p);
        if (e == npos) return npos;
        // MatchKeyLine passes null because it needs only the end position. Otherwise the parts are
        // filled as the scan goes, so a failure at the third number leaves the first two written.
        if (parts) parts[k] = s.substr(p, e - p);
        p = e;
    }
    return p;
}

}  // namespace

size_t MatchNumber(std::string_view s, size_t p) {
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
    const size_t digits = p;
    p = SkipDigits(s, p);
    // A digit must come before the point, so ".5" and a lone sign are refused.
    if (p == digits) return npos;
    if (p < s.size() && s[p] == '.') {
        p = SkipDigits(s, p + 1);
        // The exponent is looked for only after a point, so "1e5" ends after the "1" and the
        // caller's tail check then meets the "e".
        if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
            size_t q = p + 1;
            if (q < s.size() && (s[q] == '+' || s[q] == '-')) ++q;
            const size_t e = SkipDigits(s, q);
            // An exponent without digits is given back: in "1.e+" the match ends after the point,
            // at index 2.
            if (e > q) p = e;
        }
    }
    return p;
}

bool MatchSectionHeader(std::string_view line, std::string_view* name) {
    size_t p = SkipSpaces(line, 0);
    if (p >= line.size() || line[p] != '[') return false;
    const size_t begin = ++p;
    while (p < line.size() && IsWordChar(line[p])) ++p;
    // The name cannot be empty and blanks inside the brackets are not word characters, so "[]" and
    // "[ A ]" both fail.
    if (p == begin || p >= line.size() || line[p] != ']') return false;
    if (SkipSpaces(line, p + 1) != line.size()) return false;
    if (name) *name = line.substr(begin, p - begin);
    return true;
}

bool MatchKeyLine(std::string_view line, std::string_view* key, std::string_view* value) {
    size_t p = SkipSpaces(line, 0);
    const size_t keyBegin = p;
    while (p < line.size() && IsWordChar(line[p])) ++p;
    if (p == keyBegin) return false;
    const std::string_view k = line.substr(keyBegin, p - keyBegin);
    p = SkipSpaces(line, p);
    if (p >= line.size() || line[p] != '=') return false;
    const size_t v = SkipSpaces(line, p + 1);
    size_t end = npos;
    // An opening quote rules out the number forms. The closing quote may be of the other kind,
    // since both go through IsQuote.
    if (v < line.size() && IsQuote(line[v])) {
        // ([\s\S]+) is greedy: the closing quote is the last one, at least two
        // characters on, after which only the tail follows.
        for (size_t q = line.size() - 1; q >= v + 2 && q != npos; --q) {
            // For 'b' $ it's the last quote is followed by an "s", so the search moves back and
            // the value is 'b'. For 'b' $ 'c' the last quote ends the line, so the value runs up
            // to it and includes the '$'.
            if (IsQuote(line[q]) && TailIsComment(line, q + 1)) {
                end = q + 1;
                break;
            }
        }
    } else {
        const size_t one = MatchNumber(line, v);
        // A vector starts with a number too, so without one here neither form can match.
        if (one == npos) return false;
        // The single number is tried first: "5 $ 1 2" gives 5, while in "1 2 3" the "2" is no
        // comment and the three-number form decides.
        if (TailIsComment(line, one)) {
            end = one;
        } else {
            const size_t three = MatchThreeNumbers(line, v, nullptr);
            if (three != npos && TailIsComment(line, three)) end = three;
        }
    }
    if (end == npos) return false;
    if (key) *key = k;
    // The value stops before the trailing blanks and comment, which lets MatchNumberValue and
    // MatchVectorValue demand a match up to its very end.
    if (value) *value = line.substr(v, end - v);
    return true;
}

bool MatchNodeLine(std::string_view line, std::string_view* number, std::string_view xyz[3]) {
    const size_t begin = SkipSpaces(line, 0);
    const size_t digits = SkipDigits(line, begin);
    if (digits == begin) return false;
    // The node number has to end at a blank, so "12.5 0 0 0" is not read as node 12.
    const size_t p = SkipSomeSpaces(line, digits);
    if (p == npos) return false;
    // Collected locally so that xyz keeps its old contents when the line fails later on.
    std::string_view parts[3];
    const size_t e = MatchThreeNumbers(line, p, parts);
    // Text glued to z fails, as in "1 0 0 0abc", but "1 0 0 0 abc" passes and the extra text is
    // ignored.
    if (e == npos || !TailIsFree(line, e)) return false;
    if (number) *number = line.substr(begin, digits - begin);
    if (xyz)
        for (int k = 0; k < 3; ++k) xyz[k] = parts[k];
    return true;
}

bool MatchElementLine(std::string_view line, std::string_view nodes[3]) {
    size_t p = SkipSpaces(line, 0);
    std::string_view parts[3];
    for (int k = 0; k < 3; ++k) {
        if (k > 0 && (p = SkipSomeSpaces(line, p)) == npos) return false;
        const size_t e = SkipDigits(line, p);
        if (e == p) return false;
        parts[k] = line.substr(p, e - p);
        p = e;
    }
    if (!TailIsFree(line, p)) return false;
    if (nodes)
        for (int k = 0; k < 3; ++k) nodes[k] = parts[k];
    return true;
}

bool MatchStringValue(std::string_view value, std::string_view* inner) {
    // Three characters are the two quotes and at least one between them. The size test also has to
    // come first, because front() and back() need a non-empty view.
    if (value.size() < 3 || !IsQuote(value.front()) || !IsQuote(value.back())) return false;
    if (inner) *inner = value.substr(1, value.size() - 2);
    return true;
}

// A failed match gives npos, which is never the size of a view, so one comparison covers both
// failure and leftover text.
bool MatchNumberValue(std::string_view value) { return MatchNumber(value, 0) == value.size(); }

bool MatchVectorValue(std::string_view value, std::string_view parts[3]) {
    return MatchThreeNumbers(value, 0, parts) == value.size();
}

bool ConvertNumber(std::string_view num, double* value) {
    // std::from_chars takes a leading '-' but not a '+', which NUM allows.
    if (!num.empty() && num.front() == '+') num.remove_prefix(1);
    double d = 0.0;
    const auto r = std::from_chars(num.data(), num.data() + num.size(), d);
    if (r.ec == std::errc()) {
        *value = d;
        return true;
    }
    if (r.ec != std::errc::result_out_of_range) return false;
    // Out of range: an underflow is rounded (to 0 or a subnormal), an overflow
    // refused. strtod in the classic locale tells them apart.
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t(0));
    if (classic == locale_t(0)) return false;
    // strtod_l needs a terminating NUL, which a view into the line does not have.
    const std::string text(num);
    d = strtod_l(text.c_str(), nullptr, classic);
    // "1.0e400" becomes infinite and is refused, while "1.0e-400" becomes 0 and is accepted.
    if (std::isinf(d)) return false;
    *value = d;
    return true;
}

bool ConvertLeadingInt(std::string_view num, int* value) {
    size_t p = 0;
    const bool negative = !num.empty() && num[0] == '-';
    if (!num.empty() && (num[0] == '+' || num[0] == '-')) p = 1;
    int64_t v = 0;
    // Computed in 64 bits because the magnitude of INT_MIN does not fit an int: "-2147483648" is
    // accepted and "2147483648" is not.
    const int64_t limit = negative ? -int64_t{std::numeric_limits<int>::min()}
                                   : int64_t{std::numeric_limits<int>::max()};
    // Conversion stops at the first non-digit, so "-7.9" gives -7 without rounding.
    const size_t end = SkipDigits(num, p);
    if (end == p) return false;
    for (; p < end; ++p) {
        v = v * 10 + (num[p] - '0');
        // Checked after each digit, so v stays far below the 64-bit limit however many digits
        // follow.
        if (v > limit) return false;
    }
    *value = static_cast<int>(negative ? -v : v);
    return true;
}

bool ConvertDigits(std::string_view digits, int* value) {
    // Rules out signs and trailing text, which ConvertLeadingInt would accept.
    if (digits.empty() || SkipDigits(digits, 0) != digits.size()) return false;
    return ConvertLeadingInt(digits, value);
}

// "007" becomes "7" and "000" becomes "0", since the last digit is kept; an empty view stays
// empty.
std::string_view TrimLeadingZeros(std::string_view digits) {
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    return digits;
}

}  // namespace KX::Road::Rdf
