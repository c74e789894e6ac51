// Text-encoding detection of a file's first bytes, so that the file can be
// read as wide text.
#pragma once

#include <cstddef>
#include <locale>

#include "KXUtil/KXExport.h"

namespace KX {

enum class Encoding : int {
    Narrow = 0,   // ASCII, UTF-8 (with or without byte-order mark) or code-page text
    Utf16 = 1,    // UTF-16 of either byte order, with or without byte-order mark
    Unknown = 2,  // not recognised as text
};

// Classifies buffer[0, length) and sets:
//   openMode  - std::ios_base::in, or in | binary for UTF-16 and unknown data;
//   bomLength - bytes of byte-order mark at the start: 0, 2 (UTF-16) or 3 (UTF-8);
//   loc       - for text, a locale whose std::codecvt<wchar_t, char, mbstate_t>
//               facet reads the text: UTF-16LE/BE on the global locale; UTF-8 on
//               loc for UTF-8 and ASCII; Windows-1252 on loc for code-page text.
//               Unknown data leaves loc as it was.
// The facets set here replace invalid input by U+FFFD instead of failing.
KX_UTIL_API Encoding GetBufferEncoding(char* buffer, size_t length, std::locale& loc, int& openMode,
                                       size_t& bomLength);

}  // namespace KX
