// Narrow/wide text conversion, numbers as text and the CamelCase-to-words
// converter of the utility library.
//
// Narrow text is UTF-8 whatever the process locale says. The converter is
// chosen by the identity of the locale object passed in:
//   - the object GetUTF8Locale() or GetSystemLocale() returns: UTF-8;
//   - any other locale: its std::codecvt<wchar_t, char, mbstate_t> facet.
// A text that cannot be converted throws std::range_error("bad conversion").
#pragma once

#include <locale>
#include <string>

#include "KXUtil/KXExport.h"

namespace KX {

// The text a default-formatted output string stream writes (6 significant
// digits, general notation, the global locale's decimal point):
// 0.5 -> "0.5", 1234567.0 -> "1.23457e+06".
KX_UTIL_API std::string ConvertDoubleToString(double value);
KX_UTIL_API std::wstring ConvertDoubleToWString(double value);

// Text up to its terminating zero; null converts to empty text.
KX_UTIL_API std::wstring ConvertStringToWString(const char* text, const std::locale& loc);
KX_UTIL_API std::string ConvertWStringToString(const wchar_t* text, const std::locale& loc);

// CamelCase identifiers to lower-case words joined by '_': CamelCase ->
// camel_case, XMLFormat -> xml_format, aBC and ABc -> a_bc, ABC -> abc.
KX_UTIL_API std::wstring ConvertWStringToXMLFormmatedString(const wchar_t* text);

// The user's default locale as the environment names it; if the environment
// names a locale that is not installed, "C.UTF-8", else the classic locale.
KX_UTIL_API const std::locale& GetSystemLocale();
// The global locale of the first call plus a strict UTF-8 conversion facet.
KX_UTIL_API const std::locale& GetUTF8Locale();

}  // namespace KX
