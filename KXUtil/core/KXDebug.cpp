// This file contains the trace output (KX::Debug::Trace) and the printf-style
// formatting that the trace and the exception classes share.
#include "KXUtil/KXDebug.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <mutex>
#include <vector>

#include "core/KXDebugInternal.h"
#include "text/KXStringUtf8.h"

namespace KX::Debug {

namespace {

// Longest wide message tried before a failing vswprintf counts as an error.
constexpr size_t kMaxWideMessage = size_t(1) << 22;

std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}

TraceSink& CurrentSink() {
    static TraceSink sink;
    return sink;
}

bool TraceToStderr() {
    static const bool on = std::getenv("KX_TRACE") != nullptr;
    return on;
}

void Emit(std::string_view text) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    if (const TraceSink& sink = CurrentSink()) {
        sink(text);
    } else if (TraceToStderr()) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
}

}  // namespace

std::string VFormat(const char* format, va_list args) {
    if (format == nullptr) return {};
    va_list measure;
    va_copy(measure, args);
    const int n = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (n <= 0) return {};
    std::string text(static_cast<size_t>(n) + 1, '\0');
    va_list write;
    va_copy(write, args);
    const int m = std::vsnprintf(text.data(), text.size(), format, write);
    va_end(write);
    if (m < 0) return {};
    text.resize(static_cast<size_t>(m) < text.size() ? static_cast<size_t>(m) : text.size() - 1);
    return text;
}

std::wstring VFormat(const wchar_t* format, va_list args) {
    if (format == nullptr) return {};
    // vswprintf cannot measure: it returns -1 both for a buffer that is too
    // small (errno untouched) and for an encoding error (EILSEQ). Grow the
    // buffer for the first case only.
    std::vector<wchar_t> buf(256);
    for (;;) {
        va_list attempt;
        va_copy(attempt, args);
        errno = 0;
        const int n = std::vswprintf(buf.data(), buf.size(), format, attempt);
        va_end(attempt);
        if (n >= 0) return std::wstring(buf.data(), static_cast<size_t>(n));
        if (errno == EILSEQ || buf.size() >= kMaxWideMessage) return {};
        buf.assign(buf.size() * 4, L'\0');
    }
}

TraceSink SetTraceSink(TraceSink sink) {
    std::lock_guard<std::mutex> lock(SinkMutex());
    TraceSink old = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return old;
}

void Trace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = VFormat(format, args);
    va_end(args);
    Emit(text);
}

void Trace(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const std::wstring text = VFormat(format, args);
    va_end(args);
    Emit(Utf8::FromWide(text));
}

}  // namespace KX::Debug
