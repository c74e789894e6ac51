// Checks of what the host hands over, shared by the shim's parts: a refusal
// names the host member (ZQB_BAD_ARGUMENT, managed ArgumentOutOfRangeException),
// with an index where one tells which entry ("part.ElementNodes(3)").
#pragma once

#include <cstdint>
#include <string>

#include "zqb_shim.h"

namespace zqb::postslv {

// Throws zqb::ArgumentError with the name; the text lives until the next
// refusal on this thread (the exception barrier copies it at once).
[[noreturn]] void Refuse(const std::string& name);

// name + "(" + index + ")", or name + "[" + index + "]".
std::string Entry(const char* name, int64_t index);
std::string Item(const char* name, int64_t index);

// Refuses an array (data, length) that holds fewer than needed values; a
// null array holds none.
template <class T>
void RequireLength(const T* data, int64_t length, int64_t needed, const char* name) {
    const int64_t held = data == nullptr ? 0 : length;
    if (needed < 0 || held < needed) Refuse(name);
}

}  // namespace zqb::postslv
