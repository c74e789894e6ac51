// This file contains the text forms of named values shared by the storages:
// the number format builder, double formatting, the value readers and the
// matrix row texts.
#include "io/XmlValues.h"

#include <locale.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace KX::IO {

namespace {

constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t SkipBlanks(std::string_view t, size_t i = 0) {
    while (i < t.size() && IsBlank(t[i])) ++i;
    return i;
}

// Length of the decimal number at the start of t: [+-] (d+ [. d*] | . d+)
// [(e|E) [+-] d+]; 0 when t does not start with one.
size_t DecimalLength(std::string_view t) {
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t digits = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        if (j < t.size() && IsDigit(t[j])) {
            while (j < t.size() && IsDigit(t[j])) ++j;
            i = j;
        }
    }
    return i;
}

locale_t ClassicLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// The number DecimalLength found. from_chars reads it exactly; out of range
// it leaves the value, and strtod in the classic locale, on a copy bounded to
// the number (so that its hexadecimal and inf/nan forms never apply), gives
// +-HUGE_VAL or the underflow result.
double ToDouble(std::string_view number) {
    const bool plus = number[0] == '+';
    const char* first = number.data() + (plus ? 1 : 0);
    double v = 0.0;
    if (std::from_chars(first, number.data() + number.size(), v).ec == std::errc()) return v;
    const std::string copy(number);
    return strtod_l(copy.c_str(), nullptr, ClassicLocale());
}

}  // namespace

NumberFormat NumberFormat::Build(const wchar_t* spec) {
    NumberFormat f;
    f.spec = spec ? spec : L"G";
    const std::wstring& s = f.spec;
    if (s.empty()) return f;
    const wchar_t c = s[0];
    if (!std::wcschr(L"fFeEgG", c) || c == 0) return f;
    const std::wstring precision = s.substr(1);
    if (precision.size() > 3) return f;
    int p = 0;
    for (wchar_t d : precision) {
        if (d < L'0' || d > L'9') return f;
        p = p * 10 + (d - L'0');
    }
    f.conversion = static_cast<char>(c);
    f.precision = precision.empty() ? -1 : p;
    f.printfFormat = L"%" + (precision.empty() ? std::wstring() : L"." + precision) + std::wstring(1, c);
    return f;
}

size_t FormatDouble(double value, const NumberFormat& f, bool positiveZero, char (&out)[kMaxNumberText]) {
    if (positiveZero && value == 0.0) value = 0.0;
    std::chars_format cf = std::chars_format::general;
    switch (f.conversion) {
        case 'f':
        case 'F': cf = std::chars_format::fixed; break;
        case 'e':
        case 'E': cf = std::chars_format::scientific; break;
        default: break;
    }
    // to_chars with a precision writes exactly what printf writes in the
    // classic locale; the buffer holds the longest such text.
    const auto r = std::to_chars(out, out + kMaxNumberText - 1, value, cf, f.precision < 0 ? 6 : f.precision);
    const size_t n = r.ec == std::errc() ? static_cast<size_t>(r.ptr - out) : 0;
    out[n] = '\0';
    if (f.conversion >= 'A' && f.conversion <= 'Z')
        for (size_t i = 0; i < n; ++i)
            if (out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 'a' + 'A');
    return n;
}

double ParseDouble(std::string_view text) {
    const std::string_view t = text.substr(SkipBlanks(text));
    const size_t n = DecimalLength(t);
    return n ? ToDouble(t.substr(0, n)) : 0.0;
}

int32_t ParseInt(std::string_view text) {
    size_t i = SkipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t v = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;  // saturate
    }
    if (negative) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    return static_cast<int32_t>(v);
}

int64_t ParseInt64(std::string_view text) {
    size_t i = SkipBlanks(text);
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
    uint64_t v = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int d;
        if (IsDigit(c))
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        if (v >> 60) overflow = true;
        v = (v << 4) | static_cast<uint64_t>(d);
    }
    return static_cast<int64_t>(overflow ? UINT64_MAX : v);
}

bool ParseBool(std::string_view text) {
    const std::string_view t = text.substr(SkipBlanks(text));
    if (t.size() < 4) return false;
    for (size_t i = 0; i < 4; ++i) {
        char c = t[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != "true"[i]) return false;
    }
    return true;
}

std::string FormatInt64(int64_t value) {
    char buf[24] = {'0', 'x'};
    const auto r = std::to_chars(buf + 2, buf + sizeof buf, static_cast<uint64_t>(value), 16);
    return std::string(buf, r.ptr);
}

std::string FormatRow(const double* row) {
    std::string s;
    char buf[64];
    for (int i = 0; i < 3; ++i) {
        // The shortest text that reads back as the same double.
        const auto r = std::to_chars(buf, buf + sizeof buf, row[i]);
        if (i) s += ", ";
        s.append(buf, r.ptr);
    }
    return s;
}

bool ParseRow(std::string_view text, double out[3]) {
    std::string t;
    t.reserve(text.size());
    for (char c : text)
        if (!IsBlank(c)) t += c;
    std::string_view rest = t;
    int count = 0;
    while (!rest.empty()) {
        if (rest[0] == ',') rest.remove_prefix(1);
        const size_t n = DecimalLength(rest);
        if (n == 0 || count == 3) return false;  // not a number, or a fourth one
        out[count++] = ToDouble(rest.substr(0, n));
        rest.remove_prefix(n);
    }
    return count == 3;
}

}  // namespace KX::IO
