// Export macro of the KXUtil shared library (built with hidden visibility).
// C++ classes and functions keep C++ linkage; the flat kx... functions are
// declared with KX_UTIL_C_API (extern "C").
#pragma once

#define KX_UTIL_API __attribute__((visibility("default")))
#ifdef __cplusplus
#define KX_UTIL_C_API extern "C" KX_UTIL_API
#else
#define KX_UTIL_C_API KX_UTIL_API
#endif
