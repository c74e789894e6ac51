// UTF-8 conversion of the post-solver's wide strings (wchar_t is UTF-32 here).
// Paths and messages handed over as wide text are used as UTF-8 narrow text.
#pragma once

#include <string>
#include <string_view>

#include "utf8_codec.h"

namespace zq {

// Code points that are not Unicode scalar values (surrogates, above U+10FFFF)
// become U+FFFD.
inline std::string wide_to_utf8(std::wstring_view text) { return utf8codec::FromWide(text); }
// Invalid or truncated sequences become U+FFFD, one per offending byte.
inline std::wstring utf8_to_wide(std::string_view text) { return utf8codec::ToWide(text); }

}  // namespace zq
