// This file holds the message settings of the COSIN road library layer.
#include "cosin/cosin_messages.h"

#include <atomic>

namespace KX::Road {

namespace {
std::atomic<MessageCallback> g_callback{nullptr};
std::atomic<int> g_threshold{0};
}  // namespace

void SetCosinMessageSettings(MessageCallback callback, int threshold) {
    g_callback.store(callback);
    g_threshold.store(threshold);
}

MessageCallback GetCosinMessageCallback() { return g_callback.load(); }

int GetCosinThreshold() { return g_threshold.load(); }

}  // namespace KX::Road
