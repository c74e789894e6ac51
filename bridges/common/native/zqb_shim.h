// Conventions of the bridges' native shims: the export macro, the status
// record through which errors cross the extern "C" surface, text handed to
// the managed side, argument checks and the exception barrier.
//
// Every shim function that can fail takes a ZqbStatus* first and returns its
// code. No C++ exception leaves a shim function: the body runs inside
// zqb::Guard, which turns every exception into a code and a text. The
// managed side (common/managed/Shim.cs) turns a code into the .NET exception
// it stands for. Booleans cross as uint8_t (0 or 1), strings as UTF-16
// (zqb_text.h); handles are the native objects' addresses.
//
// Each shim exports, with its own prefix NAME (its library name),
//   void NAME_status_free(ZqbStatus*)   releases a status's text
//   void NAME_text_free(char16_t*)      releases a ZqbText's data
// so that text is freed by the library that allocated it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "utf8_codec.h"
#include "zqb_text.h"

// Export macro of the shims. Each shim is a library of its own that no other
// library links, so they share the macro; their names do not collide because
// every exported function begins with the shim's prefix.
#define ZQB_API extern "C" __attribute__((visibility("default")))

extern "C" {

// Outcome of a shim call. Layout (x86-64, mirrored by the managed ZqbStatus):
// code at 0, value at 4, text at 8, length at 16; 24 bytes.
typedef struct ZqbStatus {
    int32_t code;    // ZqbCode; 0 on success
    int32_t value;   // the integer a native call threw (ZQB_THROWN_INTEGER), else 0
    char16_t* text;  // zero-terminated UTF-16 message, or null; owned by the shim
    int32_t length;  // UTF-16 units in text, without the terminator
} ZqbStatus;

// A string handed to the managed side: zero-terminated UTF-16 owned by the
// shim until NAME_text_free. Layout: data at 0, length at 8; 16 bytes.
typedef struct ZqbText {
    char16_t* data;
    int32_t length;
} ZqbText;

}  // extern "C"

// Codes of ZqbStatus and the managed exceptions they become.
enum ZqbCode : int32_t {
    ZQB_OK = 0,
    ZQB_NULL_ARGUMENT = 1,      // a required handle or output is null; text = parameter name (ArgumentNullException)
    ZQB_BAD_ARGUMENT = 2,       // an index, count or array length out of range; text = parameter name (ArgumentOutOfRangeException)
    ZQB_OUT_OF_MEMORY = 3,      // std::bad_alloc (OutOfMemoryException)
    ZQB_NATIVE_EXCEPTION = 4,   // a std::exception; text = what() (SEHException with the text)
    ZQB_THROWN_INTEGER = 5,     // a thrown int; value = the integer, text = its decimal form (ExternalException, ErrorCode = value)
    ZQB_UNKNOWN_EXCEPTION = 6,  // any other thrown type (SEHException)
};

namespace zqb {

// Thrown inside a guarded body for a bad argument.
struct ArgumentError {
    int32_t code;      // ZQB_NULL_ARGUMENT or ZQB_BAD_ARGUMENT
    const char* name;  // the parameter's name
};

template <class T>
T* Require(T* p, const char* name) {
    if (p == nullptr) throw ArgumentError{ZQB_NULL_ARGUMENT, name};
    return p;
}

// Refuses an index outside [0, count).
inline void RequireIndex(int64_t index, int64_t count, const char* name) {
    if (index < 0 || index >= count) throw ArgumentError{ZQB_BAD_ARGUMENT, name};
}

// A zero-terminated copy of t for the managed side.
inline char16_t* NewText(std::u16string_view t) {
    auto* p = new char16_t[t.size() + 1];
    t.copy(p, t.size());
    p[t.size()] = 0;
    return p;
}

// Fills out with the UTF-16 form of w.
inline void SetText(ZqbText* out, std::wstring_view w) {
    const std::u16string u = ToUtf16(w);
    if (u.size() > static_cast<std::size_t>(INT32_MAX - 1)) throw std::length_error("text too long");
    out->data = NewText(u);
    out->length = static_cast<int32_t>(u.size());
}

inline void FreeText(char16_t* text) { delete[] text; }

inline void ReleaseStatus(ZqbStatus* status) {
    if (status == nullptr) return;
    delete[] status->text;
    *status = ZqbStatus{};
}

namespace detail {

// Records a failure; the text is left out when it cannot be allocated.
inline int32_t Fail(ZqbStatus* status, int32_t code, int32_t value, std::string_view utf8) noexcept {
    if (status != nullptr) {
        status->code = code;
        status->value = value;
        try {
            const std::u16string u = ToUtf16(utf8codec::ToWide(utf8));
            status->text = NewText(u);
            status->length = static_cast<int32_t>(u.size());
        } catch (...) {
            status->text = nullptr;
            status->length = 0;
        }
    }
    return code;
}

}  // namespace detail

// Runs body() and returns ZQB_OK, or the code of the exception that left it
// (with its text in *status). *status is cleared first; a null status still
// gets the code returned.
template <class Body>
int32_t Guard(ZqbStatus* status, Body&& body) noexcept {
    if (status != nullptr) *status = ZqbStatus{};
    try {
        body();
        return ZQB_OK;
    } catch (const ArgumentError& e) {
        return detail::Fail(status, e.code, 0, e.name);
    } catch (const std::bad_alloc&) {
        return detail::Fail(status, ZQB_OUT_OF_MEMORY, 0, "out of memory");
    } catch (const std::exception& e) {
        return detail::Fail(status, ZQB_NATIVE_EXCEPTION, 0, e.what());
    } catch (int v) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", v);
        return detail::Fail(status, ZQB_THROWN_INTEGER, v, digits);
    } catch (...) {
        return detail::Fail(status, ZQB_UNKNOWN_EXCEPTION, 0, "unknown native exception");
    }
}

}  // namespace zqb
