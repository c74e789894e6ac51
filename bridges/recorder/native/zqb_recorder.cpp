// This file implements the C surface of the recorder's shim (zqb_recorder.h).
#include "zqb_recorder.h"

#include <cstring>
#include <span>
#include <vector>

#include "gif_source.h"
#include "gif_writer.h"
#include "sink_writer.h"
#include "video_exporter.h"

namespace {

// Frames are at most 65535 pixels wide; a row of 4-byte pixels needs at
// least width x 4 bytes. Video frames may run backwards (a negative stride).
void RequireFrame(const uint8_t* pixels, int64_t stride, int64_t width, int64_t height, bool backwards) {
    // The 64-bit parameters hold both callers' types unchanged: a negative GIF width stays
    // negative and a large unsigned video width stays large, so the range checks catch both.
    zqb::Require(pixels, "pixels");
    if (width < 1 || width > 65535) throw zqb::ArgumentError{ZQB_BAD_ARGUMENT, "width"};
    if (height < 1 || height > 65535) throw zqb::ArgumentError{ZQB_BAD_ARGUMENT, "height"};
    // For width 100, a stride of 400 or more passes, -400 or less passes only when backwards is
    // set, and anything between is refused.
    if (stride < width * 4 && !(backwards && stride <= -width * 4)) {
        throw zqb::ArgumentError{ZQB_BAD_ARGUMENT, "stride"};
    }
}

}  // namespace

ZQB_API void zqb_recorder_status_free(ZqbStatus* status) { zqb::ReleaseStatus(status); }

ZQB_API void zqb_recorder_text_free(char16_t* text) { zqb::FreeText(text); }

// Must stay delete[], to match the array allocated in zqb_recorder_gif_frame.
ZQB_API void zqb_recorder_bytes_free(uint8_t* data) { delete[] data; }

ZQB_API int32_t zqb_recorder_startup(void) { return zqb::media::Startup(); }

ZQB_API int32_t zqb_recorder_shutdown(void) { return zqb::media::Shutdown(); }

ZQB_API int32_t zqb_recorder_exporter_initialize(ZqbStatus* status, const char16_t* path, uint32_t width,
                                                 uint32_t height, uint32_t fps, uint32_t bit_rate, uint32_t subtype,
                                                 uint8_t high_profile, int32_t* result) {
    // Two outcomes are kept apart: exceptions thrown in the lambda are left to Guard and the
    // status, while a refusal by the sink writer is stored in *result.
    return zqb::Guard(status, [&] {
        zqb::Require(result, "result");
        zqb::recorder::VideoSettings s;
        s.width = width;
        s.height = height;
        s.fps = fps;
        s.bit_rate = bit_rate;
        s.subtype = subtype;
        s.high_profile = high_profile != 0;
        *result = zqb::recorder::InitializeSinkWriter(zqb::MarshalString(path), s);
    });
}

ZQB_API int32_t zqb_recorder_exporter_write_frame(ZqbStatus* status, const uint8_t* pixels, int64_t stride,
                                                  uint32_t width, uint32_t height, uint32_t fps, int32_t* result) {
    return zqb::Guard(status, [&] {
        zqb::Require(result, "result");
        // Runs before the writer sees the frame, so a malformed frame is reported through the
        // status; a valid frame whose size differs from the recording's gives kInvalidArgument in
        // *result.
        RequireFrame(pixels, stride, width, height, true);
        *result = zqb::recorder::WriteFrame(pixels, stride, width, height, fps);
    });
}

// There is no status here: the return value is the sink writer's result itself, negative when no
// recording is open or finalizing failed.
ZQB_API int32_t zqb_recorder_exporter_finish(void) { return zqb::recorder::FinishSinkWriter(); }

ZQB_API uint8_t zqb_recorder_exporter_is_open(void) { return zqb::recorder::HasSinkWriter() ? 1 : 0; }

ZQB_API int64_t zqb_recorder_exporter_sample_time(void) { return zqb::recorder::SampleTime(); }

ZQB_API void zqb_recorder_exporter_reset_time(void) { zqb::recorder::ResetSampleTime(); }

ZQB_API int32_t zqb_recorder_gif_frame(ZqbStatus* status, const uint8_t* pixels, int64_t stride, int32_t width,
                                       int32_t height, uint8_t first, uint16_t x, uint16_t y, uint16_t delay,
                                       uint16_t screen_width, uint16_t screen_height, uint16_t repeat_count,
                                       ZqbBytes* out) {
    // Cleared before any check, so after a failure the caller finds null and length 0, which
    // zqb_recorder_bytes_free accepts.
    if (out != nullptr) *out = ZqbBytes{};
    return zqb::Guard(status, [&] {
        zqb::Require(out, "out");
        RequireFrame(pixels, stride, width, height, false);
        const std::vector<uint8_t> source = zqb::gif::EncodeSource(pixels, stride, width, height);
        std::vector<uint8_t> bytes;
        // The header goes in front of the first frame's blocks only; later calls return just the
        // blocks to append.
        if (first) zqb::gif::AppendHeader(source, screen_width, screen_height, repeat_count, bytes);
        // The casts to 16 bits lose nothing, because RequireFrame has limited both sides to 65535.
        zqb::gif::AppendFrame(source, first != 0, x, y, static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                              delay, bytes);
        // The length is handed over as an int32_t, so a larger size could not be represented.
        if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) throw std::length_error("GIF frame too large");
        // Allocated last: nothing after it can throw, so the array cannot leak, and *out is set
        // only once the bytes are complete. The caller then has to release it.
        auto* data = new uint8_t[bytes.size()];
        std::memcpy(data, bytes.data(), bytes.size());
        out->data = data;
        out->length = static_cast<int32_t>(bytes.size());
    });
}
