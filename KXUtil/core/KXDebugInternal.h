// Message formatting shared by the trace output and the exceptions, and the
// hook through which tests capture the trace.
#pragma once

#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>

namespace KX::Debug {

// printf-style formatting into a string that grows until the text fits.
// args is copied, never consumed. A format error (for example a narrow
// argument that is not valid in the C library's locale) gives an empty text.
std::string VFormat(const char* format, va_list args);
std::wstring VFormat(const wchar_t* format, va_list args);

// Receives every traced text as UTF-8. An empty function restores the default
// sink (standard error when KX_TRACE is set, else nothing). Returns the sink
// that was set before.
using TraceSink = std::function<void(std::string_view text)>;
TraceSink SetTraceSink(TraceSink sink);

}  // namespace KX::Debug
