// This file contains the refusal of host data shared by the shim's parts.
#include "native/host_checks.h"

namespace zqb::postslv {

[[noreturn]] void Refuse(const std::string& name) {
    thread_local std::string text;
    text = name;
    throw ArgumentError{ZQB_BAD_ARGUMENT, text.c_str()};
}

std::string Entry(const char* name, int64_t index) {
    return std::string(name) + "(" + std::to_string(index) + ")";
}

std::string Item(const char* name, int64_t index) {
    return std::string(name) + "[" + std::to_string(index) + "]";
}

}  // namespace zqb::postslv
