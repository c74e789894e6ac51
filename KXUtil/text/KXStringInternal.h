// Locale construction behind KX::GetSystemLocale, reachable for tests.
#pragma once

#include <locale>

namespace KX {

// A new locale of the empty name (all categories) with the fallbacks
// "C.UTF-8" and then the classic locale; never throws.
std::locale MakeSystemLocale();

}  // namespace KX
