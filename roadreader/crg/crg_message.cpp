// This file implements the OpenCRG layer's message printer: its level, the
// caller's callback and the standard-error output.
#include "crg/crg_message.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "framework/road_exceptions.h"

namespace KX::Road::Crg {

namespace {

// Passes messages whose level clears the process-wide threshold to the callback, or to standard
// error when none is set. crgMsgPrint formats its arguments and hands the result to
// crgMsgPrintText, which prints under one recursive mutex. The threshold and the callback are
// atomics outside that mutex, so they can be changed while another thread prints.
constexpr const char* kLevelNames[] = {"NONE", "FATAL", "WARNING", "NOTICE", "INFO", "DEBUG"};
constexpr int kLevelCount = static_cast<int>(sizeof(kLevelNames) / sizeof(kLevelNames[0]));

std::atomic<int> g_level{kDefaultMsgLevel};
std::atomic<MessageCallback> g_callback{nullptr};

// Recursive: a callback may print again.
std::recursive_mutex& PrintMutex() {
    // Built on the first call, so a message printed during static initialisation finds a working
    // mutex.
    static std::recursive_mutex m;
    return m;
}

}  // namespace

void crgMsgSetLevel(int level) {
    if (level >= 0 && level < kLevelCount) g_level.store(level);
}

int crgMsgGetLevel() { return g_level.load(); }

void crgMsgSetCallback(MessageCallback callback) { g_callback.store(callback); }

MessageCallback crgMsgGetCallback() { return g_callback.load(); }

const char* crgMsgGetLevelName(int level) {
    return (level >= 0 && level < kLevelCount) ? kLevelNames[level] : "UNKNOWN";
}

bool crgMsgIsPrintable(int level) {
    const int current = g_level.load();
    // At level 0 the first test also stops messages of level 0, which the second alone would let
    // through.
    return current > kMsgNone && level <= current;
}

void crgMsgPrintText(int level, const char* text) {
    if (!crgMsgIsPrintable(level)) return;
    std::string copy(text != nullptr ? text : "");  // the callback takes a char*
    std::lock_guard<std::recursive_mutex> lock(PrintMutex());
    // Loaded once, so a callback reset by another thread cannot turn null between the test and the
    // call.
    if (MessageCallback callback = g_callback.load()) {
        callback(level, copy.data());
    } else {
        std::fprintf(stderr, "%7s: %s", crgMsgGetLevelName(level), copy.c_str());
        std::fflush(stderr);
    }
}

void crgMsgPrint(int level, const char* format, ...) {
    if (format == nullptr || !crgMsgIsPrintable(level)) return;
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    crgMsgPrintText(level, text.c_str());
}

}  // namespace KX::Road::Crg
