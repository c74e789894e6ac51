// This file contains the conversion facets for UTF-8, UTF-16LE, UTF-16BE and
// Windows-1252 that the text files and the UTF-8 locale use.
#include "text/KXEncodingCodecvt.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "text/KXStringUtf8.h"

namespace KX {

namespace {

// Windows-1252 bytes 0x80..0x9F; the other bytes equal their code point.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

int Windows1252FromUnicode(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == c) return 0x80 + i;
    return -1;
}

using Base = std::codecvt<wchar_t, char, std::mbstate_t>;

// Result of decoding one character from [p, end).
struct Step {
    int bytes;   // > 0: bytes taken; 0: incomplete; < 0: invalid, skip -bytes
    char32_t c;
};

Step DecodeStep(TextCodec codec, const unsigned char* p, const unsigned char* end) {
    switch (codec) {
    case TextCodec::Utf8: {
        char32_t c = 0;
        const int n = Utf8::DecodeOne(p, end, c);
        if (n < 0) return {-1, 0};
        return {n, c};
    }
    case TextCodec::Utf16Le:
    case TextCodec::Utf16Be: {
        const bool le = codec == TextCodec::Utf16Le;
        auto unit = [le](const unsigned char* q) -> char32_t {
            return le ? (q[0] | (q[1] << 8)) : ((q[0] << 8) | q[1]);
        };
        if (end - p < 2) return {0, 0};
        const char32_t u = unit(p);
        if (u < 0xD800 || u > 0xDFFF) return {2, u};
        if (u >= 0xDC00) return {-2, 0};  // lone low surrogate
        if (end - p < 4) return {0, 0};
        const char32_t v = unit(p + 2);
        if (v < 0xDC00 || v > 0xDFFF) return {-2, 0};  // high surrogate without its pair
        return {4, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00)};
    }
    case TextCodec::Windows1252:
        return {1, Windows1252ToUnicode(*p)};
    }
    return {-1, 0};
}

// The tail that a lossy conversion left unconsumed because the input ended
// inside a character, kept in the conversion state (the first bytes of the
// trivially copyable std::mbstate_t; a zero state holds no tail). A file
// stream buffer hands these facets exactly that tail again only once reading
// found nothing more: within one refill it reads a byte before it retries a
// call that gave no character, and a later refill reads up to its buffer
// length (the capacity of the call) minus the tail first. That second call
// therefore means the end of the file, and the tail becomes one U+FFFD.
struct PendingTail {
    unsigned char tag;       // kTailSet | kTailNoOutput | length (1 to 3); 0: none
    unsigned char bytes[3];
};
static_assert(std::is_trivially_copyable_v<std::mbstate_t> &&
              sizeof(std::mbstate_t) >= sizeof(PendingTail));
constexpr unsigned char kTailSet = 0x80;
constexpr unsigned char kTailNoOutput = 0x40;  // the call that left it gave no character
constexpr unsigned char kTailLength = 0x03;

PendingTail GetTail(const std::mbstate_t& state) {
    PendingTail t;
    std::memcpy(&t, &state, sizeof t);
    return t;
}

void SetTail(std::mbstate_t& state, const PendingTail& t) { std::memcpy(&state, &t, sizeof t); }

// True when [p, end) is the pending tail handed back at the end of the input.
bool IsTailAtEnd(const std::mbstate_t& state, const unsigned char* p, const unsigned char* end,
                 std::ptrdiff_t capacity) {
    const PendingTail t = GetTail(state);
    if (!(t.tag & kTailSet)) return false;
    const std::ptrdiff_t n = t.tag & kTailLength;
    if (end - p != n || std::memcmp(p, t.bytes, static_cast<size_t>(n)) != 0) return false;
    return (t.tag & kTailNoOutput) || capacity > n;
}

// Keeps the cut character [p, end) (1 to 3 bytes) as the pending tail.
void NoteTail(std::mbstate_t& state, const unsigned char* p, const unsigned char* end, bool noOutput) {
    const std::ptrdiff_t n = end - p;
    PendingTail t{};
    t.tag = static_cast<unsigned char>(kTailSet | (noOutput ? kTailNoOutput : 0) | n);
    std::memcpy(t.bytes, p, static_cast<size_t>(n));
    SetTail(state, t);
}

