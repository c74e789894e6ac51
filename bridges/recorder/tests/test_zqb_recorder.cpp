// Tests of the recorder shim's C surface: refused arguments with their codes
// and names, the process-wide video recording (one at a time, time stamps
// that advance only for written frames), and the GIF frame bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "native/zqb_recorder.h"
#include "native/sink_writer.h"

namespace {

namespace fs = std::filesystem;

// A status without text gives an empty string. The length is passed explicitly, so the text need
// not end in a zero.
std::u16string Text(const ZqbStatus& s) { return s.text ? std::u16string(s.text, s.length) : u""; }

TEST(ZqbRecorder, BadArgumentsAreRefusedWithTheirNames) {
    // 8 x 8 pixels of four bytes make 32 the smallest stride that holds a row; the stride cases go
    // below it with 31, 16 and -16.
    std::vector<uint8_t> pixels(8 * 8 * 4, 0x40);
    const uint8_t* px = pixels.data();
    // Shared by all the GIF cases, which is why the loop sets its pointer again before every call.
    ZqbBytes bytes{};
    int32_t result = 0;
    struct Case {
        const char* call;
        std::function<int32_t(ZqbStatus*)> run;
        int32_t code;
        std::u16string name;
    };
    // Each call has one bad argument, and the expected name tells which. No recording is open
    // here, yet the write cases report their argument and not the missing recording, so the
    // arguments are checked first.
    const Case cases[] = {
        {"gif out", [&](ZqbStatus* s) { return zqb_recorder_gif_frame(s, px, 32, 8, 8, 1, 0, 0, 10, 8, 8, 0, nullptr); }, ZQB_NULL_ARGUMENT, u"out"},
        {"gif pixels", [&](ZqbStatus* s) { return zqb_recorder_gif_frame(s, nullptr, 32, 8, 8, 1, 0, 0, 10, 8, 8, 0, &bytes); }, ZQB_NULL_ARGUMENT, u"pixels"},
        {"gif width 0", [&](ZqbStatus* s) { return zqb_recorder_gif_frame(s, px, 32, 0, 8, 1, 0, 0, 10, 8, 8, 0, &bytes); }, ZQB_BAD_ARGUMENT, u"width"},
        {"gif width 65536", [&](ZqbStatus* s) { return zqb_recorder_gif_frame(s, px, 1 << 20, 65536, 1, 1, 0, 0, 10, 8, 8, 0, &bytes); }, ZQB_BAD_ARGUMENT, u"width"},
        {"gif height", [&](ZqbStatus* s) { return zqb_recorder_gif_frame(s, px, 32, 8, -3, 1, 0, 0, 10, 8, 8, 0, &bytes); }, ZQB_BAD_ARGUMENT, u"height"},
        {"gif stride", [&](ZqbStatus* s) { return zqb_recorder_gif_frame(s, px, 31, 8, 8, 1, 0, 0, 10, 8, 8, 0, &bytes); }, ZQB_BAD_ARGUMENT, u"stride"},
        {"gif negative stride", [&](ZqbStatus* s) { return zqb_recorder_gif_frame(s, px, -32, 8, 8, 1, 0, 0, 10, 8, 8, 0, &bytes); }, ZQB_BAD_ARGUMENT, u"stride"},
        {"init result", [&](ZqbStatus* s) { return zqb_recorder_exporter_initialize(s, u"a.mp4", 8, 8, 25, 0, 4, 1, nullptr); }, ZQB_NULL_ARGUMENT, u"result"},
        {"write pixels", [&](ZqbStatus* s) { return zqb_recorder_exporter_write_frame(s, nullptr, 32, 8, 8, 25, &result); }, ZQB_NULL_ARGUMENT, u"pixels"},
        {"write width", [&](ZqbStatus* s) { return zqb_recorder_exporter_write_frame(s, px, 32, 0, 8, 25, &result); }, ZQB_BAD_ARGUMENT, u"width"},
        {"write stride", [&](ZqbStatus* s) { return zqb_recorder_exporter_write_frame(s, px, 16, 8, 8, 25, &result); }, ZQB_BAD_ARGUMENT, u"stride"},
        {"write short backwards stride", [&](ZqbStatus* s) { return zqb_recorder_exporter_write_frame(s, px + 7 * 32, -16, 8, 8, 25, &result); }, ZQB_BAD_ARGUMENT, u"stride"},
        {"write result", [&](ZqbStatus* s) { return zqb_recorder_exporter_write_frame(s, px, 32, 8, 8, 25, nullptr); }, ZQB_NULL_ARGUMENT, u"result"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Any address that is not null will do. It was not allocated by the recorder and must not
        // be passed to zqb_recorder_bytes_free.
        bytes.data = reinterpret_cast<uint8_t*>(&result);  // must be cleared
        ZqbStatus s{};
        EXPECT_EQ(c.run(&s), c.code);
        EXPECT_EQ(Text(s), c.name);
        // Releases the text, so it has to come after the comparison that reads it.
        zqb_recorder_status_free(&s);
        // A refused GIF call must leave a null pointer, so that a caller who frees the result
        // regardless does no harm. The case "gif out" passes no structure, so there the marker
        // stays.
        if (std::string(c.call).starts_with("gif") && std::string(c.call) != "gif out") {
            EXPECT_EQ(bytes.data, nullptr);
        }
    }
}

TEST(ZqbRecorder, GifFramesBeginWithTheHeaderOnlyWhenFirst) {
    std::vector<uint8_t> pixels(6 * 4 * 4, 0x80);
    ZqbBytes first{}, later{};
    // A null status is accepted; the code is still returned. The frame is 6 x 4 with 24-byte rows
    // on a 9 x 5 screen.
    ASSERT_EQ(zqb_recorder_gif_frame(nullptr, pixels.data(), 24, 6, 4, 1, 0, 0, 10, 9, 5, 0, &first), ZQB_OK);
    ASSERT_EQ(zqb_recorder_gif_frame(nullptr, pixels.data(), 24, 6, 4, 0, 2, 1, 10, 9, 5, 0, &later), ZQB_OK);
    // Copied so that the recorder's buffers can be released before the checks, whose ASSERT may
    // leave the test early.
    const std::vector<uint8_t> a(first.data, first.data + first.length), b(later.data, later.data + later.length);
    zqb_recorder_bytes_free(first.data);
    zqb_recorder_bytes_free(later.data);
    zqb_recorder_bytes_free(nullptr);
    // The 800 header bytes plus 8 of control and 10 of descriptor; image data must follow these.
    ASSERT_GT(a.size(), 800u + 18);
    // The length of 10 is given because the text holds zero bytes, at which a plain C string would
    // end.
    EXPECT_EQ(std::string(a.begin(), a.begin() + 10), std::string("GIF89a\x09\x00\x05\x00", 10));
    EXPECT_EQ(std::vector<uint8_t>(a.begin() + 800, a.begin() + 806), (std::vector<uint8_t>{0x21, 0xF9, 4, 8, 10, 0}));
    // The later frame: control, then the descriptor at (2, 1) with a local table.
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 18),
              (std::vector<uint8_t>{0x21, 0xF9, 4, 8, 10, 0, 0, 0, 0x2C, 2, 0, 1, 0, 6, 0, 4, 0, 0xB7}));
    // Both frames have the same pixels and so the same image data. The later one lacks the
    // 800-byte header but carries its own 256 x 3 = 768 byte table.
    EXPECT_EQ(b.size(), a.size() - 800 + 768);
}

