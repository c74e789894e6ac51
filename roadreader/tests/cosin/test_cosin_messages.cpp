// Tests of the COSIN message bridge: the caller's COSIN callback, or standard
// output from the threshold up, for the library's own messages and the
// loader's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "KXRoadReader/KXRoadReader.h"
#include "cosin/cosin_messages.h"
#include "cosin_test_util.h"

namespace {

using cosintest::InOwnProcess;
using cosintest::LeveledMessages;
using cosintest::StdoutCapture;
using roadtest::MessageCapture;

// The bridge is called directly, and both destinations are compared after the call, so a case also
// proves that the other one stayed empty. A delivered message reads as level, colon, text and
// newline, closed by a bar. A null text arrives as an empty line, "3:\n|" for level 3.
TEST(CosinMessageBridge, CallbackOrStandardOutputFromTheThreshold) {
    InOwnProcess([] {
        roadtest::TempDir dir;
        const struct {
            bool callback;
            int threshold, level;
            const char* text;
            std::string delivered, written;
        } cases[] = {
            {true, 9, 1, "to the callback", "1:to the callback\n|", ""},  // whatever the threshold
            {true, 0, 3, nullptr, "3:\n|", ""},
            {false, 3, 3, "at the threshold", "", "at the threshold\n"},
            {false, 3, 5, "above it", "", "above it\n"},
            {false, 4, 3, "below it", "", ""},
            {false, 0, 0, "100% as it is", "", "100% as it is\n"},
        };
        for (size_t k = 0; k < std::size(cases); ++k) {
            SCOPED_TRACE(k);
            MessageCapture messages;  // the printer's callback: it gets nothing
            KX::Road::SetCosinMessageSettings(cases[k].callback ? &MessageCapture::Collect : nullptr,
                                              cases[k].threshold);
            StdoutCapture out(dir);
            // The text has to be passed on as data. Used as a format string, "100% as it is" would
            // have its "% a" read as a conversion.
            KX::Road::CosinMessageBridge(cases[k].level, cases[k].text);
            EXPECT_EQ(out.Text(), cases[k].written);
            EXPECT_EQ(LeveledMessages(messages), cases[k].delivered);
        }
    });
}

TEST(CosinMessageBridge, LibraryAndLoaderMessages) {
    // The library's own messages, through criInit's callback.
    InOwnProcess([] {
        roadtest::TempDir dir;
        const std::string road = dir.Write("talking.rgr", "range 0 10 -1 1\nmessage 2 road data checked\n");
        cosintest::UseStandin();
        MessageCapture messages;
        KX::IBase* a = nullptr;
        ASSERT_EQ(kxRoadOpen(road.c_str(), 1.0, &a, nullptr), 0);
        // The leading bar ties the match to the start of a message, so at least one other message
        // must have come before this one.
        EXPECT_NE(LeveledMessages(messages).find("|2:road data checked\n|"), std::string::npos)
            << LeveledMessages(messages);

        // Without a COSIN callback: standard output from the threshold up.
        kxRoadInitialize(nullptr, 2, false);
        KX::IBase* b = nullptr;
        // The capture starts after the first open has loaded the library. The comparison below is
        // exact, so a second load would show up: its level-3 notice would pass threshold 2 too.
        StdoutCapture out(dir);
        ASSERT_EQ(kxRoadOpen(road.c_str(), 1.0, &b, nullptr), 0);
        EXPECT_EQ(out.Text(), "road data checked\n");
        kxRoadClose(a);
        kxRoadClose(b);
    });
    // The loader's level-3 messages: written with threshold 3, dropped with 4.
    for (const int threshold : {3, 4}) {
        SCOPED_TRACE(threshold);
        // A process for each threshold keeps the environment variable and the message settings of
        // one pass out of the next.
        InOwnProcess([threshold] {
            roadtest::TempDir dir;
            const std::string road = dir.Write("track.rgr", "range 0 10 -1 1\n");
            ::setenv("COSIN_PREFIX", "/nonexistent/cosin", 1);
            kxRoadInitialize(nullptr, threshold, false);
            MessageCapture messages;
            StdoutCapture out(dir);
            KX::IBase* handle = nullptr;
            EXPECT_EQ(kxRoadOpen(road.c_str(), 1.0, &handle, nullptr), 102);
            EXPECT_EQ(out.Text(), threshold == 3 ? "Error: could not open "
                                                   "/nonexistent/cosin/lib/linux64/libcri.so: no such file\n"
                                                 : "");
            // This level-1 message arrives under both thresholds although 1 is below either. It
            // goes to the printer's callback and not through the bridge, so the COSIN threshold
            // has no effect on it.
            EXPECT_EQ(LeveledMessages(messages), "1:kxRoadOpen -> Failed to initialize Cosin library.\n|");
        });
    }
}

}  // namespace
