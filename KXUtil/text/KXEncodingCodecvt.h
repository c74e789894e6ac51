// Wide/narrow conversion facets (std::codecvt<wchar_t, char, mbstate_t>) for
// the encodings the library reads: UTF-8, UTF-16 of either byte order and
// Windows-1252 (the form of "the user's code page" here). A sequence cut at
// the end of the input is left unconsumed (partial) for the next call; a lossy
// facet notes it in the conversion state, and when the next call brings
// exactly that tail again (a file stream at the end of its file) it becomes
// one U+FFFD. No byte-order mark is read or written.
#pragma once

#include <cwchar>
#include <locale>
#include <string>
#include <string_view>

namespace KX {

enum class TextCodec { Utf8, Utf16Le, Utf16Be, Windows1252 };

// strict: an invalid sequence (or a wide value without a form in the
// encoding) is a conversion error. Otherwise it becomes U+FFFD when reading
// ('?' when writing Windows-1252, the UTF-8/16 form of U+FFFD otherwise).
std::locale WithTextCodec(const std::locale& base, TextCodec codec, bool strict);

// The whole buffer decoded as the facet reads it, lossy; an incomplete
// sequence at the end becomes U+FFFD.
std::wstring DecodeText(TextCodec codec, std::string_view bytes);

// Code point of a Windows-1252 byte; the five unassigned bytes 0x81, 0x8D,
// 0x8F, 0x90 and 0x9D map to the C1 controls of the same value.
char32_t Windows1252ToUnicode(unsigned char b);

}  // namespace KX
