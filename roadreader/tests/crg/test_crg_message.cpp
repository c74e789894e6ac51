// Tests of the OpenCRG layer's message printer: level names, the level
// filter, the standard-error form, and one message at a time from many
// threads.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "crg/crg_message.h"
#include "road_test_support.h"

namespace {

using namespace KX::Road::Crg;

// Restores the printer's level and callback.
struct PrinterState {
    // Level and callback are global to the printer, so a test that changes them would otherwise
    // affect those that run after it.
    PrinterState() : level(crgMsgGetLevel()), callback(crgMsgGetCallback()) {}
    // Runs also when a failed ASSERT leaves the test early, which a reset at the end of the test
    // body would not.
    ~PrinterState() {
        crgMsgSetLevel(level);
        crgMsgSetCallback(callback);
    }
    int level;
    KX::Road::MessageCallback callback;
};

TEST(CrgMessage, LevelNamesAndTheStandardErrorForm) {
    PrinterState keep;
    const char* names[] = {"NONE", "FATAL", "WARNING", "NOTICE", "INFO", "DEBUG"};
    for (int level = 0; level < 6; ++level) EXPECT_STREQ(crgMsgGetLevelName(level), names[level]);
    EXPECT_STREQ(crgMsgGetLevelName(6), "UNKNOWN");
    EXPECT_STREQ(crgMsgGetLevelName(-1), "UNKNOWN");

    // Without a callback the printer writes to standard error, which is the form compared below.
    crgMsgSetCallback(nullptr);
    crgMsgSetLevel(3);
    testing::internal::CaptureStderr();
    crgMsgPrint(1, "road %d\n", 7);
    // This call takes finished text, not a format, so the lone percent sign must come out
    // unchanged.
    crgMsgPrintText(2, "50%\n");
    crgMsgPrint(3, "%s", "notice\n");
    crgMsgPrint(4, "dropped\n");
    // Level names are right-aligned to the seven letters of WARNING. The level 4 message is
    // missing because the printer stands at 3.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "  FATAL: road 7\nWARNING: 50%\n NOTICE: notice\n");
}

TEST(CrgMessage, TheLevelFiltersAndZeroSilences) {
    PrinterState keep;
    roadtest::MessageCapture messages;
    // A message passes when its level is at least 1 and no higher than the printer's. The pair 0,
    // 0 shows that the comparison alone is not enough.
    struct Case {
        int printer, message;
        bool printed;
    } cases[] = {{3, 1, true}, {3, 3, true}, {3, 4, false}, {5, 5, true},
                 {1, 2, false}, {0, 1, false}, {0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.printer << " " << c.message);
        crgMsgSetLevel(c.printer);
        messages.Clear();
        crgMsgPrintText(c.message, "x");
        EXPECT_EQ(messages.All().size(), c.printed ? 1u : 0u);
    }
    crgMsgSetLevel(4);
    crgMsgSetLevel(6);   // ignored
    crgMsgSetLevel(-1);  // ignored
    EXPECT_EQ(crgMsgGetLevel(), 4);
}

// The callback is a plain function without a user pointer, so its counters have to be global, and
// atomic because several threads reach them.
std::atomic<int> g_inside{0};
std::atomic<bool> g_overlap{false};
std::atomic<int> g_count{0};

int SlowSink(int, char* text) {
    // fetch_add returns the count before this call; anything but 0 means another call has not
    // returned yet. A nested call also sets the flag, so the test reads it before it sends
    // "again".
    if (g_inside.fetch_add(1) != 0) g_overlap = true;
    if (std::string(text) == "again\n") crgMsgPrintText(1, "nested\n");  // a callback may print
    // Gives other threads a chance to run while this call is still inside, which makes a missing
    // lock more likely to show.
    std::this_thread::yield();
    ++g_count;
    g_inside.fetch_sub(1);
    return 0;
}

TEST(CrgMessage, MessagesFromManyThreadsReachTheCallbackOneAtATime) {
    PrinterState keep;
    crgMsgSetLevel(5);
    crgMsgSetCallback(&SlowSink);
    g_count = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([] {
            for (int k = 0; k < 200; ++k) crgMsgPrint(1, "thread message %d\n", k);
        });
    // All threads must have finished before the counters are final.
    for (std::thread& t : threads) t.join();
    EXPECT_FALSE(g_overlap.load());
    EXPECT_EQ(g_count.load(), 8 * 200);
    // A callback that prints again does not lock itself out.
    crgMsgPrintText(1, "again\n");
    // Two more: "again" and the "nested" it triggers, whose own text triggers nothing further. A
    // lock that its holder cannot take twice would hang here.
    EXPECT_EQ(g_count.load(), 8 * 200 + 2);
}

}  // namespace
