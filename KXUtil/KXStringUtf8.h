// UTF-8 encoding and decoding of the library's wide strings (wchar_t holds
// UTF-32 code points on this platform). Narrow text, paths and the unit table
// are UTF-8 whatever the process locale says; every conversion between them
// and wide text goes through these functions.
#pragma once

#include <string>
#include <string_view>

namespace KX::Utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// True for Unicode scalar values (not a surrogate, at most U+10FFFF).
constexpr bool IsScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Decodes one sequence at p (p < end). Returns the bytes it takes (1 to 4) and
// sets c; 0 when the bytes end inside a sequence that is valid so far; -1 for an
// invalid byte at p (a stray continuation, overlong form, surrogate, value
// above U+10FFFF), which callers skip as one byte.
int DecodeOne(const unsigned char* p, const unsigned char* end, char32_t& c);

// Appends the UTF-8 form of c; c must be a scalar value.
void AppendOne(std::string& out, char32_t c);

// Strict forms: false at the first character that has no conversion (out then
// holds what came before it).
bool ToWideStrict(std::string_view text, std::wstring& out);
bool FromWideStrict(std::wstring_view text, std::string& out);

// Lossy forms: every invalid byte, or every wide value that is not a scalar
// value, becomes U+FFFD.
std::wstring ToWide(std::string_view text);
std::string FromWide(std::wstring_view text);

}  // namespace KX::Utf8
