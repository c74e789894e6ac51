// This file holds the message settings of the COSIN road library layer and
// the bridge that delivers the library's messages.
#include "cosin/cosin_messages.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace KX::Road {

namespace {
std::atomic<MessageCallback> g_callback{nullptr};
std::atomic<int> g_threshold{0};

// Recursive: a callback may make the library report again. Never destroyed,
// so messages sent from exit handlers still find it.
std::recursive_mutex& BridgeMutex() {
    static std::recursive_mutex* m = new std::recursive_mutex;
    return *m;
}
}  // namespace

void SetCosinMessageSettings(MessageCallback callback, int threshold) {
    g_callback.store(callback);
    g_threshold.store(threshold);
}

MessageCallback GetCosinMessageCallback() { return g_callback.load(); }

int GetCosinThreshold() { return g_threshold.load(); }

void CosinMessageBridge(int level, const char* text) {
    std::string line(text != nullptr ? text : "");
    line += '\n';
    std::lock_guard<std::recursive_mutex> lock(BridgeMutex());
    if (MessageCallback callback = g_callback.load()) {
        callback(level, line.data());
    } else if (level >= g_threshold.load()) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }
}

}  // namespace KX::Road
