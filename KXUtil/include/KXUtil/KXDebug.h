// Trace output of the utility library: printf-style texts for developers,
// never part of the user's output files. Silent by default; when the
// environment variable KX_TRACE is set, texts go to standard error. No line
// feed is added. Wide arguments of a wide format are written as %ls; pass
// caller text as an argument ("%ls", text), never as the format.
#pragma once

#include "KXUtil/KXExport.h"

namespace KX::Debug {

KX_UTIL_API void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
KX_UTIL_API void Trace(const wchar_t* format, ...);

}  // namespace KX::Debug
