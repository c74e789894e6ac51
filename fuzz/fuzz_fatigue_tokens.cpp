// Fuzz target: the token reader of the fatigue files (zq_fatigue::TokenReader)
// and its number conversions, against a plain reference reading of the same
// bytes.
//
// Input: byte 0 sets the reader's chunk size (16 + byte, so that tokens and
// lines cross many refills), byte 1 the longest title accepted, byte 2 seeds
// the choice of call per token; the rest is the file. Checked: the first line
// is the bytes up to the first line feed without a carriage return before it,
// refused exactly when it is longer than allowed; then every token, read as a
// token, an int32 or a double, is the next blank-separated word of the file,
// and its number is what a reference conversion (digits and strtod in the "C"
// locale) gives; after the last token the reader reports the end, never an
// error.
#include <locale.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fatigue/fatigue_reader.h"
#include "fuzz_support.h"

namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsBlank(s[i])) ++i;
        const size_t start = i;
        while (i < s.size() && !IsBlank(s[i])) ++i;
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

// A decimal int32: one optional sign, then digits only.
bool RefInt32(std::string_view t, int32_t& v) {
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    if (i == t.size()) return false;
    int64_t value = 0;
    for (; i < t.size(); ++i) {
        if (!IsDigit(t[i])) return false;
        value = value * 10 + (t[i] - '0');
        if (value > int64_t(INT32_MAX) + 1) return false;
    }
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return false;
    v = static_cast<int32_t>(value);
    return true;
}

// A decimal double: [sign] (digits [. [digits]] | . digits) [(e|E) [sign] digits],
// converted by strtod in the "C" locale; an overflow is refused, an underflow
// keeps strtod's value.
bool RefDouble(std::string_view t, double& v) {
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t digits = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        size_t exp_digits = 0;
        while (i < t.size() && IsDigit(t[i])) ++i, ++exp_digits;
        if (exp_digits == 0) return false;
    }
    if (i != t.size()) return false;
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const std::string text(t);
    errno = 0;
    const double d = strtod_l(text.c_str(), nullptr, c_locale);
    if (std::isinf(d)) return false;
    v = d;
    return true;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const size_t chunk = 16 + data[0];
    const size_t max_title = data[1];
    uint32_t choice = 0x9E3779B9u ^ data[2];
    const std::string_view file(reinterpret_cast<const char*>(data) + 3, size - 3);
    const std::string path = zqfuzz::ScratchDir::Get().Path("tokens.txt");
    zqfuzz::WriteFile(path, file);

    zq_fatigue::TokenReader reader(chunk);
    ZQ_FUZZ_CHECK(reader.open(path), "the reader cannot open its file");

    // The first line, as the title is read.
    const size_t nl = file.find('\n');
    std::string_view line = nl == std::string_view::npos ? file : file.substr(0, nl);
    const std::string_view rest = nl == std::string_view::npos ? std::string_view() : file.substr(nl + 1);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string got;
    const bool fits = reader.read_line(got, max_title);
    ZQ_FUZZ_CHECK(fits == (line.size() <= max_title), "the first line accepted or refused wrongly");
    if (!fits) return 0;  // the reader then stands somewhere inside that line
    ZQ_FUZZ_CHECK(got == line, "the first line differs from the file's");

    for (const std::string_view word : Words(rest)) {
        choice ^= choice << 13;
        choice ^= choice >> 17;
        choice ^= choice << 5;
        switch (choice % 3) {
        case 0:
            ZQ_FUZZ_CHECK(reader.next_token() == word, "a token differs from the file's word");
            break;
        case 1: {
            int32_t v = 0, ref = 0;
            const bool ok = reader.next_int32(v);
            ZQ_FUZZ_CHECK(ok == RefInt32(word, ref), "an int32 accepted or refused wrongly");
            if (ok) ZQ_FUZZ_CHECK(v == ref, "an int32 read with another value");
            break;
        }
        default: {
            double v = 0, ref = 0;
            const bool ok = reader.next_double(v);
            ZQ_FUZZ_CHECK(ok == RefDouble(word, ref), "a double accepted or refused wrongly");
            if (ok) ZQ_FUZZ_CHECK(SameBits(v, ref), "a double read with another value");
            break;
        }
        }
    }
    ZQ_FUZZ_CHECK(reader.next_token().empty(), "a token after the last word");
    int32_t i;
    double d;
    ZQ_FUZZ_CHECK(!reader.next_int32(i) && !reader.next_double(d), "a number after the last word");
    ZQ_FUZZ_CHECK(!reader.io_error(), "a read error on a readable file");
    return 0;
}