class TextCodecvt final : public Base {
public:
    TextCodecvt(TextCodec codec, bool strict) : Base(std::size_t(0)), m_codec(codec), m_strict(strict) {}

protected:
    result do_in(state_type& state, const extern_type* from, const extern_type* from_end,
                 const extern_type*& from_next, intern_type* to, intern_type* to_end,
                 intern_type*& to_next) const override {
        auto* p = reinterpret_cast<const unsigned char*>(from);
        auto* end = reinterpret_cast<const unsigned char*>(from_end);
        intern_type* const to_begin = to;
        if (!m_strict) {
            if (to < to_end && IsTailAtEnd(state, p, end, to_end - to)) {
                SetTail(state, PendingTail{});
                *to++ = static_cast<wchar_t>(Utf8::kReplacement);
                from_next = from_end;
                to_next = to;
                return ok;
            }
            SetTail(state, PendingTail{});
        }
        result r = ok;
        while (p < end && to < to_end) {
            const Step s = DecodeStep(m_codec, p, end);
            if (s.bytes == 0) {
                if (!m_strict && end - p <= kTailLength) NoteTail(state, p, end, to == to_begin);
                r = partial;
                break;
            }
            if (s.bytes < 0) {
                if (m_strict) {
                    r = error;
                    break;
                }
                *to++ = static_cast<wchar_t>(Utf8::kReplacement);
                p += -s.bytes;
                continue;
            }
            *to++ = static_cast<wchar_t>(s.c);
            p += s.bytes;
        }
        if (r == ok && p < end) {
            // Output full. A cut last character left over is noted as when
            // the loop reaches it, or the call that hands it back alone at
            // the end of the input would take it for the start of more.
            if (!m_strict && to != to_begin && end - p <= kTailLength &&
                DecodeStep(m_codec, p, end).bytes == 0)
                NoteTail(state, p, end, false);
            r = partial;
        }
        from_next = reinterpret_cast<const extern_type*>(p);
        to_next = to;
        return r;
    }

    result do_out(state_type&, const intern_type* from, const intern_type* from_end,
                  const intern_type*& from_next, extern_type* to, extern_type* to_end,
                  extern_type*& to_next) const override {
        result r = ok;
        while (from < from_end) {
            char32_t c = static_cast<char32_t>(static_cast<uint32_t>(*from));
            unsigned char bytes[4];
            int n = 0;
            if (m_codec == TextCodec::Windows1252) {
                int b = Windows1252FromUnicode(c);
                if (b < 0) {
                    if (m_strict) { r = error; break; }
                    b = '?';
                }
                bytes[n++] = static_cast<unsigned char>(b);
            } else {
                if (!Utf8::IsScalar(c)) {
                    if (m_strict) { r = error; break; }
                    c = Utf8::kReplacement;
                }
                if (m_codec == TextCodec::Utf8) {
                    std::string s;
                    Utf8::AppendOne(s, c);
                    for (char ch : s) bytes[n++] = static_cast<unsigned char>(ch);
                } else {
                    const bool le = m_codec == TextCodec::Utf16Le;
                    auto put = [&](char32_t u) {
                        bytes[n++] = static_cast<unsigned char>(le ? (u & 0xFF) : (u >> 8));
                        bytes[n++] = static_cast<unsigned char>(le ? (u >> 8) : (u & 0xFF));
                    };
                    if (c < 0x10000) {
                        put(c);
                    } else {
                        put(0xD800 + ((c - 0x10000) >> 10));
                        put(0xDC00 + ((c - 0x10000) & 0x3FF));
                    }
                }
            }
            if (to_end - to < n) {
                r = partial;
                break;
            }
            for (int k = 0; k < n; ++k) *to++ = static_cast<extern_type>(bytes[k]);
            ++from;
        }
        from_next = from;
        to_next = to;
        return r;
    }

    result do_unshift(state_type&, extern_type* to, extern_type*, extern_type*& to_next) const override {
        to_next = to;
        return noconv;
    }

    int do_encoding() const noexcept override { return m_codec == TextCodec::Windows1252 ? 1 : 0; }
    bool do_always_noconv() const noexcept override { return false; }

    int do_length(state_type&, const extern_type* from, const extern_type* end,
                  std::size_t max) const override {
        auto* p = reinterpret_cast<const unsigned char*>(from);
        auto* e = reinterpret_cast<const unsigned char*>(end);
        std::size_t chars = 0;
        while (p < e && chars < max) {
            const Step s = DecodeStep(m_codec, p, e);
            if (s.bytes == 0 && !m_strict) {
                // A range that ends inside a character ends where do_in took
                // that tail as one U+FFFD (at the end of the file).
                p = e;
                ++chars;
                break;
            }
            if (s.bytes == 0 || (s.bytes < 0 && m_strict)) break;
            p += s.bytes < 0 ? -s.bytes : s.bytes;
            ++chars;
        }
        return static_cast<int>(p - reinterpret_cast<const unsigned char*>(from));
    }

    int do_max_length() const noexcept override { return m_codec == TextCodec::Windows1252 ? 1 : 4; }

private:
    TextCodec m_codec;
    bool m_strict;
};

}  // namespace

char32_t Windows1252ToUnicode(unsigned char b) {
    return (b >= 0x80 && b <= 0x9F) ? kCp1252High[b - 0x80] : b;
}

std::locale WithTextCodec(const std::locale& base, TextCodec codec, bool strict) {
    return std::locale(base, new TextCodecvt(codec, strict));
}

std::wstring DecodeText(TextCodec codec, std::string_view bytes) {
    std::wstring out;
    out.reserve(codec == TextCodec::Utf16Le || codec == TextCodec::Utf16Be ? bytes.size() / 2
                                                                             : bytes.size());
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    auto* end = p + bytes.size();
    while (p < end) {
        const Step s = DecodeStep(codec, p, end);
        if (s.bytes > 0) {
            out += static_cast<wchar_t>(s.c);
            p += s.bytes;
        } else {
            out += static_cast<wchar_t>(Utf8::kReplacement);
            // An incomplete tail ends the text; an invalid unit is skipped.
            p = s.bytes == 0 ? end : p - s.bytes;
        }
    }
    return out;
}

}  // namespace KX