TEST(ZqbRecorder, OneRecordingAtATimeWithAdvancingTimeStamps) {
    const fs::path dir = fs::temp_directory_path() / ("zqb_recorder_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::u16string path = zqb::ToUtf16((dir / "clip.wmv").wstring());
    const std::u16string other = zqb::ToUtf16((dir / "other.wmv").wstring());
    // Starts at a value other than 0, so the check after the first initialize shows that the call
    // stored its result.
    int32_t result = 1;

    ASSERT_EQ(zqb_recorder_startup(), 0);
    // The time is kept for the whole process and not per recording, so it is cleared before the
    // first frame.
    zqb_recorder_exporter_reset_time();
    ASSERT_EQ(zqb_recorder_exporter_initialize(nullptr, path.c_str(), 16, 8, 30, 1000000, zqb::media::kSubtypeWMV2, 0,
                                               &result), ZQB_OK);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(zqb_recorder_exporter_is_open(), 1);
    // The call itself returns ZQB_OK, since its arguments are valid; the refusal arrives through
    // result. The open recording goes on, and the second path is never created.
    ASSERT_EQ(zqb_recorder_exporter_initialize(nullptr, other.c_str(), 16, 8, 30, 1000000, zqb::media::kSubtypeWMV2,
                                               0, &result), ZQB_OK);
    EXPECT_EQ(result, zqb::media::kInvalidState);
    EXPECT_FALSE(fs::exists(dir / "other.wmv"));

    std::vector<uint8_t> pixels(16 * 8 * 4, 0x33);
    // The time read after a write is the start of the next frame: 333333, 666666, 999999.
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(zqb_recorder_exporter_write_frame(nullptr, pixels.data(), 64, 16, 8, 30, &result), ZQB_OK);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(zqb_recorder_exporter_sample_time(), (k + 1) * 333333);  // 10^7 / 30 in integers
    }
    // Rows handed over from the last in memory to the first.
    ASSERT_EQ(zqb_recorder_exporter_write_frame(nullptr, pixels.data() + 7 * 64, -64, 16, 8, 30, &result), ZQB_OK);
    EXPECT_EQ(result, 0);
    // The call started at byte 448, the last row, and stepped back 64 bytes a row. The sign of the
    // stride does not affect the time, which moves on by one frame as before.
    EXPECT_EQ(zqb_recorder_exporter_sample_time(), 4 * 333333);
    // A frame the writer does not take (another size) is dropped: the time stays.
    ASSERT_EQ(zqb_recorder_exporter_write_frame(nullptr, pixels.data(), 32, 8, 16, 30, &result), ZQB_OK);
    // 8 x 16 needs the same 512 bytes as 16 x 8, so the dimensions are what is refused, not the
    // amount of data.
    EXPECT_EQ(result, zqb::media::kInvalidArgument);
    EXPECT_EQ(zqb_recorder_exporter_sample_time(), 1333332);
    zqb_recorder_exporter_reset_time();  // ignored while recording
    EXPECT_EQ(zqb_recorder_exporter_sample_time(), 1333332);

    // Closes the file and frees the single recording slot; a second finish then finds nothing to
    // close.
    EXPECT_EQ(zqb_recorder_exporter_finish(), 0);
    EXPECT_EQ(zqb_recorder_exporter_is_open(), 0);
    EXPECT_EQ(zqb_recorder_exporter_finish(), zqb::media::kInvalidState);
    // Valid arguments with nothing open: again the call succeeds and the state error is in result.
    ASSERT_EQ(zqb_recorder_exporter_write_frame(nullptr, pixels.data(), 64, 16, 8, 30, &result), ZQB_OK);
    EXPECT_EQ(result, zqb::media::kInvalidState);
    // Takes effect now that no recording is open, unlike the same call above.
    zqb_recorder_exporter_reset_time();
    EXPECT_EQ(zqb_recorder_exporter_sample_time(), 0);
    EXPECT_GT(fs::file_size(dir / "clip.wmv"), 0u);
    EXPECT_EQ(zqb_recorder_shutdown(), 0);
    fs::remove_all(dir);
}

}  // namespace
