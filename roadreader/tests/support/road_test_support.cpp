// Message capture and thread counts of the road reader tests.
#include "road_test_support.h"

#include "crg/crg_message.h"
#include "framework/road_settings.h"

namespace roadtest {

namespace {
// Collect is a plain callback with no object to write to, so the list is shared by all captures.
std::vector<Message>& Messages() {
    static std::vector<Message> messages;
    return messages;
}
}  // namespace

// The old level and callback are saved before they are replaced. A capture made inside another one
// empties the outer one's messages too.
MessageCapture::MessageCapture()
    : m_level(KX::Road::Crg::crgMsgGetLevel()), m_old(KX::Road::Crg::crgMsgGetCallback()) {
    Messages().clear();
    KX::Road::Crg::crgMsgSetLevel(KX::Road::kMsgDebug);
    KX::Road::Crg::crgMsgSetCallback(&Collect);
}

MessageCapture::~MessageCapture() {
    KX::Road::Crg::crgMsgSetCallback(m_old);
    KX::Road::Crg::crgMsgSetLevel(m_level);
}

// This refers to the shared list itself, so later messages or a Clear show through it.
const std::vector<Message>& MessageCapture::All() const { return Messages(); }

std::string MessageCapture::Joined() const {
    std::string s;
    for (const Message& m : Messages()) s += m.text + "|";
    return s;
}

void MessageCapture::Clear() { Messages().clear(); }

int MessageCapture::Collect(int level, char* text) {
    // The text is copied into a string. Nothing locks the list, so messages must not arrive from
    // several threads at once.
    Messages().push_back({level, text});
    return 0;
}

ThreadCount::ThreadCount(int n) { KX::Road::SetRoadThreadCount(n); }
// This sets 0, not the count that held before, so an outer ThreadCount is not restored.
ThreadCount::~ThreadCount() { KX::Road::SetRoadThreadCount(0); }

}  // namespace roadtest
